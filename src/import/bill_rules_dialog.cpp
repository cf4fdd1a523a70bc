/*
 * Edits the ordered list of import rules in a table, one row per rule with its text, a direction
 * combo, a category and a beneficiary. The constructor loads the rules through CategoryRules and
 * fills the grid with addRow. The add, delete, up and down buttons change only the grid. Nothing
 * reaches the database until Save runs accept, which reads the rows back top to bottom and hands
 * the whole list to SaveCategoryRules. Row order matters because ProposeImport walks the rules in
 * that order and stops at the first match.
 */
#include "import/bill_rules_dialog.h"

#include "common/message_boxes.h"
#include "data/database.h"
#include "import/import_tables.h"
#include "widgets/screen_fit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vestamor {

namespace {

// Grid column indices. kDirection holds a QComboBox cell widget rather than a QTableWidgetItem, so
// it is read with cellWidget and never with item.
enum Column { kPattern, kDirection, kItem, kBenifit };

// The combo's index is stored as the rule's busiDir: 0 for both directions, 1 for expense, 2 for
// income. ProposeImport compares these with its kExpense and kIncome values, and 0 matches either
// direction.
const QStringList& DirectionTexts() {
    static const QStringList texts{QStringLiteral("收支都用"), QStringLiteral("支出"), QStringLiteral("收入")};
    return texts;
}

}  // namespace

BillRulesDialog::BillRulesDialog(Database& db, QWidget* parent) : QDialog(parent), db_(db) {
    setObjectName(QStringLiteral("BillRulesDialog"));
    setWindowTitle(QStringLiteral("导入规则"));
    auto* column = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("导入账单时, 交易对方、商品或交易分类中含有“包含文字”的行记入这里的科目和受益人。"
                                            "从上往下找, 第一条相符的规则起作用; 没有相符的规则时, 用上次为同一交易对方选的科目。"),
                             this);
    intro->setWordWrap(true);
    column->addWidget(intro);
    rulesGrid = new QTableWidget(0, 4, this);
    rulesGrid->setObjectName(QStringLiteral("rulesGrid"));
    rulesGrid->setHorizontalHeaderLabels({QStringLiteral("包含文字"), QStringLiteral("用于"), QStringLiteral("科目"),
                                          QStringLiteral("受益人")});
    rulesGrid->horizontalHeader()->setSectionResizeMode(kPattern, QHeaderView::Stretch);
    rulesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    column->addWidget(rulesGrid, 1);

    auto* edits = new QHBoxLayout;
    // setAutoDefault(false) keeps these edit buttons from becoming the dialog's default, so Enter
    // does not press one of them.
    auto button = [this, edits](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        edits->addWidget(b);
        return b;
    };
    QPushButton* add = button("addRuleButton", QStringLiteral("增加(&A)"));
    QPushButton* remove = button("deleteRuleButton", QStringLiteral("删除(&D)"));
    QPushButton* up = button("ruleUpButton", QStringLiteral("上移(&U)"));
    QPushButton* down = button("ruleDownButton", QStringLiteral("下移(&N)"));
    edits->addStretch(1);
    column->addLayout(edits);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("保存"));
    buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("saveRulesButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    column->addWidget(buttons);

    // A new rule starts empty with direction 1 (expense) and goes to the bottom, which is the
    // lowest priority. Its text cell opens for typing at once.
    connect(add, &QPushButton::clicked, this, [this] {
        addRow(QString(), 1, QString(), QString());
        rulesGrid->setCurrentCell(rulesGrid->rowCount() - 1, kPattern);
        rulesGrid->editItem(rulesGrid->currentItem());
    });
    // Removes only the grid row. The saved rules change only on Save.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (rulesGrid->currentRow() >= 0)
            rulesGrid->removeRow(rulesGrid->currentRow());
    });
    connect(up, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    connect(buttons, &QDialogButtonBox::accepted, this, &BillRulesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Rows are added in the order CategoryRules returns them, so the grid shows the matching
    // order.
    for (const CategoryRule& rule : CategoryRules(db_))
        addRow(rule.pattern, rule.busiDir, rule.itemName, rule.benifit);
    resize(640, 480);
}

void BillRulesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    KeepOnScreen(this);
}

void BillRulesDialog::addRow(const QString& pattern, int busiDir, const QString& item, const QString& benifit) {
    const int row = rulesGrid->rowCount();
    rulesGrid->insertRow(row);
    rulesGrid->setItem(row, kPattern, new QTableWidgetItem(pattern));
    auto* direction = new QComboBox(rulesGrid);
    direction->addItems(DirectionTexts());
    // An out-of-range stored direction shows as the nearest entry, e.g. 5 shows as 2 (收入).
    direction->setCurrentIndex(std::clamp(busiDir, 0, 2));
    rulesGrid->setCellWidget(row, kDirection, direction);
    rulesGrid->setItem(row, kItem, new QTableWidgetItem(item));
    rulesGrid->setItem(row, kBenifit, new QTableWidgetItem(benifit));
}

// Swaps the contents of two rows instead of moving the rows, so each row keeps its own items and
// combo. Moves that leave the grid do nothing: moving row 0 up gives to = -1.
void BillRulesDialog::moveCurrent(int by) {
    const int row = rulesGrid->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= rulesGrid->rowCount())
        return;
    auto text = [this](int r, int c) { return rulesGrid->item(r, c) ? rulesGrid->item(r, c)->text() : QString(); };
    auto dir = [this](int r) { return qobject_cast<QComboBox*>(rulesGrid->cellWidget(r, kDirection))->currentIndex(); };
    const QStringList a{text(row, kPattern), text(row, kItem), text(row, kBenifit)};
    const int aDir = dir(row);
    const QStringList b{text(to, kPattern), text(to, kItem), text(to, kBenifit)};
    const int bDir = dir(to);
    auto put = [this](int r, const QStringList& t, int d) {
        rulesGrid->item(r, kPattern)->setText(t[0]);
        rulesGrid->item(r, kItem)->setText(t[1]);
        rulesGrid->item(r, kBenifit)->setText(t[2]);
        qobject_cast<QComboBox*>(rulesGrid->cellWidget(r, kDirection))->setCurrentIndex(d);
    };
    // Both rows are read before either is written, so the second put does not see values the first
    // one has already overwritten.
    put(row, b, bDir);
    put(to, a, aDir);
    rulesGrid->setCurrentCell(to, rulesGrid->currentColumn());
}

// Trims every cell. A row with empty text is dropped without a word. A row with text but neither a
// category nor a beneficiary stops the save and names its grid row counted from 1, blank rows
// included. The dialog then stays open with the grid unchanged.
void BillRulesDialog::accept() {
    QVector<CategoryRule> rules;
    for (int r = 0; r < rulesGrid->rowCount(); ++r) {
        auto text = [this, r](int c) { return rulesGrid->item(r, c) ? rulesGrid->item(r, c)->text().trimmed() : QString(); };
        CategoryRule rule{text(kPattern), qobject_cast<QComboBox*>(rulesGrid->cellWidget(r, kDirection))->currentIndex(),
                          text(kItem), text(kBenifit)};
        if (rule.pattern.isEmpty())
            continue;
        if (rule.itemName.isEmpty() && rule.benifit.isEmpty()) {
            WarningBox(QStringLiteral("第 %1 条规则“%2”没有科目也没有受益人, 请填上或删除它。").arg(r + 1).arg(rule.pattern));
            return;
        }
        rules << rule;
    }
    // On a DbError the dialog stays open, so the user's edits are not lost.
    try {
        SaveCategoryRules(db_, rules);
    } catch (const DbError& e) {
        ErrorBox(QStringLiteral("规则没有保存: %1").arg(e.text()));
        return;
    }
    QDialog::accept();
}

}  // namespace vestamor
