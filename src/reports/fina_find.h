#pragma once

#include <QString>

namespace vestamor {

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

// Reads the entries that match into the search dataset, oldest day first and within a day in
// the day's order (the order moving within a day relies on). Entries of retired accounts are found.
void OpenFinaFind(Dataset& qrFinaFind, const FindFilter& filter);
void OpenFinaFind(Dataset& qrFinaFind, int dirIndex, const QString& finaValue, const QString& from, const QString& to,
                  const QString& itemName, const QString& benifit, const QString& memo);

// The status-bar title of a drill-down: the period label, the account name when an account is
// chosen, the direction word, the beneficiary and the category when chosen.
QString FindFromStatTitle(const QString& periodLabel, const FindFilter& filter, const QString& finaName);

}  // namespace vestamor
