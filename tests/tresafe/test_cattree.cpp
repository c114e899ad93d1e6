/*
 * Tests the category tree of the document view, run against a fake main window. TBoxAnswers
 * answers its message dialogs from a queue, and TFixture records the tree's signals into counters
 * and lists. A QAbstractItemModelTester watches the tree's model throughout, so any inconsistent
 * change fails the test. The tests cover the tree's shape and sort order, node kinds, what
 * selecting a node shows and announces, and adding, deleting and renaming categories. They also
 * cover dropping keys onto categories, the Insert and Delete keys, the header caption and the key
 * order the view reports.
 */
#include "fake_host.h"
#include "tl_msgbx.h"
#include "tr_cattree.h"
#include "tr_docview.h"
#include "tr_keylist.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <deque>

namespace {

// Answers message dialogs in order: each answer gets the dialog and ends it.
class TBoxAnswers {
public:
    // The hook is installed for the object's lifetime and the previous one comes back in the
    // destructor, so the answers apply only within one test's scope.
    TBoxAnswers() {
        FPrevious = SetMessageBoxHook([this](TwTvMessage& box) {
            // Each dialog is logged as headline, '|', then its message text and parameter text,
            // before it is answered. Unanswered dialogs are logged too.
            Seen.push_back(box.Headline() + "|" + box.MessageText() + box.txParameterMessage->text());
            // With no answer queued, the dialog is cancelled, or closed if it has no Cancel
            // button, so a test never blocks on an unexpected box.
            if (FAnswers.empty()) {
                if (QPushButton* cancel = box.FindButton(mrCancel))
                    cancel->click();
                else
                    box.close();
                return;
            }
            // The answer is taken off the queue before it runs, so a dialog opened from inside it
            // gets the next answer.
            auto answer = FAnswers.front();
            FAnswers.pop_front();
            answer(box);
        });
    }
    ~TBoxAnswers() { SetMessageBoxHook(FPrevious); }
    void Add(std::function<void(TwTvMessage&)> answer) { FAnswers.push_back(std::move(answer)); }
    QStringList Seen;

private:
    TMessageBoxHook FPrevious;
    std::deque<std::function<void(TwTvMessage&)>> FAnswers;
};

// The document view (category tree, key list and the other panes) in a
// window over a fake main window. What the tree asks of the panes is recorded
// from its signals as well.
struct TFixture {
    // Members are destroyed in reverse order, so Tester goes before Window and its view, and Host,
    // which the view refers to, outlives both.
    TFakeHost Host;
    QWidget Window;
    TDocumentView* View;
    TCategoryTree* Tree;
    TKeyListPane* Keys;
    // Created after the view so it can watch the tree's model; declared last so it is destroyed
    // first.
    std::unique_ptr<QAbstractItemModelTester> Tester;
    // The notebook page the tree's last signal asked for, -1 before any.
    int InfoPage = -1;
    // Counts both StartPageChosen and CategoriesChanged, as either shows the start page.
    int StartPageShown = 0;
    // ShownKeys collects category numbers from CategoryChosen and KeysRefiled. FilledTanLists
    // collects the TAN list indices from TanListChosen.
    std::vector<int> ShownKeys, FilledTanLists;

    explicit TFixture(std::vector<std::string> categories = {"bank", "Auto", "Zugang"}) {
        // Categories are set before the view exists, so its first build already sees them.
        Host.Keys().Categories() = categories;
        View = new TDocumentView(Host, &Window);
        Tree = View->CategoryTree();
        Keys = View->KeyList();
        auto* layout = new QVBoxLayout(&Window);
        layout->addWidget(View);
        QObject::connect(Tree, &TCategoryTree::StartPageChosen, [this] {
            InfoPage = ipStartPage;
            ++StartPageShown;
        });
        QObject::connect(Tree, &TCategoryTree::CategoriesChanged, [this] { ++StartPageShown; });
        QObject::connect(Tree, &TCategoryTree::CategoryChosen, [this](int category) {
            InfoPage = ipKeyList;
            ShownKeys.push_back(category);
        });
        QObject::connect(Tree, &TCategoryTree::KeysRefiled,
                         [this](int category) { ShownKeys.push_back(category); });
        QObject::connect(Tree, &TCategoryTree::TanListChosen, [this](int index) {
            InfoPage = ipTanList;
            FilledTanLists.push_back(index);
        });
        // Insert and Delete in the tree reach these commands by name, so they are bound to the
        // tree's own methods. The TAN list commands exist without actions, and tests attach
        // counters to them.
        Host.AddAction("acNewCategory", [this] { Tree->AddCategory(); });
        Host.AddAction("acDeleteCategory", [this] { Tree->DeleteSelectedCategory(); });
        Host.AddAction("acNewTanList");
        Host.AddAction("acDeleteTanList");
        // QtTest mode turns any model inconsistency the tester finds into a failure of the running
        // test.
        Tester = std::make_unique<QAbstractItemModelTester>(
            &Tree->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        Window.resize(400, 600);
        Window.show();
        Window.activateWindow();
        // Keyboard and mouse tests need the window active, or key clicks and focus checks would go
        // nowhere.
        QVERIFY(QTest::qWaitForWindowActive(&Window));
    }

    TCategoryModel& Model() { return Tree->Model(); }
    // Column-0 display texts of a parent's children, in row order.
    QStringList Texts(const QModelIndex& parent) {
        QStringList texts;
        for (int row = 0; row < Model().rowCount(parent); ++row)
            texts << Model().index(row, 0, parent).data().toString();
        return texts;
    }
    // -1 finds "Alle" and 0 finds "Nicht abgelegt". Numbers 1 and up are the categories in stored
    // order, so a sort change does not change them.
    QModelIndex Category(int number) { return Model().FindChild(Model().KeysNode(), number); }
    // TANs are numbered from 100000 and the first `used` are marked used. With 5 TANs and 2 used,
    // the node reads "(3)".
    void AddTanList(const char* name, int tans, int used) {
        auto list = std::make_unique<TTanList>(&Host.Keys());
        list->SetName(name);
        for (int i = 0; i < tans; ++i)
            list->AddTan(std::to_string(100000 + i), "", i < used);
        Host.Keys().TanLists().Add(std::move(list));
    }
    QPoint Center(const QModelIndex& node) { return Tree->visualRect(node).center(); }
};

} // namespace

class TestCategoryTree : public QObject {
    Q_OBJECT
private slots:
    void BuildsTheShape_data();
    void BuildsTheShape();
    void FocusRulesAndKinds();
    void SelectingANodeShowsItsPage();
    void ShowCategoryAndTanList();
    void AddCategory();
    void DeleteRefusalsAndDeletion();
    void RenameInPlace();
    void DropKeysOnCategory();
    void InsertAndDeleteKeys();
    void HeaderNamesThePageShown();
    void KeyOrderFollowsTheKeyList();
};

// "Alle" always comes first and "Nicht abgelegt" last, even beside a category named "alle".
// Between them, sorting ignores A-Z case, puts umlauts after Z and keeps equal names in their
// given order.
void TestCategoryTree::BuildsTheShape_data() {
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("case of A-Z ignored") << QStringList{"bank", "Auto", "Zugang"}
                                         << QStringList{"Alle", "Auto", "bank", "Zugang", "Nicht abgelegt"};
    QTest::newRow("a category named alle")
        << QStringList{"zz", "alle", "Bank"} << QStringList{"Alle", "alle", "Bank", "zz", "Nicht abgelegt"};
    QTest::newRow("umlaut after Z, equal names keep their order")
        << QStringList{"Äpfel", "Zoo", "b", "B"}
        << QStringList{"Alle", "b", "B", "Zoo", "Äpfel", "Nicht abgelegt"};
    QTest::newRow("no categories") << QStringList{} << QStringList{"Alle", "Nicht abgelegt"};
}

void TestCategoryTree::BuildsTheShape() {
    QFETCH(QStringList, categories);
    QFETCH(QStringList, expected);
    std::vector<std::string> names;
    for (const QString& name : categories)
        names.push_back(*ToAnsi(name));
    TFixture f(names);
    f.AddTanList("Girokonto", 5, 2);
    f.AddTanList("Depot", 0, 0);
    f.Tree->BuildCategoryTree();
    QCOMPARE(f.Texts({}), (QStringList{"Willkommen", "Schlüssel", "TAN-Listen"}));
    QCOMPARE(f.Texts(f.Model().KeysNode()), expected);
    // 5 TANs with 2 used show 3; an empty list shows 0.
    QCOMPARE(f.Texts(f.Model().TanListsNode()), (QStringList{"Girokonto (3)", "Depot (0)"}));
    QVERIFY(f.Tree->isExpanded(f.Model().KeysNode()));
    QVERIFY(f.Tree->isExpanded(f.Model().TanListsNode()));
    QCOMPARE(f.Model().Number(f.Model().AllNode()), -1);
    QCOMPARE(f.Model().Number(f.Model().NotFiledNode()), 0);
    // Node texts follow the TANs.
    f.Host.Keys().TanLists().Items(0)->Items(4)->SetUsed(true);
    f.Tree->RefreshTexts();
    QCOMPARE(f.Texts(f.Model().TanListsNode()).first(), QString("Girokonto (2)"));
}

void TestCategoryTree::FocusRulesAndKinds() {
    TFixture f;
    // Before any build there is no node at all, so the kind is nkNone and there is no TAN list
    // index.
    QCOMPARE(f.Tree->SelectedNodeKind(), nkNone);
    QCOMPARE(f.Tree->SelectedTanListIndex(), -1);
    f.AddTanList("Giro", 1, 0);
    f.Tree->BuildCategoryTree();
    // Nothing selected or focused after a build; asking focuses "Willkommen".
    QVERIFY(f.Tree->selectionModel()->selectedIndexes().isEmpty());
    QCOMPARE(f.InfoPage, -1);
    // Asking for the kind after a build treats "Willkommen" as current, but it selects nothing and
    // emits no signal (InfoPage stays -1).
    QCOMPARE(f.Tree->SelectedNodeKind(), nkWelcome);
    QVERIFY(f.Tree->selectionModel()->selectedIndexes().isEmpty());
    f.Tree->setCurrentIndex(f.Model().FindChild(f.Model().TanListsNode(), 0));
    QCOMPARE(f.Tree->SelectedNodeKind(), nkTanList);
    QCOMPARE(f.Tree->SelectedTanListIndex(), 0);
    f.Tree->Clear();
    QCOMPARE(f.Tree->SelectedNodeKind(), nkNone);
}

void TestCategoryTree::SelectingANodeShowsItsPage() {
    TFixture f;
    f.AddTanList("Giro", 1, 0);
    f.Host.AddKey("k1", "", 1);
    f.Host.AddKey("k2", "", 2);
    f.Tree->BuildCategoryTree();
    // The filter text is set first so the test can show that choosing a category clears it.
    f.Keys->findChild<QLineEdit*>("tiFilterText")->setText("x");

    // Category 2 is "Auto", the second name stored, although the tree lists it first.
    f.Tree->setCurrentIndex(f.Category(2));
    QCOMPARE(f.InfoPage, 1);
    QCOMPARE(f.View->InfoPage(), int(ipKeyList));
    QCOMPARE(f.Keys->FilterText(), QString());
    QCOMPARE(f.ShownKeys.back(), 2);
    QCOMPARE(f.Host.Caption, QString("Auto"));
    // Only k2 is filed under category 2, so the list shows one row.
    QCOMPARE(f.Keys->Model().rowCount(), 1);

    const int before = f.StartPageShown;
    f.Tree->SelectTanListsRoot();
    QCOMPARE(f.InfoPage, 0);
    QCOMPARE(f.StartPageShown, before + 1);
    QCOMPARE(f.Host.Caption, QString("TAN-Listen"));

    f.Tree->setCurrentIndex(f.Model().FindChild(f.Model().TanListsNode(), 0));
    QCOMPARE(f.InfoPage, 2);
    QCOMPARE(f.FilledTanLists.back(), 0);
    // Each of the three selections above closes the drop-down, updates actions and resets
    // inactivity at least once.
    QVERIFY(f.Host.DropDownClosed >= 3);
    QVERIFY(f.Host.UpdateActionsCount >= 3);
    QVERIFY(f.Host.ResetInactivityCount >= 3);

    // A click on a category moves the keyboard focus to the key list.
    QTest::mouseClick(f.Tree->viewport(), Qt::LeftButton, {}, f.Center(f.Category(1)));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.Keys->View()));
}

void TestCategoryTree::ShowCategoryAndTanList() {
    TFixture f;
    f.AddTanList("Giro", 1, 0);
    f.Tree->BuildCategoryTree();
    const int updates = f.Host.UpdateActionsCount;
    f.Tree->ShowCategory(3);
    QVERIFY(f.Tree->selectionModel()->isSelected(f.Category(3)));
    // The commands follow the node shown: it is the focused node too, and
    // the page is filled once.
    QCOMPARE(f.Tree->currentIndex(), f.Category(3));
    QCOMPARE(f.Tree->SelectedNodeKind(), nkCategory);
    QVERIFY(f.Host.UpdateActionsCount > updates);
    // ShowCategory emits exactly one CategoryChosen; selecting the node must not fill the page a
    // second time.
    QCOMPARE(f.ShownKeys, std::vector<int>{3});
    QCOMPARE(f.InfoPage, 1);
    QCOMPARE(f.ShownKeys.back(), 3);
    // No such node: the page still switches.
    f.Tree->ShowCategory(9);
    QCOMPARE(f.ShownKeys.back(), 9);
    f.Tree->ShowTanList(0);
    QCOMPARE(f.Tree->currentIndex(), f.Model().FindChild(f.Model().TanListsNode(), 0));
    QCOMPARE(f.InfoPage, 2);
    QCOMPARE(f.FilledTanLists.back(), 0);
}

void TestCategoryTree::AddCategory() {
    TFixture f({"Zugang"});
    f.Tree->BuildCategoryTree();
    f.Tree->setCurrentIndex(f.Model().KeysNode());
    f.Host.Keys().SetModified(false);
    TBoxAnswers boxes;
    QString preset;
    // Two answers press OK on the preset name, one cancels, and one types 50 characters.
    for (int i = 0; i < 2; ++i)
        boxes.Add([&](TwTvMessage& box) {
            preset = box.edParameter->text();
            box.FindButton(mrOk)->click();
        });
    boxes.Add([](TwTvMessage& box) { box.FindButton(mrCancel)->click(); });
    // Names are 40 characters in the file: the prompt takes no more.
    boxes.Add([](TwTvMessage& box) {
        box.edParameter->selectAll();
        QTest::keyClicks(box.edParameter, QString(50, u'x'));
        box.FindButton(mrOk)->click();
    });
    // Insert runs acNewCategory, which the fixture binds to AddCategory, and so takes the first
    // answer.
    QTest::keyClick(f.Tree, Qt::Key_Insert);
    QCOMPARE(preset, QString("neue Kategorie"));
    QCOMPARE(boxes.Seen.first(),
             QString("Neue Kategorie anlegen|Geben Sie die Bezeichnung der neuen Kategorie an."));
    QVERIFY(f.Host.Keys().Modified());
    // The new category is appended as number 2, selected, and shown with an empty key list.
    QCOMPARE(f.Tree->currentIndex(), f.Category(2));
    QCOMPARE(f.InfoPage, 1);
    QCOMPARE(f.Keys->Model().rowCount(), 0);
    f.Tree->AddCategory();
    QCOMPARE(f.Host.Keys().Categories(),
             (std::vector<std::string>{"Zugang", "neue Kategorie", "neue Kategorie"}));
    QCOMPARE(f.Texts(f.Model().KeysNode()),
             (QStringList{"Alle", "neue Kategorie", "neue Kategorie", "Zugang", "Nicht abgelegt"}));
    // Both "neue Kategorie" nodes sort before "Zugang", and the current node is the one just
    // added, number 3.
    QCOMPARE(f.Tree->currentIndex(), f.Category(3));
    f.Tree->AddCategory();
    // The cancelled prompt adds nothing.
    QCOMPARE(f.Host.Keys().Categories().size(), std::size_t(3));
    f.Tree->AddCategory();
    // Only 40 of the 50 typed characters arrive, so a 4th category holds 40 'x'.
    QCOMPARE(f.Host.Keys().Categories().back(), std::string(40, 'x'));
}

void TestCategoryTree::DeleteRefusalsAndDeletion() {
    TFixture f({"eins", "zwei", "drei"});
    f.Host.AddKey("a", "", 2);
    f.Host.AddKey("b", "", 3);
    f.Host.AddKey("c", "", 1);
    f.Tree->BuildCategoryTree();
    // The key list shows category 2 so the deletions below affect the page on show.
    f.Keys->ShowKeys(2);
    TBoxAnswers boxes;
    // Delete on "Alle" and on "Nicht abgelegt" only warns, and the OK answer ends each warning.
    for (int number : {-1, 0}) {
        boxes.Add([](TwTvMessage& box) { box.FindButton(mrOk)->click(); });
        f.Tree->setCurrentIndex(f.Category(number));
        QTest::keyClick(f.Tree, Qt::Key_Delete);
    }
    QCOMPARE(boxes.Seen,
             (QStringList{"Warnung|Die Kategorie \"alle\" kann nicht gelöscht werden.",
                          "Warnung|Die Kategorie \"nicht abgelegt\" kann nicht gelöscht werden."}));
    QCOMPARE(f.Host.Keys().Categories().size(), std::size_t(3));

    bool optionOff = false;
    boxes.Add([&](TwTvMessage& box) {
        // The option to delete the keys as well starts off.
        optionOff = !box.cbParameter->isChecked();
        box.FindButton(mrOk)->click();
    });
    f.Tree->setCurrentIndex(f.Category(2));
    f.Tree->DeleteSelectedCategory();
    QVERIFY(optionOff);
    QVERIFY(boxes.Seen.last().startsWith("Kategorie \"zwei\" löschen.|Wollen Sie nur"));
    QCOMPARE(f.Host.Keys().Categories(), (std::vector<std::string>{"eins", "drei"}));
    // Without its keys, key "a" from category 2 becomes unfiled (0), and key "b" moves from 3 to 2
    // as numbers close up.
    QCOMPARE(int(f.Host.Keys().Items(0)->Category()), 0);
    QCOMPARE(int(f.Host.Keys().Items(1)->Category()), 2);
    QCOMPARE(f.Texts(f.Model().KeysNode()), (QStringList{"Alle", "drei", "eins", "Nicht abgelegt"}));
    // After a deletion the keys root is current and the start page is shown.
    QCOMPARE(f.Tree->currentIndex(), f.Model().KeysNode());
    QCOMPARE(f.InfoPage, 0);

    // With its keys: they go, and the key list holds no stale rows.
    boxes.Add([](TwTvMessage& box) {
        box.cbParameter->setChecked(true);
        box.FindButton(mrOk)->click();
    });
    f.Tree->setCurrentIndex(f.Category(2));
    f.Tree->DeleteSelectedCategory();
    // Checking the option deletes key "b" with "drei", leaving 2 keys, and the list rows match.
    QCOMPARE(f.Host.Keys().Count(), 2);
    QCOMPARE(f.Keys->Model().rowCount(), 2);
    // Cancelled: nothing changes.
    f.Tree->setCurrentIndex(f.Category(1));
    // No answer is queued here, so the hook cancels the prompt.
    f.Tree->DeleteSelectedCategory();
    QCOMPARE(f.Host.Keys().Categories().size(), std::size_t(1));
}

void TestCategoryTree::RenameInPlace() {
    TFixture f({"bank", "Auto"});
    f.AddTanList("Giro", 3, 0);
    f.Tree->BuildCategoryTree();
    f.Host.Keys().SetModified(false);
    const QModelIndex tanList = f.Model().FindChild(f.Model().TanListsNode(), 0);
    // TAN lists and numbered categories can be renamed; "Alle", "Nicht abgelegt" and the keys root
    // cannot.
    QVERIFY(f.Model().flags(tanList) & Qt::ItemIsEditable);
    QVERIFY(f.Model().flags(f.Category(1)) & Qt::ItemIsEditable);
    for (int number : {-1, 0})
        QVERIFY(!(f.Model().flags(f.Category(number)) & Qt::ItemIsEditable));
    QVERIFY(!(f.Model().flags(f.Model().KeysNode()) & Qt::ItemIsEditable));

    // The caption carries the unused count; the editor and the stored name do not.
    QCOMPARE(tanList.data().toString(), QString("Giro (3)"));
    f.Tree->setCurrentIndex(tanList);
    f.Tree->EditSelectedNode();
    auto* editor = f.Tree->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("Giro"));
    editor->selectAll();
    QTest::keyClicks(editor, "Postbank BEN-Liste");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The stored name and caption take the new text, and the count is added back only for display.
    QCOMPARE(f.Host.Keys().TanLists().Items(0)->Name(), std::string("Postbank BEN-Liste"));
    QCOMPARE(tanList.data().toString(), QString("Postbank BEN-Liste (3)"));
    QCOMPARE(f.Host.Caption, QString("Postbank BEN-Liste (3)"));
    QVERIFY(f.Host.Keys().Modified());
    // Opened again and left with Return unchanged, the name stays as it is.
    f.Tree->EditSelectedNode();
    editor = f.Tree->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("Postbank BEN-Liste"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(f.Host.Keys().TanLists().Items(0)->Name(), std::string("Postbank BEN-Liste"));
    QCOMPARE(tanList.data().toString(), QString("Postbank BEN-Liste (3)"));

    // A renamed category is sorted anew.
    f.Tree->setCurrentIndex(f.Category(1));
    // Renaming category 1 keeps its number but moves its row. The current index follows it to the
    // new position.
    QVERIFY(f.Model().setData(f.Tree->currentIndex(), "Zoo"));
    QCOMPARE(f.Host.Keys().Categories(), (std::vector<std::string>{"Zoo", "Auto"}));
    QCOMPARE(f.Texts(f.Model().KeysNode()), (QStringList{"Alle", "Auto", "Zoo", "Nicht abgelegt"}));
    QCOMPARE(f.Tree->currentIndex(), f.Category(1));
    // An empty name is accepted.
    QVERIFY(f.Model().setData(f.Category(2), ""));
    QCOMPARE(f.Host.Keys().Categories()[1], std::string());
    // A character outside the single-byte range is refused.
    QVERIFY(!f.Model().setData(f.Category(1), QString(QChar(0x4E2D))));

    // Category and TAN list names are 40 characters in the file: the editor
    // takes no more, and a longer name is refused rather than cut on saving.
    for (const QModelIndex& node : {f.Category(1), tanList}) {
        f.Tree->setCurrentIndex(node);
        f.Tree->EditSelectedNode();
        auto* nameEditor = f.Tree->findChild<QLineEdit*>();
        QVERIFY(nameEditor);
        nameEditor->selectAll();
        QTest::keyClicks(nameEditor, QString(45, u'y'));
        QCOMPARE(nameEditor->text().size(), 40);
        QTest::keyClick(nameEditor, Qt::Key_Escape);
        QCoreApplication::processEvents();
        // After the editor is cancelled, setData is tried directly with 41 characters and must
        // fail.
        QVERIFY(!f.Model().setData(node, QString(41, u'z')));
    }
    // Exactly 40 characters are accepted.
    QVERIFY(f.Model().setData(f.Category(1), QString(40, u'z')));
}

void TestCategoryTree::DropKeysOnCategory() {
    TFixture f({"bank", "Auto"});
    f.AddTanList("Giro", 1, 0);
    f.Host.AddKey("a", "", 1);
    f.Host.AddKey("b", "", 2);
    f.Tree->BuildCategoryTree();
    f.Tree->setCurrentIndex(f.Model().AllNode());
    QCOMPARE(f.Keys->Model().rowCount(), 2);
    TKeyListModel& model = f.Keys->Model();
    // Drag data for key 0, as the key list would produce it.
    std::unique_ptr<QMimeData> data(model.mimeData({model.index(model.RowOfKey(0), 0)}));

    // Only on a category node with a number of 0 or more, and only on the node itself.
    QVERIFY(!f.Tree->CanDropKeys(data.get(), f.Center(f.Model().AllNode())));
    QVERIFY(!f.Tree->CanDropKeys(data.get(), f.Center(f.Model().KeysNode())));
    QVERIFY(!f.Tree->CanDropKeys(data.get(), f.Center(f.Model().FindChild(f.Model().TanListsNode(), 0))));
    // A point 20 pixels in from the left edge of the row is refused even though the row is a
    // category.
    QVERIFY(!f.Tree->CanDropKeys(data.get(), f.Tree->visualRect(f.Category(2)).topLeft() + QPoint(20, 0)));
    QVERIFY(f.Tree->CanDropKeys(data.get(), f.Center(f.Category(2))));
    QMimeData other;
    other.setText("a");
    // Mime data that did not come from the key list is refused.
    QVERIFY(!f.Tree->CanDropKeys(&other, f.Center(f.Category(2))));

    // Dropped from the "Alle" view onto "Nicht abgelegt": still listed, category cleared.
    f.Host.Keys().SetModified(false);
    const QPoint notFiled = f.Center(f.Model().NotFiledNode());
    // A drag-enter is sent first because the view accepts a drop only after accepting the drag
    // that brought it.
    QDragEnterEvent enter(notFiled, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(f.Tree->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(notFiled, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(f.Tree->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(int(f.Host.Keys().Items(0)->Category()), 0);
    QVERIFY(f.Host.Keys().Modified());
    // Dropping from "Alle" refiles and reports -1, the view in use, so both keys stay listed.
    QCOMPARE(f.ShownKeys.back(), -1);
    QCOMPARE(f.Keys->Model().rowCount(), 2);

    // From a single category the moved key leaves the list.
    f.Tree->setCurrentIndex(f.Category(2));
    // With category 2 showing, row 0 is key "b".
    data.reset(model.mimeData({model.index(0, 0)}));
    QVERIFY(f.Tree->DropKeys(data.get(), f.Center(f.Category(1))));
    QCOMPARE(int(f.Host.Keys().Items(1)->Category()), 1);
    QCOMPARE(f.Keys->Model().rowCount(), 0);
}

void TestCategoryTree::InsertAndDeleteKeys() {
    TFixture f;
    f.Tree->BuildCategoryTree();
    TBoxAnswers boxes;
    // Insert on "Willkommen" does nothing.
    f.Tree->setCurrentIndex(f.Model().WelcomeNode());
    // No prompt appears, so Insert on the welcome node runs no command.
    QTest::keyClick(f.Tree, Qt::Key_Insert);
    QVERIFY(boxes.Seen.isEmpty());
    // Disabled commands (read-only mode): neither key does anything.
    f.Host.Action("acNewCategory")->setEnabled(false);
    f.Host.Action("acDeleteCategory")->setEnabled(false);
    f.Tree->setCurrentIndex(f.Category(1));
    QTest::keyClick(f.Tree, Qt::Key_Insert);
    QTest::keyClick(f.Tree, Qt::Key_Delete);
    QVERIFY(boxes.Seen.isEmpty());
    QCOMPARE(f.Host.Keys().Categories().size(), std::size_t(3));
    // Insert on the TAN lists root runs the new TAN list command.
    int newTanList = 0;
    QObject::connect(f.Host.Action("acNewTanList"), &QAction::triggered, [&] { ++newTanList; });
    f.Tree->SelectTanListsRoot();
    // Insert on the TAN lists root triggers acNewTanList instead of adding a category.
    QTest::keyClick(f.Tree, Qt::Key_Insert);
    QCOMPARE(newTanList, 1);
}

// The header strip names what the notebook shows: after opening the keys
// overview, not the key list filled behind it ("Alle").
void TestCategoryTree::HeaderNamesThePageShown() {
    TFixture f;
    f.Host.Document().Close();
    // With no document, the caption falls back to the program's title.
    QCOMPARE(f.Host.Caption, QString("Tresoria"));
    f.Host.Document().New("geheim");
    // A new document opens on the start page, captioned with the keys root.
    QCOMPARE(f.View->InfoPage(), int(ipStartPage));
    QCOMPARE(f.Host.Caption, QString("Schlüssel"));
    f.Tree->setCurrentIndex(f.Model().FindChild(f.Model().KeysNode(), -1));
    QCOMPARE(f.Host.Caption, QString("Alle"));
    f.Tree->SelectTanListsRoot();
    QCOMPARE(f.Host.Caption, QString("TAN-Listen"));
    // Keys refiled behind the start page (a category deleted) keep it named.
    emit f.Tree->KeysRefiled(-1);
    QCOMPARE(f.Host.Caption, QString("TAN-Listen"));
}

// The task bar strip lists keys in the key list's order: the view sorts
// them the way the list does, without touching the list shown.
void TestCategoryTree::KeyOrderFollowsTheKeyList() {
    TFixture f;
    f.Host.AddKey("m", "zz", 1);
    f.Host.AddKey("a", "yy", 1);
    f.Host.AddKey("x", "aa", 2);
    f.Keys->ShowKeys(2);
    // The default sort is by description, "a", "m", "x", which gives key indices 1, 0, 2. Category
    // 0 has no keys.
    QCOMPARE(f.View->KeyOrder(-1), (std::vector<int>{1, 0, 2}));
    QCOMPARE(f.View->KeyOrder(1), (std::vector<int>{1, 0}));
    QCOMPARE(f.View->KeyOrder(0), std::vector<int>());
    f.Keys->SetSortColumn(1);
    // Sorting by login puts "aa", "yy", "zz" in order, giving 2, 1, 0, while the list shown still
    // holds only category 2's one key.
    QCOMPARE(f.View->KeyOrder(-1), (std::vector<int>{2, 1, 0}));
    QCOMPARE(f.Keys->Model().rowCount(), 1);
}

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(TestCategoryTree)
#include "test_cattree.moc"
