// Undo and redo in the main window: every kind of change made through the
// real commands (scripted dialogs, the tree's in-place editor, a drop, a
// ticked box) goes back to exactly the bytes the collection held, and comes
// again; the history's life with the document; captions, enabled states,
// the notice after a deletion, and Ctrl+Z in text fields.
// Test time limit: 90 s
#include "mw_script.h"
#include "tr_app.h"
#include "tr_cattree.h"
#include "tr_document.h"
#include "tr_docview.h"
#include "tr_import.h"
#include "tr_key.h"
#include "tr_keylist.h"
#include "tr_main.h"
#include "tr_nlist.h"
#include "tr_tan.h"
#include "tr_tanlist.h"
#include "tr_tlst.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <functional>

namespace {

// Master password of the fixture file, also used each time a test opens the file again.
const AnsiString kPassword = "geheim1";

// Keys in three categories and none, with every field, history and symbol
// set on one; two TAN lists, one with BENs, one TAN used with its details.
void WriteFixture(const QString& path) {
    // Key indexes are 0 Girokonto (category 1), 1 Webmail (2), 2 Flug (3), 3 Lose (none) and 4
    // Depot (1). The steps refer to keys by these numbers.
    TSecretList list;
    list.SetMasterPassword(kPassword);
    list.Categories() = {"Bank", "Mail", "Reisen"};
    const struct {
        const char* Description;
        unsigned char Category;
    } keys[] = {{"Girokonto", 1}, {"Webmail", 2}, {"Flug", 3}, {"Lose", 0}, {"Depot", 1}};
    for (const auto& spec : keys) {
        auto key = std::make_unique<TSecret>(&list);
        key->SetDescription(spec.Description);
        key->SetLogin(AnsiString(spec.Description) + ".login");
        key->SetPassword("pw-" + AnsiString(spec.Description));
        key->SetCategory(spec.Category);
        list.Add(std::move(key));
    }
    // Key 0 gets every field, a symbol and a history, so an edit or an import of it must bring all
    // of them back on undo.
    TSecret* full = list.Items(0);
    full->SetReference("DE12 3456");
    full->SetURL("https://bank.example");
    full->SetRemarks("Zeile 1\r\nZeile 2 mit \xFC");
    full->SetCreationDate(EncodeDate(2020, 3, 15));
    full->SetExpirationDate(EncodeDate(2030, 12, 31));
    full->Icon = 7;
    full->History = {"alt1 (15.03.2019)", "alt2 (16.03.2019)"};

    auto giro = std::make_unique<TTanList>(&list);
    giro->SetName("Giro-TANs");
    giro->TanLength = 6;
    // The unique_ptr has been moved, so the stored list is reached through the index Add returns.
    TTanList* tans = list.TanLists().Items(list.TanLists().Add(std::move(giro)));
    tans->AddTan("111111", "", false);
    tans->AddTan("222222", "", false);
    // The third TAN is added as used, and the lines below give it a date, amount, currency and
    // description.
    tans->AddTan("333333", "", true);
    TTan* used = tans->Items(2);
    used->SetDate(EncodeDate(2024, 3, 15));
    used->SetAmount(12.5);
    used->SetCurrency("EUR");
    used->SetDescription("Miete");
    auto ben = std::make_unique<TTanList>(&list);
    ben->SetName("BEN-Liste");
    ben->Kind = 1;
    ben->TanLength = 6;
    ben->BenLength = 2;
    ben->FirstIndex = 0;
    TTanList* bens = list.TanLists().Items(list.TanLists().Add(std::move(ben)));
    // The second list's single TAN carries a two-character BEN, matching BenLength.
    bens->AddTan("444444", "AB", false);
    // Saved in the Classic format, so the opened collection starts from that file's bytes.
    list.SaveToFile(QFile::encodeName(path).toStdString(), TKeyFileFormat::Classic);
}

QString Hex(std::string_view bytes) {
    // Hex text compares every byte, including non-text ones such as the 0xFC in key 0's remarks,
    // and prints the bytes readably when a comparison fails.
    return QString::fromLatin1(QByteArray(bytes.data(), qsizetype(bytes.size())).toHex());
}

// Everything the collection holds, in the held (scrambled) form the file
// gets: equal dumps mean equal files.
QStringList Dump(const TSecretList& keys) {
    // Includes the held master password, so a step that changes the master password changes the
    // dump.
    QStringList dump{"master " + Hex(keys.HeldMasterPassword())};
    for (int i = 0; i < keys.Count(); ++i) {
        const TSecret& key = *keys.Items(i);
        QString line = QStringLiteral("key %1 cat %2 icon %3 history %4:")
                           .arg(i)
                           .arg(key.Category())
                           .arg(key.Icon)
                           .arg(Hex(key.HistoryText()));
        // Every field of a key, read in held form, so equal dumps mean the file would get the same
        // bytes.
        for (int field = 0; field < kSecretFieldCount; ++field)
            line += u' ' + Hex(key.Held(static_cast<TSecretField>(field)));
        dump << line;
    }
    for (const AnsiString& name : keys.Categories())
        dump << "category " + Hex(name);
    for (int l = 0; l < keys.TanLists().Count(); ++l) {
        const TTanList& list = *keys.TanLists().Items(l);
        dump << QStringLiteral("list %1 kind %2 lengths %3/%4 first %5 name %6")
                    .arg(l)
                    .arg(list.Kind)
                    .arg(list.TanLength)
                    .arg(list.BenLength)
                    .arg(list.FirstIndex)
                    .arg(Hex(list.HeldName()));
        for (int t = 0; t < list.Count(); ++t) {
            QString line = QStringLiteral("tan %1:").arg(t);
            // TAN fields from the first up to Description, inclusive.
            for (int field = 0; field <= int(TTanField::Description); ++field)
                line += u' ' + Hex(list.Items(t)->Held(static_cast<TTanField>(field)));
            dump << line;
        }
    }
    return dump;
}

// Runs action while the first modal dialog of type T that it opens (perhaps
// after message boxes) is driven by script.
template <class T>
void WithDialog(const std::function<void(T&)>& script, const std::function<void()>& action) {
    // Polls every 10 ms instead of firing once, because message boxes may come before the dialog.
    // The timer keeps firing inside the nested modal loops that action starts.
    bool seen = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        // Set before the script runs, so a script that opens another dialog of type T is not
        // driven again.
        seen = true;
        script(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    watcher.start(10);
    action();
    // Fails when action returned without ever showing a dialog of type T.
    QVERIFY(seen);
}

TCategoryTree& Tree(TwMain& window) {
    // Found by object name, so the tree is the category tree of the main window.
    return *window.findChild<TCategoryTree*>(QStringLiteral("stCategories"));
}

QModelIndex CategoryNode(TwMain& window, int number) {
    TCategoryModel& model = Tree(window).Model();
    // The child of the keys node with that category number.
    return model.FindChild(model.KeysNode(), number);
}

QModelIndex TanListNode(TwMain& window, int index) {
    TCategoryModel& model = Tree(window).Model();
    // The child of the TAN lists node at that list index.
    return model.FindChild(model.TanListsNode(), index);
}

TTanListPane& TanPane(TwMain& window) {
    return *window.findChild<TTanListPane*>();
}

void Run(TwMain& window, const char* action) {
    QAction* command = window.Action(QLatin1String(action));
    // A disabled command fails the check instead of being triggered with no effect.
    QVERIFY2(command && command->isEnabled(), action);
    command->trigger();
}

// The panes show only what the collection holds: every row of the key list
// is a key of the category shown, every row of the TAN list one of its TANs.
void CheckPanes(TwMain& window) {
    // After an undo or redo, this catches panes that still show rows of the earlier state.
    TSecretList& keys = window.Keys();
    if (window.InfoPage() == ipKeyList) {
        auto* pane = window.findChild<TKeyListPane*>();
        const int category = pane->CurrentCategory();
        // Category -1 shows all keys, so every row is checked against the category only when one
        // is shown.
        QCOMPARE(pane->Model().rowCount(), keys.CountInCategory(category));
        for (int row = 0; row < pane->Model().rowCount(); ++row) {
            const int key = pane->Model().KeyIndex(row);
            QVERIFY(key >= 0 && key < keys.Count());
            QVERIFY(category == -1 || keys.Items(key)->Category() == category);
        }
    } else if (window.InfoPage() == ipTanList) {
        TTanListModel& model = TanPane(window).Model();
        QVERIFY(model.List() >= 0 && model.List() < keys.TanLists().Count());
        QCOMPARE(model.rowCount(), keys.TanLists().Items(model.List())->Count());
    }
    // The tree names every category and TAN list as they are now.
    QCOMPARE(Tree(window).Model().rowCount(Tree(window).Model().KeysNode()),
             int(keys.Categories().size()) + 2);
    QCOMPARE(Tree(window).Model().rowCount(Tree(window).Model().TanListsNode()), keys.TanLists().Count());
}

// Run drives one change through the window. The script answers any message boxes and input prompts
// the change raises.
struct TStep {
    const char* Caption; // what the undo command names
    const char* Notice;  // status bar notice after a deletion, else empty
    std::function<void(TwMain&, TDialogScript&)> Run;
};

// A negative position leaves the TAN selection as it is.
void ShowTans(TwMain& window, int list, int position = -1) {
    window.View().ShowTanList(list);
    if (position >= 0)
        TanPane(window).SelectTan(position);
}

// Ticks the box through the model's check-state role, which is the path a click in the list takes.
// The TAN position is mapped to its row first.
void Tick(TwMain& window, int position, bool used) {
    TTanListModel& model = TanPane(window).Model();
    QVERIFY(model.setData(model.index(model.RowOfPosition(position), 0), used ? Qt::Checked : Qt::Unchecked,
                          Qt::CheckStateRole));
}

const std::vector<TStep>& Steps() {
    // Built once. Each step runs on a freshly opened fixture, so the steps do not depend on one
    // another.
    static const std::vector<TStep> steps = {
        {"Schlüssel anlegen", "",
         [](TwMain& w, TDialogScript&) {
             // The new key is created while category 2 is shown.
             w.View().ShowCategory(2);
             WithDialog<TwKeyProperties>(
                 [](TwKeyProperties& d) {
                     d.edDescription->setText("Neu");
                     d.edPassword->setText("geheim");
                     d.btOk->click();
                 },
                 [&] { Run(w, "acNewKey"); });
         }},
        {"Schlüssel bearbeiten", "",
         [](TwMain& w, TDialogScript&) {
             // Key 0 is the full key, so undoing the edit must also restore its history and
             // symbol.
             w.SelectKey(0);
             WithDialog<TwKeyProperties>(
                 [](TwKeyProperties& d) {
                     d.edPassword->setText("ganz neu");
                     d.edRemarks->setPlainText("anders");
                     d.btOk->click();
                 },
                 [&] { Run(w, "acEditKey"); });
         }},
        // Moving a key through its dialog: it leaves the category shown.
        {"Schlüssel bearbeiten", "",
         [](TwMain& w, TDialogScript&) {
             // Key 4 is Depot in category 1.
             w.SelectKey(4);
             WithDialog<TwKeyProperties>(
                 [](TwKeyProperties& d) {
                     d.cbCategory->setCurrentIndex(3);
                     d.btOk->click();
                 },
                 [&] { Run(w, "acEditKey"); });
         }},
        {"Schlüssel löschen", "Schlüssel \"Webmail\" gelöscht. Rückgängig mit Strg+Z",
         [](TwMain& w, TDialogScript&) {
             // Key 1 is Webmail, the key the notice names.
             w.SelectKey(1);
             Run(w, "acDeleteKey");
         }},
        {"Schlüssel verschieben", "",
         [](TwMain& w, TDialogScript&) {
             // All keys are shown, so key 0's row can be dragged. It is dropped on the centre of
             // category 0's node, which needs the laid-out tree.
             w.View().ShowCategory(-1);
             TKeyListModel& model = w.findChild<TKeyListPane*>()->Model();
             std::unique_ptr<QMimeData> data(model.mimeData({model.index(model.RowOfKey(0), 0)}));
             const QModelIndex target = CategoryNode(w, 0);
             QVERIFY(Tree(w).DropKeys(data.get(), Tree(w).visualRect(target).center()));
         }},
        {"Kategorie anlegen", "",
         [](TwMain& w, TDialogScript& script) {
             Tree(w).SelectKeysRoot();
             // Queues the name the new-category prompt will receive.
             script.Parameter("Urlaub");
             Run(w, "acNewCategory");
         }},
        {"Kategorie umbenennen", "",
         [](TwMain& w, TDialogScript&) {
             w.View().ShowCategory(2);
             // setData on the tree model is what the in-place editor calls when it commits a new
             // name.
             QVERIFY(Tree(w).Model().setData(CategoryNode(w, 2), "Post"));
         }},
        {"Kategorie löschen", "Kategorie \"Bank\" gelöscht. Rückgängig mit Strg+Z",
         [](TwMain& w, TDialogScript& script) {
             // Category 1 is Bank, which holds keys 0 and 4. Here the confirmation is accepted
             // without ticking its box.
             w.View().ShowCategory(1);
             script.Then([](TwTvMessage& box) { box.FindButton(mrOk)->click(); });
             Run(w, "acDeleteCategory");
         }},
        // With its keys: keys of the category deleted, later ones renumbered.
        {"Kategorie löschen", "Kategorie \"Bank\" gelöscht. Rückgängig mit Strg+Z",
         [](TwMain& w, TDialogScript& script) {
             w.View().ShowCategory(1);
             script.Then([](TwTvMessage& box) {
                 // Ticking the box deletes the keys with the category, as the step's comment says.
                 box.cbParameter->setChecked(true);
                 box.FindButton(mrOk)->click();
             });
             Run(w, "acDeleteCategory");
         }},
        {"TAN-Liste anlegen", "",
         [](TwMain& w, TDialogScript&) {
             Tree(w).SelectTanListsRoot();
             WithDialog<TwNewTANList>(
                 [](TwNewTANList& d) {
                     d.edListName->setText("Neue BENs");
                     // Chooses the kind of list that has BENs.
                     d.rbTANundBEN->click();
                     d.btOk->click();
                 },
                 [&] { Run(w, "acNewTanList"); });
         }},
        {"TAN-Liste umbenennen", "",
         [](TwMain& w, TDialogScript&) {
             ShowTans(w, 0);
             // List 0 is "Giro-TANs".
             QVERIFY(Tree(w).Model().setData(TanListNode(w, 0), "Giro alt"));
         }},
        {"TAN-Liste löschen", "TAN-Liste \"Giro-TANs\" gelöscht. Rückgängig mit Strg+Z",
         [](TwMain& w, TDialogScript& script) {
             ShowTans(w, 0);
             // Queues the Yes answer to the deletion prompt.
             script.Button(mrYes);
             Run(w, "acDeleteTanList");
         }},
        {"TAN anlegen", "",
         [](TwMain& w, TDialogScript&) {
             ShowTans(w, 0);
             WithDialog<TwTanProperties>(
                 [](TwTanProperties& d) {
                     d.edTan->setText("777777");
                     d.btOk->click();
                 },
                 [&] { Run(w, "acNewTan"); });
         }},
        {"TAN-Block erfassen", "",
         [](TwMain& w, TDialogScript&) {
             ShowTans(w, 0);
             WithDialog<TwTanListBulkEdit>(
                 [](TwTanListBulkEdit& d) {
                     // Two six-digit TANs typed in one entry, matching list 0's TanLength of 6.
                     QTest::keyClicks(d.edTan, "888888999999");
                     d.btOk->click();
                 },
                 [&] { Run(w, "acAppendTans"); });
         }},
        {"TAN bearbeiten", "",
         [](TwMain& w, TDialogScript&) {
             // Position 2 is the used TAN with details, so its date, amount and currency must
             // survive the edit.
             ShowTans(w, 0, 2);
             WithDialog<TwTanProperties>(
                 [](TwTanProperties& d) {
                     d.edDescription->setText("Strom");
                     d.btOk->click();
                 },
                 [&] { Run(w, "acEditTan"); });
         }},
        {"TAN löschen", "TAN Nr. 2 gelöscht. Rückgängig mit Strg+Z",
         [](TwMain& w, TDialogScript&) {
             // Position 1 is the TAN the notice calls number 2.
             ShowTans(w, 0, 1);
             Run(w, "acDeleteTan");
         }},
        {"TAN als verbraucht markieren", "",
         [](TwMain& w, TDialogScript&) {
             ShowTans(w, 0);
             // Position 0 starts unused, so ticking it marks it used.
             Tick(w, 0, true);
         }},
        {"TAN als unverbraucht markieren", "",
         [](TwMain& w, TDialogScript&) {
             ShowTans(w, 0);
             // Position 2 was saved as used, so clearing its box marks it unused.
             Tick(w, 2, false);
         }},
        // From another password manager: a new key in a new nested group,
        // and a duplicate of the first key replacing it (its symbol and
        // history must come back with undo).
        {"Importieren", "",
         [](TwMain& w, TDialogScript& script) {
             // Static, so the directory and the CSV file in it last until the program ends rather
             // than only for this call.
             static QTemporaryDir dir;
             const QString csv = dir.filePath(QStringLiteral("export.csv"));
             QFile file(csv);
             QVERIFY(file.open(QIODevice::WriteOnly));
             // The first row matches key 0 by title and login in group Bank. The second row
             // creates a key in a nested group that does not exist yet.
             file.write("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
                        "\"Last Modified\",\"Created\"\r\n"
                        "\"Root/Bank\",\"Girokonto\",\"Girokonto.login\",\"importiert\",\"\",\"\",\"\",\"0\",\"\",\"\"\r\n"
                        "\"Root/Neu/Unter\",\"Forum\",\"anna\",\"f-pw\",\"https://forum.example\",\"\",\"\",\"0\",\"\",\"\"\r\n");
             file.close();
             script.File(csv);
             WithDialog<TwImportPreview>(
                 [](TwImportPreview& d) {
                     // Replace overwrites key 0 with the imported key, so undo has to restore its
                     // symbol and history.
                     d.cbDuplicates->setCurrentIndex(int(TDuplicatePolicy::Replace));
                     d.btOk->click();
                 },
                 [&] { Run(w, "acImportOther"); });
             // What came in is in view, counted as it is now.
             QCOMPARE(w.InfoPage(), ipKeyList);
             // The list shows every key, so its row count must equal the collection's count.
             QCOMPARE(w.findChild<TKeyListPane*>()->Model().rowCount(), w.Keys().Count());
         }},
        {"TAN verbrauchen", "",
         [](TwMain& w, TDialogScript& script) {
             ShowTans(w, 1);
             script.Button(mrOk); // the list to take it from: the one shown
             // Accepts the TAN's details as the dialog offers them.
             WithDialog<TwTanProperties>([](TwTanProperties& d) { d.btOk->click(); },
                                         [&] { Run(w, "acGetNextTan"); });
         }},
    };
    return steps;
}

// Opens the fixture with the window shown (drops need laid-out nodes).
std::unique_ptr<TwMain> OpenFixture(TWindowFixture& fixture) {
    const QString path = fixture.Path("Bank.trl");
    WriteFixture(path);
    auto window = fixture.Create();
    // Shown and exposed first, because the drop step needs the tree's nodes laid out on screen.
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    if (!window->OpenFile(path, QString::fromLatin1(kPassword.c_str())))
        return nullptr;
    // Lets queued updates run before the first dump is taken.
    QCoreApplication::processEvents();
    return window;
}

QString UndoCaption(TwMain& window) {
    return window.Action("acUndo")->text();
}

QString RedoCaption(TwMain& window) {
    return window.Action("acRedo")->text();
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void stepsGoBackExactly_data();
    void stepsGoBackExactly();
    void historyLivesWithTheDocument();
    void readOnlyAndMenu();
    void textFieldsUndoTheirText();
};

void TestHistory::stepsGoBackExactly_data() {
    // One row per step, named by its index and undo caption, so a failure names the step.
    QTest::addColumn<int>("step");
    for (size_t i = 0; i < Steps().size(); ++i)
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(i).arg(QString::fromUtf8(Steps()[i].Caption))))
            << int(i);
}

void TestHistory::stepsGoBackExactly() {
    QFETCH(int, step);
    const TStep& spec = Steps()[size_t(step)];
    const QString caption = QString::fromUtf8(spec.Caption);
    TWindowFixture fixture;
    auto window = OpenFixture(fixture);
    QVERIFY(window);
    // A freshly opened file has no history: the caption is bare and undo is disabled.
    QCOMPARE(UndoCaption(*window), QStringLiteral("&Rückgängig"));
    QVERIFY(!window->Action("acUndo")->isEnabled());

    const QStringList opened = Dump(window->Keys());
    TDialogScript script;
    // Clears the status bar, so the notice compared below can only come from this step.
    window->statusBar()->clearMessage();
    spec.Run(*window, script);
    QCoreApplication::processEvents();
    // Unexpected counts dialogs the script had no answer for. Done confirms every queued answer
    // was used.
    QCOMPARE(script.Unexpected, 0);
    QVERIFY(script.Done());
    const QStringList changed = Dump(window->Keys());
    // The step must change the collection, or an undo could not show anything.
    QVERIFY(changed != opened);
    QCOMPARE(window->statusBar()->currentMessage(), QString::fromUtf8(spec.Notice));
    // Each step is recorded as exactly one history entry.
    QCOMPARE(window->Document().History().count(), 1);
    QCOMPARE(UndoCaption(*window), QStringLiteral("&Rückgängig: ") + caption);
    QVERIFY(window->Action("acUndo")->isEnabled());
    QVERIFY(!window->Action("acRedo")->isEnabled());
    // Status panel 1 shows the modified state.
    QCOMPARE(window->StatusText(1), QStringLiteral("Geändert"));

    // Twice back and forth: what a step keeps survives being used.
    for (int round = 0; round < 2; ++round) {
        Run(*window, "acUndo");
        QCoreApplication::processEvents();
        QCOMPARE(Dump(window->Keys()), opened);
        // Back at the state the file has: nothing to save.
        QVERIFY(!window->Keys().Modified());
        QCOMPARE(window->StatusText(1), QString());
        QCOMPARE(RedoCaption(*window), QStringLiteral("&Wiederholen: ") + caption);
        // A single entry has been undone, so nothing is left to undo.
        QVERIFY(!window->Action("acUndo")->isEnabled());
        CheckPanes(*window);

        // Redo must give back the exact bytes the step produced, not just an equivalent state.
        Run(*window, "acRedo");
        QCoreApplication::processEvents();
        QCOMPARE(Dump(window->Keys()), changed);
        QVERIFY(window->Keys().Modified());
        QCOMPARE(window->StatusText(1), QStringLiteral("Geändert"));
        CheckPanes(*window);
    }
    QCOMPARE(script.Unexpected, 0);
}

// Saving marks the saved state and keeps the history; closing, reading the
// file again and the inactivity timeout end it.
void TestHistory::historyLivesWithTheDocument() {
    TWindowFixture fixture;
    fixture.KeepOldFormat();
    // Turns on closing of inactive files, so the timeout ending below can be reached by moving
    // fixture.Now.
    fixture.Program().WriteInteger("Security", "CloseInactiveFiles", 1);
    auto window = OpenFixture(fixture);
    QVERIFY(window);
    const QStringList opened = Dump(window->Keys());
    TwDocument& document = window->Document();

    window->SelectKey(1);
    Run(*window, "acDeleteKey");
    // The state that gets saved: key 1 deleted.
    const QStringList saved = Dump(window->Keys());
    QVERIFY(window->SaveFile());
    QCoreApplication::processEvents();
    QVERIFY(!window->Keys().Modified());
    QCOMPARE(document.History().count(), 1);
    QVERIFY(window->Action("acUndo")->isEnabled());
    // Before the saved state: modified; back at it: not.
    Run(*window, "acUndo");
    QCOMPARE(Dump(window->Keys()), opened);
    // Undo reaches the state of the opened file, which is no longer on disk, so it counts as
    // modified.
    QVERIFY(window->Keys().Modified());
    Run(*window, "acRedo");
    QCOMPARE(Dump(window->Keys()), saved);
    QVERIFY(!window->Keys().Modified());
    // A new step after going back past the save: no state is the saved one.
    Run(*window, "acUndo");
    window->SelectKey(0);
    // A new step here discards the redo entry that led to the saved state.
    Run(*window, "acDeleteKey");
    Run(*window, "acUndo");
    QVERIFY(window->Keys().Modified());

    // Each ending starts from a nonempty history, then checks that it is empty, that undo is
    // disabled and that the caption is bare.
    const auto ends = [&](const char* how, const std::function<void()>& end) {
        window->SelectKey(0);
        Run(*window, "acDeleteKey");
        QVERIFY2(document.History().count() > 0, how);
        end();
        QCoreApplication::processEvents();
        QVERIFY2(document.History().count() == 0, how);
        QVERIFY2(!window->Action("acUndo")->isEnabled(), how);
        QCOMPARE(UndoCaption(*window), QStringLiteral("&Rückgängig"));
    };
    const QString path = window->FileName();
    TDialogScript script;
    ends("close", [&] { window->CloseFile(); });
    QVERIFY(window->OpenFile(path, QString::fromLatin1(kPassword.c_str())));
    // Switching read-only off reads the file again.
    ends("reload", [&] {
        QVERIFY(window->SaveFile());
        window->SetReadOnly(true);
        window->SetReadOnly(false);
        QVERIFY(!window->IsReadOnly());
    });
    ends("timeout", [&] {
        // Moves the fixture's clock 61 seconds forward, then runs one inactivity tick, which must
        // close the file.
        fixture.Now = fixture.Now.addSecs(61);
        window->Inactivity().Tick();
        QCoreApplication::processEvents();
        QVERIFY(!window->IsFileOpen());
    });
    QVERIFY(window->OpenFile(path, QString::fromLatin1(kPassword.c_str())));
    // A new master password and a merge cannot be taken back: the history ends,
    // and the document stays modified.
    ends("master password", [&] {
        // Queues the password entries the change of master password asks for.
        script.Password("anders1", "anders1", QString::fromLatin1(kPassword.c_str()));
        window->ChangeMasterPassword();
    });
    QVERIFY(window->Keys().Modified());
    ends("merge", [&] {
        // Merges the file into itself, with the file's own password.
        script.File(path).Password(QString::fromLatin1(kPassword.c_str()));
        window->ImportFile();
    });
    QVERIFY(window->Keys().Modified());
    QVERIFY(script.Done());
    QCOMPARE(script.Unexpected, 0);
}

void TestHistory::readOnlyAndMenu() {
    TWindowFixture fixture;
    fixture.KeepOldFormat();
    auto window = OpenFixture(fixture);
    QVERIFY(window);
    // The edit menu between "Datei" and "Schlüssel" holds both commands.
    auto* bar = window->findChild<QMenuBar*>();
    QVERIFY(bar);
    QStringList titles;
    for (QAction* menu : bar->actions())
        titles << menu->text();
    QCOMPARE(titles.mid(0, 3), (QStringList{"&Datei", "&Bearbeiten", "&Schlüssel"}));
    auto* edit = window->findChild<QMenu*>(QStringLiteral("miEdit"));
    // The edit menu holds exactly the two commands, in this order.
    QCOMPARE(edit->actions(), (QList<QAction*>{window->Action("acUndo"), window->Action("acRedo")}));
    QCOMPARE(window->Action("acUndo")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(window->Action("acRedo")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y")));

    window->SelectKey(0);
    Run(*window, "acDeleteKey");
    // Saved first, so switching to read-only starts from a saved state.
    QVERIFY(window->SaveFile());
    window->SetReadOnly(true);
    QCoreApplication::processEvents();
    QVERIFY(!window->Action("acUndo")->isEnabled());
    // The caption still names the step; the command does nothing.
    QCOMPARE(UndoCaption(*window), QStringLiteral("&Rückgängig: Schlüssel löschen"));
    const QStringList before = Dump(window->Keys());
    // Triggering a disabled action must leave the collection unchanged.
    window->Action("acUndo")->trigger();
    QCOMPARE(Dump(window->Keys()), before);
    window->SetReadOnly(false);
    QCoreApplication::processEvents();
    // Switching back read the file again: the history ended with it.
    QVERIFY(!window->Action("acUndo")->isEnabled());
}

// Ctrl+Z and Ctrl+Y typed into the filter field work on its text; in the key
// list they work on the document.
void TestHistory::textFieldsUndoTheirText() {
    TWindowFixture fixture;
    auto window = OpenFixture(fixture);
    QVERIFY(window);
    window->activateWindow();
    // Key events go to the focused widget, so the window must be active first.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->SelectKey(1);
    Run(*window, "acDeleteKey");
    const QStringList deleted = Dump(window->Keys());
    auto* pane = window->findChild<TKeyListPane*>();
    auto* filter = pane->FilterBar()->findChild<QLineEdit*>();
    QVERIFY(filter);
    filter->setFocus();
    QTRY_VERIFY(filter->hasFocus());
    QTest::keyClicks(filter, "Gi");
    QCOMPARE(filter->text(), QStringLiteral("Gi"));
    QTest::keyClick(filter, Qt::Key_Z, Qt::ControlModifier);
    // The line edit undoes its own typing, leaving fewer than the two characters typed, while the
    // document keeps the deletion.
    QVERIFY(filter->text().size() < 2);
    QCOMPARE(Dump(window->Keys()), deleted);
    QTest::keyClick(filter, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(Dump(window->Keys()), deleted);

    pane->View()->setFocus();
    QTRY_VERIFY(pane->View()->hasFocus());
    // In the key list, Ctrl+Z reaches the window's undo: all five keys are back and Webmail is
    // selected again at index 1.
    QTest::keyClick(pane->View(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window->Keys().Count(), 5);
    QCOMPARE(QString::fromLatin1(window->Keys().Items(1)->Description().c_str()), QStringLiteral("Webmail"));
    QCOMPARE(window->View().SelectedKeyIndex(), 1);
    QTest::keyClick(pane->View(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(Dump(window->Keys()), deleted);
}

int main(int argc, char** argv) {
    // Uses the program's own application class instead of QTEST_MAIN's.
    TTresafeApp app(argc, argv);
    // Closing or hiding the last window during a test must not end the event loop the test still
    // needs.
    app.setQuitOnLastWindowClosed(false);
    TestHistory test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_history.moc"
