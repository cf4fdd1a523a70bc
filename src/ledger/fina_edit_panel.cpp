#include "ledger/fina_edit_panel.h"

#include "common/message_boxes.h"
#include "common/pictures.h"
#include "data/columns.h"
#include "data/dataset.h"
#include "data/dataset_helpers.h"
#include "data/schema.h"
#include "ledger/fina_edit.h"
#include "ledger/fina_edit_hist.h"
#include "accounts/fina_list.h"
#include "settings/sys_cfg_store.h"
#include "widgets/pick_list.h"
#include "widgets/data_grid.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDateEdit>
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

namespace vestamor {

namespace {


const QColor kExpenseTitle(0, 0, 255);
const QColor kIncomeTitle(255, 0, 0);
const QColor kOperLabelColour(255, 0, 255);

constexpr int kCaptionX = 10;
constexpr int kFieldX = 75;
constexpr int kFieldW = 284;
constexpr int kRowH = 24;

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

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

std::optional<Money> ReadAmountText(const QString& text) { return ReadExactAmount(text); }

TFinaEditPanel::TFinaEditPanel(Database& conn, QWidget* parent) : QWidget(parent), conn_(conn) {
    setObjectName(QStringLiteral("FinaEditPanel"));
    setFixedSize(kWidth, kEditorHeight + kHistHeight);

    qrFinaEdit = new Dataset(&conn, this);
    qrFinaEdit->setObjectName(QStringLiteral("qrFinaEdit"));
    PrepareFinaEdit(*qrFinaEdit);

    qrFinaEditHist = new Dataset(&conn, this);
    qrFinaEditHist->setObjectName(QStringLiteral("qrFinaEditHist"));
    PrepareFinaEditHist(*qrFinaEditHist);


    buildEditor();
    buildRecentList();
    bindControls();

    connect(qApp, &QApplication::focusChanged, this, &TFinaEditPanel::onFocusChanged);
    showControlValues();
}

TFinaEditPanel::~TFinaEditPanel() {
    // The pick lists and grid follow the record sets' signals; let them go first.
    qrFinaEdit->disconnect(this);
    qrFinaEditHist->disconnect(this);
    disconnect(qApp, nullptr, this, nullptr);
}

void TFinaEditPanel::buildEditor() {
    panelFinaEdit = new QWidget(this);
    panelFinaEdit->setObjectName(QStringLiteral("panelFinaEdit"));
    panelFinaEdit->setGeometry(0, 0, kWidth, kEditorHeight);

    RzPanel5 = new QFrame(panelFinaEdit);
    RzPanel5->setObjectName(QStringLiteral("RzPanel5"));
    RzPanel5->setFrameShape(QFrame::StyledPanel);
    RzPanel5->setGeometry(0, 0, kWidth, 26);
    auto* headerRow = new QHBoxLayout(RzPanel5);
    headerRow->setContentsMargins(6, 2, 4, 2);
    auto* headerLabel = new QLabel(QStringLiteral("收支记账:"), RzPanel5);
    QFont bold = headerLabel->font();
    bold.setBold(true);
    headerLabel->setFont(bold);
    headerRow->addWidget(headerLabel);
    headerRow->addStretch(1);

    auto makeButton = [this](const char* name, const QString& caption, QRect geometry) {
        auto* button = new QPushButton(caption, panelFinaEdit);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(geometry);
        return button;
    };
    btnFinaAdd = makeButton("btnFinaAdd", QStringLiteral("增加"), QRect(10, 34, 60, 26));
    btnFinaDel = makeButton("btnFinaDel", QStringLiteral("删除"), QRect(76, 34, 60, 26));

    lbFinaEditTitle = new QLabel(QStringLiteral("收入支出"), panelFinaEdit);
    lbFinaEditTitle->setObjectName(QStringLiteral("lbFinaEditTitle"));
    QFont titleFont = lbFinaEditTitle->font();
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    lbFinaEditTitle->setFont(titleFont);
    lbFinaEditTitle->setAlignment(Qt::AlignCenter);
    lbFinaEditTitle->setGeometry(146, 30, 140, 36);

    Shape1 = new CircleShape(panelFinaEdit);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(298, 29, 60, 38);
    lbFinaEditOper = new QLabel(QStringLiteral("新增"), Shape1);
    lbFinaEditOper->setObjectName(QStringLiteral("lbFinaEditOper"));
    lbFinaEditOper->setAlignment(Qt::AlignCenter);
    lbFinaEditOper->setGeometry(Shape1->rect());
    QPalette operPalette = lbFinaEditOper->palette();
    operPalette.setColor(QPalette::WindowText, kOperLabelColour);
    lbFinaEditOper->setPalette(operPalette);
    QFont operFont = lbFinaEditOper->font();
    operFont.setBold(true);
    lbFinaEditOper->setFont(operFont);

    rgBusiDirEdit = new QGroupBox(panelFinaEdit);
    rgBusiDirEdit->setObjectName(QStringLiteral("rgBusiDirEdit"));
    rgBusiDirEdit->setGeometry(10, 70, 349, 34);
    auto* dirRow = new QHBoxLayout(rgBusiDirEdit);
    dirRow->setContentsMargins(12, 2, 12, 2);
    rbPay = new QRadioButton(QStringLiteral("支出"), rgBusiDirEdit);
    rbPay->setObjectName(QStringLiteral("rgBusiDirEdit_1"));
    rbIncome = new QRadioButton(QStringLiteral("收入"), rgBusiDirEdit);
    rbIncome->setObjectName(QStringLiteral("rgBusiDirEdit_2"));
    dirRow->addWidget(rbPay, 1);
    dirRow->addWidget(rbIncome, 1);
    rgBusiDirButtons = new QButtonGroup(rgBusiDirEdit);
    rgBusiDirButtons->addButton(rbPay, 1);
    rgBusiDirButtons->addButton(rbIncome, 2);

    // Captions on the left, fields on the right, one row every 28 pixels.
    auto caption = [this](const QString& text, int y, int height = kRowH) {
        auto* label = new QLabel(text, panelFinaEdit);
        label->setGeometry(kCaptionX, y, kFieldX - kCaptionX - 4, height);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    auto place = [](QWidget* widget, const char* name, int y, int height = kRowH) {
        widget->setObjectName(QString::fromLatin1(name));
        widget->setGeometry(kFieldX, y, kFieldW, height);
    };

    caption(QStringLiteral("金额"), 110);
    RzDBNumericEdit2 = new QLineEdit(panelFinaEdit);
    place(RzDBNumericEdit2, "RzDBNumericEdit2", 110);
    RzDBNumericEdit2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Digits, one sign, group commas and one decimal point; Money::parse decides the rest.
    RzDBNumericEdit2->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[-+]?[0-9,]*\\.?[0-9]*")), RzDBNumericEdit2));

    caption(QStringLiteral("账户"), 138);
    cbFinaName = new PickList(PickList::Mode::Bound, panelFinaEdit);
    place(cbFinaName, "cbFinaName", 138);
    caption(QStringLiteral("科目"), 166);
    cbItemName = new PickList(PickList::Mode::Bound, panelFinaEdit);
    place(cbItemName, "cbItemName", 166);
    caption(QStringLiteral("受益人"), 194);
    cbBenifit = new PickList(PickList::Mode::Bound, panelFinaEdit);
    place(cbBenifit, "cbBenifit", 194);

    caption(QStringLiteral("日期"), 222);
    RzDBDateTimeEdit2 = new QDateEdit(panelFinaEdit);
    place(RzDBDateTimeEdit2, "RzDBDateTimeEdit2", 222);
    RzDBDateTimeEdit2->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The lowest date stands for "no entry" and shows as a blank field.
    RzDBDateTimeEdit2->setMinimumDate(QDate(1900, 1, 1));
    RzDBDateTimeEdit2->setSpecialValueText(QStringLiteral(" "));
    RzDBDateTimeEdit2->setCalendarPopup(true);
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
    RzDBDateTimeEdit2->setCalendarWidget(calendar);

    RzBitBtn6 = makeButton("RzBitBtn6", QString(), QRect(kFieldX, 249, 44, 22));
    RzBitBtn6->setIcon(ButtonPicture(PictureKind::ArrowLeft, 16));
    RzBitBtn6->setToolTip(QStringLiteral("前一天"));
    RzBitBtn9 = makeButton("RzBitBtn9", QString(), QRect(kFieldX + kFieldW - 44, 249, 44, 22));
    RzBitBtn9->setIcon(ButtonPicture(PictureKind::ArrowRight, 16));
    RzBitBtn9->setToolTip(QStringLiteral("后一天"));

    caption(QStringLiteral("备注"), 276);
    RzDBMemo2 = new QPlainTextEdit(panelFinaEdit);
    place(RzDBMemo2, "RzDBMemo2", 276, 48);
    RzDBMemo2->setTabChangesFocus(true);

    caption(QStringLiteral("经手人"), 330);
    cbDutyMan = new PickList(PickList::Mode::Bound, panelFinaEdit);
    place(cbDutyMan, "cbDutyMan", 330);
    cbDutyMan->setAcceptsTypedText(true);
    cbDutyMan->setMaxTextLength(kNameColumnLength);

    RzBitBtn7 = makeButton("RzBitBtn7", QStringLiteral("保存"), QRect(kFieldX, 360, 80, 26));
    RzBitBtn8 = makeButton("RzBitBtn8", QStringLiteral("取消"), QRect(kFieldX + 90, 360, 80, 26));

    Label11 = new QLabel(QStringLiteral("最近记录列表"), panelFinaEdit);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setFont(bold);
    Label11->setGeometry(kCaptionX, 394, 200, 20);

    // Tab walks the fields top to bottom.
    QWidget* order[] = {btnFinaAdd, btnFinaDel, rbPay, rbIncome, RzDBNumericEdit2, cbFinaName, cbItemName,
                        cbBenifit, RzDBDateTimeEdit2, RzBitBtn6, RzBitBtn9, RzDBMemo2, cbDutyMan, RzBitBtn7,
                        RzBitBtn8};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // Ctrl+S saves and Escape cancels from wherever the focus is inside the editor.
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), panelFinaEdit);
    save->setObjectName(QStringLiteral("saveShortcut"));
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, &TFinaEditPanel::RzBitBtn7Click);
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), panelFinaEdit);
    cancel->setObjectName(QStringLiteral("cancelShortcut"));
    cancel->setContext(Qt::WidgetWithChildrenShortcut);
    connect(cancel, &QShortcut::activated, this, &TFinaEditPanel::escapePressed);
}

void TFinaEditPanel::buildRecentList() {
    gridFinaEditHist = new DataGrid(this);
    gridFinaEditHist->setObjectName(QStringLiteral("gridFinaEditHist"));
    gridFinaEditHist->setGeometry(0, kEditorHeight, kWidth, kHistHeight);
    gridFinaEditHist->setDataset(qrFinaEditHist);
    gridFinaEditHist->setColumns({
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
    gridFinaEditHist->setReadOnly(true);
    gridFinaEditHist->setFooterVisible(true);
    gridFinaEditHist->setKeyboardInsert(false);
    gridFinaEditHist->setKeyboardDelete(false);
}

void TFinaEditPanel::bindControls() {
    // The pick lists follow the record first, so that the summary reads what they show.
    cbFinaName->bindTo(qrFinaEdit, col::FinaID);
    cbItemName->bindTo(qrFinaEdit, col::ItemName);
    cbBenifit->bindTo(qrFinaEdit, col::Benifit);
    cbDutyMan->bindTo(qrFinaEdit, col::DutyMan);

    connect(qrFinaEdit, &Dataset::fieldChanged, this, [this](const QString& name) {
        showControlValues();
        if (SameName(name, col::BusiDir))
            IntegerField4Change();
        for (const QString& watched : {col::BusiDate, col::OccurAmt, col::Benifit, col::ItemName, col::FinaID, col::DutyMan}) {
            if (SameName(name, watched)) {
                DateTimeField3Change();
                break;
            }
        }
    });
    for (auto signal : {&Dataset::afterScroll, &Dataset::rowsReset, &Dataset::stateChanged})
        connect(qrFinaEdit, signal, this, &TFinaEditPanel::showControlValues);
    connect(qrFinaEdit, &Dataset::rowChanged, this, [this](int) { showControlValues(); });
    // A stored entry comes with its own direction: offer that direction's categories.
    connect(qrFinaEdit, &Dataset::afterOpen, this, [this] {
        if (qrFinaEdit->isEmpty() || qrFinaEdit->state() != DatasetState::Browse)
            return;
        const int dir = qrFinaEdit->integer(col::BusiDir);
        refillCategories(dir);
        showTitle(dir == 1);
    });

    connect(rgBusiDirButtons, &QButtonGroup::idClicked, this, [this](int id) {
        if (showing_)
            return;
        if (!hasEntry()) {
            showControlValues();
            return;
        }
        if (qrFinaEdit->integer(col::BusiDir) != id)
            qrFinaEdit->setValue(col::BusiDir, id);
    });
    connect(rgBusiDirButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            rgBusiDirEditChange();
    });
    connect(RzDBNumericEdit2, &QLineEdit::textEdited, this, &TFinaEditPanel::writeAmount);
    connect(RzDBMemo2, &QPlainTextEdit::textChanged, this, &TFinaEditPanel::writeMemo);
    connect(RzDBDateTimeEdit2, &QDateEdit::dateChanged, this, &TFinaEditPanel::writeDate);

    connect(btnFinaAdd, &QPushButton::clicked, this, &TFinaEditPanel::btnFinaAddClick);
    connect(btnFinaDel, &QPushButton::clicked, this, &TFinaEditPanel::btnFinaDelClick);
    connect(RzBitBtn7, &QPushButton::clicked, this, &TFinaEditPanel::RzBitBtn7Click);
    connect(RzBitBtn8, &QPushButton::clicked, this, &TFinaEditPanel::RzBitBtn8Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFinaEditPanel::RzBitBtn6Click);
    connect(RzBitBtn9, &QPushButton::clicked, this, &TFinaEditPanel::RzBitBtn9Click);

    connect(qrFinaEditHist, &Dataset::afterScroll, this, &TFinaEditPanel::qrFinaEditHistAfterScroll);
}

void TFinaEditPanel::setRunState(int operBatchNo, const QString& loginUser) {
    operBatchNo_ = operBatchNo;
    loginUser_ = loginUser;
}

void TFinaEditPanel::setReady(bool ready) { ready_ = ready; }

bool TFinaEditPanel::hasEntry() const { return qrFinaEdit->isOpen() && !qrFinaEdit->isEmpty(); }

QString TFinaEditPanel::rgBusiDirValue() const {
    const int id = rgBusiDirButtons->checkedId();
    return id > 0 ? QString::number(id) : QString();
}

void TFinaEditPanel::tip(const QString& text) {
    if (showTip)
        showTip(text);
}

void TFinaEditPanel::showTitle(bool expense) {
    lbFinaEditTitle->setText(expense ? QStringLiteral("支 出") : QStringLiteral("收 入"));
    QPalette palette = lbFinaEditTitle->palette();
    palette.setColor(QPalette::WindowText, expense ? kExpenseTitle : kIncomeTitle);
    lbFinaEditTitle->setPalette(palette);
}

void TFinaEditPanel::refillCategories(int busiDir) {
    // Only the two directions have category lists; other kinds would fill in unrelated names.
    if (busiDir != 1 && busiDir != 2)
        return;
    categoryKind_ = busiDir;
    FillPickList(cbItemName, SysCfgPickItems(conn_, busiDir));
}

void TFinaEditPanel::showControlValues() {
    ShowingGuard guard(showing_);
    auto setRadio = [this](int id) {
        if (rgBusiDirButtons->checkedId() == id)
            return;
        if (id == 1 || id == 2) {
            rgBusiDirButtons->button(id)->setChecked(true);
            return;
        }
        rgBusiDirButtons->setExclusive(false);
        rbPay->setChecked(false);
        rbIncome->setChecked(false);
        rgBusiDirButtons->setExclusive(true);
    };

    if (!hasEntry()) {
        if (!RzDBNumericEdit2->text().isEmpty())
            RzDBNumericEdit2->clear();
        setRadio(0);
        RzDBDateTimeEdit2->setDate(RzDBDateTimeEdit2->minimumDate());
        if (!RzDBMemo2->toPlainText().isEmpty())
            RzDBMemo2->clear();
        for (PickList* list : {cbFinaName, cbItemName, cbBenifit, cbDutyMan}) {
            list->setCurrentIndex(-1);
            if (list->isEditable())
                list->setEditText(QString());
        }
        return;
    }

    // While the user types, the amount keeps his text ("12.50", "1,000") as long as it means
    // the stored value; otherwise it shows "0.##".
    const Money amount = ValueAsMoney(qrFinaEdit->value(col::OccurAmt));
    const auto typed = ReadAmountText(RzDBNumericEdit2->text());
    const bool keepTyped = RzDBNumericEdit2->hasFocus() && typed && *typed == amount;
    if (typingIn_ != RzDBNumericEdit2 && !keepTyped && RzDBNumericEdit2->text() != amount.toEditText())
        RzDBNumericEdit2->setText(amount.toEditText());
    setRadio(qrFinaEdit->integer(col::BusiDir));
    const QDate day = qrFinaEdit->date(col::BusiDate);
    const QDate shown = day.isValid() ? day : RzDBDateTimeEdit2->minimumDate();
    if (typingIn_ != RzDBDateTimeEdit2 && RzDBDateTimeEdit2->date() != shown)
        RzDBDateTimeEdit2->setDate(shown);
    const QString memo = qrFinaEdit->text(col::MyMemo);
    if (typingIn_ != RzDBMemo2 && RzDBMemo2->toPlainText() != memo)
        RzDBMemo2->setPlainText(memo);
}

void TFinaEditPanel::writeAmount(const QString& text) {
    if (showing_ || !hasEntry())
        return;
    const auto amount = ReadAmountText(text);
    // Half-typed text ("-", ".") waits for the next keystroke; it never reaches the field.
    if (!amount)
        return;
    const QVariant stored = qrFinaEdit->value(col::OccurAmt);
    if (!stored.isNull() && ValueAsMoney(stored) == *amount)
        return;
    TypingGuard typing(typingIn_, RzDBNumericEdit2);
    qrFinaEdit->setValue(col::OccurAmt, QVariant::fromValue(*amount));
}

void TFinaEditPanel::writeMemo() {
    if (showing_ || !hasEntry())
        return;
    const QString memo = RzDBMemo2->toPlainText();
    if (qrFinaEdit->text(col::MyMemo) == memo)
        return;
    TypingGuard typing(typingIn_, RzDBMemo2);
    qrFinaEdit->setValue(col::MyMemo, memo);
}

void TFinaEditPanel::writeDate() {
    if (showing_)
        return;
    if (!hasEntry()) {
        showControlValues();
        return;
    }
    const QDate day = RzDBDateTimeEdit2->date();
    if (day == RzDBDateTimeEdit2->minimumDate() || day == qrFinaEdit->date(col::BusiDate))
        return;
    TypingGuard typing(typingIn_, RzDBDateTimeEdit2);
    qrFinaEdit->setValue(col::BusiDate, day);
}

// --- Handlers ------------------------------------------------------------------------------

void TFinaEditPanel::followOutcome(const EditOutcome& outcome) {
    if (outcome.holds == EditorHolds::StoredEntry) {
        lbFinaEditOper->setText(QStringLiteral("修改"));
        return;
    }
    if (outcome.holds != EditorHolds::NewEntry)
        return;
    lbFinaEditOper->setText(QStringLiteral("新增"));
    // A new entry starts on the first category of its direction.
    if (!hasEntry())
        return;
    if (categoryKind_ != outcome.busiDir) {
        refillCategories(outcome.busiDir);
    } else if (qrFinaEdit->state() == DatasetState::Insert && cbItemName->count() > 0 &&
               qrFinaEdit->text(col::ItemName) != cbItemName->itemValue(0)) {
        qrFinaEdit->setValue(col::ItemName, cbItemName->itemValue(0));
    }
}

void TFinaEditPanel::btnFinaAddClick() {
    const EditOutcome outcome = NewFinaEdit(*qrFinaEdit);
    followOutcome(outcome);
    FillPickList(cbFinaName, ActiveAccountPickItems(conn_));
    FillPickList(cbBenifit, SysCfgPickItems(conn_, TSysCfgKind::Benifit));
    FillPickList(cbDutyMan, SysCfgPickItems(conn_, TSysCfgKind::DutyMan));
}

void TFinaEditPanel::RzBitBtn7Click() {
    const QString text = RzDBNumericEdit2->text();
    // Judged on the digits as typed: rounding first would let 0.00099 through as 0.001.
    const TypedAmount amount = JudgeTypedAmount(text);
    if (amount.verdict != AmountVerdict::Ok) {
        tip(AmountVerdictText(amount.verdict));
        RzDBNumericEdit2->setFocus();
        return;
    }
    if (!qrFinaEdit->isEditing())
        return;
    // What the field shows is what is stored.
    writeAmount(text);
    // An entry booked to no account would vanish from every list that names its account.
    if (ValueAsInt(qrFinaEdit->value(col::FinaID), 0) <= 0) {
        tip(QStringLiteral("请选择账户!"));
        cbFinaName->setFocus();
        return;
    }
    const bool inserting = qrFinaEdit->state() == DatasetState::Insert;
    try {
        const auto outcome = SaveFinaEdit(*qrFinaEdit, operBatchNo_, loginUser_);
        if (!outcome)
            return;
        followOutcome(*outcome);
    } catch (const std::exception& error) {
        // Nothing was written and the editor keeps what was typed.
        reportFailure(error);
        return;
    }
    if (afterSave)
        afterSave(!inserting);
    ReopenRecentList();
    tip(QStringLiteral("保存成功!"));
}

void TFinaEditPanel::RzBitBtn8Click() {
    CancelFinaEdit(*qrFinaEdit);
    showStoredDirection();
}

void TFinaEditPanel::escapePressed() {
    // Escape in an open drop-down closes the drop-down, nothing more.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
    }
    RzBitBtn8Click();
}

void TFinaEditPanel::showStoredDirection() {
    // A cancel puts the old direction back without a field change: the categories, title and
    // category shown must follow it, or a save would pair the direction with the other list.
    if (!hasEntry())
        return;
    const int dir = qrFinaEdit->integer(col::BusiDir);
    if (dir != categoryKind_)
        refillCategories(dir);
    else
        cbItemName->followField();
    if (dir == 1 || dir == 2)
        showTitle(dir == 1);
}

void TFinaEditPanel::reportFailure(const std::exception& error) { ErrorBox(QString::fromUtf8(error.what())); }

void TFinaEditPanel::btnFinaDelClick() {
    // Nothing shown, nothing to delete: no question and no message.
    if (!hasEntry())
        return;
    if (!ConfirmDialog(QStringLiteral("您确实要删除这个收支记录吗?")))
        return;
    try {
        if (const auto outcome = DeleteFinaEdit(*qrFinaEdit))
            followOutcome(*outcome);
    } catch (const std::exception& error) {
        reportFailure(error);
        return;
    }
    if (afterDelete)
        afterDelete();
    ReopenRecentList();
    tip(QStringLiteral("删除成功!"));
}

void TFinaEditPanel::moveDay(int days) {
    if (!hasEntry())
        return;
    if (qrFinaEdit->state() == DatasetState::Browse)
        qrFinaEdit->edit();
    const QDate day = qrFinaEdit->date(col::BusiDate);
    if (day.isValid())
        qrFinaEdit->setValue(col::BusiDate, day.addDays(days));
}

void TFinaEditPanel::RzBitBtn6Click() { moveDay(-1); }

void TFinaEditPanel::RzBitBtn9Click() { moveDay(1); }

void TFinaEditPanel::IntegerField4Change() {
    if (!hasEntry())
        return;
    const int dir = qrFinaEdit->integer(col::BusiDir);
    refillCategories(dir);
    showTitle(dir == 1);
    // An amended entry whose direction changed keeps its category only where the new
    // direction's list has it; otherwise it takes that list's first, as a new entry does, so an
    // income is never saved with an expense category the list cannot even show.
    if (qrFinaEdit->state() == DatasetState::Edit && (dir == 1 || dir == 2) && cbItemName->count() > 0 &&
        !cbItemName->itemValues().contains(qrFinaEdit->text(col::ItemName)))
        qrFinaEdit->setValue(col::ItemName, cbItemName->itemValue(0));
}

void TFinaEditPanel::rgBusiDirEditChange() {
    showTitle(rgBusiDirValue() == QLatin1String("1"));
    DateTimeField3Change();
}

QString TFinaEditPanel::StatusSummary() const {
    if (!hasEntry())
        return QString();
    QString summary;
    if (qrFinaEdit->state() == DatasetState::Insert)
        summary += QStringLiteral("新增");
    else if (qrFinaEdit->state() == DatasetState::Edit)
        summary += QStringLiteral("修改");
    const int dir = qrFinaEdit->integer(col::BusiDir);
    if (dir == 1)
        summary += QStringLiteral("支出:");
    else if (dir == 2)
        summary += QStringLiteral("收入:");
    summary += ValueAsMoney(qrFinaEdit->value(col::OccurAmt)).toFixed2() + QStringLiteral("元 ");
    summary += QStringLiteral("账户: %1 ").arg(cbFinaName->currentText());
    summary += QStringLiteral("科目: %1 ").arg(cbItemName->currentText());
    summary += QStringLiteral("受益人: %1 ").arg(cbBenifit->currentText());
    const QDate day = qrFinaEdit->date(col::BusiDate);
    if (day.isValid())
        summary += QStringLiteral("%1月%2日 ").arg(day.month()).arg(day.day());
    summary += QStringLiteral("经手人: %1 ").arg(qrFinaEdit->text(col::DutyMan));
    return summary;
}

void TFinaEditPanel::DateTimeField3Change() {
    if (!ready_ || !setStatusText)
        return;
    setStatusText(StatusSummary());
}

void TFinaEditPanel::panelFinaEditExit() {
    if (setStatusText)
        setStatusText(QString());
}

bool TFinaEditPanel::insideEditor(QWidget* widget) const {
    // Popups (the lists of the pick lists, the calendar) are windows of their own but still
    // belong to the field that opened them.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (w == panelFinaEdit)
            return true;
    return false;
}

void TFinaEditPanel::onFocusChanged(QWidget* old, QWidget* now) {
    // A message box or another window taking the focus is not the user leaving the editor.
    if (!old || !now || now->window() != window())
        return;
    if (insideEditor(old) && !insideEditor(now))
        panelFinaEditExit();
}

void TFinaEditPanel::qrFinaEditHistAfterScroll() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !(focus == gridFinaEditHist || gridFinaEditHist->isAncestorOf(focus)))
        return;
    if (!qrFinaEditHist->isOpen() || qrFinaEditHist->isEmpty())
        return;
    LoadEntry(qrFinaEditHist->integer(col::ID));
}

// --- Calls from other panels ---------------------------------------------------------------

void TFinaEditPanel::LoadEntry(int id) { followOutcome(LoadFinaEdit(*qrFinaEdit, id)); }

void TFinaEditPanel::OpenRecentList() { OpenFinaEditHist(*qrFinaEditHist, operBatchNo_); }

void TFinaEditPanel::ReopenRecentList() { ReopenFinaEditHist(*qrFinaEditHist, operBatchNo_); }

}  // namespace vestamor
