/*
 * Makes the Chinese locale the default for every QLocale made afterwards, then installs Qt's
 * Chinese catalogue once, owned by the application.
 */
#include "common/chinese_locale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vestamor {

bool UseChineseEverywhere(QCoreApplication& app) {
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    QLocale::setDefault(chinese);
    // A second call must not stack a second copy of the catalogue.
    if (app.findChild<QTranslator*>(QStringLiteral("qtbaseChinese")))
        return true;
    auto* qtTexts = new QTranslator(&app);
    qtTexts->setObjectName(QStringLiteral("qtbaseChinese"));
    // On failure the translator is deleted at once and false is returned; the locale stays Chinese
    // either way.
    if (!qtTexts->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qtTexts;
        return false;
    }
    return QCoreApplication::installTranslator(qtTexts);
}

}  // namespace vestamor
