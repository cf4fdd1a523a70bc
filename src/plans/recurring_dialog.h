#pragma once

#include "plans/recurring_store.h"

#include <QDialog>
#include <QList>
#include <QPair>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace vestamor {

class Database;

// "定期收支": the templates of the recurring entries (rent, salary, the phone bill), each with its
// rule and whether it reminds (提醒, the default) or posts by itself (自动). A template is saved
// whole or refused with the reason; nothing half-written.
class RecurringDialog : public QDialog {
    Q_OBJECT
public:
    explicit RecurringDialog(Database& db, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reloadList(int selectId);
    void showTemplate(const RecurringTemplate& t);
    RecurringTemplate typedTemplate() const;
    void onSaveClicked();
    void onDeleteClicked();
    void onNewClicked();
    void followUnit();
    void refillCategories();

    Database& db_;
    QVector<RecurringTemplate> templates_;
    int editingId_ = 0;
    QList<QPair<QString, int>> accounts_;

    QListWidget* templateList = nullptr;
    QLineEdit* nameEdit = nullptr;
    QButtonGroup* directionGroup = nullptr;
    QLineEdit* amountEdit = nullptr;
    QComboBox* accountCombo = nullptr;
    QComboBox* categoryCombo = nullptr;
    QComboBox* beneficiaryCombo = nullptr;
    QComboBox* handlerCombo = nullptr;
    QLineEdit* memoEdit = nullptr;
    QSpinBox* everySpin = nullptr;
    QComboBox* unitCombo = nullptr;
    QComboBox* monthDayCombo = nullptr;
    QDateEdit* firstDateEdit = nullptr;
    QComboBox* endCombo = nullptr;
    QDateEdit* endDateEdit = nullptr;
    QSpinBox* countSpin = nullptr;
    QComboBox* modeCombo = nullptr;
    QSpinBox* aheadSpin = nullptr;
    QCheckBox* activeCheck = nullptr;
};

}  // namespace vestamor
