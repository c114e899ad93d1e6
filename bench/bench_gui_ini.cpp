// The settings file re-reads the file for every value and replaces it for every
// write; these show what a start-up (about a hundred reads) and a write cost.
#include "tl_ini.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
QString MakeSettings(const QTemporaryDir& dir, int keys) {
    const QString name = dir.filePath("tresafe.ini");
    QFile file(name);
    file.open(QIODevice::WriteOnly);
    for (int s = 0; s < 10; ++s) {
        file.write(QStringLiteral("[Section%1]\n").arg(s).toUtf8());
        for (int k = 0; k < keys / 10; ++k)
            file.write(QStringLiteral("Key%1=Wert %2 mit etwas Text\n").arg(k).arg(s * 100 + k).toUtf8());
    }
    return name;
}
} // namespace

static void BM_IniRead(benchmark::State& state) {
    QTemporaryDir dir;
    TtvIniFile ini(MakeSettings(dir, static_cast<int>(state.range(0))), 0);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ini.ReadString(QStringLiteral("Section9"), QStringLiteral("Key%1").arg(i++ % 10), {}));
    }
}
BENCHMARK(BM_IniRead)->Arg(100)->Arg(1000);

static void BM_IniWrite(benchmark::State& state) {
    QTemporaryDir dir;
    TtvIniFile ini(MakeSettings(dir, static_cast<int>(state.range(0))), 0);
    int i = 0;
    for (auto _ : state)
        ini.WriteInteger(QStringLiteral("Section5"), QStringLiteral("Key3"), i++);
}
BENCHMARK(BM_IniWrite)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Fifty values saved together, as a window does when it closes.
static void BM_IniWriteFiftyBatched(benchmark::State& state) {
    QTemporaryDir dir;
    TtvIniFile ini(MakeSettings(dir, 100), 0);
    int i = 0;
    for (auto _ : state) {
        ini.BeginUpdate();
        for (int k = 0; k < 50; ++k)
            ini.WriteInteger(QStringLiteral("Section%1").arg(k % 10), QStringLiteral("Key%1").arg(k % 10),
                             i++);
        ini.EndUpdate();
    }
}
BENCHMARK(BM_IniWriteFiftyBatched)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
