#include "ledger/fina_edit_panel.h"

#include "data/columns.h"
#include "data/dataset.h"
#include "data/dataset_helpers.h"
#include "ledger/entry_draft.h"
#include "widgets/data_grid.h"
#include "widgets/date_field.h"
#include "widgets/pick_list.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

// How the entry editor's controls and the entry's draft follow each other: what the user types
// goes into the draft, and a change of the draft from anywhere shows in the controls.

namespace vestamor {

namespace {

using DraftField = EntryDraft::Field;

// Marks the control that is writing what the user typed, for the time of the write.
class TypingGuard {
public:
    TypingGuard(QWidget*& slot, QWidget* control) : slot_(slot), saved_(slot) { slot_ = control; }
    ~TypingGuard() { slot_ = saved_; }

private:
    QWidget*& slot_;
    QWidget* saved_;
};

class ShowingGuard {
public:
    explicit ShowingGuard(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
    ~ShowingGuard() { flag_ = saved_; }

private:
    bool& flag_;
    bool saved_;
};

// The fields a pick list chooses, in the order the lists follow them.
constexpr DraftField kPickedFields[] = {DraftField::Account, DraftField::Category, DraftField::Beneficiary,
                                       DraftField::Handler};

// The draft's value of a picked field as the lists' items carry it (an account by its number).
QString PickValue(const LedgerEntry& entry, DraftField field) {
    switch (field) {
    case DraftField::Account:
        return QString::number(entry.finaId);
    case DraftField::Category:
        return entry.itemName;
    case DraftField::Beneficiary:
        return entry.benifit;
    case DraftField::Handler:
        return entry.dutyMan;
    default:
        return QString();
    }
}

void KeepPick(EntryDraft& draft, DraftField field, const QString& value) {
    switch (field) {
    case DraftField::Account:
        draft.setAccount(value.toInt());
        break;
    case DraftField::Category:
        draft.setCategory(value);
        break;
    case DraftField::Beneficiary:
        draft.setBeneficiary(value);
        break;
    case DraftField::Handler:
        draft.setHandler(value);
        break;
    default:
        break;
    }
}

// The fields the status pane's summary names.
bool InSummary(DraftField field) {
    switch (field) {
    case DraftField::Day:
    case DraftField::Amount:
    case DraftField::Beneficiary:
    case DraftField::Category:
    case DraftField::Account:
    case DraftField::Handler:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool TFinaEditPanel::hasEntry() const { return draft->hasEntry(); }

PickList* TFinaEditPanel::pickListOf(EntryDraft::Field field) const {
    switch (field) {
    case DraftField::Account:
        return accountList;
    case DraftField::Category:
        return categoryList;
    case DraftField::Beneficiary:
        return beneficiaryList;
    case DraftField::Handler:
        return handlerList;
    default:
        return nullptr;
    }
}

void TFinaEditPanel::bindControls() {
    for (const DraftField field : kPickedFields) {
        connect(pickListOf(field), &PickList::valuePicked, this,
                [this, field](const QString& value) { KeepPick(*draft, field, value); });
    }
    connect(draft, &EntryDraft::fieldChanged, this, &TFinaEditPanel::onDraftFieldChanged);
    connect(draft, &EntryDraft::holdsChanged, this, &TFinaEditPanel::onDraftReplaced);

    connect(directionButtons, &QButtonGroup::idClicked, this, [this](int id) {
        if (showing_)
            return;
        if (!hasEntry()) {
            showControlValues();
            return;
        }
        if (draft->entry().busiDir != id)
            draft->setDirection(id);
    });
    connect(directionButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        showDirectionTabStop();
        if (checked)
            onDirectionShown();
    });
    connect(amountEdit, &QLineEdit::textEdited, this, &TFinaEditPanel::writeAmount);
    connect(memoEdit, &QPlainTextEdit::textChanged, this, &TFinaEditPanel::writeMemo);
    connect(dateEdit, &QDateEdit::dateChanged, this, &TFinaEditPanel::writeDate);

    connect(addButton, &QPushButton::clicked, this, &TFinaEditPanel::onAddClicked);
    connect(deleteButton, &QPushButton::clicked, this, &TFinaEditPanel::onDeleteClicked);
    connect(saveButton, &QPushButton::clicked, this, &TFinaEditPanel::onSaveClicked);
    connect(cancelButton, &QPushButton::clicked, this, &TFinaEditPanel::onCancelClicked);
    connect(previousDayButton, &QPushButton::clicked, this, &TFinaEditPanel::onPreviousDayClicked);
    connect(nextDayButton, &QPushButton::clicked, this, &TFinaEditPanel::onNextDayClicked);

    connect(recentEntries, &Dataset::afterScroll, this, &TFinaEditPanel::onRecentRowChanged);
    // A click on the row that is already current moves nothing, yet asks for its entry as much
    // as a click on another row does (the only row of the list is always current).
    connect(recentGrid->view(), &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid() || !recentEntries->isOpen() || index.row() >= recentEntries->recordCount())
            return;
        const int id = ValueAsInt(recentEntries->valueAt(index.row(), recentEntries->fieldIndex(col::ID)), 0);
        if (id == 0 || (draft->holds() == EditorHolds::StoredEntry && draft->entry().id == id))
            return;
        LoadEntry(id);
    });
    showDirectionTabStop();
}

void TFinaEditPanel::onDraftFieldChanged(EntryDraft::Field field) {
    // The pick list follows first, so that the summary reads what it shows.
    showPickValue(field);
    showControlValues();
    if (field == DraftField::Direction)
        onDirectionChanged();
    if (InSummary(field))
        refreshSummary();
}

void TFinaEditPanel::onDraftReplaced() {
    // What the controls showed belongs to the entry before. They start blank, so that an amount
    // field that keeps the focus is empty to type the next amount into, and the direction shown
    // anew brings its title and the summary along.
    {
        ShowingGuard guard(showing_);
        clearControls();
    }
    showPickValues();
    showControlValues();
}

void TFinaEditPanel::showPickValues() {
    for (const DraftField field : kPickedFields)
        showPickValue(field);
}

void TFinaEditPanel::showPickValue(EntryDraft::Field field) {
    // With no entry the lists are cleared with the other controls.
    PickList* list = pickListOf(field);
    if (list && hasEntry())
        list->showValue(PickValue(draft->entry(), field));
}

void TFinaEditPanel::fillPickList(EntryDraft::Field field, const std::optional<PickItems>& choices) {
    PickList* list = pickListOf(field);
    if (!choices || !list)
        return;
    FillPickList(list, *choices);
    if (list->count() == 0)
        return;
    // A new entry starts on the first choice; a stored entry keeps its own value, which the
    // list then shows.
    if (draft->holds() == EditorHolds::NewEntry)
        KeepPick(*draft, field, list->itemValue(0));
    else
        showPickValue(field);
}

void TFinaEditPanel::showDirection(int busiDir) {
    if (directionButtons->checkedId() == busiDir)
        return;
    if (busiDir == 1 || busiDir == 2) {
        directionButtons->button(busiDir)->setChecked(true);
        return;
    }
    directionButtons->setExclusive(false);
    expenseButton->setChecked(false);
    incomeButton->setChecked(false);
    directionButtons->setExclusive(true);
}

void TFinaEditPanel::clearControls() {
    if (!amountEdit->text().isEmpty())
        amountEdit->clear();
    showDirection(0);
    dateEdit->setDate(dateEdit->minimumDate());
    if (!memoEdit->toPlainText().isEmpty())
        memoEdit->clear();
    for (PickList* list : {accountList, categoryList, beneficiaryList, handlerList}) {
        list->setCurrentIndex(-1);
        if (list->isEditable())
            list->setEditText(QString());
    }
}

void TFinaEditPanel::showControlValues() {
    ShowingGuard guard(showing_);
    if (!hasEntry()) {
        clearControls();
        return;
    }

    const LedgerEntry& entry = draft->entry();
    // While the user types, the amount keeps his text ("12.50", "1,000") as long as it means
    // the stored value; otherwise it shows "0.##".
    const Money amount = entry.occurAmt;
    const auto typed = ReadExactAmount(amountEdit->text());
    const bool keepTyped = amountEdit->hasFocus() && typed && *typed == amount;
    if (typingIn_ != amountEdit && !keepTyped && amountEdit->text() != amount.toEditText())
        amountEdit->setText(amount.toEditText());
    showDirection(entry.busiDir);
    const QDate shown = entry.busiDate.isValid() ? entry.busiDate : dateEdit->minimumDate();
    if (typingIn_ != dateEdit && dateEdit->date() != shown)
        dateEdit->setDate(shown);
    if (typingIn_ != memoEdit && memoEdit->toPlainText() != entry.myMemo)
        memoEdit->setPlainText(entry.myMemo);
}

void TFinaEditPanel::writeAmount(const QString& text) {
    if (showing_ || !hasEntry())
        return;
    const auto amount = ReadExactAmount(text);
    // Half-typed text ("-", ".") waits for the next keystroke; it never reaches the entry.
    if (!amount || draft->entry().occurAmt == *amount)
        return;
    TypingGuard typing(typingIn_, amountEdit);
    draft->setAmount(*amount);
}

void TFinaEditPanel::writeMemo() {
    if (showing_ || !hasEntry())
        return;
    const QString memo = memoEdit->toPlainText();
    if (draft->entry().myMemo == memo)
        return;
    TypingGuard typing(typingIn_, memoEdit);
    draft->setMemo(memo);
}

void TFinaEditPanel::writeDate() {
    if (showing_)
        return;
    if (!hasEntry()) {
        showControlValues();
        return;
    }
    const QDate day = dateEdit->date();
    if (day == dateEdit->minimumDate() || day == draft->entry().busiDate)
        return;
    TypingGuard typing(typingIn_, dateEdit);
    draft->setDay(day);
}

void TFinaEditPanel::showDirectionTabStop() {
    // Tab stops once on the direction, at its checked button (支出 while neither is); the arrow
    // keys move between the two as in any group of radio buttons.
    QRadioButton* stop = incomeButton->isChecked() ? incomeButton : expenseButton;
    for (QRadioButton* button : {expenseButton, incomeButton})
        button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TFinaEditPanel::insideEditor(QWidget* widget) const {
    // Popups (the lists of the pick lists, the calendar) are windows of their own but still
    // belong to the field that opened them.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (w == editorArea)
            return true;
    return false;
}

void TFinaEditPanel::onFocusChanged(QWidget* old, QWidget* now) {
    // A message box or another window taking the focus is not the user leaving the editor.
    if (!old || !now || now->window() != window())
        return;
    if (insideEditor(old) && !insideEditor(now))
        onEditorLeft();
}
}  // namespace vestamor
