// What the program's dialogs keep between uses of what a person set in them
// (a window's size, column widths, the generator's last choice). It lives in
// the user settings file that the main window reads; the window hands that
// file over once. Without one (a dialog made on its own, as in most tests)
// the dialogs keep nothing and start with their defaults.
#pragma once

#include <QSize>
#include <QString>

class QHeaderView;
class QWidget;
class TIniFile;

// The file dialogs keep their values in, or nullptr. The caller keeps the
// file alive while it is set and sets nullptr before it goes.
void SetDialogSettings(TIniFile* settings);
TIniFile* DialogSettings();

// Sizes the dialog to the "Width" and "Height" stored in the section, or to
// defaultSize where none is stored; a stored size never shrinks it below its
// layout's minimum or grows it beyond the screen it is on.
void RestoreDialogSize(QWidget* dialog, const QString& section, QSize defaultSize);
void StoreDialogSize(const QWidget* dialog, const QString& section);

// Column widths as "Column0", "Column1", ... of the section; columns without a
// stored width keep theirs.
void RestoreColumnWidths(QHeaderView* header, const QString& section);
void StoreColumnWidths(const QHeaderView* header, const QString& section);

// Typed values of the section; the default without a settings file.
int ReadDialogInteger(const QString& section, const QString& key, int def);
bool ReadDialogBool(const QString& section, const QString& key, bool def);
// Does nothing without a settings file. A file that cannot be written loses
// the value: remembering a dialog's state is no reason to interrupt the user.
void WriteDialogInteger(const QString& section, const QString& key, int value);
void WriteDialogBool(const QString& section, const QString& key, bool value);
