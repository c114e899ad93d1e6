// The TAN list page with a full TAN list (65535 TANs): filling, sorting by each
// column and ticking one row must each stay under 30 ms. The model is shown in
// a real tree view, so the view's share of each step counts.
#include "tr_class.h"
#include "tr_tanlist.h"

#include <QApplication>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// One collection with one full list of TANs with BENs, half of them used.
TSecretList& FullTanList() {
    static TSecretList* keys = [] {
        auto* collection = new TSecretList;
        collection->SetMasterPassword("ein langes Masterpasswort");
        auto list = std::make_unique<TTanList>(collection);
        list->Kind = 1;
        list->TanLength = 6;
        list->BenLength = 3;
        list->SetName("Girokonto");
        TTanList* tans = list.get();
        collection->TanLists().Add(std::move(list));
        std::mt19937 random(4711);
        std::uniform_int_distribution<int> digits(0, 999999), day(44000, 46000), cents(0, 100000);
        const char* purposes[] = {"Miete", "strom", "Versicherung", "auto", "Urlaub", "Spende"};
        for (int i = 0; i < kMaxListCount; ++i) {
            const bool used = i % 2 == 0;
            tans->AddTan(std::to_string(digits(random)), std::to_string(digits(random) % 1000), used);
            TTan* tan = tans->Items(i);
            if (used) {
                tan->SetDate(day(random));
                tan->SetAmount(cents(random) / 100.0);
                tan->SetCurrency("EUR");
                tan->SetDescription(purposes[i % 6]);
            }
        }
        return collection;
    }();
    return *keys;
}

struct TView {
    TTanListModel Model{FullTanList(), [] { return true; }};
    QTreeView View;
    TView() {
        View.setUniformRowHeights(true);
        View.setModel(&Model);
        View.resize(600, 400);
    }
};

void BM_FillTanList(benchmark::State& state) {
    TView view;
    view.Model.SetSortColumn(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        view.Model.Fill(0);
        benchmark::DoNotOptimize(view.Model.rowCount());
    }
    state.counters["rows"] = view.Model.rowCount();
}
BENCHMARK(BM_FillTanList)->Arg(-1)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_SortTanList(benchmark::State& state) {
    TView view;
    view.View.setCurrentIndex(view.Model.index(0, 0));
    for (auto _ : state) {
        state.PauseTiming();
        view.Model.SetSortColumn(-1);
        view.Model.Fill(0);
        state.ResumeTiming();
        view.Model.SetSortColumn(static_cast<int>(state.range(0)));
    }
}
BENCHMARK(BM_SortTanList)->DenseRange(0, kTanColumnCount - 1)->Unit(benchmark::kMillisecond);

// Ticking a row: the flag is stored and the page's counts are read again, as
// the properties grid shows them.
void BM_TickRow(benchmark::State& state) {
    TView view;
    view.Model.Fill(0);
    const TTanList& list = *FullTanList().TanLists().Items(0);
    bool checked = true;
    for (auto _ : state) {
        view.Model.setData(view.Model.index(1, 0), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        const int used = list.UsedCount();
        benchmark::DoNotOptimize(used);
        checked = !checked;
    }
}
BENCHMARK(BM_TickRow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
