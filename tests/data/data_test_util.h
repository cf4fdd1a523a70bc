#pragma once

#include "data/database.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace vestamor::testing {

// Sets (or, with a null value, removes) an environment variable for one scope.
class EnvGuard {
public:
    EnvGuard(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvGuard() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// A statement hook that fails the `nth` statement whose text contains `needle` (case
// insensitive), as the engine would, and records every statement it sees.
struct FailingHook {
    explicit FailingHook(const QString& needle = QString(), int nth = 1) : needle(needle), nth(nth) {}
    QString needle;
    int nth = 1;
    int seen = 0;
    QStringList log;

    Database::StatementHook hook() {
        return [this](const QString& sql) {
            log << sql;
            if (!needle.isEmpty() && sql.contains(needle, Qt::CaseInsensitive) && ++seen == nth)
                throw DbError(QStringLiteral("injected failure at: ") + sql);
        };
    }
};

// One column of every row of a statement, as text.
inline QStringList Column(Database& conn, const QString& sql) {
    Statement stmt(conn, sql);
    QStringList out;
    while (stmt.step())
        out << (stmt.isNull(0) ? QStringLiteral("<null>") : stmt.text(0));
    return out;
}

}  // namespace vestamor::testing
