// The window's side of a key file in a synced folder. The document notices
// that its file changed on disk, or that a save would overwrite someone
// else's change; this decides what the person sees: a quiet reload when
// nothing of theirs is unsaved, otherwise the question whether to merge,
// reload or leave it; and the offer to merge the conflict copies sync tools
// leave beside the file, which go to the trash once the merged file is saved.
// Nothing is asked while a dialog is open: it waits until that has closed.
#pragma once

#include "tr_filewatch.h"
#include "tr_merge.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class QMainWindow;
class TDocumentView;
class TMainHost;
class TwDocument;

// What a merge changed, in the words of the summary box.
QString MergeSummaryText(const TMergeSummary& summary);

class TDiskSync : public QObject {
    Q_OBJECT
public:
    TDiskSync(TMainHost& host, TDocumentView& view, QMainWindow& window);

    // How often a postponed question looks again whether the dialogs have closed (ms).
    void SetRetryInterval(int ms) { FRetry.setInterval(ms); }
    // The conflict copies merged and waiting for the save that moves them to the trash.
    const QStringList& CopiesToTrash() const { return FToTrash; }

private:
    void FileChanged();
    void LookForCopies();
    void Saved();
    // Runs what is due once no dialog is open.
    void RunDue();
    bool Busy() const;
    void AskAboutChange();
    void Reload();
    void MergeFromDisk();
    void OfferCopies();
    void ShowSummary(const TMergeSummary& summary);
    void Status(const QString& text);

    TMainHost& FHost;
    TDocumentView& FView;
    TwDocument& FDocument;
    QMainWindow& FWindow;
    QTimer FRetry;
    bool FChangeDue = false;
    bool FCopiesDue = false;
    bool FRunning = false;
    // Copies the person declined in this session: not asked about again.
    QSet<QString> FDeclined;
    QStringList FToTrash;
    // Copies that could not be read whole (still being synced): offered
    // again once they change.
    QHash<QString, TFileStamp> FUnreadable;
};
