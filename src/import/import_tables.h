#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace vestamor {

class Database;

// What an import keeps in the ledger file beside the entries, in tables of its own so that the
// entry table stays as it is: each imported entry's link to the bill row it came from, and what
// the household taught the importer (which account a payment method is, which category a
// counterparty or a text means).

// Creates the tables when the file does not have them yet.
void EnsureImportTables(Database& db);
// Whether an import has been made or taught in this file; before that every list below is
// empty (a preview reads them without writing anything).
bool HasImportTables(Database& db);

// The link table and the columns an undo of an import takes out and a redo puts back.
inline const QString kBillLinkTable = QStringLiteral("tBillLink");
QStringList BillLinkColumns();

// Writes one link per posted entry (`sourceKeys[i]` for `entryIds[i]`); returns the links' IDs.
QVector<int> WriteBillLinks(Database& db, const QVector<int>& entryIds, const QStringList& sourceKeys);
// The keys among `keys` that an earlier import linked to an entry.
QSet<QString> LinkedSourceKeys(Database& db, const QStringList& keys);

// A payment method as the bill names it ("交通银行信用卡(7449)", "零钱") and the account the
// household keeps it as.
QHash<QString, int> MethodAccounts(Database& db);
void RememberMethodAccount(Database& db, const QString& method, int finaId);

// An ordered rule: a bill row whose counterparty, goods or trade type contains `pattern`, in the
// direction `busiDir` (0: either), takes this category and beneficiary. The first match wins.
struct CategoryRule {
    QString pattern;
    int busiDir = 0;
    QString itemName;
    QString benifit;
    bool operator==(const CategoryRule&) const = default;
};
QVector<CategoryRule> CategoryRules(Database& db);
// Replaces the rules, in one transaction.
void SaveCategoryRules(Database& db, const QVector<CategoryRule>& rules);

// The category and beneficiary last chosen for a counterparty in a direction.
struct CounterpartyChoice {
    QString itemName;
    QString benifit;
};
QHash<QString, CounterpartyChoice> CounterpartyChoices(Database& db);
QString CounterpartyKey(const QString& counterparty, int busiDir);
void RememberCounterparty(Database& db, const QString& counterparty, int busiDir, const CounterpartyChoice& choice);

// Whose bills of an app this ledger took in before ("支付宝" → 张三): a bill of someone else is
// worth a word before it is posted (a partner's bill, the wrong download).
QStringList BillOwners(Database& db, const QString& app);
void RememberBillOwner(Database& db, const QString& app, const QString& owner);

// A named choice of columns for a table the program does not know ("招商银行储蓄卡"), offered
// again when a file with the same header comes back. Stored as JSON with the header's cells.
struct ColumnPreset {
    QString name;
    QStringList header;
    QString choiceJson;
};
// The preset saved for this header; none when there is none.
std::optional<ColumnPreset> PresetForHeader(Database& db, const QStringList& header);
// Saves (or replaces, by name) a preset.
void SavePreset(Database& db, const ColumnPreset& preset);

}  // namespace vestamor
