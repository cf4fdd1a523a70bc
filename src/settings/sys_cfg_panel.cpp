/*
 * Lets the user edit one of five lists (income and expense categories, beneficiaries, login users
 * and handlers), all kept in list_.qrSysCfg and shown in one grid. A list button at the top opens
 * its list through OpenSysCfg, then retitles the label and grid columns to match. The row buttons
 * append, delete or move rows of that same record set, and the bottom buttons save or cancel its
 * edits. An undo or redo replay reopens the list shown, but only when it holds no edits. The
 * destructor detaches the grid before list_ is destroyed.
 */
#include "settings/sys_cfg_panel.h"

#include "common/message_boxes.h"
#include "data/dataset_helpers.h"
#include "ledger/undo_log.h"
#include "widgets/data_grid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vestamor {

namespace {

// Field name of the first column; saving also uses it to find the row of an item that was refused.
const QString kItemValue = QStringLiteral("ItemValue");
// The second column shows what the list keeps in ItemValue2; for users that is the password,
// which the grid only ever shows masked.
const QString kSecondColumn = QStringLiteral("PassText");

// Up and Down share one arrow path; Down is the same path mirrored.
enum class Glyph { Plus, Minus, Up, Down };

// The row buttons' pictures, drawn so that they stay sharp at any scale.
QIcon GlyphIcon(Glyph glyph) {
    // The picture is 16×16 logical units backed by 32×32 pixels, and every coordinate below is in
    // the 16-unit space.
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (glyph) {
    // Two 3-wide bars, each centred on 8 (6.5 + 1.5), cross to form the plus.
    case Glyph::Plus:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(34, 139, 34));
        p.drawRoundedRect(QRectF(6.5, 2, 3, 12), 1, 1);
        p.drawRoundedRect(QRectF(2, 6.5, 12, 3), 1, 1);
        break;
    case Glyph::Minus:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 40));
        p.drawRoundedRect(QRectF(2, 6.5, 12, 3), 1, 1);
        break;
    case Glyph::Up:
    case Glyph::Down: {
        QPainterPath arrow;
        // An upward arrow: tip at (8,2), head base at y 8.5, and a stem from x 6 to 10 that
        // reaches down to y 14.
        arrow.moveTo(8, 2);
        arrow.lineTo(14, 8.5);
        arrow.lineTo(10, 8.5);
        arrow.lineTo(10, 14);
        arrow.lineTo(6, 14);
        arrow.lineTo(6, 8.5);
        arrow.lineTo(2, 8.5);
        arrow.closeSubpath();
        // translate(0,16) followed by scale(1,-1) maps y to 16 − y, so the tip at (8,2) is drawn
        // at (8,14) and the arrow points down.
        if (glyph == Glyph::Down) {
            p.translate(0, 16);
            p.scale(1, -1);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 90, 200));
        p.drawPath(arrow);
        break;
    }
    }
    return QIcon(pixmap);
}

// A 16-unit icon in a fixed 24×24 button; with auto-raise the button shows a frame only while the
// pointer is on it.
QToolButton* MakeRowButton(QWidget* parent, const char* name, Glyph glyph, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(GlyphIcon(glyph));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(24, 24);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

// Every list button is the same fixed 80×24, so the grid columns line up.
QPushButton* MakeListButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(80, 24);
    return button;
}

}  // namespace

// Stacks the top bar, the grid and the bottom bar; only the grid, with stretch 1, takes the height
// left over.
TSysCfgPanel::TSysCfgPanel(Database& conn, QWidget* parent) : QWidget(parent), list_(conn) {
    setObjectName(QStringLiteral("SysCfgPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    listBar = new QWidget(this);
    listBar->setObjectName(QStringLiteral("panelSysCfgTop"));
    listBar->setFixedHeight(kTopBarHeight);
    // Row 0 holds income, beneficiary and user, and row 1 holds expense and handler. The stretch
    // on column 3 keeps them packed to the left, and row 2 spans all four columns for the title
    // and row buttons.
    auto* top = new QGridLayout(listBar);
    top->setContentsMargins(6, 4, 6, 4);
    top->setHorizontalSpacing(6);
    top->setVerticalSpacing(3);
    incomeButton = MakeListButton(listBar, "btnSysCfgIncome", QStringLiteral("收入科目"));
    beneficiaryButton = MakeListButton(listBar, "btnSysCfgBenifit", QStringLiteral("受益人"));
    userButton = MakeListButton(listBar, "btnSysCfgUser", QStringLiteral("登录用户"));
    expenseButton = MakeListButton(listBar, "btnSysCfgPay", QStringLiteral("支出科目"));
    handlerButton = MakeListButton(listBar, "btnSysCfgDutyMan", QStringLiteral("经手人"));
    top->addWidget(incomeButton, 0, 0);
    top->addWidget(beneficiaryButton, 0, 1);
    top->addWidget(userButton, 0, 2);
    top->addWidget(expenseButton, 1, 0);
    top->addWidget(handlerButton, 1, 1);
    top->setColumnStretch(3, 1);

    auto* row3 = new QHBoxLayout;
    row3->setSpacing(2);
    titleLabel = new QLabel(QStringLiteral("收支科目"), listBar);
    titleLabel->setObjectName(QStringLiteral("lbSysCfgTitle"));
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    row3->addWidget(titleLabel);
    row3->addStretch(1);
    addButton = MakeRowButton(listBar, "btnSysCfgAdd", Glyph::Plus, QStringLiteral("增加一行"));
    deleteButton = MakeRowButton(listBar, "btnSysCfgDel", Glyph::Minus, QStringLiteral("删除当前行"));
    upButton = MakeRowButton(listBar, "btnSysCfgUp", Glyph::Up, QStringLiteral("上移"));
    downButton = MakeRowButton(listBar, "btnSysCfgDown", Glyph::Down, QStringLiteral("下移"));
    for (QToolButton* b : {addButton, deleteButton, upButton, downButton})
        row3->addWidget(b);
    top->addLayout(row3, 2, 0, 1, 4);
    layout->addWidget(listBar);

    itemsGrid = new DataGrid(this);
    itemsGrid->setObjectName(QStringLiteral("gridSysCfg"));
    // Only the first column limits its length, to kSysCfgItemMaxLength; both columns share extra
    // width.
    itemsGrid->setColumns({GridColumn::text(kItemValue, QStringLiteral("值1"), 150).withStretch().withMaxLength(kSysCfgItemMaxLength),
                            GridColumn::text(kSecondColumn, QStringLiteral("值2"), 150).withStretch()});
    itemsGrid->setDataset(&list_.qrSysCfg);
    itemsGrid->setFooterVisible(false);
    // The report title reads the label at print time, so it names whichever list was opened last.
    itemsGrid->setReportTitleSource([this] { return ReportTitle{titleLabel->text(), {}, {}, {}}; });
    itemsGrid->setKeyboardInsert(true);
    itemsGrid->setKeyboardDelete(true);
    // The Insert key appends through the same AppendSysCfg as the add button, but leaves focus
    // where it is.
    itemsGrid->setInsertHandler([this] { AppendSysCfg(list_); });
    layout->addWidget(itemsGrid, 1);

    saveBar = new QWidget(this);
    saveBar->setObjectName(QStringLiteral("panelSysCfgBottom"));
    saveBar->setFixedHeight(kBottomBarHeight);
    auto* bottom = new QHBoxLayout(saveBar);
    bottom->setContentsMargins(6, 0, 6, 0);
    bottom->addStretch(1);
    saveButton = new QPushButton(QStringLiteral("保存"), saveBar);
    saveButton->setObjectName(QStringLiteral("btnSysCfgSave"));
    cancelButton = new QPushButton(QStringLiteral("取消"), saveBar);
    cancelButton->setObjectName(QStringLiteral("btnSysCfgCancel"));
    for (QPushButton* b : {saveButton, cancelButton}) {
        b->setFixedSize(80, 28);
        bottom->addWidget(b);
    }
    bottom->addStretch(1);
    layout->addWidget(saveBar);

    connect(incomeButton, &QPushButton::clicked, this, &TSysCfgPanel::onIncomeClicked);
    connect(expenseButton, &QPushButton::clicked, this, &TSysCfgPanel::onExpenseClicked);
    connect(beneficiaryButton, &QPushButton::clicked, this, &TSysCfgPanel::onBeneficiaryClicked);
    connect(userButton, &QPushButton::clicked, this, &TSysCfgPanel::onUserClicked);
    connect(handlerButton, &QPushButton::clicked, this, &TSysCfgPanel::onHandlerClicked);
    connect(addButton, &QToolButton::clicked, this, &TSysCfgPanel::onAddClicked);
    connect(deleteButton, &QToolButton::clicked, this, &TSysCfgPanel::onDeleteClicked);
    connect(upButton, &QToolButton::clicked, this, &TSysCfgPanel::onUpClicked);
    connect(downButton, &QToolButton::clicked, this, &TSysCfgPanel::onDownClicked);
    connect(saveButton, &QPushButton::clicked, this, &TSysCfgPanel::onSaveClicked);
    connect(cancelButton, &QPushButton::clicked, this, &TSysCfgPanel::onCancelClicked);
    // An undo or redo may have changed the list shown; one with unsaved edits is left alone.
    followUndoLog(UndoLog::of(conn));
}

// Dropping the earlier connection first means calling this again never reopens the list twice per
// replay; with a null log nothing is connected.
void TSysCfgPanel::followUndoLog(UndoLog* log) {
    disconnect(undoFollow_);
    if (!log)
        return;
    undoFollow_ = connect(log, &UndoLog::replayed, this, [this] {
        // Reopening replaces the rows with what is stored, so it is skipped while a cell is being
        // edited or unsaved updates are pending.
        if (IsSysCfgKind(list_.kind) && list_.qrSysCfg.isOpen() && !list_.qrSysCfg.isEditing() &&
            !list_.qrSysCfg.hasPendingUpdates())
            OpenSysCfg(list_, static_cast<TSysCfgKind>(list_.kind));
    });
}

TSysCfgPanel::~TSysCfgPanel() {
    // The grid's model follows the dataset, which goes before the grid does.
    itemsGrid->setDataset(nullptr);
}

// The caption comes from the button, so the title always reads as the button clicked. For users
// both columns are retitled and the password column shown; any other list titles its single column
// with the caption and hides the second.
void TSysCfgPanel::openList(TSysCfgKind kind, QPushButton* button) {
    OpenSysCfg(list_, kind);
    const QString caption = button->text();
    titleLabel->setText(caption);
    if (kind == SysCfgKind::User) {
        itemsGrid->setColumnTitle(kItemValue, QStringLiteral("用户"));
        itemsGrid->setColumnTitle(kSecondColumn, QStringLiteral("密码"));
        itemsGrid->setColumnVisible(kSecondColumn, true);
    } else {
        itemsGrid->setColumnTitle(kItemValue, caption);
        itemsGrid->setColumnVisible(kSecondColumn, false);
    }
}

void TSysCfgPanel::onIncomeClicked() { openList(SysCfgKind::Income, incomeButton); }
void TSysCfgPanel::onExpenseClicked() { openList(SysCfgKind::Pay, expenseButton); }
void TSysCfgPanel::onBeneficiaryClicked() { openList(SysCfgKind::Benifit, beneficiaryButton); }
void TSysCfgPanel::onUserClicked() { openList(SysCfgKind::User, userButton); }
void TSysCfgPanel::onHandlerClicked() { openList(SysCfgKind::DutyMan, handlerButton); }

// Focus moves to the grid so that typing goes straight into the new row.
void TSysCfgPanel::onAddClicked() {
    AppendSysCfg(list_);
    itemsGrid->view()->setFocus();
}

void TSysCfgPanel::onDeleteClicked() { DeleteSysCfg(list_); }
// Up and Down only differ in the direction string passed to MoveRecord on the open record set.
void TSysCfgPanel::onUpClicked() { MoveRecord(list_.qrSysCfg, QStringLiteral("UP")); }
void TSysCfgPanel::onDownClicked() { MoveRecord(list_.qrSysCfg, QStringLiteral("DOWN")); }

void TSysCfgPanel::onSaveClicked() {
    // An editor still open in the grid holds text the user expects to be saved.
    if (QWidget* editor = itemsGrid->view()->focusWidget(); editor && editor != itemsGrid->view())
        itemsGrid->view()->setFocus();
    // A refused item first moves the cursor to its row, so that the row is current while the
    // warning is up; a database error only reports its text. Either way the edits stay in the
    // record set to be changed or cancelled.
    try {
        SaveSysCfg(list_);
    } catch (const SysCfgItemRefused& refused) {
        list_.qrSysCfg.locate(kItemValue, refused.item());
        WarningBox(refused.text());
    } catch (const DbError& error) {
        ErrorBox(error.text());
    }
}

// Drops the unsaved edits of the list shown through CancelSysCfg.
void TSysCfgPanel::onCancelClicked() { CancelSysCfg(list_); }

}  // namespace vestamor
