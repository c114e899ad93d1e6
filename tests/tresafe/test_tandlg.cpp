// The three TAN dialogs with their real widgets: the new TAN list dialog, the
// TAN properties dialog in its three modes and the block entry.
#include "mw_script.h"
#include "tl_ctrls.h"
#include "tl_utils.h"
#include "tr_class.h"
#include "tr_dlgframe.h"
#include "tr_keylist.h"
#include "tr_nlist.h"
#include "tr_tan.h"
#include "tr_tlst.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace {

// A collection with one TAN list of the kind; TANs "100000", "100001", ...
struct TListFixture {
    // Owns the TAN list that List points into, so List stays valid for as long as the fixture
    // lives.
    TSecretList Keys;
    TTanList* List;

    // Each TAN i gets the TAN 100000+i and the BEN "77" followed by i; for example, i = 3 gives
    // "100003" and "773". Modified is cleared at the end, so a test can tell whether the dialog
    // set it.
    TListFixture(unsigned char kind, int count, int firstIndex = 1, int tanLength = 6, int benLength = 3) {
        Keys.SetMasterPassword("geheim");
        auto list = std::make_unique<TTanList>(&Keys);
        list->Kind = kind;
        list->TanLength = tanLength;
        // As with the list kind, the BEN length is only used for kind 1; the other kinds get 0.
        list->BenLength = kind == 1 ? benLength : 0;
        list->FirstIndex = firstIndex;
        List = list.get();
        Keys.TanLists().Add(std::move(list));
        for (int i = 0; i < count; ++i) {
            List->AddTan(std::to_string(100000 + i), "77" + std::to_string(i), false);
            List->Items(i)->SetCurrency("EUR");
        }
        Keys.SetModified(false);
    }
    // Returns TAN i as a QString, for comparisons with the dialogs' texts.
    QString Tan(int i) const { return FromAnsi(List->Items(i)->Tan()); }
};

} // namespace

class TestTanDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The German locale sets the formats that the expected texts use, such as "01.06.2025" for
        // dates and "21474836,47" for amounts.
        SetFormatSettings(TtvFormatSettings::FromLocale(QLocale(QLocale::German)));
        // The beep hook counts into FBeeps, which bulkBenNeedsCompleteTan uses to count refused
        // keys.
        SetBeepHook([this] { ++FBeeps; });
    }
    void newTanList();
    void nextTanMode();
    void usedStateDates();
    void indexedUnchanged();
    void keyFilters();
    void newTanAndClipboard();
    void amountTooBig();
    void typedDates_data();
    void typedDates();
    void bulkEntry_data();
    void bulkEntry();
    void bulkBenNeedsCompleteTan();
    void bulkCancelAndEmptyOk();
    void bulkHalfTypedTan_data();
    void bulkHalfTypedTan();
    void recoveryCodeLists();

private:
    // Never reset between tests, so checks compare it with a value saved just before.
    int FBeeps = 0;
};

void TestTanDialogs::newTanList() {
    TwNewTANList dialog;
    // The checks run from the zero timer inside Execute's loop, when the dialog is showing its
    // defaults.
    QTimer::singleShot(0, [&] {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Neue TAN-Liste anlegen"));
        QVERIFY(dialog.rbNurTAN->isChecked());
        QVERIFY(dialog.edBENLen->isHidden());
        QVERIFY(dialog.txBENLen->isHidden());
        QCOMPARE(dialog.edTANLen->value(), 6);
        QCOMPARE(dialog.edListName->text(), QStringLiteral("neue Liste"));
        // Indexed: any first index, also 0 and negative numbers.
        dialog.rbIndizierteTan->click();
        QVERIFY(!dialog.edBENLen->isHidden());
        QCOMPARE(dialog.txBENLen->text(), QStringLiteral("Index der &ersten TAN:"));
        // The one spin box edBENLen holds the first index for the indexed kind, starting at 1, and
        // the BEN length for kind 1.
        QCOMPARE(dialog.edBENLen->value(), 1);
        dialog.edBENLen->setValue(-5);
        QCOMPARE(dialog.SecondNumber(), -5);
        // TANs with BENs after the indexed kind: 3, limited to 1 to 10 again.
        dialog.rbTANundBEN->click();
        QCOMPARE(dialog.txBENLen->text(), QStringLiteral("Länge der B&ENs:"));
        QCOMPARE(dialog.edBENLen->value(), 3);
        QCOMPARE(dialog.edBENLen->maximum(), 10);
        // "40" goes straight into the spin box's line edit, and SecondNumber clamps it to the
        // maximum, so it reads 10.
        dialog.edBENLen->findChild<QLineEdit*>()->setText("40");
        QCOMPARE(dialog.SecondNumber(), 10);
        // Back to indexed, 100 typed; the TAN length and name are kept.
        dialog.edTANLen->setValue(8);
        dialog.rbIndizierteTan->click();
        // Selecting everything first makes "100" replace the value instead of being added to it.
        dialog.edBENLen->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(dialog.edBENLen, "100");
        dialog.edListName->setText("Sparkonto");
        dialog.btOk->click();
    });
    // Execute returns true for Ok, and the getters still give the values once the dialog has
    // closed.
    QVERIFY(dialog.Execute());
    QCOMPARE(dialog.ListKind(), 2);
    QCOMPARE(dialog.SecondNumber(), 100);
    QCOMPARE(dialog.TanLength(), 8);
    QCOMPARE(dialog.ListName(), QStringLiteral("Sparkonto"));

    TwNewTANList cancelled;
    QTimer::singleShot(0, [&] { cancelled.btCancel->click(); });
    // Cancel makes Execute return false.
    QVERIFY(!cancelled.Execute());
}

void TestTanDialogs::nextTanMode() {
    TListFixture f(1, 2);
    TwTanProperties dialog(nullptr, "EUR", {});
    // Opens checked with today's date, TAN and BEN read-only, the cursor in the
    // amount; "Ok" stores the TAN as used without anything typed.
    QTimer::singleShot(0, [&] {
        QCOMPARE(dialog.txHeadline->text(), QStringLiteral("Bearbeiten Sie die Daten der TAN."));
        QVERIFY(dialog.cbUsed->isChecked());
        QCOMPARE(dialog.edDate->AsDate(), Today());
        QVERIFY(dialog.edTan->isReadOnly());
        QVERIFY(dialog.edBen->isReadOnly());
        QVERIFY(dialog.edAmount->isEnabled());
        QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.edAmount));
        dialog.btOk->click();
    });
    // Passing true opens EditTan in next-TAN mode.
    QVERIFY(dialog.EditTan(f.List->Items(0), true));
    QVERIFY(f.List->Items(0)->Used());
    QCOMPARE(f.List->Items(0)->Date(), Today());
    // The fixture cleared Modified, so only the dialog's Ok can have set it.
    QVERIFY(f.Keys.Modified());

    // Unchecking in next-TAN mode stores the TAN as unused.
    TwTanProperties second(nullptr, "EUR", {});
    QTimer::singleShot(0, [&] {
        // In next-TAN mode, unchecking makes the TAN editable and disables the date.
        second.cbUsed->click();
        QVERIFY(!second.edTan->isReadOnly());
        QVERIFY(!second.edDate->isEnabled());
        second.btOk->click();
    });
    QVERIFY(second.EditTan(f.List->Items(1), true));
    QVERIFY(!f.List->Items(1)->Used());
}

void TestTanDialogs::usedStateDates() {
    TListFixture f(0, 2);
    // Dates are kept as day numbers, so both sides of each comparison are converted first.
    const double earlier = DateToDayNumber(QDate(2025, 6, 1));
    f.List->Items(0)->SetUsed(true);
    f.List->Items(0)->SetDate(earlier);
    // A used TAN: unchecking and rechecking sets no new date; an unused one gets today.
    const struct {
        int Position;
        double Expected;
    } cases[] = {{0, earlier}, {1, Today()}};
    for (const auto& c : cases) {
        TwTanProperties dialog(nullptr, "EUR", {});
        QTimer::singleShot(0, [&] {
            QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.cbUsed));
            // A used TAN is clicked twice (unchecked, then checked again) and keeps its date; an
            // unused TAN is clicked once and gets today.
            if (c.Position == 0)
                dialog.cbUsed->click();
            dialog.cbUsed->click();
            QCOMPARE(dialog.edDate->AsDate(), c.Expected);
            dialog.btOk->click();
        });
        QVERIFY(dialog.EditTan(f.List->Items(c.Position), false));
        QVERIFY(f.List->Items(c.Position)->Used());
        QCOMPARE(f.List->Items(c.Position)->Date(), c.Expected);
    }
}

void TestTanDialogs::indexedUnchanged() {
    // Three indexed TANs from 100, so item 1 has the number 101.
    TListFixture f(2, 3, 100);
    // The second field shows the number; changing it has no effect, and an
    // unchanged "Ok" marks nothing modified.
    TwTanProperties dialog(nullptr, "EUR", {});
    QTimer::singleShot(0, [&] {
        QCOMPARE(dialog.txBen->text(), QStringLiteral("Ind&ex:"));
        QCOMPARE(dialog.edBen->text(), QStringLiteral("101"));
        QVERIFY(dialog.btBenClipboard->isHidden());
        QCOMPARE(dialog.edBen->maxLength(), 3);
        dialog.edBen->setText("7");
        dialog.btOk->click();
    });
    QVERIFY(dialog.EditTan(f.List->Items(1), false));
    // Nothing is modified, even though "7" was typed into the index field.
    QVERIFY(!f.Keys.Modified());
    QCOMPARE(f.List->Items(1)->Number(), 101);
    // An indexed TAN keeps no BEN; the index field does not write into it.
    QCOMPARE(FromAnsi(f.List->Items(1)->Ben()), QString());
}

void TestTanDialogs::keyFilters() {
    TListFixture f(1, 1);
    TwTanProperties dialog(nullptr, "EUR", {});
    QTimer::singleShot(0, [&] {
        QVERIFY(!dialog.edTan->isReadOnly());
        dialog.edTan->clear();
        // Letters are dropped and input stops at the TAN length of 6: the digits 1234567 leave
        // "123456".
        QTest::keyClicks(dialog.edTan, "12ab3x4567");
        QCOMPARE(dialog.edTan->text(), QStringLiteral("123456")); // at most the TAN length
        QTest::keyClick(dialog.edTan, Qt::Key_Backspace);
        QCOMPARE(dialog.edTan->text(), QStringLiteral("12345"));
        dialog.edBen->clear();
        QTest::keyClicks(dialog.edBen, "9z");
        QCOMPARE(dialog.edBen->text(), QStringLiteral("9"));
        dialog.cbUsed->click();
        dialog.cbCurrency->lineEdit()->clear();
        QTest::keyClicks(dialog.cbCurrency->lineEdit(), "chf");
        // The currency typed in lower case is shown and stored in upper case.
        QCOMPARE(dialog.cbCurrency->currentText(), QStringLiteral("CHF"));
        dialog.btOk->click();
    });
    QVERIFY(dialog.EditTan(f.List->Items(0), false));
    QCOMPARE(f.Tan(0), QStringLiteral("12345"));
    QCOMPARE(FromAnsi(f.List->Items(0)->Currency()), QStringLiteral("CHF"));
}

void TestTanDialogs::newTanAndClipboard() {
    // Two indexed TANs from 1, so the new TAN will get the number 3.
    TListFixture f(2, 2, 1);
    QStringList copied;
    // The callback gets the text that a clipboard button would copy, so the test checks it without
    // the system clipboard.
    TwTanProperties dialog(nullptr, "€", [&](const QString& text) { copied << text; });
    QTimer::singleShot(0, [&] {
        QCOMPARE(dialog.txHeadline->text(), QStringLiteral("Geben Sie die Daten der neuen TAN ein."));
        QCOMPARE(dialog.edBen->text(), QStringLiteral("3")); // the number it will get
        QCOMPARE(dialog.cbCurrency->currentText(), QStringLiteral("€"));
        QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.edTan));
        // A new TAN opens unused, so the amount cannot be entered.
        QVERIFY(!dialog.edAmount->isEnabled());
        QTest::keyClicks(dialog.edTan, "424242");
        dialog.btTanClipboard->click();
        dialog.btOk->click();
    });
    QVERIFY(dialog.NewTan(*f.List));
    QCOMPARE(copied, QStringList{"424242"});
    QCOMPARE(f.List->Count(), 3);
    QCOMPARE(f.Tan(2), QStringLiteral("424242"));
    QVERIFY(!f.List->Items(2)->Used());
    QVERIFY(f.Keys.Modified());

    TwTanProperties cancelled(nullptr, "EUR", {});
    QTimer::singleShot(0, [&] {
        // The typed TAN must not be added when the dialog is cancelled.
        QTest::keyClicks(cancelled.edTan, "555555");
        cancelled.btCancel->click();
    });
    QVERIFY(!cancelled.NewTan(*f.List));
    QCOMPARE(f.List->Count(), 3);
}

void TestTanDialogs::amountTooBig() {
    TListFixture f(0, 1);
    // Answers each message box with Ok and records its text in Texts.
    TDialogScript boxes;
    boxes.Button(mrOk);
    TwTanProperties dialog(nullptr, "EUR", {});
    QTimer::singleShot(0, [&] {
        dialog.cbUsed->click();
        // 30000000 is refused with a message, and the dialog stays open so the amount can be
        // corrected.
        dialog.edAmount->SetAsFloat(30000000);
        dialog.btOk->click();
        // Told, and still open.
        QVERIFY(dialog.isVisible());
        // This amount is accepted, and the TAN is stored with it exactly.
        dialog.edAmount->SetAsFloat(21474836.47);
        dialog.btOk->click();
    });
    QVERIFY(dialog.EditTan(f.List->Items(0), false));
    QCOMPARE(boxes.Texts, QStringList{"Der Betrag ist zu groß."});
    QCOMPARE(f.List->Items(0)->Amount(), 21474836.47);
    // Shown again, the largest amount keeps every digit and its cents.
    TwTanProperties again(nullptr, "EUR", {});
    QTimer::singleShot(0, [&] {
        // Shown with a decimal comma because of the German locale.
        QCOMPARE(again.edAmount->text(), QStringLiteral("21474836,47"));
        again.btCancel->click();
    });
    // Cancel makes EditTan return false.
    QVERIFY(!again.EditTan(f.List->Items(0), false));
}

// A failed check leaves a script early: the dialog must not be left waiting.
struct TCloseOnLeave {
    QDialog& Dialog;
    // When a failed check returns from the timer lambda early, rejecting the dialog still ends its
    // modal call, so the test function can go on and report the failure.
    ~TCloseOnLeave() {
        if (Dialog.isVisible())
            Dialog.reject();
    }
};

// Keys as a person presses them: "^" Ctrl+A, "@" Ctrl+V, "<" Left, "\b"
// Backspace, anything else typed as it stands.
static void PressKeys(QWidget* field, const QString& keys) {
    // Keys in the "keys" column of typedDates use this notation, for example "^@" to select all
    // and paste.
    for (QChar ch : keys) {
        if (ch == u'^')
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        else if (ch == u'@')
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        else if (ch == u'<')
            QTest::keyClick(field, Qt::Key_Left);
        else if (ch == u'\b')
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, QString(ch));
    }
}

void TestTanDialogs::typedDates_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QDate>("stored");
    QTest::addColumn<QString>("refused"); // the message of a refused date, then typed again
    // The used TAN's date is 01.06.2025 when the dialog opens.
    QTest::newRow("points typed") << "^15.03.2024" << "" << QDate(2024, 3, 15) << "";
    QTest::newRow("digits only") << "^15032024" << "" << QDate(2024, 3, 15) << "";
    QTest::newRow("one-digit parts") << "^1.3.24" << "" << QDate(2024, 3, 1) << "";
    QTest::newRow("pasted") << "^@" << "15.03.2024" << QDate(2024, 3, 15) << "";
    // The date field holds "01.06.2025" with the caret at its end. Five Lefts put the caret after
    // "01.06", Backspace removes the "6" and "8" replaces it, which gives 01.08.2025.
    QTest::newRow("backspace in the middle, retyped") << "<<<<<\b8" << "" << QDate(2025, 8, 1) << "";
    // Impossible dates are refused with a message naming the typed text, and the stored date stays
    // 01.06.2025.
    QTest::newRow("31 February") << "^31.02.2024" << "" << QDate(2025, 6, 1)
                                 << "Im Feld \"Datum\" steht kein gültiges Datum: 31.02.2024";
    QTest::newRow("day 0, month 13") << "^00.13.2020" << "" << QDate(2025, 6, 1)
                                     << "Im Feld \"Datum\" steht kein gültiges Datum: 00.13.2020";
}

void TestTanDialogs::typedDates() {
    QFETCH(QString, keys);
    QFETCH(QString, clipboard);
    QFETCH(QDate, stored);
    QFETCH(QString, refused);
    TListFixture f(0, 1);
    f.List->Items(0)->SetUsed(true);
    f.List->Items(0)->SetDate(DateToDayNumber(QDate(2025, 6, 1)));
    // Cleared again after the setup above, so Modified shows only what the dialog stored.
    f.Keys.SetModified(false);
    // Set in every row, empty where there is nothing to paste, so only the "pasted" row has
    // something from an earlier row's clipboard.
    QApplication::clipboard()->setText(clipboard);
    TDialogScript boxes;
    // The message box comes up only for refused dates, so Ok is scripted only for those rows.
    if (!refused.isEmpty())
        boxes.Button(mrOk);
    TwTanProperties dialog(nullptr, "EUR", {});
    QTimer::singleShot(0, [&] {
        TCloseOnLeave close{dialog};
        dialog.edDate->setFocus();
        // The caret is placed at the end with no selection, which the Left presses of the retyped
        // row count from.
        dialog.edDate->end(false);
        PressKeys(dialog.edDate, keys);
        dialog.btOk->click();
        if (refused.isEmpty())
            return;
        // Still open, the date field focused and selected, nothing stored.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.edDate));
        QCOMPARE(dialog.edDate->selectedText(), dialog.edDate->text());
        QCOMPARE(f.List->Items(0)->Date(), DateToDayNumber(stored));
        dialog.btCancel->click();
    });
    // EditTan returns true only when the date was accepted; a refused row ends with Cancel.
    QCOMPARE(dialog.EditTan(f.List->Items(0), false), refused.isEmpty());
    QCOMPARE(boxes.Texts, refused.isEmpty() ? QStringList() : QStringList{refused});
    QCOMPARE(f.List->Items(0)->Date(), DateToDayNumber(stored));
    QCOMPARE(f.Keys.Modified(), refused.isEmpty());
}

void TestTanDialogs::bulkEntry_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("existing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("lines");  // the new lines of the list box
    QTest::addColumn<QString>("tanLeft");    // what stays in edTan
    QTest::addColumn<QStringList>("stored"); // TAN or TAN/BEN of the new TANs
    QTest::newRow("twelve digits") << 0 << 0 << "123456654321" << QStringList{"123456", "654321"} << ""
                                   << QStringList{"123456", "654321"};
    // Three existing TANs numbered from 1, so the two new ones are shown as indexes 4 and 5.
    QTest::newRow("indexed") << 2 << 3 << "111111222222" << QStringList{"4: 111111", "5: 222222"} << ""
                             << QStringList{"111111", "222222"};
    // Six digits complete the TAN and move the focus to the BEN, "987" completes the BEN and moves
    // the focus back, and the last "5" is left in edTan. It is dropped only because the scripted
    // answer is Yes.
    QTest::newRow("TAN and BEN") << 1 << 0 << "1234569875" << QStringList{"123456  987"} << "5"
                                 << QStringList{"123456/987"};
}

void TestTanDialogs::bulkEntry() {
    QFETCH(int, kind);
    QFETCH(int, existing);
    QFETCH(QString, typed);
    QFETCH(QStringList, lines);
    QFETCH(QString, tanLeft);
    QFETCH(QStringList, stored);
    TListFixture f(static_cast<unsigned char>(kind), existing, 1);
    // What is left over is dropped only when the user says so.
    TDialogScript boxes;
    if (!tanLeft.isEmpty())
        boxes.Button(mrYes);
    TwTanListBulkEdit dialog;
    QTimer::singleShot(0, [&] {
        QCOMPARE(dialog.lbTans->count(), existing);
        // The BEN field is shown only for kind 1.
        QCOMPARE(dialog.edBen->isHidden(), kind != 1);
        // Typed into whichever field has the focus, like a keyboard.
        for (QChar ch : typed)
            QTest::keyClick(dialog.focusWidget(), ch.toLatin1());
        QStringList added;
        // Only the lines after the existing TANs are the ones just entered.
        for (int i = existing; i < dialog.lbTans->count(); ++i)
            added << dialog.lbTans->item(i)->text();
        QCOMPARE(added, lines);
        QCOMPARE(dialog.lbTans->currentRow(), dialog.lbTans->count() - 1);
        QCOMPARE(dialog.edTan->text(), tanLeft);
        QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.edTan));
        dialog.btOk->click();
    });
    QVERIFY(dialog.EnterTans(*f.List));
    QStringList result;
    for (int i = existing; i < f.List->Count(); ++i) {
        QString entry = f.Tan(i);
        if (kind == 1)
            entry += '/' + FromAnsi(f.List->Items(i)->Ben());
        result << entry;
    }
    QCOMPARE(result, stored);
    // With existing TANs, the first must keep its value; with none, the comparison is trivially
    // true.
    QCOMPARE(f.Tan(0), existing ? QStringLiteral("100000") : f.Tan(0));
}

void TestTanDialogs::bulkBenNeedsCompleteTan() {
    TListFixture f(1, 0);
    TwTanListBulkEdit dialog;
    QTimer::singleShot(0, [&] {
        QTest::keyClicks(dialog.edTan, "1245");
        // A digit typed in the middle goes to the caret.
        dialog.edTan->setCursorPosition(2);
        QTest::keyClicks(dialog.edTan, "3");
        QCOMPARE(dialog.edTan->text(), QStringLiteral("12345"));
        // A BEN behind an incomplete TAN is refused with a beep.
        const int beeps = FBeeps;
        dialog.edBen->setFocus();
        QTest::keyClicks(dialog.edBen, "987");
        QCOMPARE(dialog.edBen->text(), QString());
        // Each of the three refused BEN digits beeps once.
        QCOMPARE(FBeeps, beeps + 3);
        QCOMPARE(dialog.lbTans->count(), 0);
        dialog.edTan->setFocus();
        dialog.edTan->end(false);
        QTest::keyClicks(dialog.edTan, "6");
        // The sixth digit completes the TAN, and the focus moves to the BEN field by itself.
        QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(dialog.edBen));
        QTest::keyClicks(dialog.edBen, "987");
        QCOMPARE(dialog.lbTans->item(0)->text(), QStringLiteral("123456  987"));
        dialog.btOk->click();
    });
    QVERIFY(dialog.EnterTans(*f.List));
    QCOMPARE(f.List->Count(), 1);
    QCOMPARE(FromAnsi(f.List->Items(0)->Ben()), QStringLiteral("987"));
}

void TestTanDialogs::bulkCancelAndEmptyOk() {
    TListFixture f(0, 2);
    TwTanListBulkEdit cancelled;
    QTimer::singleShot(0, [&] {
        QTest::keyClicks(cancelled.edTan, "999999");
        // The typed TAN already shows as a third line, but Cancel stores none of them.
        QCOMPARE(cancelled.lbTans->count(), 3);
        cancelled.btCancel->click();
    });
    QVERIFY(!cancelled.EnterTans(*f.List));
    QCOMPARE(f.List->Count(), 2);

    TDialogScript boxes;
    // "12" is left over as an unfinished TAN, and the Yes answer drops it.
    boxes.Button(mrYes);
    TwTanListBulkEdit empty;
    QTimer::singleShot(0, [&] {
        QTest::keyClicks(empty.edTan, "12a");
        QCOMPARE(empty.edTan->text(), QStringLiteral("12"));
        empty.btOk->click();
    });
    QVERIFY(empty.EnterTans(*f.List));
    QCOMPARE(f.List->Count(), 2);
    // An Ok with nothing complete added leaves the list unmodified.
    QVERIFY(!f.Keys.Modified());
}

void TestTanDialogs::bulkHalfTypedTan_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed"); // after one complete entry
    QTest::addColumn<QString>("rest");  // what completes the unfinished one
    QTest::addColumn<QString>("question");
    QTest::newRow("half a TAN") << 0 << "45" << "6789" << "Die TAN \"45\" ist unvollständig (2 von 6 Ziffern).";
    // "222222" completes the TAN and "98" is two of the three BEN digits; "7" completes it.
    QTest::newRow("TAN with part of its BEN") << 1 << "22222298" << "7"
                                              << "Zur TAN \"222222\" fehlt die vollständige BEN (2 von 3 Ziffern).";
    QTest::newRow("TAN without its BEN") << 1 << "222222" << "987"
                                         << "Zur TAN \"222222\" fehlt die vollständige BEN (0 von 3 Ziffern).";
}

void TestTanDialogs::bulkHalfTypedTan() {
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, rest);
    QFETCH(QString, question);
    // The complete first entry: for kind 1, the TAN 111111 with the BEN 123.
    const QString first = kind == 1 ? QStringLiteral("111111123") : QStringLiteral("111111");
    // Typed into whichever field has the focus, like a keyboard.
    const auto type = [](TwTanListBulkEdit& dialog, const QString& keys) {
        for (QChar ch : keys)
            QTest::keyClick(dialog.focusWidget(), ch.toLatin1());
    };
    // The box shows the question, then a fixed suffix after a blank line.
    const QString text = question + QStringLiteral("\n\nSoll die unvollständige Eingabe verworfen werden? "
                                                   "Mit \"Nein\" können Sie sie vervollständigen.");
    {
        // "Nein": the dialog stays open on the unfinished field, which is completed.
        TListFixture f(static_cast<unsigned char>(kind), 0);
        TDialogScript boxes;
        // With No, the dialog stays open with the focus on the unfinished field, and typing the
        // rest makes a second entry.
        boxes.Button(mrNo);
        TwTanListBulkEdit dialog;
        QTimer::singleShot(0, [&] {
            TCloseOnLeave close{dialog};
            type(dialog, first + typed);
            QWidget* unfinished = dialog.focusWidget();
            dialog.btOk->click();
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.focusWidget(), unfinished);
            type(dialog, rest);
            QCOMPARE(dialog.lbTans->count(), 2);
            dialog.btOk->click();
        });
        QVERIFY(dialog.EnterTans(*f.List));
        QCOMPARE(boxes.Texts, QStringList{text});
        QCOMPARE(f.List->Count(), 2);
    }
    {
        // "Ja": the complete entries are kept, the unfinished one is dropped.
        TListFixture f(static_cast<unsigned char>(kind), 0);
        TDialogScript boxes;
        // With Yes, the dialog closes, storing only the complete first entry.
        boxes.Button(mrYes);
        TwTanListBulkEdit dialog;
        QTimer::singleShot(0, [&] {
            type(dialog, first + typed);
            dialog.btOk->click();
        });
        QVERIFY(dialog.EnterTans(*f.List));
        QCOMPARE(boxes.Texts, QStringList{text});
        QCOMPARE(f.List->Count(), 1);
        QCOMPARE(f.Tan(0), QStringLiteral("111111"));
    }
}

// A list of recovery codes: chosen in the new list dialog, letters and dashes in
// both entry dialogs (only there), a shorter code ended with Enter, a pasted block.
void TestTanDialogs::recoveryCodeLists() {
    TwNewTANList create;
    QTimer::singleShot(0, [&] {
        create.rbWiederherstellungscodes->click();
        QVERIFY(create.edBENLen->isHidden());
        // Choosing recovery codes hides the second field and sets the length to 9, with a maximum
        // of 40.
        QCOMPARE(create.edTANLen->value(), 9);
        QCOMPARE(create.edTANLen->maximum(), 40);
        create.edTANLen->setValue(14);
        create.btOk->click();
    });
    QVERIFY(create.Execute());
    QVERIFY(create.RecoveryCodes());
    // A recovery code list is created as kind 0, with RecoveryCodes reported separately.
    QCOMPARE(create.ListKind(), 0);
    QCOMPARE(create.TanLength(), 14);

    // An empty kind 0 list with first index 1 and TAN length 9, then marked as recovery codes.
    TListFixture f(0, 0, 1, 9);
    f.List->RecoveryCodes = true;
    TwTanProperties single(nullptr, "EUR", {});
    QTimer::singleShot(0, [&] {
        // Letters in either case and a dash are kept in a recovery code.
        QTest::keyClicks(single.edTan, "4f2A-91bc");
        QCOMPARE(single.edTan->text(), QStringLiteral("4f2A-91bc"));
        single.btOk->click();
    });
    QVERIFY(single.NewTan(*f.List));
    QCOMPARE(f.Tan(0), QStringLiteral("4f2A-91bc"));

    TwTanListBulkEdit bulk;
    QTimer::singleShot(0, [&] {
        QVERIFY(!bulk.btPasteBlock->isHidden());
        QTest::keyClicks(bulk.edTan, "abcd-efgh");
        // "abcd-efgh" has the full length of 9, so it is entered at once; the count includes the
        // code from the dialog above.
        QCOMPARE(bulk.lbTans->count(), 2);
        QTest::keyClicks(bulk.edTan, "x1y2");
        // "x1y2" is shorter than 9, so only Return ends it as an entry.
        QTest::keyClick(bulk.edTan, Qt::Key_Return);
        QCOMPARE(bulk.lbTans->count(), 3);
        // The first line has no code and is skipped; the numbered lines give one code each,
        // without the "1." and "2." prefixes.
        QApplication::clipboard()->setText("Ihre Codes:\n 1. 77d0-3e1a\n 2. c0de-0042\n");
        QTest::keyClick(bulk.edTan, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(bulk.edTan->text(), QString());
        QCOMPARE(bulk.txRecognised->text(),
                 QStringLiteral("2 Codes erkannt und übernommen; 1 Zeile ohne Codes "
                                "übersprungen."));
        // A block whose codes do not fit the list's length adds nothing and says why.
        QCOMPARE(bulk.AddBlock("abcdefghij-klmnop"), 0);
        QCOMPARE(bulk.txRecognised->text(),
                 QStringLiteral("0 Codes erkannt und übernommen; 1 länger als 9 Zeichen, nicht übernommen."));
        bulk.btOk->click();
    });
    QVERIFY(bulk.EnterTans(*f.List));
    QStringList codes;
    for (int i = 0; i < f.List->Count(); ++i)
        codes << f.Tan(i);
    // The codes are stored in the order they were entered.
    QCOMPARE(codes, QStringList({"4f2A-91bc", "abcd-efgh", "x1y2", "77d0-3e1a", "c0de-0042"}));

    // An ordinary list still takes digits only, typed or pasted as a block.
    TListFixture plain(0, 0);
    TwTanListBulkEdit digits;
    QTimer::singleShot(0, [&] {
        QVERIFY(digits.btPasteBlock->isHidden());
        // In an ordinary list, letters and the dash are dropped, and a pasted block adds nothing.
        QTest::keyClicks(digits.edTan, "ab-12");
        QCOMPARE(digits.edTan->text(), QStringLiteral("12"));
        QCOMPARE(digits.AddBlock("123456\n654321"), 0);
        QCOMPARE(digits.lbTans->count(), 0);
        digits.btCancel->click();
    });
    QVERIFY(!digits.EnterTans(*plain.List));
}

QTEST_MAIN(TestTanDialogs)
#include "test_tandlg.moc"
