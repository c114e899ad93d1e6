// The document lifecycle: new, open, save, close, import and export, the
// master password, read-only mode, the network lock, backups and the
// inactivity timeout.
#include "tr_main.h"

#include "tl_fodlg.h"
#include "tl_msgbx.h"
#include "tr_cattree.h"
#include "tr_codepage.h"
#include "tr_filelock.h"
#include "tr_keylist.h"
#include "tr_strings.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <optional>

namespace {

std::string NativePath(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

void Warn(int head, int text, const QString& argument = QString()) {
    QString message = LoadStr(text);
    if (!argument.isNull())
        message.replace(QStringLiteral("%s"), argument);
    ShowMessageBox(LoadStr(head), message, mkWarning, mbOK);
}

// The same name with another extension ("Bank.trl" -> "Bank.bak").
QString WithExtension(const QString& name, const QString& extension) {
    const QFileInfo info(name);
    const QString base = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    const QString folder = name.contains(u'/') ? info.path() + u'/' : QString();
    return folder + base + extension;
}

// Shows the warning that fits a failed read; false when there was none.
bool WarnReadResult(int result) {
    if (result == 1)
        Warn(kStrBadHeaderHead, kStrBadHeaderText);
    else if (result == 2)
        Warn(kStrNewerVersionHead, kStrNewerVersionText);
    return result != 0;
}

} // namespace

QString TwMain::CompleteKeyFileName(const QString& name) {
    // Positions counted from 1, 0 when absent: ".trl" goes on when the first
    // folder separator does not come before the first dot.
    const int dot = int(name.indexOf(u'.')) + 1;
    const int separator = int(name.indexOf(u'/')) + 1;
    return separator >= dot ? name + QStringLiteral(".trl") : name;
}

void TwMain::ReleaseLock() {
    ReleaseFileLock(FLockHandle);
}

void TwMain::TakeLock(const QString& name) {
    ReleaseLock();
    FLockHandle = TakeFileLock(name);
}

bool TwMain::QuerySave() {
    ResetInactivity();
    if (!FKeys.Modified())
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
    SetFileName(QString());
    FKeyList->Clear();
    stCategories->Clear();
    SetHeaderCaption(QStringLiteral("Tresoria"));
    FKeys.Clear();
    UpdateActions();
    ShowStartPage();
    ShowInfoPage(0);
    ReleaseLock();
    ClearClipboardSecret();
}

void TwMain::NewFile() {
    if (!QuerySave())
        return;
    QString password;
    if (NewPasswordBox(LoadStr(kStrNewPasswordHead), LoadStr(kStrNewPasswordText), password, 4)) {
        // The password entry takes only what a key file can hold.
        if (const std::optional<AnsiString> ansi = ToAnsi(password)) {
            CloseFile();
            FKeys.SetMasterPassword(*ansi);
            stCategories->BuildCategoryTree();
            UpdateActions();
            ShowStartPage();
        }
    }
    ResetInactivity();
}

bool TwMain::OpenFile(const QString& name, const QString& password) {
    const QString fileName = CompleteKeyFileName(name);
    CloseFile();

    const QFileInfo info(fileName);
    if (!info.isFile()) {
        SetFileName(QString());
        FKeys.Clear();
        UpdateActions();
        Warn(kStrNotFoundHead, kStrNotFoundText, fileName);
        ResetInactivity();
        return false;
    }
    const QString path = info.absoluteFilePath();

    if (FNetworkLock && IsFileInUse(path)) {
        Warn(kStrFileInUseHead, kStrFileInUseText);
        SetReadOnly(true);
    }

    FRecentFiles.Add(path);
    RebuildRecentMenus();

    int result = 0;
    try {
        result = FKeys.LoadFromFile(NativePath(path));
    } catch (...) {
        FKeys.Clear();
        SetFileName(QString());
        UpdateActions();
        throw;
    }
    if (WarnReadResult(result)) {
        SetFileName(QString());
        FKeys.Clear();
        UpdateActions();
        return false;
    }

    if (FNetworkLock && !FReadOnly)
        TakeLock(path);

    const std::optional<AnsiString> given = password.isEmpty() ? std::nullopt : ToAnsi(password);
    const bool accepted = (given && *given == FKeys.MasterPassword()) ||
                          CheckPasswordBox(LoadStr(kStrOpenPasswordHead), LoadStr(kStrOpenPasswordText),
                                           FromAnsi(FKeys.MasterPassword()));
    if (accepted) {
        SetFileName(path);
        stCategories->BuildCategoryTree();
        ShowKeys(-1);
        if (!FReadOnly && IsReadOnlyFile(path))
            SetReadOnly(true);
    } else {
        SetFileName(QString());
        FKeys.Clear();
        ReleaseLock();
    }
    ShowStartPage();
    UpdateActions();
    ResetInactivity();
    return accepted;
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
    if (FFileName.isEmpty())
        return SaveFileAs();
    if (QFileInfo(FFileName).suffix().toLower() != QStringLiteral("trl"))
        SetFileName(WithExtension(FFileName, QStringLiteral(".trl")));

    const bool hadLock = FNetworkLock && FLockHandle != -1;
    if (hadLock)
        ReleaseLock();
    try {
        BackupFile(FFileName);
        FKeys.SaveToFile(NativePath(FFileName));
    } catch (...) {
        if (hadLock)
            TakeLock(FFileName);
        UpdateActions();
        throw;
    }
    if (hadLock)
        TakeLock(FFileName);
    UpdateActions();
    ResetInactivity();
    return true;
}

bool TwMain::SaveFileAs() {
    if (!dSave->Execute()) {
        ResetInactivity();
        return false;
    }
    const QString name = QFileInfo(dSave->FileName).absoluteFilePath();
    const bool hadLock = FNetworkLock && FLockHandle != -1;
    if (hadLock)
        ReleaseLock();
    try {
        BackupFile(name);
        FKeys.SaveToFile(NativePath(name));
    } catch (...) {
        // The document stays where it was, and so does its lock.
        if (hadLock && !FFileName.isEmpty())
            TakeLock(FFileName);
        UpdateActions();
        throw;
    }
    if (FNetworkLock)
        TakeLock(name);
    SetFileName(name);
    UpdateActions();
    ResetInactivity();
    return true;
}

void TwMain::BackupFile(const QString& name) {
    if (!FBackupFiles || !QFileInfo(name).isFile())
        return;
    const QString backup = WithExtension(name, QStringLiteral(".bak"));
    // A file that already is the backup name would be deleted by its own backup.
    if (QFileInfo(backup).absoluteFilePath() == QFileInfo(name).absoluteFilePath())
        return;
    QFile::remove(backup);
    QFile::rename(name, backup);
}

void TwMain::ExportFile() {
    if (!FFileName.isEmpty())
        dExport->FileName = WithExtension(FFileName, QStringLiteral(".txt"));
    if (dExport->Execute())
        FKeys.ExportToText(NativePath(dExport->FileName));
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
    auto other = std::make_unique<TSecretList>();
    if (WarnReadResult(other->LoadFromFile(NativePath(name)))) {
        ResetInactivity();
        return;
    }
    if (CheckPasswordBox(LoadStr(kStrOpenPasswordHead), LoadStr(kStrOpenPasswordText),
                         FromAnsi(other->MasterPassword()))) {
        FKeys.Merge(*other);
        stCategories->BuildCategoryTree();
        ShowKeys(-1);
    }
    ResetInactivity();
}

void TwMain::ChangeMasterPassword() {
    QString password;
    if (ChangePasswordBox(LoadStr(kStrChangePasswordHead), LoadStr(kStrChangePasswordText),
                          FromAnsi(FKeys.MasterPassword()), password, 4)) {
        if (const std::optional<AnsiString> ansi = ToAnsi(password)) {
            FKeys.SetMasterPassword(*ansi);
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
        ~TSyncCheck() { window->Action(QStringLiteral("acReadOnly"))->setChecked(window->FReadOnly); }
    } sync{this};

    // Switching off when already off would only read the file again.
    const bool switchOff = !flag && FReadOnly;
    if (switchOff && !FFileName.isEmpty() && FNetworkLock && FLockHandle == -1 && IsFileInUse(FFileName)) {
        Warn(kStrFileInUseHead, kStrFileInUseText);
        flag = true;
    }
    if (switchOff && !flag && !FFileName.isEmpty()) {
        if (IsReadOnlyFile(FFileName)) {
            Warn(kStrReadOnlyAttrHead, kStrReadOnlyAttrText);
            return;
        }
        if (!FNetworkLock || FLockHandle == -1) {
            // Another station may have saved the file meanwhile.
            const AnsiString previousPassword = FKeys.MasterPassword();
            const QString name = FFileName;
            int result = 0;
            try {
                result = FKeys.LoadFromFile(NativePath(name));
            } catch (...) {
                CloseFile();
                throw;
            }
            if (WarnReadResult(result)) {
                CloseFile();
                return;
            }
            if (FKeys.MasterPassword() != previousPassword &&
                !CheckPasswordBox(LoadStr(kStrOpenPasswordHead), LoadStr(kStrOpenPasswordText),
                                  FromAnsi(FKeys.MasterPassword()))) {
                CloseFile();
                return;
            }
        }
        if (FNetworkLock && FLockHandle == -1)
            TakeLock(FFileName);
        stCategories->BuildCategoryTree();
        ShowKeys(-1);
        ShowStartPage();
        UpdateActions();
    }
    if (flag && !FReadOnly && FKeys.Modified()) {
        if (ShowMessageBox(LoadStr(kStrReadOnlyModifiedHead), LoadStr(kStrReadOnlyModifiedText),
                           mkConfirmation, mbYesNo) != mrYes)
            return;
        if (!SaveFile())
            return;
    }
    FReadOnly = flag;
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
    if (FKeys.Count() == 0) {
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
    if (FKeys.Modified() && FSaveInactiveFiles && !FFileName.isEmpty()) {
        try {
            SaveFile();
        } catch (...) {
            // Closing now would drop the changes the save was meant to keep;
            // the countdown starts again after the error report.
            ResetInactivity();
            throw;
        }
    }
    CloseFile();
    FStatusPanels[2]->clear();
    ClearClipboardSecret();
}
