#pragma once

#include <QIcon>
#include <QPixmap>

namespace vestamor {

// The program's own small pictures, drawn at run time so that no image file has to ship.
QPixmap LedgerBookPicture(QSize size);

// The program's icon (an open ledger with a coin), in every size the desktop menu has: the
// windows carry the same picture as the menu entry.
QIcon ProgramIcon();

// The small pictures of the panels' tool buttons.
enum class PictureKind { Plus, Minus, ArrowUp, ArrowDown, ArrowLeft, ArrowRight };
QIcon ButtonPicture(PictureKind kind, int size = 16);

}  // namespace vestamor
