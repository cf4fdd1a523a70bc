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
    // The button that Enter presses; NoButton leaves it to the box.
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};
using BoxAnswerer = std::function<QMessageBox::StandardButton(const BoxRequest&)>;
void SetBoxAnswerer(BoxAnswerer answerer);

// "友情提示", exclamation, OK; modal over the whole program.
void WarningBox(const QString& text);
// "提示", information, OK; on top of every window.
void InfoDialog(const QString& text);
// "询问", question, Yes/No; true only for Yes. "否" is the default button: every question asks
// before something is deleted, and a hasty Enter must not delete.
bool ConfirmDialog(const QString& text);

// The box for an unexpected error that reached the event loop: "错误", critical, OK. A bare
// engine message gets its Chinese explanation in front (DescribeEngineError).
void ErrorBox(const QString& text);

// The Chinese caption of a standard button ("确定", "是", "否", "取消", ...), so that a box reads
// right whether or not Qt's own translation could be loaded; empty for buttons the program
// never shows.
QString ChineseButtonText(QMessageBox::StandardButton button);
// Gives every standard button of `box` its Chinese caption.
void UseChineseButtonTexts(QMessageBox& box);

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
