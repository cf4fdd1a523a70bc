#include "plans/due_entries_dialog.h"

#include "accounts/fina_list.h"
#include "common/message_boxes.h"
#include "data/database.h"
#include "ledger/ledger_session.h"
#include "widgets/screen_fit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vestamor {

namespace {

enum Column { kTick, kName, kDay, kDirection, kAmount, kAccount, kCategory, kState, kColumnCount };

QString StateText(const DueOccurrence& o, bool hasAccount) {
    if (!hasAccount)
        return QStringLiteral("需选择账户");
    if (o.entry.occurAmt.isZero())
        return QStringLiteral("请填金额");
    return o.postponed ? QStringLiteral("已推迟, 待记账") : QStringLiteral("待记账");
}

// The account cell is chosen from the active accounts.
class AccountDelegate : public QStyledItemDelegate {
public:
    AccountDelegate(QStringList names, QObject* parent) : QStyledItemDelegate(parent), names_(std::move(names)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() != kAccount)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("dueAccountCombo"));
        combo->addItems(names_);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            combo->setCurrentIndex(std::max(0, combo->findText(index.data().toString())));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, combo->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    QStringList names_;
};

}  // namespace

DueEntriesDialog::DueEntriesDialog(LedgerSession& session, QVector<DueOccurrence> due, QWidget* parent)
    : QDialog(parent), session_(session), due_(std::move(due)) {
    setObjectName(QStringLiteral("DueEntriesDialog"));
    setWindowTitle(QStringLiteral("到期收支"));
    accounts_ = ActiveAccounts(session_.connection());
    askPostponeDay = [this](const QDate& from) -> std::optional<QDate> {
        QDialog ask(this);
        ask.setObjectName(QStringLiteral("postponeDialog"));
        ask.setWindowTitle(QStringLiteral("推迟到"));
        auto* column = new QVBoxLayout(&ask);
        column->addWidget(new QLabel(QStringLiteral("推迟到哪一天:"), &ask));
        auto* day = new QDateEdit(from.addDays(7), &ask);
        day->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        day->setCalendarPopup(true);
        day->setMinimumDate(from);
        column->addWidget(day);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
        connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
        column->addWidget(buttons);
        if (ask.exec() != QDialog::Accepted)
            return std::nullopt;
        return day->date();
    };

    auto* column = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("下面的定期收支已经到期。勾选后按“记账”一次记入 (一次撤销即可全部取消);"
                                            " 金额、日期和账户可以先改。也可以跳过或推迟某一条。"),
                             this);
    intro->setWordWrap(true);
    column->addWidget(intro);
    dueGrid = new QTableWidget(0, kColumnCount, this);
    dueGrid->setObjectName(QStringLiteral("dueGrid"));
    dueGrid->setHorizontalHeaderLabels({QStringLiteral("记账"), QStringLiteral("名称"), QStringLiteral("日期"),
                                        QStringLiteral("收支"), QStringLiteral("金额"), QStringLiteral("账户"),
                                        QStringLiteral("科目"), QStringLiteral("状态")});
    dueGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    dueGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    dueGrid->verticalHeader()->setVisible(false);
    QStringList names;
    for (const auto& account : accounts_)
        names << account.first;
    dueGrid->setItemDelegate(new AccountDelegate(names, dueGrid));
    column->addWidget(dueGrid, 1);

    auto* bottom = new QHBoxLayout;
    dueStateLabel = new QLabel(this);
    dueStateLabel->setObjectName(QStringLiteral("dueStateLabel"));
    auto button = [this, bottom](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    bottom->addWidget(dueStateLabel, 1);
    postButton = button("postDueButton", QStringLiteral("记账(&P)"));
    skipButton = button("skipDueButton", QStringLiteral("跳过(&K)"));
    postponeButton = button("postponeDueButton", QStringLiteral("推迟(&L)…"));
    closeButton = button("closeDueButton", QStringLiteral("关闭"));
    column->addLayout(bottom);

    connect(dueGrid, &QTableWidget::cellChanged, this, &DueEntriesDialog::onCellChanged);
    connect(postButton, &QPushButton::clicked, this, &DueEntriesDialog::onPostClicked);
    connect(skipButton, &QPushButton::clicked, this, &DueEntriesDialog::onSkipClicked);
    connect(postponeButton, &QPushButton::clicked, this, &DueEntriesDialog::onPostponeClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    for (const DueOccurrence& o : due_)
        ticked_ << (o.state == DueState::ToPost);
    fill();
    resize(820, 420);
}

void DueEntriesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    KeepOnScreen(this);
}

void DueEntriesDialog::fill() {
    filling_ = true;
    dueGrid->setRowCount(static_cast<int>(due_.size()));
    for (int row = 0; row < due_.size(); ++row) {
        const DueOccurrence& o = due_[row];
        QString account;
        for (const auto& a : accounts_) {
            if (a.second == o.entry.finaId)
                account = a.first;
        }
        const bool hasAccount = !account.isEmpty() && o.state != DueState::NeedsAccount;
        auto put = [this, row](int col, const QString& text, bool editable) {
            auto* item = new QTableWidgetItem(text);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (editable)
                flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            dueGrid->setItem(row, col, item);
            return item;
        };
        auto* tick = put(kTick, QString(), false);
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        tick->setCheckState(ticked_[row] ? Qt::Checked : Qt::Unchecked);
        put(kName, o.name, false);
        put(kDay, o.entry.busiDate.toString(Qt::ISODate), true);
        put(kDirection, o.entry.busiDir == 2 ? QStringLiteral("收入") : QStringLiteral("支出"), false);
        put(kAmount, o.entry.occurAmt.isZero() ? QString() : o.entry.occurAmt.toEditText(), true)
            ->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        put(kAccount, account, true);
        put(kCategory, o.entry.itemName, false);
        put(kState, StateText(o, hasAccount), false);
    }
    filling_ = false;
    dueGrid->resizeColumnsToContents();
    dueStateLabel->setText(QStringLiteral("共 %1 条到期").arg(due_.size()));
    const bool any = !due_.isEmpty();
    for (QPushButton* b : {postButton, skipButton, postponeButton})
        b->setEnabled(any);
}

void DueEntriesDialog::onCellChanged(int row, int column) {
    if (filling_ || row < 0 || row >= due_.size())
        return;
    DueOccurrence& o = due_[row];
    QTableWidgetItem* item = dueGrid->item(row, column);
    const QString text = item->text().trimmed();
    switch (column) {
    case kTick:
        ticked_[row] = item->checkState() == Qt::Checked;
        return;
    case kDay: {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (!day.isValid()) {
            WarningBox(QStringLiteral("日期“%1”不对, 请按 2024-03-05 的样子输入。").arg(text));
            break;
        }
        o.entry.busiDate = day;
        break;
    }
    case kAmount: {
        const TypedAmount typed = JudgeTypedAmount(text);
        if (typed.verdict != AmountVerdict::Ok) {
            WarningBox(AmountVerdictText(typed.verdict));
            break;
        }
        o.entry.occurAmt = typed.value;
        if (o.state == DueState::ReminderOnly)
            o.state = DueState::ToPost;
        ticked_[row] = true;
        break;
    }
    case kAccount:
        for (const auto& a : accounts_) {
            if (a.first == text) {
                o.entry.finaId = a.second;
                if (o.state == DueState::NeedsAccount)
                    o.state = o.entry.occurAmt.isZero() ? DueState::ReminderOnly : DueState::ToPost;
            }
        }
        break;
    default:
        return;
    }
    // What the row holds now, whatever was typed.
    QMetaObject::invokeMethod(this, &DueEntriesDialog::fill, Qt::QueuedConnection);
}

int DueEntriesDialog::currentRow() const {
    const int row = dueGrid->currentRow();
    return row >= 0 && row < due_.size() ? row : -1;
}

void DueEntriesDialog::onPostClicked() {
    QVector<DueOccurrence> chosen;
    QVector<int> rows;
    for (int row = 0; row < due_.size(); ++row) {
        if (!ticked_[row])
            continue;
        const DueOccurrence& o = due_[row];
        if (o.state == DueState::NeedsAccount || o.entry.finaId <= 0) {
            WarningBox(QStringLiteral("“%1” (%2) 还没有账户, 请先选择账户。").arg(o.name, o.occurDate.toString(Qt::ISODate)));
            return;
        }
        if (o.entry.occurAmt.isZero()) {
            WarningBox(QStringLiteral("“%1” (%2) 还没有金额, 请先填上金额。").arg(o.name, o.occurDate.toString(Qt::ISODate)));
            return;
        }
        chosen << o;
        rows << row;
    }
    if (chosen.isEmpty()) {
        WarningBox(QStringLiteral("请先勾选要记账的行。"));
        return;
    }
    try {
        PostOccurrences(session_, chosen);
    } catch (const DbError& e) {
        ErrorBox(QStringLiteral("没有记账, 账本没有改动:\n%1").arg(e.text()));
        return;
    }
    posted_ += static_cast<int>(chosen.size());
    for (int i = static_cast<int>(rows.size()) - 1; i >= 0; --i) {
        due_.removeAt(rows[i]);
        ticked_.removeAt(rows[i]);
    }
    emit entriesPosted(static_cast<int>(chosen.size()));
    fill();
}

void DueEntriesDialog::handleCurrent(const QString& verb, const std::function<bool(const DueOccurrence&)>& handle) {
    const int row = currentRow();
    if (row < 0) {
        WarningBox(QStringLiteral("请先选中要%1的一行。").arg(verb));
        return;
    }
    try {
        if (!handle(due_[row]))
            return;
    } catch (const DbError& e) {
        ErrorBox(e.text());
        return;
    }
    // Handled: it leaves the list (a put-off one comes back on its new day).
    due_.removeAt(row);
    ticked_.removeAt(row);
    fill();
}

void DueEntriesDialog::onSkipClicked() {
    handleCurrent(QStringLiteral("跳过"), [this](const DueOccurrence& o) {
        SkipOccurrence(session_.connection(), o.recurringId, o.occurDate);
        return true;
    });
}

void DueEntriesDialog::onPostponeClicked() {
    handleCurrent(QStringLiteral("推迟"), [this](const DueOccurrence& o) {
        const std::optional<QDate> day = askPostponeDay(o.entry.busiDate);
        if (!day)
            return false;
        PostponeOccurrence(session_.connection(), o.recurringId, o.occurDate, *day);
        return true;
    });
}

}  // namespace vestamor
