#include "tr_filelock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int OpenForReading(const QString& fileName) {
    const QByteArray path = QFile::encodeName(fileName);
    return ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

struct flock WholeFile(short type) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    lock.l_pid = 0; // required to be 0 for open file description locks
    return lock;
}

} // namespace

bool IsFileInUse(const QString& fileName) {
    const int fd = OpenForReading(fileName);
    if (fd < 0)
        return true;
    struct flock lock = WholeFile(F_WRLCK);
    const bool inUse = ::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
    ::close(fd);
    return inUse;
}

namespace {

bool StillNamed(int fd, const QByteArray& path) {
    struct stat held = {}, named = {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_ino == named.st_ino &&
           held.st_dev == named.st_dev;
}

int LockOnce(const QString& fileName) {
    // An exclusive lock conflicts with every other holder, so taking it is
    // the whole test: of two instances racing for the file exactly one gets
    // it. It needs a descriptor open for writing; nothing is ever written
    // through it.
    const QByteArray path = QFile::encodeName(fileName);
    int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        struct flock lock = WholeFile(F_WRLCK);
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return fd;
        ::close(fd);
        return -1;
    }
    // A file we may read but not write: a shared lock, kept only when no
    // other descriptor holds one. Two such instances racing may both give
    // up, never both win.
    fd = OpenForReading(fileName);
    if (fd < 0)
        return -1;
    struct flock lock = WholeFile(F_RDLCK);
    struct flock other = WholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0 || ::fcntl(fd, F_OFD_GETLK, &other) != 0 ||
        other.l_type != F_UNLCK) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int TakeFileLock(const QString& fileName) {
    // A save replaces the file by a new one that its writer locked before it
    // got the name; a descriptor opened just before that rename locks the old
    // file, which no longer has the name. Such a lock is worth nothing: look
    // again at what the name stands for now.
    const QByteArray path = QFile::encodeName(fileName);
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = LockOnce(fileName);
        if (fd < 0 || StillNamed(fd, path))
            return fd;
        ::close(fd);
    }
    return -1;
}

bool HoldsFileLock(int handle, const QString& fileName) {
    return handle >= 0 && StillNamed(handle, QFile::encodeName(fileName));
}

void ReleaseFileLock(int& handle) {
    if (handle >= 0)
        ::close(handle);
    handle = -1;
}

bool IsReadOnlyFile(const QString& fileName) {
    struct stat st = {};
    const QByteArray path = QFile::encodeName(fileName);
    if (::stat(path.constData(), &st) != 0)
        return false;
    return (st.st_mode & S_IWUSR) == 0;
}
