// The open key file: the collection, the file it came from, whether it may be
// written, the network lock, and every step of its life (new, open, save,
// save as, backup, reload, merge, close, and the save-and-close of the
// inactivity timeout). It shows nothing and asks nobody: its operations
// answer what happened, and the one thing only a person can give, a master
// password, comes through a function the caller supplies. The window
// observes it through its signals; the panes reach it through the host.
#pragma once

#include "tr_class.h"
#include "tr_filewatch.h"
#include "tr_history.h"
#include "tr_merge.h"

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <optional>

class TwDocument : public QObject {
    Q_OBJECT
public:
    // Asked for the master password of a file; refused is what the file
    // answered to the password before (lrWrongPassword, or for a sealed file
    // lrWrongPasswordOrDamaged, which cannot tell a wrong password from a
    // damaged file), empty on the first request. False when the user declines.
    using TPasswordRequest = std::function<bool(const QString& fileName, std::optional<TLoadResult> refused,
                                                AnsiString& password)>;
    // Wrong answers a load takes before it gives up.
    static constexpr int kPasswordTries = 3;

    // How a load ended.
    struct TLoadOutcome {
        TLoadResult Result = lrDamaged; // lrLoaded when the collection holds the file
        bool Cancelled = false;         // the password request was declined
        bool Incomplete = false;        // the file ended before all it promised
        bool Loaded() const { return Result == lrLoaded && !Cancelled; }
    };

    // Outcome of asking for the network lock.
    enum TLockState {
        lsFree,  // nobody holds it (read-only mode: it was not taken)
        lsTaken, // this document holds it now
        lsInUse, // another instance holds it, or the file cannot be locked at all
    };

    explicit TwDocument(QObject* parent = nullptr);
    ~TwDocument() override;

    TSecretList& Keys() { return FKeys; }
    const TSecretList& Keys() const { return FKeys; }
    // A file name or a master password: a document is open.
    bool IsOpen() const;
    bool IsModified() const { return FKeys.Modified(); }
    // Full path of the file; empty for a new document that was never saved.
    const QString& FileName() const { return FFileName; }
    // Full path of name (relative names against the current folder); the
    // empty name for none.
    void SetFileName(const QString& name);
    bool IsReadOnly() const { return FReadOnly; }
    // Only the flag (readOnlyChanged); RequestReadOnly applies the rules.
    void SetReadOnly(bool flag);

    // How a request to switch read-only mode ended.
    enum TReadOnlyResult {
        roDone,         // the mode is as asked (readOnlyChanged when it changed)
        roInUse,        // off refused: another instance holds the network lock; stays read-only
        roReadOnlyFile, // off refused: the file itself is read-only
        roLoadFailed,   // off: reading the file again failed (Load says why); the document is closed
        roIncomplete,   // off: the file read again ended early; it stays read-only
        roKept,         // on refused: the changes were not saved
    };
    struct TReadOnlyOutcome {
        TReadOnlyResult Result = roDone;
        TLoadOutcome Load; // for roLoadFailed
    };
    // Switches read-only mode with the rules of the file and its lock. Off:
    // with the network lock on, the lock must be free (taking it is the
    // test); a read-only file stays read-only; the file is read again
    // (another station may have saved it) unless this document held the
    // lock throughout, then it is only shown again as on opening (opened).
    // On: pending changes go first through saveChanges (the caller asks and
    // saves; false keeps the mode).
    TReadOnlyOutcome RequestReadOnly(bool flag, const TPasswordRequest& request,
                                     const std::function<bool()>& saveChanges);
    int LockHandle() const { return FLockHandle; }
    bool HoldsLock() const { return FLockHandle != -1; }

    // While a file is being read into the document (the password request
    // included): nothing of its content is there to show yet.
    bool IsLoading() const { return FLoading; }

    // Runs a load with a password (the key derivation of a sealed file takes
    // up to seconds) and returns its result; the window runs it on another
    // thread with a busy indicator and keeps painting. Used only while no pane
    // shows anything of the collection being loaded. Unset: run directly.
    using TLoadRunner = std::function<TLoadResult(const std::function<TLoadResult()>& load)>;
    void SetLoadRunner(TLoadRunner runner) { FLoadRunner = std::move(runner); }

    // The settings the lifecycle follows.
    bool BackupFiles() const { return FBackupFiles; }
    void SetBackupFiles(bool value) { FBackupFiles = value; }
    bool NetworkLock() const { return FNetworkLock; }
    void SetNetworkLock(bool value) { FNetworkLock = value; }
    // New documents and files of the old format are saved sealed.
    bool SealedFormat() const { return FSealedFormat; }
    void SetSealedFormat(bool value) { FSealedFormat = value; }

    // The format the next save writes. A sealed file stays sealed. A file of
    // the old format turns sealed only once the user has agreed
    // (AnswerFormatQuestion); until then, a save that asks nobody (the
    // inactivity timeout) keeps the format the file has.
    TKeyFileFormat SaveFormat() const;
    // The next save would turn a file that older versions of the program read
    // into one they cannot read, and the user has not been asked in this
    // document session.
    bool FormatQuestionDue() const;
    // The document's file is of the old format (2.52 or older), which anyone
    // with the program reads without the master password.
    bool IsClassicOnDisk() const { return FClassicOnDisk; }
    // The user's answer, kept until the document closes: true seals the file
    // from the next save on, false keeps the old format for it.
    void AnswerFormatQuestion(bool seal);

    // Empties the collection, forgets the file and lets go of the lock. The
    // read-only flag stays: it belongs to the session, not to the file.
    void Close();
    // Closes, then starts an empty, modified document with that password.
    void New(const AnsiString& password);

    // With the network lock on: tries to take the lock, and taking it is the
    // test, so two instances racing for one file cannot both win.
    TLockState AcquireLock(const QString& path);
    // The same for a file about to be opened; in read-only mode it only asks
    // whether another instance holds the file.
    TLockState LockForOpen(const QString& path);
    void ReleaseLock();
    // Reads the file into the (closed) document. A given password is tried
    // first without asking; then request is asked, up to kPasswordTries
    // wrong answers. A file that ends early opens read-only. On any other
    // outcome than Loaded() the document is closed again (lock released).
    // Read errors other than the results are thrown after closing.
    TLoadOutcome Open(const QString& path, std::optional<std::string_view> given,
                      const TPasswordRequest& request);
    // Reads the own file again, dropping what the collection held (another
    // station may have saved it). The current master password is tried
    // first. Anything but Loaded() (and errors) closes the document.
    TLoadOutcome Reload(const TPasswordRequest& request);
    // Reads another key file and merges its keys and categories into this
    // collection.
    TLoadOutcome Merge(const QString& path, const TPasswordRequest& request);

    // The file under the document's name is not the one it read or last wrote
    // (its checksum differs): another program or machine changed it. A file
    // that is gone is no change: saving writes it again.
    bool ChangedOnDisk() const;
    // Reads the file as it is on disk now and merges it into the document
    // (TMergeSummary: what either side changed survives), with the file as it
    // was read or last written as the base. The document's master password is
    // tried first. Afterwards the file on disk counts as known, so a save
    // writes the merged collection over it. A file that cannot be read whole
    // yet (Incomplete) changes nothing.
    TLoadOutcome MergeFromDisk(const TPasswordRequest& request, TMergeSummary& summary);
    // Reads the file as it is on disk now in place of the document's content,
    // without closing it when the file cannot be read (a half-synced file):
    // then the document stays as it was. The master password is tried first.
    TLoadOutcome ReloadFromDisk(const TPasswordRequest& request);
    // Merges a sync tool's conflict copy of the file: no common base is known,
    // so every difference counts as a conflict and this side's values stay.
    // A copy that cannot be read whole is not merged at all.
    TLoadOutcome MergeCopy(const QString& path, const TPasswordRequest& request, TMergeSummary& summary);
    // How a merge writes a password it moved into a key's history, and its clock.
    void SetMergeOptions(TMergeOptions options) { FMergeOptions = std::move(options); }
    // The conflict copies of the file in its folder (none without a file).
    QStringList ConflictCopies() const;
    // The watch on the file; tests set its intervals.
    TFileWatch& FileWatch() { return FWatch; }

    // Writes the collection to its file in SaveFormat(). A name that does not
    // end in ".trl" is changed to it first (Liste.key is saved as Liste.trl
    // beside it).
    // The file must have a name. Errors are thrown; the document stays as it
    // was, its lock too. With the network lock held, the new file is locked
    // before it takes the name, so no other instance can take it meanwhile.
    // False, and nothing written, when the lock no longer stands for the file
    // under the name (something replaced it); lockLost has then been emitted.
    // False too, and nothing written, when the file changed on disk since it
    // was read or written (ChangedOnDisk): the save would drop what another
    // machine wrote. changedOnDisk has then been emitted; the caller offers
    // the merge.
    bool Save();
    // Writes the collection under name; the document takes that name.
    void SaveAs(const QString& name);
    // With backups on and the file there: the backup name of a save (name.bak),
    // which the save replaces in one step with the file as it stood. Empty
    // when no backup is made.
    QString BackupName(const QString& name) const;
    void Export(const QString& name) const;
    // Re-keys the collection (marks it modified); not saved.
    void ChangeMasterPassword(const AnsiString& password);
    // The inactivity timeout: saves pending changes when asked to and the
    // file has a name, then closes. A failed save throws and keeps it open;
    // a save refused for a lost lock keeps it open too and answers false.
    bool TimeoutClose(bool saveChanges);

    // The same name with another extension ("Bank.trl" -> "Bank.bak").
    static QString WithExtension(const QString& name, const QString& extension);

    // The undo history of this document. It lives as long as the document:
    // closing, reading the file again and the inactivity timeout end it; a
    // save only marks the saved state, and stepping back to it clears the
    // modified flag again. Changes it cannot take back end it too: merging
    // another file, and a new master password (the history keeps held values
    // scrambled with the old one).
    const QUndoStack& History() const { return FHistory; }
    // Makes command the newest step (running it unless it says the change is
    // made already) and emits recorded. Takes ownership.
    void Record(TDocumentCommand* command);
    // One step back or forward; the window shows the place afterwards
    // (historyStepped).
    void Undo();
    void Redo();

signals:
    // A file was read or a new document started (also after a reload).
    void opened();
    // The document is empty and has no name any more.
    void closed();
    // The collection changed (also only its modified flag).
    void changed();
    void readOnlyChanged(bool readOnly);
    void fileNameChanged(const QString& fileName);
    // The network lock could not be kept (the file system refused it on the
    // new file, or the file was replaced behind it): the document has turned
    // read-only so that two instances never write the same file.
    void lockLost();
    // The file was changed from elsewhere (the watch saw it settle and its
    // content differs from what the document read or wrote), or a save found
    // it so.
    void changedOnDisk();
    // Something in the file's folder changed: a conflict copy may have come.
    void folderChanged();
    // The collection was written to its file.
    void saved();
    // A change went into the history (after it was made).
    void recorded(const TDocumentCommand& command);
    // Undo or redo ran; place is what should come into view.
    void historyStepped(const TUndoPlace& place);

private:
    // Open and Reload: reads the own collection; closes on anything but success.
    TLoadOutcome Read(const QString& path, std::optional<std::string_view> first,
                      const TPasswordRequest& request);
    // The one load path: probe, ask, load with the password.
    TLoadOutcome Load(TSecretList& into, const QString& path, std::optional<std::string_view> first,
                      const TPasswordRequest& request);
    TLoadResult LoadWith(TSecretList& into, const std::string& native, std::string_view password);
    void TakeLock(const QString& path);
    // Writes under name with the backup; with lock, the new file's lock
    // becomes the document's.
    void Write(const QString& name, bool lock);
    void LoseLock();
    // The file as it is now becomes the one the document knows (checksum,
    // base of merges); checksum is what the file held when it was read.
    void KnowDisk(const QByteArray& checksum, const TSecretList& content);
    void FileWatchChanged();
    // Ends the history. keepsChanges: the collection holds changes no step
    // can take back, so no state of it counts as saved any more.
    void ForgetHistory(bool keepsChanges);

    TSecretList FKeys;
    QString FFileName;
    bool FReadOnly = false;
    int FLockHandle = -1;
    bool FBackupFiles = false;
    bool FNetworkLock = false;
    bool FSealedFormat = true;
    bool FLoading = false;
    // A load runs on another thread: the collection is not to be looked at.
    bool FLoadingAside = false;
    TLoadRunner FLoadRunner;
    // The file under the document's name is of the old format (read so, or
    // last saved so); a new document has none yet.
    bool FClassicOnDisk = false;
    enum TFormatAnswer { faNone, faSeal, faKeep } FFormatAnswer = faNone;
    QUndoStack FHistory;
    bool FForgetting = false;
    // The file as the document read or last wrote it: its checksum, and its
    // content as the base of a merge with a later version of it.
    QByteArray FDiskChecksum;
    std::unique_ptr<TSecretList> FDiskBase;
    TMergeOptions FMergeOptions;
    TFileWatch FWatch;
};
