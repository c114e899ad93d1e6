// Opening a key file from the command line until the window shows the
// document: window creation, reading, the password check (given on the
// command line), the category tree, the key list with every key and the
// keys start page, and the deferred status refresh.
#include "tr_app.h"
#include "tr_class.h"
#include "tr_main.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// The key files go to $TRESORIA_BENCH_DIR when set (and stay there), else
// to a temporary folder.
QString gFolder;

QString KeyFile(int keys) {
    static std::map<int, QString> files;
    auto found = files.find(keys);
    if (found != files.end())
        return found->second;
    const QString path = gFolder + QStringLiteral("/bench%1.trl").arg(keys);
    TSecretList list;
    list.SetMasterPassword("geheim1");
    list.Categories() = {"Bank", "Post", "Web"};
    for (int i = 0; i < keys; ++i) {
        auto key = std::make_unique<TSecret>(&list);
        key->SetDescription("Eintrag " + std::to_string(i));
        key->SetLogin("user" + std::to_string(i));
        key->SetPassword("pw" + std::to_string(i * 7919));
        key->SetURL("https://example.org/" + std::to_string(i));
        key->SetCategory(static_cast<unsigned char>(i % 4));
        list.Add(std::move(key));
    }
    list.SaveToFile(QFile::encodeName(path).toStdString());
    files[keys] = path;
    return path;
}

void BM_OpenFromCommandLine(benchmark::State& state) {
    const QString file = KeyFile(static_cast<int>(state.range(0)));
    TwMain::TOptions options;
    options.UserSettingsFile = gFolder + "/user.ini";
    options.ProgramSettingsFile = gFolder + "/program.ini";
    for (auto _ : state) {
        auto window = std::make_unique<TwMain>(options);
        window->show();
        window->OpenFromCommandLine(file, "geheim1");
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (window->Keys().Count() != state.range(0))
            state.SkipWithError("file not opened");
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFromCommandLine)->Arg(100)->Arg(65535)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TTresafeApp app(argc, argv);
    QTemporaryDir folder;
    gFolder = qEnvironmentVariable("TRESORIA_BENCH_DIR", folder.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
