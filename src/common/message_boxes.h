#pragma once

#include <QEvent>
#include <QMessageBox>
#include <QString>

#include <functional>

class QObject;

namespace vestamor {

// Every box the program shows goes through these. Tests install an answerer, which sees what
// would be shown and picks the button, so no person has to be there.
struct BoxRequest {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};
using BoxAnswerer = std::function<QMessageBox::StandardButton(const BoxRequest&)>;
void SetBoxAnswerer(BoxAnswerer answerer);

// "友情提示", exclamation, OK; modal over the whole program.
void WarningBox(const QString& text);
// "提示", information, OK; on top of every window.
void InfoDialog(const QString& text);
// "询问", question, Yes/No; true only for Yes.
bool ConfirmDialog(const QString& text);

// The box for an unexpected error that reached the event loop: "错误", critical, OK.
void ErrorBox(const QString& text);

// The in-process copy-data message: an identifier and bytes (a zero-terminated text for 8200).
inline constexpr int kNotifyTextIdentifier = 8200;
class CopyDataEvent : public QEvent {
public:
    static QEvent::Type eventType();
    CopyDataEvent(int identifier, QByteArray data)
        : QEvent(eventType()), identifier_(identifier), data_(std::move(data)) {}
    int identifier() const { return identifier_; }
    const QByteArray& data() const { return data_; }

private:
    int identifier_;
    QByteArray data_;
};

// The main window registers itself as the receiver of NotifyMainWindow.
void SetNotifyTarget(QObject* mainWindow);
// Hands `text` to the main window, which shows it in InfoDialog; returns when that dialog is
// closed. Callable from any thread; the dialog is always shown by the interface thread.
void NotifyMainWindow(const QString& text);

}  // namespace vestamor
