// Cost of the field scrambler per byte, and of one getter (which also
// unscrambles the master password field each time).
#include "tr_class.h"
#include "tr_scramble.h"

#include <benchmark/benchmark.h>

static void BM_ScrambleText(benchmark::State& state) {
    const auto width = static_cast<size_t>(state.range(0));
    AnsiString text(width, 'x');
    for (size_t i = 0; i < width; ++i)
        text[i] = static_cast<char>('a' + i % 26);
    const AnsiString key = "Ein Masterpasswort";
    for (auto _ : state) {
        AnsiString out = ScrambleText(text, key);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * width));
    // Shown in seconds with an SI prefix, e.g. "20n" = 20 ns per byte.
    state.counters["time_per_byte"] =
        benchmark::Counter(static_cast<double>(width),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScrambleText)->Arg(40)->Arg(80);

static void BM_GetDescription(benchmark::State& state) {
    TSecretList list;
    list.SetMasterPassword("Ein Masterpasswort");
    TSecret key(&list);
    key.SetDescription("Girokonto bei der Sparkasse");
    for (auto _ : state) {
        AnsiString value = key.Description();
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_GetDescription);

BENCHMARK_MAIN();
