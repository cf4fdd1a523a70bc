#pragma once

#include "common/message_boxes.h"

#include <QList>

namespace vestamor::testing {

// Answers every message box while it lives: records what was shown and presses the next
// scripted button (OK, or No for a question, when the script runs out).
class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();
    void answerNext(QMessageBox::StandardButton button) { script_.append(button); }
    const QList<BoxRequest>& shown() const { return shown_; }
    QString lastText() const { return shown_.isEmpty() ? QString() : shown_.last().text; }
    void clear() { shown_.clear(); }

private:
    QList<BoxRequest> shown_;
    QList<QMessageBox::StandardButton> script_;
};

}  // namespace vestamor::testing
