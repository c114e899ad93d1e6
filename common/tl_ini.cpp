#include "tl_ini.h"

#include "tl_utils.h"
#include "tr_atomicfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QHash>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The line without surrounding blanks, as a view into the raw bytes.
std::string_view Trimmed(const QByteArray& raw) {
    std::string_view line(raw.constData(), static_cast<size_t>(raw.size()));
    while (!line.empty() && IsBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back()))
        line.remove_suffix(1);
    return line;
}

QString Decoded(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).trimmed();
}

// Names compare without regard to case.
QString Folded(const QString& name) {
    return name.toCaseFolded();
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A line break inside a value would end the line early and turn the rest into
// lines of their own (possibly keys or sections); it is stored as a blank.
QString OneLine(QString value) {
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

// Identifies one state of a file on disk: a replacement (new inode), a write
// in place (size, time) or a removal all change it.
struct TFileStamp {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};

    static TFileStamp Of(const QString& fileName) {
        TFileStamp stamp;
        struct stat st {};
        if (::stat(QFile::encodeName(fileName).constData(), &st) == 0) {
            stamp.Exists = true;
            stamp.Device = st.st_dev;
            stamp.Inode = st.st_ino;
            stamp.Size = st.st_size;
            stamp.Modified = st.st_mtim;
        }
        return stamp;
    }
    bool operator==(const TFileStamp& o) const {
        return Exists == o.Exists && Device == o.Device && Inode == o.Inode && Size == o.Size &&
               Modified.tv_sec == o.Modified.tv_sec && Modified.tv_nsec == o.Modified.tv_nsec;
    }
};

} // namespace

// The file as raw lines, each with its own line end, and an index of the
// sections and keys. Only the first section of a name counts, and inside it
// only the first key of a name, as with the classic profile functions.
struct TIniFile::TContent {
    enum TEnding : unsigned char { leNone, leLF, leCRLF };
    struct TLine {
        QByteArray Raw; // without the line end; a view into Whole until changed
        TEnding Ending; // none only for a last line without one
    };
    struct TSection {
        QString Name;
        int Header = 0; // line of "[name]"
        int End = 0;    // first line after the body
        // Folded key name -> its line; built when the section is first asked
        // for a key, so a large section nobody reads costs nothing.
        mutable std::optional<QHash<QString, int>> Keys;
    };

    QByteArray Whole; // the file as read, which unchanged lines point into
    std::vector<TLine> Lines;
    std::vector<TSection> Sections;    // in file order, duplicates included
    QHash<QString, int> FirstSection;  // folded name -> index into Sections
    TEnding NewLine = leLF;            // the file's own line end for new lines
    TFileStamp Stamp;

    static std::shared_ptr<TContent> Read(const QString& fileName) {
        auto content = std::make_shared<TContent>();
        content->Stamp = TFileStamp::Of(fileName);
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return content;
        content->Whole = file.readAll();
        const QByteArray& bytes = content->Whole;
        content->Lines.reserve(static_cast<size_t>(bytes.count('\n')) + 1);
        qsizetype at = 0;
        while (at < bytes.size()) {
            const qsizetype end = bytes.indexOf('\n', at);
            const bool crlf = end > at && bytes[end - 1] == '\r';
            const qsizetype length = end < 0 ? bytes.size() - at : (crlf ? end - 1 : end) - at;
            content->Lines.push_back({QByteArray::fromRawData(bytes.constData() + at, length),
                                      end < 0 ? leNone : (crlf ? leCRLF : leLF)});
            at = end < 0 ? bytes.size() : end + 1;
        }
        if (!content->Lines.empty() && content->Lines.front().Ending != leNone)
            content->NewLine = content->Lines.front().Ending;
        content->Index();
        return content;
    }

    // Key and value of a line "key=value"; comments and other lines have none.
    static bool KeyValue(const QByteArray& raw, QString* key, QString* value) {
        const std::string_view line = Trimmed(raw);
        if (line.empty() || line.front() == ';')
            return false;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0)
            return false;
        if (key)
            *key = Decoded(line.substr(0, eq));
        if (value)
            *value = Decoded(line.substr(eq + 1));
        return key == nullptr || !key->isEmpty();
    }

    // The name of a line "[name]".
    static bool SectionName(const QByteArray& raw, bool first, QString& name) {
        std::string_view line = Trimmed(raw);
        if (first && line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
            line.remove_prefix(kByteOrderMark.size());
        if (line.empty() || line.front() != '[')
            return false;
        const size_t close = line.find(']');
        if (close == std::string_view::npos)
            return false;
        name = Decoded(line.substr(1, close - 1));
        return true;
    }

    void Index() {
        Sections.clear();
        FirstSection.clear();
        QString name;
        for (int i = 0; i < static_cast<int>(Lines.size()); ++i) {
            if (!LooksLikeSection(Lines[i].Raw) || !SectionName(Lines[i].Raw, i == 0, name))
                continue;
            if (!Sections.empty())
                Sections.back().End = i;
            Sections.push_back({name, i, static_cast<int>(Lines.size()), std::nullopt});
            if (const QString folded = Folded(name); !FirstSection.contains(folded))
                FirstSection.insert(folded, static_cast<int>(Sections.size()) - 1);
        }
    }

    // A cheap first look: a section line starts with "[" (or the byte order mark).
    static bool LooksLikeSection(const QByteArray& raw) {
        const std::string_view line = Trimmed(raw);
        return !line.empty() && (line.front() == '[' || line.front() == kByteOrderMark.front());
    }

    const QHash<QString, int>& KeysOf(const TSection& section) const {
        if (!section.Keys) {
            section.Keys.emplace();
            QString key;
            for (int i = section.Header + 1; i < section.End; ++i)
                if (KeyValue(Lines[static_cast<size_t>(i)].Raw, &key, nullptr))
                    if (const QString folded = Folded(key); !section.Keys->contains(folded))
                        section.Keys->insert(folded, i);
        }
        return *section.Keys;
    }

    const TSection* Find(const QString& section) const {
        const auto it = FirstSection.constFind(Folded(section));
        return it == FirstSection.cend() ? nullptr : &Sections[static_cast<size_t>(it.value())];
    }

    int FindKey(const QString& section, const QString& key) const {
        const TSection* found = Find(section);
        return found ? KeysOf(*found).value(Folded(key), -1) : -1;
    }

    // Inserts a line into section number owner (or, at the file's end, after
    // the last section) and moves every index behind it. Sections before the
    // owner lie wholly before the line, so a write costs the sections behind
    // it, never the whole index again.
    void Insert(std::size_t owner, int at, QByteArray raw) {
        // A last line without its line end gets one before anything follows it.
        if (at > 0 && Lines[static_cast<size_t>(at) - 1].Ending == leNone)
            Lines[static_cast<size_t>(at) - 1].Ending = NewLine;
        Lines.insert(Lines.begin() + at, TLine{std::move(raw), NewLine});
        for (std::size_t s = owner; s < Sections.size(); ++s) {
            TSection& section = Sections[s];
            if (section.Header >= at)
                ++section.Header;
            if (section.End >= at)
                ++section.End;
            if (section.Keys)
                for (int& line : *section.Keys)
                    if (line >= at)
                        ++line;
        }
    }

    // A new section at the end of the file with its first key.
    void AppendSection(const QString& name, const QString& key, QByteArray header, QByteArray line) {
        const int at = static_cast<int>(Lines.size());
        if (at > 0 && Lines.back().Ending == leNone)
            Lines.back().Ending = NewLine;
        Lines.push_back(TLine{std::move(header), NewLine});
        Lines.push_back(TLine{std::move(line), NewLine});
        if (!Sections.empty())
            Sections.back().End = at;
        TSection section{name, at, at + 2, QHash<QString, int>{}};
        section.Keys->insert(Folded(key), at + 1);
        Sections.push_back(std::move(section));
        FirstSection.insert(Folded(name), static_cast<int>(Sections.size()) - 1);
    }

    // Removes the line of a key of section number owner.
    void EraseKey(std::size_t owner, int at) {
        Lines.erase(Lines.begin() + at);
        // The owner's first key of that name may now be a later duplicate.
        Sections[owner].Keys.reset();
        --Sections[owner].End;
        for (std::size_t s = owner + 1; s < Sections.size(); ++s) {
            TSection& section = Sections[s];
            --section.Header;
            --section.End;
            if (section.Keys)
                for (int& line : *section.Keys)
                    --line;
        }
    }

    QByteArray Bytes() const {
        QByteArray bytes;
        qsizetype size = 0;
        for (const TLine& line : Lines)
            size += line.Raw.size() + line.Ending;
        bytes.reserve(size);
        for (const TLine& line : Lines) {
            bytes.append(line.Raw.constData(), line.Raw.size());
            if (line.Ending == leCRLF)
                bytes += '\r';
            if (line.Ending != leNone)
                bytes += '\n';
        }
        return bytes;
    }
};

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName) {}

const TIniFile::TContent& TIniFile::Content() const {
    if (!FPending && (!FContent || !(FContent->Stamp == TFileStamp::Of(FFileName))))
        FContent = TContent::Read(FFileName);
    return *FContent;
}

TIniFile::TContent& TIniFile::Editable() {
    Content();
    return *FContent;
}

void TIniFile::BeginUpdate() {
    ++FUpdateCount;
}

void TIniFile::EndUpdate() {
    if (FUpdateCount == 0 || --FUpdateCount > 0 || !FPending)
        return;
    FPending = false;
    Store();
}

void TIniFile::Store() {
    if (FUpdateCount > 0) {
        FPending = true;
        return;
    }
    try {
        WriteFileAtomically(FFileName.toStdString(), FContent->Bytes().toStdString());
        FContent->Stamp = TFileStamp::Of(FFileName);
    } catch (const EFileError&) {
        // What stands on disk counts again.
        FContent.reset();
        throw EIniFileException("nach " + FFileName.toStdString() + " kann nicht geschrieben werden");
    }
}

QString TIniFile::RawReadString(const QString& section, const QString& key, const QString& def) const {
    const TContent& content = Content();
    const int line = content.FindKey(section, key);
    QString value;
    if (line < 0 || !TContent::KeyValue(content.Lines[static_cast<size_t>(line)].Raw, nullptr, &value))
        return def.left(kMaxValueLength);
    // The classic reader removes one pair of quotes enclosing the whole value.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value.left(kMaxValueLength);
}

void TIniFile::RawWriteString(const QString& section, const QString& key, const QString& value) {
    TContent& content = Editable();
    QByteArray line = (key + u'=' + OneLine(value)).toUtf8();
    const TContent::TSection* found = content.Find(section);
    if (!found) {
        content.AppendSection(section, key, (u'[' + section + u']').toUtf8(), std::move(line));
    } else if (const int index = content.KeysOf(*found).value(Folded(key), -1); index >= 0) {
        if (content.Lines[static_cast<size_t>(index)].Raw == line)
            return;
        content.Lines[static_cast<size_t>(index)].Raw = std::move(line);
    } else {
        // New keys go after the section's last non-blank line.
        int at = found->End;
        while (at > found->Header + 1 && Trimmed(content.Lines[static_cast<size_t>(at) - 1].Raw).empty())
            --at;
        const qsizetype sectionIndex = found - content.Sections.data();
        content.Insert(static_cast<std::size_t>(sectionIndex), at, std::move(line));
        content.Sections[static_cast<size_t>(sectionIndex)].Keys->insert(Folded(key), at);
    }
    Store();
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
    for (const TContent::TSection& section : Content().Sections)
        sections << section.Name;
    return sections;
}

QStringList TIniFile::ReadSection(const QString& section) const {
    QStringList keys;
    const TContent& content = Content();
    if (const TContent::TSection* found = content.Find(section)) {
        QString key;
        for (int i = found->Header + 1; i < found->End; ++i)
            if (TContent::KeyValue(content.Lines[static_cast<size_t>(i)].Raw, &key, nullptr))
                keys << key;
    }
    return keys;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const {
    QStringList values;
    const TContent& content = Content();
    if (const TContent::TSection* found = content.Find(section)) {
        QString key, value;
        for (int i = found->Header + 1; i < found->End; ++i)
            if (TContent::KeyValue(content.Lines[static_cast<size_t>(i)].Raw, &key, &value))
                values << key + u'=' + value;
    }
    return values;
}

bool TIniFile::SectionExists(const QString& section) const {
    return Content().Find(section) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
    return Content().FindKey(section, key) >= 0;
}

void TIniFile::EraseSection(const QString& section) {
    TContent& content = Editable();
    const TContent::TSection* found = content.Find(section);
    if (!found)
        return;
    content.Lines.erase(content.Lines.begin() + found->Header, content.Lines.begin() + found->End);
    content.Index();
    Store();
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
    TContent& content = Editable();
    const TContent::TSection* found = content.Find(section);
    const int index = found ? content.KeysOf(*found).value(Folded(key), -1) : -1;
    if (index < 0)
        return;
    content.EraseKey(static_cast<std::size_t>(found - content.Sections.data()), index);
    Store();
}

// ---------------------------------------------------------------------------

QString TtvIniFile::UserConfigFolder() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return JoinPath(QDir::homePath(), QStringLiteral(".config"));
}

QString TtvIniFile::EnsureUserConfigFolder() {
    const QString base = UserConfigFolder();
    if (QFileInfo(base).isDir())
        return base;
    if (!QDir().mkpath(base))
        return {};
    QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return base;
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
              // On the very first start the folder may not exist yet; the
              // user's settings still belong there, never beside the program.
              const QString base = EnsureUserConfigFolder();
              if (!base.isEmpty()) {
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
