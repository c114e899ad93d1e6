// The password health check of a full key file (65535 keys) on two threads:
// the report must be ready within three seconds on a two-core machine. Beside
// it, the question the report asks of each password ("weak?") on one thread,
// answered by the full search and with the early stop for long passwords.
#include "tr_health.h"
#include "tr_strength.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::string RandomPassword(std::mt19937& random, int length) {
    static const char characters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*.:()/\\%&+";
    std::uniform_int_distribution<int> pick(0, sizeof(characters) - 2);
    std::string text;
    for (int i = 0; i < length; ++i)
        text += characters[pick(random)];
    return text;
}

// Every password different, lengths from minLength to maxLength; a tenth of the
// keys share a password with another, a third have an expiry date.
TSecretList& FullKeyFile(int minLength, int maxLength) {
    static std::map<std::pair<int, int>, std::unique_ptr<TSecretList>> files;
    auto& list = files[{minLength, maxLength}];
    if (list)
        return *list;
    list = std::make_unique<TSecretList>();
    list->SetMasterPassword("ein langes Masterpasswort");
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> length(minLength, maxLength), day(45000, 47000);
    for (int i = 0; i < kMaxListCount; ++i) {
        auto key = std::make_unique<TSecret>(list.get());
        key->SetDescription("Schl\xFC"
                            "ssel " +
                            std::to_string(i));
        key->SetPassword(i % 10 == 9 ? list->Items(i - 1)->Password()
                                     : RandomPassword(random, length(random)));
        key->SetExpirationDate(i % 3 ? 0 : day(random));
        list->Add(std::move(key));
    }
    return *list;
}

// Arguments: threads, shortest and longest password.
void BM_HealthReport(benchmark::State& state) {
    TSecretList& keys = FullKeyFile(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    int listed = 0;
    for (auto _ : state) {
        THealthCheck check(keys, 46000, static_cast<int>(state.range(0)));
        check.Run();
        listed = check.ListedKeys();
    }
    state.counters["keys"] = keys.Count();
    state.counters["listed"] = listed;
}

// Arguments: 0 = full search, 1 = early stop; shortest and longest password.
void BM_WeakCheck(benchmark::State& state) {
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> length(static_cast<int>(state.range(1)),
                                              static_cast<int>(state.range(2)));
    std::vector<std::string> passwords;
    for (int i = 0; i < 2000; ++i)
        passwords.push_back(RandomPassword(random, length(random)));
    const bool early = state.range(0) == 1;
    int weak = 0;
    for (auto _ : state) {
        weak = 0;
        for (const std::string& password : passwords)
            weak += early ? WeakPasswordBitsUtf8(password).has_value()
                          : PasswordBitsUtf8(password.c_str()) < kWeakBits;
    }
    state.counters["weak"] = weak;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(passwords.size()));
}

} // namespace

BENCHMARK(BM_WeakCheck)
    ->Args({0, 6, 16})
    ->Args({1, 6, 16})
    ->Args({0, 40, 40})
    ->Args({1, 40, 40})
    ->Unit(benchmark::kMillisecond);

// Passwords as people and the generator make them (6 to 16 characters), and the
// longest the key file holds (40 characters) as the worst case.
BENCHMARK(BM_HealthReport)
    ->Args({2, 6, 16})
    ->Args({1, 6, 16})
    ->Args({2, 40, 40})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

BENCHMARK_MAIN();
