// The main window and its dialogs on a real X server, as the user sees them:
// German throughout (also Qt's own dialogs and the names of shortcut keys),
// window titles exactly as the program sets them, nothing cut off at the
// default size, Tab in reading order. The pictures are written to
// $TRESORIA_SCREENSHOTS (or the temporary folder) to be looked at.
#include "mw_script.h"
#include "tl_msgbx.h"
#include "tr_app.h"
#include "tr_cattree.h"
#include "tr_docview.h"
#include "tr_key.h"
#include "tr_keylist.h"
#include "tr_pwgen.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <xcb/xcb.h>

namespace {

// Uses the folder named by TRESORIA_SCREENSHOTS, or else tresoria-screens in the temporary folder.
// mkpath runs on every call and also succeeds when the folder already exists, so Shoot can save
// without checking first.
QString ShotFolder() {
    QString folder = qEnvironmentVariable("TRESORIA_SCREENSHOTS");
    if (folder.isEmpty())
        folder = QDir::temp().filePath("tresoria-screens");
    QDir().mkpath(folder);
    return folder;
}

// Renders the widget with grab() and saves it as name.png. A failed save makes QVERIFY fail the
// current test, but it only returns from this helper, so callers that go on check
// QTest::currentTestFailed() themselves.
void Shoot(QWidget* window, const QString& name) {
    QVERIFY(window->grab().save(QDir(ShotFolder()).filePath(name + ".png")));
}

// Words of Qt's standard dialogs and key names that show when its German
// texts are missing.
const QRegularExpression kEnglish(QStringLiteral(
    "\\b(Look in|File name|Files of type|Save|Cancel|Open|Choose|Print|Printer|Close|Options|"
    "Properties|Copies|Back|Forward|Parent Directory|Create New Folder|List View|Detail View|"
    "Size|Date Modified|Yes|No|Collate|Orientation|Portrait|Landscape|Paper|Pages|Current Page|"
    "Selection|Reverse|Duplex|Location|Preview|Help|Apply|Undo|Redo|Cut|Copy|Paste|Select All|"
    "Del|Ins|Ctrl|Shift|Alt|Esc|Backspace|Return)\\b"));

// Drops the mnemonic markers, so "&Open" becomes "Open" and still matches the word pattern. The
// copy is taken by value, so the caller's text is unchanged.
QString Plain(QString text) {
    return text.remove(u'&');
}

// Every text a user can read in the window: captions, tab and header texts,
// list entries of combo boxes, tool tips of tool buttons, the title.
QStringList VisibleTexts(QWidget* window) {
    // The title comes first so it is checked like any caption.
    QStringList texts{window->windowTitle()};
    for (QWidget* child : window->findChildren<QWidget*>()) {
        // isVisibleTo skips children that stay hidden when the window shows, so texts on
        // explicitly hidden widgets are not reported.
        if (!child->isVisibleTo(window))
            continue;
        // Each widget adds texts from the first class it matches in this chain; QAbstractButton
        // covers push, tool and check buttons, and adds the tool tip too.
        if (auto* label = qobject_cast<QLabel*>(child))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(child))
            texts << button->text() << button->toolTip();
        else if (auto* group = qobject_cast<QGroupBox*>(child))
            texts << group->title();
        else if (auto* combo = qobject_cast<QComboBox*>(child))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        else if (auto* edit = qobject_cast<QLineEdit*>(child))
            texts << edit->placeholderText();
        // Tab bars and header views are tested apart from the chain; a header without a model has
        // no texts to read.
        if (auto* tabs = qobject_cast<QTabBar*>(child))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        if (auto* header = qobject_cast<QHeaderView*>(child))
            if (header->model())
                for (int i = 0; i < header->count(); ++i)
                    texts << header->model()->headerData(i, header->orientation()).toString();
    }
    return texts;
}

// Captions and shortcut names of a menu's commands, as the menu draws them.
QStringList MenuTexts(const QMenu* menu) {
    // Separators give empty texts that cannot match. NativeText renders shortcuts with the
    // translated key names, so an untranslated "Ctrl" or "Del" shows up here.
    QStringList texts{menu->title()};
    for (const QAction* action : menu->actions())
        texts << action->text() << action->shortcut().toString(QKeySequence::NativeText);
    return texts;
}

// Fails on the first text whose plain form holds a listed English word, naming where and the text;
// an empty list passes.
void CheckGerman(const QStringList& texts, const QString& where) {
    for (const QString& text : texts) {
        const QRegularExpressionMatch match = kEnglish.match(Plain(text));
        QVERIFY2(!match.hasMatch(), qPrintable(where + ": \"" + text + "\""));
    }
}

// The title the window manager shows.
QString NativeTitle(QWidget* window) {
    // Without an X11 connection it returns a marker text, so a title comparison fails instead of
    // crashing.
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return QStringLiteral("(no X11)");
    xcb_connection_t* connection = x11->connection();
    // Interns the atom by name and creates it if the server lacks it; a failed reply gives
    // XCB_ATOM_NONE.
    auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    };
    const xcb_atom_t name = atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    // Requests up to 1024 32-bit units (4096 bytes) of _NET_WM_NAME typed UTF8_STRING. If the
    // property is missing or has another type, the value is empty and so is the title.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window->winId(), name, utf8, 0, 1024), nullptr);
    QString title;
    if (reply) {
        // For this 8-bit property the value length counts bytes, which is what fromUtf8 expects.
        title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                  xcb_get_property_value_length(reply));
        free(reply);
    }
    return title;
}

// Tab visits the dialog's controls in reading order: each next control lies
// on a later row, or on the same row further right.
void CheckTabOrder(QWidget* dialog, const QString& where) {
    // Walks the focus chain from the widget after the dialog until it comes back to the dialog.
    QList<QWidget*> chain;
    QWidget* start = dialog->nextInFocusChain();
    for (QWidget* w = start; w && w != dialog; w = w->nextInFocusChain()) {
        // Keeps only the controls Tab can land on: in this dialog, visible, enabled, accepting Tab
        // focus, and without a focus proxy that would pass focus on.
        if (w->window() == dialog && w->isVisibleTo(dialog) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            chain << w;
        // Stops after 200 entries in case the chain never returns to the dialog.
        if (chain.size() > 200)
            break;
    }
    for (int i = 1; i < chain.size(); ++i) {
        // Both rectangles are in dialog coordinates, so controls in different containers can be
        // compared.
        const QRect a(chain[i - 1]->mapTo(dialog, QPoint(0, 0)), chain[i - 1]->size());
        const QRect b(chain[i]->mapTo(dialog, QPoint(0, 0)), chain[i]->size());
        // b is on a's row when it crosses a's vertical middle. Example: a spans y 10..29 (height
        // 20), giving the limits 19 and 20; b spanning 12..31 has 12 < 19 and 31 > 20, so it is on
        // the same row.
        const bool sameRow = b.top() < a.bottom() - a.height() / 2 && b.bottom() > a.top() + a.height() / 2;
        // On the same row, b must start at or right of a's right edge, with 2 pixels of slack.
        // Otherwise b's top must not lie above a's top.
        const bool later = sameRow ? b.left() >= a.right() - 2 : b.top() >= a.top();
        QVERIFY2(later,
                 qPrintable(where + ": Tab goes from " + chain[i - 1]->objectName() + " (" +
                            chain[i - 1]->metaObject()->className() + ") back to " + chain[i]->objectName() +
                            " (" + chain[i]->metaObject()->className() + ")"));
    }
}

// A key file with three categories and keys in each.
struct TOpenWindow {
    TWindowFixture Fixture;
    std::unique_ptr<TwMain> Window;
    QString Path;

    // Only writes the file and creates the window; each test shows it and opens Path itself.
    TOpenWindow() {
        Path = Fixture.Path(QStringLiteral("Bank.trl"));
        TSecretList list;
        list.SetMasterPassword("geheim");
        list.Categories() = {"privat", "Arbeit", "Verein"};
        const char* names[][2] = {{"Girokonto", "max"}, {"Mail", "max@example.org"}, {"Intranet", "mmuster"}};
        for (int i = 0; i < 3; ++i) {
            auto key = std::make_unique<TSecret>(&list);
            key->SetDescription(names[i][0]);
            key->SetLogin(names[i][1]);
            key->SetPassword("geheim123");
            key->SetRemarks("Erste Zeile\r\nZweite Zeile\r\nDritte Zeile");
            // Each key gets its own category number, from 1 to 3.
            key->SetCategory(static_cast<unsigned char>(i + 1));
            list.Add(std::move(key));
        }
        list.SaveToFile(QFile::encodeName(Path).toStdString());
        // The window is created, but not shown, and the file is not opened.
        Window = Fixture.Create();
    }
    TCategoryTree* Tree() const { return Window->findChild<TCategoryTree*>(); }
    TKeyListPane* Keys() const { return Window->findChild<TKeyListPane*>(); }
};

} // namespace

class TestWindowScreens : public QObject {
    Q_OBJECT
private slots:
    void MainWindowAtDefaultSize();
    void TitlesAreTheProgramsOwn();
    void StandardDialogsAndMenusAreGerman();
    void TabFollowsReadingOrder();
};

void TestWindowScreens::MainWindowAtDefaultSize() {
    TOpenWindow w;
    // The setting is written before the window is created again, so the new window reads it;
    // assigning to Window destroys the one the constructor made. Panel 2's "Timeout in" text is
    // checked below.
    w.Fixture.Program().WriteInteger("Security", "CloseInactiveFiles", 60);
    w.Window = w.Fixture.Create();
    w.Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.Window.get()));
    // Gives the layout time to settle before measuring and grabbing.
    QTest::qWait(100);
    TCategoryTree* tree = w.Tree();
    // The empty tree needs no scroll bar.
    QVERIFY(!tree->horizontalScrollBar()->isVisible());
    Shoot(w.Window.get(), "main-empty");

    QVERIFY(w.Window->OpenFile(w.Path, QStringLiteral("geheim")));
    w.Window->View().ShowCategory(-1);
    w.Keys()->SelectKey(0);
    w.Window->InactivityTick();
    // Read-only mode is what makes status panel 1 read "Nur lesen".
    w.Window->SetReadOnly(true);
    QTest::qWait(100);
    Shoot(w.Window.get(), "main-open");

    QVERIFY(!tree->horizontalScrollBar()->isVisible());
    // Takes the first label inside hpCategories and measures its text in the label's own font
    // against its contents width.
    auto* caption = w.Window->findChild<QWidget*>("hpCategories")->findChild<QLabel*>();
    QVERIFY(caption);
    QVERIFY2(QFontMetrics(caption->font()).horizontalAdvance(caption->text()) <=
                 caption->contentsRect().width(),
             qPrintable(caption->text() + " cut off"));
    // Every node caption fits (the categories here are short).
    const TCategoryModel& model = tree->Model();
    // Checks each root node and its direct children; deeper levels are not visited.
    for (const QModelIndex& root : {model.WelcomeNode(), model.KeysNode(), model.TanListsNode()}) {
        QModelIndexList nodes{root};
        for (int row = 0; row < model.rowCount(root); ++row)
            nodes << model.index(row, 0, root);
        // A node is cut off when its size hint is wider than the rectangle the tree gives it.
        for (const QModelIndex& node : nodes)
            QVERIFY2(tree->sizeHintForIndex(node).width() <= tree->visualRect(node).width(),
                     qPrintable(node.data().toString() + " cut off"));
    }
    // The status bar panels show their texts whole.
    for (auto* panel : w.Window->statusBar()->findChildren<QLabel*>()) {
        QVERIFY2(QFontMetrics(panel->font()).horizontalAdvance(panel->text()) <=
                     panel->contentsRect().width(),
                 qPrintable(panel->text() + " cut off"));
    }
    QCOMPARE(w.Window->StatusText(1), QStringLiteral("Nur lesen"));
    QVERIFY(w.Window->StatusText(2).startsWith(QStringLiteral("Timeout in ")));
    // Three lines of remarks show below the preview.
    auto* remarks = w.Keys()->findChild<QPlainTextEdit*>("edInfo");
    QVERIFY(remarks->isVisible());
    // Example: with a line spacing of 17 pixels, the viewport needs at least 51 pixels.
    QVERIFY2(remarks->viewport()->height() >= 3 * QFontMetrics(remarks->font()).lineSpacing(),
             qPrintable(QString::number(remarks->viewport()->height())));
}

void TestWindowScreens::TitlesAreTheProgramsOwn() {
    TOpenWindow w;
    w.Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.Window.get()));
    QVERIFY(w.Window->OpenFile(w.Path, QStringLiteral("geheim")));
    QTest::qWait(100);
    QCOMPARE(NativeTitle(w.Window.get()), QStringLiteral("Tresoria - Bank.trl"));
    TwKeyProperties dialog(w.Window.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(100);
    // The modeless dialog's title is read back as the window manager sees it.
    QCOMPARE(NativeTitle(&dialog), QStringLiteral("Eigenschaften"));
}

void TestWindowScreens::StandardDialogsAndMenusAreGerman() {
    TOpenWindow w;
    w.Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.Window.get()));
    QVERIFY(w.Window->OpenFile(w.Path, QStringLiteral("geheim")));

    QStringList seen;
    // The hook sees every file dialog before it runs: it grabs it, records its title, checks its
    // texts and rejects it so the call returns. The previous hook is put back afterwards.
    const TFileDialogHook previous = SetFileDialogHook([&](QFileDialog& dialog) {
        Shoot(&dialog, "file-" + QString::number(seen.size()));
        seen << dialog.windowTitle();
        CheckGerman(VisibleTexts(&dialog), dialog.windowTitle());
        dialog.reject();
    });
    w.Window->OpenDialog().Execute();
    w.Window->Action("acSaveFileAs")->trigger();
    SetFileDialogHook(previous);
    // Two dialogs are expected: the open dialog and Save As.
    QCOMPARE(seen.size(), 2);
    // Failures inside the hook only leave the lambda, so the test stops here itself.
    if (QTest::currentTestFailed())
        return;

    w.Window->View().ShowCategory(-1);
    w.Keys()->SelectKey(0);
    bool printShown = false;
    // The timer fires while the print dialog runs its own event loop. If no modal widget is up by
    // then, printShown stays false and the check below fails.
    QTimer::singleShot(200, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        printShown = true;
        Shoot(dialog, "print");
        // The texts are collected before reject() closes the dialog.
        const QStringList texts = VisibleTexts(dialog);
        static_cast<QDialog*>(dialog)->reject();
        CheckGerman(texts, QStringLiteral("Drucken"));
    });
    QVERIFY(w.Window->Action("acPrintKey")->isEnabled());
    w.Window->Action("acPrintKey")->trigger();
    QVERIFY(printShown);
    if (QTest::currentTestFailed())
        return;

    // findChildren also returns submenus; title plus objectName tells them apart in a failure.
    for (const QMenu* menu : w.Window->findChildren<QMenu*>())
        CheckGerman(MenuTexts(menu), menu->title() + menu->objectName());
    if (QTest::currentTestFailed())
        return;
    // The edit fields' own menu.
    std::unique_ptr<QMenu> editMenu(
        w.Keys()->findChild<QLineEdit*>("tiFilterText")->createStandardContextMenu());
    CheckGerman(MenuTexts(editMenu.get()), QStringLiteral("Eingabefeld"));
}

void TestWindowScreens::TabFollowsReadingOrder() {
    TOpenWindow w;
    w.Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.Window.get()));
    {
        TwKeyProperties dialog(w.Window.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        Shoot(&dialog, "key-dialog");
        CheckTabOrder(&dialog, QStringLiteral("Schlüssel"));
    }
    {
        TwGeneratePassword dialog(w.Window.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        CheckTabOrder(&dialog, QStringLiteral("Passwort-Generator"));
    }
    // Each message box mode is built with the same OK/Cancel buttons; each box is destroyed at the
    // end of its pass.
    for (const int mode : {mmPassword, mmNewPassword, mmChangePassword, mmText, mmOption, mmChoice}) {
        auto box = CreateMessageBox(QStringLiteral("Titel"), QStringLiteral("Text"), mode, mkMessage,
                                    mbOKCancel, 0, -1, -1);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        CheckTabOrder(box.get(), QStringLiteral("Meldung %1").arg(mode));
    }
}

int main(int argc, char** argv) {
    // The application object is constructed before any widget the tests create.
    TTresafeApp app(argc, argv);
    TestWindowScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_x11.moc"
