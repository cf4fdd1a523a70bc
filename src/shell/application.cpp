/*
 * Sets up the program's application object and runs every event delivery through DeliverGuarded.
 * DeliverGuarded catches whatever a handler throws, shows it in an error box and reports the event
 * as not handled, so the event loop keeps running.
 */
#include "shell/application.h"

#include "common/chinese_locale.h"
#include "common/engine_errors.h"
#include "common/maker.h"
#include "common/pictures.h"
#include "common/message_boxes.h"
#include "data/database.h"

#include <exception>

namespace vestamor {

VestamorApplication::VestamorApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Vestamor"));
    setApplicationVersion(kCurrentVersion);
    // The desktop finds the menu entry (and its icon) of the windows by this name.
    setDesktopFileName(QStringLiteral(VESTAMOR_APP_ID));
    setWindowIcon(ProgramIcon());
    UseChineseEverywhere(*this);
}

void ShowUnexpectedError(const QString& text) { ErrorBox(text); }

bool VestamorApplication::notify(QObject* receiver, QEvent* event) {
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}

bool DeliverGuarded(const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (const DbError& e) {
        // A DbError is shown through DescribeEngineError with its engine code and text; other
        // standard exceptions show their what() text, and anything else shows a fixed message.
        ShowUnexpectedError(DescribeEngineError(e.engineCode(), e.text()));
    } catch (const std::exception& e) {
        ShowUnexpectedError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowUnexpectedError(QStringLiteral("未知错误"));
    }
    return false;
}

}  // namespace vestamor
