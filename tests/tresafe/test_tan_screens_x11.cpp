// The windowed program's TAN dialogs on a real X server, in each of their
// shapes: nothing of their texts may be cut off or lie outside the window.
#include "../common/screens_check.h"
#include "tl_ctrls.h"
#include "tr_class.h"
#include "tr_nlist.h"
#include "tr_tan.h"
#include "tr_tlst.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>

using namespace screens;

namespace {

// Shoots the modal dialog that the call opens, then closes it.
void ShootModal(QDialog& dialog, const QString& name, const std::function<void()>& call) {
    // The timer fires only once an event loop runs, which is the modal loop that call opens, so
    // the shot is taken of the shown dialog; reject ends that loop so call can return and the next
    // row can start.
    QTimer::singleShot(0, [&] {
        Shoot(&dialog, name);
        dialog.reject();
    });
    call();
}

} // namespace

// Each slot ending in _data fills a table, and Qt Test runs the slot of the same name without the
// suffix once per row, with QFETCH reading that row's values.
class TestTanScreens : public QObject {
    Q_OBJECT
private slots:
    void NewTanList_data();
    void NewTanList();
    void TanProperties_data();
    void TanProperties();
    void BulkEntry_data();
    void BulkEntry();
};

void TestTanScreens::NewTanList_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("tans") << 0;
    QTest::newRow("bens") << 1;
    QTest::newRow("indexed") << 2;
    QTest::newRow("codes") << 3;
}

void TestTanScreens::NewTanList() {
    QFETCH(int, kind);
    TwNewTANList dialog;
    // The index into this array is the kind column of the data rows: 0 TANs only, 1 TANs with
    // BENs, 2 indexed TANs, 3 recovery codes.
    QRadioButton* buttons[] = {dialog.rbNurTAN, dialog.rbTANundBEN, dialog.rbIndizierteTan,
                               dialog.rbWiederherstellungscodes};
    // The button is checked before Execute, so the dialog opens already in that shape, with the
    // labels and fields that go with it.
    buttons[kind]->setChecked(true);
    ShootModal(dialog, QStringLiteral("tan-newlist-%1").arg(QTest::currentDataTag()),
               [&] { dialog.Execute(); });
}

void TestTanScreens::TanProperties_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("next");
    QTest::newRow("tans-edit") << 0 << false;
    QTest::newRow("bens-next") << 1 << true;
    QTest::newRow("indexed-edit") << 2 << false;
}

void TestTanScreens::TanProperties() {
    QFETCH(int, kind);
    QFETCH(bool, next);
    TSecretList keys;
    keys.SetMasterPassword("geheim");
    auto list = std::make_unique<TTanList>(&keys);
    list->Kind = static_cast<unsigned char>(kind);
    list->TanLength = 10;
    // A BEN length is set only for kind 1, the only kind whose TANs carry a BEN.
    list->BenLength = kind == 1 ? 10 : 0;
    list->FirstIndex = 100;
    // The raw pointer is taken before the move, because list is empty afterwards and the
    // collection owns the list from then on.
    TTanList* tans = list.get();
    keys.TanLists().Add(std::move(list));
    tans->AddTan("1234567890", "9876543210", false);
    // A long description with umlauts tests that the properties dialog leaves room for wide text.
    tans->Items(0)->SetDescription("Überweisung an die Hausverwaltung für März");
    TwTanProperties dialog(nullptr, "EUR", {});
    // The same TAN is shot in edit mode, or in next-TAN mode when next is set, and then a second
    // dialog is shot in new-TAN mode for the same list.
    ShootModal(dialog, QStringLiteral("tan-properties-%1").arg(QTest::currentDataTag()),
               [&] { dialog.EditTan(tans->Items(0), next); });
    TwTanProperties fresh(nullptr, "EUR", {});
    ShootModal(fresh, QStringLiteral("tan-properties-%1-new").arg(QTest::currentDataTag()),
               [&] { fresh.NewTan(*tans); });
}

void TestTanScreens::BulkEntry_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("tans") << 0;
    QTest::newRow("bens") << 1;
    QTest::newRow("codes") << 3; // recovery codes: a kind 0 list marked as codes
}

void TestTanScreens::BulkEntry() {
    QFETCH(int, kind);
    TSecretList keys;
    keys.SetMasterPassword("geheim");
    auto list = std::make_unique<TTanList>(&keys);
    // Kind 3 is no list kind of its own: a recovery code list is stored as kind 0 with
    // RecoveryCodes set.
    list->Kind = static_cast<unsigned char>(kind == 3 ? 0 : kind);
    list->RecoveryCodes = kind == 3;
    list->TanLength = 6;
    list->BenLength = kind == 1 ? 3 : 0;
    TTanList* tans = list.get();
    keys.TanLists().Add(std::move(list));
    // Thirty TANs, "100000" to "100029", so the block entry's list box opens holding many lines.
    for (int i = 0; i < 30; ++i)
        tans->AddTan(std::to_string(100000 + i), "123", false);
    TwTanListBulkEdit dialog;
    ShootModal(dialog, QStringLiteral("tan-block-%1").arg(QTest::currentDataTag()),
               [&] { dialog.EnterTans(*tans); });
}

QTEST_MAIN(TestTanScreens)
#include "test_tan_screens_x11.moc"
