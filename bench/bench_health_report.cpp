// The password health check of a full key file (65535 keys) on two threads:
// the report must be ready within three seconds on a two-core machine.
#include "tr_health.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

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

} // namespace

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
