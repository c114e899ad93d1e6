#include "tr_document.h"

#include "tr_atomicfile.h"
#include "tr_errors.h"
#include "tr_filelock.h"
#include "tr_wipe_qt.h"

#include "tl_ctrls.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

std::string NativePath(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

// The whole file's checksum; empty when it cannot be read.
QByteArray FileChecksum(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QByteArray();
    return hash.result();
}

} // namespace

TwDocument::TwDocument(QObject* parent) : QObject(parent) {
    FKeys.OnChange = [this](TSecretList&) { emit changed(); };
    connect(&FWatch, &TFileWatch::fileChanged, this, &TwDocument::FileWatchChanged);
    connect(&FWatch, &TFileWatch::folderChanged, this, &TwDocument::folderChanged);
    // Every step moves the history's position: the document is modified
    // exactly when that position is not the saved one.
    connect(&FHistory, &QUndoStack::indexChanged, this, [this] {
        if (!FForgetting)
            FKeys.SetModified(!FHistory.isClean());
    });
}

void TwDocument::ForgetHistory(bool keepsChanges) {
    FForgetting = true;
    FHistory.clear();
    if (keepsChanges)
        FHistory.resetClean();
    FForgetting = false;
}

void TwDocument::Record(TDocumentCommand* command) {
    FHistory.push(command);
    emit recorded(*command);
}

void TwDocument::Undo() {
    if (!FHistory.canUndo())
        return;
    FHistory.undo();
    const auto* step = static_cast<const TDocumentCommand*>(FHistory.command(FHistory.index()));
    emit historyStepped(step->Place(true));
}

void TwDocument::Redo() {
    if (!FHistory.canRedo())
        return;
    FHistory.redo();
    const auto* step = static_cast<const TDocumentCommand*>(FHistory.command(FHistory.index() - 1));
    emit historyStepped(step->Place(false));
}

TwDocument::~TwDocument() {
    // The stack clears itself on the way out: nobody is to hear of it.
    QObject::disconnect(&FHistory, nullptr, nullptr, nullptr);
    FKeys.OnChange = nullptr;
    ReleaseLock();
}

bool TwDocument::IsOpen() const {
    if (FLoadingAside)
        return false;
    return !FFileName.isEmpty() || FKeys.HasMasterPassword();
}

void TwDocument::SetFileName(const QString& name) {
    const QString full = name.isEmpty() ? QString() : QFileInfo(name).absoluteFilePath();
    if (full == FFileName)
        return;
    FFileName = full;
    FWatch.Watch(FFileName);
    emit fileNameChanged(FFileName);
}

void TwDocument::SetReadOnly(bool flag) {
    if (flag == FReadOnly)
        return;
    FReadOnly = flag;
    emit readOnlyChanged(flag);
}

TwDocument::TReadOnlyOutcome TwDocument::RequestReadOnly(bool flag, const TPasswordRequest& request,
                                                         const std::function<bool()>& saveChanges) {
    TReadOnlyOutcome outcome;
    // Switching off when already off would only read the file again.
    const bool switchOff = !flag && FReadOnly;
    const QString name = FFileName;
    const bool hadLock = HoldsLock();
    if (switchOff && !name.isEmpty() && FNetworkLock && !hadLock && AcquireLock(name) == lsInUse) {
        outcome.Result = roInUse;
        flag = true;
    }
    if (switchOff && !flag && !name.isEmpty()) {
        if (IsReadOnlyFile(name)) {
            if (!hadLock)
                ReleaseLock();
            outcome.Result = roReadOnlyFile;
            return outcome;
        }
        if (!FNetworkLock || !hadLock) {
            outcome.Load = Reload(request);
            if (!outcome.Load.Loaded()) {
                outcome.Result = roLoadFailed;
                return outcome;
            }
            // Cut short meanwhile: the document has gone back to read-only.
            if (outcome.Load.Incomplete) {
                outcome.Result = roIncomplete;
                return outcome;
            }
        } else {
            // Nobody could have written the file: what is shown stays valid,
            // and is shown again as on opening.
            emit opened();
        }
    }
    if (flag && !FReadOnly && FKeys.Modified() && !saveChanges()) {
        outcome.Result = roKept;
        return outcome;
    }
    SetReadOnly(flag);
    return outcome;
}

QString TwDocument::WithExtension(const QString& name, const QString& extension) {
    const QFileInfo info(name);
    const QString base = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    const QString folder = name.contains(u'/') ? info.path() + u'/' : QString();
    return folder + base + extension;
}

void TwDocument::TakeLock(const QString& path) {
    ReleaseLock();
    FLockHandle = TakeFileLock(path);
}

void TwDocument::ReleaseLock() {
    ReleaseFileLock(FLockHandle);
}

void TwDocument::Close() {
    SetFileName(QString());
    FClassicOnDisk = false;
    FFormatAnswer = faNone;
    FDiskChecksum.clear();
    FDiskBase.reset();
    ForgetHistory(false);
    FKeys.Clear();
    ReleaseLock();
    emit closed();
}

void TwDocument::New(const AnsiString& password) {
    Close();
    FKeys.SetMasterPassword(password);
    // Never saved: no state of a new document counts as saved.
    FHistory.resetClean();
    emit opened();
}

TwDocument::TLockState TwDocument::AcquireLock(const QString& path) {
    if (!FNetworkLock)
        return lsFree;
    TakeLock(path);
    return HoldsLock() ? lsTaken : lsInUse;
}

TwDocument::TLockState TwDocument::LockForOpen(const QString& path) {
    if (FNetworkLock && FReadOnly)
        return IsFileInUse(path) ? lsInUse : lsFree;
    return AcquireLock(path);
}

TwDocument::TLoadOutcome TwDocument::Load(TSecretList& into, const QString& path,
                                          std::optional<std::string_view> first,
                                          const TPasswordRequest& request) {
    const std::string native = NativePath(path);
    TLoadOutcome outcome;
    outcome.Result = ProbeKeyFile(native).Result;
    if (outcome.Result != lrLoaded && outcome.Result != lrNeedsPassword)
        return outcome;
    const auto isWrong = [](TLoadResult result) {
        return result == lrWrongPassword || result == lrWrongPasswordOrDamaged;
    };
    if (first) {
        outcome.Result = LoadWith(into, native, *first);
        if (!isWrong(outcome.Result)) {
            outcome.Incomplete = outcome.Result == lrLoaded && into.LoadedIncomplete();
            return outcome;
        }
    }
    std::optional<TLoadResult> refused;
    for (int wrong = 0; wrong < kPasswordTries; ++wrong) {
        AnsiString password;
        const bool answered = request && request(path, refused, password);
        if (answered)
            outcome.Result = LoadWith(into, native, password);
        WipeText(password);
        if (!answered) {
            outcome.Cancelled = true;
            return outcome;
        }
        if (!isWrong(outcome.Result))
            break;
        refused = outcome.Result;
    }
    outcome.Incomplete = outcome.Result == lrLoaded && into.LoadedIncomplete();
    return outcome;
}

TLoadResult TwDocument::LoadWith(TSecretList& into, const std::string& native, std::string_view password) {
    // Into the document's own collection only while nothing shows it: a pane
    // painting meanwhile would read keys the other thread replaces.
    const bool own = &into == &FKeys;
    if (!FLoadRunner || (own && IsOpen()))
        return into.LoadFromFile(native, password);
    auto onChange = std::move(FKeys.OnChange);
    FKeys.OnChange = nullptr;
    FLoadingAside = own;
    struct TRestore {
        TwDocument& Document;
        std::function<void(TSecretList&)> OnChange;
        ~TRestore() {
            Document.FLoadingAside = false;
            Document.FKeys.OnChange = std::move(OnChange);
        }
    } restore{*this, std::move(onChange)};
    return FLoadRunner([&into, &native, password] { return into.LoadFromFile(native, password); });
}

TwDocument::TLoadOutcome TwDocument::Read(const QString& path, std::optional<std::string_view> first,
                                          const TPasswordRequest& request) {
    TLoadOutcome outcome;
    // Taken before the read: a change that comes meanwhile is seen later.
    const QByteArray checksum = FileChecksum(path);
    FLoading = true;
    try {
        outcome = Load(FKeys, path, first, request);
    } catch (...) {
        FLoading = false;
        Close();
        throw;
    }
    FLoading = false;
    if (!outcome.Loaded()) {
        Close();
        return outcome;
    }
    FClassicOnDisk = FKeys.FileFormat() == TKeyFileFormat::Classic;
    // A reload replaces what the steps refer to.
    ForgetHistory(false);
    SetFileName(path);
    KnowDisk(checksum, FKeys);
    // Saving what was read of a file cut short would drop the rest for good.
    if (outcome.Incomplete || IsReadOnlyFile(path))
        SetReadOnly(true);
    emit opened();
    return outcome;
}

TwDocument::TLoadOutcome TwDocument::Open(const QString& path, std::optional<std::string_view> given,
                                          const TPasswordRequest& request) {
    return Read(path, given, request);
}

TwDocument::TLoadOutcome TwDocument::Reload(const TPasswordRequest& request) {
    const QString path = FFileName; // Read closes the document on failure
    // Read empties the collection first: the password goes over in guarded memory.
    const TSecureText password(FKeys.MasterKey());
    return Read(path, password.View(), request);
}

TwDocument::TLoadOutcome TwDocument::Merge(const QString& path, const TPasswordRequest& request) {
    TSecretList other;
    const TLoadOutcome outcome = Load(other, path, std::nullopt, request);
    if (outcome.Loaded()) {
        FKeys.Merge(other);
        ForgetHistory(true);
    }
    return outcome;
}

QString TwDocument::BackupName(const QString& name) const {
    if (!FBackupFiles || !QFileInfo(name).isFile())
        return QString();
    const QString backup = WithExtension(name, QStringLiteral(".bak"));
    // A file that already is the backup name would be deleted by its own backup.
    if (QFileInfo(backup).absoluteFilePath() == QFileInfo(name).absoluteFilePath())
        return QString();
    return backup;
}

void TwDocument::LoseLock() {
    ReleaseLock();
    SetReadOnly(true);
    emit lockLost();
}

TKeyFileFormat TwDocument::SaveFormat() const {
    if (FKeys.FileFormat() == TKeyFileFormat::Sealed)
        return TKeyFileFormat::Sealed;
    if (!FSealedFormat || (FClassicOnDisk && FFormatAnswer != faSeal))
        return TKeyFileFormat::Classic;
    return TKeyFileFormat::Sealed;
}

bool TwDocument::FormatQuestionDue() const {
    return FSealedFormat && FClassicOnDisk && FFormatAnswer == faNone;
}

void TwDocument::AnswerFormatQuestion(bool seal) {
    FFormatAnswer = seal ? faSeal : faKeep;
}

void TwDocument::Write(const QString& name, bool lock) {
    const TKeyFileFormat format = SaveFormat();
    TAtomicWrite how;
    how.KeepLock = lock;
    how.BackupName = NativePath(BackupName(name));
    // Sealing a file of the old format must not leave that format beside it:
    // its copy would still give the master password away to anyone with the
    // program. No backup is made of it, and a backup of the old format that
    // is already there goes once the sealed file stands.
    const auto opensWithoutPassword = [](const QString& file) {
        try {
            return QFileInfo(file).isFile() && ProbeKeyFile(NativePath(file)).Result == lrLoaded;
        } catch (const Exception&) {
            return false; // unreadable: nothing to give away through this program
        }
    };
    const bool sealingOld = format == TKeyFileFormat::Sealed && opensWithoutPassword(name);
    const std::string oldBackup = sealingOld ? how.BackupName : std::string();
    if (sealingOld)
        how.BackupName.clear();
    const int handle = FKeys.SaveToFile(NativePath(name), format, how);
    FClassicOnDisk = format == TKeyFileFormat::Classic;
    KnowDisk(FileChecksum(name), FKeys);
    if (!oldBackup.empty() && opensWithoutPassword(QFile::decodeName(oldBackup.c_str())))
        ::unlink(oldBackup.c_str());
    if (!lock)
        return;
    // The new file was locked before it got the name; the old one is gone.
    ReleaseLock();
    FLockHandle = handle;
    if (!HoldsLock())
        LoseLock();
}

bool TwDocument::Save() {
    const bool hadLock = FNetworkLock && HoldsLock();
    // The lock must still stand for the file under the name: a file replaced
    // behind its back (by a program that does not ask for the lock) holds
    // someone else's changes, which this save would drop.
    if (hadLock && QFileInfo::exists(FFileName) && !HoldsFileLock(FLockHandle, FFileName)) {
        LoseLock();
        return false;
    }
    // Another machine wrote the file since it was read (a synced folder):
    // writing over it would drop that change for good.
    if (ChangedOnDisk()) {
        emit changedOnDisk();
        return false;
    }
    if (QFileInfo(FFileName).suffix().toLower() != QStringLiteral("trl"))
        SetFileName(WithExtension(FFileName, QStringLiteral(".trl")));
    // The lock stays on the file as it was while the new one is written, and
    // the new file is locked before it takes the name.
    Write(FFileName, hadLock);
    FHistory.setClean();
    emit saved();
    return true;
}

void TwDocument::SaveAs(const QString& name) {
    const QString path = QFileInfo(name).absoluteFilePath();
    Write(path, FNetworkLock);
    FHistory.setClean();
    SetFileName(path);
    FWatch.Accept();
    emit saved();
}

void TwDocument::KnowDisk(const QByteArray& checksum, const TSecretList& content) {
    FDiskChecksum = checksum;
    FDiskBase = CloneSecretList(content);
    FWatch.Accept();
}

bool TwDocument::ChangedOnDisk() const {
    if (FFileName.isEmpty() || FDiskChecksum.isEmpty())
        return false;
    const QByteArray now = FileChecksum(FFileName);
    return !now.isEmpty() && now != FDiskChecksum;
}

void TwDocument::FileWatchChanged() {
    if (IsOpen() && !FLoading && ChangedOnDisk())
        emit changedOnDisk();
}

QStringList TwDocument::ConflictCopies() const {
    return FFileName.isEmpty() ? QStringList() : TFileWatch::ConflictCopies(FFileName);
}

namespace {

TMergeOptions WithNow(TMergeOptions options) {
    if (options.Now == 0)
        options.Now = DateToDayNumber(QDate::currentDate());
    return options;
}

} // namespace

TwDocument::TLoadOutcome TwDocument::MergeFromDisk(const TPasswordRequest& request, TMergeSummary& summary) {
    const QString path = FFileName;
    const QByteArray checksum = FileChecksum(path);
    TSecretList disk;
    TLoadOutcome outcome = Load(disk, path, FKeys.MasterKey(), request);
    if (!outcome.Loaded() || outcome.Incomplete)
        return outcome;
    summary = MergeChanges(FKeys, disk, FDiskBase.get(), WithNow(FMergeOptions));
    KnowDisk(checksum, disk);
    // The merged state was never saved, and no step takes the merge back.
    if (!summary.Empty())
        ForgetHistory(true);
    return outcome;
}

TwDocument::TLoadOutcome TwDocument::ReloadFromDisk(const TPasswordRequest& request) {
    const QString path = FFileName;
    const QByteArray checksum = FileChecksum(path);
    TSecretList disk;
    TLoadOutcome outcome = Load(disk, path, FKeys.MasterKey(), request);
    if (!outcome.Loaded() || outcome.Incomplete)
        return outcome;
    {
        // One change for the panes, not one per key.
        auto onChange = std::move(FKeys.OnChange);
        FKeys.OnChange = nullptr;
        CopySecretList(disk, FKeys);
        FKeys.OnChange = std::move(onChange);
    }
    FClassicOnDisk = FKeys.FileFormat() == TKeyFileFormat::Classic;
    ForgetHistory(false);
    FKeys.SetModified(false);
    KnowDisk(checksum, disk);
    if (IsReadOnlyFile(path))
        SetReadOnly(true);
    emit opened();
    return outcome;
}

TwDocument::TLoadOutcome TwDocument::MergeCopy(const QString& path, const TPasswordRequest& request,
                                               TMergeSummary& summary) {
    TSecretList copy;
    TLoadOutcome outcome = Load(copy, path, FKeys.MasterKey(), request);
    if (!outcome.Loaded() || outcome.Incomplete)
        return outcome;
    summary = MergeChanges(FKeys, copy, nullptr, WithNow(FMergeOptions));
    if (!summary.Empty())
        ForgetHistory(true);
    return outcome;
}

void TwDocument::Export(const QString& name) const {
    FKeys.ExportToText(NativePath(name));
}

void TwDocument::ChangeMasterPassword(const AnsiString& password) {
    FKeys.SetMasterPassword(password);
    ForgetHistory(true);
}

bool TwDocument::TimeoutClose(bool saveChanges) {
    // A save refused for a lost lock keeps the changes open, read-only.
    if (saveChanges && FKeys.Modified() && !FFileName.isEmpty() && !Save())
        return false;
    Close();
    return true;
}
