/*
 * Registers the key file type with the user's desktop by writing a MIME package and a desktop
 * entry under the XDG data home. Both are built from templates in the program's resources, with
 * their placeholders filled in. RegisterFileType first asks InstalledDesktopEntry and
 * IsFileTypeRegistered, and does nothing if either applies; otherwise it copies two icons, writes
 * both files through WriteFile and runs the desktop's database tools. UnregisterFileType removes
 * the same two paths unless they are the installation's own entry. Every failure is ignored.
 */
#include "tr_filetype.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString DataHome() {
    // XDG_DATA_HOME counts only when set and absolute; a relative value such as "share" falls back
    // to ~/.local/share.
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return home;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString IconPath(const char* name) {
    // For the name "tresafe" this gives <data home>/icons/hicolor/scalable/apps/tresafe.svg, the
    // scalable folder of the hicolor fallback theme.
    return DataHome() + QStringLiteral("/icons/hicolor/scalable/apps/") + QLatin1String(name) +
           QStringLiteral(".svg");
}

bool WriteFile(const QString& path, const QByteArray& content) {
    // Missing parent folders are created first, and the result of mkpath is not checked: a failure
    // shows up as open failing. QSaveFile writes to a temporary file and replaces the target only
    // on commit, so a failed write leaves an existing file as it was.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    return file.commit();
}

// The icons come from the program's resources, so the desktop shows the same
// pictures the window does.
void InstallIcon(const char* resource, const char* name) {
    QFile source{QString::fromLatin1(resource)};
    // An unreadable resource means no icon is written and nothing is reported.
    if (source.open(QIODevice::ReadOnly))
        WriteFile(IconPath(name), source.readAll());
}

QByteArray Template(const char* resource) {
    QFile file{QString::fromLatin1(resource)};
    // Gives an empty array when the resource cannot be read; replace then finds no placeholder,
    // and the caller writes an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The database tools are optional: without them the desktop picks the files
// up on its next scan.
void RunTool(const QString& tool, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(tool);
    // A tool that is not on the PATH is skipped.
    if (path.isEmpty())
        return;
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    // Waits at most 10 s and ignores the exit status; output and errors go to the null device.
    process.waitForFinished(10000);
}

void UpdateDatabases() {
    // These are the same folders that the package file and the desktop entry are written into.
    RunTool(QStringLiteral("update-mime-database"), {DataHome() + QStringLiteral("/mime")});
    RunTool(QStringLiteral("update-desktop-database"), {DataHome() + QStringLiteral("/applications")});
}

} // namespace

// Example: /usr/bin/tresafe gives /usr/share, and that counts only when
// /usr/share/applications/tresafe.desktop exists and /usr/share is one of the generic data
// folders. Canonical paths resolve symlinks on both sides of the comparison.
QString InstalledDesktopEntry(const QString& programPath) {
    const QFileInfo program(programPath);
    const QFileInfo share(program.canonicalPath() + QStringLiteral("/../share"));
    const QString entry = share.canonicalFilePath() + QStringLiteral("/applications/tresafe.desktop");
    // The canonical path is empty when share does not exist; without this check the entry would
    // name /applications/tresafe.desktop at the file system root.
    if (share.canonicalFilePath().isEmpty() || !QFileInfo::exists(entry))
        return QString();
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        if (QFileInfo(folder).canonicalFilePath() == share.canonicalFilePath())
            return entry;
    }
    return QString();
}

QString FileTypeMimePackagePath() {
    return DataHome() + QStringLiteral("/mime/packages/x-tresoria.xml");
}

QString FileTypeDesktopEntryPath() {
    return DataHome() + QStringLiteral("/applications/tresafe.desktop");
}

// Worked example: /home/x/$t becomes /home/x/\$t after the loop, then /home/x/\\$t after the
// doubling, so the line reads "/home/x/\\$t" %f. The doubling must come second, so that the
// backslashes added by the loop are escaped as well.
QString DesktopExecLine(const QString& programPath) {
    // Inside a quoted argument the format reserves ", `, $ and \ (each needs a
    // backslash); the entry file itself then escapes every backslash once more.
    QString quoted;
    for (const QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    // A percent sign would be taken for a field code.
    quoted.replace(u'%', QStringLiteral("%%"));
    return u'"' + quoted + QStringLiteral("\" %f");
}

bool IsFileTypeRegistered() {
    if (QFileInfo::exists(FileTypeMimePackagePath()))
        return true;
    const QMimeDatabase db;
    // Asks Qt's MIME database about a made-up name. A type counts only when it lists "*.trl"
    // itself, in any letter case.
    for (const QMimeType& type : db.mimeTypesForFileName(QStringLiteral("x.trl"))) {
        if (type.globPatterns().contains(QStringLiteral("*.trl"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void RegisterFileType(const QString& programPath, int iconIndex) {
    if (!InstalledDesktopEntry(programPath).isEmpty() || IsFileTypeRegistered())
        return;
    InstallIcon(":/icons/tresafe.svg", "tresafe");
    InstallIcon(":/icons/keyfile.svg", "application-x-tresoria");
    // An iconIndex of 1 selects the key file icon; any other value selects the program icon.
    const QByteArray icon = iconIndex == 1 ? "application-x-tresoria" : "tresafe";

    WriteFile(FileTypeMimePackagePath(), Template(":/desktop/x-tresoria.xml").replace("@ICON@", icon));
    // The absolute path keeps the entry working whatever the working directory is; symlinks in it
    // are kept as they are.
    const QByteArray exec = DesktopExecLine(QFileInfo(programPath).absoluteFilePath()).toUtf8();
    WriteFile(FileTypeDesktopEntryPath(), Template(":/desktop/tresafe.desktop").replace("@EXEC@", exec));
    UpdateDatabases();
}

void UnregisterFileType(const QString& programPath) {
    // Installed into the user's own data folder (prefix ~/.local): these are
    // the installation's files, not a registration.
    const QString installed = InstalledDesktopEntry(
        programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath);
    // Stops only when the installation's entry is the very file at the per-user path; an
    // installation elsewhere leaves the per-user files to be removed.
    if (!installed.isEmpty() && installed == QFileInfo(FileTypeDesktopEntryPath()).canonicalFilePath())
        return;
    // Failures to remove are ignored, as is a file that does not exist.
    QFile::remove(FileTypeMimePackagePath());
    QFile::remove(FileTypeDesktopEntryPath());
    UpdateDatabases();
}
