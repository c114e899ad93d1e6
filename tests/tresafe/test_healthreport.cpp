/*
 * Checks the report that lists the keys whose passwords need attention: weak, empty, reused,
 * expired or expiring soon. Each test fills a TSecretList from the seven specs in kKeys and builds
 * a TwHealthReport over it, passing today's day number. The tests then either wait for the
 * report's computation to finish, or run a script from a zero-delay timer while Execute shows the
 * report modally. They check the rows in sorted order, the status line and buttons, and what
 * Execute returns on Enter or Cancel. They also check that the picked key is selected in the main
 * window even when sorting and filtering hide it, that read-only files can be reported, and which
 * size the report opens with and stores.
 */
#include "mw_script.h"
#include "tl_ctrls.h"
#include "tl_ini.h"
#include "tr_dlgsettings.h"
#include "tr_docview.h"
#include "tr_healthjob.h"
#include "tr_healthreport.h"
#include "tr_keylist.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

// Base of the passwords meant to pass. Keys 4 and 6 each append a different character, so neither
// matches key 1 and none of the three counts as reused.
constexpr const char* kStrong = "gH7$kL9@mN2!pQ4&";

// One key to create. Category is the category number, where 0 is shown as "Nicht abgelegt". Expiry
// is a day number, and 0 leaves the date column empty.
struct TKeySpec {
    const char* Description;
    AnsiString Password;
    int Category;
    double Expiry;
};

// Appends the keys in spec order with the list as owner, so a key's index is its position across
// all calls. Category is narrowed to unsigned char.
void AddKeys(TSecretList& keys, const std::vector<TKeySpec>& specs) {
    for (const TKeySpec& spec : specs) {
        auto key = std::make_unique<TSecret>(&keys);
        key->SetDescription(spec.Description);
        key->SetPassword(spec.Password);
        key->SetCategory(static_cast<unsigned char>(spec.Category));
        key->SetExpirationDate(spec.Expiry);
        keys.Add(std::move(key));
    }
}

// Day number of the current date, in the same scale the report and the expiry dates use. Keys 4
// and 5 are set two days before and three days after it.
double Today() {
    return DateToDayNumber(QDate::currentDate());
}

// Keys 0 ... 6; keys 2 and 3 are the only ones in order.
const std::vector<TKeySpec> kKeys = {
    {"Zugang Werkstatt", "Kaffeetasse", 1, 0},            // 0 weak
    {"Bank", kStrong, 2, 0},                              // 1 fine
    {"Arbeit", "Xk4mPq9z-Wz8%rT3", 1, 0},                 // 2 reused with 5
    {"Post", "", 0, 0},                                   // 3 empty
    {"Mail", std::string(kStrong) + "x", 2, Today() - 2}, // 4 expired
    {"Forum", "Xk4mPq9z-Wz8%rT3", 2, Today() + 3},        // 5 reused with 2, expires soon
    {"Verein", std::string(kStrong) + "y", 0, 0},         // 6 fine
};

// Reads through the sort model rather than the source model, so the texts come in the order the
// tree shows them. Each entry is the display text of one row.
QStringList Column(TwHealthReport& report, int column) {
    QStringList texts;
    auto& model = report.SortModel();
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

// Runs the script on the report once it is shown modally; a failed check never
// leaves the window waiting.
void WhenShown(std::function<void(TwHealthReport&)> script) {
    // A zero-delay timer fires only once an event loop runs, which is inside Execute's modal loop,
    // so the active modal widget is the report by then.
    QTimer::singleShot(0, [script] {
        auto* report = qobject_cast<TwHealthReport*>(QApplication::activeModalWidget());
        QVERIFY(report);
        script(*report);
        // A failed check inside the script returns early, and this still closes the report. A
        // script that already ended the dialog, by Enter or Cancel, is left as it is.
        if (report->isVisible())
            report->done(QDialog::Rejected);
    });
}

} // namespace

class TestHealthReport : public QObject {
    Q_OBJECT
private slots:
    void ListsEachReasonAndKeepsGroupsTogether();
    void EnterPicksTheKeyOfTheSortedRow();
    void CancelLeavesNothingBehind();
    void NavigationSelectsTheKeyInASortedFilteredList();
    void ReadOnlyFilesCanBeReported();
    void OpensWideEnoughAndKeepsItsSize();
};

// Category 1 is "Bank", 2 is "Internet" and 0 has none. Keys 1 and 6 must not appear in any row.
void TestHealthReport::ListsEachReasonAndKeepsGroupsTogether() {
    TSecretList keys;
    keys.SetMasterPassword("geheim");
    keys.Categories() = {"Bank", "Internet"};
    AddKeys(keys, kKeys);
    TwHealthReport report(keys, Today());
    // Checks the sort model's signals and indexes stay consistent while rows arrive and while they
    // are re-sorted.
    QAbstractItemModelTester tester(&report.SortModel());
    // Start begins the computation, and QTRY_VERIFY keeps the event loop running until it ends.
    report.Start();
    QTRY_VERIFY(!report.Computing());
    // Rows are grouped by reason: weak key 0, empty key 3, the reused pair 2 and 5, expired key 4,
    // and expiring key 5 again. Forum therefore appears twice.
    QCOMPARE(Column(report, THealthReportModel::colDescription),
             QStringList({"Zugang Werkstatt", "Post", "Arbeit", "Forum", "Mail", "Forum"}));
    QCOMPARE(Column(report, THealthReportModel::colCategory),
             QStringList({"Bank", "Nicht abgelegt", "Bank", "Internet", "Internet", "Internet"}));
    const QStringList reasons = Column(report, THealthReportModel::colReason);
    // The weak row carries a detail in parentheses, so only its start is compared.
    QVERIFY2(reasons[0].startsWith("schwach ("), qPrintable(reasons[0]));
    QCOMPARE(reasons.mid(1),
             QStringList({"leer", "mehrfach verwendet (Gruppe 1, 2 Schlüssel)",
                          "mehrfach verwendet (Gruppe 1, 2 Schlüssel)", "abgelaufen", "läuft bald ab"}));
    const QString format = FormatSettings().ShortDateFormat;
    QCOMPARE(Column(report, THealthReportModel::colDate),
             QStringList({"", "", "", "", QDate::currentDate().addDays(-2).toString(format),
                          QDate::currentDate().addDays(3).toString(format)}));
    // Six rows but five keys, because Forum is counted once.
    QCOMPARE(report.txStatus->text(), QString("5 Schlüssel sollten Sie sich ansehen:"));
    QVERIFY(report.pbProgress->isHidden());
    QCOMPARE(report.btCancel->text(), QString("Schließen"));
    // No password shows anywhere in the report.
    for (int column = 0; column < THealthReportModel::colCount; ++column)
        for (const QString& text : Column(report, column))
            QVERIFY(!text.contains("Kaffeetasse") && !text.contains("Xk4m"));

    // Sorted by date, the rows without one come first, in key order.
    report.stReport->sortByColumn(THealthReportModel::colDate, Qt::AscendingOrder);
    // Keys 0, 3, 2 and Forum's reuse row have no date and sort as 0, 2, 3, 5. Then come Mail at
    // today minus 2 and Forum at today plus 3.
    QCOMPARE(Column(report, THealthReportModel::colDescription),
             QStringList({"Zugang Werkstatt", "Arbeit", "Post", "Forum", "Mail", "Forum"}));
}

// In descending order "Zugang Werkstatt" comes first. Enter on the Mail row must make Execute
// return 4, which is Mail's key index and not its row.
void TestHealthReport::EnterPicksTheKeyOfTheSortedRow() {
    TSecretList keys;
    keys.SetMasterPassword("geheim");
    AddKeys(keys, kKeys);
    TwHealthReport report(keys, Today());
    WhenShown([](TwHealthReport& report) {
        QTRY_VERIFY(!report.Computing());
        report.stReport->sortByColumn(THealthReportModel::colDescription, Qt::DescendingOrder);
        QCOMPARE(Column(report, THealthReportModel::colDescription).first(), QString("Zugang Werkstatt"));
        const int row = Column(report, THealthReportModel::colDescription).indexOf("Mail");
        report.stReport->setCurrentIndex(report.SortModel().index(row, 0));
        QTest::keyClick(report.stReport, Qt::Key_Return);
    });
    QCOMPARE(report.Execute(), 4);
    QCOMPARE(report.result(), int(QDialog::Accepted));
}

void TestHealthReport::CancelLeavesNothingBehind() {
    TSecretList keys;
    keys.SetMasterPassword("geheim");
    // Ten thousand distinct passwords, so the computation is still running when the script checks
    // it.
    for (int i = 0; i < 10000; ++i)
        AddKeys(keys,
                {{"Schlüssel", "Kaffee-" + std::to_string(i) + "-tasse-" + std::to_string(i * 31), 0, 0}});
    AddKeys(keys, {{"leer", "", 0, 0}});
    TwHealthReport report(keys, Today());
    int finished = 0;
    // Counts Finished signals, so a cancelled job that still reports can be seen.
    QObject::connect(&report.Job(), &THealthJob::Finished, [&] { ++finished; });
    WhenShown([](TwHealthReport& report) {
        QVERIFY(report.Computing());
        QVERIFY(report.pbProgress->isVisible());
        QCOMPARE(report.btCancel->text(), QString("Abbrechen"));
        report.btCancel->click();
    });
    // -1 means no key was picked. Cancelling must also drop the job's result and every row.
    QCOMPARE(report.Execute(), -1);
    QVERIFY(!report.Computing());
    QVERIFY(!report.Job().Result());
    QCOMPARE(report.Model().rowCount(), 0);
    // Nothing arrives later either.
    QTest::qWait(100);
    QCOMPARE(finished, 0);
    QCOMPARE(report.Model().rowCount(), 0);
}

namespace {

// A key file with the keys above, in the categories "Bank" and "Internet".
QString WriteReportFile(const TWindowFixture& fixture) {
    TSecretList keys;
    keys.SetMasterPassword("geheim1");
    keys.Categories() = {"Bank", "Internet"};
    AddKeys(keys, kKeys);
    const QString path = fixture.Path("Bericht.trl");
    keys.SaveToFile(QFile::encodeName(path).toStdString());
    return path;
}

// Runs acCheckPasswords and picks the row of that description with Enter.
void PickInReport(TwMain& window, const QString& description) {
    // The script is queued before the command runs, because triggering the command opens the
    // report modally and returns only after it closes.
    WhenShown([description](TwHealthReport& report) {
        QTRY_VERIFY(!report.Computing());
        const int row = Column(report, THealthReportModel::colDescription).indexOf(description);
        QVERIFY(row >= 0);
        report.stReport->setCurrentIndex(report.SortModel().index(row, 0));
        QTest::keyClick(report.stReport, Qt::Key_Return);
    });
    window.Action("acCheckPasswords")->trigger();
}

} // namespace

// Keys with "a": 0, 1, 2 and 4. Post (key 3) and Forum (key 5) are hidden by the filter.
void TestHealthReport::NavigationSelectsTheKeyInASortedFilteredList() {
    TWindowFixture fixture;
    auto window = fixture.Create();
    const QString path = WriteReportFile(fixture);
    QVERIFY(window->OpenFile(path, "geheim1"));
    // All keys, sorted by the expiry date, filtered to those with "a" in the description.
    window->View().ShowCategory(-1);
    window->Action("acSortExpiration")->trigger();
    auto* filter = window->findChild<QLineEdit*>("tiFilterText");
    filter->setText("a");
    auto* list = window->findChild<TKeyListPane*>();
    QVERIFY(list->Model().RowOfKey(3) < 0); // "Post" is filtered out

    // Forum has no "a" either, so picking it must still reach key 5 and switch to its category 2.
    PickInReport(*window, "Forum");
    QCOMPARE(window->CurrentCategory(), 2);
    QCOMPARE(window->View().SelectedKeyIndex(), 5);

    // Into the list's own category, where the filter would hide the key.
    window->View().ShowCategory(0);
    filter->setText("Verein");
    QVERIFY(list->Model().RowOfKey(3) < 0);
    PickInReport(*window, "Post");
    QCOMPARE(window->CurrentCategory(), 0);
    QCOMPARE(window->View().SelectedKeyIndex(), 3);
}

void TestHealthReport::ReadOnlyFilesCanBeReported() {
    TWindowFixture fixture;
    auto window = fixture.Create();
    QAction* command = window->Action("acCheckPasswords");
    // The command stays disabled until a file is open, then is enabled even for a read-only file.
    QVERIFY(!command->isEnabled()); // no file open
    const QString path = WriteReportFile(fixture);
    QVERIFY(window->OpenFile(path, "geheim1"));
    window->SetReadOnly(true);
    QVERIFY(window->IsReadOnly());
    QVERIFY(command->isEnabled());
    QCOMPARE(command->text(), QString("Pass&wörter prüfen..."));
    PickInReport(*window, "Zugang Werkstatt");
    QCOMPARE(window->View().SelectedKeyIndex(), 0);
    // Picking a key only selects it, so the read-only document stays unmodified.
    QVERIFY(!window->Keys().Modified());
}

void TestHealthReport::OpensWideEnoughAndKeepsItsSize() {
    QTemporaryDir folder;
    TIniFile settings(folder.filePath("tresafe.ini"));
    // Sends the dialog settings to a file in the temporary folder, so stored sizes can be read
    // back below.
    SetDialogSettings(&settings);
    TSecretList keys;
    keys.SetMasterPassword("geheim");
    keys.Categories() = {"Bank", "Internet"};
    AddKeys(keys, kKeys);
    // Opened over a window, as the program opens it.
    QWidget owner;
    // The owner is kept small, so the report's own size decides whether the reason and date
    // columns are visible.
    owner.resize(400, 300);
    owner.show();
    QSize chosen;
    {
        TwHealthReport report(keys, Today(), &owner);
        WhenShown([&](TwHealthReport& shown) {
            QTRY_VERIFY(!shown.Computing());
            QHeaderView* header = shown.stReport->header();
            // The columns that say why a key is listed are in sight, and every
            // reason fits its column.
            const int visible = shown.stReport->viewport()->width();
            for (int column : {THealthReportModel::colReason, THealthReportModel::colDate}) {
                // The right edge of each column, in viewport pixels, must not pass the visible
                // width.
                const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
                QVERIFY2(right <= visible, qPrintable(QString("column %1 ends at %2 of %3").arg(column).arg(right).arg(visible)));
            }
            for (const QString& reason : Column(shown, THealthReportModel::colReason))
                QVERIFY2(shown.stReport->fontMetrics().horizontalAdvance(reason) <
                             header->sectionSize(THealthReportModel::colReason),
                         qPrintable(reason));
            // The person makes the window larger and the first column wider.
            shown.resize(shown.width() - 40, shown.height() + 30);
            header->resizeSection(THealthReportModel::colDescription, 260);
            // Records the size after the resize, for the comparisons below.
            chosen = shown.size();
        });
        // Closing without a pick returns -1. Closing is also where the size must be written to the
        // settings.
        QCOMPARE(report.Execute(), -1);
    }
    QCOMPARE(settings.ReadInteger("HealthReport", "Width", -1), chosen.width());
    {
        // A new report over the same settings must open with the stored size and the stored first
        // column width.
        TwHealthReport again(keys, Today(), &owner);
        WhenShown([&](TwHealthReport& shown) {
            QCOMPARE(shown.size(), chosen);
            QCOMPARE(shown.stReport->header()->sectionSize(THealthReportModel::colDescription), 260);
        });
        again.Execute();
    }
    // settings is local to this function, so the global pointer is cleared before it goes out of
    // scope.
    SetDialogSettings(nullptr);
}

// Creates the application and runs every private slot in declaration order.
QTEST_MAIN(TestHealthReport)
#include "test_healthreport.moc"
