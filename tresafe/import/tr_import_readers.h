// Readers of the files other password managers export. Each turns one file
// into the neutral list of entries (tr_import_entry.h) or raises EImportError
// with a German message and the place of the fault; none of them changes
// anything.
#pragma once

#include "tr_import_csv.h"
#include "tr_import_entry.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

enum class TImportFormat { Unknown, KeePassXml, KeePassCsv, BitwardenJson, BitwardenCsv, OtherCsv };

// The format of a file from its first bytes and, for CSV, its header line.
// A CSV with an unknown header is OtherCsv: the column assignment step maps it.
TImportFormat DetectImportFormat(const QByteArray& bytes);

// KeePass 2 XML as the peer programs export it unencrypted.
TImportSource ReadKeePassXml(const QByteArray& bytes);
// The CSV layout "Group","Title","Username","Password","URL","Notes","TOTP",
// "Icon","Last Modified","Created" (also what the CSV export here writes).
TImportSource ReadKeePassCsv(const QByteArray& bytes);
// The unencrypted JSON export of Bitwarden: folders, login items.
TImportSource ReadBitwardenJson(const QByteArray& bytes);
// Its CSV export: folder,favorite,type,name,notes,fields,reprompt,login_uri,...
TImportSource ReadBitwardenCsv(const QByteArray& bytes);

// What a column of any other CSV becomes.
enum class TCsvTarget {
    Ignore,
    Group,
    Title,
    UserName,
    Password,
    URL,
    Notes,
    Reference,
    Otp,
    Created,
    Expires,
    Extra // kept as a "Name: Wert" line in the remarks, the name from the header
};
inline constexpr int kCsvTargetCount = 12;
// German captions of the targets, in enum order.
QString CsvTargetCaption(TCsvTarget target);

struct TCsvMapping {
    TCsvOptions Options;
    bool HeaderRow = true;
    std::vector<TCsvTarget> Columns; // one per column; missing ones are ignored
};

// A guess at the targets from the header's names (German and English).
std::vector<TCsvTarget> GuessCsvColumns(const QStringList& header);
TImportSource ReadMappedCsv(const QByteArray& bytes, const TCsvMapping& mapping);

// Reads a file of any of the formats above but OtherCsv.
TImportSource ReadImportFile(const QByteArray& bytes, TImportFormat format);

// An otpauth:// URI from the older pair of KeePass attributes "TOTP Seed" and
// "TOTP Settings" ("30;6", "30;8", "30;S" for the Steam form).
QString OtpUriFromSeed(const QString& seed, const QString& settings, const QString& title,
                       const QString& user);
