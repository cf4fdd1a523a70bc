/*
 * Keeps the settings list's batch-mode dataset over dSysCfg. OpenSysCfg reloads it for one kind,
 * and edits, appends and deletes stay pending in it. SaveSysCfg checks every item, names and
 * renumbers the rows, hashes typed user passwords and applies all updates at once; when the
 * connection records list changes, it also logs a before-and-after snapshot of the table for undo.
 * CancelSysCfg drops the pending changes, and SysCfgPickItems reads a kind's items straight from
 * the table, apart from the dataset.
 */
#include "settings/sys_cfg_store.h"

#include "common/passwords.h"
#include "data/columns.h"
#include "data/dataset_helpers.h"
#include "data/list_change.h"
#include "settings/sys_cfg_row.h"

namespace vestamor {

namespace {

const QString kPassText = QStringLiteral("PassText");
const QString kPassTyped = QStringLiteral("PassTyped");

// Adds two columns the table lacks. PassText shows the mask for a row whose ItemValue2 holds
// anything and '' otherwise, so no hash reaches the grid; PassTyped starts at 0 on every row read.
QString ListSql(const QString& condition) {
    return QStringLiteral(
               "select ID, ItemName, ItemValue, ItemValue2, ItemDesc, RecNo,"
               " case when ItemValue2 is null or ItemValue2='' then '' else '%1' end as PassText,"
               " 0 as PassTyped from dSysCfg where %2 order by RecNo")
        .arg(kPasswordMask, condition);
}

// Counts code points, not UTF-16 units, so a cut never splits a surrogate pair; a 25-character
// item shows its first 20 followed by "…".
QString ShortForMessage(const QString& text) {
    const QList<uint> chars = text.toUcs4();
    if (chars.size() <= 20)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), 20) + QStringLiteral("…");
}

}  // namespace

QString SysCfgKindNameOf(int kind) {
    return IsSysCfgKind(kind) ? QString::fromLatin1(kSysCfgKindNames[static_cast<size_t>(kind)]) : QString();
}

SysCfgItemTooLong::SysCfgItemTooLong(const QString& item)
    : SysCfgItemRefused(QStringLiteral("“%1”超过了%2个字, 记账时存不下, 请改短后再保存。")
                            .arg(ShortForMessage(item))
                            .arg(kSysCfgItemMaxLength),
                        item) {}

SysCfgItemReserved::SysCfgItemReserved(const QString& item)
    : SysCfgItemRefused(QStringLiteral("“全部”在查询中表示不限, 不能用作列表中的项目, 请改名后再保存。"), item) {}

SysCfgList::SysCfgList(Database& conn) : qrSysCfg(&conn) {
    qrSysCfg.setObjectName(QStringLiteral("qrSysCfg"));
    // 1=2 matches no row, so the dataset has its columns but an empty list until OpenSysCfg sets
    // the real condition.
    qrSysCfg.setSql(ListSql(QStringLiteral("1=2")));
    qrSysCfg.setUpdateTable(QStringLiteral("dSysCfg"));
    qrSysCfg.setRowWriter(WriteSysCfgRow);
    qrSysCfg.setFieldKind(kPassText, FieldKind::Text);
    qrSysCfg.setFieldKind(kPassTyped, FieldKind::Integer);
    // Only the typing marks it; the grid never edits it and the blank row leaves it alone.
    qrSysCfg.setFieldReadOnly(kPassTyped, true);
    qrSysCfg.setBatchMode(true);
    // Any change of PassText while a record is being edited marks PassTyped, so the save knows to
    // hash that row; settingPassword stops the save's own writing of the mask from marking it
    // again.
    QObject::connect(&qrSysCfg, &Dataset::fieldChanged, &qrSysCfg, [this](const QString& name) {
        if (!settingPassword && name.compare(kPassText, Qt::CaseInsensitive) == 0 && qrSysCfg.isEditing())
            qrSysCfg.setValue(kPassTyped, 1);
    });
}

void OpenSysCfg(SysCfgList& list, TSysCfgKind kind) {
    list.kind = static_cast<int>(kind);
    Dataset& ds = list.qrSysCfg;
    // Closing first drops whatever was pending for the previous kind; the condition and the
    // parameter are set while the dataset is closed, and then the rows are read.
    ds.close();
    ds.setSql(ListSql(QStringLiteral("ItemName=:ItemName")));
    ds.setParam(QStringLiteral("ItemName"), SysCfgKindNameOf(list.kind));
    ds.open();
}

void AppendSysCfg(SysCfgList& list) { AppendBlankRecord(list.qrSysCfg); }

void DeleteSysCfg(SysCfgList& list) {
    if (!list.qrSysCfg.isEmpty())
        list.qrSysCfg.deleteRecord();
}

namespace {

QString SettingsListCaption(int kind) {
    switch (static_cast<SysCfgKind>(kind)) {
    case SysCfgKind::Pay:
        return QStringLiteral("支出科目");
    case SysCfgKind::Income:
        return QStringLiteral("收入科目");
    case SysCfgKind::Benifit:
        return QStringLiteral("受益人");
    case SysCfgKind::User:
        return QStringLiteral("用户");
    case SysCfgKind::DutyMan:
        return QStringLiteral("经手人");
    }
    return QStringLiteral("参数设置");
}

// The whole settings table as an undo gives it back; it is small, and reading it all keeps the
// list's kind out of the statement.
QVector<ListRows> SettingsRows(Database& conn) {
    return {ReadListRows(conn, QStringLiteral("dSysCfg"),
                         {QStringLiteral("ItemName"), QStringLiteral("ItemValue"), QStringLiteral("ItemValue2"),
                          QStringLiteral("ItemDesc"), QStringLiteral("RecNo")})};
}

}  // namespace

void SaveSysCfg(SysCfgList& list) {
    Dataset& ds = list.qrSysCfg;
    // With no kind opened yet or a closed dataset there is nothing to save, and nothing is thrown.
    if (!IsSysCfgKind(list.kind) || !ds.isOpen())
        return;
    const QString kindName = SysCfgKindNameOf(list.kind);
    // Posts the edit in progress so the check below also sees the value still being typed.
    PostIfEditing(ds);

    // Refuse before touching anything, so that the list stays as the user left it.
    const int valueField = ds.fieldIndex(col::ItemValue);
    for (int row = 0; row < ds.recordCount(); ++row) {
        const QString text = ds.valueAt(row, valueField).toString();
        if (TextLength(text) > kSysCfgItemMaxLength)
            throw SysCfgItemTooLong(text);
        if (IsAllItemsWord(text))
            throw SysCfgItemReserved(text);
    }

    const bool users = list.kind == static_cast<int>(SysCfgKind::User);
    ds.disableControls();
    // Re-enables the controls whenever the function leaves, also when it throws.
    struct Resume {
        Dataset& ds;
        ~Resume() { ds.enableControls(); }
    } resume{ds};
    int position = 1;
    // position is both the record being visited and the RecNo it gets. With rows "A", "", "B": A
    // gets 1, the empty row is deleted, B moves to record 2 and gets 2, and the loop ends once
    // position passes the count.
    while (position <= ds.recordCount()) {
        ds.setRecNo(position);
        if (ds.text(col::ItemValue).isEmpty()) {
            // The next row moves into this place.
            ds.deleteRecord();
            continue;
        }
        ds.edit();
        ds.setValue(col::ItemName, kindName);
        ds.setValue(col::RecNo, position);
        if (users && ds.integer(kPassTyped) == 1) {
            // The typed text is hashed into ItemValue2 and PassText goes back to the mask, or ''
            // when the hash is empty; settingPassword is up meanwhile, so the change handler
            // leaves PassTyped at the 0 set next.
            const QString hash = HashPassword(ds.text(kPassText));
            list.settingPassword = true;
            ds.setValue(col::ItemValue2, hash);
            ds.setValue(kPassText, hash.isEmpty() ? QString(QLatin1String("")) : kPasswordMask);
            ds.setValue(kPassTyped, 0);
            list.settingPassword = false;
        }
        ds.post();
        ++position;
    }
    if (!ds.isEmpty())
        ds.first();
    Database& conn = *ds.database();
    const bool recording = RecordsListChanges(conn);
    // The snapshot is taken before applying, so the recorded change holds the table both before
    // and after; if applyUpdates throws, nothing is recorded.
    const QVector<ListRows> before = recording ? SettingsRows(conn) : QVector<ListRows>{};
    ds.applyUpdates();
    if (recording)
        RecordListChange(conn, ListKind::Settings, SettingsListCaption(list.kind), before, SettingsRows(conn));
}

void CancelSysCfg(SysCfgList& list) {
    Dataset& ds = list.qrSysCfg;
    if (!ds.isOpen())
        return;
    ds.cancelUpdates();
}

std::optional<PickItems> SysCfgPickItems(Database& conn, int kind) {
    if (!IsSysCfgKind(kind))
        return std::nullopt;
    PickItems choices{{}, {kAllItemText, kAllItemText}};
    Statement query(conn, QStringLiteral("select ItemValue from dSysCfg where ItemName=:ItemName order by RecNo"));
    query.bind(":ItemName", SysCfgKindNameOf(kind));
    while (query.step())
        choices.items.append({query.text(0), query.text(0)});
    return choices;
}

}  // namespace vestamor
