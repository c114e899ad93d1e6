// The main window as its panes see it: only what the window alone has. The
// panes (category tree, key list, TAN list, start pages, task bar strip)
// talk to each other through the document view (tr_docview.h) and reach the
// window through this interface, which TwMain implements; a small fake host
// keeps each pane testable. Grouped by concern: the document, commands, the
// window's furniture, inactivity, settings values, recent files.
#pragma once

#include "tr_kinds.h"

#include <QAction>
#include <QString>
#include <QStringList>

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
    // Shorthand for the document's collection (empty while no document is open).
    virtual TSecretList& Keys() = 0;

    // --- Commands ------------------------------------------------------------
    // A command of the window's command table by its name ("acNewKey", ...), or
    // nullptr; for its picture, check mark and enabled state.
    virtual QAction* Action(const QString& name) const = 0;
    // Recomputes every command's enabled state from the document state.
    virtual void UpdateActions() = 0;
    // Runs a command of the table the way its menu item would: a disabled or
    // unknown command does not run. True when it ran. Every pane runs commands
    // through this one rule.
    bool RunCommand(const QString& name) {
        QAction* action = Action(name);
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        return true;
    }

    // --- The window's furniture ----------------------------------------------
    // The window that owns the dialogs.
    virtual QWidget* DialogOwner() = 0;
    // The caption of the header strip ohMain.
    virtual void SetHeaderCaption(const QString& caption) = 0;
    // Closes the categories pane when it is dropped down from the header strip.
    virtual void CloseCategoriesDropDown() = 0;
    // Opens the strip and hides the window, or closes it and shows the window
    // again; true when the strip is closed now.
    virtual bool ToggleTaskbar() = 0;
    // The version text of the program information ("4.10").
    virtual QString ProgramVersion() const = 0;

    // --- Inactivity ----------------------------------------------------------
    // Counts as user activity for the inactivity timeout.
    virtual void ResetInactivity() = 0;

    // --- Settings values -----------------------------------------------------
    // The "DoubleClickAction" setting (FDoubleClickAction).
    virtual TDoubleClickAction DoubleClickAction() const = 0;
    // "CurrencySymbol" of the user settings, the system's currency symbol by default.
    virtual QString CurrencySymbol() const = 0;

    // --- Recently used files -------------------------------------------------
    // Most recent first (full paths).
    virtual QStringList RecentFiles() const = 0;
    virtual void OpenRecentFile(int index) = 0;
    // Asks, then empties the list and shows the start page again.
    virtual void ClearRecentFiles() = 0;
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
