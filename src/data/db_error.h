#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace vestamor {

// An error of the data engine, carrying the engine's own message and, when the engine raised it,
// its result code. Handlers let it reach the event loop, where it is shown in a box and the
// program goes on.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, int engineCode = 0)
        : std::runtime_error(message.toStdString()), engineCode_(engineCode) {}
    DbError(const QString& message, QByteArray serverState)
        : std::runtime_error(message.toStdString()), serverState_(std::move(serverState)) {}
    QString text() const { return QString::fromStdString(what()); }
    // The engine's result code (extended where the engine gave one); 0 for the program's own errors
    // and for the server's.
    int engineCode() const { return engineCode_; }
    // The server's five-character SQLSTATE ("40001"); empty for the file's errors and our own.
    const QByteArray& serverState() const { return serverState_; }

private:
    int engineCode_ = 0;
    QByteArray serverState_;
};

// How a result value is stored: the file's storage classes, which a server's values are read as
// (integers, booleans and whole numerics as Integer; other numbers as Float; the rest as Text).
enum class StoredType { Null, Integer, Float, Text };

}  // namespace vestamor
