// Small helpers of the key file tests: a private temporary folder and whole-file I/O.
#pragma once

#include "describe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace filetest {

using keyfile::Describe;

// Creates a uniquely named folder under /tmp with mkdtemp on construction and deletes it with all
// its content on destruction. Construction throws std::runtime_error when mkdtemp fails.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // array rather than a pointer to a literal.
        char pattern[] = "/tmp/tr-file-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // Owner permissions are restored first, so remove_all can still enter and empty a folder
        // that a test made read-only. Errors are swallowed so the destructor never throws.
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(FPath, ignored);
    }
    // Only joins a name under the folder; nothing is created on disk.
    std::string Path(const std::string& name) const { return (FPath / name).string(); }
    const std::filesystem::path& Root() const { return FPath; }

private:
    std::filesystem::path FPath;
};

inline std::string ReadAll(const std::string& name) {
    // Binary mode keeps CR LF and high bytes exactly as stored.
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string& name, const std::string& bytes) {
    // trunc drops any earlier content. The temporary stream is closed at the end of the statement,
    // so the file is complete when the function returns.
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// The fixture folder CTest names in TRESORIA_FIXTURES.
inline std::string Fixture(const std::string& name) {
    const char* dir = std::getenv("TRESORIA_FIXTURES");
    // Without the variable the relative path is resolved against the current working directory.
    return std::string(dir ? dir : "tests/fixtures") + "/" + name;
}

} // namespace filetest
