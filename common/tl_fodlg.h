// File open and save dialogs with a switchable places bar (the side bar of
// common folders) and a chosen initial view of the file list. Both run Qt's own
// (non-native) file dialog, so that it looks the same everywhere and can be
// driven by tests.
//
// Scripting from tests: SetFileDialogHook(hook) installs a function that is
// called, from the event loop, once the dialog is visible; it may inspect and
// drive the QFileDialog (selectFile + accept(), reject(), the "Schreibgeschützt
// öffnen" check box found by its object name "cbReadOnly").
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QFileDialog;
class QWidget;

// Initial view of the file list. Qt offers a list and a details view; the icon,
// thumbnail and tile views open as the list.
enum TtvOpenDialogView : unsigned char {
    ovLargeIcon = 0,
    ovSmallIcon = 1,
    ovList = 2,
    ovReport = 3,
    ovThumbnails = 4,
    ovTile = 5,
};

// Options of the dialogs (a set of flags).
using TOpenOptions = unsigned;
constexpr TOpenOptions ofReadOnly = 1;          // the read-only check box is (and after Execute: was) checked
constexpr TOpenOptions ofOverwritePrompt = 2;   // save: ask before replacing an existing file
constexpr TOpenOptions ofHideReadOnly = 4;      // open: no read-only check box
constexpr TOpenOptions ofFileMustExist = 8;     // open: only existing files can be chosen
constexpr TOpenOptions ofPathMustExist = 16;    // the folder of the chosen name must exist
constexpr TOpenOptions ofAllowMultiSelect = 32; // open: several files (Files())

class TtvOpenDialog : public QObject {
    Q_OBJECT
public:
    explicit TtvOpenDialog(QWidget* owner = nullptr);

    // Shows the dialog modally; true when the user chose a file.
    virtual bool Execute();

    // Chosen (or suggested) file name, with its folder.
    QString FileName;
    // All chosen files (with ofAllowMultiSelect), otherwise the one FileName.
    QStringList Files;
    // "Description|pattern[;pattern]|Description|pattern..."; "*.*" matches every file.
    QString Filter;
    // 1-based index of the filter in effect (read back after Execute).
    int FilterIndex = 1;
    // Added to a typed name without extension (without the dot, e.g. "trl").
    QString DefaultExt;
    QString InitialDir;
    QString Title;
    TOpenOptions Options = ofHideReadOnly;

    bool ShowPlacesBar = true;
    TtvOpenDialogView DefaultView = ovList;

protected:
    bool Run(bool save);

private:
    QWidget* FOwner;
};

class TtvSaveDialog : public TtvOpenDialog {
    Q_OBJECT
public:
    // Asks before replacing an existing file unless ofOverwritePrompt is taken out of Options.
    explicit TtvSaveDialog(QWidget* owner = nullptr);
    bool Execute() override;
};

// Called once a file dialog of this unit has become visible. Installs the hook
// (an empty function removes it) and returns the previous one.
using TFileDialogHook = std::function<void(QFileDialog& dialog)>;
TFileDialogHook SetFileDialogHook(TFileDialogHook hook);
