#pragma once

// Bill files written for one test: text in a chosen encoding, and small workbooks made with
// libxlsxwriter the way spreadsheet programs and the payment apps store their cells.

#include "bills/bill_read.h"
#include "bills/bill_verdict.h"

#include <xlsxwriter.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace vestamor::testing {

class BillFiles {
public:
    BillFiles() { EXPECT_TRUE(dir_.isValid()); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    QString writeBytes(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }
    QString writeGb18030(const QString& name, const QString& text) const {
        QStringEncoder encoder("GB18030");
        EXPECT_TRUE(encoder.isValid());
        return writeBytes(name, encoder(text));
    }
    QString writeUtf8(const QString& name, const QString& text, bool byteOrderMark) const {
        return writeBytes(name, (byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8());
    }

    // One cell of a workbook: a text, a number, or a date stored as a day number with a date
    // format (as a spreadsheet stores a typed date).
    struct Cell {
        enum class Kind { Text, Number, Date, Blank } kind = Kind::Blank;
        QString text;
        double number = 0;
        QDateTime date;
        Cell() = default;
        Cell(const char* t) : kind(Kind::Text), text(QString::fromUtf8(t)) {}
        Cell(const QString& t) : kind(Kind::Text), text(t) {}
        Cell(double n) : kind(Kind::Number), number(n) {}
        Cell(const QDateTime& d) : kind(Kind::Date), date(d) {}
    };
    using Row = std::vector<Cell>;

    QString writeXlsx(const QString& name, const std::vector<Row>& rows) const {
        const QByteArray file = path(name).toUtf8();
        lxw_workbook* book = workbook_new(file.constData());
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        lxw_format* dateFormat = workbook_add_format(book);
        format_set_num_format(dateFormat, "yyyy-mm-dd hh:mm:ss");
        lxw_format* amountFormat = workbook_add_format(book);
        format_set_num_format(amountFormat, "0.00##");
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c) {
                const Cell& cell = rows[r][c];
                const auto row = static_cast<lxw_row_t>(r);
                const auto col = static_cast<lxw_col_t>(c);
                switch (cell.kind) {
                case Cell::Kind::Text:
                    worksheet_write_string(sheet, row, col, cell.text.toUtf8().constData(), nullptr);
                    break;
                case Cell::Kind::Number:
                    worksheet_write_number(sheet, row, col, cell.number, amountFormat);
                    break;
                case Cell::Kind::Date: {
                    lxw_datetime when{};
                    when.year = cell.date.date().year();
                    when.month = cell.date.date().month();
                    when.day = cell.date.date().day();
                    when.hour = cell.date.time().hour();
                    when.min = cell.date.time().minute();
                    when.sec = cell.date.time().second();
                    worksheet_write_datetime(sheet, row, col, &when, dateFormat);
                    break;
                }
                case Cell::Kind::Blank:
                    break;
                }
            }
        EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
        return path(name);
    }

    QByteArray bytesOf(const QString& filePath) const {
        QFile file(filePath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

private:
    QTemporaryDir dir_;
};

// The bill, or a failure naming the error the reader gave.
inline BillFile MustRead(const QString& path) {
    auto read = ReadBill(path);
    if (const auto* error = std::get_if<BillReadError>(&read)) {
        ADD_FAILURE() << "not read: " << error->message.toStdString();
        return BillFile();
    }
    return std::get<BillFile>(read);
}

inline BillReadError MustFail(const std::variant<BillFile, BillReadError>& read) {
    if (const auto* error = std::get_if<BillReadError>(&read))
        return *error;
    ADD_FAILURE() << "read although it should not be";
    return BillReadError();
}

// What one row of a bill should be read as and what its verdict should be.
struct RowExpected {
    const char* what;  // the row, for the failure message
    BillDirection direction;
    const char* amount;
    BillVerdict::Kind kind;
    const char* reason = "";   // a text the reason must contain ("" for a posted row)
    bool income = false;       // for a posted row
    bool refund = false;
    int purchaseIndex = -1;
};

inline std::int64_t Units(const char* amount) { return Money::parse(QString::fromUtf8(amount)).value_or(Money()).units(); }

// Checks the bill's rows and their verdicts against `expected`, row by row.
inline void ExpectRowsAndPlan(const BillFile& bill, const std::vector<RowExpected>& expected) {
    const BillPlan plan = PlanBill(bill);
    ASSERT_EQ(static_cast<size_t>(bill.rows.size()), expected.size());
    ASSERT_EQ(plan.verdicts.size(), bill.rows.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const RowExpected& e = expected[i];
        const BillRow& row = bill.rows[static_cast<int>(i)];
        const BillVerdict& verdict = plan.verdicts[static_cast<int>(i)];
        SCOPED_TRACE(std::string("row ") + std::to_string(i) + " " + e.what);
        EXPECT_EQ(row.direction, e.direction);
        EXPECT_EQ(row.amount.units(), Units(e.amount)) << row.amountProblem.toStdString();
        EXPECT_EQ(verdict.kind, e.kind) << verdict.reason.toStdString();
        EXPECT_TRUE(verdict.reason.contains(QString::fromUtf8(e.reason))) << verdict.reason.toStdString();
        if (e.kind == BillVerdict::Kind::Post) {
            EXPECT_EQ(verdict.reason, QString());
            EXPECT_EQ(verdict.amount.units(), Units(e.amount));
            EXPECT_EQ(verdict.income, e.income);
            EXPECT_EQ(verdict.refund, e.refund);
            EXPECT_EQ(verdict.purchaseIndex, e.purchaseIndex);
        }
    }
}

}  // namespace vestamor::testing
