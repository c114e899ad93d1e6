// Plain text export of a collection and merging another collection into it.
#include "tr_class.h"

#include <string_view>
#include <unordered_map>

#include "tr_atomicfile.h"
#include "tr_class_internal.h"
#include "tr_otp.h"

namespace {

using TrClassDetail::FoldAscii;

// Remarks stay on their line: tabs and CRs become blanks, LFs go, so the
// usual CR LF break turns into one blank.
AnsiString FlattenRemarks(const AnsiString& remarks) {
    AnsiString flat;
    flat.reserve(remarks.size());
    for (char c : remarks) {
        if (c == '\t' || c == '\r')
            flat.push_back(' ');
        else if (c != '\n')
            flat.push_back(c);
    }
    return flat;
}

} // namespace

void TSecretList::ExportToText(const std::string& fileName) const {
    // Values go out as they are, quotes and commas included: the columns are
    // only delimited by the enclosing quotes. A one-time code's secret stays in
    // the key file: the export says only that one is set up.
    AnsiString text = "\"Bezeichnung\",\"Loginwort\",\"Passwort\",\"Referenz\",\"Ort\",\"Anmerkungen\"\r\n";
    for (const auto& key : FItems) {
        const AnsiString columns[] = {
            key->Description(), key->Login(), key->Password(),
            key->Reference(),   key->URL(),   FlattenRemarks(OtpRemarksForDisplay(key->Remarks()))};
        bool first = true;
        for (const AnsiString& value : columns) {
            if (!first)
                text += ',';
            first = false;
            text += '"';
            text += value;
            text += '"';
        }
        text += "\r\n";
    }
    WriteFileAtomically(fileName, text);
}

void TSecretList::Merge(const TSecretList& other) {
    // The first key of each folded description, kept up to date while merging:
    // the same answer as IndexOfDescription, without unscrambling every
    // description of this collection for every key of the other one.
    std::unordered_map<AnsiString, int> byDescription;
    for (int i = 0; i < Count(); ++i)
        byDescription.emplace(FoldAscii(FItems[i]->Description()), i);

    auto categoryOf = [&other](const TSecret& key) -> const AnsiString* {
        unsigned category = key.Category();
        if (category == 0 || category > other.Categories().size())
            return nullptr;
        return &other.Categories()[category - 1];
    };
    auto findCategory = [this](const AnsiString& name) -> int {
        AnsiString folded = FoldAscii(name);
        for (std::size_t i = 0; i < FCategories.size(); ++i)
            if (FoldAscii(FCategories[i]) == folded)
                return static_cast<int>(i) + 1;
        return 0;
    };

    // A merge that the key file could not hold is refused before anything
    // changes, rather than stopping halfway or wrapping category numbers.
    {
        std::unordered_map<AnsiString, int> newKeys;
        std::unordered_map<AnsiString, int> newCategories;
        for (int i = 0; i < other.Count(); ++i) {
            const TSecret& source = *other.Items(i);
            AnsiString folded = FoldAscii(source.Description());
            if (!byDescription.contains(folded))
                newKeys.emplace(folded, 0);
            if (const AnsiString* name = categoryOf(source); name && findCategory(*name) == 0)
                newCategories.emplace(FoldAscii(*name), 0);
        }
        if (Count() + newKeys.size() > static_cast<std::size_t>(kMaxListCount))
            throw ELimitError("Die Schlüsseldatei kann höchstens 65535 Schlüssel aufnehmen.");
        if (FCategories.size() + newCategories.size() > static_cast<std::size_t>(kMaxCategories))
            throw ELimitError("Die Schlüsseldatei kann höchstens 255 Kategorien aufnehmen.");
    }

    for (int i = 0; i < other.Count(); ++i) {
        const TSecret& source = *other.Items(i);
        AnsiString folded = FoldAscii(source.Description());
        TSecret* target;
        if (auto found = byDescription.find(folded); found != byDescription.end()) {
            target = FItems[found->second];
        } else {
            int index = Add(std::make_unique<TSecret>(this));
            byDescription.emplace(folded, index);
            target = FItems[index];
        }
        target->Assign(&source);

        int category = 0;
        if (const AnsiString* name = categoryOf(source)) {
            category = findCategory(*name);
            if (category == 0) {
                FCategories.push_back(*name);
                category = static_cast<int>(FCategories.size());
            }
        }
        target->SetCategory(static_cast<unsigned char>(category));
    }
}
