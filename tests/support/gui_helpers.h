#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace vestamor::testing {

// Shows a window and makes it the active one, so that focus changes and key presses reach its
// controls as they do on a desktop.
inline bool ShowActive(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

}  // namespace vestamor::testing
