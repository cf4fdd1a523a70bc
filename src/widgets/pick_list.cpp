#include "widgets/pick_list.h"

#include "data/dataset.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>

namespace vestamor {

PickList::PickList(Mode mode, QWidget* parent) : QComboBox(parent), mode_(mode) {
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, [this](int index) { reportPick(itemValue(index)); });
    // Installed after the list's own pop-up filter, so it sees the pop-up's keys first.
    view()->installEventFilter(this);
}

bool PickList::eventFilter(QObject* watched, QEvent* event) {
    // The open list closes itself on Escape but lets the key go on as unclaimed, so that an
    // Escape shortcut of the window around it (the editor's cancel) fired as well and threw away
    // what had been typed. Escape in an open list only closes the list.
    if (watched == view() && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel) && view()->isVisible()) {
        hidePopup();
        event->accept();
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

PickList::~PickList() { detach(); }

void PickList::detach() {
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    dataset_ = nullptr;
    field_.clear();
}

void PickList::bindTo(Dataset* dataset, const QString& field) {
    detach();
    if (!dataset)
        return;
    dataset_ = dataset;
    field_ = field;
    connections_ << connect(dataset, &Dataset::fieldChanged, this, [this](const QString& name) {
        if (name.compare(field_, Qt::CaseInsensitive) == 0)
            followField();
    });
    connections_ << connect(dataset, &Dataset::afterScroll, this, &PickList::followField);
    connections_ << connect(dataset, &Dataset::rowsReset, this, &PickList::followField);
    connections_ << connect(dataset, &Dataset::afterOpen, this, &PickList::followField);
    // A cancelled edit puts the old value back without a field change.
    connections_ << connect(dataset, &Dataset::rowChanged, this, &PickList::followField);
    followField();
}

void PickList::setAcceptsTypedText(bool on) {
    if (on == isEditable())
        return;
    setEditable(on);
    if (on) {
        // Every keystroke is reported, so a save without leaving the list keeps the name.
        connect(lineEdit(), &QLineEdit::textEdited, this, &PickList::reportPick);
    }
}

void PickList::setMaxTextLength(int length) {
    maxTextLength_ = length;
    if (isEditable())
        lineEdit()->setMaxLength(length > 0 ? qMax(length, static_cast<int>(currentText().size())) : 32767);
}

void PickList::addPickItem(const QString& text, const QVariant& value) { addItem(text, value); }

void PickList::insertPickItem(int index, const QString& text, const QVariant& value) {
    insertItem(index, text, value);
}

QString PickList::itemValue(int index) const {
    if (index < 0 || index >= count())
        return QString();
    const QVariant data = itemData(index);
    return data.isValid() ? data.toString() : itemText(index);
}

QStringList PickList::itemTexts() const {
    QStringList texts;
    for (int i = 0; i < count(); ++i)
        texts << itemText(i);
    return texts;
}

QStringList PickList::itemValues() const {
    QStringList values;
    for (int i = 0; i < count(); ++i)
        values << itemValue(i);
    return values;
}

QString PickList::value() const {
    if (isEditable())
        return currentText();
    return itemValue(currentIndex());
}

void PickList::selectValue(const QString& value) {
    if (isEditable() && maxTextLength_ > 0)
        lineEdit()->setMaxLength(qMax(maxTextLength_, static_cast<int>(value.size())));
    for (int i = 0; i < count(); ++i) {
        if (itemValue(i) == value) {
            setCurrentIndex(i);
            return;
        }
    }
    setCurrentIndex(-1);
    if (isEditable())
        setEditText(value);
}

void PickList::followField() {
    if (following_ || !dataset_ || field_.isEmpty() || !dataset_->isOpen() || dataset_->isEmpty() ||
        !dataset_->hasField(field_))
        return;
    following_ = true;
    const QVariant v = dataset_->value(field_);
    selectValue(v.isNull() ? QString() : v.toString());
    following_ = false;
}

void PickList::showValue(const QString& value) {
    if (following_)
        return;
    following_ = true;
    selectValue(value);
    following_ = false;
}

void PickList::reportPick(const QString& value) {
    if (following_)
        return;
    following_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{following_};
    emit valuePicked(value);
    if (dataset_ && !field_.isEmpty() && dataset_->isOpen() && !dataset_->isEmpty())
        dataset_->setValue(field_, value);
}

namespace {

// Picks the first item and, on a bound list whose record is new, gives the record that item.
// A record that is being edited keeps its own value, which the list then shows.
void FinishFill(PickList* list) {
    if (list->count() == 0)
        return;
    list->setCurrentIndex(0);
    Dataset* ds = list->boundDataset();
    if (list->isFilter() || !ds || !ds->isOpen() || ds->isEmpty())
        return;
    if (ds->state() == DatasetState::Insert)
        ds->setValue(list->boundField(), list->itemValue(0));
    else
        list->followField();
}

}  // namespace

void FillPickList(PickList* list, const PickItems& choices) {
    list->clearItems();
    if (list->isFilter())
        list->addPickItem(choices.all.text, choices.all.value);
    for (const PickItem& item : choices.items)
        list->addPickItem(item.text, item.value);
    FinishFill(list);
}

void FillPickList(PickList* list, const std::optional<PickItems>& choices) {
    if (choices)
        FillPickList(list, *choices);
}

}  // namespace vestamor
