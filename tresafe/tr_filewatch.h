// Watches the open key file for changes made from elsewhere: another program
// instance, another machine through a synced folder or a network share. The
// file system's notifications come at once where the kernel sees the writes;
// on network and FUSE file systems it does not, so there the file's size,
// time, identity and first kilobytes are compared at an interval as well.
//
// A change is announced only once it has settled: a sync tool that is still
// writing the file (or renaming a new one over it) leaves a file that changes
// again, or that cannot be read yet, and acting on it would read half a file.
// The folder is watched too, for the conflict copies sync tools leave beside
// the file.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class QFileSystemWatcher;

// What the watch compares of a file: cheap enough for a poll every few seconds.
struct TFileStamp {
    bool Exists = false;
    qint64 Size = 0;
    qint64 ModifiedNs = 0;
    quint64 Inode = 0;
    QByteArray Head; // checksum of the first kilobytes
    bool operator==(const TFileStamp&) const = default;
    static TFileStamp Of(const QString& path);
};

class TFileWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollInterval = 30000; // ms, where notifications do not come
    static constexpr int kSettleInterval = 700; // ms between the looks at a changed file
    static constexpr int kSettleTries = 20;     // looks before a file that keeps changing is left

    explicit TFileWatch(QObject* parent = nullptr);
    ~TFileWatch() override;

    // Starts watching path (empty: stops). What the file holds now is known.
    void Watch(const QString& path);
    const QString& Path() const { return FPath; }
    // Takes what the file holds now as known: after this program wrote or read it.
    void Accept();

    // The tests' hands on time: intervals in ms; polling forced on or off
    // (unset: decided by the file system).
    void SetPollInterval(int ms);
    void SetSettleInterval(int ms) {
        FSettleInterval = ms;
        FFolderQuiet.setInterval(ms);
    }
    void SetPolling(std::optional<bool> forced);
    bool IsPolling() const { return FPoll.isActive(); }
    // Whether a changed file can be read as a whole yet (default: a key file
    // whose header reads).
    void SetReadable(std::function<bool(const QString& path)> readable) { FReadable = std::move(readable); }

    // Looks at the file now (the poll does this; so do notifications).
    void Check();

    // Network and FUSE file systems: the kernel does not see others' writes.
    static bool NeedsPolling(const QString& path);
    // The conflict copies sync tools leave of path in its folder, oldest first:
    // "name.sync-conflict-<date>-<time>-<device>.ext", "name (… conflicted copy …).ext"
    // and "name_conflict-<date>-<time>.ext".
    static QStringList ConflictCopies(const QString& path);

signals:
    // The file changed (or went) from elsewhere and has settled.
    void fileChanged();
    // Something in the file's folder changed (a conflict copy may have come),
    // and the folder has been quiet for a settle interval since.
    void folderChanged();

private:
    void Settle();
    void Arm();

    QFileSystemWatcher* FWatcher;
    QTimer FPoll;
    QTimer FSettle;
    QTimer FFolderQuiet;
    QString FPath;
    TFileStamp FKnown;
    std::optional<TFileStamp> FPending;
    int FTries = 0;
    int FSettleInterval = kSettleInterval;
    std::optional<bool> FForcedPolling;
    std::function<bool(const QString& path)> FReadable;
};
