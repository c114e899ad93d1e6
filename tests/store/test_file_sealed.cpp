// Sealed key files: only the master password opens them, and any change to the
// bytes is refused as a whole. Also the early password check and sources without
// end, which share the sealed reader's framing.
// Test time limit: 120 s
#include "file_test_util.h"
#include "tr_class.h"
#include "tr_class_file.h"
#include "tr_errors.h"
#include "tr_sealed.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using filetest::Describe;
using filetest::Fixture;
using filetest::ReadAll;
using filetest::TempDir;
using filetest::WriteAll;

namespace {

constexpr TSealCost kCheap{1, 8}; // the smallest Argon2id allows: the tests derive many keys

class SealedFile : public ::testing::Test {
protected:
    void SetUp() override {
        FSaved = SealCostForNewKeys();
        SetSealCostForNewKeys(kCheap);
    }
    void TearDown() override { SetSealCostForNewKeys(FSaved); }

    // Three keys, one with the longest remarks and history, so the content needs
    // three chunks, and a TAN list.
    static void Fill(TSecretList& list) {
        list.SetMasterPassword("Sesam \xf6" "ffne dich");
        list.Categories() = {"Bank", "Post"};
        for (int i = 0; i < 3; ++i) {
            auto key = std::make_unique<TSecret>(&list);
            key->SetDescription("Schl\xfcssel " + std::to_string(i));
            key->SetLogin("login" + std::to_string(i));
            key->SetPassword("pw" + std::to_string(i));
            key->SetCategory(i % 3);
            if (i == 1) {
                key->SetRemarks(std::string(65535, 'r'));
                key->History = {std::string(65533, 'h')};
            }
            list.Add(std::move(key));
        }
        auto tans = std::make_unique<TTanList>(&list);
        tans->TanLength = 6;
        TTanList* raw = tans.get();
        list.TanLists().Add(std::move(tans));
        raw->AddTan("123456", "", true);
    }

    TSealCost FSaved;
};

std::string SealedBytes(const TSecretList& list) {
    auto key = TSealKey::Derive(list.MasterPassword(), kCheap);
    return SaveSealedKeyFileToBytes(list, *key);
}

void ExpectEmpty(const TSecretList& list) {
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.TanLists().Count(), 0);
    EXPECT_TRUE(list.Categories().empty());
    EXPECT_EQ(list.MasterPassword(), "");
    EXPECT_FALSE(list.Modified());
}

TEST_F(SealedFile, RoundTripNeedsThePassword) {
    TempDir dir;
    TSecretList list;
    Fill(list);
    const std::string name = dir.Path("sealed.trl");
    list.SaveToFile(name, TKeyFileFormat::Sealed);
    EXPECT_EQ(list.FileFormat(), TKeyFileFormat::Sealed);
    EXPECT_FALSE(list.Modified());
    const std::string bytes = ReadAll(name);
    EXPECT_EQ(bytes.substr(0, 5), std::string("TRS\x03\x00", 5));
    // The content is the 2.52 content, so it is as long as that plus the header and 17 bytes per chunk.
    EXPECT_EQ(bytes.size(), SaveKeyFileToBytes(list).size() - 5 + kSealedHeaderSize + 3 * 17);
    EXPECT_EQ(bytes.find("login0"), std::string::npos);

    TSecretList loaded;
    ASSERT_EQ(loaded.LoadFromFile(name, list.MasterPassword()), lrLoaded);
    EXPECT_EQ(Describe(loaded), Describe(list));
    EXPECT_EQ(loaded.FileFormat(), TKeyFileFormat::Sealed);
    EXPECT_FALSE(loaded.Modified());

    EXPECT_EQ(loaded.LoadFromFile(name), lrNeedsPassword);
    ExpectEmpty(loaded);
    EXPECT_EQ(LoadKeyFileFromBytes(loaded, bytes), lrNeedsPassword);
    const TKeyFileProbe probe = ProbeKeyFile(name);
    EXPECT_EQ(probe.Result, lrNeedsPassword);
    EXPECT_EQ(probe.Version, 300);

    for (const AnsiString& wrong : {AnsiString(""), AnsiString("Sesam"), AnsiString("sesam \xf6" "ffne dich")}) {
        Fill(loaded);
        EXPECT_EQ(loaded.LoadFromFile(name, wrong), lrWrongPasswordOrDamaged);
        ExpectEmpty(loaded);
    }
}

TEST_F(SealedFile, EveryChangedByteIsRefusedWithNothingLoaded) {
    TSecretList list;
    Fill(list);
    const AnsiString password = list.MasterPassword();
    const std::string good = SealedBytes(list);
    const std::size_t chunk = kSealChunkSize + 17;
    ASSERT_EQ((good.size() - kSealedHeaderSize + chunk - 1) / chunk, 3u);

    struct Case {
        const char* region;
        std::size_t offset;
        TLoadResult result;
    };
    const Case flips[] = {
        {"version minor", 4, lrNewerVersion},
        {"derivation", 5, lrDamaged},
        {"passes", 6, lrDamaged}, // 1 becomes 0
        {"memory", 10, lrWrongPasswordOrDamaged},
        {"salt", 20, lrWrongPasswordOrDamaged},
        {"stream header", 40, lrWrongPasswordOrDamaged},
        {"first chunk", kSealedHeaderSize + 100, lrWrongPasswordOrDamaged},
        {"second chunk", kSealedHeaderSize + chunk + 5, lrWrongPasswordOrDamaged},
        {"last chunk", good.size() - 40, lrWrongPasswordOrDamaged},
        {"tag", good.size() - 1, lrWrongPasswordOrDamaged},
    };
    TSecretList loaded;
    for (const Case& c : flips) {
        std::string bytes = good;
        bytes[c.offset] = static_cast<char>(bytes[c.offset] ^ 1);
        Fill(loaded);
        EXPECT_EQ(LoadKeyFileFromBytes(loaded, bytes, password), c.result) << c.region;
        ExpectEmpty(loaded);
    }

    const struct {
        const char* what;
        std::string bytes;
    } cuts[] = {
        {"cut at the second chunk boundary", good.substr(0, kSealedHeaderSize + 2 * chunk)},
        {"cut at the first chunk boundary", good.substr(0, kSealedHeaderSize + chunk)},
        {"cut inside the last chunk", good.substr(0, good.size() - 1)},
        {"header only", good.substr(0, kSealedHeaderSize)},
        {"one byte appended", good + '\0'},
        {"a chunk appended", good + good.substr(kSealedHeaderSize, chunk)},
    };
    for (const auto& c : cuts) {
        Fill(loaded);
        EXPECT_EQ(LoadKeyFileFromBytes(loaded, c.bytes, password), lrWrongPasswordOrDamaged) << c.what;
        ExpectEmpty(loaded);
    }
    Fill(loaded);
    EXPECT_EQ(LoadKeyFileFromBytes(loaded, good.substr(0, 30), password), lrDamaged); // header cut short
    ExpectEmpty(loaded);
}

// A header may ask for any cost; beyond the cap it is damaged, and refused before any
// memory is taken or time spent.
TEST_F(SealedFile, HostileCostIsDamaged) {
    TSecretList list;
    Fill(list);
    const std::string good = SealedBytes(list);
    auto withCost = [&good](std::uint32_t passes, std::uint32_t kib) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i) {
            bytes[6 + i] = static_cast<char>(passes >> (8 * i));
            bytes[10 + i] = static_cast<char>(kib >> (8 * i));
        }
        return bytes;
    };
    const struct {
        std::uint32_t passes, kib;
    } hostile[] = {{0xffffffff, 0xffffffff}, {1, 0xffffffff}, {0xffffffff, 8},  {17, 64 * 1024},
                   {1, 512 * 1024 + 1},      {8, 512 * 1024}, {0, 64 * 1024}, {3, 7}};
    for (const auto& h : hostile) {
        EXPECT_FALSE(SealCostAcceptable({h.passes, h.kib})) << h.passes << " " << h.kib;
        TSecretList loaded;
        EXPECT_EQ(LoadKeyFileFromBytes(loaded, withCost(h.passes, h.kib), list.MasterPassword()), lrDamaged)
            << h.passes << " " << h.kib;
        ExpectEmpty(loaded);
    }
    EXPECT_TRUE(SealCostAcceptable(DefaultSealCost()));
    EXPECT_TRUE(SealCostAcceptable({4, 512 * 1024}));
}

TEST_F(SealedFile, OldFileOpensSavesSealedAndReopens) {
    TempDir dir;
    const std::string name = dir.Path("alt.trl");
    WriteAll(name, ReadAll(Fixture("v252.trl")));
    TSecretList list;
    ASSERT_EQ(list.LoadFromFile(name), lrLoaded);
    const AnsiString password = list.MasterPassword();
    const std::string before = Describe(list);
    EXPECT_EQ(list.FileFormat(), TKeyFileFormat::Classic);
    ASSERT_EQ(list.LoadFromFile(name, password), lrLoaded);
    EXPECT_EQ(Describe(list), before);

    list.SaveToFile(name, TKeyFileFormat::Sealed);
    EXPECT_EQ(ProbeKeyFile(name).Version, 300);
    TSecretList reopened;
    ASSERT_EQ(reopened.LoadFromFile(name, password), lrLoaded);
    EXPECT_EQ(Describe(reopened), before);

    // Saved back in the old format on request, it is readable without the password again.
    reopened.SaveToFile(name, TKeyFileFormat::Classic);
    EXPECT_EQ(reopened.FileFormat(), TKeyFileFormat::Classic);
    ASSERT_EQ(list.LoadFromFile(name), lrLoaded);
    EXPECT_EQ(Describe(list), before);
}

TEST_F(SealedFile, ChangingTheMasterPasswordReseals) {
    TempDir dir;
    const std::string name = dir.Path("k.trl");
    TSecretList list;
    Fill(list);
    list.SaveToFile(name, TKeyFileFormat::Sealed);
    const std::string first = ReadAll(name);
    list.SaveToFile(name, TKeyFileFormat::Sealed);
    const std::string second = ReadAll(name);
    // Same password: the kept key and its salt, but a new stream header each time.
    EXPECT_EQ(second.substr(14, 16), first.substr(14, 16));
    EXPECT_NE(second.substr(30, 24), first.substr(30, 24));

    const AnsiString old = list.MasterPassword();
    list.SetMasterPassword("neu und l\xe4nger");
    list.SaveToFile(name, TKeyFileFormat::Sealed);
    const std::string third = ReadAll(name);
    EXPECT_NE(third.substr(14, 16), first.substr(14, 16));
    TSecretList loaded;
    EXPECT_EQ(loaded.LoadFromFile(name, old), lrWrongPasswordOrDamaged);
    ASSERT_EQ(loaded.LoadFromFile(name, "neu und l\xe4nger"), lrLoaded);
    EXPECT_EQ(Describe(loaded), Describe(list));

    // A key kept from a file of another cost is not reused: the next save uses the current cost.
    SetSealCostForNewKeys({2, 16});
    loaded.SaveToFile(name, TKeyFileFormat::Sealed);
    const std::string fourth = ReadAll(name);
    EXPECT_EQ(fourth[6], 2);
    EXPECT_EQ(fourth[11], 0);
    EXPECT_EQ(fourth[10], 16);
}

// ---------------------------------------------------------------------------
// Sources without end and the early password check.

// A child process writes prefix and then the filler into a pipe until the reader
// closes it.
class EndlessPipe {
public:
    EndlessPipe(const std::string& name, const std::string& prefix, char filler) {
        if (::mkfifo(name.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo failed");
        FChild = ::fork();
        if (FChild == 0) {
            std::signal(SIGPIPE, SIG_DFL); // the reader closing ends the writer
            const int fd = ::open(name.c_str(), O_WRONLY);
            std::string block = prefix + std::string(65536, filler);
            while (::write(fd, block.data(), block.size()) > 0)
                block.assign(65536, filler);
            std::_Exit(0);
        }
    }
    ~EndlessPipe() {
        ::kill(FChild, SIGKILL);
        ::waitpid(FChild, nullptr, 0);
    }

private:
    pid_t FChild = -1;
};

TEST_F(SealedFile, SourcesWithoutEndStopAtTheHeader) {
    TSecretList list;
    EXPECT_EQ(list.LoadFromFile("/dev/zero"), lrDamaged);
    EXPECT_EQ(list.LoadFromFile("/dev/urandom", "x"), lrDamaged);
    EXPECT_EQ(ProbeKeyFile("/dev/zero").Result, lrDamaged);

    TempDir dir;
    TSecretList saved;
    saved.SetMasterPassword("richtig");
    auto key = std::make_unique<TSecret>(&saved);
    key->SetRemarks(std::string(1000, 'r'));
    saved.Add(std::move(key));
    const std::string classic = SaveKeyFileToBytes(saved);
    {
        // A valid header (whole cipher blocks of it) followed by data without end: the
        // password is compared before the body and nothing more is read.
        EndlessPipe pipe(dir.Path("p1"), classic.substr(0, 5 + 4 * 16), 'x');
        EXPECT_EQ(list.LoadFromFile(dir.Path("p1"), "falsch"), lrWrongPassword);
        ExpectEmpty(list);
    }
    {
        EndlessPipe pipe(dir.Path("p2"), SealedBytes(saved).substr(0, kSealedHeaderSize + 100), 'x');
        EXPECT_EQ(list.LoadFromFile(dir.Path("p2"), "richtig"), lrWrongPasswordOrDamaged);
        ExpectEmpty(list);
    }
    {
        // A whole sealed file and then more: refused at the final chunk.
        EndlessPipe pipe(dir.Path("p3"), SealedBytes(saved), 'x');
        EXPECT_EQ(list.LoadFromFile(dir.Path("p3"), "richtig"), lrWrongPasswordOrDamaged);
    }
}

// The collection keeps a password as the file's 40-byte field holds it (cut,
// trailing blanks gone). A load must take what the person types the same way,
// or a file saved with such a password never opens again.
TEST_F(SealedFile, PasswordsBeyondTheFieldOpenWhatTheySaved) {
    TempDir dir;
    const std::string name = dir.Path("lang.trl");
    const struct {
        AnsiString Typed;
        const char* Why;
    } cases[] = {
        {AnsiString(41, 'a'), "41 characters"},
        {"Ein sehr langes Masterpasswort mit \xfc und \x80 und noch mehr Zeichen", "64 characters"},
        {"Geheimnis ", "trailing blank"},
        {"\xc4rger \xfc" "ber \x80" + AnsiString(27, '\xdf') + " Rest", "umlauts and euro sign, cut at a blank"},
    };
    for (const auto& c : cases) {
        for (TKeyFileFormat format : {TKeyFileFormat::Classic, TKeyFileFormat::Sealed}) {
            SCOPED_TRACE(std::string(c.Why) + (format == TKeyFileFormat::Sealed ? ", sealed" : ", 2.52"));
            TSecretList list;
            Fill(list);
            list.SetMasterPassword(c.Typed);
            list.SaveToFile(name, format);
            TSecretList loaded;
            EXPECT_EQ(loaded.LoadFromFile(name, c.Typed), lrLoaded);
            EXPECT_EQ(Describe(loaded), Describe(list));
            EXPECT_NE(loaded.LoadFromFile(name, "x" + c.Typed), lrLoaded);
        }
    }
}

TEST_F(SealedFile, SealedFileReadsFromAPipe) {
    TempDir dir;
    TSecretList list;
    Fill(list);
    const std::string bytes = SealedBytes(list);
    ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0600), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WriteAll(dir.Path("pipe"), bytes);
        std::_Exit(0);
    }
    TSecretList loaded;
    EXPECT_EQ(loaded.LoadFromFile(dir.Path("pipe"), list.MasterPassword()), lrLoaded);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(Describe(loaded), Describe(list));
}

} // namespace
