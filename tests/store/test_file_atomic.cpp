// Replacing a file: the old content survives every failure, and what we create stays private.
#include "tr_atomicfile.h"
#include "tr_errors.h"
#include "tr_syserror.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tr-atomic-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        FDir = pattern;
    }
    void TearDown() override { fs::remove_all(FDir); }

    std::string Path(const std::string& name) const { return (FDir / name).string(); }

    static std::string ReadAll(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void WritePlain(const std::string& name, const std::string& bytes, mode_t mode) {
        std::ofstream(name, std::ios::binary) << bytes;
        ::chmod(name.c_str(), mode);
    }
    static mode_t ModeOf(const std::string& name) {
        struct stat st {};
        ::stat(name.c_str(), &st);
        return st.st_mode & 0777;
    }
    // Everything in the folder: a failed or finished write leaves no temporary file.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(FDir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path FDir;
};

TEST_F(AtomicFileTest, CreatesPrivateFileAndKeepsModeOfExistingOne) {
    const mode_t oldMask = ::umask(0);
    WriteFileAtomically(Path("new.trl"), std::string("a\0b", 3));
    ::umask(oldMask);
    EXPECT_EQ(ReadAll(Path("new.trl")), std::string("a\0b", 3));
    EXPECT_EQ(ModeOf(Path("new.trl")), 0600u);

    WritePlain(Path("shared.trl"), "old", 0640);
    WriteFileAtomically(Path("shared.trl"), "new content");
    EXPECT_EQ(ReadAll(Path("shared.trl")), "new content");
    EXPECT_EQ(ModeOf(Path("shared.trl")), 0640u);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"new.trl", "shared.trl"}));
}

TEST_F(AtomicFileTest, FollowsSymbolicLink) {
    fs::create_directory(FDir / "real");
    WritePlain(Path("real/keys.trl"), "old", 0600);
    fs::create_symlink(FDir / "real/keys.trl", FDir / "link.trl");
    WriteFileAtomically(Path("link.trl"), "new");
    EXPECT_TRUE(fs::is_symlink(FDir / "link.trl"));
    EXPECT_EQ(ReadAll(Path("real/keys.trl")), "new");
}

TEST_F(AtomicFileTest, RefusalsLeaveOldFileAndNoTemporaryFile) {
    fs::create_directory(FDir / "folder.trl");
    WritePlain(Path("readonly.trl"), "old", 0400);
    const std::vector<std::string> before = Entries();
    for (const std::string& name :
         {Path("folder.trl"), Path("missing/keys.trl"), Path("readonly.trl"), Path("")}) {
        SCOPED_TRACE(name);
        try {
            WriteFileAtomically(name, "new");
            ADD_FAILURE() << "no error raised";
        } catch (const EFCreateError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
        EXPECT_EQ(Entries(), before);
    }
    EXPECT_EQ(ReadAll(Path("readonly.trl")), "old");
}

TEST_F(AtomicFileTest, FullDiskKeepsOldFile) {
    WritePlain(Path("keys.trl"), "old content", 0600);
    // A file size limit makes write() fail the way a full disk does, also for root.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            WriteFileAtomically(Path("keys.trl"), std::string(100000, 'x'));
        } catch (const EFCreateError&) {
            std::_Exit(3); // must be a write error, not a create error
        } catch (const EFileError&) {
            std::_Exit(0);
        }
        std::_Exit(2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(Path("keys.trl")), "old content");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"keys.trl"}));
}

TEST_F(AtomicFileTest, KilledWriterLeavesOldOrNewContentNeverAMix) {
    const std::string first(300000, 'a');
    const std::string second(300000, 'b');
    WriteFileAtomically(Path("keys.trl"), first);
    for (int delayMicroseconds : {0, 300, 1500, 6000}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                WriteFileAtomically(Path("keys.trl"), second);
                WriteFileAtomically(Path("keys.trl"), first);
            }
        }
        ::usleep(static_cast<useconds_t>(delayMicroseconds));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string now = ReadAll(Path("keys.trl"));
        EXPECT_TRUE(now == first || now == second) << "delay " << delayMicroseconds;
    }
}

TEST_F(AtomicFileTest, KilledSavesLeaveNoTemporaryFileAfterTheNextSave) {
    const std::string content(200000, 'k');
    WriteFileAtomically(Path("keys.trl"), content);
    int leftBehind = 0;
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            for (;;)
                WriteFileAtomically(Path("keys.trl"), content);
        ::usleep(static_cast<useconds_t>(200 + 97 * round));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        leftBehind += static_cast<int>(Entries().size()) - 1;
    }
    // Unnamed temporary files vanish with their killed writer; only a kill
    // between naming and rename can leave one, and the next save removes it.
    const int probe = ::open(FDir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe >= 0) {
        ::close(probe);
        EXPECT_LE(leftBehind, 3);
    }
    WriteFileAtomically(Path("keys.trl"), content);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"keys.trl"}));
    EXPECT_EQ(ReadAll(Path("keys.trl")), content);
}

TEST_F(AtomicFileTest, NextSaveRemovesOnlyDeadSavesTemporaryFilesOfItsTarget) {
    WritePlain(Path("keys.trl"), "old", 0600);
    const std::vector<std::string> stale = {".keys.trl.Ab12cD", ".keys.trl.zzzzzz"};
    const std::vector<std::string> kept = {".keys.trl.Held01", ".keys.trl.toolong7", ".other.trl.Ab12cD",
                                           "keys.trl.Ab12cD"};
    for (const std::string& name : stale)
        WritePlain(Path(name), "stale", 0600);
    for (const std::string& name : kept)
        WritePlain(Path(name), "keep", 0600);
    // A save still writing holds the lock on its temporary file.
    const int held = ::open(Path(".keys.trl.Held01").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);

    WriteFileAtomically(Path("keys.trl"), "new");
    ::close(held);

    std::vector<std::string> expected = kept;
    expected.push_back("keys.trl");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(ReadAll(Path("keys.trl")), "new");
}

// The step at which the forked writer of the tests below stops as if
// killed, and the error each step fails with.
TAtomicStep gKillAt = TAtomicStep::Write;
int gLinkError = 0;

int KillAtStep(TAtomicStep step) {
    if (step == gKillAt)
        std::_Exit(0);
    return 0;
}

int NoHardLinks(TAtomicStep step) {
    return step == TAtomicStep::BackupLink ? gLinkError : 0;
}

// Runs the replacement of keys.trl with keys.bak as backup in a child
// process, under a file size limit when limit is not 0; the child's exit
// code: 0 written, 1 EFileError, 2 another error.
int SaveInChild(const std::string& file, const std::string& backup, const std::string& bytes,
                TAtomicFaultHook hook, rlim_t limit = 0) {
    const pid_t child = ::fork();
    if (child == 0) {
        SetAtomicFaultHook(hook);
        if (limit != 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit rl{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &rl);
        }
        TAtomicWrite how;
        how.BackupName = backup;
        try {
            WriteFileAtomically(file, bytes, how);
        } catch (const EFileError&) {
            std::_Exit(1);
        } catch (...) {
            std::_Exit(2);
        }
        std::_Exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A save killed at any step leaves the file old or new and a backup beside
// it: the previous one until the new one replaces it in one step. The next
// save removes what the killed one left.
TEST_F(AtomicFileTest, BackupIsThereAtEveryStepOfAKilledSave) {
    const struct {
        TAtomicStep Step;
        const char* File;
        const char* Backup;
    } cases[] = {
        {TAtomicStep::Write, "old", "older"},
        {TAtomicStep::BackupLink, "old", "older"},
        {TAtomicStep::BackupRename, "old", "older"},
        {TAtomicStep::Rename, "old", "old"},
    };
    for (const auto& c : cases) {
        fs::remove(Path("keys.trl"));
        fs::remove(Path("keys.bak"));
        WritePlain(Path("keys.trl"), "old", 0600);
        WritePlain(Path("keys.bak"), "older", 0600);
        gKillAt = c.Step;
        EXPECT_EQ(SaveInChild(Path("keys.trl"), Path("keys.bak"), "new", KillAtStep), 0);
        EXPECT_EQ(ReadAll(Path("keys.trl")), c.File) << int(c.Step);
        EXPECT_EQ(ReadAll(Path("keys.bak")), c.Backup) << int(c.Step);

        TAtomicWrite how;
        how.BackupName = Path("keys.bak");
        WriteFileAtomically(Path("keys.trl"), "newest", how);
        EXPECT_EQ(ReadAll(Path("keys.bak")), c.File) << int(c.Step);
        EXPECT_EQ(Entries(), (std::vector<std::string>{"keys.bak", "keys.trl"})) << int(c.Step);
    }
}

// Where the file system has no hard links the backup is a copy, made under
// a temporary name too: a full disk keeps the previous backup, whether the
// new content or the copy does not fit.
TEST_F(AtomicFileTest, WithoutHardLinksAFullDiskKeepsThePreviousBackup) {
    const std::string big(100000, 'b');
    const struct {
        const char* Name;
        std::string Old, New;
        rlim_t Limit;
        int Exit;
        std::string File, Backup;
    } cases[] = {
        {"copied", "old", "new", 0, 0, "new", "old"},
        {"new content does not fit", "old", big, 4096, 1, "old", "older"},
        {"copy does not fit", big, "new", 4096, 0, "new", "older"},
    };
    gLinkError = EPERM;
    for (const auto& c : cases) {
        fs::remove(Path("keys.trl"));
        fs::remove(Path("keys.bak"));
        WritePlain(Path("keys.trl"), c.Old, 0600);
        WritePlain(Path("keys.bak"), "older", 0600);
        EXPECT_EQ(SaveInChild(Path("keys.trl"), Path("keys.bak"), c.New, NoHardLinks, c.Limit), c.Exit) << c.Name;
        EXPECT_EQ(ReadAll(Path("keys.trl")), c.File) << c.Name;
        EXPECT_EQ(ReadAll(Path("keys.bak")), c.Backup) << c.Name;
        EXPECT_EQ(Entries(), (std::vector<std::string>{"keys.bak", "keys.trl"})) << c.Name;
    }
}

// With the lock kept, the new file is locked by the returned descriptor the
// moment it has the name, and the backup is never the file itself.
TEST_F(AtomicFileTest, KeptLockHoldsTheNewFile) {
    WritePlain(Path("keys.trl"), "old", 0600);
    TAtomicWrite how;
    how.KeepLock = true;
    how.BackupName = Path("keys.trl");
    const int lock = WriteFileAtomically(Path("keys.trl"), "new", how);
    ASSERT_GE(lock, 0);
    struct stat held {}, named {};
    ASSERT_EQ(::fstat(lock, &held), 0);
    ASSERT_EQ(::stat(Path("keys.trl").c_str(), &named), 0);
    EXPECT_EQ(held.st_ino, named.st_ino);
    const int other = ::open(Path("keys.trl").c_str(), O_RDWR | O_CLOEXEC);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    EXPECT_NE(::fcntl(other, F_OFD_SETLK, &probe), 0);
    ::close(other);
    ::close(lock);
    EXPECT_EQ(ReadAll(Path("keys.trl")), "new");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"keys.trl"}));
}

// A German sentence is followed by the system's reason only when the system
// has that reason in the user's language.
TEST(SystemErrorText, InTheUsersLanguageOrNone) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(SystemErrorText(ENOSPC), "");
    EXPECT_EQ(WithReason("Fehler beim Schreiben der Datei \"a\"", ENOSPC),
              "Fehler beim Schreiben der Datei \"a\".");
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
        const std::string german = SystemErrorText(ENOSPC);
        // Debian's glibc messages (libc-l10n) hold the German text.
        EXPECT_EQ(german, "Auf dem Gerät ist kein Speicherplatz mehr verfügbar");
        EXPECT_EQ(WithReason("Fehler", ENOSPC), "Fehler: " + german);
    }
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
