/*
 * Takes only text from a paste or drop, cut to the room the length limit leaves, so a source
 * without text inserts nothing.
 */
#include "widgets/plain_text_field.h"

#include <QMimeData>
#include <QTextCursor>

namespace vestamor {

PlainTextField::PlainTextField(QWidget* parent) : QPlainTextEdit(parent) {}

bool PlainTextField::canInsertFromMimeData(const QMimeData* source) const {
    return source && source->hasText();
}

void PlainTextField::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText())
        return;
    QString text = source->text();
    if (maxLength_ > 0) {
        const QTextCursor cursor = textCursor();
        // The selection is replaced by the paste, so its characters count as room: 10 held, 4 of
        // them selected, and a limit of 12 leave room for 6.
        const qsizetype kept = toPlainText().size() - (cursor.selectionEnd() - cursor.selectionStart());
        const qsizetype room = std::max<qsizetype>(0, maxLength_ - kept);
        if (text.size() > room) {
            // Never between the two halves of a character outside the basic plane.
            qsizetype cut = room;
            if (cut > 0 && text.at(cut - 1).isHighSurrogate())
                --cut;
            text.truncate(cut);
        }
    }
    // A text cut to nothing, as in a full field, inserts nothing.
    if (!text.isEmpty())
        insertPlainText(text);
}

}  // namespace vestamor
