// Runs the real tresinfo binary and builds key files for it with the store.
#pragma once

#include <string>
#include <vector>

struct TRunResult {
    std::string Out;
    std::string Err;
    int ExitCode = -1;
};

struct TRunOptions {
    std::string Locale = "de_DE.UTF-8"; // LANG and LC_ALL of the child
    std::string WorkDir;                // empty: the test's own
    std::string LocPath;                // LOCPATH for locales built by the test
    bool AsNobody = false;              // drop root rights (so file modes apply)
    bool CloseStdout = false;           // stdout on a full device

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
};

TRunResult RunTresinfo(const std::vector<std::string>& args, const TRunOptions& options = {});

// A fresh folder below the temporary folder, removed by the caller.
std::string MakeTempDir(const std::string& tag);
void WriteBytes(const std::string& fileName, const std::string& bytes);
