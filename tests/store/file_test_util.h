// Small helpers of the key file tests: a private temporary folder and whole-file I/O.
#pragma once

#include "tr_class.h"
#include "tr_errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace filetest {

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/tr-file-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(FPath, ignored);
    }
    std::string Path(const std::string& name) const { return (FPath / name).string(); }
    const std::filesystem::path& Root() const { return FPath; }

private:
    std::filesystem::path FPath;
};

inline std::string ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// The fixture folder CTest names in TRESORIA_FIXTURES.
inline std::string Fixture(const std::string& name) {
    const char* dir = std::getenv("TRESORIA_FIXTURES");
    return std::string(dir ? dir : "tests/fixtures") + "/" + name;
}

// Every value the getters give, one per line, for comparing two collections.
inline std::string Describe(const TSecretList& list) {
    std::ostringstream out;
    auto date = [&](auto getter) {
        try {
            out << getter();
        } catch (const EConvertError&) {
            out << "(no calendar day)";
        }
        out << '|';
    };
    out << "master " << list.MasterPassword() << '\n';
    for (const AnsiString& name : list.Categories())
        out << "category " << name << '\n';
    for (int i = 0; i < list.Count(); ++i) {
        const TSecret& k = *list.Items(i);
        out << "key " << k.Description() << '|' << k.Login() << '|' << k.Password() << '|' << k.Reference()
            << '|' << k.URL() << '|' << k.Remarks() << '|' << int(k.Category()) << '|' << int(k.Icon) << '|';
        date([&] { return k.CreationDate(); });
        date([&] { return k.ExpirationDate(); });
        for (const AnsiString& line : k.History)
            out << "<" << line << ">";
        out << '\n';
    }
    for (int i = 0; i < list.TanLists().Count(); ++i) {
        const TTanList& l = *list.TanLists().Items(i);
        out << "list " << l.Name() << '|' << int(l.Kind) << '|' << l.TanLength << '|' << l.BenLength << '|'
            << l.FirstIndex << '\n';
        for (int t = 0; t < l.Count(); ++t) {
            const TTan& tan = *l.Items(t);
            out << "  tan " << tan.Number() << '|' << tan.Tan() << '|' << tan.Ben() << '|' << tan.Used()
                << '|';
            date([&] { return tan.Date(); });
            out << tan.Amount() << '|' << tan.Currency() << '|' << tan.Description() << '\n';
        }
    }
    return out.str();
}

} // namespace filetest
