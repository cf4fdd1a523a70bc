#include "ledger/fina_edit_panel.h"

#include "accounts/fina_list.h"
#include "common/message_boxes.h"
#include "data/columns.h"
#include "data/dataset.h"
#include "ledger/entry_draft.h"
#include "ledger/entry_rules.h"
#include "ledger/fina_edit.h"
#include "ledger/fina_edit_hist.h"
#include "settings/sys_cfg_store.h"
#include "widgets/data_grid.h"
#include "widgets/date_field.h"
#include "widgets/pick_list.h"
#include "widgets/work_beside.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>

#include <utility>

namespace vestamor {

namespace {

const QColor kExpenseTitle(0, 0, 255);
const QColor kIncomeTitle(255, 0, 0);

}  // namespace

TFinaEditPanel::TFinaEditPanel(Database& conn, QWidget* parent) : QWidget(parent), conn_(conn) {
    setObjectName(QStringLiteral("FinaEditPanel"));
    setFixedSize(kWidth, kEditorHeight + kHistHeight);

    draft = new EntryDraft(conn, this);
    draft->setObjectName(QStringLiteral("entryDraft"));
    // A save or delete of an entry dated years back moves every later balance of its account:
    // the window goes on painting meanwhile.
    draft->setWriteRunner([this](const std::function<void()>& write) { RunBesideWindow(this, write); });

    recentEntries = new Dataset(&conn, this);
    recentEntries->setObjectName(QStringLiteral("qrFinaEditHist"));
    PrepareFinaEditHist(*recentEntries);

    buildEditor();
    buildRecentList();
    buildHistoryControls();
    bindControls();

    connect(qApp, &QApplication::focusChanged, this, &TFinaEditPanel::onFocusChanged);
    showControlValues();
}

TFinaEditPanel::~TFinaEditPanel() {
    // The controls follow the draft's and the record set's signals; let them go first.
    draft->disconnect(this);
    recentEntries->disconnect(this);
    disconnect(qApp, nullptr, this, nullptr);
}

void TFinaEditPanel::setRunState(int operBatchNo, const QString& loginUser) {
    operBatchNo_ = operBatchNo;
    loginUser_ = loginUser;
}

void TFinaEditPanel::setReady(bool ready) { ready_ = ready; }

QString TFinaEditPanel::rgBusiDirValue() const {
    const int id = directionButtons->checkedId();
    return id > 0 ? QString::number(id) : QString();
}

void TFinaEditPanel::showTitle(bool expense) {
    titleLabel->setText(expense ? QStringLiteral("支 出") : QStringLiteral("收 入"));
    QPalette palette = titleLabel->palette();
    palette.setColor(QPalette::WindowText, expense ? kExpenseTitle : kIncomeTitle);
    titleLabel->setPalette(palette);
}

void TFinaEditPanel::refillCategories(int busiDir) {
    // Only the two directions have category lists; other kinds would fill in unrelated names.
    if (busiDir != 1 && busiDir != 2)
        return;
    categoryKind_ = busiDir;
    fillPickList(EntryDraft::Field::Category, SysCfgPickItems(conn_, busiDir));
}

void TFinaEditPanel::followOutcome(const EditOutcome& outcome) {
    if (outcome.holds == EditorHolds::StoredEntry) {
        stateLabel->setText(QStringLiteral("修改"));
        // A stored entry comes with its own direction: offer that direction's categories.
        refillCategories(outcome.busiDir);
        showTitle(outcome.busiDir == 1);
        return;
    }
    if (outcome.holds != EditorHolds::NewEntry)
        return;
    stateLabel->setText(QStringLiteral("新增"));
    // A new entry starts on the first category of its direction.
    if (!hasEntry())
        return;
    if (categoryKind_ != outcome.busiDir) {
        refillCategories(outcome.busiDir);
    } else if (draft->holds() == EditorHolds::NewEntry && categoryList->count() > 0 &&
               draft->entry().itemName != categoryList->itemValue(0)) {
        draft->setCategory(categoryList->itemValue(0));
    }
}

void TFinaEditPanel::onAddClicked() { prepareNewEntry(1); }

void TFinaEditPanel::prepareNewEntry(int busiDir) {
    dateEdit->cancelTyping();
    EditOutcome outcome = draft->startNew();
    if ((busiDir == 1 || busiDir == 2) && busiDir != outcome.busiDir) {
        draft->setDirection(busiDir);
        outcome.busiDir = busiDir;
    }
    followOutcome(outcome);
    refillAccounts();
    refillBeneficiaries();
    refillHandlers();
}

void TFinaEditPanel::onSaveClicked() {
    // Ctrl+S and the button leave the focus in the date field: a date typed there is read
    // first, and one that is no day stops the save (the field has said why).
    if (!dateEdit->finishTyping())
        return;
    if (!hasEntry()) {
        emit tipRequested(QStringLiteral("没有要保存的记录, 请先点“增加”。"));
        return;
    }
    const QString text = amountEdit->text();
    if (const auto refusal = AmountRefusal(text)) {
        emit tipRequested(*refusal);
        amountEdit->setFocus();
        return;
    }
    // A stored entry shown unchanged: there is nothing to store.
    if (!draft->isEditing())
        return;
    // What the field shows is what is stored.
    writeAmount(text);
    if (const auto refusal = AccountRefusal(draft->entry().finaId)) {
        emit tipRequested(*refusal);
        accountList->setFocus();
        return;
    }
    const bool inserting = draft->holds() == EditorHolds::NewEntry;
    try {
        const auto outcome = draft->save(operBatchNo_, loginUser_);
        if (!outcome)
            return;
        followOutcome(*outcome);
    } catch (const std::exception& error) {
        // Nothing was written and the editor keeps what was typed.
        reportFailure(error);
        return;
    }
    emit entrySaved(!inserting);
    ReopenRecentList();
    emit tipRequested(QStringLiteral("保存成功!"));
}

void TFinaEditPanel::onCancelClicked() {
    dateEdit->cancelTyping();
    // A new entry given up leaves a fresh one of the same direction, ready for the next
    // amount, never an empty form; an amendment given up shows the stored entry again, and as
    // the draft reports a direction coming back, its categories, title and category follow, so
    // that a save cannot pair the direction with the other list.
    const int dir = hasEntry() ? draft->entry().busiDir : 1;
    draft->cancel();
    if (!hasEntry())
        prepareNewEntry(dir);
}

void TFinaEditPanel::escapePressed() {
    // Escape in an open drop-down closes the drop-down, nothing more.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
    }
    onCancelClicked();
}

void TFinaEditPanel::reportFailure(const std::exception& error) { ErrorBox(QString::fromUtf8(error.what())); }

void TFinaEditPanel::onDeleteClicked() {
    // Nothing shown, nothing to delete: no question and no message.
    if (!hasEntry())
        return;
    if (!ConfirmDialog(QStringLiteral("您确实要删除这个收支记录吗?")))
        return;
    dateEdit->cancelTyping();
    int dir = draft->entry().busiDir;
    try {
        // A stored entry's direction is the one it was stored with.
        if (const auto outcome = draft->deleteEntry(loginUser_); outcome && outcome->busiDir != 0)
            dir = outcome->busiDir;
    } catch (const std::exception& error) {
        reportFailure(error);
        return;
    }
    // Whatever went, a stored entry or one not yet saved, a new entry of its direction stands
    // ready with every list filled.
    prepareNewEntry(dir);
    emit entryDeleted();
    ReopenRecentList();
    emit tipRequested(QStringLiteral("删除成功!"));
}

void TFinaEditPanel::moveDay(int days) {
    // The day buttons leave the focus in the date field: a day typed there is the one moved from.
    if (!hasEntry() || !dateEdit->finishTyping())
        return;
    const QDate day = draft->entry().busiDate;
    if (day.isValid())
        draft->setDay(day.addDays(days));
}

void TFinaEditPanel::onPreviousDayClicked() { moveDay(-1); }

void TFinaEditPanel::onNextDayClicked() { moveDay(1); }

void TFinaEditPanel::onDirectionChanged() {
    if (!hasEntry())
        return;
    const int dir = draft->entry().busiDir;
    refillCategories(dir);
    showTitle(dir == 1);
    // An amended entry whose direction changed keeps its category only where the new
    // direction's list has it; otherwise it takes that list's first, as a new entry does, so an
    // income is never saved with an expense category the list cannot even show.
    if (draft->isAmending() && (dir == 1 || dir == 2) && categoryList->count() > 0 &&
        !categoryList->itemValues().contains(draft->entry().itemName))
        draft->setCategory(categoryList->itemValue(0));
}

void TFinaEditPanel::onDirectionShown() {
    showTitle(rgBusiDirValue() == QLatin1String("1"));
    refreshSummary();
}

QString TFinaEditPanel::StatusSummary() const {
    if (!hasEntry())
        return QString();
    const LedgerEntry& entry = draft->entry();
    EntrySummary summary;
    summary.stage = draft->stage();
    summary.busiDir = entry.busiDir;
    summary.amount = entry.occurAmt;
    summary.account = accountList->currentText();
    summary.category = categoryList->currentText();
    summary.beneficiary = beneficiaryList->currentText();
    summary.day = entry.busiDate;
    summary.handler = entry.dutyMan;
    return EntrySummaryText(summary);
}

void TFinaEditPanel::refreshSummary() {
    if (ready_)
        emit statusTextRequested(StatusSummary());
}

void TFinaEditPanel::onEditorLeft() { emit statusTextRequested(QString()); }

void TFinaEditPanel::onRecentRowChanged() {
    // The list read again after a save or a delete is not the user moving in it.
    if (reopeningRecent_)
        return;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !(focus == recentGrid || recentGrid->isAncestorOf(focus)))
        return;
    if (!recentEntries->isOpen() || recentEntries->isEmpty())
        return;
    LoadEntry(recentEntries->integer(col::ID));
}

// --- Calls from the main window and the search panel ---------------------------------------

void TFinaEditPanel::LoadEntry(int id) {
    dateEdit->cancelTyping();
    const EditOutcome outcome = draft->load(id);
    if (outcome.holds == EditorHolds::Nothing) {
        // Gone since it was listed (deleted by another copy of the program): the editor stands
        // on a new entry rather than an empty form.
        prepareNewEntry(1);
        emit tipRequested(QStringLiteral("这条记录已不存在。"));
        return;
    }
    followOutcome(outcome);
}

void TFinaEditPanel::OpenRecentList() { OpenFinaEditHist(*recentEntries, operBatchNo_); }

void TFinaEditPanel::ReopenRecentList() {
    const bool wasReopening = std::exchange(reopeningRecent_, true);
    ReopenFinaEditHist(*recentEntries, operBatchNo_);
    reopeningRecent_ = wasReopening;
}

void TFinaEditPanel::refillAccounts() { fillPickList(EntryDraft::Field::Account, ActiveAccountPickItems(conn_)); }

void TFinaEditPanel::refillBeneficiaries() {
    fillPickList(EntryDraft::Field::Beneficiary, SysCfgPickItems(conn_, TSysCfgKind::Benifit));
}

void TFinaEditPanel::refillHandlers() {
    fillPickList(EntryDraft::Field::Handler, SysCfgPickItems(conn_, TSysCfgKind::DutyMan));
}

void TFinaEditPanel::focusFirstField() {
    if (!accountList->hasFocus())
        accountList->setFocus(Qt::OtherFocusReason);
}

}  // namespace vestamor
