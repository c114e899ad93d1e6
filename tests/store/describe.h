// Every value a collection's getters give, as text: two collections that give the
// same text hold the same values. Shared by the key file tests and the fuzz target.
#pragma once

#include "tr_class.h"
#include "tr_errors.h"

#include <sstream>
#include <string>

namespace keyfile {

// Every value the getters give, one per line, for comparing two collections.
inline std::string Describe(const TSecretList& list) {
    std::ostringstream out;
    auto date = [&](auto getter) {
        try {
            out << getter();
        } catch (const EConvertError&) {
            out << "(no calendar day)";
        }
        out << '|';
    };
    out << "master " << list.MasterPassword() << '\n';
    for (const AnsiString& name : list.Categories())
        out << "category " << name << '\n';
    for (int i = 0; i < list.Count(); ++i) {
        const TSecret& k = *list.Items(i);
        out << "key " << k.Description() << '|' << k.Login() << '|' << k.Password() << '|' << k.Reference()
            << '|' << k.URL() << '|' << k.Remarks() << '|' << int(k.Category()) << '|' << int(k.Icon) << '|';
        date([&] { return k.CreationDate(); });
        date([&] { return k.ExpirationDate(); });
        for (const AnsiString& line : k.History)
            out << "<" << line << ">";
        out << '\n';
    }
    for (int i = 0; i < list.TanLists().Count(); ++i) {
        const TTanList& l = *list.TanLists().Items(i);
        out << "list " << l.Name() << '|' << int(l.Kind) << '|' << l.TanLength << '|' << l.BenLength << '|'
            << l.FirstIndex << (l.RecoveryCodes ? "|codes" : "") << '\n';
        for (int t = 0; t < l.Count(); ++t) {
            const TTan& tan = *l.Items(t);
            out << "  tan " << tan.Number() << '|' << tan.Tan() << '|' << tan.Ben() << '|' << tan.Used()
                << '|';
            date([&] { return tan.Date(); });
            out << tan.Amount() << '|' << tan.Currency() << '|' << tan.Description() << '\n';
        }
    }
    return out.str();
}

} // namespace keyfile
