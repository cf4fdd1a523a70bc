#pragma once

#include <QString>

namespace vestamor {

// What the ledger engine's English messages mean to the user. An engine failure shown as it
// comes ("database is locked") tells a household neither what happened nor what to do, so every
// box that shows one puts a Chinese sentence first and keeps the engine's text in brackets for
// whoever has to look into it.

// The sentence for an engine result code (primary or extended); empty when the code means
// success or is not the engine's.
QString EngineErrorSentence(int code);

// The code that a bare engine message stands for, for messages that reach a box without their
// code; 0 when the text is not one of the engine's.
int EngineCodeFromText(const QString& engineText);

// "<sentence> (<engine text>)". A code of 0 is looked up from the text; a text the engine did not
// write (the program's own Chinese messages) comes back unchanged.
QString DescribeEngineError(int code, const QString& engineText);
QString DescribeEngineError(const QString& engineText);

}  // namespace vestamor
