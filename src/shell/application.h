#pragma once

#include <QApplication>

#include <functional>

namespace vestamor {

// The program's application object. An error thrown by any handler (a data-layer DbError, for
// instance) stops at the event loop: it is shown in a box with its text and the program goes on.
class VestamorApplication : public QApplication {
public:
    VestamorApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the text of an error that reached the event loop.
void ShowUnexpectedError(const QString& text);

// Runs one delivery of an event; an error thrown inside is shown and the delivery counts as
// not handled. VestamorApplication::notify runs every event through it.
bool DeliverGuarded(const std::function<bool()>& deliver);

}  // namespace vestamor
