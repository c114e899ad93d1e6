#include "tr_trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// The device of path, or of the nearest folder above it that exists.
dev_t DeviceOf(QString path) {
    struct stat info {};
    while (::stat(Native(path).constData(), &info) != 0) {
        const QString up = QFileInfo(path).absolutePath();
        if (up == path)
            return 0;
        path = up;
    }
    return info.st_dev;
}

// The top folder of the file system that holds path.
QString MountTop(const QString& path) {
    const dev_t device = DeviceOf(path);
    QString top = QFileInfo(path).absolutePath();
    for (;;) {
        const QString up = QFileInfo(top).absolutePath();
        if (up == top || DeviceOf(up) != device)
            return top;
        top = up;
    }
}

bool MakeFolder(const QString& path) {
    if (::mkdir(Native(path).constData(), 0700) == 0)
        return true;
    struct stat info {};
    return errno == EEXIST && ::lstat(Native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeTrash(const QString& trash) {
    return MakeFolder(trash) && MakeFolder(trash + QStringLiteral("/files")) &&
           MakeFolder(trash + QStringLiteral("/info"));
}

// The trash for a file on another file system than the home trash, and the
// base its recorded path is relative to.
QString TopTrash(const QString& top) {
    const QString uid = QString::number(::getuid());
    // An administrator's shared trash counts only when it is a real folder
    // with the sticky bit: otherwise another user could read what goes there.
    const QString shared = top + QStringLiteral("/.Trash");
    struct stat info {};
    if (::lstat(Native(shared).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        (info.st_mode & S_ISVTX)) {
        const QString own = shared + u'/' + uid;
        if (MakeTrash(own))
            return own;
    }
    const QString own = top + QStringLiteral("/.Trash-") + uid;
    return MakeTrash(own) ? own : QString();
}

} // namespace

bool MoveToTrash(const QString& path) {
    const QFileInfo source(path);
    if (!source.exists() && !source.isSymLink())
        return false;
    const QString absolute = source.absoluteFilePath();
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (home.isEmpty())
        return false;
    QString trash;
    QString recorded = absolute;
    if (DeviceOf(absolute) == DeviceOf(home)) {
        QDir().mkpath(home);
        trash = home + QStringLiteral("/Trash");
        if (!MakeTrash(trash))
            return false;
    } else {
        const QString top = MountTop(absolute);
        trash = TopTrash(top);
        if (trash.isEmpty())
            return false;
        // Relative to the top, so the trash survives another mount point.
        recorded = QDir(top).relativeFilePath(absolute);
    }

    const QByteArray info =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(recorded, "/") + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8() + "\n";
    const QString base = source.fileName();
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? base : QStringLiteral("%1.%2").arg(base).arg(n);
        const QString infoPath = trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
        // The info file claims the name: created exclusively, so two programs
        // trashing files of one name never take the same slot.
        const int fd = ::open(Native(infoPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = ::write(fd, info.constData(), info.size()) == info.size();
        ::close(fd);
        const QString target = trash + QStringLiteral("/files/") + name;
        if (written && !QFileInfo::exists(target) &&
            ::rename(Native(absolute).constData(), Native(target).constData()) == 0)
            return true;
        ::unlink(Native(infoPath).constData());
        if (!written || QFileInfo::exists(target))
            continue;
        return false;
    }
    return false;
}
