// Importing a full key file's worth of entries (65535) from another password
// manager's export: reading the CSV or XML file, planning with every finding
// for the preview, and applying the plan to an empty collection. Each should
// stay under one second.
#include "tr_class.h"
#include "tr_export_csv.h"
#include "tr_import_plan.h"
#include "tr_import_readers.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <random>

namespace {

QString RandomText(std::mt19937& random, int length) {
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .-ÄÖÜäöü€");
    std::uniform_int_distribution<int> pick(0, static_cast<int>(letters.size()) - 1);
    QString text;
    for (int i = 0; i < length; ++i)
        text += letters[pick(random)];
    return text;
}

// Each value goes through HTML escaping, which turns &, <, > and double quotes into entities, so
// random titles and notes cannot break the XML markup around them.
QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// The same 65535 entries as a CSV export and as a KeePass XML export, one in
// twenty with a character the key file lacks and one in ten with a history.
struct TFiles {
    QByteArray Csv, Xml;
};

// Built once, on the first call, through the static local, and shared by every benchmark.
// ImportAll's callers evaluate Files() before ImportAll's timed loop starts, so generating the two
// exports is not part of their times.
const TFiles& Files() {
    static const TFiles files = [] {
        // A fixed seed makes each run produce the same CSV and XML bytes.
        std::mt19937 random(4711);
        // Titles and user names are 4 to 36 characters long. Group indexes run from 0 to 30
        // inclusive, which matches the 31 lists in groups below.
        std::uniform_int_distribution<int> length(4, 36), group(0, 30);
        QString csv;
        // The header row has ten columns, and every record appended in the loop follows the same
        // order.
        AppendCsvRecord(csv, {"Group", "Title", "Username", "Password", "URL", "Notes", "TOTP", "Icon",
                              "Last Modified", "Created"});
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeePassFile><Meta/><Root>"
                                     "<Group><Name>Root</Name>\n");
        // Entries are gathered per group so that the XML can nest each one inside its group.
        // Inside a group they keep the order they were made in, but across groups the XML order
        // differs from the CSV order.
        QList<QString> groups[31];
        for (int i = 0; i < kMaxListCount; ++i) {
            const int g = group(random);
            QString title = RandomText(random, length(random));
            // Indexes 0, 20, 40, … up to 65520 get the extra character, which makes 3277 titles.
            if (i % 20 == 0)
                title += QStringLiteral("Ł");
            const QString user = RandomText(random, length(random));
            const QString password = RandomText(random, 16);
            const QString url = QStringLiteral("https://") + RandomText(random, 30);
            // The notes are two random lines joined by a line break, so every record carries an
            // embedded newline.
            const QString notes = RandomText(random, 100) + u'\n' + RandomText(random, 80);
            // The fields follow the header's order: the group path "Root/Gruppe g", an empty TOTP,
            // icon 0 and fixed modification and creation times.
            AppendCsvRecord(csv, {QStringLiteral("Root/Gruppe %1").arg(g), title, user, password, url, notes,
                                  QString(), QStringLiteral("0"), QStringLiteral("2024-01-02T03:04:05Z"),
                                  QStringLiteral("2023-01-02T03:04:05Z")});
            QString entry = QStringLiteral("<Entry><Times><CreationTime>2023-01-02T03:04:05Z</CreationTime>"
                                           "<LastModificationTime>2024-01-02T03:04:05Z</LastModificationTime>"
                                           "<Expires>False</Expires></Times>");
            // Appends one String element. The key is an ASCII literal and goes in as it is; only
            // the value is escaped.
            auto string = [&](const char* key, const QString& value) {
                entry += QStringLiteral("<String><Key>%1</Key><Value>%2</Value></String>")
                             .arg(QLatin1String(key), Escaped(value));
            };
            string("Title", title);
            string("UserName", user);
            string("Password", password);
            string("URL", url);
            string("Notes", notes);
            // Indexes 0, 10, 20, … get a history entry with an older password, which makes 6554
            // entries with a history.
            if (i % 10 == 0)
                entry += QStringLiteral("<History><Entry><Times><LastModificationTime>2022-05-06T07:08:09Z"
                                        "</LastModificationTime></Times><String><Key>Password</Key><Value>alt"
                                        "</Value></String></Entry></History>");
            entry += QStringLiteral("</Entry>\n");
            groups[g] << entry;
        }
        for (int g = 0; g <= 30; ++g)
            xml += QStringLiteral("<Group><Name>Gruppe %1</Name>").arg(g) + groups[g].join(QString()) +
                   QStringLiteral("</Group>\n");
        xml += QStringLiteral("</Group></Root></KeePassFile>\n");
        // Both exports are converted to UTF-8 once, here, rather than in each iteration.
        return TFiles{csv.toUtf8(), xml.toUtf8()};
    }();
    return files;
}

// Each iteration starts from a new empty collection and then detects the format from the bytes,
// reads them, plans and applies. Detection is therefore part of the measured import.
void ImportAll(benchmark::State& state, const QByteArray& bytes) {
    for (auto _ : state) {
        TSecretList list;
        list.SetMasterPassword("ein langes Masterpasswort");
        TImportPlan plan(list, ReadImportFile(bytes, DetectImportFormat(bytes)));
        // Passing the findings count to DoNotOptimize keeps the planning result in use.
        benchmark::DoNotOptimize(plan.Findings().size());
        plan.Apply(list);
        // After Apply, the collection must hold exactly kMaxListCount keys. A shorter count marks
        // the benchmark as failed instead of reporting the time of a partial import.
        if (list.Count() != kMaxListCount)
            state.SkipWithError("not every entry was imported");
    }
}

void BM_ImportCsv(benchmark::State& state) {
    ImportAll(state, Files().Csv);
}
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond);

void BM_ImportXml(benchmark::State& state) {
    ImportAll(state, Files().Xml);
}
BENCHMARK(BM_ImportXml)->Unit(benchmark::kMillisecond);

// Reading and planning alone: what happens before the preview shows.
void BM_PreviewCsv(benchmark::State& state) {
    // The empty collection is constructed once, outside the timed loop, so its construction and
    // teardown are not measured.
    TSecretList list;
    for (auto _ : state) {
        // The format is given rather than detected, so detection is not part of the preview time.
        TImportPlan plan(list, ReadImportFile(Files().Csv, TImportFormat::KeePassCsv));
        benchmark::DoNotOptimize(plan.Findings().size());
    }
}
BENCHMARK(BM_PreviewCsv)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // main is written out instead of using BENCHMARK_MAIN, so that a QCoreApplication exists for
    // the whole run before any benchmark starts.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the program with exit code 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
