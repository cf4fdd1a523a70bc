#include "common/message_boxes.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

namespace vestamor {

namespace {

BoxAnswerer& answerer() {
    static BoxAnswerer instance;
    return instance;
}

QPointer<QObject>& notifyTarget() {
    static QPointer<QObject> target;
    return target;
}

QMessageBox::StandardButton show(BoxRequest request, Qt::WindowFlags extraFlags) {
    // Texts are written with Windows line breaks in places; a box shows them as lines either way.
    request.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (answerer())
        return answerer()(request);
    QMessageBox box(request.icon, request.caption, request.text, request.buttons, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlags(box.windowFlags() | extraFlags);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void SetBoxAnswerer(BoxAnswerer newAnswerer) { answerer() = std::move(newAnswerer); }

void WarningBox(const QString& text) {
    show({QStringLiteral("友情提示"), text, QMessageBox::Warning, QMessageBox::Ok}, {});
}

void InfoDialog(const QString& text) {
    show({QStringLiteral("提示"), text, QMessageBox::Information, QMessageBox::Ok}, Qt::WindowStaysOnTopHint);
}

bool ConfirmDialog(const QString& text) {
    return show({QStringLiteral("询问"), text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
                Qt::WindowStaysOnTopHint) == QMessageBox::Yes;
}

void ErrorBox(const QString& text) {
    show({QStringLiteral("错误"), text, QMessageBox::Critical, QMessageBox::Ok}, {});
}

QEvent::Type CopyDataEvent::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void SetNotifyTarget(QObject* mainWindow) { notifyTarget() = mainWindow; }

void NotifyMainWindow(const QString& text) {
    QObject* target = notifyTarget();
    if (!target)
        return;
    QByteArray data = text.toUtf8();
    data.append('\0');
    auto deliver = [target, data] {
        CopyDataEvent event(kNotifyTextIdentifier, data);
        QCoreApplication::sendEvent(target, &event);
    };
    if (QThread::currentThread() == target->thread())
        deliver();
    else
        QMetaObject::invokeMethod(target, deliver, Qt::BlockingQueuedConnection);
}

}  // namespace vestamor
