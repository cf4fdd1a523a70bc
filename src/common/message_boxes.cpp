/*
 * Shows the program's message boxes in Chinese and passes text to the main window as events. Every
 * box goes through show. When a BoxAnswerer is installed, show hands it the request instead of
 * opening a real QMessageBox; otherwise it builds an application-modal box over the active window
 * with Chinese button texts. NotifyMainWindow needs SetNotifyTarget first; until then, or once
 * that window is destroyed, it does nothing.
 */
#include "common/message_boxes.h"

#include "common/engine_errors.h"

#include <QAbstractButton>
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
    // An installed answerer replaces the box entirely, and its answer is returned as the user's.
    if (answerer())
        return answerer()(request);
    QMessageBox box(request.icon, request.caption, request.text, request.buttons, QApplication::activeWindow());
    UseChineseButtonTexts(box);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    // Escape in a question answers it "否", as closing it does.
    if (request.buttons & QMessageBox::No)
        box.setEscapeButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlags(box.windowFlags() | extraFlags);
    // For a box of standard buttons, exec returns the chosen button's value, so the cast gives the
    // answer.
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

// No is the default and the escape answer, so only pressing 是 returns true.
bool ConfirmDialog(const QString& text) {
    return show({QStringLiteral("询问"), text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                 QMessageBox::No},
                Qt::WindowStaysOnTopHint) == QMessageBox::Yes;
}

// Engine messages get a Chinese sentence first; the program's own text passes through unchanged.
void ErrorBox(const QString& text) {
    show({QStringLiteral("错误"), DescribeEngineError(text), QMessageBox::Critical, QMessageBox::Ok}, {});
}

QString ChineseButtonText(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok:
        return QStringLiteral("确定");
    case QMessageBox::Yes:
        return QStringLiteral("是");
    case QMessageBox::No:
        return QStringLiteral("否");
    case QMessageBox::Cancel:
        return QStringLiteral("取消");
    case QMessageBox::Close:
        return QStringLiteral("关闭");
    case QMessageBox::Save:
        return QStringLiteral("保存");
    case QMessageBox::Discard:
        return QStringLiteral("放弃");
    case QMessageBox::Retry:
        return QStringLiteral("重试");
    case QMessageBox::Ignore:
        return QStringLiteral("忽略");
    case QMessageBox::Abort:
        return QStringLiteral("中止");
    case QMessageBox::YesToAll:
        return QStringLiteral("全部是");
    case QMessageBox::NoToAll:
        return QStringLiteral("全部否");
    default:
        return {};
    }
}

// Buttons that are not standard map to NoButton, get no text here, and keep their own.
void UseChineseButtonTexts(QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) {
        const QString text = ChineseButtonText(box.standardButton(button));
        if (!text.isEmpty())
            button->setText(text);
    }
}

// Registered on the first call only, so every caller gets the same type.
QEvent::Type CopyDataEvent::eventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void SetNotifyTarget(QObject* mainWindow) { notifyTarget() = mainWindow; }

void NotifyMainWindow(const QString& text) {
    QObject* target = notifyTarget();
    if (!target)
        return;
    // Sent as UTF-8 with a closing zero byte.
    QByteArray data = text.toUtf8();
    data.append('\0');
    auto deliver = [target, data] {
        CopyDataEvent event(kNotifyTextIdentifier, data);
        QCoreApplication::sendEvent(target, &event);
    };
    // On the target's thread the event is sent at once. From another thread the call waits until
    // the target's thread has handled it, so delivery is done before this returns.
    if (QThread::currentThread() == target->thread())
        deliver();
    else
        QMetaObject::invokeMethod(target, deliver, Qt::BlockingQueuedConnection);
}

}  // namespace vestamor
