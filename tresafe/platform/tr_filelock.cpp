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

int TakeFileLock(const QString& fileName) {
    const int fd = OpenForReading(fileName);
    if (fd < 0)
        return -1;
    struct flock lock = WholeFile(F_RDLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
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
