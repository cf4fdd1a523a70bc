#pragma once

class QCoreApplication;

namespace vestamor {

// The program speaks only Chinese, whatever the desktop's language: Qt's own texts (standard
// buttons, the edit menu of text fields, the calendar) come from Qt's Chinese translation, and
// dates and numbers that Qt formats by itself follow the Chinese locale. Returns whether Qt's
// translation was found; without it the boxes still read right, as they name their buttons
// themselves (UseChineseButtonTexts).
bool UseChineseEverywhere(QCoreApplication& app);

}  // namespace vestamor
