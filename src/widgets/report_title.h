#pragma once

#include <QString>
#include <QStringList>

namespace vestamor {

// What a list is a report of: its name, its period and the filters that chose its rows. An
// export proposes a file name from it, a print shows it above the table.
struct ReportTitle {
    QString report;       // "收支查询"
    QString from;         // the period's first day, month or year as the panel shows it; may be empty
    QString to;           // its last; the same as `from` for a single day, month or year
    QStringList filters;  // "账户: 工资卡", "科目: 全部" ...

    // "2026-12-06 至 2026-12-13", "2026-12" for one period, empty without a period.
    QString periodText() const;
    // "收支查询_2026-12-06_2026-12-13", with every character a file name cannot hold replaced.
    QString fileStem() const;
};

}  // namespace vestamor
