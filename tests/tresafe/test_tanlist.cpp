// The TAN list page over a fake main window: cell texts, sorting, ticking,
// the TAN commands with their focus rules, next TAN and read-only mode.
#include "fake_host.h"
#include "mw_script.h"
#include "tl_ctrls.h"
#include "tr_cattree.h"
#include "tr_keylist.h"
#include "tr_main.h"
#include "tr_panels.h"
#include "tr_tan.h"
#include "tr_tanlist.h"
#include "tr_tlst.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// One TAN as the fixture builds it: a brace with only the TAN string gives an unused TAN with date
// 0, amount 0 and an empty purpose, which cellTexts shows as empty cells.
struct TTanData {
    const char* Tan;
    bool Used = false;
    double Date = 0;
    double Amount = 0;
    const char* Purpose = "";
};

// A window with the TAN list page over a fake main window that focuses list 0
// in its tree and whose TAN commands run the page's operations.
struct TFixture {
    TFakeHost Host;
    TClipboardSecret Clipboard;
    QWidget Window;
    std::unique_ptr<TTanListPane> Pane;
    std::unique_ptr<QAbstractItemModelTester> Tester;

    // Builds one TAN list of the given kind and first index in the fake host's collection and
    // fills it in the order given, so storage position equals the order in the initializer list.
    // It then creates the pane, wires its signals and commands, attaches the model tester and
    // finally fills the model from list 0.
    TFixture(unsigned char kind, int firstIndex, std::initializer_list<TTanData> tans) {
        auto list = std::make_unique<TTanList>(&Host.Keys());
        list->Kind = kind;
        list->TanLength = 6;
        // Only kind 1 gets a BEN length; every TAN below is still given "123", yet indexedNumbers
        // (kind 2) expects the BEN column empty.
        list->BenLength = kind == 1 ? 3 : 0;
        list->FirstIndex = firstIndex;
        list->SetName("Girokonto");
        TTanList* added = list.get();
        Host.Keys().TanLists().Add(std::move(list));
        for (const TTanData& data : tans) {
            auto tan = std::make_unique<TTan>(added);
            tan->SetTan(data.Tan);
            tan->SetBen("123");
            tan->SetUsed(data.Used);
            tan->SetDate(data.Date);
            tan->SetAmount(data.Amount);
            tan->SetCurrency("EUR");
            tan->SetDescription(data.Purpose);
            added->Add(std::move(tan));
        }
        // Clearing the flag after setup means any later Modified() check sees only what the test
        // itself did.
        Host.Keys().SetModified(false);
        Host.Owner = &Window;
        Pane = std::make_unique<TTanListPane>(Host, Clipboard, &Window);
        TTanListPane* pane = Pane.get();
        // The pane asks this callback which list the tree focuses; returning 0 ties it to the
        // single list built above.
        Pane->SetFocusSource([] { return 0; });
        // Both counters let tests check that the pane notified its tree without a real tree being
        // present.
        QObject::connect(pane, &TTanListPane::CountsChanged, [this] { ++TreeRefreshed; });
        QObject::connect(pane, &TTanListPane::TanListDeleted, [this] { ++TanListsDeleted; });
        // The pane's keys and commands run through these host actions; SetReadOnly disables four
        // of them, and readOnly then expects Return, Insert and Delete to change nothing.
        Host.AddAction("acNewTan", [pane] { pane->NewTan(); });
        Host.AddAction("acEditTan", [pane] { pane->EditTan(); });
        Host.AddAction("acDeleteTan", [pane] { pane->DeleteTan(); });
        Host.AddAction("acNewTanList", [pane] { pane->NewTanList(); });
        Host.AddAction("acDeleteTanList", [pane] { pane->DeleteTanList(); });
        Host.AddAction("acGetNextTan", [pane] { pane->GetNextTan(); });
        Host.AddAction("acAppendTans", [pane] { pane->AppendTans(); });
        // In QtTest mode the tester checks the model's consistency on each change and reports any
        // breach as a failure of the running test.
        Tester = std::make_unique<QAbstractItemModelTester>(
            &Pane->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        Window.resize(700, 500);
        Pane->resize(700, 500);
        Window.show();
        // Filling comes last so that the tester already watches the rows being inserted.
        Pane->FillTanList(0);
    }

    // What the pane told the category tree.
    int TreeRefreshed = 0;
    int TanListsDeleted = 0;

    TTanList& List() { return *Host.Keys().TanLists().Items(0); }
    TTanListModel& Model() { return Pane->Model(); }

    // Only the per-TAN commands are disabled; the list commands stay as they are.
    void SetReadOnly() {
        Host.SetReadOnly(true);
        for (const char* name : {"acNewTan", "acEditTan", "acDeleteTan", "acAppendTans"})
            Host.Action(name)->setEnabled(false);
    }

    // Column texts in view order.
    QStringList Column(int column) {
        // Rows are read through the model in view order, so after a sort the list shows the sorted
        // sequence rather than storage order.
        QStringList texts;
        for (int row = 0; row < Model().rowCount(); ++row)
            texts << Model().Text(row, column);
        return texts;
    }
    // The info grid's second column holds the counts: in cellTexts row 0 is 4 TANs, row 1 the 3
    // used ones and row 2 the 1 left over.
    QString Info(int row) const { return Pane->InfoGrid()->item(row, 1)->text(); }
    // Gives -1 while no row is current, which deleteFocus relies on.
    int FocusedRow() const { return Pane->View()->currentIndex().row(); }
    void Focus(int row) { Pane->View()->setCurrentIndex(Pane->Model().index(row, 0)); }
    void Key(int key) { QTest::keyClick(Pane->View(), Qt::Key(key)); }
};

// TTan dates are day numbers, so test data goes through the same conversion the checks use.
double Day(int year, int month, int day) {
    return DateToDayNumber(QDate(year, month, day));
}

// Runs action while the TAN dialog that it opens (perhaps after message boxes)
// is driven by script.
void WithTanDialog(const std::function<void(TwTanProperties&)>& script, const std::function<void()>& action) {
    // Guards against running the script twice when the timer fires again while the dialog is still
    // closing.
    bool seen = false;
    // The action opens a modal dialog with its own event loop; this timer keeps firing inside that
    // loop and polls every 10 ms for the TAN dialog, skipping any message box shown before it.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TwTanProperties*>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        seen = true;
        script(*dialog);
        // A script that neither confirmed nor cancelled would leave the action blocked, so the
        // dialog is rejected here.
        if (dialog->isVisible())
            dialog->reject();
    });
    watcher.start(10);
    action();
    QVERIFY(seen);
}


// A key file with one TAN list "Giro" of three unused TANs with BENs.
QString WriteTanFile(const TWindowFixture& fixture) {
    // Writes a file of its own through a separate TSecretList, so the window later reads it
    // exactly as a user's file, with master password "geheim1".
    const QString path = fixture.Path("Tan.trl");
    TSecretList keys;
    keys.SetMasterPassword("geheim1");
    auto list = std::make_unique<TTanList>(&keys);
    list->Kind = 1;
    list->TanLength = 6;
    list->BenLength = 3;
    list->SetName("Giro");
    TTanList* tans = list.get();
    keys.TanLists().Add(std::move(list));
    // Each TAN is added unused with BEN "999".
    for (const char* tan : {"111111", "222222", "333333"})
        tans->AddTan(tan, "999", false);
    keys.SaveToFile(QFile::encodeName(path).toStdString());
    return path;
}

// The user picks the first TAN list in the tree.
void SelectTanList(TwMain& window) {
    auto* tree = window.findChild<TCategoryTree*>("stCategories");
    // Picks child 0 of the tree's TAN lists node; processing events afterwards lets the window
    // switch to the TAN page before the test looks.
    tree->setCurrentIndex(tree->Model().FindChild(tree->Model().TanListsNode(), 0));
    QCoreApplication::processEvents();
}

// The window with the file open and its TAN list node selected.
std::unique_ptr<TwMain> OpenTanFile(TWindowFixture& fixture) {
    // The password passed here must match the one WriteTanFile set.
    auto window = fixture.Create();
    window->OpenFile(WriteTanFile(fixture), "geheim1");
    SelectTanList(*window);
    return window;
}

} // namespace

class TestTanList : public QObject {
    Q_OBJECT
private slots:
    // German format settings make dates read like "05.03.2026" and amounts use a comma, as the
    // expected texts and the "19,99" input need.
    void initTestCase() { SetFormatSettings(TtvFormatSettings::FromLocale(QLocale(QLocale::German))); }
    void cellTexts();
    void indexedNumbers();
    void sorting();
    void ticking();
    void deleteFocus();
    void newAndEditTan();
    void appendTans();
    void nextTan_data();
    void nextTan();
    void newAndDeleteTanList();
    void readOnly();
    void windowCommands();
    void nextTanSavedAndReloaded();
};

void TestTanList::cellTexts() {
    // Kind 1 with FirstIndex 0: four TANs mixing used, unused, dated, undated and a very large
    // amount.
    TFixture f(1, 0,
               {{"111111", true, Day(2026, 3, 5), 12.5, "Miete"},
                {"222222", true, 0, 0, ""},
                {"333333", false},
                {"444444", true, Day(2026, 1, 2), 21474836.47, "Auto"}});
    QCOMPARE(f.Model().rowCount(), 4);
    QCOMPARE(f.Host.Caption, QStringLiteral("Girokonto"));
    QCOMPARE(f.Model().headerData(5, Qt::Horizontal).toString(), QStringLiteral("Verwendungszweck"));
    // With FirstIndex 0 the numbers start at 1, whereas indexedNumbers shows a first index of 100
    // numbering from 100.
    QCOMPARE(f.Column(0), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(f.Column(1), (QStringList{"111111", "222222", "333333", "444444"}));
    QCOMPARE(f.Column(2), (QStringList{"123", "123", "123", "123"}));
    // A date of 0 is shown as an empty cell, whether the TAN is used or not.
    QCOMPARE(f.Column(3), (QStringList{"05.03.2026", "", "", "02.01.2026"}));
    // A used TAN without amount shows dashes, an unused one nothing; the
    // largest amount a file holds keeps all its digits and its cents.
    QCOMPARE(f.Column(4), (QStringList{"12,50 EUR", "-,-- EUR", "", "21474836,47 EUR"}));
    QCOMPARE(f.Column(5), (QStringList{"Miete", "", "", "Auto"}));
    auto index = [&](int row, int column) { return f.Model().index(row, column); };
    // The check box in column 0 mirrors the Used flag.
    QCOMPARE(index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // A used TAN strikes out its TAN and BEN cells but not its purpose, and an unused TAN has no
    // font role at all.
    QVERIFY(index(0, 1).data(Qt::FontRole).value<QFont>().strikeOut());
    QVERIFY(index(0, 2).data(Qt::FontRole).value<QFont>().strikeOut());
    QVERIFY(!index(0, 5).data(Qt::FontRole).isValid());
    QVERIFY(!index(2, 1).data(Qt::FontRole).isValid());
    // Row 0 and row 1 of the date column are expected to differ in background: row 0 has a date,
    // row 1 does not.
    QCOMPARE(index(0, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(238, 238, 255));
    QCOMPARE(index(1, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    QCOMPARE(f.Info(0), QStringLiteral("4"));
    QCOMPARE(f.Info(1), QStringLiteral("3"));
    QCOMPARE(f.Info(2), QStringLiteral("1"));
    QCOMPARE(f.Pane->InfoGrid()->item(2, 0)->text(), QStringLiteral("  davon noch übrig"));

    // A row whose TAN is gone shows empty cells instead of failing.
    f.List().Delete(3);
    // Deleting through the list bypasses the model, which keeps four rows; Text on the orphaned
    // row 3 must still return an empty string.
    QCOMPARE(f.Model().Text(3, 1), QString());
    QCOMPARE(f.Model().Text(3, 0), QString());
}

void TestTanList::indexedNumbers() {
    // Kind 2 numbered from 100, so column 0 runs 100 to 104; BenLength 0 leaves the BEN column
    // empty.
    TFixture f(2, 100, {{"100000"}, {"100001"}, {"100002"}, {"100003"}, {"100004"}});
    QCOMPARE(f.Column(0), (QStringList{"100", "101", "102", "103", "104"}));
    QCOMPARE(f.Column(2), (QStringList{"", "", "", "", ""}));
}

void TestTanList::sorting() {
    // Dates, amounts and purposes are each ordered differently from storage, so every column's
    // sort gives a distinct order.
    TFixture f(0, 0,
               {{"900000", true, Day(2026, 5, 1), 30, "beta"},
                {"100000", true, Day(2026, 2, 1), 10, "Gamma"},
                {"500000", true, Day(2026, 9, 1), 20, "alpha"}});
    QHeaderView* header = f.Pane->View()->header();
    f.Focus(2); // "500000" keeps the focus through every sort
    // Clicking 5 pixels inside a section at half the header's height hits that column's section,
    // not its border.
    auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    struct TCase {
        int Column;
        QStringList Tans;
    };
    const TCase cases[] = {
        {3, {"100000", "900000", "500000"}}, // date
        {4, {"100000", "500000", "900000"}}, // amount
        {5, {"500000", "900000", "100000"}}, // purpose, without regard to case
        {1, {"900000", "100000", "500000"}}, // TAN: by position, not by text
        {2, {"900000", "100000", "500000"}}, {0, {"900000", "100000", "500000"}},
    };
    // Each click must switch the sort column, reorder the rows, keep the indicator ascending and
    // move the focus with the TAN "500000" rather than with the row number.
    for (const TCase& c : cases) {
        click(c.Column);
        QCOMPARE(f.Model().SortColumn(), c.Column);
        QCOMPARE(f.Column(1), c.Tans);
        QCOMPARE(f.Model().Text(f.FocusedRow(), 1), QStringLiteral("500000"));
        QCOMPARE(header->sortIndicatorSection(), c.Column);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    }
    // Clicking again keeps ascending order.
    click(3);
    // A second click on the same column would normally flip the order; here the rows stay
    // ascending.
    click(3);
    QCOMPARE(f.Column(1), (QStringList{"100000", "900000", "500000"}));
}

void TestTanList::ticking() {
    // Kind 1 with one dated TAN carrying an amount and a purpose, and one bare TAN.
    TFixture f(1, 0, {{"111111", false, Day(2026, 3, 5), 7, "Miete"}, {"222222"}});
    const QModelIndex box = f.Model().index(0, 0);
    QVERIFY(f.Model().flags(box) & Qt::ItemIsUserCheckable);
    // Taking the count before the tick shows that the tick itself sends CountsChanged.
    const int refreshed = f.TreeRefreshed;
    // Ticking through the model sets the stored TAN's flag directly and marks the collection
    // modified.
    QVERIFY(f.Model().setData(box, Qt::Checked, Qt::CheckStateRole));
    TTan& tan = *f.List().Items(0);
    QVERIFY(tan.Used());
    QVERIFY(f.Host.Keys().Modified());
    // One of two TANs is now used, so both the used and the left-over counts read 1.
    QCOMPARE(f.Info(1), QStringLiteral("1"));
    QCOMPARE(f.Info(2), QStringLiteral("1"));
    QVERIFY(f.TreeRefreshed > refreshed);
    QVERIFY(f.Model().index(0, 1).data(Qt::FontRole).value<QFont>().strikeOut());
    // Only the flag changes.
    QCOMPARE(tan.Date(), Day(2026, 3, 5));
    QCOMPARE(tan.Amount(), 7.0);
    QCOMPARE(FromAnsi(tan.Description()), QStringLiteral("Miete"));
    // A pressed (intermediate) state changes nothing.
    QVERIFY(!f.Model().setData(box, Qt::PartiallyChecked, Qt::CheckStateRole));
    QVERIFY(tan.Used());
    // Unticking returns true and clears the flag again, bringing the used count back to 0.
    QVERIFY(f.Model().setData(box, Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!tan.Used());
    QCOMPARE(f.Info(1), QStringLiteral("0"));
}

void TestTanList::deleteFocus() {
    // Storage order is 100000 to 400000, while the date order differs from it.
    TFixture f(0, 0,
               {{"100000", false, Day(2026, 5, 1)},
                {"200000", false, Day(2026, 1, 1)},
                {"300000", false, Day(2026, 3, 1)},
                {"400000", false, Day(2026, 2, 1)}});
    // With no row focused the first row in view order goes.
    f.Model().SetSortColumn(3); // 200000, 400000, 300000, 100000
    // No row is current before any focus is set.
    QCOMPARE(f.FocusedRow(), -1);
    // With no focused row, Delete removes the first row in view order (200000), and the new first
    // row takes the focus.
    f.Key(Qt::Key_Delete);
    QCOMPARE(f.Column(1), (QStringList{"400000", "300000", "100000"}));
    QCOMPARE(f.Model().Text(f.FocusedRow(), 1), QStringLiteral("400000"));
    // In the date order the following row takes the focus, and the rows still
    // refer to the right TANs (their positions moved down).
    f.Focus(1);
    // Row 1 in date order is 300000; after it goes, 100000 moves into that row and keeps the
    // focus.
    f.Pane->DeleteTan();
    QCOMPARE(f.Column(1), (QStringList{"400000", "100000"}));
    QCOMPARE(f.Model().Text(f.FocusedRow(), 1), QStringLiteral("100000"));
    // Column 0 shows storage position plus one: storage is now 100000, 400000, while the date view
    // puts 400000 (February) before 100000 (May), so "2", "1".
    QCOMPARE(f.Column(0), (QStringList{"2", "1"}));
    // Position maps a view row back to a storage index, here view row 0 to index 1.
    QCOMPARE(FromAnsi(f.List().Items(f.Model().Position(0))->Tan()), QStringLiteral("400000"));
    // The last row gives the focus to the one before it.
    f.Pane->DeleteTan();
    QCOMPARE(f.Column(1), (QStringList{"400000"}));
    QCOMPARE(f.FocusedRow(), 0);
    QCOMPARE(f.List().Count(), 1);
    QVERIFY(f.Host.Keys().Modified());
    QCOMPARE(f.Info(0), QStringLiteral("1"));
}

void TestTanList::newAndEditTan() {
    // Kind 1 with one TAN, so the new TAN takes storage index 1.
    TFixture f(1, 0, {{"111111"}});
    // The TAN dialog is expected to offer this host currency as its default.
    f.Host.Currency = "CHF";
    // Insert creates a TAN; its row joins the view, focused.
    WithTanDialog(
        [](TwTanProperties& d) {
            QCOMPARE(d.cbCurrency->currentText(), QStringLiteral("CHF"));
            // Of "2a2b2222", the letters are expected to be dropped, leaving the six digits 222222
            // that the list's TanLength of 6 allows.
            QTest::keyClicks(d.edTan, "2a2b2222");
            QTest::keyClicks(d.edBen, "456");
            d.btOk->click();
        },
        [&] { f.Key(Qt::Key_Insert); });
    QCOMPARE(f.List().Count(), 2);
    QCOMPARE(FromAnsi(f.List().Items(1)->Tan()), QStringLiteral("222222"));
    QCOMPARE(FromAnsi(f.List().Items(1)->Ben()), QStringLiteral("456"));
    QCOMPARE(f.Column(1), (QStringList{"111111", "222222"}));
    // The new TAN's row is appended at the end of the view and becomes current.
    QCOMPARE(f.FocusedRow(), 1);
    QCOMPARE(f.Info(0), QStringLiteral("2"));

    // Enter edits the focused TAN; checking "Verbraucht" ticks the row.
    WithTanDialog(
        [](TwTanProperties& d) {
            QCOMPARE(d.edTan->text(), QStringLiteral("222222"));
            d.cbUsed->click();
            d.btOk->click();
        },
        [&] { f.Key(Qt::Key_Return); });
    // Ticking "Verbraucht" in the dialog sets the flag, which the check box and the used count
    // then show.
    QVERIFY(f.List().Items(1)->Used());
    QCOMPARE(f.Model().index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(f.Info(1), QStringLiteral("1"));

    // Cancel changes nothing.
    f.Host.Keys().SetModified(false);
    // Resetting the flag first makes the check below show that cancelling wrote nothing.
    WithTanDialog(
        [](TwTanProperties& d) {
            d.edDescription->setText("Miete");
            d.btCancel->click();
        },
        [&] { f.Pane->EditTan(); });
    QVERIFY(!f.Host.Keys().Modified());
    QCOMPARE(FromAnsi(f.List().Items(1)->Description()), QString());
}

void TestTanList::appendTans() {
    // Kind 0 with one six-digit TAN.
    TFixture f(0, 0, {{"111111"}});
    bool seen = false;
    // The zero timer fires inside the bulk dialog's modal loop, once it is the active modal
    // widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TwTanListBulkEdit*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seen = true;
        // Twelve digits typed at once are expected to become two six-digit TANs appended in order.
        QTest::keyClicks(dialog->edTan, "222222333333");
        dialog->btOk->click();
    });
    f.Pane->AppendTans();
    QVERIFY(seen);
    QCOMPARE(f.Column(1), (QStringList{"111111", "222222", "333333"}));
    QCOMPARE(f.Info(0), QStringLiteral("3"));
}

void TestTanList::nextTan_data() {
    // Each row sets the list kind, which of the five TANs are used, the index typed, the storage
    // position whose dialog should appear, the expected message and whether the list is passed in.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<bool>>("used");
    QTest::addColumn<int>("index");            // typed into the index prompt; 0: cancelled
    QTest::addColumn<int>("expectedPosition"); // -1: no TAN dialog
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("given"); // the list is given (the strip's): no list choice
    const QList<bool> fresh{false, false, false, false, false};
    // Kind 0 with positions 0 and 1 used: the first unused TAN is at position 2, found without an
    // index prompt.
    QTest::newRow("first unused") << 0 << QList<bool>{true, true, false, false, false} << 0 << 2 << QString()
                                  << false;
    QTest::newRow("first unused, list given")
        << 0 << QList<bool>{true, true, false, false, false} << 0 << 2 << QString() << true;
    // With FirstIndex 100, index 104 maps to position 104 - 100 = 4.
    QTest::newRow("index 104, list given") << 2 << fresh << 104 << 4 << QString() << true;
    // Kind 1 with every TAN used: neither a TAN dialog nor any message box after the list choice
    // is expected.
    QTest::newRow("all used") << 1 << QList<bool>{true, true, true, true, true} << 0 << -1 << QString()
                              << false;
    QTest::newRow("index 102") << 2 << fresh << 102 << 2 << QString() << false;
    QTest::newRow("index 104") << 2 << fresh << 104 << 4 << QString() << false;
    // Index 105 lies past the five TANs numbered 100 to 104, so a not-found message is expected.
    QTest::newRow("index 105") << 2 << fresh << 105 << -1
                               << QStringLiteral("Eine TAN mit Index 105 existiert nicht.") << false;
    // Index 99 lies below the first index, yet no message box is expected, only no TAN dialog.
    QTest::newRow("index 99") << 2 << fresh << 99 << -1 << QString() << false;
    QTest::newRow("index cancelled") << 2 << fresh << 0 << -1 << QString() << false;
}

void TestTanList::nextTan() {
    QFETCH(int, kind);
    QFETCH(QList<bool>, used);
    QFETCH(int, index);
    QFETCH(int, expectedPosition);
    QFETCH(QString, message);
    QFETCH(bool, given);
    // FirstIndex 100 lets the indices 100 to 104 refer to positions 0 to 4.
    TFixture f(static_cast<unsigned char>(kind), 100,
               {{"100000", used[0]},
                {"100001", used[1]},
                {"100002", used[2]},
                {"100003", used[3]},
                {"100004", used[4]}});
    // The TAN dialog, if one comes, is confirmed without typing.
    int shownPosition = -1;
    QTimer watcher;
    // The dialog's TAN text is matched against the stored TANs to learn which position it shows;
    // the dialog must already be ticked used, keep its TAN read-only, carry today's date and put
    // the focus on the amount.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<TwTanProperties*>(QApplication::activeModalWidget())) {
            for (int i = 0; i < f.List().Count(); ++i)
                if (FromAnsi(f.List().Items(i)->Tan()) == dialog->edTan->text())
                    shownPosition = i;
            QVERIFY(dialog->cbUsed->isChecked());
            QVERIFY(dialog->edTan->isReadOnly());
            QCOMPARE(dialog->edDate->AsDate(), DateToDayNumber(QDate::currentDate()));
            QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(dialog->edAmount));
            dialog->btOk->click();
        }
    });
    watcher.start(10);
    // The list choice (preselected on the focused list), then the index prompt.
    TDialogScript boxes;
    if (!given)
        boxes.Button(mrOk);
    if (kind == 2) {
        if (index > 0)
            boxes.Parameter(QString::number(index));
        else
            boxes.Button(mrCancel);
    }
    if (!message.isEmpty())
        boxes.Button(mrOk);
    // Passing 0 hands the pane list 0 directly; -1 makes it ask for the list first.
    f.Pane->GetNextTan(given ? 0 : -1);
    // Stopping the watcher keeps it from firing during the checks below.
    watcher.stop();
    QCOMPARE(boxes.Unexpected, 0);
    QVERIFY(boxes.Done());
    QCOMPARE(shownPosition, expectedPosition);
    if (!message.isEmpty()) {
        QCOMPARE(boxes.Headlines.last(), QStringLiteral("TAN nicht gefunden"));
        QCOMPARE(boxes.Texts.last(), message);
    }
    // A taken TAN is used, dated today and marks the collection modified; any other outcome,
    // including cancel and not found, leaves it unmodified.
    if (expectedPosition >= 0) {
        QVERIFY(f.List().Items(expectedPosition)->Used());
        QCOMPARE(f.List().Items(expectedPosition)->Date(), DateToDayNumber(QDate::currentDate()));
        QVERIFY(f.Host.Keys().Modified());
        // The focused list is filled again: its row shows the TAN used.
        QCOMPARE(f.Model().index(expectedPosition, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    } else {
        QVERIFY(!f.Host.Keys().Modified());
    }
}

void TestTanList::newAndDeleteTanList() {
    // Kind 0 with one TAN, the list named "Girokonto" as the confirmation text expects.
    TFixture f(0, 0, {{"111111"}});
    TDialogScript boxes;
    // The first deletion is answered No and keeps the list; the second is answered Yes.
    boxes.Button(mrNo).Button(mrYes);
    f.Pane->DeleteTanList();
    QCOMPARE(f.Host.Keys().TanLists().Count(), 1);
    QCOMPARE(boxes.Texts.value(0),
             QStringLiteral("Wollen Sie die TAN-Liste \"Girokonto\" wirklich löschen?"));
    QCOMPARE(boxes.Headlines.value(0), QStringLiteral("TAN-Liste löschen"));
    f.Pane->DeleteTanList();
    QCOMPARE(f.Host.Keys().TanLists().Count(), 0);
    QVERIFY(f.Host.Keys().Modified());
    // The pane reports the deletion once and its model is left empty.
    QCOMPARE(f.TanListsDeleted, 1);
    QCOMPARE(f.Model().rowCount(), 0);
}

void TestTanList::readOnly() {
    TFixture f(0, 0, {{"111111"}, {"222222"}});
    f.SetReadOnly();
    f.Focus(0);
    // Closes any modal window that might still open, so the test cannot hang while the keys below
    // are pressed.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    f.Key(Qt::Key_Return);
    f.Key(Qt::Key_Insert);
    f.Key(Qt::Key_Delete);
    // A double-click on the TAN cell of row 0 is one more way to try an edit.
    const QRect cell = f.Pane->View()->visualRect(f.Model().index(0, 1));
    QTest::mouseDClick(f.Pane->View()->viewport(), Qt::LeftButton, {}, cell.center());
    // The check box cannot be ticked either.
    QVERIFY(!(f.Model().flags(f.Model().index(0, 0)) & Qt::ItemIsUserCheckable));
    QVERIFY(!f.Model().setData(f.Model().index(0, 0), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(f.List().Count(), 2);
    QVERIFY(!f.List().Items(0)->Used());
    QVERIFY(!f.Host.Keys().Modified());
}

void TestTanList::windowCommands() {
    // Runs the real main window rather than the fake host.
    TWindowFixture fixture;
    auto window = OpenTanFile(fixture);
    auto* pane = window->findChild<TTanListPane*>();
    QCOMPARE(window->InfoPage(), 2);
    QCOMPARE(window->HeaderCaption(), QStringLiteral("Giro"));
    QCOMPARE(pane->Model().rowCount(), 3);
    // The per-TAN commands, the list commands and the info panel toggle; all of them must be
    // enabled once a TAN list is selected.
    const char* const tanCommands[] = {"acNewTanList", "acEditTanList", "acDeleteTanList",
                                       "acGetNextTan", "acNewTan",      "acEditTan",
                                       "acDeleteTan",  "acAppendTans",  "acViewTanListInfos"};
    for (const char* name : tanCommands)
        QVERIFY2(window->Action(name)->isEnabled(), name);
    // The close button of the properties panel hides it through its command.
    auto* panel = window->findChild<THeaderPanel*>("hpTanList");
    // Clicking the panel's right button hides the info and unchecks the command, and triggering
    // the command shows it again.
    panel->RightButton()->click();
    QVERIFY(!pane->InfoVisible());
    QVERIFY(!window->Action("acViewTanListInfos")->isChecked());
    window->Action("acViewTanListInfos")->trigger();
    QVERIFY(pane->InfoVisible());
    // Read-only: every command but the properties panel's goes.
    window->SetReadOnly(true);
    // Only acViewTanListInfos stays enabled while read-only.
    for (const char* name : tanCommands)
        QCOMPARE(window->Action(name)->isEnabled(), QByteArray(name) == "acViewTanListInfos");
    window->SetReadOnly(false); // reads the file again
    // Reading the file again loses the selection, so the list is picked again.
    SelectTanList(*window);
    // An empty list has no TAN to edit or delete.
    for (int i = 0; i < 3; ++i)
        window->Action("acDeleteTan")->trigger();
    // The three deletes remove all three TANs from the file; edit and delete then lose their
    // subject while New stays available.
    QCOMPARE(pane->Model().rowCount(), 0);
    QVERIFY(!window->Action("acEditTan")->isEnabled());
    QVERIFY(!window->Action("acDeleteTan")->isEnabled());
    QVERIFY(window->Action("acNewTan")->isEnabled());
}

void TestTanList::nextTanSavedAndReloaded() {
    TWindowFixture fixture;
    // The saved file is checked by loading it through TSecretList below.
    fixture.KeepOldFormat();
    auto window = OpenTanFile(fixture);
    auto* pane = window->findChild<TTanListPane*>();
    // Ticking the first TAN makes 222222 the next unused one.
    pane->Model().setData(pane->Model().index(0, 0), Qt::Checked, Qt::CheckStateRole);
    TDialogScript boxes;
    // One OK answers the box headed "Nächste TAN", the only box expected before the TAN dialog.
    boxes.Button(mrOk);
    WithTanDialog(
        [](TwTanProperties& d) {
            QCOMPARE(d.edTan->text(), QStringLiteral("222222"));
            // With German settings "19,99" is read as the amount 19.99.
            d.edAmount->setText("19,99");
            d.edDescription->setText("Strom");
            d.btOk->click();
        },
        [&] { window->Action("acGetNextTan")->trigger(); });
    QCOMPARE(boxes.Headlines, QStringList{"Nächste TAN"});
    QCOMPARE(pane->Model().index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(window->SaveFile());

    TSecretList reloaded;
    // A separate collection loads the saved file with the same password, so the values checked
    // come from the file and not from the window's memory.
    QCOMPARE(reloaded.LoadFromFile(QFile::encodeName(window->FileName()).toStdString(), "geheim1"), lrLoaded);
    const TTan& tan = *reloaded.TanLists().Items(0)->Items(1);
    QVERIFY(tan.Used());
    QCOMPARE(tan.Date(), DateToDayNumber(QDate::currentDate()));
    QCOMPARE(tan.Amount(), 19.99);
    QCOMPARE(FromAnsi(tan.Description()), QStringLiteral("Strom"));
    // The third TAN must come back unused, since only the second was taken.
    QVERIFY(!reloaded.TanLists().Items(0)->Items(2)->Used());
}

QTEST_MAIN(TestTanList)
#include "test_tanlist.moc"
