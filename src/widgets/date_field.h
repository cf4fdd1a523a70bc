#pragma once

#include <QDateEdit>
#include <QString>

namespace vestamor {

// A date field that takes a date typed whole, the way people write it: "2024-01-31",
// "2024-1-31" (or with "/" or "." between), or "20240131". A plain date field edits the year,
// month and day as separate sections and turns such typing into another date; this one reads
// the whole text instead.
//
// The first digit typed replaces the date shown; Backspace or Delete edit the shown text
// instead. What was typed is read on Enter, when the field is left, or when finishTyping() is
// called; Escape while typing puts the date back. A text that is no day ("2024-02-30", "2024")
// or lies outside the field's range is refused with a message, and the field keeps its date.
// Arrow keys, the wheel and the calendar work as in any date field.
class DateField : public QDateEdit {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

    // Reads what is being typed, as leaving the field does, and says so when it is refused;
    // false only then. An action started by a key or a button that leaves the focus here (a
    // save on Ctrl+S) calls it before it reads date().
    bool finishTyping();
    // Drops what is being typed and shows the field's date again, as Escape does; for an
    // action that shows another record while the focus is still here.
    void cancelTyping();
    bool isTyping() const { return typing_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    enum class Tell { Now, Later, Never };
    void startTyping(bool replace);
    // Ends the typing and takes the typed date; false when it was refused.
    bool readTyped(Tell tell);
    // The text the field shows for the date it holds.
    QString shownText() const;
    // Shows a refusal once the event that left the field is over.
    void tellLater(const QString& text);
    void tellPending();

    bool typing_ = false;
    // A refusal waiting for the mouse button that left the field to be released.
    QString pendingRefusal_;
};

}  // namespace vestamor
