// What the portal path sends, checked without a desktop: the key symbols
// that type a value and the trigger notation of a stored combination.
#include "tr_portalhotkeys.h"
#include "tr_remotekeyboard.h"
#include "tr_shortcut.h"

#include <QtTest>

class TestPortalUnits : public QObject {
    Q_OBJECT
private slots:
    void keySymsOfText_data();
    void keySymsOfText();
    void portalTrigger_data();
    void portalTrigger();
};

using TKeySyms = QList<quint32>;

void TestPortalUnits::keySymsOfText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<TKeySyms>("keysyms");
    // Latin-1 maps directly, upper case and lower case apart.
    QTest::newRow("ascii") << QStringLiteral("aZ9 ~") << TKeySyms{0x61, 0x5a, 0x39, 0x20, 0x7e};
    QTest::newRow("umlauts") << QStringLiteral("äöüÄÖÜß")
                             << TKeySyms{0xe4, 0xf6, 0xfc, 0xc4, 0xd6, 0xdc, 0xdf};
    QTest::newRow("latin-1 signs") << QStringLiteral("§µ\u00a0") << TKeySyms{0xa7, 0xb5, 0xa0};
    // Outside Latin-1: the Unicode key symbols, also beyond the first plane.
    QTest::newRow("euro") << QStringLiteral("5€") << TKeySyms{0x35, 0x010020ac};
    QTest::newRow("others") << QStringLiteral("Łő—") << TKeySyms{0x01000141, 0x01000151, 0x01002014};
    QTest::newRow("astral") << QString::fromUtf8("a\xF0\x9F\x94\x91") << TKeySyms{0x61, 0x0101f511};
    // Line breaks and tabs are keys; other control characters type nothing.
    QTest::newRow("controls") << QStringLiteral("a\tb\nc\x01") << TKeySyms{0x61, 0xff09, 0x62, 0xff0d, 0x63};
    QTest::newRow("empty") << QString() << TKeySyms{};
}

void TestPortalUnits::keySymsOfText() {
    QFETCH(QString, text);
    QFETCH(TKeySyms, keysyms);
    QCOMPARE(KeySymsOfText(text), keysyms);
}

void TestPortalUnits::portalTrigger_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("defaults") << QStringLiteral("Strg+Alt+P") << QStringLiteral("CTRL+ALT+p");
    QTest::newRow("shift") << QStringLiteral("Umsch+Strg+F5") << QStringLiteral("SHIFT+CTRL+F5");
    QTest::newRow("umlaut") << QStringLiteral("Strg+Alt+Ä") << QStringLiteral("CTRL+ALT+adiaeresis");
    QTest::newRow("digit") << QStringLiteral("Alt+1") << QStringLiteral("ALT+1");
    QTest::newRow("named key") << QStringLiteral("Strg+Pos1") << QStringLiteral("CTRL+Home");
    QTest::newRow("empty") << QString() << QString();
}

void TestPortalUnits::portalTrigger() {
    QFETCH(QString, stored);
    QFETCH(QString, trigger);
    QCOMPARE(PortalTrigger(TextToShortCut(stored)), trigger);
}

QTEST_GUILESS_MAIN(TestPortalUnits)
#include "test_portal_units.moc"
