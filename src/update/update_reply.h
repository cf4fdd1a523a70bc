#pragma once

#include "update/update_records.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace vestamor {

// Members of the reply's top-level object in their order, every value already read as text.
using TJsonValues = QList<QPair<QString, QString>>;

// The value of `name` (letter case ignored); empty when absent.
QString JsonValue(const TJsonValues& values, const QString& name);

// Body bytes to text: UTF-8, with a leading byte-order mark dropped.
QString DecodeReplyBody(const QByteArray& body);

// Reads a reply into `param`. False, with `param` untouched, when the text is not JSON or not an
// object naming a version as text or number (the reply is then not understood: nothing of it is
// kept or shown). A numeric version keeps its digits as sent ("1.2"); other numbers follow the
// whole-number rule of JsonNumberText.
bool ParseUpdateReply(const QString& text, TUpdateParam& param);
bool ParseJsonValues(const QString& text, TJsonValues& values);

// A JSON number's text as the nearest whole number (a half goes to the even neighbour), or
// empty text when that falls outside the 32-bit signed range. `number` must be valid JSON.
QString JsonNumberText(const QString& number);

QString ExtractTagValue(const QString& text, const QString& tag, const QString& separator);
TAdMsgRec ParseAdMsg(const QString& text);
TInstallRec ParseInstall(const QString& text);

}  // namespace vestamor
