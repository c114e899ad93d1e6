// Runs the real tresinfo binary and builds key files for it with the store.
#pragma once

#include <string>
#include <vector>

struct TRunResult {
    std::string Out;
    std::string Err;
    int ExitCode = -1;
    bool EchoAfter = false; // on a terminal: echo is on again when the tool has ended
};

struct TRunOptions {
    std::string Locale = "de_DE.UTF-8"; // LANG and LC_ALL of the child
    std::string WorkDir;                // empty: the test's own
    std::string LocPath;                // LOCPATH for locales built by the test
    bool AsNobody = false;              // drop root rights (so file modes apply)
    bool CloseStdout = false;           // stdout on a full device
    std::string Input;                  // standard input (empty: /dev/null)

    TRunOptions& InLocale(const std::string& locale, const std::string& locPath = std::string()) {
        Locale = locale;
        LocPath = locPath;
        return *this;
    }
    TRunOptions& InFolder(const std::string& dir) {
        WorkDir = dir;
        return *this;
    }
    TRunOptions& DropRoot() {
        AsNobody = true;
        return *this;
    }
    TRunOptions& FullStdout() {
        CloseStdout = true;
        return *this;
    }
    TRunOptions& WithInput(const std::string& input) {
        Input = input;
        return *this;
    }
};

TRunResult RunTresinfo(const std::vector<std::string>& args, const TRunOptions& options = {});

// Runs the tool on a terminal (a pseudo-terminal that passes output bytes
// unchanged and echoes input as a terminal does). When typed is not empty it
// is typed once the tool's prompt has appeared. Out holds all the terminal
// showed, echo included.
TRunResult RunTresinfoOnTerminal(const std::vector<std::string>& args, const std::string& typed = std::string(),
                                 const TRunOptions& options = {});

// Whether the tool can run as the unprivileged user of DropRoot: not when the
// build tree lies in a folder other users cannot enter (a private clone).
bool OtherUsersCanRunTresinfo();

// A fresh folder below the temporary folder, removed by the caller.
std::string MakeTempDir(const std::string& tag);
void WriteBytes(const std::string& fileName, const std::string& bytes);
