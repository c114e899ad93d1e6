#include "tl_ini.h"

#include "tl_utils.h"
#include "tr_atomicfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A line "[name]" names a section; the name is what stands between the brackets.
bool SectionName(const QString& line, QString& name) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return false;
    const qsizetype close = trimmed.indexOf(u']');
    if (close < 0)
        return false;
    name = trimmed.mid(1, close - 1).trimmed();
    return true;
}

// A line "key=value" inside a section; comments and other lines have no key.
bool KeyValue(const QString& line, QString& key, QString& value) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u';'))
        return false;
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq <= 0)
        return false;
    key = trimmed.left(eq).trimmed();
    value = trimmed.mid(eq + 1).trimmed();
    return true;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index range [begin, end) of a section's body (the lines after its header), or
// begin = -1 when the file has no such section. Only the first section of a
// name counts, as with the classic profile functions.
struct TSectionRange {
    int Header = -1;
    int Begin = -1;
    int End = -1;
};

TSectionRange FindSection(const QStringList& lines, const QString& section) {
    TSectionRange range;
    QString name;
    for (int i = 0; i < lines.size(); ++i) {
        if (!SectionName(lines[i], name))
            continue;
        if (range.Header >= 0) {
            range.End = i;
            return range;
        }
        if (SameName(name, section)) {
            range.Header = i;
            range.Begin = i + 1;
        }
    }
    if (range.Header >= 0)
        range.End = static_cast<int>(lines.size());
    return range;
}

int FindKey(const QStringList& lines, const TSectionRange& range, const QString& key,
            QString* value = nullptr) {
    QString k, v;
    for (int i = range.Begin; i >= 0 && i < range.End; ++i) {
        if (KeyValue(lines[i], k, v) && SameName(k, key)) {
            if (value)
                *value = v;
            return i;
        }
    }
    return -1;
}

// A line break inside a value would end the line early and turn the rest into
// lines of their own (possibly keys or sections); it is stored as a blank.
QString OneLine(QString value) {
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

} // namespace

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName) {}

QStringList TIniFile::ReadLines() const {
    if (FPending)
        return *FPending;
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString content = QString::fromUtf8(file.readAll());
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = content.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TIniFile::BeginUpdate() {
    ++FUpdateCount;
}

void TIniFile::EndUpdate() {
    if (FUpdateCount == 0 || --FUpdateCount > 0 || !FPending)
        return;
    const QStringList lines = std::move(*FPending);
    FPending.reset();
    WriteLines(lines);
}

void TIniFile::WriteLines(const QStringList& lines) {
    if (FUpdateCount > 0) {
        FPending = lines;
        return;
    }
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    try {
        WriteFileAtomically(FFileName.toStdString(), bytes.toStdString());
    } catch (const EFileError&) {
        throw EIniFileException("nach " + FFileName.toStdString() + " kann nicht geschrieben werden");
    }
}

QString TIniFile::RawReadString(const QString& section, const QString& key, const QString& def) const {
    const QStringList lines = ReadLines();
    QString value;
    if (FindKey(lines, FindSection(lines, section), key, &value) < 0)
        return def.left(kMaxValueLength);
    // The classic reader removes one pair of quotes enclosing the whole value.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value.left(kMaxValueLength);
}

void TIniFile::RawWriteString(const QString& section, const QString& key, const QString& value) {
    QStringList lines = ReadLines();
    const QString line = key + u'=' + OneLine(value);
    const TSectionRange range = FindSection(lines, section);
    if (range.Header < 0) {
        lines << u'[' + section + u']' << line;
    } else {
        const int index = FindKey(lines, range, key);
        if (index >= 0) {
            lines[index] = line;
        } else {
            // New keys go after the section's last non-blank line.
            int at = range.End;
            while (at > range.Begin && lines[at - 1].trimmed().isEmpty())
                --at;
            lines.insert(at, line);
        }
    }
    WriteLines(lines);
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    return RawReadString(section, key, def);
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    RawWriteString(section, key, value);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const QString text = ReadString(section, key, QString());
    bool ok = false;
    int value = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else
        value = text.toInt(&ok, 10);
    return ok ? value : def;
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double def) const {
    bool ok = false;
    const double value = ReadString(section, key, QString()).toDouble(&ok);
    return ok ? value : def;
}

void TIniFile::WriteFloat(const QString& section, const QString& key, double value) {
    WriteString(section, key, QString::number(value, 'g', 17));
}

QStringList TIniFile::ReadSections() const {
    QStringList sections;
    QString name;
    for (const QString& line : ReadLines())
        if (SectionName(line, name))
            sections << name;
    return sections;
}

QStringList TIniFile::ReadSection(const QString& section) const {
    const QStringList lines = ReadLines();
    const TSectionRange range = FindSection(lines, section);
    QStringList keys;
    QString k, v;
    for (int i = range.Begin; i >= 0 && i < range.End; ++i)
        if (KeyValue(lines[i], k, v))
            keys << k;
    return keys;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const {
    const QStringList lines = ReadLines();
    const TSectionRange range = FindSection(lines, section);
    QStringList values;
    QString k, v;
    for (int i = range.Begin; i >= 0 && i < range.End; ++i)
        if (KeyValue(lines[i], k, v))
            values << k + u'=' + v;
    return values;
}

bool TIniFile::SectionExists(const QString& section) const {
    return FindSection(ReadLines(), section).Header >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
    const QStringList lines = ReadLines();
    return FindKey(lines, FindSection(lines, section), key) >= 0;
}

void TIniFile::EraseSection(const QString& section) {
    QStringList lines = ReadLines();
    const TSectionRange range = FindSection(lines, section);
    if (range.Header < 0)
        return;
    lines.erase(lines.begin() + range.Header, lines.begin() + range.End);
    WriteLines(lines);
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
    QStringList lines = ReadLines();
    const int index = FindKey(lines, FindSection(lines, section), key);
    if (index < 0)
        return;
    lines.removeAt(index);
    WriteLines(lines);
}

// ---------------------------------------------------------------------------

QString TtvIniFile::UserConfigFolder() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return JoinPath(QDir::homePath(), QStringLiteral(".config"));
}

QString TtvIniFile::ProgramIniName() {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return JoinPath(program.absolutePath(), program.completeBaseName() + QStringLiteral(".ini"));
}

TtvIniFile::TtvIniFile(bool perUser)
    : TtvIniFile(QString(), perUser ? (ioProgramName | ioPerUserFolder) : ioProgramName) {}

TtvIniFile::TtvIniFile(const QString& fileName, TtvIniFileOptions options)
    : TIniFile([&] {
          QString name = (options & ioProgramName) ? ProgramIniName() : fileName;
          if (options & ioPerUserFolder) {
              const QString base = UserConfigFolder();
              if (QFileInfo(base).isDir()) {
                  const QString folder = JoinPath(base, QLatin1String(kMakerFolder));
                  // A failure shows only when the file is written.
                  QDir().mkpath(folder);
                  name = JoinPath(folder, QFileInfo(name).fileName());
              }
          }
          return name;
      }()) {}

QString TtvIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    QString value = RawReadString(section, key, def);
    if (value.size() > 4 && value.startsWith(QLatin1String("\"\"")) && value.endsWith(QLatin1String("\"\"")))
        value = value.mid(1, value.size() - 2);
    return value;
}

void TtvIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    if (value.size() > 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        RawWriteString(section, key, u'"' + value + u'"');
    else
        RawWriteString(section, key, value);
}
