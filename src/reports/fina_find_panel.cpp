#include "reports/fina_find_panel.h"

#include "data/columns.h"
#include "data/dataset.h"
#include "data/dataset_helpers.h"
#include "ledger/fina_move.h"
#include "reports/report_controls.h"
#include "settings/sys_cfg_store.h"
#include "widgets/pick_list.h"
#include "widgets/data_grid.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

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

}  // namespace

TFinaFindPanel::TFinaFindPanel(Database& conn, QWidget* parent) : QWidget(parent), conn_(conn) {
    setObjectName(QStringLiteral("panelFinaFind"));
    qrFinaFind = new Dataset(&conn, this);
    qrFinaFind->setObjectName(QStringLiteral("qrFinaFind"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    RzPanel3 = new QWidget(this);
    RzPanel3->setObjectName(QStringLiteral("RzPanel3"));
    RzPanel3->setFixedHeight(30);
    auto* header = new QHBoxLayout(RzPanel3);
    header->setContentsMargins(6, 2, 4, 2);
    lbTitle = new QLabel(QStringLiteral("收支查询:"), RzPanel3);
    lbTitle->setObjectName(QStringLiteral("lbFindTitle"));
    QFont titleFont = lbTitle->font();
    titleFont.setBold(true);
    lbTitle->setFont(titleFont);
    header->addWidget(lbTitle);
    rgBusiDirFind = new RadioGroup({QStringLiteral("支出"), QStringLiteral("收入"), QStringLiteral("全部")}, RzPanel3);
    rgBusiDirFind->setObjectName(QStringLiteral("rgBusiDirFind"));
    rgBusiDirFind->setItemIndex(FindOut);
    header->addWidget(rgBusiDirFind, 1);
    column->addWidget(RzPanel3);

    auto* filters = new QWidget(this);
    filters->setObjectName(QStringLiteral("RzPanelFindFilter"));
    auto* grid = new QGridLayout(filters);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(3);
    auto label = [filters](const QString& text) { return new QLabel(text, filters); };
    dt11find = MakeDateEdit("dt11find", filters);
    dt12find = MakeDateEdit("dt12find", filters);
    const QDate today = QDate::currentDate();
    dt11find->setDate(today.addDays(-7));
    dt12find->setDate(today);
    cbFinaNameFind = MakeFilterList("cbFinaNameFind", filters);
    cbItemNameFind = MakeFilterList("cbItemNameFind", filters);
    cbBenifitFind = MakeFilterList("cbBenifitFind", filters);
    edMemoFind = new QLineEdit(filters);
    edMemoFind->setObjectName(QStringLiteral("edMemoFind"));
    RzBitBtn3 = new QToolButton(filters);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    RzBitBtn3->setText(QStringLiteral("查询"));
    RzBitBtn3->setIcon(MagnifierPicture(24));
    RzBitBtn3->setIconSize(QSize(24, 24));
    RzBitBtn3->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    RzBitBtn3->setFixedSize(49, 49);

    grid->addWidget(label(QStringLiteral("日期")), 0, 0);
    grid->addWidget(dt11find, 0, 1);
    grid->addWidget(label(QStringLiteral("到")), 0, 2);
    grid->addWidget(dt12find, 0, 3);
    grid->addWidget(label(QStringLiteral("账户")), 1, 0);
    grid->addWidget(cbFinaNameFind, 1, 1);
    grid->addWidget(label(QStringLiteral("科目")), 1, 2);
    grid->addWidget(cbItemNameFind, 1, 3);
    grid->addWidget(label(QStringLiteral("受益人")), 2, 0);
    grid->addWidget(cbBenifitFind, 2, 1);
    grid->addWidget(label(QStringLiteral("备注")), 2, 2);
    grid->addWidget(edMemoFind, 2, 3);
    grid->addWidget(RzBitBtn3, 0, 4, 3, 1, Qt::AlignCenter);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    column->addWidget(filters);

    gridFind = new DataGrid(this);
    gridFind->setObjectName(QStringLiteral("gridFind"));
    gridFind->setDataset(qrFinaFind);
    gridFind->setColumns({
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
    gridFind->setReadOnly(true);
    gridFind->setFirstColumnFixed(true);
    gridFind->setFooterVisible(true);
    column->addWidget(gridFind, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("上移"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("下移"));
    N2->setObjectName(QStringLiteral("N2"));
    for (QTableView* view : {gridFind->view(), gridFind->frozenView()}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& pos) { PopupMenu1->popup(view->viewport()->mapToGlobal(pos)); });
    }

    connect(RzBitBtn3, &QToolButton::clicked, this, &TFinaFindPanel::RzBitBtn3Click);
    connect(rgBusiDirFind, &RadioGroup::clicked, this, &TFinaFindPanel::rgBusiDirFindClick);
    connect(gridFind, &DataGrid::ellipsisClicked, this, &TFinaFindPanel::gridFindEllipsisClick);
    connect(N1, &QAction::triggered, this, &TFinaFindPanel::N1Click);
    connect(N2, &QAction::triggered, this, &TFinaFindPanel::N2Click);
}

FindFilter TFinaFindPanel::filterFromControls() const {
    FindFilter filter;
    filter.dirIndex = rgBusiDirFind->itemIndex() < 0 ? FindOut : rgBusiDirFind->itemIndex();
    filter.finaValue = cbFinaNameFind->currentIndex() < 0 ? QStringLiteral("0") : cbFinaNameFind->value();
    filter.from = dt11find->date().toString(QStringLiteral("yyyy-MM-dd"));
    filter.to = dt12find->date().toString(QStringLiteral("yyyy-MM-dd"));
    filter.itemName = SelectedText(cbItemNameFind);
    filter.benifit = SelectedText(cbBenifitFind);
    filter.memo = edMemoFind->text();
    return filter;
}

void TFinaFindPanel::showFind(const FindFilter& filter) {
    OpenFinaFind(*qrFinaFind, filter);
    gridFind->setColumnVisible(col::InAmt, filter.dirIndex != FindOut);
    gridFind->setColumnVisible(col::OutAmt, filter.dirIndex != FindIn);
}

void TFinaFindPanel::ReopenFindKeepPlace() { ReopenKeepRecNo(*qrFinaFind); }

void TFinaFindPanel::RzBitBtn3Click() {
    showFind(filterFromControls());
    emit statusTextRequested(QString());
}

void TFinaFindPanel::rgBusiDirFindClick(int index) {
    // "全部" has no list of its own: kind 0 leaves the previous direction's categories.
    const int kind = index == FindOut ? 1 : index == FindIn ? 2 : 0;
    FillPickList(cbItemNameFind, SysCfgPickItems(conn_, kind));
    cbItemNameFind->setCurrentIndex(0);
}

void TFinaFindPanel::gridFindEllipsisClick(int row) {
    emit dragCancelRequested();
    if (row < 0 || row >= qrFinaFind->recordCount())
        return;
    qrFinaFind->setRecNo(row + 1);
    emit entryOpenRequested(qrFinaFind->integer(col::ID));
}

void TFinaFindPanel::N1Click() { moveEntry(QStringLiteral("UP")); }

void TFinaFindPanel::N2Click() { moveEntry(QStringLiteral("DOWN")); }

void TFinaFindPanel::moveEntry(const QString& direction) {
    // Refusals (no neighbour, another day) are silent and leave the list unread.
    if (MoveFinaDetail(*qrFinaFind, direction) == MoveResult::Moved)
        ReopenKeepRecNo(*qrFinaFind);
}

}  // namespace vestamor
