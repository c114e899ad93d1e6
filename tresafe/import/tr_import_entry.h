// What every import reader produces: one neutral list of entries, whatever
// the file was. The planner maps it onto a key file collection; readers know
// nothing of key files and their limits.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

struct TImportHistory {
    QString Password;
    QDateTime From;  // when this password was set, when known
    QDateTime Until; // when it was replaced
};

struct TImportEntry {
    QString Group; // category path, parts joined by "/", empty for none
    QString Title;
    QString UserName;
    QString Password;
    QString Reference;
    QString URL;
    QString Notes;
    QString Otp;          // an otpauth:// URI, or empty
    QStringList Extra;    // further fields as "Name: Wert" lines
    QDateTime Created;    // invalid when unknown
    QDateTime Expires;    // invalid when the entry never expires
    std::vector<TImportHistory> History; // oldest first
};

struct TImportSource {
    QString Format; // shown in the preview, e.g. "KeePass-XML"
    std::vector<TImportEntry> Entries;
    QStringList Skipped; // entries left out by the reader, each with its reason
};

// A file an import cannot read: what is wrong, in German, and where. Line and
// column are 1-based; 0 when the fault has no place.
class EImportError : public std::runtime_error {
public:
    EImportError(const QString& message, qint64 line = 0, qint64 column = 0);
    QString Message() const { return FMessage; }
    qint64 Line() const { return FLine; }
    qint64 Column() const { return FColumn; }
    // The message with its place, as the window shows it.
    QString Text() const;

private:
    QString FMessage;
    qint64 FLine, FColumn;
};
