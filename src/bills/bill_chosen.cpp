// Tables the program does not know (a bank's statement), read with the columns the user chose.
#include "bills/bill_cells.h"
#include "bills/bill_read.h"

namespace vestamor {

namespace {

// Banks mark the lines around their table with "#" (招商银行's totals and account lines).
bool IsCommentLine(const QStringList& cells) { return !cells.isEmpty() && cells.first().startsWith(QLatin1Char('#')); }

QString Cell(const QStringList& cells, int column) {
    return column >= 0 && column < cells.size() ? BareCellText(cells[column]) : QString();
}

bool HasDigit(const QString& text) {
    for (const QChar ch : text)
        if (ch.isDigit())
            return true;
    return false;
}

// A header's cell names something: it is neither a number nor a date.
bool IsNameCell(const QString& cell) {
    const QString text = BareCellText(cell);
    if (text.isEmpty())
        return false;
    if (ReadBillAmount(text, true).problem.isEmpty())
        return false;
    return !ReadBillTime(text).isValid();
}

// The amount of a row from the chosen columns: one signed column, or income and expense apart.
void ReadChosenAmount(const QStringList& cells, const ColumnChoice& choice, BillRow& row) {
    if (choice.amountColumn >= 0) {
        const BillAmount amount = ReadBillAmount(Cell(cells, choice.amountColumn), true);
        row.amountProblem = amount.problem;
        row.direction = amount.amount.isNegative() ? BillDirection::Expense : BillDirection::Income;
        row.amount = amount.amount.abs();
        return;
    }
    const QString incomeText = Cell(cells, choice.incomeColumn);
    const QString expenseText = Cell(cells, choice.expenseColumn);
    const BillAmount income = ReadBillAmount(incomeText);
    const BillAmount expense = ReadBillAmount(expenseText);
    // A bank writes "0.00" or nothing in the column that does not apply.
    const bool hasIncome = !incomeText.isEmpty() && !(income.problem.isEmpty() && income.amount.isZero());
    const bool hasExpense = !expenseText.isEmpty() && !(expense.problem.isEmpty() && expense.amount.isZero());
    if (hasIncome && hasExpense) {
        row.amountProblem = QStringLiteral("收入和支出两列都有金额");
    } else if (hasIncome || hasExpense) {
        const BillAmount& amount = hasIncome ? income : expense;
        row.direction = hasIncome ? BillDirection::Income : BillDirection::Expense;
        row.amount = amount.amount;
        row.amountProblem = amount.problem;
    } else if (incomeText.isEmpty() && expenseText.isEmpty()) {
        row.amountProblem = QStringLiteral("金额为空");
    }
}

}  // namespace

int GuessHeaderRow(const BillTable& table) {
    int best = -1;
    int bestCount = 0;
    const int searched = std::min<int>(40, static_cast<int>(table.lines.size()));
    for (int i = 0; i < searched; ++i) {
        if (IsCommentLine(table.lines[i]))
            continue;
        int count = 0;
        for (const QString& cell : table.lines[i])
            count += IsNameCell(cell) ? 1 : 0;
        if (count > bestCount) {
            best = i;
            bestCount = count;
        }
    }
    return best;
}

std::variant<BillFile, BillReadError> ReadChosenColumns(const BillTable& table, const ColumnChoice& choice) {
    if (choice.headerRow >= table.lines.size())
        return BillReadError{BillReadError::Kind::NotUnderstood, QStringLiteral("选择的表头行不在表格中。")};
    if (choice.dateColumn < 0)
        return BillReadError{BillReadError::Kind::NotUnderstood, QStringLiteral("请选择日期所在的列。")};
    if (choice.amountColumn < 0 && choice.incomeColumn < 0 && choice.expenseColumn < 0)
        return BillReadError{BillReadError::Kind::NotUnderstood,
                             QStringLiteral("请选择金额所在的列：一列带正负号的金额，或者收入、支出两列。")};
    BillFile bill;
    bill.source = BillSource::Generic;
    bill.layoutName = QStringLiteral("自选列的表格");
    if (choice.headerRow >= 0) {
        bill.headerLine = table.lineNumbers.value(choice.headerRow, choice.headerRow + 1);
        for (const QString& cell : table.lines[choice.headerRow])
            bill.header << BareCellText(cell);
    }
    for (int i = choice.headerRow + 1; i < table.lines.size(); ++i) {
        const QStringList& cells = table.lines[i];
        if (IsCommentLine(cells))
            continue;
        BillRow row;
        row.line = table.lineNumbers.value(i, i + 1);
        const QString dateText = Cell(cells, choice.dateColumn);
        row.time = ReadBillTime(dateText, choice.dateFormat);
        ReadChosenAmount(cells, choice, row);
        // Totals and blank lines have no date; a line whose date will not read but that has
        // digits there and an amount is kept for the user to see.
        if (!row.time.isValid() && (!HasDigit(dateText) || !row.amountProblem.isEmpty()))
            continue;
        row.counterparty = Cell(cells, choice.counterpartyColumn);
        row.goods = Cell(cells, choice.goodsColumn);
        row.memo = Cell(cells, choice.memoColumn);
        bill.rows << row;
    }
    if (bill.rows.isEmpty())
        return BillReadError{BillReadError::Kind::Empty,
                             QStringLiteral("按所选的列没有读到交易记录：请检查日期和金额所在的列。")};
    return bill;
}

}  // namespace vestamor
