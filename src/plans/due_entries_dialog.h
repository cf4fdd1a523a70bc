#pragma once

#include "plans/recurring_due.h"

#include <QDialog>
#include <QList>
#include <QPair>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vestamor {

class LedgerSession;

// "到期收支": the occurrences of the recurring entries that are due and not yet posted or
// skipped. Each can be posted as it is or with another amount, day or account (ticked rows post
// together, in one undo step), skipped, or put off to a later day.
class DueEntriesDialog : public QDialog {
    Q_OBJECT
public:
    DueEntriesDialog(LedgerSession& session, QVector<DueOccurrence> due, QWidget* parent = nullptr);

    // What is still on the list (neither posted nor skipped).
    const QVector<DueOccurrence>& remaining() const { return due_; }
    int postedCount() const { return posted_; }

    // Asks the day an occurrence is put off to; the default asks in a small dialog.
    std::function<std::optional<QDate>(const QDate& from)> askPostponeDay;

signals:
    void entriesPosted(int count);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();
    void onCellChanged(int row, int column);
    void onPostClicked();
    void onSkipClicked();
    void onPostponeClicked();
    // Runs `handle` on the selected row (false: the user gave up) and takes the row off the list;
    // `verb` names the action in the message when no row is selected.
    void handleCurrent(const QString& verb, const std::function<bool(const DueOccurrence&)>& handle);
    int currentRow() const;

    LedgerSession& session_;
    QVector<DueOccurrence> due_;
    QVector<bool> ticked_;
    QList<QPair<QString, int>> accounts_;
    int posted_ = 0;
    bool filling_ = false;

    QTableWidget* dueGrid = nullptr;
    QLabel* dueStateLabel = nullptr;
    QPushButton* postButton = nullptr;
    QPushButton* skipButton = nullptr;
    QPushButton* postponeButton = nullptr;
    QPushButton* closeButton = nullptr;
};

}  // namespace vestamor
