/*
 * Offers, once per ledger, to make a ledger's files readable by their owner alone. It returns at
 * once when no caller question was given or no file is open to others. Otherwise it keeps the
 * canonical paths already asked about in the user's settings, puts the question through `ask`, and
 * returns the message to show the user.
 */
#include "shell/private_ledger_notice.h"

#include "data/ledger_privacy.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace vestamor {

namespace {

constexpr char kAskedKey[] = "Privacy/askedAbout";

// canonicalFilePath is empty for a path that does not exist, so the absolute path stands in; links
// and ".." then name the same ledger in the asked list.
QString Canonical(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

}  // namespace

QString OfferToMakeLedgerPrivate(const QString& ledgerPath, const std::function<bool(const QString& question)>& ask) {
    if (!ask || LedgerFilesOpenToOthers(ledgerPath).isEmpty())
        return QString();
    QSettings settings(QSettings::UserScope, QStringLiteral("Vestamor"), QStringLiteral("Vestamor"));
    QStringList asked = settings.value(QLatin1String(kAskedKey)).toStringList();
    const QString ledger = Canonical(ledgerPath);
    if (asked.contains(ledger))
        return QString();
    // Recorded before the question is put, so a no or a change that fails is not asked about
    // again.
    asked << ledger;
    settings.setValue(QLatin1String(kAskedKey), asked);

    const QString question =
        QStringLiteral("这台电脑上的其他用户可以读取账本 %1 (或它的备份)。能读取这个文件的人, 用本程序就能看到"
                       "全部收支。\n\n要改为只有您自己能读写这些文件吗?\n\n(另外还可以在“关于”菜单的“设置账本密码…”中"
                       "为账本设一个密码: 没有密码, 谁也打不开账本和它以后的备份。)")
            .arg(QDir::toNativeSeparators(ledgerPath));
    if (!ask(question))
        return QString();
    QString failure;
    if (MakeLedgerFilesPrivate(ledgerPath, &failure))
        return QStringLiteral("账本文件已改为只有您自己能读写");
    return QStringLiteral("无法更改 %1 的权限, 请用文件管理器把它改为只有您自己能读写").arg(failure);
}

}  // namespace vestamor
