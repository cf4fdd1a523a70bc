/*
 * Asks the user which columns of a bill table in an unknown format hold the date, the amount (one
 * signed column, or income and expense apart), the counterparty, the goods and the memo, and can
 * save that answer as a named preset. The dialog previews the table's first lines, and each change
 * of the header row refills the column lists from that row's cells. They are then guessed from
 * common bank column names, and a preset saved for the same header overrides the guesses.
 * Accepting checks the answer with choice(), saves the preset when a name is given, and closes.
 * ChooseBillColumns runs the dialog modally, and presets are kept as compact JSON of column
 * indexes.
 */
#include "import/bill_columns_dialog.h"

#include "common/message_boxes.h"
#include "data/database.h"
#include "import/import_tables.h"
#include "widgets/screen_fit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vestamor {

namespace {

// The preview shows at most this many lines, and the header row spin box is bounded by the same
// count, so the header must lie among them.
constexpr int kPreviewLines = 40;

QComboBox* ColumnCombo(const char* name, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setMinimumContentsLength(12);
    return combo;
}

// The column index kept as item data; -1 is the "（无）" entry that fillColumnLists puts first.
int Chosen(const QComboBox* combo) { return combo->currentData().toInt(); }

// A column the list does not hold falls back to index 0, the "（无）" entry. For example, a preset
// naming column 7 on a header of 5 cells selects nothing.
void Choose(QComboBox* combo, int column) {
    const int at = combo->findData(column);
    combo->setCurrentIndex(at >= 0 ? at : 0);
}

}  // namespace

// The header row is not written: presets are looked up by the header's cells, and
// ColumnChoiceFromJson takes the row from its caller.
QString ColumnChoiceJson(const ColumnChoice& c) {
    QJsonObject o{{QStringLiteral("date"), c.dateColumn},         {QStringLiteral("dateFormat"), c.dateFormat},
                  {QStringLiteral("amount"), c.amountColumn},     {QStringLiteral("income"), c.incomeColumn},
                  {QStringLiteral("expense"), c.expenseColumn},   {QStringLiteral("counterparty"), c.counterpartyColumn},
                  {QStringLiteral("goods"), c.goodsColumn},       {QStringLiteral("memo"), c.memoColumn}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A key that is missing or not a number reads as -1 (no column), and a missing date format reads
// as empty. Text that is not a JSON object gives nothing.
std::optional<ColumnChoice> ColumnChoiceFromJson(const QString& json, int headerRow) {
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    ColumnChoice c;
    c.headerRow = headerRow;
    c.dateColumn = o.value(QStringLiteral("date")).toInt(-1);
    c.dateFormat = o.value(QStringLiteral("dateFormat")).toString();
    c.amountColumn = o.value(QStringLiteral("amount")).toInt(-1);
    c.incomeColumn = o.value(QStringLiteral("income")).toInt(-1);
    c.expenseColumn = o.value(QStringLiteral("expense")).toInt(-1);
    c.counterpartyColumn = o.value(QStringLiteral("counterparty")).toInt(-1);
    c.goodsColumn = o.value(QStringLiteral("goods")).toInt(-1);
    c.memoColumn = o.value(QStringLiteral("memo")).toInt(-1);
    return c;
}

BillColumnsDialog::BillColumnsDialog(Database& db, const BillTable& table, QWidget* parent)
    : QDialog(parent), db_(db), table_(table) {
    setObjectName(QStringLiteral("BillColumnsDialog"));
    setWindowTitle(QStringLiteral("选择账单的列"));
    auto* column = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("程序不认识这个文件的格式 (不是支付宝或微信支付账单)。请指出表头所在的行,"
                                            " 以及日期、金额等各在哪一列。"),
                             this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    linesPreview = new QTableWidget(this);
    linesPreview->setObjectName(QStringLiteral("linesPreview"));
    linesPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    linesPreview->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The preview is as wide as the widest of the shown lines, so ragged lines still fit.
    const int shown = std::min<int>(kPreviewLines, static_cast<int>(table.lines.size()));
    int widest = 0;
    for (int i = 0; i < shown; ++i)
        widest = std::max<int>(widest, static_cast<int>(table.lines[i].size()));
    linesPreview->setRowCount(shown);
    linesPreview->setColumnCount(widest);
    for (int i = 0; i < shown; ++i) {
        for (int c = 0; c < table.lines[i].size(); ++c)
            linesPreview->setItem(i, c, new QTableWidgetItem(table.lines[i][c]));
    }
    linesPreview->setMinimumHeight(80);
    column->addWidget(linesPreview, 1);

    auto* form = new QFormLayout;
    headerRowSpin = new QSpinBox(this);
    headerRowSpin->setObjectName(QStringLiteral("headerRowSpin"));
    // The spin box counts from 1 while lines count from 0. An empty table still gets the range 1
    // to 1.
    headerRowSpin->setRange(1, std::max(1, shown));
    // A guess below zero puts the spin box on the first line.
    headerRowSpin->setValue(std::max(0, GuessHeaderRow(table)) + 1);
    form->addRow(QStringLiteral("表头所在行(&H):"), headerRowSpin);
    dateColumnCombo = ColumnCombo("dateColumnCombo", this);
    dateFormatEdit = new QLineEdit(this);
    dateFormatEdit->setObjectName(QStringLiteral("dateFormatEdit"));
    dateFormatEdit->setPlaceholderText(QStringLiteral("自动识别, 或如 yyyy/M/d"));
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(dateColumnCombo, 1);
    dateRow->addWidget(new QLabel(QStringLiteral("格式:"), this));
    dateRow->addWidget(dateFormatEdit, 1);
    auto* dateCaption = new QLabel(QStringLiteral("日期(&D):"), this);
    dateCaption->setBuddy(dateColumnCombo);
    form->addRow(dateCaption, dateRow);

    amountModeGroup = new QButtonGroup(this);
    auto* signedButton = new QRadioButton(QStringLiteral("一列金额 (负数为支出)"), this);
    signedButton->setObjectName(QStringLiteral("signedAmountButton"));
    auto* splitButton = new QRadioButton(QStringLiteral("收入、支出分两列"), this);
    splitButton->setObjectName(QStringLiteral("splitAmountButton"));
    // Id 0 is one signed column and id 1 is split income and expense; followMode and choice() read
    // these ids.
    amountModeGroup->addButton(signedButton, 0);
    amountModeGroup->addButton(splitButton, 1);
    signedButton->setChecked(true);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(signedButton);
    modeRow->addWidget(splitButton);
    modeRow->addStretch(1);
    form->addRow(QStringLiteral("金额:"), modeRow);
    amountColumnCombo = ColumnCombo("amountColumnCombo", this);
    form->addRow(QStringLiteral("金额列(&M):"), amountColumnCombo);
    incomeColumnCombo = ColumnCombo("incomeColumnCombo", this);
    form->addRow(QStringLiteral("收入列(&R):"), incomeColumnCombo);
    expenseColumnCombo = ColumnCombo("expenseColumnCombo", this);
    form->addRow(QStringLiteral("支出列(&E):"), expenseColumnCombo);
    counterpartyColumnCombo = ColumnCombo("counterpartyColumnCombo", this);
    form->addRow(QStringLiteral("交易对方(&P):"), counterpartyColumnCombo);
    goodsColumnCombo = ColumnCombo("goodsColumnCombo", this);
    form->addRow(QStringLiteral("商品或摘要(&G):"), goodsColumnCombo);
    memoColumnCombo = ColumnCombo("memoColumnCombo", this);
    form->addRow(QStringLiteral("备注(&O):"), memoColumnCombo);
    presetNameEdit = new QLineEdit(this);
    presetNameEdit->setObjectName(QStringLiteral("presetNameEdit"));
    presetNameEdit->setPlaceholderText(QStringLiteral("如 招商银行储蓄卡; 留空则不保存"));
    form->addRow(QStringLiteral("保存为方案(&S):"), presetNameEdit);
    column->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &BillColumnsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    // Enables only the combos of the checked mode; choice() also reads only those.
    auto followMode = [this] {
        const bool split = amountModeGroup->checkedId() == 1;
        amountColumnCombo->setEnabled(!split);
        incomeColumnCombo->setEnabled(split);
        expenseColumnCombo->setEnabled(split);
    };
    connect(amountModeGroup, &QButtonGroup::idClicked, this, followMode);
    connect(headerRowSpin, &QSpinBox::valueChanged, this, &BillColumnsDialog::onHeaderRowChanged);
    // Order matters: the lists are filled and guessed first, then a preset overrides the guesses,
    // then the enabled combos are matched to whichever mode those steps checked.
    fillColumnLists();
    applyPreset();
    followMode();
    resize(900, 640);
}

void BillColumnsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Opened at a size meant for a large screen; a small or scaled one gets it whole.
    KeepOnScreen(this);
}

void BillColumnsDialog::onHeaderRowChanged() {
    fillColumnLists();
    applyPreset();
}

void BillColumnsDialog::fillColumnLists() {
    // A header row past the table's end gives an empty list, leaving only "（无）" in each combo.
    const QStringList header = table_.lines.value(headerRowSpin->value() - 1);
    linesPreview->selectRow(headerRowSpin->value() - 1);
    for (QComboBox* combo : {dateColumnCombo, amountColumnCombo, incomeColumnCombo, expenseColumnCombo,
                             counterpartyColumnCombo, goodsColumnCombo, memoColumnCombo}) {
        // Each combo is rebuilt as "（无）" (data -1) followed by one entry per header cell (data is
        // the cell's index). An empty cell is shown as "第 n 列".
        combo->clear();
        combo->addItem(QStringLiteral("（无）"), -1);
        for (int c = 0; c < header.size(); ++c)
            combo->addItem(header[c].isEmpty() ? QStringLiteral("第 %1 列").arg(c + 1) : header[c], c);
    }
    // A first guess from the names a bank uses.
    auto guess = [&header](QComboBox* combo, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            for (int c = 0; c < header.size(); ++c) {
                if (header[c].contains(QString::fromUtf8(name))) {
                    Choose(combo, c);
                    return;
                }
            }
        }
    };
    guess(dateColumnCombo, {"交易日期", "记账日期", "日期", "时间"});
    guess(amountColumnCombo, {"交易金额", "金额", "发生额"});
    guess(incomeColumnCombo, {"收入", "存入", "贷方"});
    guess(expenseColumnCombo, {"支出", "取出", "借方"});
    guess(counterpartyColumnCombo, {"对方户名", "交易对方", "对方", "交易场所"});
    guess(goodsColumnCombo, {"摘要", "交易类型", "用途", "商品"});
    guess(memoColumnCombo, {"备注", "附言", "交易备注"});
    // Switches to split mode only when both income and expense were guessed, on different columns.
    // Otherwise the mode is left as it was.
    if (Chosen(incomeColumnCombo) >= 0 && Chosen(expenseColumnCombo) >= 0 &&
        Chosen(incomeColumnCombo) != Chosen(expenseColumnCombo)) {
        amountModeGroup->button(1)->setChecked(true);
    }
}

void BillColumnsDialog::applyPreset() {
    const int headerRow = headerRowSpin->value() - 1;
    // The preset is found by the cells of the chosen header row. With none, or with JSON that
    // cannot be read, the guesses stand.
    const auto preset = PresetForHeader(db_, table_.lines.value(headerRow));
    if (!preset)
        return;
    const auto c = ColumnChoiceFromJson(preset->choiceJson, headerRow);
    if (!c)
        return;
    presetNameEdit->setText(preset->name);
    Choose(dateColumnCombo, c->dateColumn);
    dateFormatEdit->setText(c->dateFormat);
    Choose(amountColumnCombo, c->amountColumn);
    Choose(incomeColumnCombo, c->incomeColumn);
    Choose(expenseColumnCombo, c->expenseColumn);
    Choose(counterpartyColumnCombo, c->counterpartyColumn);
    Choose(goodsColumnCombo, c->goodsColumn);
    Choose(memoColumnCombo, c->memoColumn);
    // A preset without an amount column is taken as split mode.
    amountModeGroup->button(c->amountColumn >= 0 ? 0 : 1)->setChecked(true);
}

// Gives nothing when the date column is unset, or when the checked mode lacks its columns. In
// split mode one of income and expense is enough. The other mode's columns keep the values
// ColumnChoice gives them.
std::optional<ColumnChoice> BillColumnsDialog::choice() const {
    ColumnChoice c;
    c.headerRow = headerRowSpin->value() - 1;
    c.dateColumn = Chosen(dateColumnCombo);
    c.dateFormat = dateFormatEdit->text().trimmed();
    if (amountModeGroup->checkedId() == 1) {
        c.incomeColumn = Chosen(incomeColumnCombo);
        c.expenseColumn = Chosen(expenseColumnCombo);
        if (c.incomeColumn < 0 && c.expenseColumn < 0)
            return std::nullopt;
    } else {
        c.amountColumn = Chosen(amountColumnCombo);
        if (c.amountColumn < 0)
            return std::nullopt;
    }
    if (c.dateColumn < 0)
        return std::nullopt;
    c.counterpartyColumn = Chosen(counterpartyColumnCombo);
    c.goodsColumn = Chosen(goodsColumnCombo);
    c.memoColumn = Chosen(memoColumnCombo);
    return c;
}

void BillColumnsDialog::accept() {
    const auto c = choice();
    if (!c) {
        // The dialog stays open so the user can correct the choice.
        WarningBox(QStringLiteral("请选择日期所在的列, 以及金额 (或收入、支出) 所在的列。"));
        return;
    }
    const QString name = presetNameEdit->text().trimmed();
    if (!name.isEmpty()) {
        // A failed save is reported but does not stop the dialog from closing with the choice.
        try {
            SavePreset(db_, {name, table_.lines.value(c->headerRow), ColumnChoiceJson(*c)});
        } catch (const DbError& e) {
            ErrorBox(QStringLiteral("方案没有保存: %1").arg(e.text()));
        }
    }
    QDialog::accept();
}

std::optional<ColumnChoice> ChooseBillColumns(Database& db, const BillTable& table, QWidget* parent) {
    BillColumnsDialog dialog(db, table, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Accepted only after accept() found choice() valid, so reading it again from the unchanged
    // controls gives that same answer.
    return dialog.choice();
}

}  // namespace vestamor
