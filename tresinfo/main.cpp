// tresinfo: prints the data of matching keys of a key file on the console.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "tr_console.h"
#include "tr_errors.h"
#include "tr_heap.h"
#include "tr_class.h"
#include "tr_info.h"
#include "tr_secure.h"

namespace {

int Run(int argc, char** argv, const TSecureText* password) {
    std::setlocale(LC_ALL, "");
    // Large writes: "A *" on a big file can be thousands of lines.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    std::unique_ptr<TConsole> console;
    try {
        console = std::make_unique<TConsole>(stdout);
        // The password argument was wiped before this copy was made.
        std::vector<std::string> args(argv + 1, argv + argc);
        // Deliberately never freed: the process ends right after, and freeing tens
        // of thousands of keys one by one would only cost time.
        auto* keys = new TSecretList;
        int code = RunInfo(args, *console, *keys, password);
        // Redirected into a file this is an export: a full disk must not pass as success.
        if (!console->Finish()) {
            std::fputs(console->Fixed("tresinfo: Die Ausgabe konnte nicht vollständig geschrieben werden.\n")
                           .c_str(),
                       stderr);
            return 1;
        }
        return code;
    } catch (const Exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "tresinfo: %s: %s\n", e.ClassName(), e.what());
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "tresinfo: %s\n", e.what());
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    HardenProcess();
    // A master password on the command line is readable in the process table:
    // it moves to guarded memory and its argument is overwritten before
    // anything else runs. The restart for large pages hands it over in a pipe.
    TSecureText password;
    bool given = TakeRestartSecret(password);
    if (!given && argc > 2 && std::strcmp(argv[2], "-") != 0) {
        password.Assign(argv[2]);
        std::memset(argv[2], 0, std::strlen(argv[2]));
        given = true;
    }
    UseLargeHeapPages(argv, given ? std::optional<std::string_view>(password.View()) : std::nullopt);
    const int code = Run(argc, argv, given ? &password : nullptr);
    password.Clear();
    // Everything is written; what is left in memory holds nothing in the clear.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
