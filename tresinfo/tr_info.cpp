#include "tr_info.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <sys/stat.h>

#include "tr_class.h"
#include "tr_codepage.h"
#include "tr_console.h"
#include "tr_otp.h"
#include "tr_secretin.h"
#include "tr_secure.h"
#include "tr_wipe.h"

namespace {

// Everything the list mode prints fits one 80-column console line without wrapping.
constexpr std::size_t kListWidth = 79;

const char* const kUsage[] = {
    "",
    "Syntax:",
    "   tresinfo <Datei> <Masterpasswort> <Aktion> <Bezeichnung>",
    "",
    "Aktionen:  (* = diese Aktionen können auch kombiniert werden)",
    " * L   Zeigt das Login des Schlüssels <Bezeichnung> an.",
    " * P   Zeigt das Passwort des Schlüssels <Bezeichnung> an.",
    " * R   Zeigt die Referenz-Nr. des Schlüssels <Bezeichnung> an.",
    " * O   Zeigt den Ort des Schlüssels <Bezeichnung>.",
    "   A   Zeigt alle Informationen des Schlüssels <Bezeichnung>.",
    "   S   Sucht passende Schlüssel, mit <Bezeichnung> in der Bezeichnung.",
    "",
    "Bezeichnung:",
    "   Es werden alle Schlüssel aufgelistet, die den Wert <Bezeichnung> in der ",
    "   Schlüsselbezeichnung haben. Bei <Bezeichnung> = \"*\" wird alles aufgelistet.",
    "",
    "Masterpasswort:",
    "   Bei <Masterpasswort> = \"-\" wird das Passwort von der Standardeingabe gelesen,",
    "   am Terminal ohne Anzeige. Empfohlen: ein Passwort in der Befehlszeile können",
    "   andere Benutzer des Rechners in der Prozessliste sehen.",
    "",
    "Tip für den Datenexport:",
    "   Folgende Zeile schreibt alle Informationen unverschlüsselt in die Zieldatei",
    "      tresinfo <Datei> <Masterpasswort> A * > <Zieldatei>",
};

void WriteUsage(TConsole& console) {
    for (const char* line : kUsage)
        console.Line(console.Fixed(line));
}

void WriteError(TConsole& console, const char* message) {
    console.Line();
    console.Line(console.Fixed(message));
}

// Like the Windows file test: a folder is no file.
bool FileExists(const std::string& fileName) {
    struct stat info {};
    return ::stat(fileName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Remarks lines end with CR LF; a lone CR or LF also ends a line, and a break at
// the very end starts no further line.
std::vector<AnsiString> SplitLines(const AnsiString& text) {
    std::vector<AnsiString> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == AnsiString::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

AnsiString Bracketed(const AnsiString& text) {
    AnsiString result;
    result.reserve(text.size() + 2);
    result += '[';
    result += text;
    result += ']';
    return result;
}

// One run over the keys. Every key costs a few lines of output, so the labels,
// category names and dates are converted once and each line is built in one
// reused buffer.
class TInfoRun {
public:
    TInfoRun(TConsole& console, const TSecretList& keys)
        : FConsole(console), FReader(keys), FLogin(console.Fixed("  Login:     ")),
          FPassword(console.Fixed("  Passwort:  ")), FReference(console.Fixed("  Referenz:  ")),
          FUrl(console.Fixed("  Ort:       ")), FCreated(console.Fixed("  Erzeugt:   ")),
          FExpires(console.Fixed("  Läuft ab:  ")), FCategory(console.Fixed("  Kategorie: ")),
          FRemarks(console.Fixed("  Anmerkung:")), FHistory(console.Fixed("  Historie:")),
          FIndent(console.Fixed("    ")), FOtp(console.Fixed("  Einmalcode: ")),
          FOtpBroken(console.Fixed("  Einmalcode: Schlüssel ungültig")) {
        FCategoryNames.push_back("nicht eingeordnet");
        for (const AnsiString& name : keys.Categories())
            FCategoryNames.push_back(name);
        for (const AnsiString& name : FCategoryNames)
            FBracketedNames.push_back(Bracketed(name));
    }
    ~TInfoRun() { Wipe(FLine); }
    TInfoRun(const TInfoRun&) = delete;
    TInfoRun& operator=(const TInfoRun&) = delete;

    // The fields of every key are read under one key stream of the master key;
    // the view lasts until the next field is read.
    std::string_view Text(const TSecret& key, TSecretField field) { return FReader.View(key, field); }

    // Numbers past the collection's categories have an empty name.
    const AnsiString& CategoryName(const TSecret& key) const { return Named(FCategoryNames, key, FNoName); }

    void Field(const std::string& label, std::string_view value) {
        FLine.assign(label);
        FConsole.AppendFromAnsi(FLine, value);
        FConsole.Line(FLine);
    }

    void ListLine(const TSecret& key, std::string_view description) {
        const AnsiString& category = Named(FBracketedNames, key, FNoNameBracketed);
        FLine.clear();
        if (description.size() + category.size() <= kListWidth) {
            FConsole.AppendFromAnsi(FLine, description);
            FLine.append(kListWidth - category.size() - description.size(), ' ');
            FConsole.AppendFromAnsi(FLine, category);
        } else {
            FConsole.AppendFromAnsi(FLine, description.substr(0, kListWidth - 3));
            FLine += "...";
        }
        FConsole.Line(FLine);
    }

    void Headline(std::string_view description) {
        FLine.assign(1, '[');
        FConsole.AppendFromAnsi(FLine, description);
        FLine += ']';
        FConsole.Line();
        FConsole.Line(FLine);
    }

    void AllData(const TSecret& key) {
        Field(FLogin, Text(key, TSecretField::Login));
        Field(FPassword, Text(key, TSecretField::Password));
        AnsiString remarks(Text(key, TSecretField::Remarks));
        OneTimeCode(remarks);
        Field(FReference, Text(key, TSecretField::Reference));
        Field(FUrl, Text(key, TSecretField::URL));
        DateLine(FCreated, FReader.Date(key, TSecretField::CreationDate));
        DateLine(FExpires, FReader.Date(key, TSecretField::ExpirationDate));
        Field(FCategory, CategoryName(key));
        if (!remarks.empty()) {
            FConsole.Line(FRemarks);
            // The one-time code's secret never goes to the console.
            for (const AnsiString& line : SplitLines(OtpRemarksForDisplay(remarks)))
                Field(FIndent, line);
        }
        Wipe(remarks);
        if (!key.History.empty()) {
            FConsole.Line(FHistory);
            for (const AnsiString& line : key.History)
                Field(FIndent, line);
        }
    }

    void Letters(const TSecret& key, const AnsiString& action) {
        for (char letter : action) {
            switch (letter) {
            case 'L':
                Field(FLogin, Text(key, TSecretField::Login));
                break;
            case 'P':
                Field(FPassword, Text(key, TSecretField::Password));
                break;
            case 'R':
                Field(FReference, Text(key, TSecretField::Reference));
                break;
            case 'O':
                Field(FUrl, Text(key, TSecretField::URL));
                break;
            default: // S and A never get here
                break;
            }
        }
    }

private:
    // The current code of a key whose remarks hold a one-time code secret, and
    // how long it stays valid.
    void OneTimeCode(const AnsiString& remarks) {
        if (OtpLineOf(remarks).empty())
            return;
        const std::optional<TOtpParams> params = OtpOfRemarks(remarks);
        if (!params) {
            FConsole.Line(FOtpBroken);
            return;
        }
        const std::int64_t now = OtpSystemTime();
        std::string code = OtpCode(*params, now);
        FLine.assign(FOtp);
        FLine += code;
        FLine += " (noch ";
        FLine += std::to_string(OtpSecondsLeft(*params, now));
        FLine += " s)";
        FConsole.Line(FLine);
        Wipe(code);
    }

    static const AnsiString& Named(const std::vector<AnsiString>& names, const TSecret& key,
                                   const AnsiString& none) {
        const std::size_t category = key.Category();
        return category < names.size() ? names[category] : none;
    }

    // Dates repeat a lot within one file: each day is formatted once.
    void DateLine(const std::string& label, double date) {
        auto it = FDates.find(date);
        if (it == FDates.end())
            it = FDates.emplace(date, FConsole.DateText(date)).first;
        FLine.assign(label);
        FLine += it->second;
        FConsole.Line(FLine);
    }

    TConsole& FConsole;
    TSecretReader FReader;
    const std::string FLogin, FPassword, FReference, FUrl, FCreated, FExpires, FCategory, FRemarks, FHistory,
        FIndent, FOtp, FOtpBroken;
    std::vector<AnsiString> FCategoryNames;  // 0 is "nicht eingeordnet"
    std::vector<AnsiString> FBracketedNames; // the same in brackets
    const AnsiString FNoName, FNoNameBracketed = "[]";
    std::unordered_map<double, std::string> FDates;
    std::string FLine; // the line being written, in the locale's character set
};

} // namespace

int RunInfo(const std::vector<std::string>& args, TConsole& console) {
    TSecretList keys;
    return RunInfo(args, console, keys);
}

int RunInfo(const std::vector<std::string>& args, TConsole& console, TSecretList& keys,
            const TSecureText* given) {
    console.Line();
    console.Line(console.Fixed("TresoriaInfo - 1.01 - Auskunft aus Tresoria-Schlüsseldateien, "
                               "(c) die Tresoria-Entwickler"));
    if (args.size() < 3) {
        WriteUsage(console);
        return kExitUsage;
    }

    // The file name stays in the file system's bytes; only texts that are
    // compared with the file's content move to its code page.
    std::string fileName = std::filesystem::absolute(args[0]).lexically_normal().string();
    if (!FileExists(fileName)) {
        console.Line();
        console.Line(console.Fixed("Datei ") + fileName + console.Fixed(" nicht gefunden."));
        return kExitFailed;
    }
    std::optional<AnsiString> action = console.ToAnsi(args[2]);
    std::optional<AnsiString> search = console.ToAnsi(args.size() > 3 ? args[3] : std::string());

    if (!action) {
        WriteUsage(console);
        return kExitUsage;
    }
    *action = AnsiUpperCase(*action);
    if (action->find_first_not_of("ALOPRS") != AnsiString::npos) {
        WriteUsage(console);
        return kExitUsage;
    }

    // "-" is no possible master password (far too short): it asks for the
    // password on standard input instead. Every copy of the password is wiped
    // as soon as the next one is made; the one kept lies in guarded memory.
    TSecureText password;
    bool convertible = false;
    {
        std::optional<AnsiString> converted;
        if (given) {
            converted = console.ToAnsi(given->View());
        } else if (args[1] == "-") {
            console.Flush(); // the banner first, then the prompt
            std::string typed = ReadSecretLine(0, stderr, "Masterpasswort: ");
            converted = console.ToAnsi(typed);
            Wipe(typed);
        } else {
            converted = console.ToAnsi(args[1]);
        }
        if (converted) {
            convertible = true;
            password.Assign(*converted);
            Wipe(*converted);
        }
    }

    bool listMode = action->find('S') != AnsiString::npos;
    bool allData = action->find('A') != AnsiString::npos;

    // The password is compared as soon as the header is read, so a wrong one
    // costs nothing of the body; a sealed file opens only with the right one. A
    // password the file's code page cannot hold matches none, but the header
    // still decides first whether this is a key file at all.
    const TLoadResult result =
        convertible ? keys.LoadFromFile(fileName, password.View()) : ProbeKeyFile(fileName).Result;
    password.Clear();
    if (result == lrDamaged) {
        WriteError(console, "Fehler: Header beschädigt oder falsches Dateiformat.");
        return kExitFailed;
    }
    if (result == lrNewerVersion) {
        WriteError(console, "Fehler: Unbekannte Dateiversion.");
        return kExitFailed;
    }
    // A sealed file that refuses the password may also be damaged; its
    // authentication cannot tell the two apart.
    if (!convertible || result != lrLoaded) {
        WriteError(console, "Fehler: Falsches Passwort!");
        return kExitFailed;
    }

    if (listMode)
        console.Line();
    // A search text outside the file's code page occurs in no description.
    bool matchAll = search && *search == "*";
    AnsiString needle = search ? AnsiUpperCase(*search) : AnsiString();
    TInfoRun run(console, keys);
    for (int i = 0; i < keys.Count(); ++i) {
        const TSecret& key = *keys.Items(i);
        const std::string_view description = run.Text(key, TSecretField::Description);
        if (!matchAll) {
            if (needle.empty() || AnsiUpperCase(AnsiString(description)).find(needle) == AnsiString::npos)
                continue;
        }
        if (listMode) {
            run.ListLine(key, description);
            continue;
        }
        run.Headline(description);
        if (allData)
            run.AllData(key);
        else
            run.Letters(key, *action);
    }
    // What was read is printed, but a script must not take it for the whole
    // file (an export made so would be silently incomplete).
    if (keys.LoadedIncomplete()) {
        console.Flush();
        std::fputs(console
                       .Fixed("tresinfo: Datei unvollständig: die Datei endet, bevor alle Schlüssel und "
                              "TAN-Listen gelesen sind.\n")
                       .c_str(),
                   stderr);
        return kExitFailed;
    }
    return kExitDone;
}
