/*
 * Saves what a widget currently shows as a PNG file, first creating the folder the file goes in.
 */
#include "widgets/screenshot.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

namespace vestamor {

bool SaveWidgetScreenshot(QWidget* widget, const QString& path) {
    if (!widget)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return widget->grab().save(path, "PNG");
}

}  // namespace vestamor
