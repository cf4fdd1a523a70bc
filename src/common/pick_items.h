#pragma once

#include <QList>
#include <QString>

namespace vestamor {

// One choice of a drop-down list: what it shows and the value it stands for.
struct PickItem {
    QString text;
    QString value;
};

// The choices of a drop-down list, read from the ledger, and the choice a filter list puts
// before them to mean "no condition".
struct PickItems {
    QList<PickItem> items;
    PickItem all;
};

// The text of the first item of every filter list.
inline const QString kAllItemText = QStringLiteral("全部");

}  // namespace vestamor
