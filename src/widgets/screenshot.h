#pragma once

#include <QString>

class QWidget;

namespace vestamor {

// Writes what `widget` shows as a PNG picture; false when the file cannot be written.
bool SaveWidgetScreenshot(QWidget* widget, const QString& path);

}  // namespace vestamor
