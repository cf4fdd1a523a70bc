/*
 * Reads a bill file off the window's thread, turns it into an import proposal and lets the user
 * review and post it. startReading runs ReadBillTable and ReadKnownBill through the
 * BackgroundQuery; a table whose layout is not understood comes back to the window's thread, where
 * the column chooser names its columns and the proposal is made there. showProposal stores the
 * result in proposal_, which BillRowsModel holds by reference, so every edit in the grid changes
 * the very proposal that PostImport later posts. Rules and the fallback account rebuild or adjust
 * that same proposal, and onImportClicked posts it on a worker thread while a local event loop
 * keeps the window painting.
 */
#include "import/bill_import_dialog.h"

#include "accounts/fina_list.h"
#include "bills/bill_verdict.h"
#include "common/message_boxes.h"
#include "data/background_query.h"
#include "data/database.h"
#include "import/bill_columns_dialog.h"
#include "import/bill_rows_model.h"
#include "import/bill_rules_dialog.h"
#include "import/import_post.h"
#include "ledger/ledger_session.h"
#include "settings/sys_cfg_store.h"
#include "widgets/grid_column.h"
#include "widgets/screen_fit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <variant>

namespace vestamor {

namespace {

using Col = BillRowsModel::Column;

// What reading a bill off the window's thread came to.
struct ReadOutcome {
    // The reading lambda returns with one of three things filled in: a proposal, a table whose
    // columns must still be chosen, or the text of a failure.
    std::optional<ImportProposal> proposal;
    std::optional<BillTable> unknownTable;  // read, but the columns must be chosen
    QString failure;
};

// Plans the bill and compares it with the ledger through db; it runs on the reading thread for
// known layouts and on the window's thread after columns were chosen, so db is whichever
// connection the caller holds. The result always carries a proposal.
ReadOutcome Propose(Database& db, const BillFile& bill, const ImportOptions& options) {
    ReadOutcome outcome;
    outcome.proposal = ProposeImport(db, bill, PlanBill(bill), options);
    return outcome;
}

// Appends each pick item's text to into; when the list could not be had, into is left as it was.
// The returned string is always empty.
QString Texts(const std::optional<PickItems>& items, QStringList* into) {
    if (items) {
        for (const PickItem& item : items->items)
            *into << item.text;
    }
    return QString();
}

// Account, category and beneficiary cells are chosen from their lists; category and beneficiary
// may also be typed, as in the editor.
class PickDelegate : public QStyledItemDelegate {
public:
    using Choices = std::function<QStringList(int row, int column)>;
    // choices is asked once per edited cell, so the category list can follow that row's direction.
    PickDelegate(Choices choices, QObject* parent) : QStyledItemDelegate(parent), choices_(std::move(choices)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Only the three pick columns get a combo box; the memo cell keeps the default line
        // editor.
        if (index.column() != Col::Account && index.column() != Col::Category && index.column() != Col::Beneficiary)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("billCellCombo"));
        combo->addItems(choices_(index.row(), index.column()));
        // The account combo cannot be typed in, because the model turns the chosen name back into
        // an id and an unlisted name would become id 0.
        combo->setEditable(index.column() != Col::Account);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const QString text = index.data().toString();
            // A text not in the list, such as a category typed earlier, is kept as typed in an
            // editable combo; the account combo then stays on its first item.
            const int at = combo->findText(text);
            if (at >= 0)
                combo->setCurrentIndex(at);
            else if (combo->isEditable())
                combo->setEditText(text);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // The model trims again and, for the account column, maps the name to an id.
            model->setData(index, combo->currentText().trimmed());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    Choices choices_;
};

}  // namespace

// Builds the window but reads nothing: reading starts from showEvent, or from a test calling
// startReading, so setColumnChooser can take effect before the first read.
BillImportDialog::BillImportDialog(LedgerSession& session, QString path, QWidget* parent)
    : QDialog(parent), session_(session), path_(std::move(path)) {
    setObjectName(QStringLiteral("BillImportDialog"));
    setWindowTitle(QStringLiteral("导入账单 - %1").arg(QFileInfo(path_).fileName()));
    // The default chooser opens the column dialog on the window's connection.
    chooseColumns_ = [this](const BillTable& table) { return ChooseBillColumns(session_.connection(), table, this); };
    reader_ = new BackgroundQuery(session_.connection(), this);

    // accounts_ is copied into the model and into the delegate's name list, so the three agree for
    // the dialog's whole life.
    accounts_ = ActiveAccounts(session_.connection());

    auto* column = new QVBoxLayout(this);
    billLabel = new QLabel(QStringLiteral("正在读取 %1 …").arg(QDir::toNativeSeparators(path_)), this);
    billLabel->setObjectName(QStringLiteral("billLabel"));
    billLabel->setWordWrap(true);
    column->addWidget(billLabel);

    auto* fallbackRow = new QHBoxLayout;
    auto* fallbackCaption = new QLabel(QStringLiteral("付款方式还不知道是哪个账户的行, 记入(&A):"), this);
    fallbackAccountCombo = new QComboBox(this);
    fallbackAccountCombo->setObjectName(QStringLiteral("fallbackAccountCombo"));
    fallbackCaption->setBuddy(fallbackAccountCombo);
    // The first item, with id 0, is the choice not to import rows whose payment method maps to no
    // account; when accounts exist the first account is chosen instead.
    fallbackAccountCombo->addItem(QStringLiteral("（不导入这些行）"), 0);
    for (const auto& account : accounts_)
        fallbackAccountCombo->addItem(account.first, account.second);
    if (!accounts_.isEmpty())
        fallbackAccountCombo->setCurrentIndex(1);
    fallbackRow->addWidget(fallbackCaption);
    fallbackRow->addWidget(fallbackAccountCombo);
    fallbackRow->addStretch(1);
    column->addLayout(fallbackRow);

    // The model holds proposal_ by reference; it is empty until showProposal fills it and calls
    // reload.
    rowsModel_ = new BillRowsModel(proposal_, accounts_, this);
    billRowsGrid = new QTableView(this);
    billRowsGrid->setObjectName(QStringLiteral("billRowsGrid"));
    billRowsGrid->setModel(rowsModel_);
    billRowsGrid->verticalHeader()->setDefaultSectionSize(billRowsGrid->fontMetrics().height() + 8);
    // Rows of one height let the view place thousands of them without measuring each.
    billRowsGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    billRowsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Column widths from the first rows only: measuring every row of a year's bill holds up the
    // window for a fifth of a second.
    billRowsGrid->horizontalHeader()->setResizeContentsPrecision(200);
    billRowsGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed);
    // The pick lists are read once here; the delegate's lambda hands out copies of them on each
    // edit.
    QStringList beneficiaries;
    Texts(SysCfgPickItems(session_.connection(), TSysCfgKind::Benifit), &beneficiaries);
    QStringList payCategories, incomeCategories;
    Texts(SysCfgPickItems(session_.connection(), TSysCfgKind::Pay), &payCategories);
    Texts(SysCfgPickItems(session_.connection(), TSysCfgKind::Income), &incomeCategories);
    QStringList accountNames;
    for (const auto& account : accounts_)
        accountNames << account.first;
    billRowsGrid->setItemDelegate(new PickDelegate(
        [this, accountNames, beneficiaries, payCategories, incomeCategories](int row, int col) {
            if (col == Col::Account)
                return accountNames;
            if (col == Col::Beneficiary)
                return beneficiaries;
            // Income rows (busiDir 2) offer income categories; every other direction offers the
            // pay categories.
            return proposal_.rows.value(row).entry.busiDir == 2 ? incomeCategories : payCategories;
        },
        billRowsGrid));
    column->addWidget(billRowsGrid, 1);

    auto* bottom = new QHBoxLayout;
    importTotalsLabel = new QLabel(this);
    importTotalsLabel->setObjectName(QStringLiteral("importTotalsLabel"));
    importButton = new QPushButton(QStringLiteral("导入(&I)"), this);
    importButton->setObjectName(QStringLiteral("importButton"));
    importButton->setEnabled(false);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Enter ends the edit of a cell; posting a bill is never one stray key away.
    importButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    rulesButton = new QPushButton(QStringLiteral("规则(&R)…"), this);
    rulesButton->setObjectName(QStringLiteral("rulesButton"));
    rulesButton->setAutoDefault(false);
    rulesButton->setToolTip(QStringLiteral("按交易对方、商品中的文字自动选科目和受益人的规则"));
    bottom->addWidget(rulesButton);
    bottom->addWidget(importTotalsLabel, 1);
    bottom->addWidget(importButton);
    bottom->addWidget(cancelButton);
    column->addLayout(bottom);

    // edited_ lets onRulesClicked ask before throwing away the user's changes.
    connect(rowsModel_, &BillRowsModel::rowEdited, this, [this] {
        edited_ = true;
        updateTotals();
    });
    connect(fallbackAccountCombo, &QComboBox::activated, this, &BillImportDialog::onFallbackAccountChosen);
    connect(importButton, &QPushButton::clicked, this, &BillImportDialog::onImportClicked);
    connect(rulesButton, &QPushButton::clicked, this, &BillImportDialog::onRulesClicked);
    // Closing while the file is read drops the reading; nothing was written.
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::rejected, reader_, &BackgroundQuery::cancel);
    resize(1100, 600);
}

BillImportDialog::~BillImportDialog() = default;

void BillImportDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    KeepOnScreen(this);
    // The zero timer lets the window paint once before reading starts; started_ stops a second
    // show from reading again.
    if (!started_)
        QTimer::singleShot(0, this, &BillImportDialog::startReading);
}

bool BillImportDialog::isReading() const { return reader_->isBusy(); }

void BillImportDialog::startReading() {
    if (started_)
        return;
    started_ = true;
    ImportOptions options;
    // The fallback account is taken once, when reading starts; options is captured by value in
    // both callbacks, so the chosen-columns path uses the same account even if the combo changes
    // meanwhile.
    options.fallbackAccountId = fallbackAccountCombo->currentData().toInt();
    // A copy, so the reading lambda touches nothing of the dialog from the other thread.
    const QString path = path_;
    reader_->run<ReadOutcome>(
        [path, options](Database& db) {
            ReadOutcome outcome;
            const auto table = ReadBillTable(path);
            if (const auto* failure = std::get_if<BillReadError>(&table)) {
                outcome.failure = failure->message;
                return outcome;
            }
            const auto known = ReadKnownBill(std::get<BillTable>(table));
            if (const auto* failure = std::get_if<BillReadError>(&known)) {
                // NotUnderstood means the table was read but its layout is unknown, so it goes
                // back to the window for a column choice; any other error ends the read.
                if (failure->kind == BillReadError::Kind::NotUnderstood)
                    outcome.unknownTable = std::get<BillTable>(table);
                else
                    outcome.failure = failure->message;
                return outcome;
            }
            return Propose(db, std::get<BillFile>(known), options);
        },
        [this, options](ReadOutcome outcome) {
            if (outcome.proposal) {
                showProposal(std::move(*outcome.proposal));
                return;
            }
            if (!outcome.unknownTable) {
                fail(outcome.failure);
                return;
            }
            // The chooser runs modally here, after the background read has finished.
            const std::optional<ColumnChoice> choice = chooseColumns_(*outcome.unknownTable);
            if (!choice) {
                // An empty message closes the dialog without an error box: giving up is not an
                // error.
                fail(QString());
                return;
            }
            const auto chosen = ReadChosenColumns(*outcome.unknownTable, *choice);
            if (const auto* failure = std::get_if<BillReadError>(&chosen)) {
                fail(failure->message);
                return;
            }
            // The chosen-columns proposal is made synchronously on the window's connection, since
            // the reader has already finished.
            ReadOutcome proposed = Propose(session_.connection(), std::get<BillFile>(chosen), options);
            showProposal(std::move(*proposed.proposal));
        },
        [this](const QString& error) { fail(QStringLiteral("读取账单时出错: %1").arg(error)); });
}

// readingFinished is emitted on failure too, so whoever waits for it is released even though the
// dialog closes.
void BillImportDialog::fail(const QString& message) {
    if (!message.isEmpty())
        ErrorBox(QStringLiteral("%1\n\n%2\n\n账本没有改动。").arg(QDir::toNativeSeparators(path_), message));
    emit readingFinished();
    reject();
}

void BillImportDialog::showProposal(ImportProposal proposal) {
    proposal_ = std::move(proposal);
    const BillFile& bill = proposal_.bill;
    // For example a file bill.csv of layout L with 120 rows gives "bill.csv: L, 共 120 行", then the
    // owner when the bill names one.
    QString caption = QStringLiteral("%1: %2, 共 %3 行").arg(QFileInfo(path_).fileName(), bill.layoutName).arg(bill.rows.size());
    if (!bill.owner.isEmpty())
        caption += QStringLiteral(" (账单属于 %1)").arg(bill.owner);
    // Rich text only when there is a warning; both parts are escaped so a file name or owner
    // holding < or & shows as written.
    if (proposal_.ownerWarning.isEmpty()) {
        billLabel->setTextFormat(Qt::PlainText);
        billLabel->setText(caption);
    } else {
        billLabel->setTextFormat(Qt::RichText);
        billLabel->setText(QStringLiteral("%1<br><b><font color=\"#c00000\">%2</font></b>")
                               .arg(caption.toHtmlEscaped(), proposal_.ownerWarning.toHtmlEscaped()));
    }
    // The model reads proposal_ directly, so replacing it needs a reset before the grid is
    // measured.
    rowsModel_->reload();
    billRowsGrid->resizeColumnsToContents();
    // Free-text columns are fitted and then capped at 220 pixels; their tooltips carry the full
    // text.
    for (int col : {Col::Reason, Col::Goods, Col::Memo, Col::Counterparty})
        billRowsGrid->setColumnWidth(col, std::min(billRowsGrid->columnWidth(col), 220));
    // Enabled here, then updateTotals disables it again when no row is ticked.
    importButton->setEnabled(true);
    updateTotals();
    emit readingFinished();
}

void BillImportDialog::onRulesClicked() {
    BillRulesDialog rules(session_.connection(), this);
    // Nothing happens unless the rules were saved and a bill is shown; with no edits the preview
    // is rebuilt without asking.
    if (rules.exec() != QDialog::Accepted || proposal_.rows.isEmpty())
        return;
    if (edited_ && !ConfirmDialog(QStringLiteral("规则已保存。按新规则重新生成预览吗? 您在表中做的修改和勾选将不再保留。")))
        return;
    ImportOptions options;
    options.fallbackAccountId = fallbackAccountCombo->currentData().toInt();
    // A copy, because showProposal moves a new proposal into proposal_, which owns the bill being
    // passed.
    const BillFile bill = proposal_.bill;
    showProposal(ProposeImport(session_.connection(), bill, PlanBill(bill), options));
    edited_ = false;
}

void BillImportDialog::onFallbackAccountChosen() {
    // Changes the proposal in place and keeps the user's other edits, so edited_ is left as it is.
    SetFallbackAccount(session_.connection(), proposal_, fallbackAccountCombo->currentData().toInt());
    rowsModel_->reload();
    updateTotals();
}

void BillImportDialog::updateTotals() {
    // Totals cover ticked rows only, while byState counts every row: with 10 rows of which 7 are
    // ticked, 2 skipped and 1 refused, the label reads 将导入 7 行 … 跳过 2 行 … 无法导入 1 行.
    const ImportTotals totals = TickedTotals(proposal_);
    QMap<ImportState, int> byState;
    for (const ImportRow& r : proposal_.rows)
        ++byState[r.state];
    importTotalsLabel->setText(QStringLiteral("将导入 %1 行: 收入 %2 元, 支出 %3 元。跳过 %4 行, 已导入 %5 行, 疑似重复 %6 行, 无法导入 %7 行。")
                                   .arg(totals.count)
                                   .arg(totals.income.toFixed2(), totals.expense.toFixed2())
                                   .arg(byState.value(ImportState::Skipped))
                                   .arg(byState.value(ImportState::Imported))
                                   .arg(byState.value(ImportState::LikelyDuplicate))
                                   .arg(byState.value(ImportState::Refused)));
    // Posting needs at least one ticked row.
    importButton->setEnabled(totals.count > 0);
}

void BillImportDialog::onImportClicked() {
    // Shows the full count but only the first 10 problem lines.
    const QStringList problems = ImportProblems(proposal_);
    if (!problems.isEmpty()) {
        ErrorBox(QStringLiteral("有 %1 行还不能导入, 请先为它们选择账户或取消勾选:\n%2")
                     .arg(problems.size())
                     .arg(problems.mid(0, 10).join(QLatin1Char('\n'))));
        return;
    }
    // The posting runs beside the window, which keeps painting behind a progress dialog whose
    // 取消 stops the statement under way: the transaction then rolls back and nothing is posted.
    // The window takes no input meanwhile, so nothing else uses the connection.
    const int ticked = TickedTotals(proposal_).count;
    // Minimum and maximum both 0 give a busy indicator; it appears only once the posting has
    // lasted 200 ms.
    QProgressDialog progress(QStringLiteral("正在导入 %1 条记录…").arg(ticked), QStringLiteral("取消"), 0, 0, this);
    progress.setObjectName(QStringLiteral("importProgress"));
    progress.setWindowTitle(QStringLiteral("导入账单"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(200);
    std::optional<ImportResult> result;
    QString failure;
    bool cancelled = false;
    // The worker writes result and failure, locals of this method; worker->wait() below joins it
    // before they go out of scope.
    std::unique_ptr<QThread> worker(QThread::create([this, &result, &failure] {
        try {
            result = PostImport(session_, proposal_);
        } catch (const DbError& e) {
            failure = e.text();
        }
    }));
    connect(&progress, &QProgressDialog::canceled, this, [this, &cancelled] {
        cancelled = true;
        // Called on the window's thread while the worker is inside PostImport on the same
        // connection.
        session_.connection().interrupt();
    });
    // What the worker reads stays as it is until it is done.
    const QList<QWidget*> frozen{billRowsGrid, fallbackAccountCombo, rulesButton, importButton, cancelButton};
    for (QWidget* w : frozen)
        w->setEnabled(false);
    QEventLoop wait;
    // Connected before start, so the thread's finish cannot be missed and the loop always ends.
    connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    worker->start();
    wait.exec();
    // The finished signal can come before the thread has fully ended; waiting makes sure it has.
    worker->wait();
    progress.reset();
    for (QWidget* w : frozen)
        w->setEnabled(true);
    if (!result) {
        if (cancelled)
            InfoDialog(QStringLiteral("已取消导入, 账本没有改动。"));
        else
            ErrorBox(QStringLiteral("导入失败, 账本没有改动:\n%1").arg(failure));
        return;
    }
    // postedCount returns this to ImportBillAsked after exec.
    posted_ = static_cast<int>(result->posted.size());
    emit imported(posted_);
    InfoDialog(QStringLiteral("已导入 %1 条记录: 收入 %2 元, 支出 %3 元。\n撤销可一次取消这次导入。")
                   .arg(posted_)
                   .arg(result->totals.income.toFixed2(), result->totals.expense.toFixed2()));
    accept();
}

// Starts in the last import folder, else the download folder, else home; returns 0 when no file is
// chosen.
int ImportBillAsked(LedgerSession& session, QWidget* parent) {
    QSettings settings;
    QString folder = settings.value(QStringLiteral("Import/lastFolder")).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QFileDialog ask(parent, QStringLiteral("导入账单"), folder,
                    QStringLiteral("账单 (*.csv *.xlsx *.txt);;所有文件 (*)"));
    ask.setObjectName(QStringLiteral("importFileDialog"));
    ask.setAcceptMode(QFileDialog::AcceptOpen);
    ask.setFileMode(QFileDialog::ExistingFile);
    if (ask.exec() != QDialog::Accepted || ask.selectedFiles().isEmpty())
        return 0;
    const QString path = ask.selectedFiles().constFirst();
    // Saved before the preview opens, so the next import starts here even when this one is
    // cancelled.
    settings.setValue(QStringLiteral("Import/lastFolder"), QFileInfo(path).absolutePath());
    BillImportDialog preview(session, path, parent);
    preview.exec();
    // 0 when the preview was cancelled or failed, since posted_ is set only by a successful
    // import.
    return preview.postedCount();
}

}  // namespace vestamor
