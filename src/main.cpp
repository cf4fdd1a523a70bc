#include "shell/application.h"
#include "shell/main_form.h"

int main(int argc, char* argv[]) {
    vestamor::VestamorApplication app(argc, argv);
    vestamor::TForm1 form;
    if (!form.FormCreate())
        return 0;
    form.show();
    return app.exec();
}
