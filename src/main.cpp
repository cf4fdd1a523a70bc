#include "ledger/ledger_cli.h"
#include "shell/application.h"
#include "shell/main_form.h"

#include <QCoreApplication>

#include <cstring>

namespace {

// The ledger commands run before any window, without a display.
bool AsksForLedgerCommand(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        for (const char* command : {"--check", "--repair", "--backup", "--restore"}) {
            if (std::strcmp(argv[i], command) == 0)
                return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (AsksForLedgerCommand(argc, argv)) {
        QCoreApplication tool(argc, argv);
        return vestamor::RunLedgerCommand(tool.arguments()).value_or(0);
    }
    vestamor::VestamorApplication app(argc, argv);
    vestamor::TForm1 form;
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
