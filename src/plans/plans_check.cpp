/*
 * Checks the recurring-entry and budget tables against the ledger and its category lists, and
 * repairs the one kind of fault that needs no choice from the household. CheckPlanTables reads the
 * expense (1) and income (2) category names once. It then tests each template's account and
 * category, each link whose posted entry row is gone, and each distinct budget category, giving
 * one line per problem. RepairPlanTables runs the same dangling-link query and deletes those links
 * in one transaction, reporting each with the same text plus a note.
 */
#include "plans/plans_check.h"

#include "data/database.h"
#include "ledger/fina_intf.h"
#include "plans/budget_store.h"
#include "plans/recurring_store.h"
#include "settings/sys_cfg_store.h"

#include <QSet>

namespace vestamor {

namespace {

// Only 2 reads as income and every other value as expense; knownCategory accepts directions other
// than 1 and 2, so no message is built for them.
QString DirectionName(int busiDir) { return busiDir == 2 ? QStringLiteral("收入") : QStringLiteral("支出"); }

// Collects the values, not the display texts, of a direction's pick list; with no list the set is
// empty and every category of that direction reports as unknown.
QSet<QString> CategoriesOf(Database& db, int busiDir) {
    QSet<QString> names;
    if (const auto items = SysCfgPickItems(db, busiDir)) {
        for (const PickItem& item : items->items)
            names.insert(item.value);
    }
    return names;
}

struct DanglingLink {
    int id = 0;
    QString name;
    QString occurDate;
    int entryId = 0;
};

// Links from an occurrence to an entry the ledger no longer has.
QVector<DanglingLink> DanglingLinks(Database& db) {
    QVector<DanglingLink> links;
    // The left join keeps links whose template row is gone, with an empty name; links with
    // FinaDetailID 0 point at no entry and are left out; the order groups a template's lines by
    // date.
    Statement stmt(db, QStringLiteral("select l.ID, ifnull(r.RecName, ''), l.OccurDate, l.FinaDetailID"
                                      " from tRecurringLink l left join dRecurring r on r.ID=l.RecurringID"
                                      " where l.FinaDetailID<>0"
                                      " and not exists (select 1 from tFinaDetail d where d.ID=l.FinaDetailID)"
                                      " order by l.RecurringID, l.OccurDate"));
    while (stmt.step())
        links.append({static_cast<int>(stmt.int64(0)), stmt.text(1), stmt.text(2).left(10), static_cast<int>(stmt.int64(3))});
    return links;
}

QString DanglingLinkText(const DanglingLink& link) {
    return QStringLiteral("定期收支“%1” %2 这一期所记的记录 (ID %3) 已不存在")
        .arg(link.name, link.occurDate)
        .arg(link.entryId);
}

}  // namespace

QStringList CheckPlanTables(Database& db) {
    QStringList problems;
    // Index 0 holds the busiDir 1 names and index 1 the busiDir 2 names; knownCategory indexes
    // with busiDir - 1.
    const QSet<QString> categories[] = {CategoriesOf(db, 1), CategoriesOf(db, 2)};
    auto knownCategory = [&categories](int busiDir, const QString& name) {
        // Other directions are not judged, which also keeps the index within 0..1; e.g. busiDir 2
        // with category "工资" is looked up in categories[1].
        return (busiDir != 1 && busiDir != 2) || categories[busiDir - 1].contains(name);
    };
    if (HasRecurringTables(db)) {
        for (const RecurringTemplate& t : RecurringTemplates(db)) {
            if (!uFinaIntf::ReadAccount(db, t.finaId))
                problems << QStringLiteral("定期收支“%1”的账户 (编号 %2) 不存在").arg(t.name).arg(t.finaId);
            if (!knownCategory(t.busiDir, t.itemName))
                problems << QStringLiteral("定期收支“%1”的科目“%2”不在%3科目中")
                                .arg(t.name, t.itemName, DirectionName(t.busiDir));
        }
        for (const DanglingLink& link : DanglingLinks(db))
            problems << DanglingLinkText(link);
    }
    if (HasBudgetTables(db)) {
        // distinct reports a category budgeted in several rows once per direction.
        Statement budgets(db, QStringLiteral("select distinct ItemName, BusiDir from dBudget order by BusiDir, ItemName"));
        while (budgets.step()) {
            const int busiDir = static_cast<int>(budgets.int64(1));
            if (!knownCategory(busiDir, budgets.text(0)))
                problems << QStringLiteral("预算的科目“%1”不在%2科目中").arg(budgets.text(0), DirectionName(busiDir));
        }
    }
    return problems;
}

QStringList RepairPlanTables(Database& db) {
    QStringList lines;
    if (!HasRecurringTables(db))
        return lines;
    const QVector<DanglingLink> links = DanglingLinks(db);
    if (links.isEmpty())
        return lines;
    // commit is reached only after every delete has run.
    Transaction tx(db);
    Statement remove(db, QStringLiteral("delete from tRecurringLink where ID=:ID"));
    for (const DanglingLink& link : links) {
        // One prepared statement serves every link; reset clears the previous run before the new
        // id is bound.
        remove.reset();
        remove.bind(":ID", link.id);
        remove.run();
        // With its link gone, the occurrence has no posted mark, hence the note that it falls due
        // again.
        lines << DanglingLinkText(link) + QStringLiteral(", 已删除这一期的记账标记, 它将重新到期");
    }
    tx.commit();
    return lines;
}

}  // namespace vestamor
