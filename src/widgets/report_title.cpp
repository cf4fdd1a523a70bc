/*
 * Builds the period text a print shows and the file stem an export proposes from the report's name
 * and period.
 */
#include "widgets/report_title.h"

namespace vestamor {

QString ReportTitle::periodText() const {
    if (from.isEmpty() && to.isEmpty())
        return QString();
    if (from == to || to.isEmpty())
        return from;
    if (from.isEmpty())
        return to;
    return QStringLiteral("%1 至 %2").arg(from, to);
}

QString ReportTitle::fileStem() const {
    QStringList parts{report.trimmed()};
    if (!from.isEmpty())
        parts << from;
    if (!to.isEmpty() && to != from)
        parts << to;
    // Drops a blank report name, so the stem does not start with an underscore. When every part is
    // empty, the stem falls back to "导出".
    parts.removeAll(QString());
    QString stem = parts.join(QLatin1Char('_'));
    // Characters no file name on any desktop may hold, and line breaks, become "_".
    for (QChar& ch : stem) {
        if (ch.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(ch))
            ch = QLatin1Char('_');
    }
    return stem.isEmpty() ? QStringLiteral("导出") : stem;
}

}  // namespace vestamor
