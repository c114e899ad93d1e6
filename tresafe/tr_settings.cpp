/*
 * Reads settings with a fallback to default files and decides where the settings files live.
 * TSettingsFile looks up a key in its own file first, then in each default file in turn, and
 * writes only to its own file. SystemDefaultsFile searches the XDG configuration folders.
 * ProgramSettingsPath prefers a writable place beside the program, and otherwise uses the user's
 * settings folder, creating it if needed.
 */
#include "tr_settings.h"

#include "tl_utils.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace {

// No value read from a file can hold a line break.
const QString kMissing = QStringLiteral("\n<missing>\n");

bool IsWritable(const QString& path) {
    // access() checks write permission for the process's real user, on the path encoded the way
    // the file system expects. A path that does not exist fails the check.
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

} // namespace

TSettingsFile::TSettingsFile(const QString& fileName, TtvIniFileOptions options, QStringList defaultFiles)
    : TtvIniFile(fileName, options), FDefaultFiles(std::move(defaultFiles)) {
    // Dropping its own name and any empty names keeps the fallback from reading the same file
    // twice or opening a file without a name.
    FDefaultFiles.removeAll(FileName());
    FDefaultFiles.removeAll(QString());
}

QString TSettingsFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    // The sentinel lets an empty value in this file count as present, so that empty value wins
    // over the defaults.
    const QString value = TtvIniFile::ReadString(section, key, kMissing);
    if (value != kMissing)
        return value;
    for (const QString& file : FDefaultFiles) {
        // Each default file is opened again for every lookup, with no options set.
        const QString fallback = TtvIniFile(file, TtvIniFileOptions(0)).ReadString(section, key, kMissing);
        if (fallback != kMissing)
            return fallback;
    }
    return def;
}

QString SystemDefaultsFile() {
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    const QString name = QLatin1String(TtvIniFile::kMakerFolder) + QStringLiteral("/tresafe.ini");
    // Relative entries are skipped. The first absolute folder that holds the file wins.
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts)) {
        if (!QDir::isAbsolutePath(dir))
            continue;
        const QString file = JoinPath(dir, name);
        if (QFileInfo(file).isFile())
            return file;
    }
    return {};
}

QString ProgramSettingsPath() {
    const QString beside = TtvIniFile::ProgramIniName();
    const QFileInfo info(beside);
    // An existing file must itself be writable. A file not yet created needs a writable folder
    // instead.
    if (info.exists() ? IsWritable(beside) : IsWritable(info.absolutePath()))
        return beside;
    const QString base = TtvIniFile::EnsureUserConfigFolder();
    // Without a user settings folder, the path beside the program is returned even when it cannot
    // be written.
    if (base.isEmpty())
        return beside;
    const QString folder = JoinPath(base, QLatin1String(TtvIniFile::kMakerFolder));
    QDir().mkpath(folder);
    return JoinPath(folder, QStringLiteral("tresafe-programm.ini"));
}
