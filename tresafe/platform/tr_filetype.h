// Registration of the key file type with the desktop: a MIME type claiming
// "*.trl" and a desktop entry that opens such files with this program.
// Everything goes to the user's own data folder ($XDG_DATA_HOME, by default
// ~/.local/share); the desktop's database tools are run when installed.
// An installed program (cmake --install, the .deb) brings its own desktop
// entry and MIME type: then nothing is written per user, since a per-user
// entry of the same name would hide the installed one and outlive it.
#pragma once

#include <QString>

inline constexpr const char* kKeyFileMimeType = "application/x-tresoria";

// The desktop entry the installation put beside the program
// (<prefix>/bin/tresafe -> <prefix>/share/applications/tresafe.desktop) when
// the desktop reads that folder (it is one of the XDG data folders); empty for
// a program run from its build tree or copied elsewhere.
QString InstalledDesktopEntry(const QString& programPath);

// Some MIME type known to the desktop, or our own package file, already
// claims "*.trl".
bool IsFileTypeRegistered();

// Does nothing when the type is already registered or the program is
// installed (InstalledDesktopEntry). iconIndex 0 shows the program's icon for
// key files, 1 the key file icon. Failures are ignored.
void RegisterFileType(const QString& programPath, int iconIndex = 0);

// Removes the MIME package and the desktop entry written by RegisterFileType;
// the files of an installation are left to the package manager. An empty
// programPath stands for the running program.
void UnregisterFileType(const QString& programPath = QString());

// The files RegisterFileType writes (for the settings dialog and the tests).
QString FileTypeMimePackagePath();
QString FileTypeDesktopEntryPath();

// The Exec line of the desktop entry: the program path quoted as the desktop
// entry format asks, followed by the file field code.
QString DesktopExecLine(const QString& programPath);
