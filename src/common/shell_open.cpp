/*
 * Opens only http or https addresses that have a host, parsed strictly after trimming blanks; true
 * means the address was handed to the desktop, not that a browser opened it.
 */
#include "common/shell_open.h"

#include <QDesktopServices>
#include <QUrl>

namespace vestamor {

bool IsWebAddress(const QString& target) {
    const QUrl url(target.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool ShellOpen(const QString& target) {
    if (!IsWebAddress(target))
        return false;
    QDesktopServices::openUrl(QUrl(target.trimmed(), QUrl::StrictMode));
    return true;
}

}  // namespace vestamor
