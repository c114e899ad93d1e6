// The collection the store and start benchmarks write: 65535 keys with remarks
// and histories in 20 categories, about 23 MB as a key file.
#pragma once

#include "tr_class.h"

#include <memory>
#include <string>

// Sets the master password first, adds 20 category names, then adds kMaxListCount keys. Each key's
// fields embed its index n, so no two keys are alike.
inline void FillBenchCollection(TSecretList& list, const AnsiString& masterPassword) {
    list.SetMasterPassword(masterPassword);
    for (int c = 0; c < 20; ++c)
        list.Categories().push_back("Kategorie " + std::to_string(c));
    for (int i = 0; i < kMaxListCount; ++i) {
        auto key = std::make_unique<TSecret>(&list);
        const std::string n = std::to_string(i);
        key->SetDescription("Zugang " + n);
        key->SetLogin("benutzer" + n + "@example.org");
        key->SetPassword("Pw!" + n + "x9Qz");
        key->SetReference("REF-" + n);
        key->SetURL("https://portal.example.org/konto/" + n);
        key->SetRemarks("Angelegt f\xfcr Konto " + n + ".\r\nR\xfc" "ckfrage unter 0123/" + n);
        // The category cycles through the values 0 to 20.
        key->SetCategory(static_cast<unsigned char>(i % 21));
        // Month 1 to 12 and day 1 to 28 keep every date valid. For example, i = 40 gives 5 May
        // 2008.
        key->SetCreationDate(EncodeDate(2008, 1 + i % 12, 1 + i % 28));
        // Keys whose index divides by 3 expire; the others store 0.
        key->SetExpirationDate(i % 3 ? 0 : EncodeDate(2030, 6, 30));
        key->History = {"01.02.2007 alt" + n};
        // Every fourth key gets a second history line.
        if (i % 4 == 0)
            key->History.push_back("03.04.2006 \xe4lter" + n);
        list.Add(std::move(key));
    }
}
