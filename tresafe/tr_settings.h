// Where the program's two settings files live, the defaults an administrator
// gives both of them, and the names and defaults of the keys that the window
// and the settings dialog share.
#pragma once

#include "tl_ini.h"

#include <QString>
#include <QStringList>

inline const QString kSectionOptions = QStringLiteral("Options");
inline const QString kSectionSecurity = QStringLiteral("Security");

// Global shortcut keys (user file).
inline const QString kKeyShortcuts = QStringLiteral("Shortcuts");
struct THotKeySetting {
    const char* Key;         // settings key
    const char* DefaultText; // display text of the default combination
    const char* AtomName;    // identifier of the shortcut
    const char* Command;     // copy command it runs
    const char* Caption;     // what it copies, as the settings dialog names it
};
// The one-time code's shortcut is off until the person chooses a combination:
// the three older ones keep the only defaults people know.
inline constexpr int kHotKeyCount = 4;
inline constexpr THotKeySetting kHotKeySettings[kHotKeyCount] = {
    {"LoginShortcut", "Strg+Alt+U", "tresafeHotKeyUser", "acCopyUser", "Login/User-ID"},
    {"PasswordShortcut", "Strg+Alt+P", "tresafeHotKeyPassword", "acCopyPassword", "Passwort"},
    {"ReferenceShortcut", "Strg+Alt+R", "tresafeHotKeyReference", "acCopyReference", "Referenz-Nr."},
    {"OtpShortcut", "", "tresafeHotKeyOtp", "acCopyOtpCode", "Einmalcode"},
};

// Seconds after which a copied secret leaves the clipboard (user file); 0 = never.
inline const QString kKeyClipboardSeconds = QStringLiteral("ClipboardSeconds");
inline constexpr int kDefaultClipboardSeconds = 30;
// New files and every save use the sealed format (program file).
inline const QString kKeySealedFormat = QStringLiteral("SealedFormat");
inline constexpr bool kDefaultSealedFormat = true;

// A settings file whose missing keys come from other files, the first that
// holds the key winning; what is written goes to this file only.
class TSettingsFile : public TtvIniFile {
public:
    TSettingsFile(const QString& fileName, TtvIniFileOptions options, QStringList defaultFiles);

    QString ReadString(const QString& section, const QString& key, const QString& def) const override;
    const QStringList& DefaultFiles() const { return FDefaultFiles; }

private:
    QStringList FDefaultFiles;
};

// The administrator's defaults: "tolvane/tresafe.ini" in the first folder of
// $XDG_CONFIG_DIRS (default /etc/xdg) that has one; empty when none has.
QString SystemDefaultsFile();

// The program settings file: beside the program while that place can be
// written, otherwise "tresafe-programm.ini" in the user's settings folder.
QString ProgramSettingsPath();
