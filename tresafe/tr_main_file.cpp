// The window's side of the document lifecycle: the questions, file dialogs
// and messages around new, open, save, close, import and export, the master
// password and read-only mode, and the inactivity timeout. The document
// itself (tr_document.*) does the work.
#include "tr_main.h"

#include "tl_fodlg.h"
#include "tl_msgbx.h"
#include "tr_cattree.h"
#include "tr_codepage.h"
#include "tr_document.h"
#include "tr_filelock.h"
#include "tr_keylist.h"
#include "tr_strings.h"
#include "tr_tanlist.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>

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
    case lrWrongPasswordOrDamaged:
        ShowWrongPasswordBox();
        break;
    case lrLoaded:
    case lrNeedsPassword: // the document always loads with a password
        break;
    }
}

// The master password prompt the document asks through. After a wrong
// answer the user is told so before the prompt comes again; a character no
// key file can hold cannot be part of a master password either.
bool AskMasterPassword(const QString&, bool retry, AnsiString& password) {
    for (;;) {
        if (retry)
            ShowWrongPasswordBox();
        QString typed;
        if (!InputPasswordBox(LoadStr(kStrOpenPasswordHead), LoadStr(kStrOpenPasswordText), typed))
            return false;
        if (const std::optional<AnsiString> ansi = ToAnsi(typed)) {
            password = *ansi;
            return true;
        }
        retry = true;
    }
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

void TwMain::DocumentClosed() {
    FKeyList->Clear();
    FTanList->Clear();
    stCategories->Clear();
    SetHeaderCaption(QStringLiteral("Tresoria"));
    UpdateActions();
    ShowStartPage();
    ShowInfoPage(ipStartPage);
    ClearClipboardSecret();
}

void TwMain::DocumentOpened() {
    stCategories->BuildCategoryTree();
    ShowKeys(-1);
    ShowStartPage();
    UpdateActions();
}

void TwMain::NewFile() {
    if (!QuerySave())
        return;
    QString password;
    if (NewPasswordBox(LoadStr(kStrNewPasswordHead), LoadStr(kStrNewPasswordText), password, 4)) {
        // The password entry takes only what a key file can hold.
        if (const std::optional<AnsiString> ansi = ToAnsi(password))
            FDocument->New(*ansi);
    }
    ResetInactivity();
}

bool TwMain::OpenFile(const QString& name, const QString& password) {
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

    const std::optional<AnsiString> given = password.isEmpty() ? std::nullopt : ToAnsi(password);
    const TwDocument::TLoadOutcome outcome = FDocument->Open(path, given, AskMasterPassword);
    // The document's signals have brought the panes up to date.
    if (!outcome.Loaded() && !outcome.Cancelled) {
        WarnLoadOutcome(outcome);
        return false;
    }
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

bool TwMain::SaveFile() {
    if (FileName().isEmpty())
        return SaveFileAs();
    try {
        FDocument->Save();
    } catch (...) {
        UpdateActions();
        throw;
    }
    UpdateActions();
    ResetInactivity();
    return true;
}

bool TwMain::SaveFileAs() {
    if (!dSave->Execute()) {
        ResetInactivity();
        return false;
    }
    try {
        FDocument->SaveAs(dSave->FileName);
    } catch (...) {
        UpdateActions();
        throw;
    }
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
        stCategories->BuildCategoryTree();
        ShowKeys(-1);
    } else {
        WarnLoadOutcome(outcome);
    }
    ResetInactivity();
}

void TwMain::ChangeMasterPassword() {
    QString password;
    if (ChangePasswordBox(LoadStr(kStrChangePasswordHead), LoadStr(kStrChangePasswordText),
                          FromAnsi(Keys().MasterPassword()), password, 4)) {
        if (const std::optional<AnsiString> ansi = ToAnsi(password)) {
            FDocument->ChangeMasterPassword(*ansi);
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
    ShowStartPage();
}

void TwMain::SetReadOnly(bool flag) {
    // The command's check mark toggles itself when chosen; every way out of
    // here puts it back to the mode.
    struct TSyncCheck {
        TwMain* window;
        ~TSyncCheck() { window->Action(QStringLiteral("acReadOnly"))->setChecked(window->IsReadOnly()); }
    } sync{this};

    // Switching off when already off would only read the file again.
    const bool switchOff = !flag && IsReadOnly();
    const QString name = FileName();
    const bool hadLock = FDocument->HoldsLock();
    if (switchOff && !name.isEmpty() && NetworkLock() && !hadLock &&
        FDocument->AcquireLock(name) == TwDocument::lsInUse) {
        Warn(kStrFileInUseHead, kStrFileInUseText);
        flag = true;
    }
    if (switchOff && !flag && !name.isEmpty()) {
        if (IsReadOnlyFile(name)) {
            if (!hadLock)
                FDocument->ReleaseLock();
            Warn(kStrReadOnlyAttrHead, kStrReadOnlyAttrText);
            return;
        }
        if (!NetworkLock() || !hadLock) {
            // Another station may have saved the file meanwhile.
            const TwDocument::TLoadOutcome outcome = FDocument->Reload(AskMasterPassword);
            if (!outcome.Loaded()) {
                WarnLoadOutcome(outcome);
                return;
            }
        } else {
            DocumentOpened();
        }
    }
    if (flag && !IsReadOnly() && Keys().Modified()) {
        if (ShowMessageBox(LoadStr(kStrReadOnlyModifiedHead), LoadStr(kStrReadOnlyModifiedText),
                           mkConfirmation, mbYesNo) != mrYes)
            return;
        if (!SaveFile())
            return;
    }
    FDocument->SetReadOnly(flag);
    UpdateStatus();
    UpdateActions();
}

void TwMain::CancelModalDialogs() {
    // Innermost first: the active modal widget is always the newest one.
    for (int guard = 0; guard < 64; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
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
}

void TwMain::InactivityTick() {
    if (FInTimeout)
        return;
    if (Keys().Count() == 0) {
        // Nothing to count down (a closed document must not leave its last count).
        FStatusPanels[2]->clear();
        return;
    }
    FStatusPanels[2]->setText(QStringLiteral("Timeout in %1 Sek.").arg(FInactivity.RemainingSeconds()));
    if (!FInactivity.IsExpired())
        return;
    if (QApplication::activeModalWidget()) {
        // The dialogs end as cancelled once control returns to them; the
        // document they may still look at is closed on the next tick.
        CancelModalDialogs();
        return;
    }
    FInTimeout = true;
    struct TLeave {
        bool& flag;
        ~TLeave() { flag = false; }
    } leave{FInTimeout};
    try {
        FDocument->TimeoutClose(FSaveInactiveFiles);
    } catch (...) {
        // Closing now would drop the changes the save was meant to keep;
        // the countdown starts again after the error report.
        ResetInactivity();
        throw;
    }
    FStatusPanels[2]->clear();
    ClearClipboardSecret();
}
