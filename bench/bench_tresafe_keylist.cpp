// The key list with a full key file (65535 keys): filling, sorting by each
// column and one filter keystroke must stay well under a quarter of a second.
#include "tr_class.h"
#include "tr_keylist.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

std::string RandomText(std::mt19937& random, int length) {
    static const char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .-\xC4\xD6\xDC\xE4\xF6\xFC";
    // sizeof counts the terminating zero of the array, so the highest index drawn is sizeof - 2,
    // the last real character: an array holding "ab" has sizeof 3 and would draw 0 or 1.
    std::uniform_int_distribution<int> pick(0, sizeof(letters) - 2);
    std::string text;
    for (int i = 0; i < length; ++i)
        text += letters[pick(random)];
    return text;
}

// One collection for all benchmarks, scrambled with a real master password.
TSecretList& FullKeyFile() {
    // Built on the first call only and held through a pointer that is never deleted, so every
    // benchmark reuses one collection and building it is never timed.
    static TSecretList* keys = [] {
        auto* list = new TSecretList;
        list->SetMasterPassword("ein langes Masterpasswort");
        for (int i = 1; i <= 20; ++i)
            list->Categories().push_back("Kategorie " + std::to_string(i));
        // The fixed seed gives every run the same keys, so timings of different runs compare.
        std::mt19937 random(4711);
        // Category draws 0 to 20, one value more than the 20 categories pushed above.
        std::uniform_int_distribution<int> category(0, 20), day(36000, 46000), length(4, 40);
        for (int i = 0; i < kMaxListCount; ++i) {
            auto key = std::make_unique<TSecret>(list);
            key->SetDescription(RandomText(random, length(random)));
            key->SetLogin(RandomText(random, length(random)));
            key->SetPassword(RandomText(random, 12));
            key->SetReference(RandomText(random, 10));
            key->SetURL("https://" + RandomText(random, 30));
            key->SetRemarks(RandomText(random, 200));
            // Every seventh key (i = 0, 7, 14, ...) gets creation date 0 and every third key
            // expiration date 0, so the date columns sort zeros beside real days.
            key->SetCreationDate(i % 7 ? day(random) : 0);
            key->SetExpirationDate(i % 3 ? day(random) : 0);
            key->SetCategory(static_cast<unsigned char>(category(random)));
            list->Add(std::move(key));
        }
        return list;
    }();
    return *keys;
}

void BM_FillAllKeys(benchmark::State& state) {
    TKeyListModel model(FullKeyFile());
    // The sort column is set once before the loop, so every timed Fill sorts by it; DenseRange
    // runs columns 0 to 6.
    model.SetSortColumn(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        model.Fill(-1, QString(), 0);
        benchmark::DoNotOptimize(model.rowCount());
    }
    // Read after the loop: the row count of the last fill.
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_FillAllKeys)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_SortByColumn(benchmark::State& state) {
    TKeyListModel model(FullKeyFile());
    model.SetSortColumn(-1);
    for (auto _ : state) {
        // Untimed reset to no sort column and a fresh fill, so each timed SetSortColumn starts
        // from the same unsorted list instead of one already sorted by the previous iteration.
        state.PauseTiming();
        model.SetSortColumn(-1);
        model.Fill(-1, QString(), 0);
        state.ResumeTiming();
        model.SetSortColumn(static_cast<int>(state.range(0)));
    }
}
BENCHMARK(BM_SortByColumn)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// One keystroke in the filter text: the list is filled anew with the text.
void BM_FilterKeystroke(benchmark::State& state) {
    TKeyListModel model(FullKeyFile());
    // A bit set of fields to search: the first run only the description, the second all six text
    // fields.
    const int fields = static_cast<int>(state.range(0));
    for (auto _ : state) {
        model.Fill(-1, "ab", fields);
        benchmark::DoNotOptimize(model.rowCount());
    }
    // The number of keys the filter text "ab" left in the list.
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_FilterKeystroke)
    ->Arg(ffDescription)
    ->Arg(ffLogin | ffPassword | ffReference | ffDescription | ffRemarks | ffURL)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The application object exists before any benchmark builds a TKeyListModel.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
