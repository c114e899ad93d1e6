// Test time limit: 120 s
// The task bar strip on a real X server with a window manager (openbox,
// started and stopped here): what the window manager is told, where the strip
// lies, that it takes no focus when shown, F7 both ways, and the strip driving
// the real main window (copy by click, edit, next TAN, closing the document).
#include "mw_script.h"
#include "tr_app.h"
#include "tr_dockwindow.h"
#include "tr_docview.h"
#include "tr_key.h"
#include "tr_keylist.h"
#include "tr_tan.h"
#include "tr_taskbar.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <QtTest>

#include <xcb/xcb.h>

namespace {

xcb_connection_t* Connection() {
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t Root() {
    return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(Connection(), xcb_intern_atom(Connection(), 0, strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// 32-bit values of a property of the root window.
std::vector<quint32> RootProperty(const char* name, xcb_atom_t type) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        Connection(), xcb_get_property(Connection(), 0, Root(), Atom(name), type, 0, 1024), nullptr);
    std::vector<quint32> values;
    if (reply) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        free(reply);
    }
    return values;
}

// The window is on screen as the X server sees it.
bool Viewable(QWidget* window) {
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        Connection(), xcb_get_window_attributes(Connection(), window->winId()), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return viewable;
}

// Top edge of the window manager's work area (of the first desktop), -1 while there is none.
int WorkAreaTop() {
    const std::vector<quint32> area = RootProperty("_NET_WORKAREA", XCB_ATOM_CARDINAL);
    return area.size() >= 4 ? int(area[1]) : -1;
}

// A panel of another program along the top edge that reserves its height:
// the window manager's work area then starts below it.
class TTopPanel {
public:
    explicit TTopPanel(int height) {
        FWindow = xcb_generate_id(Connection());
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(Connection())).data;
        xcb_create_window(Connection(), XCB_COPY_FROM_PARENT, FWindow, Root(), 0, 0, screen->width_in_pixels,
                          quint16(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const xcb_atom_t dock = Atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(Connection(), XCB_PROP_MODE_REPLACE, FWindow, Atom("_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &dock);
        SetHeight(height);
        xcb_map_window(Connection(), FWindow);
        xcb_flush(Connection());
    }
    ~TTopPanel() {
        xcb_destroy_window(Connection(), FWindow);
        xcb_flush(Connection());
    }
    void SetHeight(int height) {
        const quint32 width = xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->width_in_pixels;
        const quint32 strut[12] = {0, 0, quint32(height), 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
        xcb_change_property(Connection(), XCB_PROP_MODE_REPLACE, FWindow, Atom("_NET_WM_STRUT_PARTIAL"),
                            XCB_ATOM_CARDINAL, 32, 12, strut);
        xcb_change_property(Connection(), XCB_PROP_MODE_REPLACE, FWindow, Atom("_NET_WM_STRUT"),
                            XCB_ATOM_CARDINAL, 32, 4, strut);
        xcb_flush(Connection());
    }

private:
    xcb_window_t FWindow;
};

// A key file with two categories, keys in them and outside, and a TAN list.
struct TOpenWindow {
    TWindowFixture Fixture;
    std::unique_ptr<TwMain> Window;

    TOpenWindow() {
        const QString path = Fixture.Path(QStringLiteral("Bank.trl"));
        TSecretList list;
        list.SetMasterPassword("geheim");
        list.Categories() = {"Bank", "Post"};
        const struct {
            const char* Description;
            const char* Login;
            const char* Password;
            int Category;
        } keys[] = {{"Girokonto", "max", "Giro-Passwort", 1},
                    {"Forum", "maxi", "Forum-Passwort", 0},
                    {"Depot", "m.muster", "Depot-Passwort", 1}};
        for (const auto& data : keys) {
            auto key = std::make_unique<TSecret>(&list);
            key->SetDescription(data.Description);
            key->SetLogin(data.Login);
            key->SetPassword(data.Password);
            key->SetCategory(static_cast<unsigned char>(data.Category));
            list.Add(std::move(key));
        }
        for (const char* name : {"Giro", "Depot"}) {
            auto tans = std::make_unique<TTanList>(&list);
            tans->SetName(name);
            tans->TanLength = 6;
            TTanList* added = tans.get();
            list.TanLists().Add(std::move(tans));
            for (const char* number : {"100001", "100002"}) {
                auto tan = std::make_unique<TTan>(added);
                tan->SetTan(number);
                tan->SetCurrency("EUR");
                added->Add(std::move(tan));
            }
        }
        list.SaveToFile(QFile::encodeName(path).toStdString());
        Window = Fixture.Create();
        Window->show();
        if (!QTest::qWaitForWindowExposed(Window.get()) || !Window->OpenFile(path, QStringLiteral("geheim")))
            Window.reset();
    }
    TKeyListPane* Keys() const { return Window->findChild<TKeyListPane*>(); }

    // The strip through the window's command, as F7 in the window opens it.
    TwTaskbar* OpenStrip() {
        Window->activateWindow();
        if (!QTest::qWaitForWindowActive(Window.get()))
            return nullptr;
        QTest::keyClick(Window.get(), Qt::Key_F7);
        TwTaskbar* strip = Window->Taskbar();
        if (strip && !QTest::qWaitForWindowExposed(strip))
            return nullptr;
        return strip;
    }
};

} // namespace

class TestTaskbarX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void StripIsADockWindowAcrossTheWorkArea();
    void F7OpensAndClosesTheStrip();
    void CopyingAPasswordByClick();
    void EditAndNextTanGoThroughTheWindow();
    void ClosingTheDocumentEmptiesTheStrip();

private:
    QProcess FWindowManager;
};

void TestTaskbarX11::initTestCase() {
    FWindowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    QVERIFY2(FWindowManager.waitForStarted(), "openbox is missing (scripts/deps installs it)");
    // The window manager is ready once it has published its work area.
    QTRY_VERIFY_WITH_TIMEOUT(!RootProperty("_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(WorkAreaTop() >= 0, 10000);
    // ... and manages windows: it gives a new one the focus. A window mapped
    // while it still starts stays unmanaged, so map it again until it does.
    bool managed = false;
    for (int attempt = 0; attempt < 20 && !managed; ++attempt) {
        QWidget probe;
        probe.show();
        probe.activateWindow();
        managed = QTest::qWaitForWindowActive(&probe, 500);
    }
    QVERIFY(managed);
}

void TestTaskbarX11::cleanupTestCase() {
    FWindowManager.terminate();
    FWindowManager.waitForFinished(5000);
}

void TestTaskbarX11::StripIsADockWindowAcrossTheWorkArea() {
    TTopPanel panel(40);
    QScreen* screen = QGuiApplication::primaryScreen();
    QTRY_COMPARE(WorkAreaTop(), 40);
    QTRY_COMPARE(screen->availableGeometry().top(), 40);
    TOpenWindow w;
    QVERIFY(w.Window);
    TwTaskbar* strip = w.OpenStrip();
    QVERIFY(strip);

    // Its own window, not one the main window owns.
    QVERIFY(!strip->parentWidget());
    QVERIFY(!strip->windowHandle()->transientParent());
    QVERIFY(strip->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(strip->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(WindowTypeNames(strip), QStringList{"_NET_WM_WINDOW_TYPE_DOCK"});
    const QStringList states = WindowStateNames(strip);
    for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        QVERIFY2(states.contains(QLatin1String(state)), qPrintable(states.join(' ')));
    QCOMPARE(strip->windowTitle(), QStringLiteral("Tresoria - Bank.trl"));

    // At the top of the work area, as wide as it.
    const QRect area = screen->availableGeometry();
    QTRY_COMPARE(strip->geometry(), QRect(area.left(), 40, area.width(), strip->height()));
    QVERIFY(strip->height() >= 27);
    // Shown without taking the focus.
    QTest::qWait(200);
    QVERIFY(QGuiApplication::focusWindow() != strip->windowHandle());

    // It follows the work area.
    panel.SetHeight(60);
    QTRY_COMPARE(strip->geometry().top(), 60);
    QCOMPARE(strip->width(), screen->availableGeometry().width());

    // Above an ordinary window that is raised and active.
    QWidget other;
    other.setGeometry(0, 0, 600, 300);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    other.raise();
    QTest::qWait(200);
    const std::vector<quint32> stacking = RootProperty("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    const auto stripAt = std::find(stacking.begin(), stacking.end(), quint32(strip->winId()));
    const auto otherAt = std::find(stacking.begin(), stacking.end(), quint32(other.winId()));
    QVERIFY(stripAt != stacking.end() && otherAt != stacking.end());
    QVERIFY(stripAt > otherAt);
}

void TestTaskbarX11::F7OpensAndClosesTheStrip() {
    TOpenWindow w;
    QVERIFY(w.Window);
    QPointer<TwTaskbar> strip = w.OpenStrip();
    QVERIFY(strip);
    QVERIFY(!w.Window->isVisible());
    QTRY_VERIFY(!Viewable(w.Window.get()));
    QVERIFY(Viewable(strip));

    // F7 in the strip closes it and brings the window back.
    strip->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(strip));
    QTest::keyClick(strip, Qt::Key_F7);
    QVERIFY(!w.Window->Taskbar());
    QVERIFY(w.Window->isVisible());
    QTRY_VERIFY(Viewable(w.Window.get()));
    QTRY_VERIFY(!strip); // freed

    // The system's close command (Alt+F4) does the same.
    strip = w.OpenStrip();
    QVERIFY(strip);
    QVERIFY(!w.Window->isVisible());
    strip->close();
    QVERIFY(!w.Window->Taskbar());
    QVERIFY(w.Window->isVisible());
    QTRY_VERIFY(!strip);

    // The command itself, both ways.
    QVERIFY(!w.Window->ToggleTaskbar());
    QVERIFY(w.Window->Taskbar());
    QVERIFY(w.Window->ToggleTaskbar());
    QVERIFY(!w.Window->Taskbar());
}

void TestTaskbarX11::CopyingAPasswordByClick() {
    TOpenWindow w;
    QVERIFY(w.Window);
    TwTaskbar* strip = w.OpenStrip();
    QVERIFY(strip);
    // Choosing "Depot" selects it in the window's list.
    const int depot = strip->cbKey->findText(QStringLiteral("Depot"));
    strip->cbKey->setCurrentIndex(depot);
    emit strip->cbKey->activated(depot);
    QCOMPARE(w.Window->View().SelectedKeyIndex(), 2);
    QCOMPARE(w.Window->CurrentCategory(), 1);
    QVERIFY(w.Window->Action("acCopyPassword")->isEnabled());

    QTest::mouseClick(strip->txPasswort, Qt::LeftButton);
    QClipboard* clipboard = QGuiApplication::clipboard();
    QCOMPARE(clipboard->text(), QStringLiteral("Depot-Passwort"));
    QCOMPARE(clipboard->mimeData()->data(kPasswordManagerHint), QByteArray("secret"));
    QCOMPARE(w.Window->View().Clipboard().LastCopied(), QStringLiteral("Depot-Passwort"));
    // The window's countdown runs for it like for its own copies.
    QVERIFY(w.Window->View().Clipboard().RemainingSeconds() > 0);
    // A selection manager has copied it into the primary selection as well.
    clipboard->setText(QStringLiteral("Depot-Passwort"), QClipboard::Selection);
    w.Window->ClearClipboardSecret();
    QCOMPARE(clipboard->text(), QString::fromLatin1(kClipboardPlaceholder));
    QCOMPARE(clipboard->text(QClipboard::Selection), QString());
    QCOMPARE(w.Window->View().Clipboard().LastCopied(), QString());
    // A selection of the user's own is left alone.
    QTest::mouseClick(strip->txPasswort, Qt::LeftButton);
    clipboard->setText(QStringLiteral("eigene Auswahl"), QClipboard::Selection);
    w.Window->ClearClipboardSecret();
    QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("eigene Auswahl"));
}

void TestTaskbarX11::EditAndNextTanGoThroughTheWindow() {
    TOpenWindow w;
    QVERIFY(w.Window);
    TwTaskbar* strip = w.OpenStrip();
    QVERIFY(strip);
    strip->cbKey->setCurrentIndex(1);
    emit strip->cbKey->activated(1);

    // The window's key dialog edits the strip's key; the entry keeps its place.
    bool edited = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<TwKeyProperties*>(QApplication::activeModalWidget())) {
            edited = dialog->edDescription->text() == "Forum";
            dialog->edDescription->setText(QStringLiteral("Forum neu"));
            dialog->edLogin->setText(QStringLiteral("maximilian"));
            dialog->btOk->click();
        } else if (auto* dialog = qobject_cast<TwTanProperties*>(QApplication::activeModalWidget())) {
            edited = dialog->edTan->text() == "100001";
            dialog->btOk->click();
        }
    });
    watcher.start(20);
    strip->Action("acEditKey")->trigger();
    QVERIFY(edited);
    QCOMPARE(strip->cbKey->itemText(1), QStringLiteral("Forum neu"));
    QCOMPARE(strip->cbKey->currentIndex(), 1);
    QCOMPARE(strip->txUser->Text(), QStringLiteral("maximilian"));
    QCOMPARE(FromAnsi(w.Window->Keys().Items(1)->Description()), QStringLiteral("Forum neu"));

    // Next TAN from the second list: taken from it, no list choice asked.
    strip->Action("acTans")->trigger();
    strip->cbTanLists->setCurrentIndex(1);
    emit strip->cbTanLists->activated(1);
    edited = false;
    {
        TDialogScript boxes;
        strip->Action("acNextTan")->trigger();
        QVERIFY(boxes.Done());
        QCOMPARE(boxes.Unexpected, 0);
    }
    QVERIFY(edited);
    QVERIFY(w.Window->Keys().TanLists().Items(1)->Items(0)->Used());
    QVERIFY(!w.Window->Keys().TanLists().Items(0)->Items(0)->Used());
    watcher.stop();

    // Read-only (after saving the changes, sealed): neither command runs.
    {
        TDialogScript boxes;
        boxes.Button(mrYes).Button(mrYes);
        w.Window->SetReadOnly(true);
        QVERIFY(boxes.Done());
    }
    QVERIFY(w.Window->IsReadOnly());
    edited = false;
    watcher.start(20);
    strip->Action("acNextTan")->trigger();
    strip->Action("acEditKey")->trigger();
    QTest::qWait(100);
    QVERIFY(!edited);
}

void TestTaskbarX11::ClosingTheDocumentEmptiesTheStrip() {
    TOpenWindow w;
    QVERIFY(w.Window);
    TwTaskbar* strip = w.OpenStrip();
    QVERIFY(strip);
    // The strip lists the keys as the window's list sorts them: "Depot" first.
    QCOMPARE(strip->cbKey->currentText(), QStringLiteral("Depot"));
    QTest::mouseClick(strip->txUser, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("m.muster"));

    w.Window->CloseFile();
    for (QComboBox* combo : {strip->cbKeyCat, strip->cbKey, strip->cbTanLists})
        QCOMPARE(combo->count(), 0);
    for (TTaskbarLink* link : {strip->txUser, strip->txPasswort, strip->txReferenz})
        QVERIFY(link->Text().isEmpty() && link->Hint().isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(kClipboardPlaceholder));
    // Still there, empty, until it is closed; then the window comes back.
    QVERIFY(strip->isVisible());
    QVERIFY(!w.Window->Action("acViewTaskBar")->isEnabled());
    strip->Action("acClose")->trigger();
    QVERIFY(w.Window->isVisible());
}

int main(int argc, char** argv) {
    TTresafeApp app(argc, argv);
    TestTaskbarX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_taskbar_x11.moc"
