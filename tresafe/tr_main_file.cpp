// The window's side of the document lifecycle: the questions, file dialogs
// and messages around new, open, save, close, import and export, the master
// password and read-only mode, and the inactivity timeout. The document
// itself (tr_document.*) does the work.
#include "tr_main.h"

#include "tr_docview.h"

#include "tl_fodlg.h"
#include "tl_msgbx.h"
#include "tr_cattree.h"
#include "tr_codepage.h"
#include "tr_document.h"
#include "tr_filelock.h"
#include "tr_keylist.h"
#include "tr_pages.h"
#include "tr_strings.h"
#include "tr_tanlist.h"
#include "tr_wipe_qt.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <optional>

namespace {

void Warn(int head, int text, const QString& argument = QString()) {
    QString message = LoadStr(text);
    if (!argument.isNull())
        message.replace(QStringLiteral("%s"), argument);
    ShowMessageBox(LoadStr(head), message, mkWarning, mbOK);
}

// Shows the warning that fits a load that did not end with a document; a
// declined password prompt needs none.
void WarnLoadOutcome(const TwDocument::TLoadOutcome& outcome) {
    if (outcome.Cancelled)
        return;
    switch (outcome.Result) {
    case lrDamaged:
        Warn(kStrBadHeaderHead, kStrBadHeaderText);
        break;
    case lrNewerVersion:
        Warn(kStrNewerVersionHead, kStrNewerVersionText);
        break;
    case lrWrongPassword:
        ShowWrongPasswordBox();
        break;
    case lrWrongPasswordOrDamaged:
        Warn(kStrSealedRefusedHead, kStrSealedRefusedText);
        break;
    case lrLoaded:
    case lrNeedsPassword: // the document always loads with a password
        break;
    }
}

// The master password prompt the document asks through. After a wrong
// answer the user is told so before the prompt comes again (for a sealed
// file that the password may be wrong or the file damaged); a character no
// key file can hold cannot be part of a master password either.
bool AskMasterPassword(const QString&, std::optional<TLoadResult> refused, AnsiString& password) {
    for (;;) {
        if (refused) {
            TwDocument::TLoadOutcome wrong;
            wrong.Result = *refused;
            WarnLoadOutcome(wrong);
        }
        QString typed;
        if (!InputPasswordBox(LoadStr(kStrOpenPasswordHead), LoadStr(kStrOpenPasswordText), typed))
            return false;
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

// Two names of one file (a link or a relative name included).
bool SameFile(const QString& first, const QString& second) {
    const QFileInfo a(first), b(second);
    if (a.exists() && b.exists())
        return a.canonicalFilePath() == b.canonicalFilePath();
    return a.absoluteFilePath() == b.absoluteFilePath();
}

} // namespace

QString TwMain::CompleteKeyFileName(const QString& name) {
    // Positions counted from 1, 0 when absent: ".trl" goes on when the first
    // folder separator does not come before the first dot.
    const int dot = int(name.indexOf(u'.')) + 1;
    const int separator = int(name.indexOf(u'/')) + 1;
    return separator >= dot ? name + QStringLiteral(".trl") : name;
}

bool TwMain::QuerySave() {
    ResetInactivity();
    if (!Keys().Modified())
        return true;
    switch (ShowMessageBox(LoadStr(kStrModifiedHead), LoadStr(kStrQuerySaveText), mkConfirmation,
                           mbYesNoCancel)) {
    case mrYes:
        return SaveFile();
    case mrNo:
        return true;
    default:
        return false;
    }
}

void TwMain::CloseFile() {
    FDocument->Close();
}

void TwMain::NewFile() {
    if (!QuerySave())
        return;
    QString password;
    if (NewPasswordBox(LoadStr(kStrNewPasswordHead), LoadStr(kStrNewPasswordText), password, 4, 0, kTextWidth)) {
        // The password entry takes only what a key file can hold.
        std::optional<AnsiString> ansi = ToAnsi(password);
        WipeText(password);
        if (ansi) {
            FDocument->New(*ansi);
            WipeText(*ansi);
        }
    }
    ResetInactivity();
}

bool TwMain::OpenFile(const QString& name, const QString& password) {
    std::optional<AnsiString> given = password.isEmpty() ? std::nullopt : ToAnsi(password);
    const bool opened = OpenFileWith(name, given ? std::optional<std::string_view>(*given) : std::nullopt);
    if (given)
        WipeText(*given);
    return opened;
}

bool TwMain::OpenFileWith(const QString& name, std::optional<std::string_view> given) {
    const QString fileName = CompleteKeyFileName(name);
    CloseFile();

    const QFileInfo info(fileName);
    if (!info.isFile()) {
        Warn(kStrNotFoundHead, kStrNotFoundText, fileName);
        ResetInactivity();
        return false;
    }
    const QString path = info.absoluteFilePath();

    if (FDocument->LockForOpen(path) == TwDocument::lsInUse) {
        Warn(kStrFileInUseHead, kStrFileInUseText);
        SetReadOnly(true);
    }

    FRecentFiles.Add(path);
    RebuildRecentMenus();

    const TwDocument::TLoadOutcome outcome = FDocument->Open(path, given, AskMasterPassword);
    // The document's signals have brought the panes up to date.
    if (!outcome.Loaded() && !outcome.Cancelled) {
        WarnLoadOutcome(outcome);
        return false;
    }
    // The document opened read-only; the user must know why.
    if (outcome.Incomplete)
        Warn(kStrIncompleteHead, kStrIncompleteText);
    ResetInactivity();
    return outcome.Loaded();
}

bool TwMain::OpenFileDialog() {
    if (!QuerySave())
        return false;
    dOpen->Title = LoadStr(kStrOpenTitle);
    dOpen->Options &= ~ofHideReadOnly;
    if (!dOpen->Execute()) {
        ResetInactivity();
        return false;
    }
    const bool result = OpenFile(dOpen->FileName, QString());
    SetReadOnly((dOpen->Options & ofReadOnly) != 0);
    ResetInactivity();
    return result;
}

void TwMain::OpenRecentFile(int index) {
    if (index < 0 || index >= FRecentFiles.Count())
        return;
    const QString path = FRecentFiles.Item(index);
    if (QuerySave())
        OpenFile(path, QString());
}

bool TwMain::ConfirmSaveFormat() {
    if (!FDocument->FormatQuestionDue())
        return true;
    switch (ShowMessageBox(LoadStr(kStrSealQuestionHead), LoadStr(kStrSealQuestionText), mkConfirmation,
                           mbYesNoCancel)) {
    case mrYes:
        FDocument->AnswerFormatQuestion(true);
        OfferPasswordChange();
        return true;
    case mrNo:
        FDocument->AnswerFormatQuestion(false);
        return true;
    default:
        return false;
    }
}

void TwMain::NoteSavedUnder(const QString& previousName) {
    // A file saved under a new name is the one the user comes back to.
    if (FileName().isEmpty() || FileName() == previousName)
        return;
    FRecentFiles.Add(QFileInfo(FileName()).absoluteFilePath());
    RebuildRecentMenus();
}

void TwMain::OfferPasswordChange() {
    // Sealing protects this file from now on, not the copies of its old form
    // that are already elsewhere: they hold the master password readable.
    auto box = CreateMessageBox(LoadStr(kStrOldCopiesHead), LoadStr(kStrOldCopiesText), mmMessage, mkInformation,
                                mbYesNo, 0, -1, -1);
    box->SetButtonCaption(mrYes, LoadStr(kStrOldCopiesChange));
    box->SetButtonCaption(mrNo, LoadStr(kStrOldCopiesLater));
    if (box->Execute() == mrYes)
        ChangeMasterPassword();
}

bool TwMain::SaveFile() {
    if (FileName().isEmpty())
        return SaveFileAs();
    if (!ConfirmSaveFormat()) {
        ResetInactivity();
        return false;
    }
    const QString previousName = FileName();
    try {
        if (!FDocument->Save()) {
            UpdateActions();
            return false;
        }
    } catch (...) {
        UpdateActions();
        throw;
    }
    // Saving an old ".key" file writes the ".trl" file beside it.
    NoteSavedUnder(previousName);
    UpdateActions();
    ResetInactivity();
    return true;
}

bool TwMain::SaveFileAs() {
    if (!dSave->Execute()) {
        ResetInactivity();
        return false;
    }
    const QString name = dSave->FileName;
    // A document open read-only must not replace its own file (a file cut
    // short would lose its rest, one in use elsewhere another's changes);
    // under another name it makes a copy.
    if (IsReadOnly() && !FileName().isEmpty() && SameFile(name, FileName())) {
        Warn(kStrSaveAsOwnNameHead, kStrSaveAsOwnNameText);
        ResetInactivity();
        return false;
    }
    if (!ConfirmSaveFormat()) {
        ResetInactivity();
        return false;
    }
    try {
        FDocument->SaveAs(name);
    } catch (...) {
        UpdateActions();
        throw;
    }
    NoteSavedUnder(QString());
    // The copy is the document's file now, and it was just written.
    if (IsReadOnly() && !IsReadOnlyFile(FileName()))
        FDocument->SetReadOnly(false);
    UpdateActions();
    ResetInactivity();
    return true;
}

void TwMain::ExportFile() {
    if (!FileName().isEmpty())
        dExport->FileName = TwDocument::WithExtension(FileName(), QStringLiteral(".txt"));
    if (dExport->Execute())
        FDocument->Export(dExport->FileName);
}

void TwMain::ImportFile() {
    dOpen->Title = LoadStr(kStrImportTitle);
    dOpen->Options |= ofHideReadOnly;
    const bool chosen = dOpen->Execute();
    dOpen->Options &= ~ofHideReadOnly;
    if (!chosen) {
        ResetInactivity();
        return;
    }
    const QString name = dOpen->FileName;
    if (!QFileInfo(name).isFile()) {
        Warn(kStrNotFoundHead, kStrNotFoundText, name);
        ResetInactivity();
        return;
    }
    const TwDocument::TLoadOutcome outcome = FDocument->Merge(name, AskMasterPassword);
    if (outcome.Loaded()) {
        FView->Rebuild();
        if (outcome.Incomplete)
            Warn(kStrIncompleteHead, kStrImportIncompleteText);
    } else {
        WarnLoadOutcome(outcome);
    }
    ResetInactivity();
}

void TwMain::ChangeMasterPassword() {
    QString password;
    AnsiString currentAnsi = Keys().MasterPassword();
    QString current = FromAnsi(currentAnsi);
    WipeText(currentAnsi);
    const bool changed = ChangePasswordBox(LoadStr(kStrChangePasswordHead), LoadStr(kStrChangePasswordText),
                                           current, password, 4, 0, kTextWidth);
    WipeText(current);
    if (changed) {
        std::optional<AnsiString> ansi = ToAnsi(password);
        WipeText(password);
        if (ansi) {
            FDocument->ChangeMasterPassword(*ansi);
            WipeText(*ansi);
            UpdateActions();
        }
    }
    ResetInactivity();
}

void TwMain::ClearRecentFiles() {
    if (ShowMessageBox(LoadStr(kStrClearRecentHead), LoadStr(kStrClearRecentText), mkConfirmation, mbYesNo) !=
        mrYes)
        return;
    FRecentFiles.Clear();
    RebuildRecentMenus();
    FView->ShowStartPage();
}

void TwMain::SetReadOnly(bool flag) {
    // The command's check mark toggles itself when chosen; a request the
    // document refuses changes no mode and sends no signal, so every way out
    // of here puts the mark back to the mode.
    struct TSyncCheck {
        TwMain* window;
        ~TSyncCheck() { window->Action(QStringLiteral("acReadOnly"))->setChecked(window->IsReadOnly()); }
    } sync{this};

    // The document applies the rules; the window asks and tells. What
    // changes is shown through the document's signals (readOnlyChanged,
    // opened, closed).
    const TwDocument::TReadOnlyOutcome outcome = FDocument->RequestReadOnly(flag, AskMasterPassword, [this] {
        return ShowMessageBox(LoadStr(kStrReadOnlyModifiedHead), LoadStr(kStrReadOnlyModifiedText),
                              mkConfirmation, mbYesNo) == mrYes &&
               SaveFile();
    });
    switch (outcome.Result) {
    case TwDocument::roInUse:
        Warn(kStrFileInUseHead, kStrFileInUseText);
        break;
    case TwDocument::roReadOnlyFile:
        Warn(kStrReadOnlyAttrHead, kStrReadOnlyAttrText);
        break;
    case TwDocument::roLoadFailed:
        WarnLoadOutcome(outcome.Load);
        break;
    case TwDocument::roIncomplete:
        Warn(kStrIncompleteHead, kStrIncompleteText);
        break;
    case TwDocument::roDone:
    case TwDocument::roKept:
        break;
    }
}

void TwMain::CancelModalDialogs() {
    // Innermost first: the active modal widget is always the newest one.
    for (int guard = 0; guard < 64; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
            if (dialog->isVisible())
                dialog->done(mrCancel);
        } else {
            modal->close();
        }
        if (QApplication::activeModalWidget() == modal)
            modal->hide();
    }
    // An open popup menu runs a loop of its own as well.
    for (int guard = 0; guard < 64; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
        if (QApplication::activePopupWidget() == popup)
            popup->hide();
    }
}

namespace {

// Something the user looks at runs a loop of its own below the window's:
// a dialog, a popup menu, or the caller of one that has not returned yet.
bool InNestedLoop() {
    return QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
           QThread::currentThread()->loopLevel() > 1;
}

} // namespace

void TwMain::InactivityTick() {
    if (FInTimeout || FTimeoutDue)
        return;
    if (!IsFileOpen()) {
        // Nothing to count down (a closed document must not leave its last count).
        SetCountdownPanel(2, QString());
        return;
    }
    SetCountdownPanel(2, QStringLiteral("Timeout in %1 Sek.").arg(FInactivity.RemainingSeconds()));
    if (!FInactivity.IsExpired())
        return;
    // The copied secret goes at once, whatever the dialogs still do.
    ClearClipboardSecret();
    if (!InNestedLoop()) {
        CloseInactiveDocument();
        return;
    }
    // The dialogs end as cancelled once control returns to them. The document
    // closes as soon as their callers have returned: closing under them would
    // free keys they still hold. Their callers' activity does not count any
    // more; the close is due.
    FTimeoutDue = true;
    CancelModalDialogs();
    QTimer::singleShot(0, this, &TwMain::FinishTimeout);
}

void TwMain::FinishTimeout() {
    if (InNestedLoop()) {
        // A caller may have opened another dialog on the way out.
        CancelModalDialogs();
        QTimer::singleShot(20, this, &TwMain::FinishTimeout);
        return;
    }
    FTimeoutDue = false;
    if (IsFileOpen())
        CloseInactiveDocument();
}

QString TwMain::TimeoutNotice(const QString& fileName, int minutes, bool modified, bool saved) {
    const QString file = fileName.isEmpty() ? QStringLiteral("Die neue, noch nie gespeicherte Datei")
                                            : QStringLiteral("Die Datei %1").arg(QFileInfo(fileName).fileName());
    QString text = QStringLiteral("%1 wurde nach %2 %3 ohne Eingabe geschlossen.")
                       .arg(file, QString::number(minutes),
                            minutes == 1 ? QStringLiteral("Minute") : QStringLiteral("Minuten"));
    if (modified)
        text += saved ? QStringLiteral(" Ihre Änderungen wurden vorher gespeichert.")
                      : QStringLiteral(" Ihre ungespeicherten Änderungen wurden verworfen.");
    return text;
}

void TwMain::CloseInactiveDocument() {
    FInTimeout = true;
    struct TLeave {
        bool& flag;
        ~TLeave() { flag = false; }
    } leave{FInTimeout};
    // The person comes back to the welcome page and must learn why, without
    // a box to click away: the page says it once.
    const bool modified = Keys().Modified();
    FView->StartPages()->SetNotice(TimeoutNotice(FileName(), FInactivity.TimeoutMinutes(), modified,
                                                 modified && FSaveInactiveFiles && !FileName().isEmpty()));
    try {
        if (!FDocument->TimeoutClose(FSaveInactiveFiles)) {
            // The lock was lost: the changes stay open, read-only, and the
            // countdown starts again rather than repeat the notice.
            FView->StartPages()->SetNotice(QString());
            ResetInactivity();
            return;
        }
    } catch (...) {
        // Closing now would drop the changes the save was meant to keep;
        // the countdown starts again after the error report.
        FView->StartPages()->SetNotice(QString());
        ResetInactivity();
        throw;
    }
    SetCountdownPanel(2, QString());
    ClearClipboardSecret();
}
