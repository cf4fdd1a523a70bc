#pragma once

#include <QIcon>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QRadioButton;

namespace vestamor {

class DateField;

// A row of radio buttons read as one choice by index, like a radio group of the old forms.
class RadioGroup : public QWidget {
    Q_OBJECT
public:
    explicit RadioGroup(const QStringList& items, QWidget* parent = nullptr);

    int itemIndex() const;
    // Selects without emitting clicked().
    void setItemIndex(int index);
    int count() const { return static_cast<int>(buttons_.size()); }
    QRadioButton* button(int index) const { return buttons_.value(index); }

Q_SIGNALS:
    // The user chose an item (also when it was already chosen).
    void clicked(int index);

private:
    QButtonGroup* group_;
    QList<QRadioButton*> buttons_;
};

// A date selector of the report panels: a calendar pop-up, the ISO day format, and a date
// typed whole as people write it (DateField).
DateField* MakeDateEdit(const char* name, QWidget* parent);

// The search button's magnifying glass, drawn at run time.
QIcon MagnifierPicture(int size = 32);

}  // namespace vestamor
