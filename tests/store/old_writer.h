// A test-only key file writer for every format version, written from the layout
// tables rather than from the program's writer, so that files of old versions can
// be made in the tests and the program's 2.52 output can be compared with it byte
// for byte. Values are given in plain text; this writer fits and scrambles them.
#pragma once

#include "dcp_rijndael.h"
#include "dcp_sha1.h"
#include "tr_config.h"
#include "tr_scramble.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace oldfile {

// One TAN in plain text. List records (2.00 on) write every field. The embedded form of 1.20 to
// 1.99 writes only tan, ben and used.
struct Tan {
    std::string tan, ben;
    bool used = false;
    TDateTime date = 0;
    std::int32_t cents = 0;
    std::string currency, description;
};

// From 2.50 on, kind picks what the header's second byte holds: 1 the BEN length, 2 the first
// index, anything else 0.
struct TanList {
    unsigned kind = 0; // written only from 2.50 on
    std::string name;
    unsigned tanLength = 0, benLength = 0, firstIndex = 1;
    std::vector<Tan> tans;
    // When set, this replaces tans.size() in the header word, while the records written still
    // follow tans.
    std::optional<unsigned> count = std::nullopt; // a header count that lies
};

// The TAN list a key carries in versions 1.20 to 1.99.
struct Embedded {
    unsigned tanLength = 0, benLength = 0;
    std::vector<Tan> tans; // tan, ben, used only
};

// Which of these fields reach the file depends on File::version; see KeyRecord.
struct Key {
    std::string description, login, password, reference, remarks, url;
    unsigned char category = 0, icon = 0;
    TDateTime created = 0, expires = 0;
    std::vector<std::string> history;
    Embedded embedded;
};

struct File {
    // The version is major * 100 + minor: 252 is written as the bytes 2 and 52 after "TRS".
    unsigned version = 252;
    std::string master;
    std::vector<std::string> categories;
    std::vector<Key> keys;
    std::vector<TanList> lists;
    // Counts that lie about what follows.
    std::optional<unsigned> keyCount, listCount;
    // Replaces the true length in each key's remarks length word (2.10 on), while the remarks
    // bytes themselves are still written in full.
    std::optional<unsigned> remarksLength; // the length field of every key's remarks
};

class Writer {
public:
    // FKey is the master fitted to 40 characters and then stripped of trailing blanks. A
    // 50-character master is cut to 40; "Geheim" is padded and trimmed back to "Geheim".
    explicit Writer(const File& file) : F(file), FKey(FitText(file.master, 40)) {
        while (!FKey.empty() && FKey.back() == ' ')
            FKey.pop_back();
    }

    // The content after the five plain bytes, before encryption.
    std::string Body() const {
        const unsigned v = F.version;
        std::string out;
        // Counts are two-byte little-endian words, so values above 65535 keep only their low 16
        // bits.
        Word(out, F.keyCount.value_or(static_cast<unsigned>(F.keys.size())));
        if (v >= 200)
            Word(out, F.listCount.value_or(static_cast<unsigned>(F.lists.size())));
        // The master field alone is scrambled with FieldKey(); every other field uses FKey.
        out += ScrambleText(FitText(F.master, 40), FieldKey());
        if (v >= 110) {
            // The category count is a single unscrambled byte, so 256 names would be written as 0.
            out += static_cast<char>(F.categories.size());
            for (const std::string& name : F.categories)
                out += S(FitText(name, 40));
        }
        for (const Key& k : F.keys)
            KeyRecord(out, k);
        if (v >= 200)
            for (const TanList& l : F.lists)
                ListRecord(out, l);
        return out;
    }

    // Prefixes the five plain header bytes. From 2.50 on, the body is encrypted in place with
    // Rijndael, keyed from FilePassphrase() through SHA-1. An empty body is left unencrypted.
    std::string Bytes() const {
        std::string body = Body();
        if (F.version >= 250 && !body.empty()) {
            TDCP_rijndael cipher;
            TDCP_sha1 hash;
            cipher.SetKeyFromPassphrase(FilePassphrase(), hash);
            cipher.EncryptData(body.data(), body.data(), body.size());
        }
        return std::string("TRS") + static_cast<char>(F.version / 100) + static_cast<char>(F.version % 100) +
               body;
    }

private:
    std::string S(const std::string& plain) const { return ScrambleText(plain, FKey); }
    // Low byte first: 0x1234 becomes 0x34, 0x12.
    static void Word(std::string& out, unsigned value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>((value >> 8) & 0xFF);
    }
    // The length word is scrambled, but held is appended as passed: callers hand in already
    // scrambled text. An explicit length overrides held.size() without changing the bytes written.
    void Counted(std::string& out, const std::string& held, std::optional<unsigned> length = {}) const {
        std::string n;
        Word(n, length.value_or(static_cast<unsigned>(held.size())));
        out += S(n) + held;
    }

    void KeyRecord(std::string& out, const Key& k) const {
        const unsigned v = F.version;
        out += S(FitText(k.description, 40)) + S(FitText(k.login, 40)) + S(FitText(k.password, 40));
        if (v >= 251)
            out += S(FitText(k.reference, 40));
        // Before 2.10 the remarks fill a fixed 255-byte field; from 2.10 on they are a length word
        // followed by the text.
        if (v < 210)
            out += S(FitText(k.remarks, 255));
        else
            Counted(out, S(k.remarks), F.remarksLength);
        if (v >= 110) {
            // The URL field is 40 wide in 1.10 and 80 wide from 1.11 on.
            out += S(FitText(k.url, v == 110 ? 40 : 80));
            out += static_cast<char>(k.category);
        }
        if (v >= 120)
            out += static_cast<char>(k.icon);
        if (v >= 210)
            out += S(PackDate(k.created)) + S(PackDate(k.expires));
        // Only 1.20 to 1.99 embed a TAN list in each key; from 2.00 on, lists follow all keys as
        // separate records.
        if (v >= 120 && v < 200) {
            const Embedded& e = k.embedded;
            // Count, TAN length and BEN length are each one scrambled byte, so more than 255 TANs
            // wrap.
            out += S(std::string(1, static_cast<char>(e.tans.size()))) +
                   S(std::string(1, static_cast<char>(e.tanLength))) +
                   S(std::string(1, static_cast<char>(e.benLength)));
            for (const Tan& t : e.tans)
                out += S(std::string(1, t.used ? '\1' : '\0')) +
                       S(FitText(t.tan, static_cast<int>(e.tanLength))) +
                       S(FitText(t.ben, static_cast<int>(e.benLength)));
        }
        if (v >= 252) {
            std::string history;
            for (const std::string& line : k.history)
                history += line + "\r\n";
            Counted(out, S(history));
        }
    }

    void ListRecord(std::string& out, const TanList& l) const {
        const unsigned v = F.version;
        if (v >= 250)
            out += S(std::string(1, static_cast<char>(l.kind)));
        std::string header;
        Word(header, l.count.value_or(static_cast<unsigned>(l.tans.size())));
        header += static_cast<char>(l.tanLength);
        // Before 2.50 the second header byte is always the BEN length. From 2.50 on it depends on
        // kind; for example, kind 2 with firstIndex 5 writes 5.
        const unsigned extra = v >= 250 ? (l.kind == 1   ? l.benLength
                                           : l.kind == 2 ? l.firstIndex
                                                         : 0)
                                        : l.benLength;
        header += static_cast<char>(extra);
        out += S(header) + S(FitText(l.name, 40));
        // BEN fields follow each TAN only when the list has a BEN length, and from 2.50 on only
        // for kind 1.
        const bool withBen = v >= 250 ? l.kind == 1 && l.benLength > 0 : l.benLength > 0;
        for (const Tan& t : l.tans) {
            out += S(FitText(t.tan, static_cast<int>(l.tanLength)));
            if (withBen)
                out += S(FitText(t.ben, static_cast<int>(l.benLength)));
            std::string cents;
            // The signed cents are written as four little-endian bytes of the 32-bit value: -1234
            // is 0xFFFFFB2E, written as 2E FB FF FF.
            Word(cents, static_cast<std::uint32_t>(t.cents) & 0xFFFF);
            Word(cents, static_cast<std::uint32_t>(t.cents) >> 16);
            // The currency is cut to 3 characters before fitting, so "EURO" is written as "EUR".
            out += S(std::string(1, t.used ? '\1' : '\0')) + S(PackDate(t.date)) + S(cents) +
                   S(FitText(t.currency.substr(0, 3), 3)) + S(FitText(t.description, 40));
        }
    }

    // Only a reference is kept, so the File must outlive the Writer.
    const File& F;
    std::string FKey;
};

inline std::string Write(const File& file) {
    return Writer(file).Bytes();
}

} // namespace oldfile
