// tresafe [file [master password | -]]
#include "tr_app.h"
#include "tr_main.h"
#include "tr_secure.h"

int main(int argc, char** argv) {
    // Before anything else: no core file, no debugger of the same user, and
    // the password out of the arguments before the application copies them.
    HardenProcess();
    TSecureText password;
    const bool given = TakeCommandLinePassword(argc, argv, password);
    TTresafeApp app(argc, argv);
    TwMain window;
    window.show();
    const QStringList arguments = app.arguments();
    const QString fileName = arguments.size() >= 2 ? arguments.at(1) : QString();
    // Errors while opening are reported like those of any later command.
    RunReported([&] {
        window.OpenFromCommandLine(fileName, given ? std::optional<std::string_view>(password.View())
                                                   : std::nullopt);
    });
    password.Clear();
    return app.exec();
}
