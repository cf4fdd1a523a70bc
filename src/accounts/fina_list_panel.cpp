/*
 * Builds the account panel: a header with a title and add and retire buttons, above a grid bound
 * to the account record set. Adding and retiring go only through the buttons or the Insert and
 * Delete shortcuts, which call the same handlers. Every post of a row first passes a name check
 * and gets a FinaID, then signals accountsChanged. A row still being edited is posted when the
 * record set closes or the grid is left.
 */
#include "accounts/fina_list_panel.h"

#include "accounts/fina_list.h"
#include "common/message_boxes.h"
#include "common/pictures.h"
#include "data/dataset.h"
#include "data/dataset_helpers.h"
#include "data/schema.h"
#include "widgets/data_grid.h"

#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vestamor {

TFinaListPanel::TFinaListPanel(Database& conn, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("panelFinaList"));
    accountRows = new Dataset(&conn, this);
    accountRows->setObjectName(QStringLiteral("qrFinaInfo"));
    // This is done before the grid is bound and before anything opens the set, so every store
    // already goes through WriteFinaRow and its hooks.
    PrepareFinaList(*accountRows);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header = new QWidget(this);
    header->setObjectName(QStringLiteral("RzPanel1"));
    header->setFixedHeight(30);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(6, 2, 4, 2);
    titleLabel = new QLabel(QStringLiteral("家庭成员账户"), header);
    titleLabel->setObjectName(QStringLiteral("lbFinaTitle"));
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    headerRow->addWidget(titleLabel);
    headerRow->addStretch(1);
    // Each button gets the same fixed size and tab-only focus, and goes into the header row after
    // the title and stretch, in the order it is made.
    auto makeButton = [this, headerRow](const char* name, PictureKind picture, const QString& tip) {
        auto* button = new QToolButton(header);
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(ButtonPicture(picture));
        button->setToolTip(tip);
        button->setFixedSize(24, 24);
        button->setFocusPolicy(Qt::TabFocus);
        headerRow->addWidget(button);
        return button;
    };
    addButton = makeButton("RzBitBtn1", PictureKind::Plus, QStringLiteral("增加账户"));
    retireButton = makeButton("RzBitBtn2", PictureKind::Minus, QStringLiteral("删除账户"));
    column->addWidget(header);

    accountsGrid = new DataGrid(this);
    accountsGrid->setObjectName(QStringLiteral("DBGridEh1"));
    accountsGrid->setDataset(accountRows);
    accountsGrid->setColumns({
        // Account names are mostly four characters ("共同账户", "银行存款"): such a name shows
        // whole in whatever font the window sets.
        GridColumn::text(QStringLiteral("FinaName"), QStringLiteral("账户"), 66)
            .withMaxLength(kNameColumnLength)
            .withWholeSample(QStringLiteral("共同账户")),
        GridColumn::money(QStringLiteral("FinaBal"), QStringLiteral("余额"), 60).withReadOnly().withSum(),
        GridColumn::lookupColumn(QStringLiteral("FinaProp"), QStringLiteral("类型"), AccountTypeLookup(), 62),
        GridColumn::text(QStringLiteral("MyMemo"), QStringLiteral("备注"), 60).withStretch(),
    });
    accountsGrid->setRowNumbersVisible(true);
    accountsGrid->setReportName(QStringLiteral("家庭成员账户"));
    accountsGrid->setFooterVisible(true);
    // Rows are added and retired only as the two buttons do it (a new row opens its name, a
    // retirement asks first); Insert and Delete in the list are the same two buttons.
    accountsGrid->setKeyboardInsert(false);
    accountsGrid->setKeyboardDelete(false);
    auto keyFor = [this](const QKeySequence& key, void (TFinaListPanel::*handler)()) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        // With WidgetShortcut on the grid's view, the keys act only while that view has focus, not
        // elsewhere in the window.
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, handler);
        accountsGrid->view()->addAction(action);
    };
    keyFor(QKeySequence(Qt::Key_Insert), &TFinaListPanel::onAddClicked);
    keyFor(QKeySequence(Qt::Key_Delete), &TFinaListPanel::onRetireClicked);
    addButton->setToolTip(QStringLiteral("增加账户 (Insert)"));
    retireButton->setToolTip(QStringLiteral("删除账户 (Delete)"));
    column->addWidget(accountsGrid, 1);

    connect(addButton, &QToolButton::clicked, this, &TFinaListPanel::onAddClicked);
    connect(retireButton, &QToolButton::clicked, this, &TFinaListPanel::onRetireClicked);
    // Qt calls slots in connection order, so the handler PrepareFinaList connected (name check and
    // undo snapshot) runs before this one.
    connect(accountRows, &Dataset::beforePost, this, &TFinaListPanel::checkAccountBeforeSave);
    connect(accountRows, &Dataset::afterPost, this, &TFinaListPanel::onAccountSaved);
    // Closing the set, as OpenFinaList does before re-reading, would drop a row still being typed,
    // so that row is posted first.
    connect(accountRows, &Dataset::beforeClose, this, &TFinaListPanel::saveTypedAccount);
    connect(accountsGrid, &DataGrid::exited, this, &TFinaListPanel::onAccountsGridLeft);
}

void TFinaListPanel::onAddClicked() {
    // The new blank row is the current one; the grid's row index is one less than its recNo().
    AppendFina(*accountRows);
    // The new account is there to be named: typing goes straight into its name.
    accountsGrid->editCell(accountRows->recNo() - 1, QStringLiteral("FinaName"));
}

void TFinaListPanel::onRetireClicked() {
    // A refusal leaves the list as it is. A confirmed retirement posts, so accountsChanged
    // follows.
    if (ConfirmDialog(QStringLiteral("您确实要删除这个账户吗?")))
        DeleteFina(*accountRows);
}

void TFinaListPanel::checkAccountBeforeSave() {
    CheckFinaName(*accountRows);
    // The name is checked before a number is taken, so a refused name uses up no FinaID.
    AssignFinaID(*accountRows);
}

void TFinaListPanel::onAccountSaved() { emit accountsChanged(); }

void TFinaListPanel::saveTypedAccount() { PostIfEditing(*accountRows); }

void TFinaListPanel::onAccountsGridLeft() { PostIfEditing(*accountRows); }

}  // namespace vestamor
