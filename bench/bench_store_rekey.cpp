// Changing the master password of the largest collection the key file can
// hold in keys: 65535 keys with remarks, plus 20 TAN lists of 100 TANs.
#include "tr_class.h"

#include <benchmark/benchmark.h>

namespace {

// The static collection is filled only while it is empty, so later calls return the same filled
// collection. The password is set before any key is added.
TSecretList& BigCollection() {
    static TSecretList list;
    if (list.Count() == 0) {
        list.SetMasterPassword("erstes Passwort");
        for (int i = 0; i < 65535; ++i) {
            auto key = std::make_unique<TSecret>(&list);
            key->SetDescription("Schluessel " + std::to_string(i));
            key->SetLogin("benutzer" + std::to_string(i));
            key->SetPassword("p4ssw0rt!" + std::to_string(i));
            key->SetReference("REF-" + std::to_string(i));
            key->SetURL("https://example.org/konto/" + std::to_string(i));
            key->SetRemarks("Erste Zeile der Anmerkungen\r\nZweite Zeile mit etwas mehr Text " +
                            std::to_string(i));
            key->SetCreationDate(EncodeDate(2008, 3, 15));
            list.Add(std::move(key));
        }
        for (int l = 0; l < 20; ++l) {
            auto tans = std::make_unique<TTanList>(&list);
            tans->Kind = 1;
            tans->TanLength = 6;
            tans->BenLength = 2;
            tans->SetName("Liste " + std::to_string(l));
            for (int t = 0; t < 100; ++t)
                tans->AddTan(std::to_string(100000 + t), "AB", t % 3 == 0);
            list.TanLists().Add(std::move(tans));
        }
    }
    return list;
}

} // namespace

// The password alternates, so each iteration really changes it. flip starts false, so the
// iterations set "zweites", "erstes", "zweites", "erstes". After the four fixed iterations, the
// shared collection is back on its first password.
static void BM_RekeyCollection(benchmark::State& state) {
    TSecretList& list = BigCollection();
    bool flip = false;
    for (auto _ : state) {
        list.SetMasterPassword(flip ? "erstes Passwort" : "zweites Passwort");
        flip = !flip;
    }
    state.counters["keys"] = list.Count();
}
BENCHMARK(BM_RekeyCollection)->Unit(benchmark::kMillisecond)->Iterations(4);

BENCHMARK_MAIN();
