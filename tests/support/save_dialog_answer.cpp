#include "save_dialog_answer.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace vestamor::testing {

SaveDialogAnswer::SaveDialogAnswer(Answer answer) : answer_(std::move(answer)) {
    poll_.setInterval(5);
    QObject::connect(&poll_, &QTimer::timeout, [this] { answerOpenDialog(); });
    poll_.start();
}

SaveDialogAnswer::~SaveDialogAnswer() { poll_.stop(); }

void SaveDialogAnswer::answerOpenDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (!dialog || !dialog->isVisible() || dialog->acceptMode() != QFileDialog::AcceptSave)
            continue;
        const QString proposed = dialog->selectedFiles().value(0);
        proposed_ << proposed;
        const QString chosen = answer_ ? answer_(proposed) : QString();
        if (chosen.isEmpty()) {
            dialog->reject();
            return;
        }
        // What typing the name and pressing 保存 leaves behind, without the question a real
        // dialog asks before it replaces a file (the tests that replace files say so themselves).
        dialog->selectFile(chosen);
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        return;
    }
}

}  // namespace vestamor::testing
