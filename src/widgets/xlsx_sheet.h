#pragma once

#include <QColor>
#include <QString>

#include <memory>

namespace vestamor {

// A cell's look: bold for the title and sums rows, a colour, and for numbers whether they are
// amounts (shown with two to four decimals).
struct XlsxCellStyle {
    bool bold = false;
    bool amount = false;
    QColor color;
};

// One worksheet of an .xlsx workbook, written row by row (each row once, top to bottom) and
// kept on disk rather than in memory as it grows, so that a list of a million rows costs no
// more memory than one of ten. Built on libxlsxwriter in its constant-memory mode. Nothing is
// written to `path` until close(); a sheet dropped without close() leaves nothing behind.
class XlsxSheet {
public:
    // The most rows a worksheet holds.
    static constexpr int kMaxRows = 1048576;

    explicit XlsxSheet(const QString& path);
    ~XlsxSheet();
    XlsxSheet(const XlsxSheet&) = delete;
    XlsxSheet& operator=(const XlsxSheet&) = delete;

    void setColumnWidth(int column, double characters);
    // Keeps the first `rows` rows in place when the sheet scrolls.
    void freezeRows(int rows);
    // False once the sheet has failed; error() says why.
    bool writeText(int row, int column, const QString& text, const XlsxCellStyle& style = {});
    bool writeNumber(int row, int column, double value, const XlsxCellStyle& style = {});
    // Writes the workbook to its path; false with error() on failure.
    bool close();
    QString error() const { return error_; }

private:
    struct Book;
    bool check(int code);
    void* formatFor(const XlsxCellStyle& style);

    std::unique_ptr<Book> book_;
    QString error_;
};

}  // namespace vestamor
