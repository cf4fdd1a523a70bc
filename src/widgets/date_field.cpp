#include "widgets/date_field.h"

#include "common/message_boxes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

#include <utility>

namespace vestamor {

namespace {

enum class Reading { Day, NoSuchDay, NotADate };

struct TypedDate {
    Reading reading = Reading::NotADate;
    QDate day;
};

// "2024-1-31" with one kind of separator throughout ("-", "/" or "."), or "20240131". A year
// is always written whole: "24-1-31" could be any century.
TypedDate ReadTypedDate(const QString& text) {
    static const QRegularExpression separated(QStringLiteral("^([0-9]{4})([-/.])([0-9]{1,2})\\2([0-9]{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})$"));
    int year = 0;
    int month = 0;
    int day = 0;
    if (const QRegularExpressionMatch m = separated.match(text); m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(3).toInt();
        day = m.captured(4).toInt();
    } else if (const QRegularExpressionMatch c = compact.match(text); c.hasMatch()) {
        year = c.captured(1).toInt();
        month = c.captured(2).toInt();
        day = c.captured(3).toInt();
    } else {
        return {};
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return {Reading::NoSuchDay, {}};
    return {Reading::Day, date};
}

QString DayText(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

bool EndsTyping(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

}  // namespace

DateField::DateField(QWidget* parent) : QDateEdit(parent) {
    // A date set from outside (the calendar, the wheel, the record shown) ends the typing: the
    // field shows that date now.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!typing_)
            return;
        typing_ = false;
        lineEdit()->blockSignals(false);
    });
}

bool DateField::finishTyping() { return readTyped(Tell::Now); }

bool DateField::event(QEvent* event) {
    // Enter and Escape while typing belong to the field: they read or drop what was typed
    // before any shortcut of the window (save, cancel) sees them.
    if (event->type() == QEvent::ShortcutOverride && typing_ && EndsTyping(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QDateEdit::event(event);
}

void DateField::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (typing_) {
        switch (key) {
        case Qt::Key_Escape:
            cancelTyping();
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Enter goes on to the window once the date is taken; a step starts from it.
            if (!readTyped(Tell::Now)) {
                event->accept();
                return;
            }
            QDateEdit::keyPressEvent(event);
            return;
        default:
            // Plain text editing: the date sections would jump the cursor and re-read the
            // half-typed text at every key.
            QAbstractSpinBox::keyPressEvent(event);
            return;
        }
    }
    const bool plain = !isReadOnly() && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    const QString text = event->text();
    const bool digit = plain && text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
    const bool erase = plain && (key == Qt::Key_Backspace || key == Qt::Key_Delete);
    if (digit || erase) {
        startTyping(digit);
        QAbstractSpinBox::keyPressEvent(event);
        return;
    }
    QDateEdit::keyPressEvent(event);
}

bool DateField::focusNextPrevChild(bool next) {
    // Tab leaves the field; a date is typed whole, not section by section.
    return QWidget::focusNextPrevChild(next);
}

void DateField::focusOutEvent(QFocusEvent* event) {
    // The field's own calendar or menu takes the focus for a moment: the typed date is taken
    // if it is one, and otherwise dropped without a box over the pop-up.
    readTyped(event->reason() == Qt::PopupFocusReason ? Tell::Never : Tell::Later);
    QDateEdit::focusOutEvent(event);
}

QValidator::State DateField::validate(QString& input, int& pos) const {
    if (!typing_)
        return QDateEdit::validate(input, pos);
    // Only what a date is written with; it is read as a whole when the typing ends.
    static const QRegularExpression typable(QStringLiteral("^[0-9/.\\-]{0,10}$"));
    return typable.match(input).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

void DateField::fixup(QString& input) const {
    if (!typing_)
        QDateEdit::fixup(input);
}

void DateField::startTyping(bool replace) {
    typing_ = true;
    // The field's sections follow the text and the cursor through these signals; while typing
    // they would re-read every half-typed text and put the old date back.
    lineEdit()->blockSignals(true);
    if (replace)
        lineEdit()->selectAll();
}

void DateField::cancelTyping() {
    if (!typing_)
        return;
    typing_ = false;
    lineEdit()->blockSignals(false);
    // The same date again: no change is signalled, but the text is shown anew.
    setDate(date());
}

QString DateField::shownText() const {
    if (date() == minimumDate() && !specialValueText().isEmpty())
        return specialValueText();
    return textFromDateTime(dateTime());
}

bool DateField::readTyped(Tell tell) {
    if (!typing_)
        return true;
    const QString text = lineEdit()->text();
    const QString typed = text.trimmed();
    if (typed.isEmpty() || text == shownText()) {
        cancelTyping();
        return true;
    }
    const TypedDate read = ReadTypedDate(typed);
    const bool blankIsLeast = !specialValueText().isEmpty();
    const QDate least = blankIsLeast ? minimumDate().addDays(1) : minimumDate();
    QString refusal;
    if (read.reading == Reading::NotADate)
        refusal = QStringLiteral("“%1”不是日期, 请按 2024-01-31、2024-1-31 或 20240131 的样子输入。").arg(typed);
    else if (read.reading == Reading::NoSuchDay)
        refusal = QStringLiteral("日期“%1”不存在, 请重新输入。").arg(typed);
    else if (read.day < least || read.day > maximumDate())
        refusal = QStringLiteral("日期“%1”超出了可以输入的范围(%2 至 %3)。")
                      .arg(typed, DayText(least), DayText(maximumDate()));
    if (!refusal.isEmpty()) {
        cancelTyping();
        if (tell == Tell::Now)
            WarningBox(refusal);
        else if (tell == Tell::Later)
            tellLater(refusal);
        return false;
    }
    typing_ = false;
    lineEdit()->blockSignals(false);
    // The same date typed again changes nothing, but shows as the field writes it.
    setDate(read.day);
    return true;
}

void DateField::tellLater(const QString& text) {
    // The field is being left: the box waits until what took the focus has had its event.
    pendingRefusal_ = text;
    QMetaObject::invokeMethod(this, &DateField::tellPending, Qt::QueuedConnection);
}

void DateField::tellPending() {
    if (pendingRefusal_.isEmpty())
        return;
    // A box opened while a mouse button is held would swallow its release, and the button
    // clicked would stay pressed: the box waits for the release.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        qApp->installEventFilter(this);
        return;
    }
    WarningBox(std::exchange(pendingRefusal_, QString()));
}

bool DateField::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && QGuiApplication::mouseButtons() == Qt::NoButton) {
        qApp->removeEventFilter(this);
        QMetaObject::invokeMethod(this, &DateField::tellPending, Qt::QueuedConnection);
    }
    return QDateEdit::eventFilter(watched, event);
}

}  // namespace vestamor
