#include "common/log_categories.h"
#include "common/message_boxes.h"
#include "common/stall_watch.h"
#include "data/data_location.h"
#include "import/import_cli.h"
#include "ledger/ledger_cli.h"
#include "plans/plans_check.h"
#include "shell/application.h"
#include "shell/command_line.h"
#include "shell/ledger_unlock.h"
#include "shell/main_form.h"
#include "shell/single_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>

namespace {

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

}  // namespace

int main(int argc, char* argv[]) {
    // The line is read before anything else exists: --help, --version and a mistyped option
    // open no window and no ledger.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const vestamor::CommandLine line = vestamor::ParseCommandLine(arguments);
    switch (line.action) {
    case vestamor::CommandLine::Action::Help:
        Print(stdout, vestamor::UsageText());
        return 0;
    case vestamor::CommandLine::Action::Version:
        Print(stdout, vestamor::VersionText());
        return 0;
    case vestamor::CommandLine::Action::Refused:
        Print(stderr, QStringLiteral("vestamor: %1\n\n").arg(line.refusal) + vestamor::UsageText());
        return 2;
    case vestamor::CommandLine::Action::LedgerCommand:
    case vestamor::CommandLine::Action::ImportCommand:
    case vestamor::CommandLine::Action::Window:
        break;
    }

    vestamor::QuietLogsByDefault();
    // The user's data folder is named after the program.
    QCoreApplication::setApplicationName(QStringLiteral("Vestamor"));

    // The ledger commands and the import run before any window, without a display.
    if (line.action == vestamor::CommandLine::Action::LedgerCommand ||
        line.action == vestamor::CommandLine::Action::ImportCommand) {
        QCoreApplication tool(argc, argv);
        const vestamor::DataLocation ledger = vestamor::FindDataFile(line.dataFile);
        QTextStream out(stdout);
        QTextStream err(stderr);
        int code = 2;
        if (!vestamor::UnlockLedgerForCommand(ledger.path, err)) {
            code = 2;
        } else if (line.action == vestamor::CommandLine::Action::ImportCommand) {
            code = vestamor::RunImportCommand(ledger.path, {line.importFile, line.importAccount, line.importPost}, out, err);
        } else {
            // The recurring entries' and budgets' tables are checked and mended with the ledger.
            const vestamor::CompanionTables plans{vestamor::CheckPlanTables, vestamor::RepairPlanTables};
            code = vestamor::RunLedgerCommand(line.ledgerArguments, ledger.path, out, err, {plans}).value_or(2);
            qCInfo(vestamor::lcLedger) << "命令" << line.ledgerArguments.first() << "账本" << ledger.path << "退出码" << code;
        }
        out.flush();
        err.flush();
        return code;
    }

    vestamor::VestamorApplication app(argc, argv);
    // Every moment the window cannot paint or take a key for over 50 ms goes to "vestamor.stall".
    vestamor::StallWatch stallWatch;
    const vestamor::DataLocation ledger = vestamor::FindDataFile(line.dataFile);
    // The user's data folder does not exist before the first start; a failure here shows when
    // the ledger cannot be made in it.
    vestamor::PrepareDataFolder(ledger);
    vestamor::SingleWindow single(ledger.path);
    if (!single.claim()) {
        Print(stderr, QStringLiteral("vestamor: 账本 %1 已在另一个窗口中打开, 已把那个窗口调到前面。\n")
                          .arg(QDir::toNativeSeparators(ledger.path)));
        return 0;
    }
    vestamor::TForm1 form({QString(), ledger.path});
    form.askToMakeLedgerPrivate = [](const QString& question) { return vestamor::ConfirmDialog(question); };
    form.askLedgerPassphrase = [](const QString& prompt) { return vestamor::AskLedgerPassphrase(prompt); };
    QObject::connect(&single, &vestamor::SingleWindow::raiseRequested, &form, [&form] {
        form.setWindowState((form.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        form.raise();
        form.activateWindow();
        form.ShowTip(QStringLiteral("这个账本已在本窗口中打开"));
    });
    form.PlaceOnScreen();
    // An error inside a start-up step ends the remaining steps; it is shown, and the window
    // opens in the state the finished steps left.
    bool goOn = true;
    vestamor::DeliverGuarded([&] {
        goOn = form.FormCreate();
        return true;
    });
    if (!goOn)
        return 0;
    form.show();
    return app.exec();
}
