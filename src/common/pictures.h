#pragma once

#include <QPixmap>

namespace vestamor {

// The program's own small pictures, drawn at run time so that no image file has to ship.
QPixmap LedgerBookPicture(QSize size);

}  // namespace vestamor
