#include "settings/sys_cfg_panel.h"

#include "common/message_boxes.h"
#include "data/dataset_helpers.h"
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

const QString kItemValue = QStringLiteral("ItemValue");
// The second column shows what the list keeps in ItemValue2; for users that is the password,
// which the grid only ever shows masked.
const QString kSecondColumn = QStringLiteral("PassText");

enum class Glyph { Plus, Minus, Up, Down };

// The row buttons' pictures, drawn so that they stay sharp at any scale.
QIcon GlyphIcon(Glyph glyph) {
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (glyph) {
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
        arrow.moveTo(8, 2);
        arrow.lineTo(14, 8.5);
        arrow.lineTo(10, 8.5);
        arrow.lineTo(10, 14);
        arrow.lineTo(6, 14);
        arrow.lineTo(6, 8.5);
        arrow.lineTo(2, 8.5);
        arrow.closeSubpath();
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

QPushButton* MakeListButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(80, 24);
    return button;
}

}  // namespace

TSysCfgPanel::TSysCfgPanel(Database& conn, QWidget* parent) : QWidget(parent), list_(conn) {
    setObjectName(QStringLiteral("SysCfgPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    topBar = new QWidget(this);
    topBar->setObjectName(QStringLiteral("panelSysCfgTop"));
    topBar->setFixedHeight(kTopBarHeight);
    auto* top = new QGridLayout(topBar);
    top->setContentsMargins(6, 4, 6, 4);
    top->setHorizontalSpacing(6);
    top->setVerticalSpacing(3);
    btnSysCfgIncome = MakeListButton(topBar, "btnSysCfgIncome", QStringLiteral("收入科目"));
    btnSysCfgBenifit = MakeListButton(topBar, "btnSysCfgBenifit", QStringLiteral("受益人"));
    btnSysCfgUser = MakeListButton(topBar, "btnSysCfgUser", QStringLiteral("登录用户"));
    btnSysCfgPay = MakeListButton(topBar, "btnSysCfgPay", QStringLiteral("支出科目"));
    btnSysCfgDutyMan = MakeListButton(topBar, "btnSysCfgDutyMan", QStringLiteral("经手人"));
    top->addWidget(btnSysCfgIncome, 0, 0);
    top->addWidget(btnSysCfgBenifit, 0, 1);
    top->addWidget(btnSysCfgUser, 0, 2);
    top->addWidget(btnSysCfgPay, 1, 0);
    top->addWidget(btnSysCfgDutyMan, 1, 1);
    top->setColumnStretch(3, 1);

    auto* row3 = new QHBoxLayout;
    row3->setSpacing(2);
    lbSysCfgTitle = new QLabel(QStringLiteral("收支科目"), topBar);
    lbSysCfgTitle->setObjectName(QStringLiteral("lbSysCfgTitle"));
    QFont titleFont = lbSysCfgTitle->font();
    titleFont.setBold(true);
    lbSysCfgTitle->setFont(titleFont);
    row3->addWidget(lbSysCfgTitle);
    row3->addStretch(1);
    btnSysCfgAdd = MakeRowButton(topBar, "btnSysCfgAdd", Glyph::Plus, QStringLiteral("增加一行"));
    btnSysCfgDel = MakeRowButton(topBar, "btnSysCfgDel", Glyph::Minus, QStringLiteral("删除当前行"));
    btnSysCfgUp = MakeRowButton(topBar, "btnSysCfgUp", Glyph::Up, QStringLiteral("上移"));
    btnSysCfgDown = MakeRowButton(topBar, "btnSysCfgDown", Glyph::Down, QStringLiteral("下移"));
    for (QToolButton* b : {btnSysCfgAdd, btnSysCfgDel, btnSysCfgUp, btnSysCfgDown})
        row3->addWidget(b);
    top->addLayout(row3, 2, 0, 1, 4);
    layout->addWidget(topBar);

    gridSysCfg = new DataGrid(this);
    gridSysCfg->setObjectName(QStringLiteral("gridSysCfg"));
    gridSysCfg->setColumns({GridColumn::text(kItemValue, QStringLiteral("值1"), 150).withStretch().withMaxLength(kSysCfgItemMaxLength),
                            GridColumn::text(kSecondColumn, QStringLiteral("值2"), 150).withStretch()});
    gridSysCfg->setDataset(&list_.qrSysCfg);
    gridSysCfg->setFooterVisible(false);
    gridSysCfg->setKeyboardInsert(true);
    gridSysCfg->setKeyboardDelete(true);
    gridSysCfg->setInsertHandler([this] { AppendSysCfg(list_); });
    layout->addWidget(gridSysCfg, 1);

    bottomBar = new QWidget(this);
    bottomBar->setObjectName(QStringLiteral("panelSysCfgBottom"));
    bottomBar->setFixedHeight(kBottomBarHeight);
    auto* bottom = new QHBoxLayout(bottomBar);
    bottom->setContentsMargins(6, 0, 6, 0);
    bottom->addStretch(1);
    btnSysCfgSave = new QPushButton(QStringLiteral("保存"), bottomBar);
    btnSysCfgSave->setObjectName(QStringLiteral("btnSysCfgSave"));
    btnSysCfgCancel = new QPushButton(QStringLiteral("取消"), bottomBar);
    btnSysCfgCancel->setObjectName(QStringLiteral("btnSysCfgCancel"));
    for (QPushButton* b : {btnSysCfgSave, btnSysCfgCancel}) {
        b->setFixedSize(80, 28);
        bottom->addWidget(b);
    }
    bottom->addStretch(1);
    layout->addWidget(bottomBar);

    connect(btnSysCfgIncome, &QPushButton::clicked, this, &TSysCfgPanel::btnSysCfgIncomeClick);
    connect(btnSysCfgPay, &QPushButton::clicked, this, &TSysCfgPanel::btnSysCfgPayClick);
    connect(btnSysCfgBenifit, &QPushButton::clicked, this, &TSysCfgPanel::btnSysCfgBenifitClick);
    connect(btnSysCfgUser, &QPushButton::clicked, this, &TSysCfgPanel::btnSysCfgUserClick);
    connect(btnSysCfgDutyMan, &QPushButton::clicked, this, &TSysCfgPanel::btnSysCfgDutyManClick);
    connect(btnSysCfgAdd, &QToolButton::clicked, this, &TSysCfgPanel::btnSysCfgAddClick);
    connect(btnSysCfgDel, &QToolButton::clicked, this, &TSysCfgPanel::btnSysCfgDelClick);
    connect(btnSysCfgUp, &QToolButton::clicked, this, &TSysCfgPanel::btnSysCfgUpClick);
    connect(btnSysCfgDown, &QToolButton::clicked, this, &TSysCfgPanel::btnSysCfgDownClick);
    connect(btnSysCfgSave, &QPushButton::clicked, this, &TSysCfgPanel::btnSysCfgSaveClick);
    connect(btnSysCfgCancel, &QPushButton::clicked, this, &TSysCfgPanel::btnSysCfgCancelClick);
}

TSysCfgPanel::~TSysCfgPanel() {
    // The grid's model follows the dataset, which goes before the grid does.
    gridSysCfg->setDataset(nullptr);
}

void TSysCfgPanel::openList(TSysCfgKind kind, QPushButton* button) {
    OpenSysCfg(list_, kind);
    const QString caption = button->text();
    lbSysCfgTitle->setText(caption);
    if (kind == SysCfgKind::User) {
        gridSysCfg->setColumnTitle(kItemValue, QStringLiteral("用户"));
        gridSysCfg->setColumnTitle(kSecondColumn, QStringLiteral("密码"));
        gridSysCfg->setColumnVisible(kSecondColumn, true);
    } else {
        gridSysCfg->setColumnTitle(kItemValue, caption);
        gridSysCfg->setColumnVisible(kSecondColumn, false);
    }
}

void TSysCfgPanel::btnSysCfgIncomeClick() { openList(SysCfgKind::Income, btnSysCfgIncome); }
void TSysCfgPanel::btnSysCfgPayClick() { openList(SysCfgKind::Pay, btnSysCfgPay); }
void TSysCfgPanel::btnSysCfgBenifitClick() { openList(SysCfgKind::Benifit, btnSysCfgBenifit); }
void TSysCfgPanel::btnSysCfgUserClick() { openList(SysCfgKind::User, btnSysCfgUser); }
void TSysCfgPanel::btnSysCfgDutyManClick() { openList(SysCfgKind::DutyMan, btnSysCfgDutyMan); }

void TSysCfgPanel::btnSysCfgAddClick() {
    AppendSysCfg(list_);
    gridSysCfg->view()->setFocus();
}

void TSysCfgPanel::btnSysCfgDelClick() { DeleteSysCfg(list_); }
void TSysCfgPanel::btnSysCfgUpClick() { MoveRecord(list_.qrSysCfg, QStringLiteral("UP")); }
void TSysCfgPanel::btnSysCfgDownClick() { MoveRecord(list_.qrSysCfg, QStringLiteral("DOWN")); }

void TSysCfgPanel::btnSysCfgSaveClick() {
    // An editor still open in the grid holds text the user expects to be saved.
    if (QWidget* editor = gridSysCfg->view()->focusWidget(); editor && editor != gridSysCfg->view())
        gridSysCfg->view()->setFocus();
    try {
        SaveSysCfg(list_);
    } catch (const SysCfgItemRefused& refused) {
        list_.qrSysCfg.locate(kItemValue, refused.item());
        WarningBox(refused.text());
    } catch (const DbError& error) {
        ErrorBox(error.text());
    }
}

void TSysCfgPanel::btnSysCfgCancelClick() { CancelSysCfg(list_); }

}  // namespace vestamor
