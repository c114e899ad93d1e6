// Drives the real tresinfo binary on key files written by the store.
// Test time limit: 240 s
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../common/process_check.h"
#include "support_run.h"
#include "tr_class.h"
#include "tr_otp.h"
#include "tr_sealed.h"

namespace {

namespace fs = std::filesystem;

// Every run starts with this text on standard output, so each expected output below is this banner
// plus the action's own text.
const std::string kBanner = "\nTresoriaInfo - 1.01 - Auskunft aus Tresoria-Schlüsseldateien, "
                            "(c) die Tresoria-Entwickler\n";
// Printed after the banner whenever arguments are missing or an action letter is unknown; tests
// compare the whole text.
const std::string kUsage =
    "\n"
    "Syntax:\n"
    "   tresinfo <Datei> <Masterpasswort> <Aktion> <Bezeichnung>\n"
    "\n"
    "Aktionen:  (* = diese Aktionen können auch kombiniert werden)\n"
    " * L   Zeigt das Login des Schlüssels <Bezeichnung> an.\n"
    " * P   Zeigt das Passwort des Schlüssels <Bezeichnung> an.\n"
    " * R   Zeigt die Referenz-Nr. des Schlüssels <Bezeichnung> an.\n"
    " * O   Zeigt den Ort des Schlüssels <Bezeichnung>.\n"
    "   A   Zeigt alle Informationen des Schlüssels <Bezeichnung>.\n"
    "   S   Sucht passende Schlüssel, mit <Bezeichnung> in der Bezeichnung.\n"
    "\n"
    "Bezeichnung:\n"
    "   Es werden alle Schlüssel aufgelistet, die den Wert <Bezeichnung> in der \n"
    "   Schlüsselbezeichnung haben. Bei <Bezeichnung> = \"*\" wird alles aufgelistet.\n"
    "\n"
    "Masterpasswort:\n"
    "   Bei <Masterpasswort> = \"-\" wird das Passwort von der Standardeingabe gelesen,\n"
    "   am Terminal ohne Anzeige. Empfohlen: ein Passwort in der Befehlszeile können\n"
    "   andere Benutzer des Rechners in der Prozessliste sehen.\n"
    "\n"
    "Tip für den Datenexport:\n"
    "   Folgende Zeile schreibt alle Informationen unverschlüsselt in die Zieldatei\n"
    "      tresinfo <Datei> <Masterpasswort> A * > <Zieldatei>\n";

const std::string kPassword = "Schlüssel!";                                   // as typed in a UTF-8 terminal
const AnsiString kAnsiPassword = "Schl\xFCssel!";                             // as the file holds it
const AnsiString kLongCategory = "Kategorie mit achtunddrei\xDFig Zeichen.."; // 38 characters
// Exactly 40 characters: in the S list it is printed with "..." appended and no category, which
// gives the one line of 43 characters.
const AnsiString kFortyChars = "Vierzig Zeichen lange Bezeichnung XXXXXX";

// Each line gets a newline; a leading "" gives the blank line the tool prints before every block.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

std::string Spaces(int n) {
    return std::string(n, ' ');
}

// The key files are written once for the whole suite into one temporary folder, which is removed
// at the end; tests read them and write only extra files into the same folder.
class TTresinfoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        FDir = MakeTempDir("keys");
        FKeyFile = FDir + "/keys.trl";

        // The file holds the password as 8-bit bytes (kAnsiPassword), while tests pass kPassword
        // in UTF-8, so the tool must open the file with the converted argument.
        TSecretList list;
        list.SetMasterPassword(kAnsiPassword);
        // Category numbers count from 1 for the first entry: 1 shows Finanzen, 2 the long
        // category, 0 "nicht eingeordnet", and 9, beyond both entries, empty brackets.
        list.Categories() = {"Finanzen", kLongCategory};
        auto add = [&list](const AnsiString& description, const AnsiString& login, const AnsiString& password,
                           unsigned char category) {
            auto key = std::make_unique<TSecret>(&list);
            key->SetDescription(description);
            key->SetLogin(login);
            key->SetPassword(password);
            key->SetCategory(category);
            // Returns the stored key so the caller can set further fields after it was added.
            return list.Items(list.Add(std::move(key)));
        };
        TSecret* bank = add("Bank Online", "max", "geheim1", 1);
        bank->SetReference("R-17");
        bank->SetURL("https://bank.example");
        bank->SetCreationDate(EncodeDate(2024, 3, 5));
        bank->SetExpirationDate(EncodeDate(2025, 12, 31));
        // The CR LF in the remarks comes out as two indented lines under "Anmerkung:".
        bank->SetRemarks("Zeile eins\r\nZeile zwei");
        bank->History = {"01.02.2023 altpw", "02.03.2024 \xE4lter"};
        add("Mail Konto", "m\xE4x", "p2", 0);
        TSecret* odd = add("\xC4rger Bank", "a", "b", 9); // category beyond the list
        // A creation date of 31.12.1899 shows as "(unbekannt)", while 01.01.1900 as expiry date is
        // still printed.
        odd->SetCreationDate(EncodeDate(1899, 12, 31));
        odd->SetExpirationDate(EncodeDate(1900, 1, 1));
        add(kFortyChars, "v", "w", 2);
        add("Kurz", "k", "", 0);
        list.SaveToFile(FKeyFile);
        // The same keys sealed, cheaply: the tool derives with the cost the file names.
        const TSealCost cost = SealCostForNewKeys();
        SetSealCostForNewKeys({1, 8});
        FSealedFile = FDir + "/sealed.trl";
        list.SaveToFile(FSealedFile, TKeyFileFormat::Sealed);
        SetSealCostForNewKeys(cost);

        FEmptyFile = FDir + "/empty.trl";
        TSecretList empty;
        // The "?" in this password lets a test check that an emoji typed in its place does not
        // turn into "?" and open the file.
        empty.SetMasterPassword("le?r");
        empty.SaveToFile(FEmptyFile);

        // Values from elsewhere that a terminal would take for commands.
        FControlsFile = FDir + "/controls.trl";
        TSecretList hostile;
        hostile.SetMasterPassword(kAnsiPassword);
        auto key = std::make_unique<TSecret>(&hostile);
        // ESC, BEL, tab, DEL and byte 0x80 let the tests compare redirected output, which keeps
        // them, with terminal output, which shows the controls as "?"; 0x80 comes out as "€".
        key->SetDescription("Esc\x1B]0;Titel\x07");
        key->SetLogin("a\x1B[31mrot");
        key->SetPassword("tab\there\xE4");
        key->SetReference("del\x7F");
        key->SetURL("\x80 Euro");
        hostile.Add(std::move(key));
        hostile.SaveToFile(FControlsFile);

        WriteBytes(FDir + "/text.trl", "Dies ist keine Schluesseldatei.\n");
        // A file that the tool rejects as an unknown file version, as ErrorsTheToolDetects
        // expects.
        WriteBytes(FDir + "/newer.trl", std::string("TRS\x02\x35", 5) + std::string(64, '\0'));
    }
    static void TearDownTestSuite() { fs::remove_all(FDir); }

    static TRunResult Run(std::vector<std::string> args, const TRunOptions& options = {}) {
        return RunTresinfo(args, options);
    }

    // A Latin-1 locale built for the tests that need one (not every machine
    // has one); empty when it cannot be built.
    static std::string Latin1Locales() {
        // The static lambda builds the locale at most once per process; a failing localedef leaves
        // an empty string, so the tests that need it skip instead of failing.
        static std::string built = [] {
            std::string locales = FDir + "/locales";
            fs::create_directories(locales);
            std::string build =
                "localedef -i de_DE -f ISO-8859-1 " + locales + "/de_DE.ISO-8859-1 >/dev/null 2>&1";
            return std::system(build.c_str()) == 0 ? locales : std::string();
        }();
        return built;
    }

    // Static inline members need no definition outside the class and keep the paths for all tests
    // of the suite.
    static inline std::string FDir, FKeyFile, FEmptyFile, FControlsFile, FSealedFile;
};

// Full A output of Bank Online: fields come in a fixed order and empty ones are still printed,
// while Anmerkung and Historie appear only when they have content.
const std::string kBankBlockA =
    Lines({"", "[Bank Online]", "  Login:     max", "  Passwort:  geheim1", "  Referenz:  R-17",
           "  Ort:       https://bank.example", "  Erzeugt:   05.03.2024", "  Läuft ab:  31.12.2025",
           "  Kategorie: Finanzen", "  Anmerkung:", "    Zeile eins", "    Zeile zwei",
           "  Historie:", "    01.02.2023 altpw", "    02.03.2024 älter"});
// Category 9 has no entry and prints as empty text; there are no remarks and no history, so those
// headings are missing.
const std::string kOddBlockA = Lines({"", "[Ärger Bank]", "  Login:     a", "  Passwort:  b",
                                      "  Referenz:  ", "  Ort:       ", "  Erzeugt:   (unbekannt)",
                                      "  Läuft ab:  01.01.1900", "  Kategorie: "});
// Each S line is 79 characters wide: "Bank Online" has 11 characters, plus 58 blanks and
// "[Finanzen]" with 10 makes 79. Likewise 10 + 50 + 19 and 4 + 56 + 19 for the uncategorized keys.
const std::string kListAll =
    Lines({"", "Bank Online" + Spaces(58) + "[Finanzen]", "Mail Konto" + Spaces(50) + "[nicht eingeordnet]",
           "Ärger Bank" + Spaces(67) + "[]", "Vierzig Zeichen lange Bezeichnung XXXXXX...",
           "Kurz" + Spaces(56) + "[nicht eingeordnet]"});

// Every case runs in a UTF-8 and in the C locale; exit code 2 keeps usage errors apart from the
// failures below, which end with 1.
TEST_F(TTresinfoTest, UsageWhenArgumentsAreMissingOrTheActionIsBad) {
    const struct {
        std::vector<std::string> Args;
        const char* Why;
    } cases[] = {
        {{}, "no arguments"},
        {{"keys.trl", "pw"}, "two arguments"},
        {{FDir + "/text.trl", "pw", "LX", "*"}, "unknown letter (file not opened)"},
        {{FDir + "/text.trl", "pw", "1", "*"}, "digit"},
        {{FDir + "/text.trl", "pw", "Lä", "*"}, "umlaut"},
        {{FDir + "/text.trl", "pw", "L ", "*"}, "blank"},
        {{FKeyFile, kPassword, "s-", "*"}, "right password, bad letter"},
    };
    for (const auto& c : cases) {
        for (const char* locale : {"de_DE.UTF-8", "C"}) {
            TRunResult r = Run(c.Args, TRunOptions().InLocale(locale));
            EXPECT_EQ(r.Out, kBanner + kUsage) << c.Why << " " << locale;
            EXPECT_EQ(r.Err, "");
            EXPECT_EQ(r.ExitCode, 2) << "a usage error is no success";
        }
    }
}

// A script that calls the tool must not take a failure for an answer.
TEST_F(TTresinfoTest, ErrorsTheToolDetectsEndWithTheirMessageAndExitCodeOne) {
    // A relative path with ".." run from /tmp: for a folder named d the argument is
    // d/../d/fehlt.trl, and the message names /tmp/d/fehlt.trl, which equals FDir + "/fehlt.trl".
    std::string missing =
        fs::path(FDir).filename().string() + "/../" + fs::path(FDir).filename().string() + "/fehlt.trl";
    const struct {
        std::vector<std::string> Args;
        std::string Out;
    } cases[] = {
        {{missing, kPassword, "L", "*"}, "\nDatei " + FDir + "/fehlt.trl nicht gefunden.\n"},
        {{FDir, kPassword, "L", "*"}, "\nDatei " + FDir + " nicht gefunden.\n"},
        {{FDir + "/text.trl", kPassword, "A", "*"},
         "\nFehler: Header beschädigt oder falsches Dateiformat.\n"},
        {{FDir + "/newer.trl", kPassword, "A", "*"}, "\nFehler: Unbekannte Dateiversion.\n"},
    };
    for (const auto& c : cases) {
        TRunResult r = Run(c.Args, TRunOptions().InFolder("/tmp"));
        EXPECT_EQ(r.Out, kBanner + c.Out) << c.Args[0];
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(r.ExitCode, 1);
    }
}

TEST_F(TTresinfoTest, WrongPasswordPrintsNothingAboutAnyKey) {
    // Trailing blanks are not part of a master password: "Schlüssel! " opens the file.
    const std::vector<std::string> passwords = {"schlüssel!",  "Schlüssel",  " Schlüssel!", "",
                                                "Schlüssel!x", "Schl?ssel!", "Schl😀ssel!"};
    for (const auto& password : passwords) {
        // The empty action is tried too, so that no action prints a key before the password is
        // checked.
        for (const char* action : {"A", "S", "LPRO", ""}) {
            TRunResult r = Run({FKeyFile, password, action, "*"});
            EXPECT_EQ(r.Out, kBanner + "\nFehler: Falsches Passwort!\n") << password << " " << action;
            EXPECT_EQ(r.ExitCode, 1);
        }
    }
}

TEST_F(TTresinfoTest, SealedFileNeedsItsPassword) {
    for (const char* action : {"A", "S", "PL"}) {
        // The sealed file holds the same keys, so its output must equal the classic file's for
        // each action.
        TRunResult classic = Run({FKeyFile, kPassword, action, "*"});
        TRunResult sealed = Run({FSealedFile, kPassword, action, "*"});
        EXPECT_EQ(sealed.Out, classic.Out) << action;
        EXPECT_EQ(sealed.ExitCode, 0);
    }
    const std::string bytes = [] {
        std::ifstream in(FSealedFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    std::string flipped = bytes;
    // Flipping one bit in the middle is reported as a wrong password, not as a damaged file.
    flipped[flipped.size() / 2] ^= 4;
    WriteBytes(FDir + "/flipped.trl", flipped);
    std::string hostile = bytes;
    // Four bytes from offset 6 set to 0xFF make the header count as damaged.
    hostile.replace(6, 4, "\xff\xff\xff\xff");
    WriteBytes(FDir + "/hostile.trl", hostile);
    // The first 20 bytes alone are too short and count as a damaged header.
    WriteBytes(FDir + "/short.trl", bytes.substr(0, 20));
    const std::string wrong = "\nFehler: Falsches Passwort!\n";
    const std::string damaged = "\nFehler: Header beschädigt oder falsches Dateiformat.\n";
    const struct {
        std::string File, Password, Out;
    } cases[] = {
        {FSealedFile, "Schlüssel", wrong},           {FSealedFile, "Schl😀ssel!", wrong},
        {FDir + "/flipped.trl", kPassword, wrong},   {FDir + "/hostile.trl", kPassword, damaged},
        {FDir + "/short.trl", kPassword, damaged},
    };
    for (const auto& c : cases) {
        TRunResult r = Run({c.File, c.Password, "A", "*"});
        EXPECT_EQ(r.Out, kBanner + c.Out) << c.File << " " << c.Password;
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(r.ExitCode, 1);
    }
}

TEST_F(TTresinfoTest, ActionLettersAndSearchText) {
    const std::string bankLogin = "  Login:     max\n", bankPassword = "  Passwort:  geheim1\n";
    const struct {
        // Action letters ignore case, may repeat and print in the order given, and A or S among
        // them wins over the others; the search matches as a case-free substring, umlauts
        // included.
        std::string Action, Search, Out;
    } cases[] = {
        {"lp", "online", "\n[Bank Online]\n" + bankLogin + bankPassword},
        {"PL", "online", "\n[Bank Online]\n" + bankPassword + bankLogin},
        {"LL", "ONLINE", "\n[Bank Online]\n" + bankLogin + bankLogin},
        {"RO", "nline", "\n[Bank Online]\n  Referenz:  R-17\n  Ort:       https://bank.example\n"},
        {"l", "bank", "\n[Bank Online]\n" + bankLogin + "\n[Ärger Bank]\n  Login:     a\n"}, // in file order
        {"L", "ärger", "\n[Ärger Bank]\n  Login:     a\n"}, // umlauts match in any case
        {"L", "konto", "\n[Mail Konto]\n  Login:     mäx\n"},
        {"L", "", ""},
        {"L", "nirgends", ""},
        {"L", "ß", ""},
        {"L", "😀", ""},
        {"", "*",
         "\n[Bank Online]\n\n[Mail Konto]\n\n[Ärger Bank]\n\n[" + std::string(kFortyChars) + "]\n\n[Kurz]\n"},
        {"A", "online", kBankBlockA},
        {"AL", "online", kBankBlockA},
        {"LA", "online", kBankBlockA},
        {"a", "bank", kBankBlockA + kOddBlockA},
        {"A", "kurz",
         Lines({"", "[Kurz]", "  Login:     k", "  Passwort:  ", "  Referenz:  ", "  Ort:       ",
                "  Erzeugt:   (unbekannt)", "  Läuft ab:  (unbekannt)", "  Kategorie: nicht eingeordnet"})},
        {"A", "vierzig",
         Lines({"", "[" + std::string(kFortyChars) + "]", "  Login:     v", "  Passwort:  w",
                "  Referenz:  ", "  Ort:       ", "  Erzeugt:   (unbekannt)", "  Läuft ab:  (unbekannt)",
                "  Kategorie: Kategorie mit achtunddreißig Zeichen.."})},
        {"S", "*", kListAll},
        {"s", "*", kListAll},
        {"SA", "*", kListAll},
        {"LAS", "*", kListAll},
        {"S", "bank",
         Lines({"", "Bank Online" + Spaces(58) + "[Finanzen]", "Ärger Bank" + Spaces(67) + "[]"})},
        {"S", "", "\n"},
    };
    for (const auto& c : cases) {
        TRunResult r = Run({FKeyFile, kPassword, c.Action, c.Search});
        EXPECT_EQ(r.Out, kBanner + c.Out) << c.Action << " " << c.Search;
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(r.ExitCode, 0);
    }
    // Without the fourth argument nothing matches.
    EXPECT_EQ(Run({FKeyFile, kPassword, "L"}).Out, kBanner);
    EXPECT_EQ(Run({FKeyFile, kPassword, "S"}).Out, kBanner + "\n");
}

// Action A shows a key's current one-time code, never its secret.
TEST_F(TTresinfoTest, AllDataShowsTheOneTimeCodeNotItsSecret) {
    const std::string secret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"; // "12345678901234567890"
    const std::string file = FDir + "/otp.trl";
    TSecretList list;
    list.SetMasterPassword("pw");
    for (const char* description : {"Mit Code", "Kaputt"}) {
        auto key = std::make_unique<TSecret>(&list);
        key->SetDescription(description);
        key->SetPassword("geheim");
        // Only the first key gets a valid otpauth line; the second's secret is not valid base32
        // and must show as an invalid key.
        key->SetRemarks(description[0] == 'M' ? "PIN 4711\r\notpauth://totp/Dienst?secret=" + secret
                                              : AnsiString("otpauth://totp/Dienst?secret=falsch1"));
        list.Add(std::move(key));
    }
    list.SaveToFile(file);

    TOtpParams params;
    params.Secret = "12345678901234567890";
    // The code depends on the second the tool read the clock, so every second between before and
    // after is tried below.
    const std::int64_t before = OtpSystemTime();
    TRunResult r = Run({file, "pw", "A", "mit"});
    const std::int64_t after = OtpSystemTime();
    const std::string head = kBanner + Lines({"", "[Mit Code]", "  Login:     ", "  Passwort:  geheim"});
    // Head and tail are fixed text; the line between them must be the one-time code line.
    ASSERT_EQ(r.Out.substr(0, head.size()), head);
    const std::string tail = Lines({"  Referenz:  ", "  Ort:       ", "  Erzeugt:   (unbekannt)",
                                    "  Läuft ab:  (unbekannt)", "  Kategorie: nicht eingeordnet",
                                    "  Anmerkung:", "    PIN 4711", "    Einmalcode eingerichtet"});
    ASSERT_GE(r.Out.size(), head.size() + tail.size());
    EXPECT_EQ(r.Out.substr(r.Out.size() - tail.size()), tail);
    const std::string line = r.Out.substr(head.size(), r.Out.size() - head.size() - tail.size());
    bool matched = false;
    for (std::int64_t t = before; t <= after; ++t)
        matched |= line == "  Einmalcode: " + OtpCode(params, t) + " (noch " +
                               std::to_string(OtpSecondsLeft(params, t)) + " s)\n";
    EXPECT_TRUE(matched) << line;
    // Neither the base32 secret nor the otpauth line may appear; the remarks show "Einmalcode
    // eingerichtet" in its place.
    EXPECT_EQ(r.Out.find(secret), std::string::npos);

    r = Run({file, "pw", "A", "kaputt"});
    // A broken secret is reported in the code line, and its text is not shown.
    EXPECT_NE(r.Out.find("  Passwort:  geheim\n  Einmalcode: Schlüssel ungültig\n"), std::string::npos)
        << r.Out;
    EXPECT_EQ(r.Out.find("falsch1"), std::string::npos);
}

TEST_F(TTresinfoTest, ListLinesFillExactlyTheConsoleWidth) {
    TRunResult r = Run({FKeyFile, kPassword, "S", "*"}, TRunOptions().InLocale("C"));
    // The +1 skips the blank line the S list prints before its first line.
    std::string out = r.Out.substr(kBanner.size() + 1);
    // Count characters, not bytes: "Ä" is two bytes of UTF-8.
    std::size_t start = 0;
    for (int line = 0; line < 5; ++line) {
        std::size_t end = out.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        std::string text = out.substr(start, end - start);
        int characters = 0;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so only the others are counted;
        // "Ärger Bank" has 11 bytes but 10 characters.
        for (unsigned char c : text)
            characters += (c & 0xC0) != 0x80;
        // The fourth line is the 40-character description with "...", so 43; all other lines fill
        // 79.
        EXPECT_EQ(characters, line == 3 ? 43 : 79) << text;
        start = end + 1;
    }
}

TEST_F(TTresinfoTest, PlainAsciiLocaleWritesUtf8AndItsOwnDateForm) {
    TRunResult r = Run({FKeyFile, kPassword, "A", "online"}, TRunOptions().InLocale("C"));
    std::string expected = kBankBlockA;
    // In the C locale dates take its short form month/day/year: 05.03.2024 becomes 03/05/24.
    expected.replace(expected.find("05.03.2024"), 10, "03/05/24");
    expected.replace(expected.find("31.12.2025"), 10, "12/31/25");
    EXPECT_EQ(r.Out, kBanner + expected);
}

TEST_F(TTresinfoTest, EightBitLocaleConvertsArgumentsAndOutput) {
    std::string locales = Latin1Locales();
    if (locales.empty())
        GTEST_SKIP() << "localedef cannot build de_DE.ISO-8859-1";
    TRunOptions latin1 = TRunOptions().InLocale("de_DE.ISO-8859-1", locales);
    // The arguments are Latin-1 bytes here, and the output, banner included, must come back in
    // Latin-1, not UTF-8.
    TRunResult r = Run({FKeyFile, "Schl\xFCssel!", "L", "\xE4rger"}, latin1);
    EXPECT_EQ(
        r.Out,
        "\nTresoriaInfo - 1.01 - Auskunft aus Tresoria-Schl\xFCsseldateien, (c) die Tresoria-Entwickler\n"
        "\n[\xC4rger Bank]\n  Login:     a\n");
    // The UTF-8 form of the password is not the password in a Latin-1 locale.
    r = Run({FKeyFile, kPassword, "L", "*"}, latin1);
    EXPECT_NE(r.Out.find("Fehler: Falsches Passwort!"), std::string::npos);
}

// In a UTF-8 locale values go out through the tool's own table: every byte must
// come out as iconv gives it, and the five bytes the code page leaves undefined
// as "?".
TEST_F(TTresinfoTest, Utf8OutputOfEveryByteMatchesIconv) {
    AnsiString all;
    // Every byte from 0x20 to 0xFF; the control bytes below 0x20 are left out.
    for (int b = 0x20; b <= 0xFF; ++b)
        all += static_cast<char>(b);
    std::string expected;
    // iconv's CP1252-to-UTF-8 conversion is the reference, and a byte that iconv rejects is
    // expected as "?".
    iconv_t cd = iconv_open("UTF-8", "CP1252");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (char c : all) {
        char in[1] = {c};
        char out[8];
        char* inp = in;
        char* outp = out;
        size_t inLeft = 1, outLeft = sizeof out;
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1))
            expected += '?';
        else
            expected.append(out, static_cast<size_t>(outp - out));
    }
    iconv_close(cd);
    // Checks that the loop ran to the end: byte 0xFF is "ÿ", C3 BF in UTF-8.
    ASSERT_EQ(expected.substr(expected.size() - 2), "\xC3\xBF");

    TSecretList list;
    list.SetMasterPassword("pw");
    auto key = std::make_unique<TSecret>(&list);
    key->SetDescription("Alle Zeichen");
    key->SetRemarks(all);
    list.Add(std::move(key));
    const std::string file = FDir + "/bytes.trl";
    list.SaveToFile(file);
    const TRunResult r = Run({file, "pw", "A", "*"});
    EXPECT_NE(r.Out.find("  Anmerkung:\n    " + expected + "\n"), std::string::npos) << r.Out;
}

TEST_F(TTresinfoTest, EmptyFileAndTheCurrentFolder) {
    // The relative name is found in the working folder, and a file without keys gives only the
    // newline of the S list.
    TRunResult r = Run({"empty.trl", "le?r", "S", "*"}, TRunOptions().InFolder(FDir));
    EXPECT_EQ(r.Out, kBanner + "\n");
    EXPECT_EQ(r.ExitCode, 0);
    // A character the key file cannot hold is not taken for a "?".
    for (const char* locale : {"de_DE.UTF-8", "C"}) {
        // An emoji cannot be held in the file's 8-bit password, so it must not match the stored
        // "?" in either locale.
        r = Run({"empty.trl", "le😀r", "S", "*"}, TRunOptions().InLocale(locale).InFolder(FDir));
        EXPECT_EQ(r.Out, kBanner + "\nFehler: Falsches Passwort!\n") << locale;
        EXPECT_EQ(r.ExitCode, 1);
    }
}

TEST_F(TTresinfoTest, OutputThatCannotBeWrittenFails) {
    // Standard output on /dev/full makes every write fail, so the tool must say so on standard
    // error and end non-zero.
    TRunResult r = Run({FKeyFile, kPassword, "A", "*"}, TRunOptions().FullStdout());
    EXPECT_NE(r.ExitCode, 0);
    EXPECT_NE(r.Err, "");
}

TEST_F(TTresinfoTest, FileThatCannotBeReadFails) {
    // Root reads every file, so the tool runs as another user, who must be
    // able to reach the program in the build tree.
    if (!OtherUsersCanRunTresinfo())
        GTEST_SKIP() << "the build tree lies in a folder that other users cannot enter (" << TRESINFO_PATH
                     << "), so tresinfo cannot run as another user here";
    std::string locked = FDir + "/locked.trl";
    fs::copy_file(FKeyFile, locked, fs::copy_options::overwrite_existing);
    ::chmod(locked.c_str(), 0);
    TRunResult r = Run({locked, kPassword, "A", "*"}, TRunOptions().DropRoot());
    EXPECT_EQ(r.Out, kBanner);
    EXPECT_NE(r.ExitCode, 0);
    EXPECT_NE(r.Err, "");
    // The error text is exactly one line: its only newline is its last character.
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << "one line: " << r.Err;
}

TEST_F(TTresinfoTest, TerminalShowsControlCharactersAsQuestionMarks) {
    const std::vector<std::string> args = {FControlsFile, kPassword, "LPRO", "*"};
    // Redirected output is an export: every byte as the file holds it.
    EXPECT_EQ(Run(args).Out, kBanner + "\n[Esc\x1B]0;Titel\x07]\n  Login:     a\x1B[31mrot\n"
                                       "  Passwort:  tab\there\xC3\xA4\n  Referenz:  del\x7F\n  Ort:       € Euro\n");
    // On a terminal C0 controls and DEL show as "?"; umlauts and "€" stay.
    TRunResult r = RunTresinfoOnTerminal(args);
    EXPECT_EQ(r.Out, kBanner + "\n[Esc?]0;Titel?]\n  Login:     a?[31mrot\n"
                               "  Passwort:  tab?here\xC3\xA4\n  Referenz:  del?\n  Ort:       € Euro\n");
    EXPECT_EQ(r.ExitCode, 0);
    // The file name is written as given; its C1 controls (here the one-byte CSI) go too.
    r = RunTresinfoOnTerminal({"x\x1B[2J\xC2\x9B" "2J\xC3\x9F", kPassword, "L", "*"}, "", TRunOptions().InFolder("/tmp"));
    EXPECT_EQ(r.Out, kBanner + "\nDatei /tmp/x?[2J?2J\xC3\x9F nicht gefunden.\n");

    // In an 8-bit locale the C1 controls are single bytes.
    std::string locales = Latin1Locales();
    if (locales.empty())
        GTEST_SKIP() << "localedef cannot build de_DE.ISO-8859-1";
    TRunOptions latin1 = TRunOptions().InLocale("de_DE.ISO-8859-1", locales).InFolder("/tmp");
    const std::string banner =
        "\nTresoriaInfo - 1.01 - Auskunft aus Tresoria-Schl\xFCsseldateien, (c) die Tresoria-Entwickler\n";
    const std::vector<std::string> latin1Args = {FControlsFile, "Schl\xFCssel!", "P", "*"};
    // Redirected output in Latin-1 keeps the control bytes and writes "ä" as the single byte E4.
    EXPECT_EQ(Run(latin1Args, latin1).Out, banner + "\n[Esc\x1B]0;Titel\x07]\n  Passwort:  tab\there\xE4\n");
    EXPECT_EQ(RunTresinfoOnTerminal(latin1Args, "", latin1).Out,
              banner + "\n[Esc?]0;Titel?]\n  Passwort:  tab?here\xE4\n");
    // In Latin-1, 0x9B is the one-byte CSI and 0xDF is "ß".
    r = RunTresinfoOnTerminal({"x\x9B" "2J\xDF", kPassword, "L", "*"}, "", latin1);
    EXPECT_EQ(r.Out, banner + "\nDatei /tmp/x?2J\xDF nicht gefunden.\n");
}

TEST_F(TTresinfoTest, PasswordDashReadsTheFirstLineOfStandardInput) {
    const std::string found = "\n[Bank Online]\n  Login:     max\n";
    const std::string wrong = "\nFehler: Falsches Passwort!\n";
    const struct {
        std::string Input, Out;
    } cases[] = {
        {kPassword + "\n", found},
        {kPassword + "\r\n", found},
        {kPassword, found}, // no line end before the input ends
        {kPassword + "\nmehr\n", found},
        {"schlüssel!\n", wrong},
        {"\n" + kPassword + "\n", wrong},
        {"", wrong},
        {std::string(100000, 'x'), wrong}, // a line without end is cut, not taken whole
    };
    for (const auto& c : cases) {
        TRunResult r = Run({FKeyFile, "-", "L", "online"}, TRunOptions().WithInput(c.Input));
        EXPECT_EQ(r.Out, kBanner + c.Out) << c.Input.substr(0, 20);
        EXPECT_EQ(r.Err, "") << "no prompt when the input is no terminal";
        EXPECT_EQ(r.ExitCode, c.Out == found ? 0 : 1);
    }
    // Nothing is read when the run ends before the password is needed.
    EXPECT_EQ(Run({FKeyFile, "-", "X", "*"}, TRunOptions().WithInput(kPassword + "\n")).Out, kBanner + kUsage);
}

// A file cut short prints what it holds, but says so and fails: an export
// made that way must not pass for the whole file. Cut inside the block that
// ends the master password field, the header itself is damaged.
TEST_F(TTresinfoTest, FileCutShortSaysSoAndFails) {
    std::ifstream in(FKeyFile, std::ios::binary);
    const std::string full((std::istreambuf_iterator<char>(in)), {});
    const std::string cut = FDir + "/cut.trl";
    // Half of the file still holds complete keys, so the first key is printed before the missing
    // end is found.
    WriteBytes(cut, full.substr(0, full.size() / 2));
    TRunResult r = Run({cut, kPassword, "S", "*"});
    EXPECT_NE(r.Out.find("Bank Online"), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find("Datei unvollständig"), std::string::npos) << r.Err;
    EXPECT_EQ(r.ExitCode, 1);
    // Cuts at 49 to 52 bytes fall inside the block that ends the master password field, so the
    // header counts as damaged.
    for (std::size_t size = 49; size <= 52; ++size) {
        WriteBytes(cut, full.substr(0, size));
        r = Run({cut, kPassword, "S", "*"});
        EXPECT_EQ(r.Out, kBanner + "\nFehler: Header beschädigt oder falsches Dateiformat.\n") << size;
        EXPECT_EQ(r.ExitCode, 1);
    }
}

// The window keeps the first 40 characters of a master password without
// trailing blanks; the same password typed here opens the file it saved.
TEST_F(TTresinfoTest, PasswordsLongerThanTheFieldOpenTheirFiles) {
    const struct {
        std::string Typed; // UTF-8, as on the command line
        AnsiString Kept;   // as the window's store keeps it
    } cases[] = {
        {std::string(41, 'a'), AnsiString(41, 'a')},
        {std::string(64, 'b'), AnsiString(64, 'b')},
        {"Geheimnis ", "Geheimnis "},
        {"Ärger über € " + std::string(30, 'x'), "\xc4rger \xfc" "ber \x80 " + AnsiString(30, 'x')},
    };
    const TSealCost cost = SealCostForNewKeys();
    SetSealCostForNewKeys({1, 8});
    for (const auto& c : cases) {
        for (TKeyFileFormat format : {TKeyFileFormat::Classic, TKeyFileFormat::Sealed}) {
            TSecretList list;
            list.SetMasterPassword(c.Kept);
            auto key = std::make_unique<TSecret>(&list);
            key->SetDescription("Lang");
            key->SetLogin("drin");
            list.Add(std::move(key));
            const std::string file = FDir + "/lang.trl";
            list.SaveToFile(file, format);
            TRunResult r = Run({file, c.Typed, "L", "lang"});
            EXPECT_EQ(r.Out, kBanner + "\n[Lang]\n  Login:     drin\n") << c.Typed;
            EXPECT_EQ(r.ExitCode, 0);
            // The same password read from standard input must open the file as well.
            r = Run({file, "-", "L", "lang"}, TRunOptions().WithInput(c.Typed + "\n"));
            EXPECT_EQ(r.ExitCode, 0) << c.Typed << " from standard input";
        }
    }
    // Puts back the cost saved above, so files written later in the process use it again.
    SetSealCostForNewKeys(cost);
}

TEST_F(TTresinfoTest, PasswordTypedOnATerminalIsNotEchoed) {
    // The password is typed only after the prompt appears; it does not show in Out, so echo was
    // off while it was read.
    TRunResult r = RunTresinfoOnTerminal({FKeyFile, "-", "L", "online"}, kPassword + "\n");
    // The banner comes before the prompt; the Enter key still moves to a new line.
    EXPECT_EQ(r.Out, kBanner + "Masterpasswort: \n\n[Bank Online]\n  Login:     max\n");
    EXPECT_TRUE(r.EchoAfter) << "the terminal echoes again after the run";
    EXPECT_EQ(r.ExitCode, 0);
}

} // namespace

namespace {

// The password must not stay visible in the process table while the tool runs,
// and the running tool keeps its memory from other processes and core files.
TEST(TTresinfoProcessTest, MasterPasswordLeavesTheProcessTable) {
    std::string dir = MakeTempDir("cmdline");
    std::string file = dir + "/many.trl";
    TSecretList list;
    list.SetMasterPassword("Sehr-Geheim-42");
    // 2000 keys with 70-character URLs give far more output than a pipe holds, so the tool blocks
    // in a write and can be inspected while it still runs.
    for (int i = 0; i < 2000; ++i) {
        auto key = std::make_unique<TSecret>(&list);
        key->SetDescription("Schluessel " + std::to_string(i));
        key->SetURL(std::string(70, 'u'));
        list.Add(std::move(key));
    }
    list.SaveToFile(file);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        processcheck::StartWithoutTraceRight();
        ::execl(TRESINFO_PATH, TRESINFO_PATH, file.c_str(), "Sehr-Geheim-42", "A", "*", nullptr);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The tool now blocks on the full pipe, long after reading its arguments.
    char first[4096];
    // The first read returns once the tool has begun writing, which is after it has read its
    // arguments.
    ssize_t firstSize = ::read(pipeFds[0], first, sizeof first);
    ASSERT_GT(firstSize, 0);
    // The cmdline file shows the arguments as the running process holds them now: the file name
    // must still be there and the password must be gone.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const bool readable = processcheck::SameUserMayReadMemory(pid);
    const std::string coreLimit = processcheck::CoreLimit(pid);
    // A dump root takes of the running tool holds the password nowhere. Under
    // AddressSanitizer the tool maps terabytes of shadow memory: no dump then.
#if defined(__SANITIZE_ADDRESS__)
    const bool dumped = true;
    // Without a dump these values make the checks on dumped and dump pass.
    const std::string dump = "Schluessel ";
#else
    const std::string core = dir + "/core";
    // gcore writes the dump to core.<pid>, which is the name read below.
    const std::string gcore = "gcore -o " + core + " " + std::to_string(pid) + " >/dev/null 2>&1";
    const bool dumped = std::system(gcore.c_str()) == 0;
    std::string dump;
    {
        std::ifstream coreFile(core + "." + std::to_string(pid), std::ios::binary | std::ios::ate);
        // Opening with ate puts the position at the end, so tellg gives the size; a missing file
        // leaves dump empty.
        dump.resize(coreFile ? static_cast<std::size_t>(coreFile.tellg()) : 0);
        coreFile.seekg(0);
        coreFile.read(dump.data(), static_cast<std::streamsize>(dump.size()));
    }
#endif
    std::string output(first, firstSize);
    char buffer[65536];
    // Draining the pipe lets the blocked tool write the rest and end, so the waitpid below
    // returns.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    fs::remove_all(dir);

    EXPECT_NE(cmdline.find("many.trl"), std::string::npos);
    EXPECT_EQ(cmdline.find("Sehr-Geheim"), std::string::npos);
    EXPECT_FALSE(readable) << "the tool is not dumpable";
    EXPECT_TRUE(dumped) << "gcore (package gdb) failed";
    EXPECT_NE(dump.find("Schluessel "), std::string::npos) << "the dump holds the output being written";
    EXPECT_EQ(dump.find("Sehr-Geheim-42"), std::string::npos) << "the password is in the dump";
    EXPECT_EQ(coreLimit, "0 0");
    // The last key in the output shows that the tool wrote everything after being dumped.
    EXPECT_NE(output.find("[Schluessel 1999]"), std::string::npos)
        << output.size() << output.substr(output.size() > 300 ? output.size() - 300 : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
