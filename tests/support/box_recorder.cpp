/*
 * Installs a message-box answerer for the recorder's lifetime that logs each request and replies
 * from the script, removing it when destroyed.
 */
#include "box_recorder.h"

namespace vestamor::testing {

BoxRecorder::BoxRecorder() {
    SetBoxAnswerer([this](const BoxRequest& request) {
        shown_.append(request);
        if (!script_.isEmpty())
            return script_.takeFirst();
        return (request.buttons & QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
    });
}

BoxRecorder::~BoxRecorder() { SetBoxAnswerer(nullptr); }

}  // namespace vestamor::testing
