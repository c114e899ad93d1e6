/*
 * Keeps the open key file in step with changes made to it on disk and with conflict copies a sync
 * program puts beside it. Signals from the document set a due flag and queue RunDue, which waits
 * on a 300 ms single-shot timer while a dialog, a popup, a load or its own run is active. A change
 * either reloads the file at once or, when there are unsaved edits, lets the user choose between
 * merging and reloading; conflict copies are offered for merging. Merged copies wait in FToTrash
 * until a save leaves the document unmodified, which moves them to the trash, while declined and
 * unreadable copies are remembered so they are not offered again. TPlace restores the selected
 * category, TAN list or key after the content has been replaced.
 */
#include "tr_main_sync.h"

#include "tl_ctrls.h"
#include "tl_msgbx.h"
#include "tr_cattree.h"
#include "tr_docview.h"
#include "tr_document.h"
#include "tr_host.h"
#include "tr_strings.h"
#include "tr_text.h"
#include "tr_trash.h"
#include "tr_wipe_qt.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QStatusBar>

namespace {

// Status messages of this class disappear after ten seconds.
constexpr int kStatusMillis = 10000;
// Summary lines name at most this many keys.
constexpr int kNamesShown = 5;

QString ShortDate(TDateTime day) {
    return DayNumberToDate(day).toString(FormatSettings().ShortDateFormat);
}

// The line that keeps a password the merge replaced, in the key dialog's form
// (without the time of day, which nobody knows for the other machine).
AnsiString HistoryLine(const AnsiString& password, TDateTime set, TDateTime replaced) {
    // A password whose set date is unknown (zero or less) gets only the date it was replaced,
    // giving "password (replaced)" instead of "password (set - replaced)".
    QString dates = QStringLiteral(" (");
    if (set > 0)
        dates += ShortDate(set) + QStringLiteral(" - ");
    dates += ShortDate(replaced) + u')';
    // When the dates cannot be put into the ANSI form, the line ends in " ()" in their place.
    return password + ToAnsi(dates).value_or(std::string(" ()"));
}

// The same master password was tried first; another one is asked for with
// the file's name, since it is not the open file's.
bool AskOtherPassword(const QString& fileName, std::optional<TLoadResult> refused, AnsiString& password) {
    // Asks until a usable password is given or the prompt is cancelled; cancelling returns false.
    for (;;) {
        // Once a password has been refused, each new prompt is preceded by the wrong-password box.
        if (refused)
            ShowWrongPasswordBox();
        QString typed;
        const QString text = QStringLiteral("„%1“ hat ein anderes Masterpasswort als die geöffnete Datei. "
                                            "Bitte geben Sie es ein:")
                                 .arg(QFileInfo(fileName).fileName());
        if (!InputPasswordBox(LoadStr(kStrOpenPasswordHead), text, typed))
            return false;
        // Typed text that has no ANSI form counts as a wrong password, so the next round shows the
        // wrong-password box.
        std::optional<AnsiString> ansi = ToAnsi(typed);
        WipeText(typed);
        if (ansi) {
            password = *ansi;
            WipeText(*ansi);
            return true;
        }
        refused = lrWrongPassword;
    }
}

// The prompt for a file that may still be arriving: a sealed file cut short
// refuses the right password just as it refuses a wrong one. When the file
// has changed since the read began, it is not asked about (the watch brings
// the next version).
TwDocument::TPasswordRequest AskUnlessMoving(const QString& path) {
    // The stamp is taken when the request is built, that is, before the read begins.
    const TFileStamp before = TFileStamp::Of(path);
    return [path, before](const QString& fileName, std::optional<TLoadResult> refused, AnsiString& password) {
        // Only the first prompt is skipped for a file that changed meanwhile; after a refusal the
        // user is asked whatever the stamp says.
        if (!refused && !(TFileStamp::Of(path) == before))
            return false;
        return AskOtherPassword(fileName, refused, password);
    };
}

// Seven names show the first five followed by " und 2 weitere".
QString Names(const std::vector<AnsiString>& names) {
    QStringList shown;
    for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i)
        shown.append(FromAnsi(names[i]));
    QString text = shown.join(QStringLiteral(", "));
    if (names.size() > kNamesShown)
        text += QStringLiteral(" und %1 weitere").arg(names.size() - kNamesShown);
    return text;
}

// Where the window stood, to come back to after the content was replaced.
struct TPlace {
    TNodeKind Kind = nkNone;
    QString Category;
    QString TanList;
    AnsiString Key;

    // Category tree numbers start at 1 for categories but at 0 for TAN lists; an out-of-range
    // number stores no name, and a key is remembered by its description.
    static TPlace Of(TDocumentView& view, TSecretList& keys) {
        TPlace place;
        place.Kind = view.SelectedNodeKind();
        const int number = view.CategoryTree()->SelectedNodeNumber();
        if (place.Kind == nkCategory && number > 0 && number <= int(keys.Categories().size()))
            place.Category = FromAnsi(keys.Categories()[number - 1]);
        if (place.Kind == nkTanList && number >= 0 && number < keys.TanLists().Count())
            place.TanList = FromAnsi(keys.TanLists().Items(number)->Name());
        const int key = view.SelectedKeyIndex();
        if (key >= 0 && key < keys.Count())
            place.Key = keys.Items(key)->Description();
        return place;
    }

    // The place is found again by name, since indices can change when the content is replaced; a
    // found TAN list ends the search, so no key is selected after it.
    void Restore(TDocumentView& view, TSecretList& keys) const {
        if (!Category.isEmpty()) {
            for (std::size_t i = 0; i < keys.Categories().size(); ++i)
                if (FromAnsi(keys.Categories()[i]) == Category)
                    view.ShowCategory(int(i) + 1);
        }
        if (!TanList.isEmpty()) {
            for (int i = 0; i < keys.TanLists().Count(); ++i)
                if (FromAnsi(keys.TanLists().Items(i)->Name()) == TanList) {
                    view.ShowTanList(i);
                    return;
                }
        }
        if (!Key.empty()) {
            const int index = keys.IndexOfDescription(Key);
            if (index >= 0)
                view.SelectKey(index);
        }
    }
};

} // namespace

// An empty summary gives one sentence; otherwise there is one line per group that has something in
// it, and every result ends with the reminder to save.
QString MergeSummaryText(const TMergeSummary& summary) {
    if (summary.Empty())
        return QStringLiteral("Die Dateien unterscheiden sich nicht: es gab nichts zusammenzuführen.");
    QStringList lines;
    // Each key group reads "label: count (names)", with the names cut short by Names.
    const auto keys = [&lines](const char* what, const std::vector<AnsiString>& names) {
        if (!names.empty())
            lines.append(QStringLiteral("%1: %2 (%3)")
                             .arg(QString::fromUtf8(what))
                             .arg(names.size())
                             .arg(Names(names)));
    };
    keys("Neue Schlüssel", summary.Added);
    keys("Geänderte Schlüssel", summary.Updated);
    keys("Auf beiden Seiten geändert", summary.Conflicting);
    keys("Entfernte Schlüssel", summary.Removed);
    // Counts of zero are left out.
    const auto count = [&lines](const char* what, int number) {
        if (number > 0)
            lines.append(QStringLiteral("%1: %2").arg(QString::fromUtf8(what)).arg(number));
    };
    count("Neue TAN-Listen", summary.TanListsAdded);
    count("Neue TANs", summary.TansAdded);
    count("Als verbraucht übernommene TANs", summary.TansUsed);
    count("TAN-Listen mit abweichenden TANs (unverändert)", summary.TanListsConflicting);
    QString text = lines.join(u'\n');
    if (!summary.Conflicting.empty())
        text +=
            QStringLiteral("\n\nBei Schlüsseln, die auf beiden Seiten geändert wurden, bleiben Ihre Angaben. "
                           "Von zwei neuen Passwörtern gilt das neuere; das ältere steht in der Historie.");
    return text + QStringLiteral("\n\nSpeichern Sie die Datei, um das Ergebnis zu behalten.");
}

// Owned by the window as its QObject parent; the retry timer is single-shot, so each busy check
// schedules at most one next attempt.
TDiskSync::TDiskSync(TMainHost& host, TDocumentView& view, QMainWindow& window)
    : QObject(&window), FHost(host), FView(view), FDocument(host.Document()), FWindow(window) {
    FRetry.setSingleShot(true);
    FRetry.setInterval(300);
    connect(&FRetry, &QTimer::timeout, this, &TDiskSync::RunDue);
    TMergeOptions options;
    options.HistoryLine = HistoryLine;
    FDocument.SetMergeOptions(options);
    connect(&FDocument, &TwDocument::changedOnDisk, this, &TDiskSync::FileChanged);
    connect(&FDocument, &TwDocument::folderChanged, this, &TDiskSync::LookForCopies);
    connect(&FDocument, &TwDocument::opened, this, &TDiskSync::LookForCopies);
    connect(&FDocument, &TwDocument::saved, this, &TDiskSync::Saved);
    // On close, every due flag and every remembered copy is dropped, so nothing carries over to
    // the next file opened.
    connect(&FDocument, &TwDocument::closed, this, [this] {
        FChangeDue = false;
        FCopiesDue = false;
        FDeclined.clear();
        FToTrash.clear();
        FUnreadable.clear();
    });
}

// The queued call runs RunDue after the current signal has been handled; several signals before
// then set the same flag, so they lead to a single run.
void TDiskSync::FileChanged() {
    FChangeDue = true;
    QMetaObject::invokeMethod(this, &TDiskSync::RunDue, Qt::QueuedConnection);
}

void TDiskSync::LookForCopies() {
    FCopiesDue = true;
    QMetaObject::invokeMethod(this, &TDiskSync::RunDue, Qt::QueuedConnection);
}

// A modal dialog, a popup, a running load or a run of its own all count as busy.
bool TDiskSync::Busy() const {
    return FRunning || QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
           FDocument.IsLoading();
}

void TDiskSync::RunDue() {
    if (!FChangeDue && !FCopiesDue)
        return;
    // Starting the timer again while it runs restarts its 300 ms, so the check comes 300 ms after
    // the last busy call.
    if (Busy()) {
        FRetry.start();
        return;
    }
    // Dialogs run their own event loops, so queued calls can arrive in the middle of a run;
    // FRunning makes them wait, and TDone clears it on every way out, exceptions included.
    FRunning = true;
    struct TDone {
        bool& Running;
        ~TDone() { Running = false; }
    } done{FRunning};
    if (FChangeDue) {
        // Each flag is cleared before it is acted on, so a signal that comes during the dialog
        // sets it again and leads to another run.
        FChangeDue = false;
        // The change is checked again, since the document may have been closed or the change may
        // have been taken in by now.
        if (FDocument.IsOpen() && FDocument.ChangedOnDisk())
            AskAboutChange();
    }
    if (FCopiesDue) {
        FCopiesDue = false;
        OfferCopies();
    }
}

void TDiskSync::AskAboutChange() {
    // Without unsaved edits there is nothing to lose, and the file is reloaded without asking.
    if (!FDocument.IsModified()) {
        Reload();
        return;
    }
    const QString name = QFileInfo(FDocument.FileName()).fileName();
    auto box = CreateMessageBox(
        QStringLiteral("Die Datei wurde auf der Festplatte geändert"),
        QStringLiteral(
            "„%1“ wurde von einem anderen Programm oder Rechner geändert, und hier gibt es "
            "ungespeicherte Änderungen.\n\n"
            "Zusammenführen: die Änderungen der Datei kommen zu Ihren hinzu; danach speichern Sie.\n"
            "Neu laden: Ihre Änderungen werden verworfen.")
            .arg(name),
        mmMessage, mkConfirmation, mbYesNoCancel, 0, -1, -1);
    box->SetButtonCaption(mrYes, QStringLiteral("Zusammenführen"));
    box->SetButtonCaption(mrNo, QStringLiteral("Neu laden"));
    box->SetButtonCaption(mrCancel, QStringLiteral("Abbrechen"));
    const int answer = box->Execute();
    // The box is released before the chosen step runs, which may show boxes of its own.
    box.reset();
    if (answer == mrYes)
        MergeFromDisk();
    else if (answer == mrNo)
        Reload();
    else
        Status(QStringLiteral(
            "Die Datei auf der Festplatte ist neuer; Speichern bietet das Zusammenführen an."));
}

void TDiskSync::Reload() {
    // The place is taken before the reload, from the content being replaced.
    const TPlace place = TPlace::Of(FView, FHost.Keys());
    const TwDocument::TLoadOutcome outcome = FDocument.ReloadFromDisk(AskUnlessMoving(FDocument.FileName()));
    // A failed, cancelled or incomplete load leaves the document as it was; the status line
    // explains only when the user did not cancel.
    if (!outcome.Loaded() || outcome.Incomplete) {
        // Half synced, or refused: the next change of the file brings it.
        if (!outcome.Cancelled)
            Status(
                QStringLiteral("Die geänderte Datei ist noch nicht vollständig; sie wird später geladen."));
        return;
    }
    place.Restore(FView, FHost.Keys());
    FHost.UpdateActions();
    Status(QStringLiteral("Die Datei wurde auf der Festplatte geändert und neu geladen."));
}

void TDiskSync::MergeFromDisk() {
    TMergeSummary summary;
    const TwDocument::TLoadOutcome outcome =
        FDocument.MergeFromDisk(AskUnlessMoving(FDocument.FileName()), summary);
    if (!outcome.Loaded() || outcome.Incomplete) {
        if (!outcome.Cancelled)
            Status(QStringLiteral(
                "Die geänderte Datei ist noch nicht vollständig; sie wird später zusammengeführt."));
        return;
    }
    // Here the place is taken after the merge, from the merged keys, and restored once the view
    // has been rebuilt.
    const TPlace place = TPlace::Of(FView, FHost.Keys());
    FView.Rebuild();
    place.Restore(FView, FHost.Keys());
    FHost.UpdateActions();
    ShowSummary(summary);
}

void TDiskSync::OfferCopies() {
    // Only an open, writable, named file is checked for copies.
    if (!FDocument.IsOpen() || FDocument.IsReadOnly() || FDocument.FileName().isEmpty())
        return;
    QStringList copies;
    // A copy is left out when it was declined, is already waiting for the trash, or was unreadable
    // and has the same stamp as then.
    for (const QString& copy : FDocument.ConflictCopies())
        if (!FDeclined.contains(copy) && !FToTrash.contains(copy) &&
            !(FUnreadable.contains(copy) && FUnreadable.value(copy) == TFileStamp::Of(copy)))
            copies.append(copy);
    if (copies.isEmpty())
        return;
    const QString question =
        copies.size() == 1
            ? QStringLiteral("1 Konfliktkopie gefunden — zusammenführen?")
            : QStringLiteral("%1 Konfliktkopien gefunden — zusammenführen?").arg(copies.size());
    QStringList names;
    for (const QString& copy : copies)
        names.append(QFileInfo(copy).fileName());
    auto box =
        CreateMessageBox(question,
                         QStringLiteral("Ein Synchronisationsprogramm hat neben der Datei Kopien mit "
                                        "abweichendem Inhalt abgelegt:\n%1\n\nNach dem Zusammenführen und "
                                        "Speichern kommen sie in den Papierkorb.")
                             .arg(names.join(u'\n')),
                         mmMessage, mkConfirmation, mbYesNo, 0, -1, -1);
    box->SetButtonCaption(mrYes, QStringLiteral("Zusammenführen"));
    box->SetButtonCaption(mrNo, QStringLiteral("Nicht jetzt"));
    const int answer = box->Execute();
    box.reset();
    // Any answer but yes declines all of the listed copies until the file is closed.
    if (answer != mrYes) {
        for (const QString& copy : copies)
            FDeclined.insert(copy);
        return;
    }
    const TPlace place = TPlace::Of(FView, FHost.Keys());
    TMergeSummary total;
    // Each copy is merged on its own; an exception is shown and then counted as a damaged load, so
    // that copy stays where it is.
    for (const QString& copy : copies) {
        TMergeSummary summary;
        TwDocument::TLoadOutcome outcome;
        try {
            outcome = FDocument.MergeCopy(copy, AskUnlessMoving(copy), summary);
        } catch (const Exception& error) {
            // More than the key file holds: this copy stays where it is.
            ShowMessageBox(QFileInfo(copy).fileName(), QString::fromUtf8(error.what()), mkWarning, mbOK);
            outcome.Result = lrDamaged;
        }
        if (!outcome.Loaded() || outcome.Incomplete) {
            // Left where it is: what it holds did not all come over. A
            // copy that is still being written is offered again once it changes.
            FUnreadable.insert(copy, TFileStamp::Of(copy));
            continue;
        }
        FToTrash.append(copy);
        // Names are added once only, so a key merged from two copies counts once in the total.
        const auto append = [](std::vector<AnsiString>& to, const std::vector<AnsiString>& from) {
            for (const AnsiString& name : from)
                if (std::find(to.begin(), to.end(), name) == to.end())
                    to.push_back(name);
        };
        append(total.Added, summary.Added);
        append(total.Updated, summary.Updated);
        append(total.Conflicting, summary.Conflicting);
        append(total.Removed, summary.Removed);
        total.TanListsAdded += summary.TanListsAdded;
        total.TansAdded += summary.TansAdded;
        total.TansUsed += summary.TansUsed;
        total.TanListsConflicting += summary.TanListsConflicting;
    }
    FView.Rebuild();
    place.Restore(FView, FHost.Keys());
    FHost.UpdateActions();
    // The summary appears only when some copy is waiting for the trash.
    if (!FToTrash.isEmpty())
        ShowSummary(total);
}

void TDiskSync::ShowSummary(const TMergeSummary& summary) {
    ShowMessageBox(QStringLiteral("Zusammengeführt"), MergeSummaryText(summary), mkInformation, mbOK);
    Status(summary.Empty() ? QStringLiteral("Nichts zusammenzuführen.")
                           : QStringLiteral("Zusammengeführt — bitte speichern."));
}

void TDiskSync::Saved() {
    // Copies go to the trash only after a save that leaves nothing unsaved, so what they added is
    // on disk first.
    if (FToTrash.isEmpty() || FDocument.IsModified())
        return;
    int moved = 0;
    // A copy that still exists but could not be moved is declined from then on, and one that is
    // gone is simply dropped.
    for (const QString& copy : std::as_const(FToTrash))
        if (QFileInfo::exists(copy) && MoveToTrash(copy))
            ++moved;
        else if (QFileInfo::exists(copy))
            FDeclined.insert(copy); // not asked again; it stays where it is
    FToTrash.clear();
    if (moved > 0)
        Status(moved == 1 ? QStringLiteral("Die Konfliktkopie ist im Papierkorb.")
                          : QStringLiteral("Die %1 Konfliktkopien sind im Papierkorb.").arg(moved));
}

void TDiskSync::Status(const QString& text) {
    FWindow.statusBar()->showMessage(text, kStatusMillis);
}
