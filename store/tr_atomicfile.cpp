#include "tr_atomicfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/random.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tr_errors.h"
#include "tr_syserror.h"
#include "tr_wipe.h"

namespace {

TAtomicFaultHook gFaultHook = nullptr;

// The error a test made the step fail with (errno set), or false.
bool Injected(TAtomicStep step) {
    if (gFaultHook == nullptr)
        return false;
    const int error = gFaultHook(step);
    if (error == 0)
        return false;
    errno = error;
    return true;
}

[[noreturn]] void FailCreate(const std::string& fileName, const std::string& reason) {
    throw EFCreateError("Die Datei \"" + fileName + "\" kann nicht erstellt werden: " + reason);
}

[[noreturn]] void FailCreate(const std::string& fileName, int error) {
    throw EFCreateError(WithReason("Die Datei \"" + fileName + "\" kann nicht erstellt werden", error));
}

[[noreturn]] void FailWrite(const std::string& fileName, int error) {
    throw EFileError(WithReason("Fehler beim Schreiben der Datei \"" + fileName + "\"", error));
}

std::string FolderOf(const std::string& fileName) {
    const std::string::size_type slash = fileName.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

std::string BaseOf(const std::string& fileName) {
    const std::string::size_type slash = fileName.rfind('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

bool WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// The name to replace: the file a symbolic link points to, or the name itself.
std::string ResolveTarget(const std::string& fileName) {
    struct stat st {};
    if (::lstat(fileName.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return fileName;
    char resolved[PATH_MAX];
    if (::realpath(fileName.c_str(), resolved) == nullptr)
        return fileName; // a dangling link is replaced like a missing file
    return resolved;
}

// Temporary files are named ".<target name>.XXXXXX" beside their target.
constexpr std::size_t kSuffixLength = 6;

std::string TemporaryPrefix(const std::string& target) {
    return FolderOf(target) + "/." + BaseOf(target) + ".";
}

// Whole-file write lock on an open file description: held by a save for as
// long as its temporary file lives, so that a save that finds the lock free
// knows the file's writer is gone. Also excludes saves inside one process.
bool LockWhole(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool IsSuffix(std::string_view suffix) {
    if (suffix.size() != kSuffixLength)
        return false;
    for (const char c : suffix)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// Temporary files of this target left by a save that was killed: ours (same
// owner), regular, and no living save holds their lock.
void RemoveStale(const std::string& target) {
    const std::string folder = FolderOf(target);
    std::string prefix = ".";
    prefix += BaseOf(target);
    prefix += '.';
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + kSuffixLength || name.substr(0, prefix.size()) != prefix ||
            !IsSuffix(name.substr(prefix.size())))
            continue;
        const std::string path = folder + "/" + std::string(name);
        const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
            LockWhole(fd) && ::lstat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino &&
            named.st_dev == opened.st_dev)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

// The file the new content goes to. Where the file system allows, it has no
// name until its content is complete, so a save killed while writing leaves
// nothing behind; elsewhere it is named at once and locked, and a later save
// removes it should this one be killed.
class TTempFile {
public:
    explicit TTempFile(const std::string& target) : FPrefix(TemporaryPrefix(target)) {
        FFd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (FFd < 0) {
            std::string pattern = FPrefix + std::string(kSuffixLength, 'X');
            // mkostemp creates the file with mode 0600 whatever the umask says.
            FFd = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (FFd < 0)
                return;
            FName = pattern;
        }
        FLocked = LockWhole(FFd);
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    ~TTempFile() {
        if (!FName.empty() && !FRenamed)
            ::unlink(FName.c_str());
        if (FFd >= 0)
            ::close(FFd);
    }

    int Fd() const { return FFd; }
    bool Locked() const { return FLocked; }

    // Hands the descriptor, and with it the lock, to the caller.
    int Release() {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }

    // Gives an unnamed file its name: a link from its descriptor.
    bool Name() {
        if (!FName.empty())
            return true;
        const std::string self = "/proc/self/fd/" + std::to_string(FFd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = FPrefix + RandomSuffix();
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                ::linkat(FFd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
                FName = std::move(name);
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    bool RenameTo(const std::string& target) {
        if (Injected(TAtomicStep::Rename) || ::rename(FName.c_str(), target.c_str()) != 0)
            return false;
        FRenamed = true;
        return true;
    }


    static std::string RandomSuffix() {
        static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        unsigned char random[kSuffixLength];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            for (unsigned char& c : random)
                c = static_cast<unsigned char>(std::rand());
        std::string suffix;
        for (const unsigned char c : random)
            suffix += kChars[c % (sizeof kChars - 1)];
        return suffix;
    }

private:
    std::string FPrefix;
    std::string FName;
    int FFd = -1;
    bool FLocked = false;
    bool FRenamed = false;
};

bool ReadWhole(const std::string& fileName, std::string& bytes) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return n == 0;
}

// Gives the file (a regular file, the resolved target) the backup's name in
// one step: a hard link under a temporary name, renamed over the previous
// backup. Where links are not possible, a copy written the atomic way. Any
// failure leaves the previous backup.
void ReplaceBackup(const std::string& file, const std::string& backup) {
    RemoveStale(backup);
    const std::string prefix = TemporaryPrefix(backup);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = prefix + TTempFile::RandomSuffix();
        if (Injected(TAtomicStep::BackupLink) || ::link(file.c_str(), name.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            break; // no links here: copy
        }
        if (!Injected(TAtomicStep::BackupRename) && ::rename(name.c_str(), backup.c_str()) == 0)
            return;
        ::unlink(name.c_str());
        return;
    }
    std::string bytes;
    try {
        if (ReadWhole(file, bytes))
            WriteFileAtomically(backup, bytes);
    } catch (const Exception&) {
        // A backup that cannot be made keeps the previous one; the save goes on.
    }
    Wipe(bytes);
}

} // namespace

void SetAtomicFaultHook(TAtomicFaultHook hook) {
    gFaultHook = hook;
}

void WriteFileAtomically(const std::string& fileName, std::string_view bytes) {
    WriteFileAtomically(fileName, bytes, TAtomicWrite{});
}

int WriteFileAtomically(const std::string& fileName, std::string_view bytes, const TAtomicWrite& how) {
    if (fileName.empty() || fileName.back() == '/')
        FailCreate(fileName, EISDIR);
    const std::string target = ResolveTarget(fileName);

    // What overwriting in place would refuse, the rename must refuse too.
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            FailCreate(fileName, EISDIR);
        if (!S_ISREG(existing.st_mode))
            FailCreate(fileName, "keine gewöhnliche Datei");
        if ((existing.st_mode & S_IWUSR) == 0)
            FailCreate(fileName, "die Datei ist schreibgeschützt");
        mode = existing.st_mode & 0777;
    }

    RemoveStale(target);
    TTempFile temp(target);
    if (temp.Fd() < 0)
        FailCreate(fileName, errno);

    if (exists) {
        // Best effort: only root may hand a file to another owner.
        [[maybe_unused]] const int owned = ::fchown(temp.Fd(), existing.st_uid, existing.st_gid);
        if (::fchmod(temp.Fd(), mode) != 0)
            FailCreate(fileName, errno);
    }
    if (Injected(TAtomicStep::Write) || !WriteAll(temp.Fd(), bytes) || ::fsync(temp.Fd()) != 0)
        FailWrite(fileName, errno);
    if (!temp.Name())
        FailCreate(fileName, errno);
    if (exists && !how.BackupName.empty()) {
        const std::string backup = ResolveTarget(how.BackupName);
        // A file that already has the backup's name is not its own backup.
        struct stat other {};
        if (::stat(backup.c_str(), &other) != 0 || other.st_ino != existing.st_ino ||
            other.st_dev != existing.st_dev)
            ReplaceBackup(target, backup);
    }
    // The lock stays with the descriptor until the rename is done.
    if (!temp.RenameTo(target))
        FailCreate(fileName, errno);

    // The rename itself must survive a crash too.
    const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return how.KeepLock && temp.Locked() ? temp.Release() : -1;
}
