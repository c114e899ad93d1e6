// The last secret the program put on the clipboard, and its removal: when a
// document closes or the program ends, a clipboard that still holds exactly
// that text gets a placeholder instead.
#pragma once

#include <QString>

inline constexpr char kClipboardPlaceholder[] = "---GEHEIM---";
// Clipboard managers that honour this type do not record the entry.
inline constexpr char kPasswordManagerHint[] = "x-kde-passwordManagerHint";

class TClipboardSecret {
public:
    // Remembers the text as FLastCopied and puts it on the clipboard as plain
    // text, marked as a secret for clipboard managers.
    void Copy(const QString& secret);
    QString LastCopied() const { return FLastCopied; }
    // Replaces the clipboard's text with the placeholder when it still equals
    // the last copied text. FLastCopied stays.
    void ClearClipboardSecret();

private:
    QString FLastCopied;
};
