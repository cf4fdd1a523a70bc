/*
 * Edits the recurring-entry templates: a list built from RecurringTemplates on the left, and a
 * form showing one template on the right. Choosing a row copies that template into the widgets
 * through showTemplate. New shows a blank template, and Save reads the widgets back through
 * typedTemplate, checks the amount, the name and TemplateProblem, then saves and reloads the list
 * on the saved id. editingId_ is the state these steps share: it says which template the form
 * holds, and 0 stands for one not yet saved, which Delete ignores. followUnit and refillCategories
 * keep the visible fields and the category choices in step with the unit, the end kind and the
 * direction.
 */
#include "plans/recurring_dialog.h"

#include "accounts/fina_list.h"
#include "common/message_boxes.h"
#include "data/database.h"
#include "settings/sys_cfg_store.h"
#include "widgets/screen_fit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vestamor {

namespace {

QString UnitText(RecurUnit unit) {
    switch (unit) {
    case RecurUnit::Days:
        return QStringLiteral("天");
    case RecurUnit::Weeks:
        return QStringLiteral("周");
    case RecurUnit::Months:
        return QStringLiteral("月");
    case RecurUnit::Years:
        return QStringLiteral("年");
    }
    // Reached only for a value outside the four listed units, e.g. one cast from a stored number;
    // it gives an empty text.
    return QString();
}

QString Summary(const RecurringTemplate& t) {
    // The first arg fills %1 and the second %2, and the three-argument arg fills %3..%5; every 1
    // month reads "每月" and every 2 weeks "每2周", and a zero amount reads 金额待定 rather than 0元.
    QString text = QStringLiteral("%1  每%2%3 %4 %5").arg(t.name).arg(t.rule.every == 1 ? QString() : QString::number(t.rule.every))
                       .arg(UnitText(t.rule.unit), t.busiDir == 2 ? QStringLiteral("收入") : QStringLiteral("支出"),
                            t.occurAmt.isZero() ? QStringLiteral("金额待定") : t.occurAmt.toEditText() + QStringLiteral("元"));
    text += t.mode == RecurMode::Auto ? QStringLiteral(" (自动)") : QStringLiteral(" (提醒)");
    if (!t.active)
        text += QStringLiteral(" [停用]");
    return text;
}

QDateEdit* DateEdit(const char* name, QWidget* parent) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    // Starts on today so the edit never shows an empty date; showTemplate overwrites it.
    edit->setDate(QDate::currentDate());
    return edit;
}

// clear() would drop the typed text; setEditText restores it even when the new list lacks it, so
// switching direction keeps a category the user typed.
void FillTexts(QComboBox* combo, const std::optional<PickItems>& items) {
    const QString kept = combo->currentText();
    combo->clear();
    if (items) {
        for (const PickItem& item : items->items)
            combo->addItem(item.text);
    }
    combo->setEditText(kept);
}

}  // namespace

RecurringDialog::RecurringDialog(Database& db, QWidget* parent) : QDialog(parent), db_(db) {
    setObjectName(QStringLiteral("RecurringDialog"));
    setWindowTitle(QStringLiteral("定期收支"));
    // Accounts are read once here; an account added while the dialog is open appears only after it
    // is reopened.
    accounts_ = ActiveAccounts(db_);
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    templateList = new QListWidget(this);
    templateList->setObjectName(QStringLiteral("templateList"));
    templateList->setMinimumWidth(220);
    left->addWidget(templateList, 1);
    auto* listButtons = new QHBoxLayout;
    auto button = [this](QBoxLayout* into, const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // With autoDefault off, Enter in a field does not press New, Delete or Save.
        b->setAutoDefault(false);
        into->addWidget(b);
        return b;
    };
    QPushButton* add = button(listButtons, "newTemplateButton", QStringLiteral("新建(&N)"));
    QPushButton* remove = button(listButtons, "deleteTemplateButton", QStringLiteral("删除(&D)"));
    left->addLayout(listButtons);
    row->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("templateNameEdit"));
    nameEdit->setPlaceholderText(QStringLiteral("如 房租、工资、手机费"));
    form->addRow(QStringLiteral("名称(&M):"), nameEdit);
    directionGroup = new QButtonGroup(this);
    auto* expense = new QRadioButton(QStringLiteral("支出"), this);
    auto* income = new QRadioButton(QStringLiteral("收入"), this);
    expense->setObjectName(QStringLiteral("templateExpenseButton"));
    income->setObjectName(QStringLiteral("templateIncomeButton"));
    // Button ids equal the busiDir values, so checkedId() serves directly as the direction.
    directionGroup->addButton(expense, 1);
    directionGroup->addButton(income, 2);
    expense->setChecked(true);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(expense);
    dirRow->addWidget(income);
    dirRow->addStretch(1);
    form->addRow(QStringLiteral("收支:"), dirRow);
    amountEdit = new QLineEdit(this);
    amountEdit->setObjectName(QStringLiteral("templateAmountEdit"));
    amountEdit->setPlaceholderText(QStringLiteral("提醒方式可留空 (到期时再填)"));
    form->addRow(QStringLiteral("金额(&J):"), amountEdit);
    accountCombo = new QComboBox(this);
    accountCombo->setObjectName(QStringLiteral("templateAccountCombo"));
    // Display name as text, account id as item data; findData(finaId) maps a template back to its
    // row.
    for (const auto& account : accounts_)
        accountCombo->addItem(account.first, account.second);
    form->addRow(QStringLiteral("账户(&Z):"), accountCombo);
    categoryCombo = new QComboBox(this);
    categoryCombo->setObjectName(QStringLiteral("templateCategoryCombo"));
    categoryCombo->setEditable(true);
    form->addRow(QStringLiteral("科目(&K):"), categoryCombo);
    beneficiaryCombo = new QComboBox(this);
    beneficiaryCombo->setObjectName(QStringLiteral("templateBeneficiaryCombo"));
    beneficiaryCombo->setEditable(true);
    // Beneficiary and handler lists do not depend on the direction and are filled once; the
    // category list is refilled per direction.
    FillTexts(beneficiaryCombo, SysCfgPickItems(db_, TSysCfgKind::Benifit));
    form->addRow(QStringLiteral("受益人(&B):"), beneficiaryCombo);
    handlerCombo = new QComboBox(this);
    handlerCombo->setObjectName(QStringLiteral("templateHandlerCombo"));
    handlerCombo->setEditable(true);
    FillTexts(handlerCombo, SysCfgPickItems(db_, TSysCfgKind::DutyMan));
    form->addRow(QStringLiteral("经手人(&H):"), handlerCombo);
    memoEdit = new QLineEdit(this);
    memoEdit->setObjectName(QStringLiteral("templateMemoEdit"));
    form->addRow(QStringLiteral("备注(&O):"), memoEdit);

    everySpin = new QSpinBox(this);
    everySpin->setObjectName(QStringLiteral("everySpin"));
    everySpin->setRange(1, 999);
    unitCombo = new QComboBox(this);
    unitCombo->setObjectName(QStringLiteral("unitCombo"));
    for (RecurUnit unit : {RecurUnit::Days, RecurUnit::Weeks, RecurUnit::Months, RecurUnit::Years})
        unitCombo->addItem(UnitText(unit), static_cast<int>(unit));
    // Index 2 is Months in the order just added, the default unit.
    unitCombo->setCurrentIndex(2);
    monthDayCombo = new QComboBox(this);
    monthDayCombo->setObjectName(QStringLiteral("monthDayCombo"));
    for (int day = 1; day <= 31; ++day)
        monthDayCombo->addItem(QStringLiteral("%1日").arg(day), day);
    // Placed after day 31, so findData(kLastDayOfMonth) selects 月末.
    monthDayCombo->addItem(QStringLiteral("月末"), kLastDayOfMonth);
    auto* ruleRow = new QHBoxLayout;
    ruleRow->addWidget(new QLabel(QStringLiteral("每"), this));
    ruleRow->addWidget(everySpin);
    ruleRow->addWidget(unitCombo);
    ruleRow->addWidget(monthDayCombo);
    ruleRow->addStretch(1);
    form->addRow(QStringLiteral("重复:"), ruleRow);
    firstDateEdit = DateEdit("firstDateEdit", this);
    form->addRow(QStringLiteral("首次日期(&S):"), firstDateEdit);
    endCombo = new QComboBox(this);
    endCombo->setObjectName(QStringLiteral("endCombo"));
    endCombo->addItem(QStringLiteral("一直重复"), static_cast<int>(RecurEnd::Never));
    endCombo->addItem(QStringLiteral("到某日为止"), static_cast<int>(RecurEnd::OnDate));
    endCombo->addItem(QStringLiteral("共几次"), static_cast<int>(RecurEnd::AfterCount));
    endDateEdit = DateEdit("endDateEdit", this);
    countSpin = new QSpinBox(this);
    countSpin->setObjectName(QStringLiteral("countSpin"));
    countSpin->setRange(1, 9999);
    countSpin->setValue(12);
    auto* endRow = new QHBoxLayout;
    endRow->addWidget(endCombo);
    endRow->addWidget(endDateEdit);
    endRow->addWidget(countSpin);
    endRow->addStretch(1);
    form->addRow(QStringLiteral("结束:"), endRow);
    modeCombo = new QComboBox(this);
    modeCombo->setObjectName(QStringLiteral("modeCombo"));
    modeCombo->addItem(QStringLiteral("提醒 (到期时列出, 由我记账)"), static_cast<int>(RecurMode::Remind));
    modeCombo->addItem(QStringLiteral("自动 (到期时自动记账)"), static_cast<int>(RecurMode::Auto));
    form->addRow(QStringLiteral("方式:"), modeCombo);
    aheadSpin = new QSpinBox(this);
    aheadSpin->setObjectName(QStringLiteral("aheadSpin"));
    aheadSpin->setRange(0, 60);
    aheadSpin->setValue(kDefaultAheadDays);
    aheadSpin->setSuffix(QStringLiteral(" 天"));
    form->addRow(QStringLiteral("提前提醒:"), aheadSpin);
    activeCheck = new QCheckBox(QStringLiteral("启用"), this);
    activeCheck->setObjectName(QStringLiteral("activeCheck"));
    activeCheck->setChecked(true);
    form->addRow(QString(), activeCheck);
    right->addLayout(form);
    auto* saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    QPushButton* save = button(saveRow, "saveTemplateButton", QStringLiteral("保存(&V)"));
    QPushButton* close = button(saveRow, "closeTemplatesButton", QStringLiteral("关闭"));
    right->addLayout(saveRow);
    row->addLayout(right, 1);

    connect(add, &QPushButton::clicked, this, &RecurringDialog::onNewClicked);
    connect(remove, &QPushButton::clicked, this, &RecurringDialog::onDeleteClicked);
    connect(save, &QPushButton::clicked, this, &RecurringDialog::onSaveClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Both combos drive followUnit, which shows only the fields the chosen unit and end kind use.
    connect(unitCombo, &QComboBox::currentIndexChanged, this, &RecurringDialog::followUnit);
    connect(endCombo, &QComboBox::currentIndexChanged, this, &RecurringDialog::followUnit);
    connect(directionGroup, &QButtonGroup::idClicked, this, &RecurringDialog::refillCategories);
    // clear() and setCurrentRow(-1) report row -1, which the guard skips; rows match templates_
    // one to one because reloadList adds them in the same order.
    connect(templateList, &QListWidget::currentRowChanged, this, [this](int r) {
        if (r >= 0 && r < templates_.size())
            showTemplate(templates_[r]);
    });
    // Categories are filled before the first template is shown, and reloadList(0) matches no saved
    // template, so the dialog opens on a blank new one.
    refillCategories();
    followUnit();
    reloadList(0);
}

void RecurringDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    KeepOnScreen(this);
}

void RecurringDialog::refillCategories() {
    // Any id but 2, including -1 when nothing is checked, loads the expense list (1).
    FillTexts(categoryCombo, SysCfgPickItems(db_, directionGroup->checkedId() == 2 ? 2 : 1));
}

void RecurringDialog::followUnit() {
    // Only monthly rules use the month-day choice; other units take the day from the first date,
    // as typedTemplate does.
    monthDayCombo->setVisible(unitCombo->currentData().toInt() == static_cast<int>(RecurUnit::Months));
    const int end = endCombo->currentData().toInt();
    endDateEdit->setVisible(end == static_cast<int>(RecurEnd::OnDate));
    countSpin->setVisible(end == static_cast<int>(RecurEnd::AfterCount));
}

void RecurringDialog::reloadList(int selectId) {
    templates_ = RecurringTemplates(db_);
    templateList->clear();
    int select = -1;
    for (int i = 0; i < templates_.size(); ++i) {
        templateList->addItem(Summary(templates_[i]));
        if (templates_[i].id == selectId)
            select = i;
    }
    // When the id is not found (deleted, or 0) the form resets to a new template rather than
    // keeping a stale one.
    if (select >= 0)
        templateList->setCurrentRow(select);
    else
        onNewClicked();
}

void RecurringDialog::onNewClicked() {
    RecurringTemplate t;
    t.rule.first = QDate::currentDate();
    // On the 31st this selects 31日; the combo's own data covers days 1 to 31.
    t.rule.monthDay = QDate::currentDate().day();
    if (!accounts_.isEmpty())
        t.finaId = accounts_.first().second;
    // Clearing the selection first makes the resulting -1 row change a no-op, so it cannot
    // overwrite the blank form shown next.
    templateList->setCurrentRow(-1);
    showTemplate(t);
    // A new template starts from the lists' first choices, as a new entry in the editor does.
    for (QComboBox* list : {categoryCombo, beneficiaryCombo, handlerCombo}) {
        if (list->count() > 0)
            list->setCurrentIndex(0);
    }
    nameEdit->setFocus();
}

void RecurringDialog::showTemplate(const RecurringTemplate& t) {
    editingId_ = t.id;
    nameEdit->setText(t.name);
    // Any busiDir but 2 shows as expense.
    directionGroup->button(t.busiDir == 2 ? 2 : 1)->setChecked(true);
    // Refilled before the category text is set, so the text set below is not lost in the refill.
    refillCategories();
    amountEdit->setText(t.occurAmt.isZero() ? QString() : t.occurAmt.toEditText());
    // findData gives -1 for an account not in the active list; max(0, …) then shows the first
    // account, and a save takes that account.
    accountCombo->setCurrentIndex(std::max(0, accountCombo->findData(t.finaId)));
    categoryCombo->setEditText(t.itemName);
    beneficiaryCombo->setEditText(t.benifit);
    handlerCombo->setEditText(t.dutyMan);
    memoEdit->setText(t.myMemo);
    // Keeps the spin within its range of 1 and up.
    everySpin->setValue(std::max(1, t.rule.every));
    unitCombo->setCurrentIndex(std::max(0, unitCombo->findData(static_cast<int>(t.rule.unit))));
    monthDayCombo->setCurrentIndex(std::max(0, monthDayCombo->findData(t.rule.monthDay)));
    firstDateEdit->setDate(t.rule.first.isValid() ? t.rule.first : QDate::currentDate());
    endCombo->setCurrentIndex(std::max(0, endCombo->findData(static_cast<int>(t.rule.end))));
    // End date and count change only when set, so values from the previously shown template can
    // stay in the hidden fields; typedTemplate reads each one only for its own end kind.
    if (t.rule.endDate.isValid())
        endDateEdit->setDate(t.rule.endDate);
    if (t.rule.count > 0)
        countSpin->setValue(t.rule.count);
    modeCombo->setCurrentIndex(std::max(0, modeCombo->findData(static_cast<int>(t.mode))));
    aheadSpin->setValue(t.aheadDays);
    activeCheck->setChecked(t.active);
    // Called directly because setCurrentIndex with an unchanged index emits no signal, which would
    // leave stale fields visible.
    followUnit();
}

RecurringTemplate RecurringDialog::typedTemplate() const {
    RecurringTemplate t;
    t.id = editingId_;
    t.name = nameEdit->text().trimmed();
    t.busiDir = directionGroup->checkedId() == 2 ? 2 : 1;
    t.finaId = accountCombo->currentData().toInt();
    t.itemName = categoryCombo->currentText().trimmed();
    t.benifit = beneficiaryCombo->currentText().trimmed();
    t.dutyMan = handlerCombo->currentText().trimmed();
    t.myMemo = memoEdit->text();
    t.rule.unit = static_cast<RecurUnit>(unitCombo->currentData().toInt());
    t.rule.every = everySpin->value();
    // A non-monthly rule stores the first date's day, e.g. a weekly rule starting on the 15th
    // stores 15.
    t.rule.monthDay = t.rule.unit == RecurUnit::Months ? monthDayCombo->currentData().toInt() : firstDateEdit->date().day();
    t.rule.first = firstDateEdit->date();
    t.rule.end = static_cast<RecurEnd>(endCombo->currentData().toInt());
    if (t.rule.end == RecurEnd::OnDate)
        t.rule.endDate = endDateEdit->date();
    if (t.rule.end == RecurEnd::AfterCount)
        t.rule.count = countSpin->value();
    t.mode = static_cast<RecurMode>(modeCombo->currentData().toInt());
    t.aheadDays = aheadSpin->value();
    t.active = activeCheck->isChecked();
    return t;
}

void RecurringDialog::onSaveClicked() {
    RecurringTemplate t = typedTemplate();
    // The amount is not part of typedTemplate; an empty box leaves occurAmt as RecurringTemplate's
    // default, the "fill in when due" case the placeholder describes.
    const QString typed = amountEdit->text().trimmed();
    if (!typed.isEmpty()) {
        const TypedAmount amount = JudgeTypedAmount(typed);
        if (amount.verdict != AmountVerdict::Ok) {
            WarningBox(AmountVerdictText(amount.verdict));
            amountEdit->setFocus();
            return;
        }
        t.occurAmt = amount.value;
    }
    // The checks run amount, then name, then TemplateProblem; the first failure shows its reason
    // and stops, so nothing is saved.
    if (t.name.isEmpty()) {
        WarningBox(QStringLiteral("请给这条定期收支起个名字, 如“房租”。"));
        nameEdit->setFocus();
        return;
    }
    if (const QString problem = TemplateProblem(db_, t); !problem.isEmpty()) {
        WarningBox(problem);
        return;
    }
    try {
        // reloadList selects the id SaveRecurring returns, so showTemplate sets editingId_ to the
        // saved template; on DbError the form keeps what was typed.
        reloadList(SaveRecurring(db_, t));
    } catch (const DbError& e) {
        ErrorBox(QStringLiteral("没有保存: %1").arg(e.text()));
    }
}

void RecurringDialog::onDeleteClicked() {
    // 0 means the form holds an unsaved template, so there is nothing to delete.
    if (editingId_ == 0)
        return;
    // The name comes from the edit box and so reflects any unsaved edits.
    if (!ConfirmDialog(QStringLiteral("删除定期收支“%1”吗? 已经记入账本的收支不受影响。").arg(nameEdit->text())))
        return;
    try {
        DeleteRecurring(db_, editingId_);
    } catch (const DbError& e) {
        ErrorBox(e.text());
        return;
    }
    // Reloading with 0 leaves the form on a blank new template.
    reloadList(0);
}

}  // namespace vestamor
