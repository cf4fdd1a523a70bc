#pragma once

#include "common/money.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

namespace vestamor {

class Database;
class Dataset;

// The search panel's direction index: 0 expense, 1 income, 2 both.
enum FindDir { FindOut = 0, FindIn = 1, FindAll = 2 };

// What a search looks for. An account of "0" and a category or beneficiary of "全部" leave that
// condition out, as does an empty memo text. Every value is bound, never written into the
// statement: a quote is searched for like any other character, while "%" and "_" in the memo text
// keep their wildcard meaning.
struct FindFilter {
    int dirIndex = FindOut;
    QString finaValue = QStringLiteral("0");
    QString from;  // "yyyy-MM-dd", included
    QString to;    // "yyyy-MM-dd", included
    QString itemName = QStringLiteral("全部");
    QString benifit = QStringLiteral("全部");
    QString memo;
};

// How many rows the search list reads at a time: a few screens; the first page is about one (the
// view asks for more while its last row shows), so that a rare memo shows its first matches
// without waiting for a few screens of them.
inline constexpr int kFindPageSize = 200;
inline constexpr int kFindFirstPageSize = 30;

// Opens the search dataset on the entries that match, oldest day first and within a day in the
// day's order (the order moving within a day relies on; the entry's ID settles a tie that only a
// damaged file has). Entries of retired accounts are found. The dataset is paged: it reads
// `pageSize` rows at a time, each page starting after the last row read (day, place in the day,
// ID), so a page costs the same at the end of twenty years as at their start.
void OpenFinaFind(Dataset& qrFinaFind, const FindFilter& filter, int pageSize = kFindPageSize,
                  int firstPageSize = kFindFirstPageSize);
void OpenFinaFind(Dataset& qrFinaFind, int dirIndex, const QString& finaValue, const QString& from, const QString& to,
                  const QString& itemName, const QString& benifit, const QString& memo);

// The count and the amount sums of everything a search finds, from one aggregate statement over
// the same filter: the footer of a list that holds only the rows looked at.
struct FindTotals {
    int count = 0;
    Money outAmt;
    Money inAmt;
};
FindTotals ReadFindTotals(Database& db, const FindFilter& filter);
// Hands the totals to the search dataset, which shows them in its footer.
void SetFindTotals(Dataset& qrFinaFind, const FindTotals& totals);

// The fields of a found row as ForEachFoundRow passes them, in the list's column order.
QStringList FoundRowFields();
// Passes every row the search finds to `row`, in the list's order, a page at a time on statements
// of its own, so memory stays the same for a million rows and a save waits at most for one page;
// `row` returns false to stop.
void ForEachFoundRow(Database& db, const FindFilter& filter, const std::function<bool(const QVector<QVariant>&)>& row);

// The same rows handed out one at a time on request (for an export that pulls its rows): a page
// is read when the one before is used up.
class FoundRowReader {
public:
    FoundRowReader(Database& db, const FindFilter& filter);
    // The next row in the list's order, its fields as FoundRowFields() names them; false at the end.
    bool next(QVector<QVariant>& row);

private:
    Database& db_;
    FindFilter filter_;
    QVector<QVector<QVariant>> page_;
    int used_ = 0;
    bool started_ = false;
    bool lastPage_ = false;
};

// The status-bar title of a drill-down: the period label, the account name when an account is
// chosen, the direction word, the beneficiary and the category when chosen.
QString FindFromStatTitle(const QString& periodLabel, const FindFilter& filter, const QString& finaName);

}  // namespace vestamor
