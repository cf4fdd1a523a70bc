#pragma once

#include <QString>

#include <ostream>

// Failures show the text itself rather than its UTF-16 code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
