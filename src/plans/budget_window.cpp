#include "plans/budget_window.h"

#include "common/message_boxes.h"
#include "data/database.h"
#include "plans/budget_actual.h"
#include "plans/budget_report_view.h"
#include "plans/budget_store.h"
#include "plans/budget_table.h"
#include "widgets/grid_export.h"
#include "widgets/grid_print.h"
#include "widgets/screen_fit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace vestamor {

namespace {

QString DirectionText(int busiDir) { return busiDir == 2 ? QStringLiteral("收入") : QStringLiteral("支出"); }

QPushButton* Button(QWidget* parent, QBoxLayout* row, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

}  // namespace

BudgetWindow::BudgetWindow(Database& db, QWidget* parent) : QDialog(parent), db_(db) {
    setObjectName(QStringLiteral("BudgetWindow"));
    setWindowTitle(QStringLiteral("预算"));
    const QDate today = QDate::currentDate();
    auto* column = new QVBoxLayout(this);

    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel(QStringLiteral("年份"), this));
    yearSpin = new QSpinBox(this);
    yearSpin->setObjectName(QStringLiteral("budgetYearSpin"));
    yearSpin->setRange(1990, 2099);
    yearSpin->setValue(today.year());
    choices->addWidget(yearSpin);
    choices->addSpacing(16);
    expenseRadio = new QRadioButton(QStringLiteral("支出"), this);
    expenseRadio->setObjectName(QStringLiteral("budgetExpenseRadio"));
    incomeRadio = new QRadioButton(QStringLiteral("收入"), this);
    incomeRadio->setObjectName(QStringLiteral("budgetIncomeRadio"));
    auto* directions = new QButtonGroup(this);
    directions->addButton(expenseRadio, 1);
    directions->addButton(incomeRadio, 2);
    expenseRadio->setChecked(true);
    choices->addWidget(expenseRadio);
    choices->addWidget(incomeRadio);
    choices->addSpacing(16);
    choices->addWidget(new QLabel(QStringLiteral("执行情况"), this));
    monthCombo = new QComboBox(this);
    monthCombo->setObjectName(QStringLiteral("budgetMonthCombo"));
    monthCombo->addItem(QStringLiteral("全年"), 0);
    for (int m = 1; m <= 12; ++m)
        monthCombo->addItem(QStringLiteral("%1月").arg(m), m);
    monthCombo->setCurrentIndex(today.month());
    choices->addWidget(monthCombo);
    choices->addStretch(1);
    column->addLayout(choices);

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("budgetTabs"));
    column->addWidget(tabs, 1);

    // The sheet of budgets.
    auto* sheetPage = new QWidget(tabs);
    auto* sheet = new QVBoxLayout(sheetPage);
    auto* sheetHint = new QLabel(QStringLiteral("在格中直接输入每月金额, 回车或 Tab 保存并移到下一格, Delete 清除该月预算。"
                                                "勾上“结转”, 每月没用完的预算加到下个月, 超支的从下个月扣除。"),
                                 sheetPage);
    sheetHint->setWordWrap(true);
    sheet->addWidget(sheetHint);
    tableModel = new BudgetTableModel(db_, this);
    tableView = new BudgetTableView(sheetPage);
    tableView->setObjectName(QStringLiteral("budgetGrid"));
    tableView->setModel(tableModel);
    tableView->verticalHeader()->hide();
    sheet->addWidget(tableView, 1);
    auto* sheetButtons = new QHBoxLayout;
    QPushButton* copyButton = Button(sheetPage, sheetButtons, "copyLastYearButton", QStringLiteral("复制去年预算"));
    QPushButton* actualButton = Button(sheetPage, sheetButtons, "fillFromActualButton", QStringLiteral("按去年实际填入"));
    QPushButton* fillButton = Button(sheetPage, sheetButtons, "fillYearButton", QStringLiteral("同额填满全年"));
    sheetButtons->addStretch(1);
    sheet->addLayout(sheetButtons);
    tabs->addTab(sheetPage, QStringLiteral("预算表"));

    // The budget against what was spent.
    auto* reportPage = new QWidget(tabs);
    auto* report = new QVBoxLayout(reportPage);
    auto* reportHint = new QLabel(reportPage);
    reportHint->setObjectName(QStringLiteral("budgetPeriodLabel"));
    reportHint->setWordWrap(true);
    report->addWidget(reportHint);
    reportModel = new BudgetReportModel(this);
    reportView = new QTableView(reportPage);
    reportView->setObjectName(QStringLiteral("budgetReportGrid"));
    reportView->setModel(reportModel);
    reportView->setItemDelegateForColumn(BudgetReportModel::Share, new BudgetBarDelegate(reportView));
    reportView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reportView->setSelectionBehavior(QAbstractItemView::SelectRows);
    reportView->verticalHeader()->hide();

    report->addWidget(reportView, 1);
    auto* reportButtons = new QHBoxLayout;
    QPushButton* exportButton = Button(reportPage, reportButtons, "exportBudgetButton", QStringLiteral("导出…"));
    QPushButton* previewButton = Button(reportPage, reportButtons, "previewBudgetButton", QStringLiteral("打印预览…"));
    QPushButton* printButton = Button(reportPage, reportButtons, "printBudgetButton", QStringLiteral("打印…"));
    QPushButton* pdfButton = Button(reportPage, reportButtons, "pdfBudgetButton", QStringLiteral("导出PDF…"));
    reportButtons->addStretch(1);
    report->addLayout(reportButtons);
    tabs->addTab(reportPage, QStringLiteral("预算执行"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    buttons->button(QDialogButtonBox::Close)->setAutoDefault(false);
    column->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(yearSpin, &QSpinBox::valueChanged, this, &BudgetWindow::reload);
    connect(directions, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            reload();
    });
    connect(monthCombo, &QComboBox::currentIndexChanged, this, &BudgetWindow::reloadReport);
    connect(tableModel, &BudgetTableModel::budgetsChanged, this, &BudgetWindow::reloadReport);
    connect(tableModel, &BudgetTableModel::refused, tableView, &BudgetTableView::stayOnCell);
    // The box comes once the cell's editor has closed: shown from inside the save, it would take
    // the focus from the editor, which would save the same text a second time.
    connect(tableModel, &BudgetTableModel::refused, this, [](const QString& text) { WarningBox(text); },
            Qt::QueuedConnection);
    connect(tableView, &BudgetTableView::clearRequested, tableModel, &BudgetTableModel::clearCells);
    connect(copyButton, &QPushButton::clicked, this, &BudgetWindow::copyLastYear);
    connect(actualButton, &QPushButton::clicked, this, &BudgetWindow::fillFromLastYearActual);
    connect(fillButton, &QPushButton::clicked, this, &BudgetWindow::fillCurrentRow);
    connect(exportButton, &QPushButton::clicked, this, &BudgetWindow::exportReport);
    connect(previewButton, &QPushButton::clicked, this, [this] { PreviewReport(reportSource()); });
    connect(printButton, &QPushButton::clicked, this, [this] { PrintReportAsked(reportSource()); });
    connect(pdfButton, &QPushButton::clicked, this, [this] { ExportReportPdf(reportSource()); });
    connect(reportView, &QTableView::doubleClicked, this, &BudgetWindow::showLineEntries);

    reload();
    resize(1060, 640);
}

int BudgetWindow::year() const { return yearSpin->value(); }

int BudgetWindow::busiDir() const { return incomeRadio->isChecked() ? 2 : 1; }

int BudgetWindow::month() const { return monthCombo->currentData().toInt(); }

void BudgetWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    KeepOnScreen(this);
}

void BudgetWindow::reload() {
    const QModelIndex current = tableView->currentIndex();
    tableModel->load(busiDir(), year());
    tableView->resizeColumnsToContents();
    // Room for a month of 99999.99 without scrolling a whole year of columns off a 1366 screen.
    const int amountWidth = tableView->fontMetrics().horizontalAdvance(QStringLiteral("88888.88")) + 6;
    for (int c = BudgetTableModel::FirstMonth; c <= BudgetTableModel::YearSum; ++c)
        tableView->setColumnWidth(c, std::max(tableView->columnWidth(c), amountWidth));
    if (current.isValid())
        tableView->setCurrentIndex(tableModel->index(std::min(current.row(), tableModel->rowCount() - 1), current.column()));
    reloadReport();
}

void BudgetWindow::reloadReport() {
    const int dir = busiDir();
    const int m = month();
    reportModel->setReport(m == 0 ? BudgetForYear(db_, dir, year()) : BudgetForMonth(db_, dir, year(), m), dir);
    reportView->resizeColumnsToContents();
    reportView->setColumnWidth(BudgetReportModel::Share,
                               std::max(reportView->columnWidth(BudgetReportModel::Share),
                                        reportView->fontMetrics().horizontalAdvance(QStringLiteral("100.0%")) * 4));
    const QString period = m == 0 ? QStringLiteral("%1 年全年").arg(year()) : QStringLiteral("%1 年 %2 月").arg(year()).arg(m);
    auto* label = findChild<QLabel*>(QStringLiteral("budgetPeriodLabel"));
    label->setText(QStringLiteral("%1 %2预算执行情况。双击“%3”一格, 看这些收支。")
                       .arg(period, DirectionText(dir), BudgetReportModel::ColumnTitle(BudgetReportModel::Spent, dir)));
}

void BudgetWindow::copyLastYear() {
    const int to = year();
    const int from = to - 1;
    if (BudgetAmounts(db_, from).isEmpty()) {
        InfoDialog(QStringLiteral("%1 年没有预算, 没有可复制的。").arg(from));
        return;
    }
    if (!BudgetAmounts(db_, to).isEmpty()
        && !ConfirmDialog(QStringLiteral("%1 年已有预算。用 %2 年的预算(支出和收入)替换 %1 年的全部预算吗?").arg(to).arg(from)))
        return;
    try {
        CopyBudgetYear(db_, from, to);
    } catch (const DbError& e) {
        ErrorBox(QStringLiteral("预算没有复制: %1").arg(e.text()));
        return;
    }
    reload();
}

void BudgetWindow::fillFromLastYearActual() {
    const int to = year();
    const int from = to - 1;
    const int dir = busiDir();
    bool hasBudgets = false;
    for (const BudgetAmount& b : BudgetAmounts(db_, to))
        hasBudgets = hasBudgets || b.busiDir == dir;
    if (hasBudgets
        && !ConfirmDialog(QStringLiteral("%1 年已有%2预算。按 %3 年每月的实际%2, 替换 %1 年的%2预算吗?")
                              .arg(to)
                              .arg(DirectionText(dir))
                              .arg(from)))
        return;
    int written = 0;
    try {
        written = FillBudgetFromActual(db_, from, to, dir);
    } catch (const DbError& e) {
        ErrorBox(QStringLiteral("预算没有填入: %1").arg(e.text()));
        return;
    }
    if (written == 0) {
        InfoDialog(QStringLiteral("%1 年没有%2, 预算没有改。").arg(from).arg(DirectionText(dir)));
        return;
    }
    reload();
}

void BudgetWindow::fillCurrentRow() {
    const int row = tableView->currentIndex().row();
    if (row < 0 || row >= tableModel->itemCount()) {
        WarningBox(QStringLiteral("请先在预算表中点一个科目。"));
        return;
    }
    const QString item = tableModel->itemName(row);
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("budgetFillAmountDialog"));
    ask.setWindowTitle(QStringLiteral("同额填满全年"));
    ask.setLabelText(QStringLiteral("“%1” %2 年每个月的预算:").arg(item).arg(year()));
    ask.setOkButtonText(QStringLiteral("确定"));
    ask.setCancelButtonText(QStringLiteral("取消"));
    const int month = std::clamp(tableView->currentIndex().column(), 1, 12);
    if (const auto shown = tableModel->amount(row, month))
        ask.setTextValue(shown->toPlainText());
    if (ask.exec() != QDialog::Accepted)
        return;
    const TypedAmount typed = JudgeTypedAmount(ask.textValue().trimmed());
    if (typed.verdict != AmountVerdict::Ok) {
        WarningBox(QStringLiteral("“%1”的预算没有改: %2").arg(item, AmountVerdictText(typed.verdict)));
        return;
    }
    tableModel->fillYear(row, typed.value);
}

ReportSource BudgetWindow::reportSource() {
    const int dir = busiDir();
    const int m = month();
    const QString period = m == 0 ? QStringLiteral("%1年").arg(year()) : QStringLiteral("%1年%2月").arg(year()).arg(m);
    const BudgetReport shown = reportModel->report();
    ReportSource source;
    source.window = this;
    source.title = ReportTitle{QStringLiteral("%1预算执行").arg(DirectionText(dir)), period, period, {}};
    source.rows = [shown, dir] { return BudgetReportRows(shown, dir); };
    source.font = reportView->font();
    return source;
}

void BudgetWindow::exportReport() {
    const ReportSource source = reportSource();
    ExportRowsAsked(this, source.title.report + source.title.from, source.rows);
}

void BudgetWindow::showLineEntries(const QModelIndex& index) {
    if (!index.isValid() || index.column() != BudgetReportModel::Spent || index.row() >= reportModel->lineCount())
        return;
    const BudgetLine& line = reportModel->report().lines[index.row()];
    const int m = month();
    const QDate from(year(), m == 0 ? 1 : m, 1);
    const QDate to = m == 0 ? QDate(year(), 12, 31) : from.addMonths(1).addDays(-1);
    emit entriesRequested(line.itemName, reportModel->busiDir(), from, to);
}

}  // namespace vestamor
