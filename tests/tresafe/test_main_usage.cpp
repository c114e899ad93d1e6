// The main window as a user drives it: what the preview, the commands and the
// password masks show after deleting, navigating, clicking and closing.
#include "mw_script.h"
#include "tr_cattree.h"
#include "tr_docview.h"
#include "tr_keylist.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

namespace {

// Collection order differs from the list's order by description.
const std::vector<std::pair<AnsiString, AnsiString>> kKeys = {
    {"Bank", "login-bank"}, {"Auto", "login-auto"}, {"Zoo", "login-zoo"}, {"Post", "login-post"}};

struct TOpenWindow {
    TWindowFixture Fixture;
    std::unique_ptr<TwMain> Window;
    TKeyListPane* Keys = nullptr;
    TCategoryTree* Tree = nullptr;

    TOpenWindow() {
        const QString path = Fixture.Path(QStringLiteral("Bank.trl"));
        // The fixture file holds the four keys of kKeys and the categories "privat" and "Arbeit".
        // It is then loaded, given the master password "geheim" again and saved, so that OpenFile
        // below opens it with that password.
        WriteKeyFile(path, "geheim", kKeys, {"privat", "Arbeit"});
        TSecretList list;
        list.LoadFromFile(QFile::encodeName(path).toStdString());
        list.SetMasterPassword("geheim");
        // Items(0) is "Bank" and Items(2) is "Zoo", in collection order. They get a short and a
        // long password, which the masking tests compare.
        list.Items(0)->SetPassword("kurz");
        list.Items(2)->SetPassword("ein-sehr-langes-passwort");
        list.SaveToFile(QFile::encodeName(path).toStdString());
        // The window is created only after the file exists. findChild takes the first key list
        // pane and category tree it finds under the window.
        Window = Fixture.Create();
        Keys = Window->findChild<TKeyListPane*>();
        Tree = Window->findChild<TCategoryTree*>();
        Window->show();
        // Waits until the window is active, so that the mouse clicks and key presses the tests
        // send reach it.
        QVERIFY(QTest::qWaitForWindowActive(Window.get()));
        QVERIFY(Window->OpenFile(path, QStringLiteral("geheim")));
    }

    // Clicks a node of the tree as the user does.
    void Click(const QModelIndex& node) {
        // Scrolls the node into view first, so that visualRect is not empty and the click lands on
        // the node.
        Tree->scrollTo(node);
        // visualRect is in viewport coordinates, so the click goes to the viewport at the centre
        // of the node's row.
        QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Tree->visualRect(node).center());
    }
    // Reads a preview field of the key list pane, looked up by its object name.
    QString Preview(const char* name) const { return Keys->findChild<QLineEdit*>(name)->text(); }
    // Description of the selected row, empty when none is.
    QString SelectedRow() const {
        // Column 0 of a selected row holds the key's description.
        const QModelIndexList rows = Keys->View()->selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : rows.first().data().toString();
    }
    // Maps a description back to its login through kKeys; unknown descriptions give an empty
    // string.
    QString LoginOf(const QString& description) const {
        for (const auto& [name, login] : kKeys)
            if (QString::fromStdString(name) == description)
                return QString::fromStdString(login);
        return {};
    }
};

} // namespace

class TestMainUsage : public QObject {
    Q_OBJECT
private slots:
    void PreviewFollowsTheSelectionAfterDeleting_data();
    void PreviewFollowsTheSelectionAfterDeleting();
    void CommandsFollowACategoryShownByLink();
    void ListSelectsTheFirstRowWhenClicked();
    void PasswordsAreMaskedAgainAfterClosing();
    void MasksHaveOneLength();
};

// Each row pairs the description to delete with the one expected to be selected afterwards. The
// list sorts by description, so row order and collection order differ. Deleting "Bank" moves to
// "Post", key 3, which comes later in the collection. Deleting "Post" moves to "Zoo", key 2, which
// comes earlier. Deleting the last row, "Zoo", falls back to the row before it, "Post".
void TestMainUsage::PreviewFollowsTheSelectionAfterDeleting_data() {
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("selected");
    // Rows under "Alle": Auto (key 1), Bank (0), Post (3), Zoo (2).
    QTest::newRow("next row's key later in the collection") << "Bank"
                                                            << "Post";
    QTest::newRow("next row's key earlier in the collection") << "Post"
                                                              << "Zoo";
    QTest::newRow("first row") << "Auto"
                               << "Bank";
    QTest::newRow("last row takes the one before") << "Zoo"
                                                   << "Post";
}

void TestMainUsage::PreviewFollowsTheSelectionAfterDeleting() {
    QFETCH(QString, deleted);
    QFETCH(QString, selected);
    TOpenWindow w;
    // Clicking "Alle" fills the list with every key before one is picked.
    w.Click(w.Tree->Model().AllNode());
    // SelectKey takes a collection index, not a row, so the index is found by matching
    // descriptions.
    for (int index = 0; index < w.Window->Keys().Count(); ++index)
        if (QString::fromStdString(w.Window->Keys().Items(index)->Description()) == deleted)
            w.Keys->SelectKey(index);
    QCOMPARE(w.SelectedRow(), deleted);
    QVERIFY(w.Window->Action("acDeleteKey")->isEnabled());
    // The Delete key on the list runs the delete command; with four keys, three must remain.
    QTest::keyClick(w.Keys->View(), Qt::Key_Delete);
    QCOMPARE(w.Window->Keys().Count(), 3);
    QCOMPARE(w.SelectedRow(), selected);
    QCOMPARE(w.Preview("edPreviewLogin"), w.LoginOf(selected));
    // The copy commands agree with what the preview shows.
    QCOMPARE(w.Window->Keys().Items(w.Window->View().SelectedKeyIndex())->Login(),
             w.LoginOf(selected).toStdString());
}

void TestMainUsage::CommandsFollowACategoryShownByLink() {
    TOpenWindow w;
    // Right after opening, the first info page shows and no category is selected, so "new key" is
    // off.
    QCOMPARE(w.Window->InfoPage(), 0);
    QVERIFY(!w.Window->Action("acNewKey")->isEnabled());
    // What the links of the keys overview page do.
    for (int category : {1, -1, 0, 2}) {
        w.Window->View().ShowCategory(category);
        QCOMPARE(w.Window->InfoPage(), 1);
        QCOMPARE(w.Window->View().SelectedNodeKind(), nkCategory);
        QCOMPARE(w.Window->View().CategoryTree()->SelectedNodeNumber(), category);
        QVERIFY(w.Window->Action("acNewKey")->isEnabled());
        QVERIFY(w.Window->Action("acEditCategory")->isEnabled());
    }
    // "Alle" with keys: the key commands too.
    w.Window->View().ShowCategory(-1);
    QVERIFY(w.Window->Action("acEditKey")->isEnabled());
    QVERIFY(w.Window->Action("acCopyPassword")->isEnabled());
}

// Clicking "Alle" moves the focus to the key list, which selects its first row by description:
// "Auto", not "Bank", the first key in the collection.
void TestMainUsage::ListSelectsTheFirstRowWhenClicked() {
    TOpenWindow w;
    w.Click(w.Tree->Model().AllNode());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Keys->View()));
    QCOMPARE(w.SelectedRow(), QStringLiteral("Auto"));
    QCOMPARE(w.Preview("edPreviewLogin"), QStringLiteral("login-auto"));
    QVERIFY(w.Window->Action("acCopyPassword")->isEnabled());
}

void TestMainUsage::PasswordsAreMaskedAgainAfterClosing() {
    TOpenWindow w;
    w.Click(w.Tree->Model().AllNode());
    auto* show = w.Keys->findChild<QToolButton*>("btShowPasswords");
    // After showing the passwords, the selected row is still "Auto" from the click. Its key has no
    // password set, so the preview is empty. Key 0, "Bank", then shows "kurz" in clear.
    show->click();
    QVERIFY(w.Keys->PasswordsShown());
    QCOMPARE(w.Preview("edPreviewPassword"), QString());
    w.Keys->SelectKey(0);
    QCOMPARE(w.Preview("edPreviewPassword"), QStringLiteral("kurz"));

    // The file name is taken before closing, so the same file can be opened again.
    const QString path = w.Window->FileName();
    w.Window->Action("acCloseFile")->trigger();
    QVERIFY(!w.Window->IsFileOpen());
    // Closing the file must also clear the shown state and uncheck the button, so the reopened
    // file starts masked.
    QVERIFY(!w.Keys->PasswordsShown());
    QVERIFY(!show->isChecked());
    QVERIFY(w.Window->OpenFile(path, QStringLiteral("geheim")));
    w.Click(w.Tree->Model().AllNode());
    w.Keys->SelectKey(0);
    QCOMPARE(w.Preview("edPreviewPassword"), QString::fromUtf8(kPasswordMask));
    // Column 2 of the list model is the password column; RowOfKey turns collection index 0 into
    // its sorted row.
    const QModelIndex bank = w.Keys->Model().index(w.Keys->Model().RowOfKey(0), 2);
    QCOMPARE(bank.data().toString(), QString::fromUtf8(kPasswordMask));
}

void TestMainUsage::MasksHaveOneLength() {
    TOpenWindow w;
    w.Click(w.Tree->Model().AllNode());
    const TKeyListModel& model = w.Keys->Model();
    // Short, long and empty passwords: the list and the preview tell nothing of the length.
    const std::pair<int, QString> cases[] = {
        {0, QString::fromUtf8(kPasswordMask)}, {2, QString::fromUtf8(kPasswordMask)}, {1, QString()}};
    for (const auto& [key, mask] : cases) {
        w.Keys->SelectKey(key);
        QCOMPARE(w.Preview("edPreviewPassword"), mask);
        QCOMPARE(model.index(model.RowOfKey(key), 2).data().toString(), mask);
    }
    // After the loop key 1 is still selected, so the preview stays empty; key 2 then shows its
    // full text.
    w.Keys->findChild<QToolButton*>("btShowPasswords")->click();
    QCOMPARE(w.Preview("edPreviewPassword"), QString());
    w.Keys->SelectKey(2);
    QCOMPARE(w.Preview("edPreviewPassword"), QStringLiteral("ein-sehr-langes-passwort"));
}

QTEST_MAIN(TestMainUsage)
#include "test_main_usage.moc"
