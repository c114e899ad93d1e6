#include "tr_filewatch.h"

#include "tr_class.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QRegularExpression>

#include <algorithm>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace {

constexpr qint64 kHeadBytes = 4096;

bool KeyFileReadable(const QString& path) {
    try {
        return ProbeKeyFile(QFile::encodeName(path).toStdString()).Result != lrDamaged;
    } catch (...) {
        return false;
    }
}

} // namespace

TFileStamp TFileStamp::Of(const QString& path) {
    TFileStamp stamp;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Size = info.st_size;
    stamp.ModifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.Inode = info.st_ino;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        stamp.Head = QCryptographicHash::hash(file.read(kHeadBytes), QCryptographicHash::Sha256);
    return stamp;
}

TFileWatch::TFileWatch(QObject* parent)
    : QObject(parent), FWatcher(new QFileSystemWatcher(this)), FReadable(KeyFileReadable) {
    FPoll.setInterval(kPollInterval);
    FSettle.setSingleShot(true);
    FFolderQuiet.setSingleShot(true);
    FFolderQuiet.setInterval(kSettleInterval);
    connect(&FFolderQuiet, &QTimer::timeout, this, &TFileWatch::folderChanged);
    connect(&FPoll, &QTimer::timeout, this, &TFileWatch::Check);
    connect(&FSettle, &QTimer::timeout, this, &TFileWatch::Settle);
    connect(FWatcher, &QFileSystemWatcher::fileChanged, this, &TFileWatch::Check);
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        FFolderQuiet.start();
        Check();
    });
}

TFileWatch::~TFileWatch() = default;

void TFileWatch::Watch(const QString& path) {
    const QStringList watched = FWatcher->files() + FWatcher->directories();
    if (!watched.isEmpty())
        FWatcher->removePaths(watched);
    FSettle.stop();
    FPending.reset();
    FFolderQuiet.stop();
    FPath = path;
    if (path.isEmpty()) {
        FPoll.stop();
        return;
    }
    FKnown = TFileStamp::Of(path);
    Arm();
    const bool poll = FForcedPolling.value_or(NeedsPolling(path));
    if (poll)
        FPoll.start();
    else
        FPoll.stop();
}

void TFileWatch::Arm() {
    // A sync tool renames a new file over the old one: the watch on the old
    // one ends with it, so it is set again on whatever has the name now.
    const QString folder = QFileInfo(FPath).absolutePath();
    if (!FWatcher->directories().contains(folder))
        FWatcher->addPath(folder);
    if (!FWatcher->files().contains(FPath) && QFileInfo::exists(FPath))
        FWatcher->addPath(FPath);
}

void TFileWatch::Accept() {
    if (FPath.isEmpty())
        return;
    FKnown = TFileStamp::Of(FPath);
    FPending.reset();
    Arm();
}

void TFileWatch::SetPollInterval(int ms) {
    FPoll.setInterval(ms);
}

void TFileWatch::SetPolling(std::optional<bool> forced) {
    FForcedPolling = forced;
    if (!FPath.isEmpty())
        Watch(FPath);
}

void TFileWatch::Check() {
    if (FPath.isEmpty() || FSettle.isActive())
        return;
    FTries = 0;
    FPending.reset();
    Settle();
}

void TFileWatch::Settle() {
    Arm();
    const TFileStamp now = TFileStamp::Of(FPath);
    if (now == FKnown) {
        FPending.reset();
        return;
    }
    // Acted on only when two looks in a row see the same file and it reads:
    // a file still being written differs from the look before.
    const bool settled = FPending && *FPending == now && (!now.Exists || FReadable(FPath));
    if (settled) {
        FKnown = now;
        FPending.reset();
        emit fileChanged();
        return;
    }
    FPending = now;
    if (++FTries <= kSettleTries)
        FSettle.start(FSettleInterval);
    // Otherwise left until the next notification or poll.
}

bool TFileWatch::NeedsPolling(const QString& path) {
    struct statfs info {};
    if (::statfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &info) != 0)
        return true;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE (sshfs, cloud drives, many sync clients)
    case 0x01021997UL: // 9p (virtual machine shares)
    case 0x00C36400UL: // Ceph
    case 0x5346414FUL: // AFS
    case 0x73757245UL: // Coda
    case 0x564CUL:     // NCP
        return true;
    default:
        return false;
    }
}

QStringList TFileWatch::ConflictCopies(const QString& path) {
    const QFileInfo info(path);
    const QString base = QRegularExpression::escape(info.completeBaseName());
    const QString suffix =
        info.suffix().isEmpty() ? QString() : QRegularExpression::escape(u'.' + info.suffix());
    const QRegularExpression pattern(QStringLiteral("^%1(?:\\.sync-conflict-\\d{8}-\\d{6}-[A-Z0-9]+"
                                                    "|[ ]\\([^()]*conflicted copy[^()]*\\)"
                                                    "|_conflict-\\d{8}-\\d{6})%2$")
                                         .arg(base, suffix),
                                     QRegularExpression::CaseInsensitiveOption);
    QFileInfoList found;
    const QFileInfoList entries = info.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries)
        if (pattern.match(entry.fileName()).hasMatch())
            found.append(entry);
    // Oldest first; copies written in the same clock tick keep the order of
    // their names, so the merge order never depends on the listing.
    std::stable_sort(found.begin(), found.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    QStringList names;
    for (const QFileInfo& entry : found)
        names.append(entry.absoluteFilePath());
    return names;
}
