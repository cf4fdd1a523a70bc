#include "ledger/fina_edit_panel.h"

#include "common/pictures.h"
#include "data/columns.h"
#include "data/schema.h"
#include "widgets/data_grid.h"
#include "widgets/date_field.h"
#include "widgets/pick_list.h"
#include "widgets/plain_text_field.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>

// Where every control of the entry editor stands and what it looks like.

namespace vestamor {

namespace {

const QColor kOperLabelColour(255, 0, 255);

constexpr int kCaptionX = 10;
constexpr int kFieldX = 75;
constexpr int kFieldW = 284;
constexpr int kRowH = 24;

// The red circle drawn around the state label.
class CircleShape : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 0, 0), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
};

}  // namespace

void TFinaEditPanel::buildEditor() {
    editorArea = new QWidget(this);
    editorArea->setObjectName(QStringLiteral("panelFinaEdit"));
    editorArea->setGeometry(0, 0, kWidth, kEditorHeight);

    header = new QFrame(editorArea);
    header->setObjectName(QStringLiteral("RzPanel5"));
    header->setFrameShape(QFrame::StyledPanel);
    header->setGeometry(0, 0, kWidth, 26);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(6, 2, 4, 2);
    auto* headerLabel = new QLabel(QStringLiteral("收支记账:"), header);
    QFont bold = headerLabel->font();
    bold.setBold(true);
    headerLabel->setFont(bold);
    headerRow->addWidget(headerLabel);
    headerRow->addStretch(1);

    auto makeButton = [this](const char* name, const QString& caption, QRect geometry) {
        auto* button = new QPushButton(caption, editorArea);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(geometry);
        return button;
    };
    addButton = makeButton("btnFinaAdd", QStringLiteral("增加"), QRect(10, 34, 60, 26));
    deleteButton = makeButton("btnFinaDel", QStringLiteral("删除"), QRect(76, 34, 60, 26));

    titleLabel = new QLabel(QStringLiteral("收入支出"), editorArea);
    titleLabel->setObjectName(QStringLiteral("lbFinaEditTitle"));
    QFont titleFont = titleLabel->font();
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setGeometry(146, 30, 140, 36);

    stateCircle = new CircleShape(editorArea);
    stateCircle->setObjectName(QStringLiteral("Shape1"));
    stateCircle->setGeometry(298, 29, 60, 38);
    stateLabel = new QLabel(QStringLiteral("新增"), stateCircle);
    stateLabel->setObjectName(QStringLiteral("lbFinaEditOper"));
    stateLabel->setAlignment(Qt::AlignCenter);
    stateLabel->setGeometry(stateCircle->rect());
    QPalette operPalette = stateLabel->palette();
    operPalette.setColor(QPalette::WindowText, kOperLabelColour);
    stateLabel->setPalette(operPalette);
    QFont operFont = stateLabel->font();
    operFont.setBold(true);
    stateLabel->setFont(operFont);

    directionGroup = new QGroupBox(editorArea);
    directionGroup->setObjectName(QStringLiteral("rgBusiDirEdit"));
    directionGroup->setGeometry(10, 70, 349, 34);
    auto* dirRow = new QHBoxLayout(directionGroup);
    dirRow->setContentsMargins(12, 2, 12, 2);
    // The underlined letter shows the key that chooses the direction from any field (the
    // shortcuts below). The buttons' own mnemonic would move the focus onto the button and
    // away from the field being typed in, so it is let go.
    expenseButton = new QRadioButton(QStringLiteral("支出(&Z)"), directionGroup);
    expenseButton->setObjectName(QStringLiteral("rgBusiDirEdit_1"));
    incomeButton = new QRadioButton(QStringLiteral("收入(&S)"), directionGroup);
    incomeButton->setObjectName(QStringLiteral("rgBusiDirEdit_2"));
    for (QRadioButton* button : {expenseButton, incomeButton})
        button->setShortcut(QKeySequence());
    expenseButton->setToolTip(QStringLiteral("支出 (Alt+Z)"));
    incomeButton->setToolTip(QStringLiteral("收入 (Alt+S)"));
    dirRow->addWidget(expenseButton, 1);
    dirRow->addWidget(incomeButton, 1);
    directionButtons = new QButtonGroup(directionGroup);
    directionButtons->addButton(expenseButton, 1);
    directionButtons->addButton(incomeButton, 2);

    // Captions on the left, fields on the right, one row every 28 pixels.
    auto caption = [this](const QString& text, int y, int height = kRowH) {
        auto* label = new QLabel(text, editorArea);
        label->setGeometry(kCaptionX, y, kFieldX - kCaptionX - 4, height);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    auto place = [](QWidget* widget, const char* name, int y, int height = kRowH) {
        widget->setObjectName(QString::fromLatin1(name));
        widget->setGeometry(kFieldX, y, kFieldW, height);
    };

    caption(QStringLiteral("金额"), 110);
    amountEdit = new QLineEdit(editorArea);
    place(amountEdit, "RzDBNumericEdit2", 110);
    amountEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Digits, one sign, group commas and one decimal point; Money::parse decides the rest.
    amountEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[-+]?[0-9,]*\\.?[0-9]*")), amountEdit));

    caption(QStringLiteral("账户"), 138);
    accountList = new PickList(PickList::Mode::Bound, editorArea);
    place(accountList, "cbFinaName", 138);
    caption(QStringLiteral("科目"), 166);
    categoryList = new PickList(PickList::Mode::Bound, editorArea);
    place(categoryList, "cbItemName", 166);
    caption(QStringLiteral("受益人"), 194);
    beneficiaryList = new PickList(PickList::Mode::Bound, editorArea);
    place(beneficiaryList, "cbBenifit", 194);

    caption(QStringLiteral("日期"), 222);
    dateEdit = new DateField(editorArea);
    place(dateEdit, "RzDBDateTimeEdit2", 222);
    dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The lowest date stands for "no entry" and shows as a blank field.
    dateEdit->setMinimumDate(QDate(1900, 1, 1));
    dateEdit->setSpecialValueText(QStringLiteral(" "));
    dateEdit->setCalendarPopup(true);
    auto* calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("RzDBDateTimeEdit2Calendar"));
    calendar->setGridVisible(true);
    calendar->setFirstDayOfWeek(Qt::Monday);
    auto* todayButton = new QPushButton(QStringLiteral("今天"), calendar);
    todayButton->setObjectName(QStringLiteral("btnToday"));
    if (calendar->layout())
        calendar->layout()->addWidget(todayButton);
    connect(todayButton, &QPushButton::clicked, calendar, [calendar] {
        const QDate today = QDate::currentDate();
        calendar->setSelectedDate(today);
        // The popup takes a clicked day as the choice and closes.
        Q_EMIT calendar->clicked(today);
    });
    dateEdit->setCalendarWidget(calendar);

    previousDayButton = makeButton("RzBitBtn6", QString(), QRect(kFieldX, 249, 44, 22));
    previousDayButton->setIcon(ButtonPicture(PictureKind::ArrowLeft, 16));
    previousDayButton->setToolTip(QStringLiteral("前一天"));
    nextDayButton = makeButton("RzBitBtn9", QString(), QRect(kFieldX + kFieldW - 44, 249, 44, 22));
    nextDayButton->setIcon(ButtonPicture(PictureKind::ArrowRight, 16));
    nextDayButton->setToolTip(QStringLiteral("后一天"));

    caption(QStringLiteral("备注"), 276);
    auto* memoField = new PlainTextField(editorArea);
    memoField->setMaxLength(kMemoPasteLength);
    memoEdit = memoField;
    place(memoEdit, "RzDBMemo2", 276, 48);
    memoEdit->setTabChangesFocus(true);

    caption(QStringLiteral("经手人"), 330);
    handlerList = new PickList(PickList::Mode::Bound, editorArea);
    place(handlerList, "cbDutyMan", 330);
    handlerList->setAcceptsTypedText(true);
    handlerList->setMaxTextLength(kNameColumnLength);

    saveButton = makeButton("RzBitBtn7", QStringLiteral("保存"), QRect(kFieldX, 360, 80, 26));
    cancelButton = makeButton("RzBitBtn8", QStringLiteral("取消"), QRect(kFieldX + 90, 360, 80, 26));

    recentCaption = new QLabel(QStringLiteral("最近记录列表"), editorArea);
    recentCaption->setObjectName(QStringLiteral("Label11"));
    recentCaption->setFont(bold);
    recentCaption->setGeometry(kCaptionX, 394, 200, 20);

    // The buttons take no focus from a click: the focus stays in the field the user was typing
    // in, and a date still being typed there is read by the button's action (finishTyping).
    for (QPushButton* button : {saveButton, cancelButton, addButton})
        button->setFocusPolicy(Qt::TabFocus);
    // Tab walks the fields in the order an entry is typed, from the amount to "保存"; the
    // direction is one stop, its checked button (showDirectionTabStop). "删除" is never on the
    // way, so that a Shift+Tab too many cannot land on it; the day buttons have the date field's
    // arrow keys.
    for (QPushButton* button : {deleteButton, previousDayButton, nextDayButton})
        button->setFocusPolicy(Qt::NoFocus);
    QWidget* order[] = {amountEdit,  expenseButton, incomeButton, accountList, categoryList, beneficiaryList,
                        dateEdit,    memoEdit,      handlerList,  saveButton,  cancelButton, addButton};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // Ctrl+S saves and Escape cancels from wherever the focus is inside the editor.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), editorArea);
    save->setObjectName(QStringLiteral("saveShortcut"));
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, &TFinaEditPanel::onSaveClicked);
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), editorArea);
    cancel->setObjectName(QStringLiteral("cancelShortcut"));
    cancel->setContext(Qt::WidgetWithChildrenShortcut);
    connect(cancel, &QShortcut::activated, this, &TFinaEditPanel::escapePressed);
    // 删除 stays out of the Tab chain, where a stray Shift+Tab would reach it; Ctrl+D is its key,
    // and it still asks before anything goes.
    auto* remove = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), editorArea);
    remove->setObjectName(QStringLiteral("deleteShortcut"));
    remove->setContext(Qt::WidgetWithChildrenShortcut);
    connect(remove, &QShortcut::activated, this, &TFinaEditPanel::onDeleteClicked);
    deleteButton->setToolTip(QStringLiteral("删除这条记录 (Ctrl+D)"));
    // Alt+Z and Alt+S choose the direction from any field, and the focus stays where it is.
    const struct {
        const char* name;
        int key;
        QRadioButton* button;
    } directionKeys[] = {{"expenseShortcut", Qt::Key_Z, expenseButton}, {"incomeShortcut", Qt::Key_S, incomeButton}};
    for (const auto& k : directionKeys) {
        auto* key = new QShortcut(QKeySequence(Qt::ALT | k.key), editorArea);
        key->setObjectName(QString::fromLatin1(k.name));
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, k.button, &QRadioButton::click);
    }
}

void TFinaEditPanel::setRecentBeside(bool beside) {
    recentBeside_ = beside;
    if (beside) {
        setFixedSize(2 * kWidth, kEditorHeight);
        recentGrid->setGeometry(kWidth, 0, kWidth, kEditorHeight);
    } else {
        setFixedSize(kWidth, kEditorHeight + kHistHeight);
        recentGrid->setGeometry(0, kEditorHeight, kWidth, kHistHeight);
    }
}

void TFinaEditPanel::buildRecentList() {
    recentGrid = new DataGrid(this);
    recentGrid->setObjectName(QStringLiteral("gridFinaEditHist"));
    recentGrid->setGeometry(0, kEditorHeight, kWidth, kHistHeight);
    recentGrid->setDataset(recentEntries);
    recentGrid->setColumns({
        GridColumn::date(QStringLiteral("BusiDate"), QStringLiteral("日期"), 80),
        GridColumn::money(QStringLiteral("OutAmt"), QStringLiteral("支出"), 60).withColor(kExpenseColor).withSum(),
        GridColumn::money(QStringLiteral("InAmt"), QStringLiteral("收入"), 60).withColor(kIncomeColor).withSum(),
        GridColumn::lookupColumn(QStringLiteral("BusiDir"), QStringLiteral("收支"), BusiDirLookup(), 40),
        GridColumn::text(QStringLiteral("ItemName"), QStringLiteral("科目"), 70),
        GridColumn::text(QStringLiteral("FinaName"), QStringLiteral("账户"), 70),
        GridColumn::money(QStringLiteral("FinaBal"), QStringLiteral("余额"), 70),
        GridColumn::text(QStringLiteral("Benifit"), QStringLiteral("受益人"), 60),
        GridColumn::text(QStringLiteral("MyMemo"), QStringLiteral("备注"), 100),
    });
    recentGrid->setReadOnly(true);
    recentGrid->setReportName(QStringLiteral("最近记录列表"));
    recentGrid->setFooterVisible(true);
    recentGrid->setKeyboardInsert(false);
    recentGrid->setKeyboardDelete(false);
}
}  // namespace vestamor
