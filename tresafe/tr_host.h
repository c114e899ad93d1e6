// The main window as its panes see it. The category tree, the key list, the
// start pages and the dialogs reach the window only through this interface,
// which TwMain implements; this keeps each pane testable with a small fake host.
// Grouped by concern: the document, navigation, commands, the window's
// furniture, settings.
#pragma once

#include "tr_kinds.h"

#include <QString>
#include <QStringList>

#include <vector>

class QAction;
class QMimeData;
class QPrinter;
class QWidget;
class TSecretList;
class TwDocument;

class TMainHost {
public:
    virtual ~TMainHost() = default;

    // --- The document --------------------------------------------------------
    // The one document of the run (never replaced): its collection, file,
    // read-only flag and lifecycle, with signals for opening, closing and changes.
    virtual TwDocument& Document() const = 0;
    // Shorthands for the document's collection and state. The one collection of the run (never replaced;
    // empty while no document is open).
    virtual TSecretList& Keys() = 0;
    // A document is open / it is open read-only.
    virtual bool IsFileOpen() const = 0;
    virtual bool IsReadOnly() const = 0;
    // Full path of the open file (empty for a new, unsaved document).
    virtual QString FileName() const = 0;
    // Counts as user activity for the inactivity timeout.
    virtual void ResetInactivity() = 0;

    // --- Recently used files -------------------------------------------------
    // Most recent first (full paths).
    virtual QStringList RecentFiles() const = 0;
    virtual void OpenRecentFile(int index) = 0;
    // Asks, then empties the list and shows the start page again.
    virtual void ClearRecentFiles() = 0;

    // --- Navigation (start pages, task bar strip, category tree, key list) ----
    virtual void ShowStartPage() = 0;
    virtual void ShowCategory(int category) = 0;
    virtual void ShowTanList(int index) = 0;
    // Shows the key list's category (FCurrentCategory) again, e.g. after a drop.
    virtual void ShowKeys(int category) = 0;
    // Shows a page of the info notebook.
    virtual void ShowInfoPage(TInfoPage page) = 0;
    // TAN list page: fills the TAN list view with list index and sets the header caption to its name.
    virtual void FillTanList(int index) = 0;
    // Kind of the category tree's focused node (focusing the first node of an
    // unfocused tree), nkNone when the tree is empty.
    virtual TNodeKind SelectedNodeKind() = 0;
    // Kind of the focused node as it is, without focusing one: nkNoFocus when
    // the tree has no focused node, nkNone when it is empty. The start page
    // choice uses it.
    virtual TNodeKind FocusedNodeKind() = 0;
    // Number of the category tree's focused node (category number, TAN list index; 0 for roots).
    virtual int SelectedNodeNumber() = 0;
    // Key index of the key list's selected key, -1 when there is none.
    virtual int SelectedKeyIndex() = 0;
    // Empties the key list's filter text (the checked filter fields stay).
    virtual void ClearKeyFilterText() = 0;
    // The key indexes that a drag from the key list carries; none for data
    // from anywhere else (another list, window or process).
    virtual std::vector<int> DraggedKeys(const QMimeData* data) const = 0;

    // --- Commands ------------------------------------------------------------
    // A command of the window's command table by its name ("acNewKey", ...), or nullptr.
    // Panes run commands through it, so a disabled command never runs.
    virtual QAction* Action(const QString& name) const = 0;
    // Recomputes every command's enabled state from the document state.
    virtual void UpdateActions() = 0;
    // Prints the key's data page on the printer (the key list's print command).
    virtual void PrintKeyPage(int keyIndex, QPrinter& printer) = 0;

    // --- The window's furniture ----------------------------------------------
    // The window that owns the dialogs.
    virtual QWidget* DialogOwner() = 0;
    // The caption of the header strip ohMain.
    virtual void SetHeaderCaption(const QString& caption) = 0;
    // Closes the categories pane when it is dropped down from the header strip.
    virtual void CloseCategoriesDropDown() = 0;
    // The version text of the program information ("4.10").
    virtual QString ProgramVersion() const = 0;

    // --- Settings ------------------------------------------------------------
    // The "DoubleClickAction" setting (FDoubleClickAction).
    virtual TDoubleClickAction DoubleClickAction() const = 0;

    // --- TAN lists: what the TAN commands ask of the category tree ------------
    // A node for the new TAN list index, selected (which shows the list).
    virtual void AddTanListNode(int index) = 0;
    virtual void BuildCategoryTree() = 0;
    virtual void SelectTanListsRoot() = 0;
    // The tree's TAN list nodes show unused counts: repaint them.
    virtual void RefreshCategoryTree() = 0;

    // --- Clipboard and settings the dialogs use --------------------------------
    // Puts a secret on the clipboard like the copy commands: marked for
    // clipboard managers and removed again with the other copied secrets.
    virtual void CopySecret(const QString& text) = 0;
    // "CurrencySymbol" of the user settings, the system's currency symbol by default.
    virtual QString CurrencySymbol() const = 0;

    // --- The task bar strip ----------------------------------------------------
    // Selects the key in the key list, showing its category first (the
    // category node is focused, so the key commands apply to it).
    virtual void SelectKey(int keyIndex) = 0;
    // Opens the strip and hides the window, or closes it and shows the window
    // again; true when the strip is closed now.
    virtual bool ToggleTaskbar() = 0;
};

class TtvIniFile;
class THotKeyService;

// The window's settings as the settings dialog sees them.
class TSettingsHost {
public:
    virtual ~TSettingsHost() = default;

    // The per-user settings file and the installation's program settings file.
    virtual TtvIniFile& UserSettings() = 0;
    virtual TtvIniFile& ProgramSettings() = 0;
    // Maximum length of the list of recently used files (the list itself, not the file).
    virtual int RecentFilesMaxCount() const = 0;
    virtual void SetRecentFilesMaxCount(int count) = 0;
    // Makes a theme current; with store, also writes it to the user settings.
    virtual bool ActivateTheme(const QString& name, bool store) = 0;
    // The global shortcut keys, released and registered again from the settings.
    virtual void UnregisterHotKeys() = 0;
    // Returns one line per combination that could not be registered (another
    // program holds it, or it is one other programs need), naming it and its
    // command; empty when all are in place or shortcut keys cannot work here.
    virtual QStringList RegisterHotKeys() = 0;
    // Why global shortcut keys cannot work in this session; empty when they can.
    virtual QString HotKeysUnavailableReason() const = 0;
    // The shortcut keys' service, for what the desktop bound; nullptr where none runs.
    virtual THotKeyService* HotKeys() { return nullptr; }
    // The program file, for the desktop registration of the key file type.
    virtual QString ProgramFile() const = 0;
};
