// The settings file re-reads the file for every value and replaces it for every
// write; these show what a start-up (about a hundred reads) and a write cost.
#include "tl_ini.h"

#include <QFile>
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

// A settings file of nothing but section lines (2.7 million of them make
// 50 MB): open it, read what a start reads, and save what a window saves when
// it closes - new sections, new keys, removed keys - in one batch. The time
// must grow with the file, not with the file times the writes.
static void BM_IniManySections(benchmark::State& state) {
    QTemporaryDir dir;
    const QString name = dir.filePath("tresafe.ini");
    {
        QFile file(name);
        file.open(QIODevice::WriteOnly);
        QByteArray bytes;
        for (int s = 0; s < state.range(0); ++s)
            bytes += QByteArray("[Abschnitt") + QByteArray::number(s) + "]\n";
        bytes += "[History]\nFile1=/a\nFile2=/b\nFile3=/c\n";
        file.write(bytes);
    }
    for (auto _ : state) {
        TtvIniFile ini(name, 0);
        for (int k = 0; k < 20; ++k)
            benchmark::DoNotOptimize(ini.ReadInteger(QStringLiteral("Options"), QStringLiteral("Key%1").arg(k), 0));
        ini.BeginUpdate();
        for (int k = 0; k < 20; ++k)
            ini.WriteInteger(QStringLiteral("Options"), QStringLiteral("Key%1").arg(k), k);
        for (int k = 1; k <= 10; ++k)
            ini.DeleteKey(QStringLiteral("History"), QStringLiteral("File%1").arg(k));
        for (int k = 0; k < 6; ++k)
            ini.WriteBool(QStringLiteral("Filter"), QStringLiteral("Key%1").arg(k), true);
        ini.WriteString(QStringLiteral("Toolbar_wMain"), QStringLiteral("State"), QStringLiteral("AAAA"));
        ini.EndUpdate();
        state.PauseTiming();
        // The next round starts from the same file.
        ini.BeginUpdate();
        ini.EraseSection(QStringLiteral("Options"));
        ini.EraseSection(QStringLiteral("Filter"));
        ini.EraseSection(QStringLiteral("Toolbar_wMain"));
        for (int k = 1; k <= 3; ++k)
            ini.WriteString(QStringLiteral("History"), QStringLiteral("File%1").arg(k), QStringLiteral("/x"));
        ini.EndUpdate();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IniManySections)->Arg(270000)->Arg(2700000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
