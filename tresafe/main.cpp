// tresafe [file [master password]]
#include "tr_app.h"
#include "tr_main.h"

int main(int argc, char** argv) {
    TTresafeApp app(argc, argv);
    TwMain window;
    window.show();
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    // Errors while opening are reported like those of any later command.
    RunReported([&] { window.OpenFromCommandLine(arguments); });
    return app.exec();
}
