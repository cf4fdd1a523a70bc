#include "reports/fina_find_panel.h"

#include "accounts/fina_list.h"
#include "common/message_boxes.h"
#include "data/background_query.h"
#include "data/columns.h"
#include "data/database.h"
#include "data/dataset.h"
#include "ledger/fina_move.h"
#include "reports/report_controls.h"
#include "reports/report_titles.h"
#include "settings/sys_cfg_store.h"
#include "widgets/data_grid.h"
#include "widgets/date_field.h"
#include "widgets/grid_print.h"
#include "widgets/pick_list.h"
#include "widgets/row_source.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace vestamor {

namespace {

PickList* MakeFilterList(const char* name, QWidget* parent) {
    auto* list = new PickList(PickList::Mode::Filter, parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setMinimumContentsLength(6);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return list;
}

// The selected item's text, or "全部" when nothing is selected yet.
QString SelectedText(const PickList* list) {
    return list->currentIndex() < 0 ? kAllItemText : list->currentText();
}

// Selects `value`; a value the list does not offer (a retired account, a category since removed
// from the settings) gets an item of its own, so that the list can show what is searched for.
void ShowFilterValue(PickList* list, const QString& value, const QString& text) {
    list->selectValue(value);
    if (list->currentIndex() >= 0)
        return;
    list->addPickItem(text.isEmpty() ? value : text, value);
    list->setCurrentIndex(list->count() - 1);
}

bool Offers(const PickList* list, const QString& value) { return list->itemValues().contains(value); }

}  // namespace

TFinaFindPanel::TFinaFindPanel(Database& conn, QWidget* parent) : QWidget(parent), conn_(conn) {
    setObjectName(QStringLiteral("panelFinaFind"));
    foundRows = new Dataset(&conn, this);
    foundRows->setObjectName(QStringLiteral("qrFinaFind"));
    foundRows->setFetchHandler([this](Dataset& rows) { fetchPage(rows); });
    pageReader_ = new BackgroundQuery(conn, this);
    totalsReader_ = new BackgroundQuery(conn, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header = new QWidget(this);
    header->setObjectName(QStringLiteral("RzPanel3"));
    header->setFixedHeight(30);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(6, 2, 4, 2);
    titleLabel = new QLabel(QStringLiteral("收支查询:"), header);
    titleLabel->setObjectName(QStringLiteral("lbFindTitle"));
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    headerRow->addWidget(titleLabel);
    directionGroup = new RadioGroup({QStringLiteral("支出"), QStringLiteral("收入"), QStringLiteral("全部")}, header);
    directionGroup->setObjectName(QStringLiteral("rgBusiDirFind"));
    directionGroup->setItemIndex(FindOut);
    headerRow->addWidget(directionGroup, 1);
    stateLabel = new QLabel(header);
    stateLabel->setObjectName(QStringLiteral("lbFindState"));
    headerRow->addWidget(stateLabel);
    column->addWidget(header);

    auto* filters = new QWidget(this);
    filters->setObjectName(QStringLiteral("RzPanelFindFilter"));
    auto* grid = new QGridLayout(filters);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    auto label = [filters](const QString& text) { return new QLabel(text, filters); };
    dayFromEdit = MakeDateEdit("dt11find", filters);
    dayToEdit = MakeDateEdit("dt12find", filters);
    const QDate today = QDate::currentDate();
    dayFromEdit->setDate(today.addDays(-7));
    dayToEdit->setDate(today);
    accountFilter = MakeFilterList("cbFinaNameFind", filters);
    categoryFilter = MakeFilterList("cbItemNameFind", filters);
    beneficiaryFilter = MakeFilterList("cbBenifitFind", filters);
    memoFilter = new QLineEdit(filters);
    memoFilter->setObjectName(QStringLiteral("edMemoFind"));
    searchButton = new QToolButton(filters);
    searchButton->setObjectName(QStringLiteral("RzBitBtn3"));
    searchButton->setText(QStringLiteral("查询"));
    searchButton->setIcon(MagnifierPicture(24));
    searchButton->setIconSize(QSize(24, 24));
    searchButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    searchButton->setFixedSize(49, 49);

    grid->addWidget(label(QStringLiteral("日期")), 0, 0);
    grid->addWidget(dayFromEdit, 0, 1);
    grid->addWidget(label(QStringLiteral("到")), 0, 2);
    grid->addWidget(dayToEdit, 0, 3);
    grid->addWidget(label(QStringLiteral("账户")), 1, 0);
    grid->addWidget(accountFilter, 1, 1);
    grid->addWidget(label(QStringLiteral("科目")), 1, 2);
    grid->addWidget(categoryFilter, 1, 3);
    grid->addWidget(label(QStringLiteral("受益人")), 2, 0);
    grid->addWidget(beneficiaryFilter, 2, 1);
    grid->addWidget(label(QStringLiteral("备注")), 2, 2);
    grid->addWidget(memoFilter, 2, 3);
    grid->addWidget(searchButton, 0, 4, 3, 1, Qt::AlignCenter);

    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    column->addWidget(filters);

    resultsGrid = new DataGrid(this);
    resultsGrid->setObjectName(QStringLiteral("gridFind"));
    resultsGrid->setDataset(foundRows);
    resultsGrid->setColumns({
        GridColumn::ellipsis(34),
        GridColumn::date(QStringLiteral("BusiDate"), QStringLiteral("日期"), 80),
        GridColumn::text(QStringLiteral("FinaName"), QStringLiteral("账户"), 70),
        GridColumn::money(QStringLiteral("OutAmt"), QStringLiteral("支出"), 60).withColor(kExpenseColor).withSum(),
        GridColumn::money(QStringLiteral("InAmt"), QStringLiteral("收入"), 60).withColor(kIncomeColor).withSum(),
        GridColumn::money(QStringLiteral("FinaBal"), QStringLiteral("余额"), 70),
        GridColumn::text(QStringLiteral("ItemName"), QStringLiteral("科目"), 70),
        GridColumn::text(QStringLiteral("Benifit"), QStringLiteral("受益人"), 60),
        GridColumn::lookupColumn(QStringLiteral("FinaProp"), QStringLiteral("类型"), AccountTypeLookup(), 60),
        GridColumn::text(QStringLiteral("MyMemo"), QStringLiteral("备注"), 120),
        GridColumn::text(QStringLiteral("DutyMan"), QStringLiteral("经手人"), 50),
        GridColumn::text(QStringLiteral("LogMan"), QStringLiteral("记录人"), 50),
        GridColumn::date(QStringLiteral("LogTime"), QStringLiteral("记录时间"), 130),
    });
    resultsGrid->setReadOnly(true);
    resultsGrid->setFirstColumnFixed(true);
    resultsGrid->setFooterVisible(true);
    column->addWidget(resultsGrid, 1);

    moveMenu = new QMenu(this);
    moveMenu->setObjectName(QStringLiteral("PopupMenu1"));
    moveUpAction = moveMenu->addAction(QStringLiteral("上移"));
    moveUpAction->setObjectName(QStringLiteral("N1"));
    moveDownAction = moveMenu->addAction(QStringLiteral("下移"));
    moveDownAction->setObjectName(QStringLiteral("N2"));
    for (QTableView* view : {resultsGrid->view(), resultsGrid->frozenView()}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& pos) { moveMenu->popup(view->viewport()->mapToGlobal(pos)); });
    }
    // The entries found go out as a report too: copied, exported, printed.
    resultsGrid->setReportTitleSource([this] { return FindReportTitle(lastFilter_, *foundRows); });
    // The list holds only the pages looked at; an export or a print reads every row found, a
    // page at a time, as the list's own statement gives them.
    resultsGrid->setRowSourceMaker([this] { return foundRowSource(); });
    resultsGrid->addStandardActions(moveMenu);
    AddReportActions(moveMenu, resultsGrid);

    for (BackgroundQuery* reader : {pageReader_, totalsReader_})
        connect(reader, &BackgroundQuery::busyChanged, this, &TFinaFindPanel::showSearchState);
    connect(foundRows, &Dataset::totalsChanged, this, &TFinaFindPanel::showSearchState);

    connect(searchButton, &QToolButton::clicked, this, &TFinaFindPanel::onSearchClicked);
    connect(directionGroup, &RadioGroup::clicked, this, &TFinaFindPanel::onDirectionClicked);
    connect(resultsGrid, &DataGrid::ellipsisClicked, this, &TFinaFindPanel::onRowButtonClicked);
    connect(moveUpAction, &QAction::triggered, this, &TFinaFindPanel::onMoveUpClicked);
    connect(moveDownAction, &QAction::triggered, this, &TFinaFindPanel::onMoveDownClicked);
}

namespace {

// What an export or a print of the rows found reads them with beside the window: a connection of
// its own, opened on the thread that reads. The reader goes before its connection.
struct FoundRowsBeside {
    QString file;
    FindFilter filter;
    std::unique_ptr<Database> conn;
    std::unique_ptr<FoundRowReader> reader;

    void open() {
        if (conn)
            return;
        conn = std::make_unique<Database>();
        OpenToReadBeside(file, *conn);
        reader = std::make_unique<FoundRowReader>(*conn, filter);
    }
};

}  // namespace

RowSource TFinaFindPanel::foundRowSource() {
    if (!searched_)
        return resultsGrid->shownRows();
    const qint64 count = foundRows->hasTotals() ? foundRows->totalCount() : -1;
    const QString file = FileToReadBeside(conn_);
    if (file.isEmpty()) {
        // A ledger without a file to open twice is read here, on the window's connection; the
        // footer printed with the rows is that of what they are now, not of a count still on its
        // way.
        if (!totalsCurrent_) {
            totalsReader_->cancel();
            totalsWaiting_ = false;
            SetFindTotals(*foundRows, ReadFindTotals(conn_, lastFilter_));
            totalsCurrent_ = true;
            showSearchState();
        }
        auto reader = std::make_shared<FoundRowReader>(conn_, lastFilter_);
        return resultsGrid->pulledRows(
            FoundRowFields(), [reader](QVector<QVariant>& values) { return reader->next(values); },
            foundRows->totalCount());
    }
    auto beside = std::make_shared<FoundRowsBeside>();
    beside->file = file;
    beside->filter = lastFilter_;
    RowSource source = resultsGrid->pulledRows(
        FoundRowFields(),
        [beside](QVector<QVariant>& values) {
            beside->open();
            return beside->reader->next(values);
        },
        totalsCurrent_ ? count : -1);
    source.besideWindow = true;
    // Sums the list has not got yet (a search just started, a list just read again) are read with
    // the rows, so that the sums row under them is that of what they are now. The window's own
    // count goes on coming meanwhile.
    const bool sumsWanted = !totalsCurrent_;
    source.prepare = [beside, sumsWanted, columns = resultsGrid->exportedColumns()](RowSource& rows) {
        beside->open();
        if (sumsWanted) {
            const FindTotals totals = ReadFindTotals(*beside->conn, beside->filter);
            rows.rowCount = totals.count;
            while (rows.footer.size() < columns.size())
                rows.footer << QVariant();
            for (int i = 0; i < columns.size(); ++i) {
                if (columns[i].field == QLatin1String("OutAmt"))
                    rows.footer[i] = ExportCellValue(columns[i], QVariant::fromValue(totals.outAmt));
                else if (columns[i].field == QLatin1String("InAmt"))
                    rows.footer[i] = ExportCellValue(columns[i], QVariant::fromValue(totals.inAmt));
            }
        }
    };
    return source;
}

FindFilter TFinaFindPanel::filterFromControls() const {
    FindFilter filter;
    filter.dirIndex = directionGroup->itemIndex() < 0 ? FindOut : directionGroup->itemIndex();
    filter.finaValue = accountFilter->currentIndex() < 0 ? QStringLiteral("0") : accountFilter->value();
    filter.from = dayFromEdit->date().toString(QStringLiteral("yyyy-MM-dd"));
    filter.to = dayToEdit->date().toString(QStringLiteral("yyyy-MM-dd"));
    filter.itemName = SelectedText(categoryFilter);
    filter.benifit = SelectedText(beneficiaryFilter);
    filter.memo = memoFilter->text();
    return filter;
}

void TFinaFindPanel::showFind(const FindFilter& filter, const QString& finaName) {
    showFilter(filter, finaName);
    pageReader_->cancel();
    totalsReader_->cancel();
    totalsWaiting_ = false;
    wantedRecNo_ = 0;
    lastFilter_ = filter;
    searched_ = true;
    pagesBeside_ = false;
    totalsCurrent_ = false;
    resultsGrid->setColumnVisible(col::InAmt, filter.dirIndex != FindOut);
    resultsGrid->setColumnVisible(col::OutAmt, filter.dirIndex != FindIn);
    OpenFinaFind(*foundRows, filter);
    readTotals();
    showSearchState();
}

void TFinaFindPanel::showFilter(const FindFilter& filter, const QString& finaName) {
    directionGroup->setItemIndex(filter.dirIndex);
    const QDate from = QDate::fromString(filter.from, Qt::ISODate);
    const QDate to = QDate::fromString(filter.to, Qt::ISODate);
    if (from.isValid())
        dayFromEdit->setDate(from);
    if (to.isValid())
        dayToEdit->setDate(to);
    ShowFilterValue(accountFilter, filter.finaValue, finaName);
    // The category list holds the categories of the direction, as a click on the direction
    // leaves it; "全部" keeps the list it has unless the category is the other direction's.
    const int kind = filter.dirIndex == FindOut ? 1 : filter.dirIndex == FindIn ? 2 : categoryKind_;
    if (kind != categoryKind_)
        refillCategories(kind);
    if (filter.dirIndex == FindAll && !Offers(categoryFilter, filter.itemName) && categoryKind_ != 0) {
        const int own = categoryKind_;
        refillCategories(3 - own);
        if (!Offers(categoryFilter, filter.itemName))
            refillCategories(own);
    }
    ShowFilterValue(categoryFilter, filter.itemName, QString());
    ShowFilterValue(beneficiaryFilter, filter.benifit, QString());
    memoFilter->setText(filter.memo);
}

void TFinaFindPanel::ReopenFindKeepPlace() {
    if (!foundRows->isOpen())
        return;
    reopenAt(foundRows->isEmpty() ? 1 : foundRows->recNo());
}

void TFinaFindPanel::reopenAt(int recNo) {
    pageReader_->cancel();
    totalsReader_->cancel();
    totalsWaiting_ = false;
    // The count found so far stays until the new one comes, so that a row far down the list is
    // read straight from where it lies instead of page after page from the start; the sums go,
    // as they may no longer hold.
    if (foundRows->hasTotals())
        foundRows->setTotals({}, foundRows->totalCount());
    totalsCurrent_ = false;
    foundRows->reread();
    wantedRecNo_ = recNo;
    reachWantedRow();
    readTotals();
    showSearchState();
}

void TFinaFindPanel::reachWantedRow() {
    while (wantedRecNo_ > 0) {
        const bool more = foundRows->canFetchMore();
        if (foundRows->recordCount() >= wantedRecNo_ || (!more && !foundRows->fetchPending())) {
            const int recNo = std::min(wantedRecNo_, foundRows->recordCount());
            wantedRecNo_ = 0;
            // A row not held is read where it lies (here, or on the side when slow).
            if (recNo > 0)
                foundRows->setRecNo(recNo);
            return;
        }
        // A page read on the side comes back here when it arrives.
        if (!more)
            return;
        foundRows->requestMore();
    }
}

void TFinaFindPanel::fetchPage(Dataset& rows) {
    if (foregroundBudget_ > 0 && !pagesBeside_) {
        QueryBudget budget(conn_, foregroundBudget_);
        try {
            rows.fetchRequested();
            return;
        } catch (const DbError&) {
            if (!budget.spent())
                throw;
        }
    }
    // Too slow to wait for in the window (a rare memo over decades): read on the side, this page
    // and the next ones of the same search, each handing back what it found as it goes.
    pagesBeside_ = true;
    rows.setFetchPending(true);
    const PageStatement page = rows.nextPageStatement();
    const QMap<QString, FieldKind> kinds = rows.kindOverrides();
    const int partAfter = partPageAfter_;
    pageReader_->run<PageRows>(
        [page, kinds, partAfter](Database& db) { return Dataset::readPage(db, page, kinds, partAfter); },
        [this](PageRows read) {
            foundRows->appendPage(read);
            reachWantedRow();
            if (totalsWaiting_)
                readTotals();
        },
        [this](const QString& message) {
            foundRows->setFetchPending(false);
            totalsWaiting_ = false;
            showSearchState();
            ErrorBox(message);
        });
}

void TFinaFindPanel::readTotals() {
    if (!searched_ || !foundRows->isOpen())
        return;
    // While the first screen is read on the side, the totals wait for it: both read the same
    // entries, and the screen is what the user is waiting for.
    if (foundRows->isEmpty() && foundRows->fetchPending()) {
        totalsWaiting_ = true;
        return;
    }
    totalsWaiting_ = false;
    const FindFilter filter = lastFilter_;
    // Totals over more than one page are read on the side straight away: trying them here first
    // would hold up the first screen for a statement that reads as many rows as were found.
    if (foregroundBudget_ > 0 && foundRows->allFetched() && foundRows->firstHeld() == 0) {
        // The totals get less time than a page: the list shows first.
        QueryBudget budget(conn_, std::max(1, foregroundBudget_ / 2));
        try {
            SetFindTotals(*foundRows, ReadFindTotals(conn_, filter));
            totalsCurrent_ = true;
            return;
        } catch (const DbError&) {
            if (!budget.spent())
                throw;
        }
    }
    totalsReader_->run<FindTotals>([filter](Database& db) { return ReadFindTotals(db, filter); },
                                   [this](FindTotals totals) {
                                       SetFindTotals(*foundRows, totals);
                                       totalsCurrent_ = true;
                                   },
                                   [](const QString& message) { ErrorBox(message); });
}

bool TFinaFindPanel::isSearching() const {
    return pageReader_->isBusy() || totalsReader_->isBusy() || totalsWaiting_;
}

void TFinaFindPanel::showSearchState() {
    if (isSearching()) {
        stateLabel->setText(QStringLiteral("正在查询…"));
        resultsGrid->setCursor(Qt::BusyCursor);
        return;
    }
    resultsGrid->unsetCursor();
    stateLabel->setText(foundRows->isOpen() && foundRows->hasTotals()
                            ? QStringLiteral("共 %1 条").arg(foundRows->totalCount())
                            : QString());
}

bool TFinaFindPanel::forEachFoundRow(const std::function<bool(const QVector<QVariant>&)>& row) {
    if (!searched_)
        return false;
    ForEachFoundRow(conn_, lastFilter_, row);
    return true;
}

void TFinaFindPanel::onSearchClicked() {
    // "查询" takes no focus from a click: a date still being typed is read here, and one
    // that is no day stops the search (its field has said why).
    for (DateField* day : {dayFromEdit, dayToEdit})
        if (!day->finishTyping())
            return;
    showFind(filterFromControls());
    emit statusTextRequested(QString());
}

void TFinaFindPanel::onDirectionClicked(int index) {
    // "全部" has no list of its own: kind 0 leaves the previous direction's categories.
    const int kind = index == FindOut ? 1 : index == FindIn ? 2 : 0;
    refillCategories(kind);
    categoryFilter->setCurrentIndex(0);
}

void TFinaFindPanel::onRowButtonClicked(int row) {
    emit dragCancelRequested();
    if (row < 0 || row >= foundRows->recordCount())
        return;
    foundRows->setRecNo(row + 1);
    emit entryOpenRequested(foundRows->integer(col::ID));
}

void TFinaFindPanel::onMoveUpClicked() { moveEntry(QStringLiteral("UP")); }

void TFinaFindPanel::onMoveDownClicked() { moveEntry(QStringLiteral("DOWN")); }

void TFinaFindPanel::moveEntry(const QString& direction) {
    // The rows beside the current one are read first, so that a row at the edge of those held
    // can move too.
    if (foundRows->isOpen() && foundRows->recNo() > 0) {
        if (direction == QLatin1String("DOWN") && foundRows->recNo() == foundRows->firstHeld() + foundRows->heldCount() &&
            foundRows->canFetchMore())
            foundRows->fetchMore();
        foundRows->holdRows(foundRows->recNo() - 2, foundRows->recNo());
    }
    // Refusals (no neighbour, another day) are silent and leave the list unread.
    if (MoveFinaDetail(*foundRows, direction) == MoveResult::Moved)
        reopenAt(foundRows->recNo());
}

void TFinaFindPanel::focusResults() { resultsGrid->view()->setFocus(Qt::OtherFocusReason); }

void TFinaFindPanel::refillAccounts() { FillPickList(accountFilter, ActiveAccountPickItems(conn_)); }

void TFinaFindPanel::refillBeneficiaries() {
    FillPickList(beneficiaryFilter, SysCfgPickItems(conn_, TSysCfgKind::Benifit));
}

void TFinaFindPanel::refillCategories(int kind) {
    const std::optional<PickItems> choices = SysCfgPickItems(conn_, kind);
    if (!choices)
        return;
    categoryKind_ = kind;
    FillPickList(categoryFilter, *choices);
}

}  // namespace vestamor
