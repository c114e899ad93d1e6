// The CSV export for other password managers: the column layout "Group",
// "Title","Username","Password","URL","Notes","TOTP","Icon","Last Modified",
// "Created" that the peer programs read, UTF-8, every field quoted as RFC 4180
// says. What the layout has no column for: the reference number goes into the
// notes as a last line "Referenz: …" (and comes back from there on import);
// histories, expiry dates, symbols and TAN lists are not exported.
#pragma once

#include "tr_class.h"

#include <QByteArray>
#include <QString>

inline constexpr char kReferenceLine[] = "Referenz: ";

QByteArray ExportKeysToCsv(const TSecretList& keys);
// Writes the export through the atomic file writer; the file ends with mode
// 0600 whether it is new or not, since it holds every password in the clear.
// The store's file errors on failure (EFCreateError, EFileError).
void ExportKeysToCsvFile(const TSecretList& keys, const QString& fileName);

// The first line of the remarks that is an otpauth:// URI, and the remarks
// without it.
QString OtpLineOf(const QString& remarks, QString* rest = nullptr);
