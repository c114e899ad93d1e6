// The shortcut keys of a Wayland session on a real compositor without a
// screen, with a fake portal on a private session bus (run_session.sh starts
// both): the desktop binds our shortcuts, a press types the selected key's
// value through the RemoteDesktop keyboard, and where that keyboard is
// missing or refused the value goes to the clipboard with a notification.
// Test time limit: 60 s
#include "mw_script.h"
#include "tr_cattree.h"
#include "tr_clipboard.h"
#include "tr_docview.h"
#include "tr_hotkeybindings.h"
#include "tr_keylist.h"
#include "tr_opt.h"
#include "tr_portalhotkeys.h"
#include "tr_remotekeyboard.h"
#include "tr_taskbar.h"
#include "tr_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {

const QString kPassword = QStringLiteral("Bär-ßü€9");

// The fake portal process and what it recorded, one JSON object per call.
struct TFakePortal {
    QProcess Process;
    QList<QJsonObject> Calls;

    bool Start(const QStringList& arguments = {}) {
        Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The Debian interpreter: its modules are the packages scripts/deps installs.
        Process.start(QStringLiteral("/usr/bin/python3"),
                      QStringList{QStringLiteral(TRESORIA_FAKE_PORTAL)} + arguments);
        return Process.waitForStarted() && WaitFor(QStringLiteral("ready"));
    }
    void Read() {
        Process.waitForReadyRead(5);
        while (Process.canReadLine())
            Calls.append(QJsonDocument::fromJson(Process.readLine()).object());
    }
    QList<QJsonObject> Of(const QString& call) {
        Read();
        QList<QJsonObject> found;
        for (const QJsonObject& entry : std::as_const(Calls))
            if (entry.value(QStringLiteral("call")).toString() == call)
                found.append(entry);
        return found;
    }
    bool WaitFor(const QString& call, int count = 1, int ms = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (Of(call).size() >= count)
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return false;
    }
    // Everything recorded, for a failure message.
    QByteArray Log() {
        Read();
        QByteArray log;
        for (const QJsonObject& entry : std::as_const(Calls))
            log += QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
        return log;
    }
    // The user presses (and lets go of) the shortcut bound under the name.
    void Press(const QString& shortcut) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.tresoria.FakePortal"),
            QStringLiteral("Press"));
        message << shortcut;
        QDBusConnection::sessionBus().call(message);
    }
    // The key symbols typed, each as a press followed by a release.
    QList<quint32> Typed() {
        QList<quint32> keysyms;
        const QList<QJsonObject> events = Of(QStringLiteral("Keysym"));
        for (qsizetype i = 0; i < events.size(); ++i) {
            const int expected = i % 2 == 0 ? 1 : 0;
            if (events[i].value(QStringLiteral("state")).toInt() != expected)
                return {0xdead};
            if (expected == 1)
                keysyms.append(quint32(events[i].value(QStringLiteral("keysym")).toInteger()));
            else if (events[i].value(QStringLiteral("keysym")) !=
                     events[i - 1].value(QStringLiteral("keysym")))
                return {0xdead};
        }
        return keysyms;
    }
    ~TFakePortal() {
        Process.kill();
        Process.waitForFinished();
    }
};

// A window with shortcuts on, a document open and its one key selected.
struct TSession {
    TWindowFixture Fixture;
    std::unique_ptr<TwMain> Window;

    bool Open() {
        Fixture.User().WriteString("Options", "Shortcuts", "1");
        const QString bank = Fixture.Path("Bank.trl");
        WriteKeyFile(bank, "geheim1", {{"Bank", "anna"}});
        Window = Fixture.Create();
        if (!Window->OpenFile(bank, "geheim1"))
            return false;
        Select();
        return true;
    }
    void Select() {
        Window->Keys().Items(0)->SetPassword(*ToAnsi(kPassword));
        auto* tree = Window->findChild<TCategoryTree*>("stCategories");
        tree->setCurrentIndex(tree->Model().AllNode());
        QCoreApplication::processEvents();
    }
    QString Token() const { return Fixture.User().ReadString("Options", "RemoteDesktopToken", QString()); }
};

} // namespace

class TestPortalWayland : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void bindsAndTypes();
    void fallsBackToClipboard_data();
    void fallsBackToClipboard();
    void settingsPageShowsBindings();
    void withoutShortcutPortal();
    void taskbarStripOpens();
};

void TestPortalWayland::initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestPortalWayland::bindsAndTypes() {
    TFakePortal portal;
    QVERIFY(portal.Start());
    TSession session;
    QVERIFY(session.Open());
    QVERIFY(dynamic_cast<TPortalHotKeyService*>(session.Window->HotKeys()));

    // One binding with the three shortcuts, German descriptions and the
    // stored combinations as preferred triggers.
    QVERIFY2(portal.WaitFor(QStringLiteral("BindShortcuts")), portal.Log().constData());
    const QJsonArray bound =
        portal.Of(QStringLiteral("BindShortcuts")).constFirst().value("shortcuts").toArray();
    QCOMPARE(bound.size(), 3);
    const QStringList ids{"tresafeHotKeyUser", "tresafeHotKeyPassword", "tresafeHotKeyReference"};
    const QStringList triggers{"CTRL+ALT+u", "CTRL+ALT+p", "CTRL+ALT+r"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(bound[i][0].toString(), ids[i]);
        QCOMPARE(bound[i][1]["preferred_trigger"].toString(), triggers[i]);
    }
    QCOMPARE(bound[1][1]["description"].toString(),
             QStringLiteral("Passwort des gewählten Schlüssels einfügen"));

    // The press types the password, umlauts, "ß" and "€" included, and the
    // clipboard is not involved.
    portal.Press(QStringLiteral("tresafeHotKeyPassword"));
    const QList<quint32> expected = KeySymsOfText(kPassword);
    QCOMPARE(expected, (QList<quint32>{0x42, 0xe4, 0x72, 0x2d, 0xdf, 0xfc, 0x010020ac, 0x39}));
    QVERIFY2(portal.WaitFor(QStringLiteral("Keysym"), 2 * expected.size()), portal.Log().constData());
    QCOMPARE(portal.Typed(), expected);
    QVERIFY(portal.Of(QStringLiteral("Notify")).isEmpty());
    QVERIFY(session.Window->View().Clipboard().LastCopied().isEmpty());

    // Asked once: the options ask to persist, the new restore token is kept,
    // and a second press reuses the running session.
    const QJsonObject select = portal.Of(QStringLiteral("SelectDevices")).constFirst();
    QCOMPARE(select["options"]["types"].toInt(), 1);
    QCOMPARE(select["options"]["persist_mode"].toInt(), 2);
    QVERIFY(!select["options"].toObject().contains("restore_token"));
    const QString token = session.Token();
    QVERIFY(token.startsWith(QStringLiteral("token-")));
    portal.Press(QStringLiteral("tresafeHotKeyUser"));
    QVERIFY2(portal.WaitFor(QStringLiteral("Keysym"), 2 * (expected.size() + 4)), portal.Log().constData());
    QCOMPARE(portal.Typed().mid(expected.size()), KeySymsOfText(QStringLiteral("anna")));
    QCOMPARE(portal.Of(QStringLiteral("Start")).size(), 1);

    // The next run hands the stored token back.
    session.Window.reset();
    session.Window = session.Fixture.Create();
    QVERIFY(session.Window->OpenFile(session.Fixture.Path("Bank.trl"), "geheim1"));
    session.Select();
    QVERIFY2(portal.WaitFor(QStringLiteral("BindShortcuts"), 2), portal.Log().constData());
    portal.Press(QStringLiteral("tresafeHotKeyPassword"));
    QVERIFY2(portal.WaitFor(QStringLiteral("SelectDevices"), 2), portal.Log().constData());
    QCOMPARE(portal.Of(QStringLiteral("SelectDevices")).at(1)["options"]["restore_token"].toString(), token);
}

void TestPortalWayland::fallsBackToClipboard_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("refused") << QStringLiteral("--refuse");
    QTest::newRow("no portal") << QStringLiteral("--no-remote");
}

void TestPortalWayland::fallsBackToClipboard() {
    QFETCH(QString, mode);
    TFakePortal portal;
    QVERIFY(portal.Start({mode}));
    TSession session;
    QVERIFY(session.Open());
    QVERIFY2(portal.WaitFor(QStringLiteral("BindShortcuts")), portal.Log().constData());

    portal.Press(QStringLiteral("tresafeHotKeyPassword"));
    QVERIFY2(portal.WaitFor(QStringLiteral("Notify")), portal.Log().constData());
    QCOMPARE(portal.Of(QStringLiteral("Notify")).constFirst()["body"].toString(),
             QStringLiteral("In die Zwischenablage kopiert – mit Strg+V einfügen"));
    QVERIFY(portal.Of(QStringLiteral("Keysym")).isEmpty());
    // It went the way of every copy (weston without input devices has no
    // seat and so no clipboard to look at): the scrub's countdown runs.
    TClipboardSecret& clipboard = session.Window->View().Clipboard();
    QCOMPARE(clipboard.LastCopied(), kPassword);
    QVERIFY(clipboard.RemainingSeconds() > 0);

    // A refusal is not asked again in this run; the fallback still works.
    portal.Press(QStringLiteral("tresafeHotKeyPassword"));
    QVERIFY2(portal.WaitFor(QStringLiteral("Notify"), 2), portal.Log().constData());
    QVERIFY(portal.Of(QStringLiteral("Start")).size() <= 1);
    QVERIFY(session.Token().isEmpty());
}

void TestPortalWayland::settingsPageShowsBindings() {
    TFakePortal portal;
    QVERIFY(portal.Start());
    TSession session;
    QVERIFY(session.Open());
    QVERIFY2(portal.WaitFor(QStringLiteral("BindShortcuts")), portal.Log().constData());

    TwOptions dialog(*session.Window, session.Window.get());
    dialog.LoadSettings();
    auto* view = dialog.findChild<THotKeyBindingsView*>();
    QVERIFY(view);
    view->Refresh();
    QTRY_VERIFY_WITH_TIMEOUT(view->txDesktopShortcuts->text().contains(
                                 QStringLiteral("Passwort des gewählten Schlüssels einfügen: CTRL+ALT+p")),
                             3000);
    // The portal has version 2: its own dialog can change the keys.
    QVERIFY(!view->btConfigureShortcuts->isHidden());
    view->btConfigureShortcuts->click();
    QVERIFY2(portal.WaitFor(QStringLiteral("ConfigureShortcuts")), portal.Log().constData());

    // Switched off, the session with the shortcuts goes.
    dialog.cbSystemShortcuts->setChecked(false);
    dialog.StoreSettings();
    QVERIFY2(portal.WaitFor(QStringLiteral("Close")), portal.Log().constData());
    QCOMPARE(session.Window->PasswordHotKey(), 0u);
    portal.Press(QStringLiteral("tresafeHotKeyPassword"));
    QTest::qWait(300);
    QVERIFY(portal.Of(QStringLiteral("Keysym")).isEmpty());
}

void TestPortalWayland::withoutShortcutPortal() {
    TFakePortal portal;
    QVERIFY(portal.Start({QStringLiteral("--no-shortcuts")}));
    TSession session;
    QVERIFY(session.Open());
    QTRY_VERIFY_WITH_TIMEOUT(!session.Window->HotKeysUnavailableReason().isEmpty(), 3000);
    QTest::qWait(200);
    QVERIFY(portal.Of(QStringLiteral("CreateSession")).isEmpty());
}

void TestPortalWayland::taskbarStripOpens() {
    // No X11 window properties to set here: the strip is an ordinary window
    // that the compositor maps, and it still follows its screen.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QObject::connect")));
    TFakePortal portal;
    QVERIFY(portal.Start());
    TSession session;
    QVERIFY(session.Open());
    session.Window->ToggleTaskbar();
    QWidget* strip = session.Window->Taskbar();
    QVERIFY(strip);
    QVERIFY(QTest::qWaitForWindowExposed(strip));
}

QTEST_MAIN(TestPortalWayland)
#include "test_portal_wayland.moc"
