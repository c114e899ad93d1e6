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

namespace {

int Run(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // Large writes: "A *" on a big file can be thousands of lines.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    std::unique_ptr<TConsole> console;
    try {
        console = std::make_unique<TConsole>(stdout);
        std::vector<std::string> args(argv + 1, argv + argc);
        // The master password must be given here, but need not stay readable in
        // the process table for the rest of the run.
        if (argc > 2)
            std::memset(argv[2], 0, std::strlen(argv[2]));
        // Deliberately never freed: the process ends right after, and freeing tens
        // of thousands of keys one by one would only cost time.
        auto* keys = new TSecretList;
        int code = RunInfo(args, *console, *keys);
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
    UseLargeHeapPages(argv);
    const int code = Run(argc, argv);
    // Everything is written; what is left in memory holds nothing in the clear.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
