// The task bar strip against a stand-in for the main window: what it lists,
// what it asks of the window and what its commands do. Its window on a real
// X server (type, place, F7, copying) is tested in test_taskbar_x11.cpp.
#include "fake_host.h"
#include "tl_utils.h"
#include "tr_clipboard.h"
#include "tr_taskbar.h"
#include "tr_text.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QToolBar>
#include <QtTest>

namespace {

// Lists a combo box's item texts in order, so whole contents can be compared at once.
QStringList Entries(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Categories "Bank" and "Post" (empty); keys in "Bank", in none, in "Bank"
// again; one TAN list "Giro".
struct TFixture {
    // The fake host stands in for the main window and owns the key collection the strip reads.
    TFakeHost Host;
    TClipboardSecret Clipboard;
    std::unique_ptr<TwTaskbar> Strip;
    // What the strip had the window show, and what it copied.
    std::vector<int> SelectedKeys, ShownCategories, ShownTanLists;
    // Each Copied signal appends the clipboard's last copied text, so tests see exactly what was
    // copied and in which order.
    QStringList CopiedSecrets;

    // Category numbers start at 1, with 0 meaning none: keys 0 and 2 are in "Bank", key 1 in none,
    // and "Post" holds no key.
    TFixture() {
        Host.Keys().Categories() = {"Bank", "Post"};
        AddKey("Girokonto", "max", "Geheim&1", "4711", "bank.example", 1);
        AddKey("Forum", "maxi", "", "", "HTTPS://forum.example", 0);
        AddKey("Depot", "m.muster", "depot-pw", "D-1", "", 1);
        auto list = std::make_unique<TTanList>(&Host.Keys());
        list->SetName("Giro");
        Host.Keys().TanLists().Add(std::move(list));
        // The strip is built after the data, so its first fill already sees every key and list.
        Strip = std::make_unique<TwTaskbar>(Host, Clipboard);
        QObject::connect(Strip.get(), &TwTaskbar::KeySelected,
                         [this](int key) { SelectedKeys.push_back(key); });
        QObject::connect(Strip.get(), &TwTaskbar::CategorySelected,
                         [this](int category) { ShownCategories.push_back(category); });
        QObject::connect(Strip.get(), &TwTaskbar::TanListSelected,
                         [this](int index) { ShownTanLists.push_back(index); });
        QObject::connect(&Clipboard, &TClipboardSecret::Copied,
                         [this] { CopiedSecrets.append(Clipboard.LastCopied()); });
        // Opening fills the strip and selects the first key, so SelectedKeys already holds {0}
        // when a test begins; tests that count selections clear it first.
        Strip->Open(QStringLiteral("Tresoria - Bank.trl"));
    }
    void AddKey(const char* description, const char* login, const char* password, const char* reference,
                const char* url, int category) {
        // Host.AddKey returns the new key's index, which is then used to set the fields it does
        // not take.
        const int index = Host.AddKey(description, login, category);
        TSecret* key = Host.Keys().Items(index);
        key->SetPassword(password);
        key->SetReference(reference);
        key->SetURL(url);
    }
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
    // emitted by hand to act like a user picking the entry.
    void Choose(QComboBox* combo, int entry) {
        combo->setCurrentIndex(entry);
        emit combo->activated(entry);
    }
};

// The strip appends this text to each link's hint.
const QString kHint = QStringLiteral(" (Klicken zum Kopieren in die Zwischenablage)");

} // namespace

class TestTaskbar : public QObject {
    Q_OBJECT
private slots:
    void FillsFromTheCollection();
    void CategoryChoiceFiltersTheKeys_data();
    void CategoryChoiceFiltersTheKeys();
    void LinksShowTheKeyAndCopyItsValues();
    void GotoOpensWebAddressesOnly_data();
    void GotoOpensWebAddressesOnly();
    void EditRunsTheWindowsCommandAndUpdatesTheEntry();
    void NextTanRunsTheWindowsCommandForTheChosenList();
    void LinksShareTheWidthAndShowTheCopy();
    void KeysInTheKeyListsOrder();
    void BarsSwitch();
    void CloseCommandsGoThroughTheWindow();
    void EmptiesWhenTheDocumentCloses();
    void OneTimeCodeAndCodesRunningOut();
};

void TestTaskbar::FillsFromTheCollection() {
    TFixture f;
    TwTaskbar& strip = *f.Strip;
    // The category combo adds "Alle" before the categories and "Nicht abgelegt" after them; these
    // map to the filter -1, the category numbers and 0.
    QCOMPARE(Entries(strip.cbKeyCat), QStringList({"Alle", "Bank", "Post", "Nicht abgelegt"}));
    QCOMPARE(strip.cbKeyCat->currentIndex(), 0);
    QCOMPARE(strip.CategoryFilter(), -1);
    QCOMPARE(Entries(strip.cbKey), QStringList({"Girokonto", "Forum", "Depot"}));
    // Each key entry's item data holds the key's index in the collection.
    QCOMPARE(strip.cbKey->itemData(2).toInt(), 2);
    QCOMPARE(Entries(strip.cbTanLists), QStringList({"Giro"}));
    QCOMPARE(strip.cbTanLists->currentIndex(), 0);
    // The first key is shown and selected in the window.
    QCOMPARE(strip.SelectedKey(), 0);
    // The user link shows the selected key's login.
    QCOMPARE(strip.txUser->Text(), QStringLiteral("max"));
    QCOMPARE(f.SelectedKeys, std::vector<int>({0}));
    // Choosing a list is the user's: filling shows none in the window.
    QVERIFY(f.ShownTanLists.empty());

    // The controls as the window describes them.
    for (QComboBox* combo : {strip.cbKeyCat, strip.cbKey, strip.cbTanLists}) {
        // Every combo is fixed to a width of 128 and shows up to 16 entries.
        QVERIFY(!combo->isEditable());
        QCOMPARE(combo->width(), 128);
        QCOMPARE(combo->maxVisibleItems(), 16);
    }
    QCOMPARE(strip.cbKeyCat->toolTip(), QStringLiteral("Gewünschte Kategorie auswählen"));
    QCOMPARE(strip.cbKey->toolTip(), QStringLiteral("Gewünschten Schlüssel auswählen"));
    // The three links are drawn like web links: at least 120 wide, with a pointing hand and an
    // underline.
    for (TTaskbarLink* link : {strip.txUser, strip.txPasswort, strip.txReferenz}) {
        QVERIFY(link->width() >= 120);
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(link->font().underline());
    }
    // For each command: name, caption, tool tip (empty when the tip is not checked) and shortcut.
    struct {
        const char* Name;
        const char* Caption;
        const char* Hint;
        QKeySequence Shortcut;
    } const commands[] = {
        {"acClose", "Schließen", "", QKeySequence(Qt::Key_F7)},
        {"acKeys", "Schlüssel", "", QKeySequence(Qt::Key_F5)},
        {"acTans", "TAN-Listen", "", QKeySequence(Qt::Key_F6)},
        {"acEditKey", "Schlüssel &bearbeiten...", "Den markierten Schlüssel bearbeiten", {}},
        {"acGoto", "&Gehe zur Internet-Adresse...",
         "Zur Internet-Adresse (z.B. Homepage) des aktuellen Schlüssels gehen", QKeySequence("Ctrl+G")},
        {"acNextTan", "Nächste &TAN...", "Die nächste noch nicht verbrauchte TAN anzeigen und ggf. verbrauchen",
         QKeySequence("Ctrl+T")},
    };
    for (const auto& command : commands) {
        QAction* action = strip.Action(command.Name);
        QVERIFY2(action, command.Name);
        QCOMPARE(action->text(), QString::fromUtf8(command.Caption));
        QCOMPARE(action->shortcut(), command.Shortcut);
        QVERIFY2(!action->icon().isNull(), command.Name);
        // An empty hint skips the tool tip check for that command.
        if (*command.Hint)
            QCOMPARE(action->toolTip(), QString::fromUtf8(command.Hint));
    }
    // The keys bar is shown first and the TAN lists bar hidden.
    QVERIFY(strip.Action("acKeys")->isChecked());
    QVERIFY(!strip.Action("acTans")->isChecked());
    QVERIFY(!strip.tbKeys->isHidden());
    QVERIFY(strip.tbTanlists->isHidden());
}

void TestTaskbar::CategoryChoiceFiltersTheKeys_data() {
    // Maps a category combo entry to the filter it sets and the keys it leaves in the key combo.
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("Alle") << 0 << -1 << QStringList{"Girokonto", "Forum", "Depot"};
    QTest::newRow("Bank") << 1 << 1 << QStringList{"Girokonto", "Depot"};
    QTest::newRow("empty category") << 2 << 2 << QStringList{};
    QTest::newRow("Nicht abgelegt") << 3 << 0 << QStringList{"Forum"};
}

void TestTaskbar::CategoryChoiceFiltersTheKeys() {
    QFETCH(int, entry);
    QFETCH(int, filter);
    QFETCH(QStringList, keys);
    TFixture f;
    // The constructor's fill already selected key 0, so the list is cleared to see only this
    // choice's effect.
    f.SelectedKeys.clear();
    f.Choose(f.Strip->cbKeyCat, entry);
    QCOMPARE(f.Strip->CategoryFilter(), filter);
    QCOMPARE(f.ShownCategories, std::vector<int>({filter}));
    QCOMPARE(Entries(f.Strip->cbKey), keys);
    // An empty category leaves no key selected, and the links carry no text, hint or tool tip.
    if (keys.isEmpty()) {
        QCOMPARE(f.Strip->cbKey->currentIndex(), -1);
        for (TTaskbarLink* link : {f.Strip->txUser, f.Strip->txPasswort, f.Strip->txReferenz}) {
            QVERIFY(link->Text().isEmpty());
            QVERIFY(link->Hint().isEmpty());
            QVERIFY(link->toolTip().isEmpty());
        }
        QVERIFY(f.SelectedKeys.empty());
        // Without a key the commands do nothing.
        QAction* edit = f.Host.AddAction("acEditKey");
        int edits = 0;
        QObject::connect(edit, &QAction::triggered, [&] { ++edits; });
        QString opened;
        // The hook replaces the opening of addresses for the test and returns the one before,
        // which is put back afterwards.
        const auto previous = SetUrlOpenHook([&](const QString& address) { opened = address; });
        f.Strip->Action("acEditKey")->trigger();
        f.Strip->Action("acGoto")->trigger();
        // The click signal is emitted directly, since an empty link may not react to a mouse
        // click.
        emit f.Strip->txUser->Clicked();
        SetUrlOpenHook(previous);
        QCOMPARE(edits, 0);
        QVERIFY(opened.isEmpty());
        QVERIFY(f.CopiedSecrets.isEmpty());
    } else {
        QCOMPARE(f.Strip->cbKey->currentIndex(), 0);
        // With keys present the first entry is selected and its login is shown.
        const int first = f.Strip->cbKey->itemData(0).toInt();
        QCOMPARE(f.SelectedKeys, std::vector<int>({first}));
        QCOMPARE(f.Strip->txUser->Text(), FromAnsi(f.Host.Keys().Items(first)->Login()));
    }
}

void TestTaskbar::LinksShowTheKeyAndCopyItsValues() {
    TFixture f;
    TwTaskbar& strip = *f.Strip;
    QCOMPARE(strip.txUser->Hint(), "max" + kHint);
    QCOMPARE(strip.txReferenz->Text(), QStringLiteral("4711"));
    QCOMPARE(strip.txReferenz->Hint(), "4711" + kHint);
    // The password shows as the mask, also in its hint, and is copied as it is.
    QCOMPARE(strip.txPasswort->Text(), QString::fromUtf8(kPasswordMask));
    QCOMPARE(strip.txPasswort->Hint(), QString::fromUtf8(kPasswordMask) + kHint);
    QVERIFY(!strip.txPasswort->toolTip().contains("Geheim"));
    // Left clicks copy the password and the login; the right click on the reference copies
    // nothing, so two texts are recorded.
    QTest::mouseClick(strip.txPasswort, Qt::LeftButton);
    QTest::mouseClick(strip.txUser, Qt::LeftButton);
    QTest::mouseClick(strip.txReferenz, Qt::RightButton);
    QCOMPARE(f.CopiedSecrets, QStringList({"Geheim&1", "max"}));

    // Choosing another key shows it; an empty field still tells how to copy it.
    f.SelectedKeys.clear();
    // Key 1 has no password: its link is empty but its hint still holds the copying note.
    f.Choose(strip.cbKey, 1);
    QCOMPARE(f.SelectedKeys, std::vector<int>({1}));
    QCOMPARE(strip.txUser->Text(), QStringLiteral("maxi"));
    QVERIFY(strip.txPasswort->Text().isEmpty());
    QCOMPARE(strip.txPasswort->Hint(), kHint);
    // Clicking an empty link still copies, which here records an empty string.
    QTest::mouseClick(strip.txPasswort, Qt::LeftButton);
    QCOMPARE(f.CopiedSecrets.last(), QString());

    // A key's text is never taken for markup in the hint.
    f.Host.Keys().Items(0)->SetLogin("<img src=\"/tmp/x.png\">max");
    strip.Fill();
    QCOMPARE(strip.txUser->Text(), QStringLiteral("<img src=\"/tmp/x.png\">max"));
    QVERIFY(strip.txUser->toolTip().contains(QStringLiteral("&lt;img")));
    QVERIFY(!strip.txUser->toolTip().contains(QStringLiteral("<img")));
}

void TestTaskbar::GotoOpensWebAddressesOnly_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("opened");
    QTest::newRow("no scheme") << "bank.example/login" << "http://bank.example/login";
    QTest::newRow("https in capitals") << "HTTPS://Bank.example" << "HTTPS://Bank.example";
    QTest::newRow("http mixed case") << "Http://bank.example" << "Http://bank.example";
    QTest::newRow("other scheme") << "file:///etc/passwd" << "http://file:///etc/passwd";
    QTest::newRow("command") << "javascript:alert(1)" << "http://javascript:alert(1)";
    QTest::newRow("empty") << "" << "";
}

void TestTaskbar::GotoOpensWebAddressesOnly() {
    QFETCH(QString, place);
    QFETCH(QString, opened);
    TFixture f;
    f.Host.Keys().Items(0)->SetURL(*ToAnsi(place));
    QStringList addresses;
    // The hook records each address instead of opening it, and the old hook is restored right
    // after the trigger.
    const auto previous = SetUrlOpenHook([&](const QString& address) { addresses << address; });
    f.Strip->Action("acGoto")->trigger();
    SetUrlOpenHook(previous);
    QCOMPARE(addresses, opened.isEmpty() ? QStringList() : QStringList{opened});
}

void TestTaskbar::EditRunsTheWindowsCommandAndUpdatesTheEntry() {
    TFixture f;
    TwTaskbar& strip = *f.Strip;
    int edited = -1;
    // The strip's edit command runs this host action, which edits the key the strip last selected
    // in the window.
    QAction* edit = f.Host.AddAction("acEditKey", [&] {
        // The window edits the key selected in its list.
        edited = f.SelectedKeys.back();
        TSecret* key = f.Host.Keys().Items(edited);
        key->SetDescription("Depot neu");
        key->SetLogin("neu");
    });
    f.Choose(strip.cbKey, 2);
    strip.Action("acEditKey")->trigger();
    QCOMPARE(edited, 2);
    // The strip refreshes the edited entry's text and login while keeping the same entry selected.
    QCOMPARE(Entries(strip.cbKey), QStringList({"Girokonto", "Forum", "Depot neu"}));
    QCOMPARE(strip.cbKey->currentIndex(), 2);
    QCOMPARE(strip.txUser->Text(), QStringLiteral("neu"));

    // Read-only: the window's command is disabled and nothing runs.
    edited = -1;
    // The strip runs the window's action, and a disabled QAction ignores trigger, so nothing is
    // edited.
    edit->setEnabled(false);
    strip.Action("acEditKey")->trigger();
    QCOMPARE(edited, -1);
}

void TestTaskbar::NextTanRunsTheWindowsCommandForTheChosenList() {
    TFixture f;
    // A second list makes index 1 a valid choice; Fill takes it into the TAN list combo.
    auto second = std::make_unique<TTanList>(&f.Host.Keys());
    second->SetName("Depot");
    f.Host.Keys().TanLists().Add(std::move(second));
    f.Strip->Fill();
    // The window's command decides whether it may run; the strip's list is
    // the one the window shows and takes the TAN from, without asking.
    QAction* next = f.Host.AddAction("acGetNextTan");
    std::vector<int> requested;
    QObject::connect(f.Strip.get(), &TwTaskbar::NextTanRequested,
                     [&](int index) { requested.push_back(index); });
    // Choosing the list makes the window show it at once.
    f.Choose(f.Strip->cbTanLists, 1);
    QCOMPARE(f.ShownTanLists, std::vector<int>({1}));
    // The strip asks for the next TAN from its chosen list and shows that list in the window
    // again.
    f.Strip->Action("acNextTan")->trigger();
    QCOMPARE(requested, std::vector<int>({1}));
    QCOMPARE(f.ShownTanLists.back(), 1);

    // With the window's command disabled, the strip makes no request.
    next->setEnabled(false);
    f.Strip->Action("acNextTan")->trigger();
    QCOMPARE(requested.size(), size_t(1));
    next->setEnabled(true);
    // With no list chosen, the request is skipped even though the command is enabled.
    f.Strip->cbTanLists->setCurrentIndex(-1);
    f.Strip->Action("acNextTan")->trigger();
    QCOMPARE(requested.size(), size_t(1));
}

// The labels share the width the strip has: none is cut while space is
// left; a click that copies shows a highlight and the clipboard countdown.
void TestTaskbar::LinksShareTheWidthAndShowTheCopy() {
    TFixture f;
    TwTaskbar& strip = *f.Strip;
    f.Host.Keys().Items(0)->SetLogin("kunde@example.org");
    strip.Fill();
    // The fixed width lets the layout share 1400 pixels; the short wait lets the resize settle
    // before widths are read.
    strip.setFixedWidth(1400);
    strip.resize(1400, strip.height());
    QTest::qWait(20);
    QVERIFY(strip.txUser->width() > 120);
    // Shared alike (a pixel of rounding aside).
    QVERIFY(qAbs(strip.txPasswort->width() - strip.txUser->width()) <= 1);
    // The login must fit with at least 20 pixels to spare, so no text is cut.
    QVERIFY(strip.txUser->fontMetrics().horizontalAdvance(strip.txUser->Text()) + 20 <=
            strip.txUser->width());
    // The keys bar reaches the strip's end: nothing of it stays empty.
    QVERIFY(strip.tbKeys->geometry().right() >= strip.width() - 10);

    // With a clear time of 10 seconds, a copy starts a countdown label reading 10 seconds.
    f.Clipboard.SetClearSeconds(10);
    QVERIFY(strip.txCountdown->isHidden());
    QVERIFY(!strip.txUser->IsFlashing());
    QTest::mouseClick(strip.txUser, Qt::LeftButton);
    QVERIFY(strip.txUser->IsFlashing());
    QVERIFY(!strip.txPasswort->IsFlashing());
    QVERIFY(!strip.txCountdown->isHidden());
    QCOMPARE(strip.txCountdown->text(), QStringLiteral("Zwischenablage: 10 Sek."));
    // The highlight ends by itself within two seconds, while clearing the clipboard hides the
    // countdown.
    QTRY_VERIFY_WITH_TIMEOUT(!strip.txUser->IsFlashing(), 2000);
    f.Clipboard.ClearClipboardSecret();
    QVERIFY(strip.txCountdown->isHidden());
}

// The keys in the order the window's key list shows them.
void TestTaskbar::KeysInTheKeyListsOrder() {
    TFixture f;
    TwTaskbar& strip = *f.Strip;
    std::vector<int> asked;
    // The callback gets -1 for "Alle" and the category number otherwise; it returns key indices in
    // display order, here 2, 1, 0 for all and 2, 0 for "Bank".
    strip.SetKeyOrder([&](int category) {
        asked.push_back(category);
        return category == -1 ? std::vector<int>{2, 1, 0} : std::vector<int>{2, 0};
    });
    strip.Fill();
    QCOMPARE(Entries(strip.cbKey), QStringList({"Depot", "Forum", "Girokonto"}));
    // The first key in the given order, Depot at index 2, becomes the selected key.
    QCOMPARE(strip.SelectedKey(), 2);
    f.Choose(strip.cbKeyCat, 1);
    // The strip asks once per fill: first for all keys, then for category 1.
    QCOMPARE(asked, std::vector<int>({-1, 1}));
    QCOMPARE(Entries(strip.cbKey), QStringList({"Depot", "Girokonto"}));
}

void TestTaskbar::BarsSwitch() {
    TFixture f;
    TwTaskbar& strip = *f.Strip;
    // Switches to the TAN lists, then to the keys twice; the repeat shows that triggering the
    // checked command keeps it checked.
    for (bool keys : {false, true, true}) {
        strip.Action(keys ? "acKeys" : "acTans")->trigger();
        QCOMPARE(strip.Action("acKeys")->isChecked(), keys);
        QCOMPARE(strip.Action("acTans")->isChecked(), !keys);
        QCOMPARE(strip.tbKeys->isHidden(), !keys);
        QCOMPARE(strip.tbTanlists->isHidden(), keys);
    }
}

void TestTaskbar::CloseCommandsGoThroughTheWindow() {
    TFixture f;
    // Both the close command and closing the strip go through the host's toggle, each counting
    // once.
    f.Strip->Action("acClose")->trigger();
    QCOMPARE(f.Host.TaskbarToggles, 1);
    f.Strip->close();
    QCOMPARE(f.Host.TaskbarToggles, 2);
}

void TestTaskbar::EmptiesWhenTheDocumentCloses() {
    TFixture f;
    // Closing the document empties every combo and every link's text, value and hint.
    f.Host.Document().Close();
    for (QComboBox* combo : {f.Strip->cbKeyCat, f.Strip->cbKey, f.Strip->cbTanLists})
        QCOMPARE(combo->count(), 0);
    for (TTaskbarLink* link : {f.Strip->txUser, f.Strip->txPasswort, f.Strip->txReferenz}) {
        QVERIFY(link->Text().isEmpty());
        QVERIFY(link->Value().isEmpty());
        QVERIFY(link->Hint().isEmpty());
    }
    // A click on the emptied password link copies nothing.
    QTest::mouseClick(f.Strip->txPasswort, Qt::LeftButton);
    QVERIFY(f.CopiedSecrets.isEmpty());
}

// A key with a one-time code secret shows its current code, and a click copies the
// code of that moment; a recovery code list with two codes left says so.
void TestTaskbar::OneTimeCodeAndCodesRunningOut() {
    TFixture f;
    TwTaskbar& strip = *f.Strip;
    // A tool bar shows its widgets through their actions.
    const auto shown = [&strip] {
        for (QAction* action : strip.tbKeys->actions())
            if (strip.tbKeys->widgetForAction(action) == strip.txEinmalcode)
                return action->isVisible();
        return false;
    };
    QVERIFY(!shown());
    f.Host.Keys().Items(0)->SetRemarks("otpauth://totp/Bank?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
    std::int64_t now = 59;
    // An injected clock fixes the time the code is computed for; at second 59 the label shows one
    // second left.
    strip.SetOtpClock([&now] { return now; });
    strip.Fill();
    QVERIFY(shown());
    QCOMPARE(strip.txEinmalcode->Text(), QStringLiteral("287082 (1 s)"));
    // Moving the clock on before the click shows that the copy computes the code at the moment of
    // the click, not the one displayed.
    now = 60;
    QTest::mouseClick(strip.txEinmalcode, Qt::LeftButton);
    QCOMPARE(f.CopiedSecrets, QStringList({"359152"}));
    // Key 1 has no such secret, so the code label is hidden again.
    f.Choose(strip.cbKey, 1);
    QVERIFY(!shown());

    TTanList& list = *f.Host.Keys().TanLists().Items(0);
    // TanLength 9 fits the nine-character codes added below.
    list.TanLength = 9;
    list.RecoveryCodes = true;
    for (const char* code : {"4f2a-91bc", "77d0-3e1a", "c0de-0042"})
        list.AddTan(code, "", false);
    strip.Fill();
    // With three unused codes no warning shows; once one is used and two are left, the label
    // warns.
    QVERIFY(strip.txCodesLeft->text().isEmpty());
    list.Items(0)->SetUsed(true);
    strip.Fill();
    QVERIFY(strip.txCodesLeft->text().contains("Nur noch 2 Codes"));
}

QTEST_MAIN(TestTaskbar)
#include "test_taskbar.moc"
