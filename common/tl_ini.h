// Settings files of sections and keys with the semantics of the classic profile
// functions: section and key names compare without regard to case, a value read
// loses surrounding blanks and one pair of enclosing double quotes and is cut to
// 2047 characters, and every write reaches the file at once. A write replaces
// the file atomically (temporary file, fsync, rename) and keeps every line it
// does not change byte for byte - other programs' sections in another encoding,
// their line endings, comments, key order. Values the program writes are UTF-8.
// The file is parsed once and read from memory until it changes on disk.
#pragma once

#include "tr_errors.h"

#include <QString>
#include <QStringList>
#include <memory>

// A write the system refused ("nach <file> kann nicht geschrieben werden").
class EIniFileException : public Exception {
public:
    explicit EIniFileException(const std::string& message) : Exception(message) {}
    const char* ClassName() const noexcept override { return "EIniFileException"; }
};

// A plain settings file. The typed accessors go through the virtual
// ReadString/WriteString, so a subclass that transforms values transforms
// them for every type.
class TIniFile {
public:
    // The longest value a read returns (the classic reader's buffer less its end mark).
    static constexpr int kMaxValueLength = 2047;

    explicit TIniFile(const QString& fileName);
    virtual ~TIniFile() = default;

    const QString& FileName() const { return FFileName; }

    virtual QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Raises EIniFileException when the file cannot be written.
    virtual void WriteString(const QString& section, const QString& key, const QString& value);

    // Decimal or "0x" hexadecimal; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    void WriteInteger(const QString& section, const QString& key, int value);
    // Stored as "1"/"0"; any integer other than 0 reads as true.
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    void WriteBool(const QString& section, const QString& key, bool value);
    // Stored with a "." as the decimal point.
    double ReadFloat(const QString& section, const QString& key, double def) const;
    void WriteFloat(const QString& section, const QString& key, double value);

    // Names of all sections, and of the keys of one section, in file order.
    QStringList ReadSections() const;
    QStringList ReadSection(const QString& section) const;
    // "key=value" lines of one section, values as the raw reader gives them.
    QStringList ReadSectionValues(const QString& section) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // Both do nothing when the section or key does not exist.
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // Between BeginUpdate and the matching EndUpdate, writes collect in memory
    // (reads see them) and EndUpdate replaces the file once: saving many values
    // costs one atomic replacement instead of one per value. EndUpdate raises
    // EIniFileException when the file cannot be written; the changes are then lost.
    void BeginUpdate();
    void EndUpdate();

protected:
    QString RawReadString(const QString& section, const QString& key, const QString& def) const;
    void RawWriteString(const QString& section, const QString& key, const QString& value);

private:
    struct TContent;
    // The file's lines as they stand (parsed again only when the file changed
    // on disk), or the changed lines while an update is pending.
    const TContent& Content() const;
    TContent& Editable();
    // Writes the changed lines now, or at the end of the update.
    void Store();

    QString FFileName;
    int FUpdateCount = 0;
    bool FPending = false;
    mutable std::shared_ptr<TContent> FContent;
};

// Options of TtvIniFile's general constructor.
enum TtvIniFileOption : unsigned {
    ioProgramName = 1,   // use the program file's path with ".ini" instead of the given name
    ioPerUserFolder = 2, // move the file into the maker's folder of the user's configuration folder
};
using TtvIniFileOptions = unsigned;

// The program's settings file. Values that begin and end with a double quote
// get one more quote at each end when written, so that they survive the reader
// removing one enclosing pair.
class TtvIniFile : public TIniFile {
public:
    // The folder name of the maker inside the user's configuration folder.
    static constexpr const char* kMakerFolder = "tolvane";

    // The program's name with ".ini", in the per-user folder when perUser is true.
    explicit TtvIniFile(bool perUser);
    // Creates the maker's folder when asked for the per-user folder; reads nothing.
    TtvIniFile(const QString& fileName, TtvIniFileOptions options);

    QString ReadString(const QString& section, const QString& key, const QString& def) const override;
    void WriteString(const QString& section, const QString& key, const QString& value) override;

    // The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config.
    static QString UserConfigFolder();
    // UserConfigFolder, created (owner only) when a fresh account has none
    // yet; empty when it is not there and cannot be made.
    static QString EnsureUserConfigFolder();
    // The program file's path with its extension replaced by (or extended with) ".ini".
    static QString ProgramIniName();
};
