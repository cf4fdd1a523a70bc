#pragma once

#include "common/money.h"
#include "plans/recurring_rule.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>

namespace vestamor {

class Database;

// A recurring entry (rent, a phone bill, a salary) kept as a template in a table of its own
// beside the entries; its occurrences are posted through the ledger session and linked to the
// entries they became, so that none is posted twice.

enum class RecurMode {
    Remind = 1,  // 提醒: listed for the household, which posts it (a bill may have no fixed amount)
    Auto = 2,    // 自动: posted by itself on its day
};

inline constexpr int kDefaultAheadDays = 3;

struct RecurringTemplate {
    int id = 0;  // 0: not stored yet
    QString name;
    int finaId = 0;
    int busiDir = 1;    // 1 支出, 2 收入
    Money occurAmt;     // zero only in 提醒 mode: a bill whose amount is known when it comes
    QString itemName;
    QString benifit;
    QString dutyMan;
    QString myMemo;
    RecurRule rule;
    RecurMode mode = RecurMode::Remind;
    int aheadDays = kDefaultAheadDays;  // 提醒 lists an occurrence this many days before its day
    bool active = true;
    // The day the template was last saved: an occurrence before the last run of the due list is
    // still listed when the template was saved since (its past was never listed).
    QDate savedOn;

    bool operator==(const RecurringTemplate&) const = default;
};

// The tables: templates, the link of each occurrence to the entry it became (or 0 when the
// household skipped it), the days occurrences were put off to, and the due list's last run.
void EnsureRecurringTables(Database& db);
// Whether a template has ever been saved in this file; every read below answers "nothing"
// without writing when it has not.
bool HasRecurringTables(Database& db);

inline const QString kRecurringLinkTable = QStringLiteral("tRecurringLink");
QStringList RecurringLinkColumns();

// Why `t` cannot be stored, in Chinese; empty when it can. Reads the account.
QString TemplateProblem(Database& db, const RecurringTemplate& t);
// Stores a new template (id 0) or replaces stored template `t.id`, in one transaction; returns
// its ID. DbError with TemplateProblem's reason and nothing written when it is refused. The
// stored savedOn is `today`.
int SaveRecurring(Database& db, const RecurringTemplate& t, const QDate& today = QDate::currentDate());
// Switches a template on or off without judging it again (a template whose account was retired
// can still be switched off).
void SetRecurringActive(Database& db, int id, bool active);
// Deletes a template and the days its occurrences were put off to; the links of what it posted
// stay with the entries.
void DeleteRecurring(Database& db, int id);

std::optional<RecurringTemplate> ReadRecurring(Database& db, int id);
// Every template, by name.
QVector<RecurringTemplate> RecurringTemplates(Database& db);

// The day the due list was last handled; invalid when never.
QDate RecurringLastRun(Database& db);
void SetRecurringLastRun(Database& db, const QDate& day);

}  // namespace vestamor
