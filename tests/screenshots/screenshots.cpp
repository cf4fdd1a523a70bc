// Writes pictures of the main window scrolled to each panel, of the login window and of the
// user guide, as a person would see them, so that the layout can be looked at without a desktop.
#include "data/dataset.h"
#include "help/help_forms.h"
#include "login/login_form.h"
#include "shell/main_form.h"
#include "widgets/screenshot.h"
#include "widgets/size_panel.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QComboBox>
#include <QTest>

#include <cstdio>

using namespace vestamor;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    QTemporaryDir folder;
    bool ok = true;
    auto save = [&](QWidget* w, const QString& name) {
        QTest::qWait(50);
        const bool saved = SaveWidgetScreenshot(w, out + QLatin1Char('/') + name);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(out + QLatin1Char('/') + name));
        ok = ok && saved;
    };

    {
        TForm1 form({folder.path()});
        form.runGuide = [] {};
        form.runLogin = [](Database&, QString& user) {
            user = QStringLiteral("管理员");
            return true;
        };
        if (!form.FormCreate())
            return 1;
        form.resize(849, 568);
        form.show();
        QTest::qWait(100);
        const struct {
            QWidget* panel;
            const char* name;
        } panels[] = {{form.accountsPanel, "main-1-accounts.png"}, {form.statisticsPanel, "main-2-statistics.png"},
                      {form.searchPanel, "main-3-search.png"},   {form.editorPanel, "main-4-entry.png"},
                      {form.settingsPanel, "main-5-settings.png"}};
        for (const auto& p : panels) {
            form.ScrollBox1->horizontalScrollBar()->setValue(
                std::min(p.panel->x(), form.ScrollBox1->horizontalScrollBar()->maximum()));
            save(&form, QString::fromLatin1(p.name));
        }
        form.ShowTip(QStringLiteral("保存成功!"));
        form.ScrollBox1->horizontalScrollBar()->setValue(0);
        save(&form, QStringLiteral("main-tip.png"));
    }
    {
        TLoginForm login;
        login.findChild<QComboBox*>(QStringLiteral("RzComboBox1"))->addItem(QStringLiteral("管理员"));
        login.show();
        save(&login, QStringLiteral("login.png"));
    }
    {
        TFinaHelpForm guide;
        guide.show();
        save(&guide, QStringLiteral("guide.png"));
    }
    return ok ? 0 : 1;
}
