#include "ledger/fina_edit_panel.h"

#include "data/columns.h"
#include "data/dataset.h"
#include "data/dataset_helpers.h"
#include "widgets/date_field.h"
#include "widgets/pick_list.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

// How the entry editor's controls and the entry's record set follow each other: what the user
// types goes into the record, and a change of the record from anywhere shows in the controls.

namespace vestamor {

namespace {

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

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

}  // namespace

bool TFinaEditPanel::hasEntry() const { return entry->isOpen() && !entry->isEmpty(); }

void TFinaEditPanel::bindControls() {
    // The pick lists follow the record first, so that the summary reads what they show.
    accountList->bindTo(entry, col::FinaID);
    categoryList->bindTo(entry, col::ItemName);
    beneficiaryList->bindTo(entry, col::Benifit);
    handlerList->bindTo(entry, col::DutyMan);

    connect(entry, &Dataset::fieldChanged, this, [this](const QString& name) {
        showControlValues();
        if (SameName(name, col::BusiDir))
            onDirectionChanged();
        for (const QString& watched :
             {col::BusiDate, col::OccurAmt, col::Benifit, col::ItemName, col::FinaID, col::DutyMan}) {
            if (SameName(name, watched)) {
                refreshSummary();
                break;
            }
        }
    });
    for (auto signal : {&Dataset::afterScroll, &Dataset::rowsReset, &Dataset::stateChanged})
        connect(entry, signal, this, &TFinaEditPanel::showControlValues);
    connect(entry, &Dataset::rowChanged, this, [this](int) { showControlValues(); });
    // A stored entry comes with its own direction: offer that direction's categories.
    connect(entry, &Dataset::afterOpen, this, [this] {
        if (entry->isEmpty() || entry->state() != DatasetState::Browse)
            return;
        const int dir = entry->integer(col::BusiDir);
        refillCategories(dir);
        showTitle(dir == 1);
    });

    connect(directionButtons, &QButtonGroup::idClicked, this, [this](int id) {
        if (showing_)
            return;
        if (!hasEntry()) {
            showControlValues();
            return;
        }
        if (entry->integer(col::BusiDir) != id)
            entry->setValue(col::BusiDir, id);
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
    showDirectionTabStop();
}

void TFinaEditPanel::showControlValues() {
    ShowingGuard guard(showing_);
    auto setRadio = [this](int id) {
        if (directionButtons->checkedId() == id)
            return;
        if (id == 1 || id == 2) {
            directionButtons->button(id)->setChecked(true);
            return;
        }
        directionButtons->setExclusive(false);
        expenseButton->setChecked(false);
        incomeButton->setChecked(false);
        directionButtons->setExclusive(true);
    };

    if (!hasEntry()) {
        if (!amountEdit->text().isEmpty())
            amountEdit->clear();
        setRadio(0);
        dateEdit->setDate(dateEdit->minimumDate());
        if (!memoEdit->toPlainText().isEmpty())
            memoEdit->clear();
        for (PickList* list : {accountList, categoryList, beneficiaryList, handlerList}) {
            list->setCurrentIndex(-1);
            if (list->isEditable())
                list->setEditText(QString());
        }
        return;
    }

    // While the user types, the amount keeps his text ("12.50", "1,000") as long as it means
    // the stored value; otherwise it shows "0.##".
    const Money amount = ValueAsMoney(entry->value(col::OccurAmt));
    const auto typed = ReadExactAmount(amountEdit->text());
    const bool keepTyped = amountEdit->hasFocus() && typed && *typed == amount;
    if (typingIn_ != amountEdit && !keepTyped && amountEdit->text() != amount.toEditText())
        amountEdit->setText(amount.toEditText());
    setRadio(entry->integer(col::BusiDir));
    const QDate day = entry->date(col::BusiDate);
    const QDate shown = day.isValid() ? day : dateEdit->minimumDate();
    if (typingIn_ != dateEdit && dateEdit->date() != shown)
        dateEdit->setDate(shown);
    const QString memo = entry->text(col::MyMemo);
    if (typingIn_ != memoEdit && memoEdit->toPlainText() != memo)
        memoEdit->setPlainText(memo);
}

void TFinaEditPanel::writeAmount(const QString& text) {
    if (showing_ || !hasEntry())
        return;
    const auto amount = ReadExactAmount(text);
    // Half-typed text ("-", ".") waits for the next keystroke; it never reaches the field.
    if (!amount)
        return;
    const QVariant stored = entry->value(col::OccurAmt);
    if (!stored.isNull() && ValueAsMoney(stored) == *amount)
        return;
    TypingGuard typing(typingIn_, amountEdit);
    entry->setValue(col::OccurAmt, QVariant::fromValue(*amount));
}

void TFinaEditPanel::writeMemo() {
    if (showing_ || !hasEntry())
        return;
    const QString memo = memoEdit->toPlainText();
    if (entry->text(col::MyMemo) == memo)
        return;
    TypingGuard typing(typingIn_, memoEdit);
    entry->setValue(col::MyMemo, memo);
}

void TFinaEditPanel::writeDate() {
    if (showing_)
        return;
    if (!hasEntry()) {
        showControlValues();
        return;
    }
    const QDate day = dateEdit->date();
    if (day == dateEdit->minimumDate() || day == entry->date(col::BusiDate))
        return;
    TypingGuard typing(typingIn_, dateEdit);
    entry->setValue(col::BusiDate, day);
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
