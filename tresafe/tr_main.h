// The main window: the frame that holds the document (one for the whole run)
// and observes it, the command table with its menus and bars, the header
// strip, the settings of both settings files, the status bar, inactivity, and
// the questions and messages around the document lifecycle. What it shows of
// the document is the document view's (tr_docview.h), which builds the panes
// and lets them talk to each other; the panes reach the window only through
// TMainHost.
#pragma once

#include "tr_class.h"
#include "tr_host.h"
#include "tr_inactivity.h"
#include "tr_recent.h"

#include <QHash>
#include <QPointer>
#include <QMainWindow>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>
#include <memory>

class QActionGroup;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class THeaderPanel;
class TDocumentView;
class TOuterHeader;
class TwDocument;
class THotKeyService;
struct TUndoPlace;
class TwTaskbar;
class TTvProjectInfo;
class TtvIniFile;
class TtvOpenDialog;
class TtvSaveDialog;

class TwMain : public QMainWindow, public TMainHost, public TSettingsHost {
    Q_OBJECT
public:
    // Where the two settings files live and which clock the inactivity
    // countdown reads; empty members take the program's defaults.
    struct TOptions {
        QString UserSettingsFile;
        QString ProgramSettingsFile;
        // Defaults for keys neither file holds; empty: the administrator's file.
        QString DefaultSettingsFile;
        TInactivityTimer::TClock Clock;
    };

    explicit TwMain(const TOptions& options = {}, QWidget* parent = nullptr);
    ~TwMain() override;

    // TMainHost
    TwDocument& Document() const override { return *FDocument; }
    TSecretList& Keys() override;
    QAction* Action(const QString& name) const override;
    void UpdateActions() override;
    QWidget* DialogOwner() override { return this; }
    void SetHeaderCaption(const QString& caption) override;
    void CloseCategoriesDropDown() override;
    // The task bar strip (tr_main_view.cpp).
    bool ToggleTaskbar() override;
    QString ProgramVersion() const override;
    void ResetInactivity() override;
    TDoubleClickAction DoubleClickAction() const override { return FDoubleClickAction; }
    QString CurrencySymbol() const override;
    QStringList RecentFiles() const override { return FRecentFiles.Items(); }
    void OpenRecentFile(int index) override;
    void ClearRecentFiles() override;

    // The document and its state, as the window's code reads them.
    bool IsFileOpen() const;
    bool IsReadOnly() const;
    QString FileName() const;
    // What the window shows of the document.
    TDocumentView& View() const { return *FView; }
    // The strip while it is shown, else nullptr.
    TwTaskbar* Taskbar() const;
    // Shows the key's category in the key list and selects the key there.
    void SelectKey(int keyIndex);
    // Puts a secret on the clipboard through the one clipboard owner.
    void CopySecret(const QString& text);

    // TSettingsHost
    TtvIniFile& UserSettings() override { return *FUserSettings; }
    TtvIniFile& ProgramSettings() override { return *FProgramSettings; }
    int RecentFilesMaxCount() const override { return FRecentFiles.MaxCount(); }
    void SetRecentFilesMaxCount(int count) override;
    // Activates a Qt style by name and stores it as the theme; an unknown or
    // empty name keeps the current style (and stores nothing).
    bool ActivateTheme(const QString& name, bool store) override;
    // Global shortcut keys (tr_main_hotkeys.cpp).
    QStringList RegisterHotKeys() override;
    void UnregisterHotKeys() override;
    QString HotKeysUnavailableReason() const override;
    QString ProgramFile() const override;

    // The settings dialog; on "Ok" the cached settings are read again.
    void EditSettings();
    // Identifiers of the registered global shortcut keys, 0 when not registered.
    quint32 UserHotKey() const { return FUserHotKey; }
    quint32 PasswordHotKey() const { return FPasswordHotKey; }
    quint32 ReferenceHotKey() const { return FReferenceHotKey; }
    quint32 OtpHotKey() const { return FOtpHotKey; }
    THotKeyService* HotKeys() override { return FHotKeys.get(); }
    // Hands the selected key's field of the shortcut to the focused window of
    // whatever program has it (how depends on the session).
    void HotKeyPressed(quint32 id);

    // Status bar panels 0 and 1.
    void UpdateStatus();
    // Status bar panel 3: seconds until the clipboard secret is removed (-1: none).
    void ShowClipboardCountdown(int seconds);
    // The five settings cached in fields; starts or stops the countdown.
    void ReadSettings();
    // Full path (relative names against the current folder); the caption follows.
    void SetFileName(const QString& name);
    // Desktop registration of the key file type for this program.
    void RegisterFileType();

    // Document lifecycle (tr_main_file.cpp).
    bool QuerySave();
    void CloseFile();
    void NewFile();
    bool OpenFile(const QString& name, const QString& password = QString());
    // The same with the password already in the key file's code page (none:
    // the prompt asks for it).
    bool OpenFileWith(const QString& name, std::optional<std::string_view> password);
    bool OpenFileDialog();
    bool SaveFile();
    bool SaveFileAs();
    void ExportFile();
    void ImportFile();
    // Other password managers' exports in, a CSV for them out (tr_main_import.cpp).
    void ImportFromOtherManager();
    void ExportCsvForOtherManagers();
    void ChangeMasterPassword();
    // After the choice to seal a file of the old format: copies of the old
    // form elsewhere still give the master password away; offers to change it.
    void OfferPasswordChange();
    void SetReadOnly(bool flag);
    // The name OpenFile reads for a typed name: ".trl" is appended unless a
    // dot comes before the first folder separator (or there is a dot and no
    // separator at all).
    static QString CompleteKeyFileName(const QString& name);

    // View switches (tr_main_view.cpp).
    void ShowCategories(bool value);
    void ToggleCategoriesDocked();
    void ShowRemarks(bool value);
    void ShowTanInfo(bool value);
    void ShowStatusBar(bool value);
    bool CategoriesDocked() const;

    // One tick of the inactivity countdown. When the time is up the copied
    // secret goes at once; open dialogs end as cancelled and the document is
    // closed (saved first when the settings say so) as soon as their callers
    // have returned.
    void InactivityTick();
    TInactivityTimer& Inactivity() { return FInactivity; }
    // Closes every modal dialog of the program as cancelled, innermost first.
    static void CancelModalDialogs();

    // Puts the clipboard back to the placeholder if it still holds the value
    // the last copy command put there.
    void ClearClipboardSecret();

    // The password report (acCheckPasswords); the key picked in it is selected.
    void CheckPasswords();

    // Command-line arguments: [file [master password]]. The program takes the
    // password out of its arguments before anything copies them
    // (TakeCommandLinePassword) and hands it over here.
    void OpenFromCommandLine(const QString& fileName, std::optional<std::string_view> password);

    // For the tests.
    int LockHandle() const;
    int CurrentCategory() const;
    int CloseInactiveFiles() const { return FCloseInactiveFiles; }
    bool SaveInactiveFiles() const { return FSaveInactiveFiles; }
    bool BackupFiles() const;
    bool NetworkLock() const;
    // New files and every save use the sealed format ("SealedFormat").
    bool SealedFormat() const { return FSealedFormat; }
    const TRecentFiles& RecentFileList() const { return FRecentFiles; }
    TtvOpenDialog& OpenDialog() { return *dOpen; }
    QString StatusText(int panel) const;
    QString HeaderCaption() const;
    int InfoPage() const;
    // Names of the commands of the table, in table order.
    QStringList ActionNames() const;
    // Commands whose work belongs to a part of the program that is not built
    // in yet: they stay disabled until a handler is set.
    void SetCommandHandler(const QString& name, std::function<void()> handler);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // tr_main.cpp
    void BuildLayout();
    // Status panels as wide as their longest text in the current font.
    void SizeStatusPanels();
    // Status panel 2 or 3 (a countdown): the text, shown only while there is one.
    void SetCountdownPanel(int panel, const QString& text);
    void CollectionChanged();
    void FileNameChanged();
    // The document opened or closed: status and commands follow (the view
    // shows the document itself).
    void DocumentStateChanged();
    // tr_main_actions.cpp
    void BuildActions();
    QAction* AddAction(const QString& name, const QString& category, const QString& caption,
                       const QKeySequence& shortcut, int picture, const QString& hint,
                       std::function<void()> handler);
    void BuildMenus();
    void BuildBars();
    void BuildPopups();
    void RebuildRecentMenus();
    void SetActionEnabled(const char* name, bool enabled);
    void UpdateSortChecks();
    // tr_main_history.cpp: undo and redo.
    void BuildHistory();
    void StepHistory(bool redo);
    void UpdateHistoryActions();
    void HistoryStepped(const TUndoPlace& place);
    // tr_main_settings.cpp
    void LoadWindowSettings();
    void SaveWindowSettings();
    void BuildThemeMenu();
    // Before a save that would seal a file older versions read: asks once per
    // document whether to seal it or keep its format. False: cancelled.
    bool ConfirmSaveFormat();
    // The timeout's save-and-close, and its wait for open dialogs to return.
    void CloseInactiveDocument();
    void FinishTimeout();
    // The welcome page's line after the inactivity timeout closed a document.
    static QString TimeoutNotice(const QString& fileName, int minutes, bool modified, bool saved);
    // Puts the document's file at the top of the recent files when a save
    // gave it another name than previousName.
    void NoteSavedUnder(const QString& previousName);

    std::unique_ptr<TwDocument> FDocument;
    TDoubleClickAction FDoubleClickAction = dcEditKey;
    int FCloseInactiveFiles = 0;
    bool FSaveInactiveFiles = false;
    bool FSealedFormat = true;
    quint32 FUserHotKey = 0;
    quint32 FPasswordHotKey = 0;
    quint32 FReferenceHotKey = 0;
    quint32 FOtpHotKey = 0;
    std::unique_ptr<THotKeyService> FHotKeys;
    bool FRefreshPending = false;
    bool FInTimeout = false;
    bool FTimeoutDue = false;
    bool FSettingsLoaded = false;
    // Size of the categories pane, kept while it is hidden.
    int FCatWidth = 100;

    std::unique_ptr<TtvIniFile> FUserSettings;
    std::unique_ptr<TtvIniFile> FProgramSettings;
    TInactivityTimer FInactivity;
    TRecentFiles FRecentFiles;
    TTvProjectInfo* piTresoria = nullptr;

    QHash<QString, QAction*> FActions;
    QStringList FActionOrder;
    QSet<QString> FUnavailable;
    QActionGroup* FThemeGroup = nullptr;

    // Controls, named as in the form.
    QToolBar* tbMainMenu = nullptr;
    QToolBar* tbStandard = nullptr;
    QToolButton* tiOpenFile = nullptr;
    QMenu* FRecentDropDown = nullptr;
    QMenu* FFileMenu = nullptr;
    QAction* FRecentSeparator = nullptr;
    QList<QAction*> FRecentItems;
    QMenu* FThemeMenu = nullptr;
    QMenu* pmItem = nullptr;
    QMenu* pmCategories = nullptr;
    QMenu* pmTans = nullptr;
    TOuterHeader* ohMain = nullptr;
    TDocumentView* FView = nullptr;
    QPointer<TwTaskbar> FTaskbar;
    QLabel* FStatusPanels[5] = {};
    TtvOpenDialog* dOpen = nullptr;
    TtvSaveDialog* dSave = nullptr;
    TtvSaveDialog* dExport = nullptr;
};
