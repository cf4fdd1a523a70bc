#include "table_changes.h"

#include <QRegularExpression>

namespace vestamor::testing {

namespace {

// Null and empty text map to different markers, so the diff tells them apart.
QString Shown(const Statement& stmt, int column) {
    if (stmt.isNull(column))
        return QStringLiteral("<null>");
    const QString text = stmt.text(column);
    return text.isEmpty() ? QStringLiteral("''") : text;
}

}  // namespace

TableChanges::TableChanges(Database& conn, const QString& table) : conn_(conn), table_(table) {
    Statement info(conn_, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table_));
    // The ID column is left out of columns_ (matched ignoring case) because it is the key of each
    // row map.
    while (info.step())
        if (info.text(1).compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
            columns_ << info.text(1);
    before_ = read();
}

QMap<int, QMap<QString, QString>> TableChanges::read() const {
    QMap<int, QMap<QString, QString>> rows;
    Statement stmt(conn_, QStringLiteral("select ID, %1 from %2").arg(columns_.join(QLatin1String(", ")), table_));
    while (stmt.step()) {
        // Column c of columns_ is result column c + 1, since column 0 is ID.
        QMap<QString, QString>& row = rows[static_cast<int>(stmt.int64(0))];
        for (int c = 0; c < columns_.size(); ++c)
            row.insert(columns_[c], Shown(stmt, c + 1));
    }
    return rows;
}

QStringList TableChanges::sinceStart() const {
    const QMap<int, QMap<QString, QString>> after = read();
    // Old and new IDs are merged and sorted so the output is in ID order. For example, before {1,
    // 2} and after {2, 5} gives 1, 2, 5, which yields "-1", a "~2" line only if row 2 changed, and
    // "+5".
    QList<int> ids = before_.keys();
    for (int id : after.keys())
        if (!before_.contains(id))
            ids << id;
    std::sort(ids.begin(), ids.end());
    QStringList changes;
    for (int id : ids) {
        if (!after.contains(id)) {
            changes << QStringLiteral("-%1").arg(id);
            continue;
        }
        QStringList parts;
        const QMap<QString, QString> now = after.value(id);
        if (!before_.contains(id)) {
            for (const QString& column : columns_)
                parts << QStringLiteral("%1=%2").arg(column, now.value(column));
            changes << QStringLiteral("+%1 %2").arg(id).arg(parts.join(QLatin1Char(' ')));
            continue;
        }
        const QMap<QString, QString> was = before_.value(id);
        for (const QString& column : columns_) {
            if (was.value(column) != now.value(column))
                parts << QStringLiteral("%1: %2 → %3").arg(column, was.value(column), now.value(column));
        }
        // A row present both times with every value equal produces no line.
        if (!parts.isEmpty())
            changes << QStringLiteral("~%1 %2").arg(id).arg(parts.join(QLatin1String("; ")));
    }
    return changes;
}

TableWrites::TableWrites(Database& conn, const QString& table) : conn_(conn) {
    // The table's name as a word after the statement's first words, so that dFinaInfo is not
    // found in a statement about tFinaDetail's FinaID.
    const QRegularExpression write(
        QStringLiteral("^\\s*(INSERT\\s+INTO|UPDATE|DELETE\\s+FROM)\\s+\"?%1\\b").arg(QRegularExpression::escape(table)),
        QRegularExpression::CaseInsensitiveOption);
    // The lambda captures this, so the hook must not outlive the object; the destructor sets it
    // back to null. The first word of the matched verb, upper-cased, is recorded: "insert into"
    // gives INSERT.
    conn_.setStatementHook([this, write](const QString& sql) {
        const QRegularExpressionMatch match = write.match(sql);
        if (match.hasMatch())
            seen_ << match.captured(1).split(QRegularExpression(QStringLiteral("\\s+"))).first().toUpper();
    });
}

TableWrites::~TableWrites() { conn_.setStatementHook(nullptr); }

}  // namespace vestamor::testing
