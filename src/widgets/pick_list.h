#pragma once

#include "common/pick_items.h"

#include <QComboBox>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace vestamor {

class Dataset;

// A drop-down list of items that each carry a value. A bound list holds a value of something
// else: attached to one field of a dataset, choosing an item writes its value into the field,
// and a change of the field from elsewhere (another record, a reload, code that sets it) moves
// the selection; attached to nothing, its owner shows the value with showValue() and keeps what
// the user picks from valuePicked(). A filter list starts with "全部", which the search reads as
// no condition.
class PickList : public QComboBox {
    Q_OBJECT
public:
    enum class Mode { Bound, Filter };

    explicit PickList(Mode mode = Mode::Bound, QWidget* parent = nullptr);
    ~PickList() override;

    Mode mode() const { return mode_; }
    bool isFilter() const { return mode_ == Mode::Filter; }

    // Attaches a bound list to `field` of `dataset` (nullptr detaches).
    void bindTo(Dataset* dataset, const QString& field);
    Dataset* boundDataset() const { return dataset_; }
    const QString& boundField() const { return field_; }

    // Lets the user type a name that is not among the items; the typed text is the value.
    void setAcceptsTypedText(bool on);
    bool acceptsTypedText() const { return isEditable(); }
    // Typing stops at `length` characters (0: no limit). A longer value from the field is still
    // shown whole, so that showing it never cuts it.
    void setMaxTextLength(int length);

    // Items. An item added without a value reads its text as its value.
    void clearItems() { clear(); }
    void addPickItem(const QString& text, const QVariant& value = QVariant());
    void insertPickItem(int index, const QString& text, const QVariant& value = QVariant());
    QString itemValue(int index) const;
    QStringList itemTexts() const;
    QStringList itemValues() const;

    // The value of the selected item (the typed text where typing is accepted); empty when
    // nothing is selected.
    QString value() const;
    // Selects the item whose value is `value`; where typing is accepted an unknown value is
    // shown as typed text, otherwise nothing is selected.
    void selectValue(const QString& value);

    // Shows the bound field's current value.
    void followField();
    // Shows `value` as the one held elsewhere, like followField() without a dataset. While the
    // list is reporting the user's own pick the call is left out: the list already shows it,
    // and showing it again would move the cursor of a name being typed.
    void showValue(const QString& value);

signals:
    // The user chose an item, or typed a name where typing is accepted: the value now held.
    void valuePicked(const QString& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reportPick(const QString& value);
    void detach();

    Mode mode_;
    QPointer<Dataset> dataset_;
    QString field_;
    QList<QMetaObject::Connection> connections_;
    bool following_ = false;
    int maxTextLength_ = 0;
};

// Fills `list` with `choices`: a filter list gets their "全部" item first. The first item is
// selected; a list bound to a dataset whose record is new gives the record that item's value, a
// record being edited keeps its own value, which the list then shows. A list attached to nothing
// leaves both to its owner.
void FillPickList(PickList* list, const PickItems& choices);
// As above; nothing leaves the list as it is.
void FillPickList(PickList* list, const std::optional<PickItems>& choices);

}  // namespace vestamor
