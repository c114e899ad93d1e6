/*
 * Exercises TKeyListPane over a TFakeHost that stands in for the main window: sorting, filtering,
 * preview, incremental search, editing and deleting, clipboard commands, URL opening, dragging and
 * printing. TFixture fills the host's key list, puts the pane into a plain QWidget and registers
 * host actions that call the pane's methods. Keys and double clicks in the view thus reach the
 * same methods a menu would. A QAbstractItemModelTester watches the pane's model throughout and
 * fails the test on any inconsistent model signal. Modal key dialogs are scripted with
 * WhenKeyDialogShown, and clocks, printing and URL opening go through replaceable hooks.
 */
#include "fake_host.h"
#include "tl_utils.h"
#include "tr_cattree.h"
#include "tr_codepage.h"
#include "tr_docview.h"
#include "tr_htmlview.h"
#include "tr_key.h"
#include "tr_keylist.h"
#include "tr_otpview.h"
#include "tr_pages.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// One key for the fixture. Created is a day number, with 0 for no date. Category is 0 for unfiled
// and 1 to 3 for the categories in the order the fixture lists them.
struct TKeyData {
    const char* Description;
    const char* Login;
    const char* Reference;
    double Created;
    int Category;
};

// A window with the key list pane over a fake main window whose commands run
// the pane's operations.
struct TFixture {
    TFakeHost Host;
    // Handed to the pane, which copies through it. The tests then call ClearClipboardSecret and
    // LastCopied on it directly.
    TClipboardSecret Clipboard;
    QWidget Window;
    std::unique_ptr<TKeyListPane> Pane;
    // Built after the pane so it can watch the pane's model from the start.
    std::unique_ptr<QAbstractItemModelTester> Tester;

    explicit TFixture(std::initializer_list<TKeyData> keys = {}) {
        Host.Keys().Categories() = {"Bank", "Auto", "Zugang"};
        for (const TKeyData& data : keys) {
            // AddKey returns the new key's index, so keys sit in the list in the order given.
            const int index = Host.AddKey(data.Description, data.Login, data.Category);
            TSecret* key = Host.Keys().Items(index);
            key->SetReference(data.Reference);
            key->SetCreationDate(data.Created);
        }
        // Clears the flag the setup raised, so Modified() later reflects only the pane's own
        // actions.
        Host.Keys().SetModified(false);
        // Set before the pane exists.
        Host.Owner = &Window;
        Pane = std::make_unique<TKeyListPane>(Host, Clipboard, &Window);
        TKeyListPane* pane = Pane.get();
        // The view's keys trigger these actions: Return edits, Insert adds, Delete deletes, as the
        // keyboard tests below rely on.
        Host.AddAction("acEditKey", [pane] { pane->EditSelectedKey(); });
        Host.AddAction("acNewKey", [pane] { pane->AddKey(); });
        Host.AddAction("acDeleteKey", [pane] { pane->DeleteSelectedKey(); });
        Host.AddAction("acCopyUser", [pane] { pane->CopyUser(); });
        Host.AddAction("acCopyPassword", [pane] { pane->CopyPassword(); });
        Host.AddAction("acGoto", [pane] { pane->GotoURL(); });
        Host.AddAction("acFilterKeyList", [pane] { pane->FilterKeyList(); });
        Host.AddAction("acFilterKeyClear", [pane] { pane->FilterKeyClear(); });
        // The sort actions get no handler. The pane only sets their checked state, which
        // SortCommandsFollowTheSortColumn reads.
        for (const TSortCommand& command : kSortCommands)
            Host.AddAction(command.Name);
        Tester = std::make_unique<QAbstractItemModelTester>(
            &Pane->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Gives the view room for columns and rows; ColumnsFillTheRowAndFit widens both again.
        Window.resize(700, 500);
        Pane->resize(700, 500);
        Window.show();
    }

    // Sets the host's read-only flag and disables the three editing actions, so keys in the view
    // reach only disabled actions.
    void SetReadOnly() {
        Host.SetReadOnly(true);
        for (const char* name : {"acEditKey", "acNewKey", "acDeleteKey"})
            Host.Action(name)->setEnabled(false);
    }

    // Descriptions of the rows, in row order.
    QStringList Rows() const {
        // Column 0 of the model is the description, so this is the visible order of the keys.
        QStringList rows;
        const TKeyListModel& model = Pane->Model();
        for (int row = 0; row < model.rowCount(); ++row)
            rows << model.index(row, 0).data().toString();
        return rows;
    }
    TKeyListView* View() const { return Pane->View(); }
    QLineEdit* FilterText() const { return Pane->findChild<QLineEdit*>("tiFilterText"); }
};

// Converts a calendar date to the day number keys store.
double Day(int year, int month, int day) {
    return EncodeDate(year, month, day);
}

// Runs the script on the key dialog once it is shown modally.
void WhenKeyDialogShown(std::function<void(TwKeyProperties&)> script) {
    // Same as in the key dialog tests: the script runs inside the modal loop, and a dialog the
    // script left open is rejected.
    QTimer::singleShot(0, [script] {
        auto* dialog = qobject_cast<TwKeyProperties*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        script(*dialog);
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
}

} // namespace

// Qt Test slots; each *_data slot supplies the rows its partner reads with QFETCH.
class TestKeyList : public QObject {
    Q_OBJECT
private slots:
    void SortsByColumn_data();
    void SortsByColumn();
    void SortIsStable();
    void SortByLongSharedBeginnings();
    void FilterUpperCasesLikeTheCodePage();
    void SortCommandsFollowTheSortColumn();
    void Filters_data();
    void Filters();
    void FilterBarRunsTheFilter();
    void ReadsFieldsUnderAnyMasterPassword_data();
    void ReadsFieldsUnderAnyMasterPassword();
    void CaptionAndPreview();
    void IncrementalSearch();
    void RemovingRowsKeepsFocusAndIndexes();
    void EditingMovesKeyOutOfCategory();
    void AddedKeyIsSortedInUnselected();
    void KeysInReadOnlyMode();
    void DoubleClickAction_data();
    void DoubleClickAction();
    void ClipboardSecret();
    void ColumnsFillTheRowAndFit();
    void OneTimeCodeInPreviewAndClipboard();
    void GotoURL_data();
    void GotoURL();
    void PrintKeyAsksFirst();
    void DragCarriesKeysOfThisList();
    void PrintsTheKeyPageToPdf();
};

// Columns used: 0 description, 1 login, 3 reference, 5 created, and -1 for no sort. Comparison
// ignores case and goes by byte, so "_" sorts after Z and Ä after both. The login rows a, B, _, ä
// are ordered that way. References compare as text: "1" < "2" < "30" < "9".
void TestKeyList::SortsByColumn_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("description, umlaut after Z") << 0 << QStringList{"Auto", "bank", "zoo", "Ärzte"};
    QTest::newRow("login, case of A-Z ignored") << 1 << QStringList{"bank", "Auto", "zoo", "Ärzte"};
    QTest::newRow("reference") << 3 << QStringList{"Ärzte", "zoo", "bank", "Auto"};
    QTest::newRow("created, no date last") << 5 << QStringList{"Auto", "bank", "zoo", "Ärzte"};
    QTest::newRow("no sort column keeps the collection's order")
        << -1 << QStringList{"bank", "Auto", "Ärzte", "zoo"};
}

void TestKeyList::SortsByColumn() {
    QFETCH(int, column);
    QFETCH(QStringList, expected);
    // Key texts are single bytes; \xC4 shows as Ä in the rows read back.
    TFixture f({{"bank", "a", "30", Day(2010, 2, 1), 1},
                {"Auto", "B", "9", Day(2010, 1, 15), 1},
                {"\xC4rzte", "\xE4", "1", 0, 2},
                {"zoo", "_", "2", Day(2010, 2, 1), 0}});
    // The sort column is set before the fill, so ShowKeys sorts as it fills.
    f.Pane->SetSortColumn(column);
    f.Pane->ShowKeys(-1);
    QCOMPARE(f.Rows(), expected);
    // Changing the column sorts the rows already shown.
    f.Pane->SetSortColumn(0);
    f.Pane->SetSortColumn(column);
    const QStringList unsorted{"Auto", "bank", "zoo", "Ärzte"};
    QCOMPARE(f.Rows(), column < 0 ? unsorted : expected);
}

// Under column 6 no key has an expiry date, so all four compare equal. Under column 5 only "a" has
// a date and sorts first. In both cases a stable sort leaves the remaining keys in the description
// order from before.
void TestKeyList::SortIsStable() {
    TFixture f(
        {{"b", "", "", 0, 0}, {"a", "", "", Day(2020, 1, 1), 0}, {"c", "", "", 0, 0}, {"d", "", "", 0, 0}});
    f.Pane->ShowKeys(-1);
    QCOMPARE(f.Rows(), (QStringList{"a", "b", "c", "d"}));
    // Equal dates: the order before (by description) stays.
    f.Pane->SetSortColumn(6);
    QCOMPARE(f.Rows(), (QStringList{"a", "b", "c", "d"}));
    f.Pane->SetSortColumn(5);
    QCOMPARE(f.Rows(), (QStringList{"a", "b", "c", "d"}));
    // A refill sorted by date gives the same order as re-sorting the shown rows.
    f.Pane->ShowKeys(-1);
    QCOMPARE(f.Rows(), (QStringList{"a", "b", "c", "d"}));
    QCOMPARE(f.Pane->Model().index(0, 5).data().toString(), QString("01.01.2020"));
    // Keys with no date show an empty cell.
    QCOMPARE(f.Pane->Model().index(1, 5).data().toString(), QString());
}

// The requested column is kept if valid, and out-of-range values are clamped. For example, 9
// becomes 6 and -4 becomes -1. Column 3 is valid but has no sort command, so no action is checked,
// while for the others exactly the matching command is checked.
void TestKeyList::SortCommandsFollowTheSortColumn() {
    TFixture f({{"a", "", "", 0, 0}});
    struct TCase {
        int column;
        int sortColumn;
        const char* checked;
    };
    for (const TCase& c : {TCase{4, 4, "acSortURL"}, TCase{3, 3, nullptr}, TCase{6, 6, "acSortExpiration"},
                           TCase{5, 5, "acSortCreation"}, TCase{9, 6, "acSortExpiration"},
                           TCase{-4, -1, nullptr}, TCase{0, 0, "acSortDescription"}}) {
        f.Pane->SetSortColumn(c.column);
        QCOMPARE(f.Pane->SortColumn(), c.sortColumn);
        for (const TSortCommand& command : kSortCommands)
            QCOMPARE(f.Host.Action(command.Name)->isChecked(),
                     c.checked && QString(c.checked) == command.Name);
    }
    // A click on a column header sorts by that column.
    QHeaderView* header = f.View()->header();
    // Five pixels into section 3 of the header, at half its height.
    const QPoint place(header->sectionViewportPosition(3) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, place);
    QCOMPARE(f.Pane->SortColumn(), 3);
    QCOMPARE(header->sortIndicatorSection(), 3);
}

// Fields is a bit mask of the key fields searched, and the text is found anywhere in them, in any
// case. With mask 0 the text is ignored and every key of the category shows. Category -1 means all
// keys, 0 unfiled ones. A character the key file cannot hold matches nothing.
void TestKeyList::Filters_data() {
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fields");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("description only") << -1 << "ban" << int(ffDescription) << QStringList{"Bank", "Urbane"};
    QTest::newRow("login") << -1 << "ban" << int(ffLogin) << QStringList{"Post"};
    QTest::newRow("login or remarks") << -1 << "BAN" << (ffLogin | ffRemarks) << QStringList{"Post", "Zug"};
    QTest::newRow("umlaut in any case") << -1 << "ärz" << int(ffDescription) << QStringList{"Ärzte"};
    QTest::newRow("no fields: everything")
        << -1 << "ban" << 0 << QStringList{"Bank", "Post", "Urbane", "Zug", "Ärzte"};
    QTest::newRow("no text: the category") << 1 << "" << int(ffDescription) << QStringList{"Bank", "Post"};
    QTest::newRow("category and text") << 1 << "ban" << int(ffDescription) << QStringList{"Bank"};
    QTest::newRow("not filed") << 0 << "" << 0 << QStringList{"Urbane", "Ärzte"};
    QTest::newRow("text the key file cannot hold")
        << -1 << QString(QChar(0x4E2D)) << int(ffDescription) << QStringList{};
}

void TestKeyList::Filters() {
    QFETCH(int, category);
    QFETCH(QString, text);
    QFETCH(int, fields);
    QFETCH(QStringList, expected);
    TFixture f({{"Bank", "max", "", 0, 1},
                {"Post", "bank", "", 0, 1},
                {"Urbane", "", "", 0, 0},
                {"Zug", "", "", 0, 2},
                {"\xC4rzte", "", "", 0, 0}});
    // Index 3 is "Zug", the fourth key added. Its remarks contain "ban" inside "Urbanek".
    f.Host.Keys().Items(3)->SetRemarks("Bahnhof Urbanek");
    f.Pane->FillKeyList(category, text, fields);
    QCOMPARE(f.Rows(), expected);
    // The category given is kept as the pane's current category.
    QCOMPARE(f.Pane->CurrentCategory(), category);
}

// Typing in the filter bar refilters at once, using the description mask a fresh pane starts with.
// Toggling a field only changes the mask until the next filter run. The clear button empties the
// text but keeps category 1 and the mask; both keys of category 1 show again.
void TestKeyList::FilterBarRunsTheFilter() {
    TFixture f({{"Bank", "max", "", 0, 1}, {"Post", "bank", "", 0, 1}, {"Zug", "", "", 0, 2}});
    f.Pane->ShowKeys(1);
    QCOMPARE(f.Pane->FilterMask(), int(ffDescription));
    QTest::keyClicks(f.FilterText(), "ban");
    QCOMPARE(f.Rows(), QStringList{"Bank"});
    // Checking a field only toggles it; the next filter run uses it.
    f.Pane->findChild<QAction*>("tiFilterLogin")->trigger();
    QCOMPARE(f.Rows(), QStringList{"Bank"});
    QCOMPARE(f.Pane->FilterMask(), ffDescription | ffLogin);
    f.Pane->FilterKeyList();
    QCOMPARE(f.Rows(), (QStringList{"Bank", "Post"}));
    f.Pane->findChild<QToolButton*>("tiFilterKeyClear")->click();
    QCOMPARE(f.FilterText()->text(), QString());
    QCOMPARE(f.Rows(), (QStringList{"Bank", "Post"}));
    QCOMPARE(f.Pane->CurrentCategory(), 1);
    QCOMPARE(f.Pane->FilterMask(), ffDescription | ffLogin);
    QCOMPARE(f.Pane->findChild<QToolButton*>("tiFilterKeyClear")->text(), QString("Einschränkung aufheben"));
}

void TestKeyList::ReadsFieldsUnderAnyMasterPassword_data() {
    QTest::addColumn<QString>("master");
    QTest::newRow("none: fields held in the clear") << "";
    QTest::newRow("one character: still in the clear") << "x";
    QTest::newRow("two characters") << "ab";
    QTest::newRow("forty characters") << QString(40, 'M');
}

// The master password is set after the keys are filled; filtering and sorting must see the same
// fields under each one. "bank" finds Bank by description, auto by login and Zug by its remarks,
// where "Bankfach" follows 300 'r'. Searching "fach   " finds nothing, although those characters
// end the remarks.
void TestKeyList::ReadsFieldsUnderAnyMasterPassword() {
    QFETCH(QString, master);
    TFixture f({{"Bank", "x", "", Day(2011, 1, 1), 1},
                {"auto", "bank", "", Day(2010, 1, 1), 1},
                {"Zug", "", "", 0, 2}});
    f.Host.Keys().Items(2)->SetRemarks(std::string(300, 'r') + " Bankfach   ");
    f.Host.Keys().SetMasterPassword(master.toStdString());
    f.Pane->FillKeyList(-1, "bank", ffLogin | ffDescription | ffRemarks);
    QCOMPARE(f.Rows(), (QStringList{"auto", "Bank", "Zug"}));
    f.Pane->FillKeyList(-1, "fach   ", ffRemarks);
    QCOMPARE(f.Rows(), QStringList{});
    // By creation date: auto (2010) before Bank (2011), with Zug last for having no date.
    f.Pane->SetSortColumn(5);
    f.Pane->ShowKeys(-1);
    QCOMPARE(f.Rows(), (QStringList{"auto", "Bank", "Zug"}));
    f.Pane->SetSortColumn(1);
    // By login: Zug's empty login first, then "bank", then "x".
    QCOMPARE(f.Rows(), (QStringList{"Zug", "auto", "Bank"}));
}

// ShowKeys sets the host's caption: "Alle" for -1, "Nicht abgelegt" for 0, the category name
// otherwise. After showing 2, -5 shows "Auto" as well. Selecting a key fills the preview, and a
// refill clears it.
void TestKeyList::CaptionAndPreview() {
    TFixture f({{"Bank", "max", "", 0, 2}});
    f.Host.Keys().Items(0)->SetPassword("geheim1");
    f.Host.Keys().Items(0)->SetURL("bank.de");
    f.Host.Keys().Items(0)->SetRemarks("Zeile 1\r\nZeile 2");
    struct TCase {
        int category;
        const char* caption;
    };
    for (const TCase& c :
         {TCase{-1, "Alle"}, TCase{0, "Nicht abgelegt"}, TCase{2, "Auto"}, TCase{-5, "Auto"}}) {
        f.Pane->ShowKeys(c.category);
        QCOMPARE(f.Host.Caption, QString(c.caption));
    }
    f.Pane->SelectKey(0);
    QCOMPARE(f.Pane->findChild<QLineEdit*>("edPreviewLogin")->text(), QString("max"));
    auto* password = f.Pane->findChild<QLineEdit*>("edPreviewPassword");
    // Passwords stay masked until shown, with a mask that does not tell their length.
    QCOMPARE(password->displayText(), QString(kPasswordMask));
    QCOMPARE(f.Pane->Model().index(0, 2).data().toString(), QString(kPasswordMask));
    f.Pane->findChild<QToolButton*>("btShowPasswords")->click();
    QCOMPARE(password->displayText(), QString("geheim1"));
    QCOMPARE(f.Pane->Model().index(0, 2).data().toString(), QString("geheim1"));
    QCOMPARE(f.Pane->findChild<QLineEdit*>("edPreviewURL")->text(), QString("bank.de"));
    QCOMPARE(f.Pane->findChild<QPlainTextEdit*>("edInfo")->toPlainText(), QString("Zeile 1\nZeile 2"));
    f.Pane->ShowKeys(2);
    QCOMPARE(f.Pane->findChild<QLineEdit*>("edPreviewLogin")->text(), QString());
    QCOMPARE(f.Pane->findChild<QPlainTextEdit*>("edInfo")->toPlainText(), QString());
    // Nothing is selected after a fill, but the commands act on the first row.
    QCOMPARE(f.Pane->SelectedKeyIndex(), 0);
}

// Sorted by reference as text, the rows are c "1", d "12", b "120", a "31". From row 3, typing
// "12" lands on d, which is index 3 in list order. A fixed clock keeps the two keystrokes in one
// search. Advancing it past keyboardInputInterval makes "d" start a new search.
void TestKeyList::IncrementalSearch() {
    TFixture f({{"a", "", "31", Day(2010, 1, 1), 0},
                {"b", "", "120", Day(2010, 1, 2), 0},
                {"c", "", "1", Day(2010, 1, 3), 0},
                {"d", "", "12", Day(2010, 1, 4), 0}});
    f.Pane->SetSortColumn(3);
    f.Pane->ShowKeys(-1);
    QCOMPARE(f.Rows(), (QStringList{"c", "d", "b", "a"}));
    QDateTime now = QDateTime::currentDateTimeUtc();
    f.View()->SetClock([&now] { return now; });
    f.View()->setFocus();
    f.View()->setCurrentIndex(f.Pane->Model().index(3, 0));
    QTest::keyClicks(f.View(), "12");
    QCOMPARE(f.Pane->SelectedKeyIndex(), 3);
    // Sorted by a date every row matches: typing looks for no particular key.
    f.Pane->SetSortColumn(5);
    now = now.addMSecs(QApplication::keyboardInputInterval() + 1);
    f.View()->setCurrentIndex(f.Pane->Model().index(0, 0));
    QTest::keyClicks(f.View(), "d");
    // Under the date sort, typing "d" moves one row on to row 1 rather than to key d at row 3.
    QCOMPARE(f.View()->currentIndex().row(), 1);
}

// Deleting b (index 1) leaves a, c and d, with the current row on c. The list indexes after it
// move down, so c becomes index 1. Deleting the last row moves focus and selection to the row
// before it. Emptying the list leaves SelectedKeyIndex at -1, and a further delete must then do
// nothing.
void TestKeyList::RemovingRowsKeepsFocusAndIndexes() {
    TFixture f({{"a", "", "", 0, 0}, {"b", "", "", 0, 0}, {"c", "", "", 0, 0}, {"d", "", "", 0, 0}});
    f.Pane->ShowKeys(-1);
    f.Pane->SelectKey(1);
    f.Pane->DeleteSelectedKey();
    QCOMPARE(f.Host.Keys().Count(), 3);
    QVERIFY(f.Host.Keys().Modified());
    QCOMPARE(f.Rows(), (QStringList{"a", "c", "d"}));
    // The row after the deleted one, with the indexes that follow moved down.
    QCOMPARE(f.View()->currentIndex().row(), 1);
    QCOMPARE(f.Pane->SelectedKeyIndex(), 1);
    QCOMPARE(f.Host.Keys().Items(1)->Description(), std::string("c"));
    // Deleting the last row focuses the one before it.
    f.Pane->SelectKey(2);
    // Goes through the acDeleteKey action rather than calling the pane.
    QTest::keyClick(f.View(), Qt::Key_Delete);
    QCOMPARE(f.Rows(), (QStringList{"a", "c"}));
    QCOMPARE(f.View()->currentIndex().row(), 1);
    QVERIFY(f.View()->selectionModel()->isRowSelected(1, {}));
    QCOMPARE(f.Pane->SelectedKeyIndex(), 1);
    f.Pane->RemoveSelectedKey(true);
    f.Pane->RemoveSelectedKey(true);
    QCOMPARE(f.Host.Keys().Count(), 0);
    QCOMPARE(f.Pane->SelectedKeyIndex(), -1);
    f.Pane->DeleteSelectedKey();
}

// Return opens the key dialog through acEditKey. The key is moved to category 3 and renamed "z".
// With category 2 shown it leaves the list and the preview clears. With all keys shown it stays,
// sorted after b, still selected and previewed with the new login.
void TestKeyList::EditingMovesKeyOutOfCategory() {
    for (int shown : {2, -1}) {
        TFixture f({{"a", "", "", 0, 2}, {"b", "", "", 0, 2}});
        f.Pane->ShowKeys(shown);
        f.Pane->SelectKey(0);
        WhenKeyDialogShown([](TwKeyProperties& d) {
            d.cbCategory->setCurrentIndex(3);
            d.edLogin->setText("neu");
            d.edDescription->setText("z");
            d.btOk->click();
        });
        QTest::keyClick(f.View(), Qt::Key_Return);
        QCOMPARE(int(f.Host.Keys().Items(0)->Category()), 3);
        if (shown == 2) {
            QCOMPARE(f.Rows(), QStringList{"b"});
            QCOMPARE(f.Pane->findChild<QLineEdit*>("edPreviewLogin")->text(), QString());
        } else {
            // Still shown, sorted anew and previewed.
            QCOMPARE(f.Rows(), (QStringList{"b", "z"}));
            QCOMPARE(f.Pane->SelectedKeyIndex(), 0);
            QCOMPARE(f.Pane->findChild<QLineEdit*>("edPreviewLogin")->text(), QString("neu"));
        }
    }
}

// Trace: the upper-case key sorts between "…/a" and "…/abcdefghij1", since case is ignored and it
// is a prefix of the latter. "…15" falls between "…1" and "…2", and "ftp…" comes first because F
// precedes H.
void TestKeyList::SortByLongSharedBeginnings() {
    // Rows are told apart by the bytes after what all of them share; an added
    // key without that beginning must still land in its place.
    TFixture f({{"https://example.org/b", "", "", 0, 0},
                {"https://example.org/abcdefghij2", "", "", 0, 0},
                {"https://example.org/a", "", "", 0, 0},
                {"https://example.org/abcdefghij1", "", "", 0, 0},
                {"HTTPS://EXAMPLE.ORG/ABCDEFGHIJ", "", "", 0, 0},
                {"https://example.org/", "", "", 0, 0}});
    f.Pane->ShowKeys(-1);
    QCOMPARE(f.Rows(), (QStringList{"https://example.org/", "https://example.org/a", "HTTPS://EXAMPLE.ORG/ABCDEFGHIJ",
                                    "https://example.org/abcdefghij1", "https://example.org/abcdefghij2",
                                    "https://example.org/b"}));
    // Model().AddKey inserts a single key into the shown, sorted rows without a refill.
    f.Pane->Model().AddKey(f.Host.AddKey("https://example.org/abcdefghij15"));
    f.Pane->Model().AddKey(f.Host.AddKey("ftp.example.org"));
    f.Pane->Model().AddKey(f.Host.AddKey("https://example.org/abcdefghij0"));
    QCOMPARE(f.Rows(), (QStringList{"ftp.example.org", "https://example.org/", "https://example.org/a",
                                    "HTTPS://EXAMPLE.ORG/ABCDEFGHIJ", "https://example.org/abcdefghij0",
                                    "https://example.org/abcdefghij1", "https://example.org/abcdefghij15",
                                    "https://example.org/abcdefghij2", "https://example.org/b"}));
}

// Each held byte is b^0x5A and each stream byte 0x5A, and the expected output at position b is
// AnsiUpperChar(b). The whole buffer goes through one call and each byte through a one-byte call;
// both results must match.
void TestKeyList::FilterUpperCasesLikeTheCodePage() {
    // Every byte value, through the 16-byte path and through the one-byte path.
    const std::string stream(256, '\x5A');
    std::string held(256, '\0');
    for (int b = 0; b < 256; ++b)
        held[b] = static_cast<char>(b ^ 0x5A);
    std::string out(256, '\0');
    UnmaskUpper(held, stream.data(), out.data());
    for (int b = 0; b < 256; ++b) {
        char single = 0;
        UnmaskUpper(std::string_view(held).substr(b, 1), stream.data(), &single);
        // Compared as unsigned values so bytes above 127 show as 128 to 255 in a failure.
        QCOMPARE(int(static_cast<unsigned char>(out[b])), int(static_cast<unsigned char>(AnsiUpperChar(char(b)))));
        QCOMPARE(single, out[b]);
    }
}

// Insert opens the key dialog with category 0 preset, even though category 1 is shown. The new key
// "g" still lands sorted between a and m, and nothing is selected. The second part checks the
// presets the document view passes on from its category tree.
void TestKeyList::AddedKeyIsSortedInUnselected() {
    TFixture f({{"a", "", "", 0, 1}, {"m", "", "", 0, 1}});
    f.Pane->ShowKeys(1);
    int preset = -2;
    WhenKeyDialogShown([&](TwKeyProperties& d) {
        preset = d.cbCategory->currentIndex();
        d.edDescription->setText("g");
        d.btOk->click();
    });
    QTest::keyClick(f.View(), Qt::Key_Insert);
    QCOMPARE(preset, 0);
    QCOMPARE(f.Host.Keys().Count(), 3);
    // Added whatever category is shown; not selected.
    QCOMPARE(f.Rows(), (QStringList{"a", "g", "m"}));
    QVERIFY(f.View()->selectionModel()->selectedRows().isEmpty());

    // The document view presets the category of the tree's focused node;
    // "Alle" and the roots preset none.
    TDocumentView view(f.Host);
    view.CategoryTree()->BuildCategoryTree();
    for (const auto& [category, expected] : {std::pair{2, 2}, std::pair{-1, 0}, std::pair{0, 0}}) {
        view.ShowCategory(category);
        preset = -2;
        WhenKeyDialogShown([&](TwKeyProperties& d) {
            preset = d.cbCategory->currentIndex();
            d.btCancel->click();
        });
        view.AddKey();
        QCOMPARE(preset, expected);
    }
    view.CategoryTree()->SelectKeysRoot();
    WhenKeyDialogShown([&](TwKeyProperties& d) {
        preset = d.cbCategory->currentIndex();
        d.btCancel->click();
    });
    view.AddKey();
    QCOMPARE(preset, 0);
    // The cancelled dialogs added nothing.
    QCOMPARE(f.Rows().size(), 3);
}

// With the editing actions disabled, Return, Insert and Delete open no dialog and change nothing.
void TestKeyList::KeysInReadOnlyMode() {
    TFixture f({{"a", "", "", 0, 0}, {"b", "", "", 0, 0}});
    f.SetReadOnly();
    f.Pane->ShowKeys(-1);
    f.Pane->SelectKey(0);
    bool dialogShown = false;
    QTimer::singleShot(0, [&] {
        if (QApplication::activeModalWidget()) {
            dialogShown = true;
            QApplication::activeModalWidget()->close();
        }
    });
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Insert, Qt::Key_Delete})
        QTest::keyClick(f.View(), key);
    // Lets the queued timer run, so it can look for a modal window.
    QTest::qWait(10);
    QVERIFY(!dialogShown);
    QCOMPARE(f.Host.Keys().Count(), 2);
    QCOMPARE(f.Rows().size(), 2);
}

// The setting goes through DoubleClickActionFromSetting. 0 and 7 edit, 1 and 3 do nothing, 2 opens
// the key's URL. A read-only list does not edit but still opens the URL.
void TestKeyList::DoubleClickAction_data() {
    QTest::addColumn<int>("setting");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("edits");
    QTest::addColumn<bool>("opens");
    QTest::newRow("0 edits") << 0 << false << true << false;
    QTest::newRow("7 edits") << 7 << false << true << false;
    QTest::newRow("0 read-only does nothing") << 0 << true << false << false;
    QTest::newRow("1 nothing") << 1 << false << false << false;
    QTest::newRow("3 nothing") << 3 << false << false << false;
    QTest::newRow("2 opens the address") << 2 << false << false << true;
    QTest::newRow("2 opens it read-only too") << 2 << true << false << true;
}

void TestKeyList::DoubleClickAction() {
    QFETCH(int, setting);
    QFETCH(bool, readOnly);
    QFETCH(bool, edits);
    QFETCH(bool, opens);
    TFixture f({{"a", "", "", 0, 0}});
    f.Host.Keys().Items(0)->SetURL("www.example.org");
    if (readOnly)
        f.SetReadOnly();
    f.Host.DoubleClick = DoubleClickActionFromSetting(setting);
    f.Pane->ShowKeys(-1);
    QStringList opened;
    auto previous = SetUrlOpenHook([&](const QString& address) { opened << address; });
    bool dialogShown = false;
    QTimer::singleShot(0, [&] {
        // Counts any modal dialog; a dialog must appear only for the editing rows.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dialog->done(QDialog::Rejected);
        }
    });
    const QRect cell = f.View()->visualRect(f.Pane->Model().index(0, 0));
    QTest::mouseDClick(f.View()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::qWait(10);
    SetUrlOpenHook(previous);
    QCOMPARE(dialogShown, edits);
    QCOMPARE(opened, opens ? QStringList{"http://www.example.org"} : QStringList{});
}

// Each copy command puts its value on the clipboard with kPasswordManagerHint data "secret" and
// remembers it in LastCopied. ClearClipboardSecret replaces a copy that is still there with
// kClipboardPlaceholder. If another text has replaced it, that text is left alone. Either way the
// remembered value is forgotten, and with nothing copied the clipboard is not touched.
void TestKeyList::ClipboardSecret() {
    TFixture f({{"a", "max", "R-1", 0, 0}});
    f.Host.Keys().Items(0)->SetPassword("pa55");
    f.Pane->ShowKeys(-1);
    QClipboard* clipboard = QApplication::clipboard();

    // Nothing copied yet: the clipboard stays.
    clipboard->setText("fremd");
    f.Clipboard.ClearClipboardSecret();
    QCOMPARE(clipboard->text(), QString("fremd"));

    struct TCase {
        // A member function pointer, so the three copy commands share one loop.
        void (TKeyListPane::*copy)();
        const char* value;
    };
    for (const TCase& c : {TCase{&TKeyListPane::CopyUser, "max"}, TCase{&TKeyListPane::CopyPassword, "pa55"},
                           TCase{&TKeyListPane::CopyReference, "R-1"}}) {
        (f.Pane.get()->*c.copy)();
        QCOMPARE(clipboard->text(), QString(c.value));
        QCOMPARE(clipboard->mimeData()->data(kPasswordManagerHint), QByteArray("secret"));
        QCOMPARE(f.Clipboard.LastCopied(), QString(c.value));
        f.Clipboard.ClearClipboardSecret();
        QCOMPARE(clipboard->text(), QString(kClipboardPlaceholder));
        // Scrubbed, the secret is no longer kept either.
        QCOMPARE(f.Clipboard.LastCopied(), QString());
    }
    // Another program's text replaced ours: left alone, and ours forgotten.
    f.Pane->CopyPassword();
    clipboard->setText("anderes");
    f.Clipboard.ClearClipboardSecret();
    QCOMPARE(clipboard->text(), QString("anderes"));
    QCOMPARE(f.Clipboard.LastCopied(), QString());
}

void TestKeyList::GotoURL_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("no prefix") << "www.bank.de" << QStringList{"http://www.bank.de"};
    QTest::newRow("https in capitals") << "HTTPS://Bank.de/x" << QStringList{"HTTPS://Bank.de/x"};
    QTest::newRow("http") << "http://a.b" << QStringList{"http://a.b"};
    QTest::newRow("other scheme") << "ftp://x" << QStringList{"http://ftp://x"};
    QTest::newRow("local file") << "file:///etc/passwd" << QStringList{"http://file:///etc/passwd"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestKeyList::GotoURL() {
    QFETCH(QString, place);
    QFETCH(QStringList, opened);
    TFixture f({{"a", "", "", 0, 0}});
    f.Host.Keys().Items(0)->SetURL(place.toStdString());
    f.Pane->ShowKeys(-1);
    QStringList seen;
    auto previous = SetUrlOpenHook([&](const QString& address) { seen << address; });
    f.Pane->GotoURL();
    SetUrlOpenHook(previous);
    QCOMPARE(seen, opened);
}

// The print dialog runner stands in for the dialog; false means it was cancelled and no
// PrintRequested is sent. True sends PrintRequested with the selected key's index, here 1.
void TestKeyList::PrintKeyAsksFirst() {
    TFixture f({{"a", "", "", 0, 0}, {"b", "", "", 0, 0}});
    f.Pane->ShowKeys(-1);
    f.Pane->SelectKey(1);
    bool answer = false;
    f.Pane->SetPrintDialogRunner([&](QPrinter&) { return answer; });
    std::vector<int> printed;
    QObject::connect(f.Pane.get(), &TKeyListPane::PrintRequested,
                     [&](int key, QPrinter&) { printed.push_back(key); });
    f.Pane->PrintKey();
    QVERIFY(printed.empty());
    answer = true;
    f.Pane->PrintKey();
    QCOMPARE(printed, std::vector<int>{1});
}

// Two indexes from the same row yield that key once. The token is the view's address as an
// integer, and data checked with any other token yields nothing. A payload built by hand with the
// right token is refused as well.
void TestKeyList::DragCarriesKeysOfThisList() {
    TFixture f({{"a", "", "", 0, 0}, {"b", "", "", 0, 0}});
    f.Pane->ShowKeys(-1);
    TKeyListModel& model = f.Pane->Model();
    std::unique_ptr<QMimeData> data(model.mimeData({model.index(1, 0), model.index(1, 3)}));
    const quintptr token = reinterpret_cast<quintptr>(f.View());
    QCOMPARE(TKeyListModel::DraggedKeys(data.get(), token), std::vector<int>{1});
    QVERIFY(TKeyListModel::DraggedKeys(data.get(), token + 1).empty());
    QMimeData foreign;
    foreign.setData(kKeyDragMimeType, "1 " + QByteArray::number(token) + " 0");
    QVERIFY(TKeyListModel::DraggedKeys(&foreign, token).empty());
}

// PrintRequested is wired to TStartPages::PrintKey, and the runner sends the printer's output to a
// PDF in a temporary directory. The file must not be empty. If pdftotext is installed, the text it
// extracts must contain each printed field. Setting the environment variable keeps a copy of the
// PDF at the path it names.
void TestKeyList::PrintsTheKeyPageToPdf() {
    TFixture f({{"Girokonto", "max.muster", "R-4711", Day(2010, 2, 1), 1}});
    f.Host.Keys().Items(0)->SetURL("https://bank.example");
    THtmlView view;
    TStartPages pages(f.Host, view);
    // The pages learn which key is selected through this callback.
    pages.SetSelectedKeySource([&] { return f.Pane->SelectedKeyIndex(); });
    QObject::connect(f.Pane.get(), &TKeyListPane::PrintRequested,
                     [&](int key, QPrinter& printer) { pages.PrintKey(*f.Host.Keys().Items(key), printer); });
    f.Pane->ShowKeys(-1);
    f.Pane->SelectKey(0);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("key.pdf");
    f.Pane->SetPrintDialogRunner([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    f.Pane->PrintKey();
    QVERIFY(QFileInfo(pdf).size() > 0);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is not installed");
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    // Waits up to 30 seconds for pdftotext.
    QVERIFY(text.waitForFinished(30000));
    QVERIFY2(text.exitStatus() == QProcess::NormalExit && text.exitCode() == 0,
             qPrintable(QString::fromUtf8(text.readAllStandardError())));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* field : {"Girokonto", "max.muster", "R-4711", "https://bank.example"})
        QVERIFY2(printed.contains(field), qPrintable(printed));
    if (qEnvironmentVariableIsSet("TRESORIA_KEEP_PRINT"))
        QFile::copy(pdf, qEnvironmentVariable("TRESORIA_KEEP_PRINT"));
}

// The preview shows the selected key's current code and its seconds; the
// command copies it as a secret. The remarks show no secret.
void TestKeyList::OneTimeCodeInPreviewAndClipboard() {
    // With the clock at 59 the preview shows the code and the bar shows 1, the seconds left in its
    // step. Moving the clock to 60 and ticking shows the next code with the bar at 30. The remarks
    // preview replaces the otpauth line with the text "Einmalcode eingerichtet".
    TFixture f({{"Bank", "max", "", 0, 0}, {"Post", "p", "", 0, 0}});
    f.Host.Keys().Items(0)->SetRemarks(
        "PIN 1\r\notpauth://totp/Bank?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
    std::int64_t now = 59;
    f.Pane->OtpView().SetClock([&now] { return now; });
    f.Pane->ShowKeys(-1);
    f.Pane->SelectKey(0);
    TOtpView& otp = f.Pane->OtpView();
    QVERIFY(!otp.isHidden());
    QCOMPARE(otp.edPreviewOtp->text(), QString("287082"));
    QCOMPARE(otp.pbPreviewOtp->value(), 1);
    QCOMPARE(f.Pane->findChild<QPlainTextEdit*>("edInfo")->toPlainText(),
             QString("PIN 1\nEinmalcode eingerichtet"));
    QVERIFY(f.Pane->SelectedKeyHasOtp());
    now = 60;
    // Tick makes the view read the clock again; without it the preview would keep the old code.
    otp.Tick();
    QCOMPARE(otp.edPreviewOtp->text(), QString("359152")); // counter 2 of RFC 4226
    QCOMPARE(otp.pbPreviewOtp->value(), 30);

    QClipboard* clipboard = QApplication::clipboard();
    // The code is copied with the same secret hint and placeholder scrubbing as passwords.
    f.Pane->CopyOtpCode();
    QCOMPARE(clipboard->text(), QString("359152"));
    QCOMPARE(clipboard->mimeData()->data(kPasswordManagerHint), QByteArray("secret"));
    f.Clipboard.ClearClipboardSecret();
    QCOMPARE(clipboard->text(), QString(kClipboardPlaceholder));

    // A key without a secret: no row, nothing to copy.
    f.Pane->SelectKey(1);
    QVERIFY(otp.isHidden());
    QVERIFY(!f.Pane->SelectedKeyHasOtp());
}

// The last column fills the row; a double click on a divider fits the
// column to its content; a stored width still applies.
void TestKeyList::ColumnsFillTheRowAndFit() {
    // After a resize, the last column's right edge meets the viewport's width and the column is
    // wider than 100. Column 0 starts at 100 pixels, narrower than its text. A handle double click
    // widens it to fit, and a width set through SetColumnWidth reads back unchanged.
    TFixture f({{"Otto Versand Hamburg Einkauf", "otto", "", 0, 0}});
    f.Pane->resize(1400, 500);
    f.Window.resize(1400, 500);
    f.Pane->ShowKeys(-1);
    // Lets the pending resize and layout events run before the header is measured.
    QTest::qWait(20);
    QHeaderView* header = f.View()->header();
    const int last = header->logicalIndex(header->count() - 1);
    QCOMPARE(header->sectionViewportPosition(last) + header->sectionSize(last),
             f.View()->viewport()->width());
    QVERIFY(header->sectionSize(last) > 100);

    const int text = f.View()->fontMetrics().horizontalAdvance("Otto Versand Hamburg Einkauf");
    QCOMPARE(header->sectionSize(0), 100);
    QVERIFY(text > 100);
    // Emitting the header's signal directly runs the same handler a double click on the divider
    // would.
    emit header->sectionHandleDoubleClicked(0);
    QVERIFY2(header->sectionSize(0) >= text, qPrintable(QString::number(header->sectionSize(0))));

    f.Pane->SetColumnWidth(1, 77);
    QCOMPARE(f.Pane->ColumnWidth(1), 77);
}

QTEST_MAIN(TestKeyList)
#include "test_keylist.moc"
