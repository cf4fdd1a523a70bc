#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace vestamor::testing {

// Answers the program's own save dialog while it lives, as a user would: it waits for the dialog
// to come up, hands the file it proposes to `answer`, and saves under the path `answer` gives
// (or cancels when that is empty).
class SaveDialogAnswer {
public:
    using Answer = std::function<QString(const QString& proposedPath)>;
    explicit SaveDialogAnswer(Answer answer);
    ~SaveDialogAnswer();
    SaveDialogAnswer(const SaveDialogAnswer&) = delete;
    SaveDialogAnswer& operator=(const SaveDialogAnswer&) = delete;

    // Every path the dialog proposed, in order.
    const QStringList& proposed() const { return proposed_; }

private:
    void answerOpenDialog();

    Answer answer_;
    QStringList proposed_;
    QTimer poll_;
};

}  // namespace vestamor::testing
