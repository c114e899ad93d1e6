/*
 * Drives the key properties dialog TwKeyProperties through Qt Test. Most slots build a one-key
 * list with TFixture, queue a script with WhenShown, then call EditKey or NewKey; the script runs
 * inside the dialog's modal loop and must click Ok or Cancel itself. After the call returns, the
 * slot reads the key, the list's Modified flag and the fixture's OnChange counter to see what
 * closing wrote. A few slots call the dialog's static helpers (HistoryLine, MaskedHistoryLine),
 * DialogPosition or the master-password prompts directly, with no key dialog open.
 */
#include "mw_script.h"
#include "tl_ctrls.h"
#include "tl_utils.h"
#include "tr_class.h"
#include "tr_key.h"
#include "tr_keylist.h"
#include "tr_meter.h"
#include "tr_otpedit.h"
#include "tr_placement.h"
#include "tr_pwgen.h"
#include "tr_symbols.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Runs the script on the dialog once it is shown modally.
void WhenShown(std::function<void(TwKeyProperties&)> script) {
    // A zero-delay timer fires only once control is back in an event loop, which here is the modal
    // loop that EditKey or NewKey enters. So every slot queues its script before making that call.
    QTimer::singleShot(0, [script] {
        // The dialog is looked up as the active modal widget rather than captured. The script
        // therefore works on whichever TwKeyProperties is open, and the cast gives null if some
        // other modal window is on top.
        auto* dialog = qobject_cast<TwKeyProperties*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        script(*dialog);
        // A failed check leaves the script early: never leave the dialog waiting.
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
}

// Types characters the test library's key table does not know.
void TypeText(QWidget* widget, const QString& text) {
    // Only press events are sent, one per character, each with Key_unknown and the character as
    // its event text. The receiving edit therefore decides by the text alone whether to accept the
    // character.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// Turns a calendar date into the day number the key stores, so expected values compare directly
// with CreationDate and ExpirationDate.
double Day(int year, int month, int day) {
    return EncodeDate(year, month, day);
}

// Today's date in the short date format from FormatSettings, the format that history lines use.
// Tests build their expected history prefixes from it.
QString Today() {
    return QDate::currentDate().toString(FormatSettings().ShortDateFormat);
}

// A list holding one key with every field set. The tests edit that key or add a second one next to
// it.
struct TFixture {
    TSecretList Keys;
    // Taken from the unique_ptr before it is moved into Keys. It stays usable only while Keys
    // holds the key.
    TSecret* Key;
    // Counts OnChange calls. The handler is installed last, so the setup itself adds nothing to
    // the count.
    int Changes = 0;

    TFixture() {
        Keys.SetMasterPassword("geheim");
        // In the dialog, item 0 of the category combo is the unfiled entry, so these names become
        // items 1 to 3. SetCategory(2) below therefore shows as "Auto".
        Keys.Categories() = {"Bank", "Auto", "Zugang"};
        auto key = std::make_unique<TSecret>(&Keys);
        Key = key.get();
        Keys.Add(std::move(key));
        Key->SetDescription("Girokonto");
        Key->SetLogin("max");
        Key->SetPassword("alt1");
        Key->SetRemarks("Zeile 1\r\nZeile 2");
        Key->SetCategory(2);
        Key->Icon = 3;
        Key->SetCreationDate(Day(2010, 2, 1));
        // The history line format is the old password followed by its period in brackets: start
        // date, end date and time.
        Key->History = {"erstes (01.01.2009 - 01.02.2010 10:00:00)"};
        // Clears the flag once setup is done, so any later true from Modified() comes from the
        // dialog.
        Keys.SetModified(false);
        Keys.OnChange = [this](TSecretList&) { ++Changes; };
    }
};

} // namespace

// Qt Test slots. Each *_data slot feeds rows, read with QFETCH, to the slot of the same name
// without the suffix.
class TestKeyDialog : public QObject {
    Q_OBJECT
private slots:
    void UnchangedOkStoresNothing();
    void EachFieldCountsAsChange_data();
    void EachFieldCountsAsChange();
    void PasswordChangeAddsHistoryLine();
    void HistoryLineText();
    void NewKeyHistoryAndPresets_data();
    void NewKeyHistoryAndPresets();
    void ClearedHistoryIsStored();
    void HistoryEditorEnterCommitsThenCloses();
    void HistoryEditorCancelDropsAndPageStays();
    void TypedExpiryDates_data();
    void TypedExpiryDates();
    void ImpossibleDatesRefused_data();
    void ImpossibleDatesRefused();
    void EditsRefuseForeignCharactersAndLength();
    void GeneratedPasswordSetsCreationDate();
    void StrengthMeterFollowsTyping();
    void SymbolBeyondPicturesIsKept();
    void Placement_data();
    void Placement();
    void HistoryPasswordsAreMasked();
    void TypingStartsInDescriptionAndTabReadsInOrder();
    void OneTimeCodeFieldHoldsTheRemarksLine();
    void OneTimeCodeFieldChecksAndStores();
    void MasterPasswordPromptsShowTheMeter_data();
    void MasterPasswordPromptsShowTheMeter();
};

// An Ok with no edits must leave Changes at 0, Modified false and the history at one line. The
// second dialog shows that Cancel drops an edited description and makes EditKey return false.
void TestKeyDialog::UnchangedOkStoresNothing() {
    TFixture f;
    TwKeyProperties dialog;
    WhenShown([](TwKeyProperties& d) {
        QCOMPARE(d.txHeadline->text(), QString("Bearbeiten Sie die Daten des Schlüssels \"Girokonto\"."));
        QCOMPARE(d.cbCategory->currentText(), QString("Auto"));
        QCOMPARE(d.cbCategory->itemText(0), QString("nicht eingeordnet"));
        QCOMPARE(d.edExpirationDate->text(), QString());
        QCOMPARE(d.lbHistory->count(), 1);
        // The password is masked until the user asks to see it.
        QCOMPARE(d.edPassword->echoMode(), QLineEdit::Password);
        // btShowPassword switches the echo mode in place; the dialog stays open.
        d.btShowPassword->click();
        QCOMPARE(d.edPassword->echoMode(), QLineEdit::Normal);
        d.btOk->click();
    });
    QVERIFY(dialog.EditKey(f.Key));
    QCOMPARE(f.Changes, 0);
    QVERIFY(!f.Keys.Modified());
    QCOMPARE(f.Key->History.size(), std::size_t(1));

    // Each EditKey call needs its own dialog and its own WhenShown queued before it.
    TwKeyProperties cancelled;
    WhenShown([](TwKeyProperties& d) {
        d.edDescription->setText("anders");
        d.btCancel->click();
    });
    QVERIFY(!cancelled.EditKey(f.Key));
    QCOMPARE(f.Key->Description(), std::string("Girokonto"));
    QCOMPARE(f.Changes, 0);
}

// One row per editable widget, named by its objectName. The test finds plain line edits by that
// name and sets the other widget types case by case.
void TestKeyDialog::EachFieldCountsAsChange_data() {
    QTest::addColumn<QString>("field");
    for (const char* field : {"edDescription", "edLogin", "edReference", "edURL", "edRemarks", "cbCategory",
                              "cbIcon", "edCreationDate", "edExpirationDate"})
        QTest::newRow(field) << QString(field);
}

void TestKeyDialog::EachFieldCountsAsChange() {
    QFETCH(QString, field);
    TFixture f;
    TwKeyProperties dialog;
    WhenShown([field](TwKeyProperties& d) {
        // Remarks, the combos and the date edits are not plain QLineEdit text, so each gets its
        // own setter. Every other name is looked up with findChild.
        if (field == "edRemarks")
            d.edRemarks->setPlainText("neu");
        else if (field == "cbCategory")
            d.cbCategory->setCurrentIndex(0);
        else if (field == "cbIcon")
            d.cbIcon->setCurrentIndex(1);
        else if (field == "edCreationDate")
            d.edCreationDate->SetAsDate(Day(2011, 5, 6));
        else if (field == "edExpirationDate")
            d.edExpirationDate->SetAsDate(Day(2030, 1, 1));
        else
            d.findChild<QLineEdit*>(field)->setText("Neu");
        d.btOk->click();
    });
    QVERIFY(dialog.EditKey(f.Key));
    // Changing any single field marks the list modified.
    QVERIFY(f.Keys.Modified());
    // Only a password change writes history.
    QCOMPARE(f.Key->History.size(), std::size_t(1));
    // The password was not touched, so it and the one history line stay as they were.
    QCOMPARE(f.Key->Password(), std::string("alt1"));
    if (field == "edRemarks")
        QCOMPARE(f.Key->Remarks(), std::string("neu"));
    if (field == "cbCategory")
        QCOMPARE(int(f.Key->Category()), 0);
    if (field == "cbIcon")
        QCOMPARE(int(f.Key->Icon), 1);
    if (field == "edExpirationDate")
        QCOMPARE(f.Key->ExpirationDate(), Day(2030, 1, 1));
    if (field == "edDescription")
        QCOMPARE(f.Key->Description(), std::string("Neu"));
}

// Two edits in a row: first to "neu2", then back to "alt1". Each password change appends the
// replaced password and its period. Trace: the first edit writes "alt1 (01.02.2010 - today …)",
// since the key was created on 1 Feb 2010, and resets the creation date to today. The second edit
// therefore writes "neu2 (today - today …)".
void TestKeyDialog::PasswordChangeAddsHistoryLine() {
    TFixture f;
    for (const char* password : {"neu2", "alt1"}) {
        TwKeyProperties dialog;
        WhenShown([password](TwKeyProperties& d) {
            d.edPassword->setText(password);
            d.btOk->click();
        });
        QVERIFY(dialog.EditKey(f.Key));
    }
    // One line from the fixture plus one line per change.
    QCOMPARE(f.Key->History.size(), std::size_t(3));
    const QString first = QString::fromStdString(f.Key->History[1]);
    const QString second = QString::fromStdString(f.Key->History[2]);
    QVERIFY2(first.startsWith("alt1 (01.02.2010 - " + Today() + ' '), qPrintable(first));
    QVERIFY2(second.startsWith("neu2 (" + Today() + " - " + Today() + ' '), qPrintable(second));
    QCOMPARE(f.Key->Password(), std::string("alt1"));
    // A password change moves the creation date to today.
    QCOMPARE(f.Key->CreationDate(), DateToDayNumber(QDate::currentDate()));
}

// HistoryLine takes a password, a start day number and an end time. A start of 0 drops the range,
// leaving "abc (<date> 09:05:07)".
void TestKeyDialog::HistoryLineText() {
    const QDateTime at(QDate(2024, 3, 15), QTime(9, 5, 7));
    const QString date = at.date().toString(FormatSettings().ShortDateFormat);
    QCOMPARE(TwKeyProperties::HistoryLine("abc", Day(2023, 1, 2), at),
             "abc (" + QDate(2023, 1, 2).toString(FormatSettings().ShortDateFormat) + " - " + date +
                 " 09:05:07)");
    QCOMPARE(TwKeyProperties::HistoryLine("abc", 0, at), "abc (" + date + " 09:05:07)");
}

// The preset is the category index passed to NewKey; the last column is the category stored. The
// combo has four items (unfiled plus three categories), so presets 0 to 3 are kept, while 4 and
// 200 fall back to 0.
void TestKeyDialog::NewKeyHistoryAndPresets_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("category");
    QTest::newRow("password, category 2") << "pw" << 2 << 2;
    QTest::newRow("no password, category 3") << "" << 3 << 3;
    QTest::newRow("preset equal to the count") << "pw" << 4 << 0;
    QTest::newRow("preset beyond the count") << "" << 200 << 0;
}

// A new key gets today's creation date, an empty expiry, icon 0 and no history. What Ok stores
// depends on the preset and on whether a password was typed.
void TestKeyDialog::NewKeyHistoryAndPresets() {
    QFETCH(QString, password);
    QFETCH(int, preset);
    QFETCH(int, category);
    TFixture f;
    TwKeyProperties dialog;
    WhenShown([&](TwKeyProperties& d) {
        QCOMPARE(d.txHeadline->text(), QString("Geben Sie die Daten des neuen Schlüssels ein."));
        QCOMPARE(d.edCreationDate->AsDate(), DateToDayNumber(QDate::currentDate()));
        QCOMPARE(d.edExpirationDate->text(), QString());
        QCOMPARE(d.cbIcon->currentIndex(), 0);
        QCOMPARE(d.lbHistory->count(), 0);
        d.edDescription->setText("Neu");
        d.edPassword->setText(password);
        d.btOk->click();
    });
    // NewKey appends, so the fixture's key stays at index 0 and the new key is at index 1.
    QVERIFY(dialog.NewKey(f.Keys, preset));
    QCOMPARE(f.Keys.Count(), 2);
    const TSecret& key = *f.Keys.Items(1);
    QCOMPARE(key.Description(), std::string("Neu"));
    QCOMPARE(int(key.Category()), category);
    // Without a password no history line is written. With one, the single line has nothing before
    // " (" and only today's date, because there is no earlier period to show.
    if (password.isEmpty()) {
        QVERIFY(key.History.empty());
    } else {
        QCOMPARE(key.History.size(), std::size_t(1));
        QVERIFY2(QString::fromStdString(key.History[0]).startsWith(" (" + Today() + ' '),
                 key.History[0].c_str());
    }
    QVERIFY(f.Keys.Modified());

    // A cancelled NewKey adds nothing to the list.
    TwKeyProperties cancelled;
    WhenShown([](TwKeyProperties& d) { d.btCancel->click(); });
    QVERIFY(!cancelled.NewKey(f.Keys, 0));
    QCOMPARE(f.Keys.Count(), 2);
}

// Page 2 of pcKeyProperties holds the history controls. Clearing empties the list at once, and Ok
// stores the empty history, which counts as a change.
void TestKeyDialog::ClearedHistoryIsStored() {
    TFixture f;
    TwKeyProperties dialog;
    WhenShown([](TwKeyProperties& d) {
        d.pcKeyProperties->setCurrentIndex(2);
        d.btClearHistory->click();
        QCOMPARE(d.lbHistory->count(), 0);
        d.btOk->click();
    });
    QVERIFY(dialog.EditKey(f.Key));
    QVERIFY(f.Key->History.empty());
    QVERIFY(f.Keys.Modified());
}

// In the history editor, Ctrl+Return inserts a line break and plain Return commits the text as
// history lines. Committing closes only the editor and leaves the dialog open. A further Return,
// now on the list, closes the dialog with a true result.
void TestKeyDialog::HistoryEditorEnterCommitsThenCloses() {
    TFixture f;
    TwKeyProperties dialog;
    bool stayedOpen = false;
    WhenShown([&](TwKeyProperties& d) {
        d.pcKeyProperties->setCurrentIndex(2);
        d.btEditHistory->click();
        QVERIFY(d.HistoryEditorOpen());
        QCOMPARE(d.edHistory->toPlainText(), QString::fromStdString(f.Key->History[0]));
        // Selecting everything first makes the typed text replace the fixture's line.
        d.edHistory->selectAll();
        QTest::keyClicks(d.edHistory, "eins");
        QTest::keyClick(d.edHistory, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(d.edHistory, "zwei");
        QTest::keyClick(d.edHistory, Qt::Key_Return);
        // Taken between the two Returns and checked only after EditKey has returned.
        stayedOpen = d.isVisible() && !d.HistoryEditorOpen();
        QCOMPARE(d.lbHistory->count(), 2);
        QTest::keyClick(d.lbHistory, Qt::Key_Return);
    });
    QVERIFY(dialog.EditKey(f.Key));
    QVERIFY(stayedOpen);
    QCOMPARE(f.Key->History, (std::vector<std::string>{"eins", "zwei"}));
}

// Escape while the history editor is open closes only the editor and drops its text. The page
// stays locked to 2 until then, and the stored history is untouched, so Modified stays false.
void TestKeyDialog::HistoryEditorCancelDropsAndPageStays() {
    TFixture f;
    TwKeyProperties dialog;
    WhenShown([&](TwKeyProperties& d) {
        d.pcKeyProperties->setCurrentIndex(2);
        d.btEditHistory->click();
        d.edHistory->setPlainText("verworfen");
        // The page cannot change while the editor is open.
        d.pcKeyProperties->setCurrentIndex(0);
        QCOMPARE(d.pcKeyProperties->currentIndex(), 2);
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(d.isVisible());
        QVERIFY(!d.HistoryEditorOpen());
        // The list shows the old line masked again, as it was before editing.
        QCOMPARE(d.lbHistory->item(0)->text(),
                 TwKeyProperties::MaskedHistoryLine(QString::fromStdString(f.Key->History[0])));
        d.pcKeyProperties->setCurrentIndex(0);
        QCOMPARE(d.pcKeyProperties->currentIndex(), 0);
        d.btOk->click();
    });
    QVERIFY(dialog.EditKey(f.Key));
    QVERIFY(!f.Keys.Modified());
}

// Keys as a person presses them: "^" Ctrl+A, "@" Ctrl+V, "<" Left, "\b"
// Backspace, anything else typed as it stands.
static void PressKeys(QWidget* field, const QString& keys) {
    // Each symbol becomes one key click, so a data row can spell a key sequence as a plain string.
    // As a result, '^', '@' and '<' cannot be typed as characters.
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

// '^' selects everything, so most rows replace the 01.01.2030 the key starts with. The backspace
// row starts with the cursor at the end of "01.01.2030" (position 10). Five Lefts bring it to 5,
// Backspace removes the month's "1" at index 4, and "3" makes "01.03.2030", which is 1 March 2030.
void TestKeyDialog::TypedExpiryDates_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QDate>("stored");
    // The key expires on 01.01.2030 when the dialog opens.
    QTest::newRow("points typed") << "^31.12.2027" << "" << QDate(2027, 12, 31);
    QTest::newRow("digits only") << "^15032024" << "" << QDate(2024, 3, 15);
    QTest::newRow("one-digit parts") << "^1.3.24" << "" << QDate(2024, 3, 1);
    QTest::newRow("typed over the old date") << "^01.03.2024" << "" << QDate(2024, 3, 1);
    QTest::newRow("pasted over the old date") << "^@" << "15.03.2024" << QDate(2024, 3, 15);
    QTest::newRow("pasted as typed") << "^@" << "1.3.2024" << QDate(2024, 3, 1);
    QTest::newRow("backspace in the middle, retyped") << "<<<<<\b3" << "" << QDate(2030, 3, 1);
    QTest::newRow("emptied") << "^\b" << "" << QDate();
}

// Each row types or pastes into the expiry field of a key that expires on 01.01.2030, then checks
// the day number Ok stores.
void TestKeyDialog::TypedExpiryDates() {
    QFETCH(QString, keys);
    QFETCH(QString, clipboard);
    QFETCH(QDate, stored);
    TFixture f;
    f.Key->SetExpirationDate(Day(2030, 1, 1));
    // Set for every row, so the paste rows read exactly this text.
    QApplication::clipboard()->setText(clipboard);
    TwKeyProperties dialog;
    WhenShown([&](TwKeyProperties& d) {
        d.edExpirationDate->setFocus();
        // Puts the cursor at the end without selecting; the backspace row counts its Lefts from
        // there.
        d.edExpirationDate->end(false);
        PressKeys(d.edExpirationDate, keys);
        d.btOk->click();
    });
    QVERIFY(dialog.EditKey(f.Key));
    // An invalid QDate stands for an emptied field, which stores day number 0.
    QCOMPARE(f.Key->ExpirationDate(), stored.isValid() ? DateToDayNumber(stored) : 0.0);
}

// The message names the field's label and repeats the text as the field shows it. Typing "1503"
// into the creation date shows as "15.03.", so the field inserts the points itself.
void TestKeyDialog::ImpossibleDatesRefused_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("message");
    QTest::newRow("31 February") << "edExpirationDate" << "^31.02.2024"
                                 << "Im Feld \"Läuft ab am\" steht kein gültiges Datum: 31.02.2024";
    QTest::newRow("day 0, month 13") << "edExpirationDate" << "^00.13.2020"
                                     << "Im Feld \"Läuft ab am\" steht kein gültiges Datum: 00.13.2020";
    QTest::newRow("half a date") << "edCreationDate" << "^1503"
                                 << "Im Feld \"Erzeugt am\" steht kein gültiges Datum: 15.03.";
    QTest::newRow("beyond the file's dates") << "edExpirationDate" << "^01.01.6000"
                                             << "Das Datum im Feld \"Läuft ab am\" liegt außerhalb des "
                                                "Bereichs, den eine Schlüsseldatei speichern kann.";
}

// Ok with a bad date shows one message box and keeps the dialog open. It switches back to page 0,
// then focuses and fully selects the offending field. Cancel afterwards leaves both stored dates
// as they were and the list unmodified.
void TestKeyDialog::ImpossibleDatesRefused() {
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, message);
    TFixture f;
    f.Key->SetExpirationDate(Day(2030, 1, 1));
    // Answers the message box with mrOk; the box texts it saw are read from Texts afterwards.
    TDialogScript boxes;
    boxes.Button(mrOk);
    bool stayedOpen = false;
    QWidget* focused = nullptr;
    TwKeyProperties dialog;
    WhenShown([&](TwKeyProperties& d) {
        auto* edit = d.findChild<TtvEdit*>(field);
        QVERIFY(edit);
        edit->setFocus();
        PressKeys(edit, keys);
        // Looked at from another page, Ok brings the field back into view.
        d.pcKeyProperties->setCurrentIndex(1);
        d.btOk->click();
        stayedOpen = d.isVisible();
        focused = d.focusWidget();
        QCOMPARE(d.pcKeyProperties->currentIndex(), 0);
        QCOMPARE(focused, static_cast<QWidget*>(edit));
        QCOMPARE(edit->selectedText(), edit->text());
        d.btCancel->click();
    });
    QVERIFY(!dialog.EditKey(f.Key));
    QVERIFY(stayedOpen);
    // Exactly one box, with exactly this text.
    QCOMPARE(boxes.Texts, QStringList{message});
    QCOMPARE(f.Key->ExpirationDate(), Day(2030, 1, 1));
    QCOMPARE(f.Key->CreationDate(), Day(2010, 2, 1));
    QVERIFY(!f.Keys.Modified());
}

// No modal loop here: the dialog is shown non-modally and keys go straight to its edits. The
// description keeps "Ä€x" and drops the Cyrillic letter, and the remarks drop the CJK character.
// The URL stops at 80 characters and the login at 40. The beep hook counts refusals; at least the
// two dropped characters beep.
void TestKeyDialog::EditsRefuseForeignCharactersAndLength() {
    TwKeyProperties dialog;
    int beeps = 0;
    // SetBeepHook returns the hook it replaces; it is put back at the end.
    auto previous = SetBeepHook([&] { ++beeps; });
    dialog.show();
    TypeText(dialog.edDescription, QString("Ä€") + QChar(0x0416) + "x");
    QCOMPARE(dialog.edDescription->text(), QString("Ä€x"));
    QTest::keyClicks(dialog.edURL, QString(100, 'u'));
    QCOMPARE(dialog.edURL->text().size(), 80);
    QTest::keyClicks(dialog.edLogin, QString(50, 'l'));
    QCOMPARE(dialog.edLogin->text().size(), 40);
    TypeText(dialog.edRemarks, QString("a") + QChar(0x4E2D) + "b");
    QCOMPARE(dialog.edRemarks->toPlainText(), QString("ab"));
    QVERIFY(beeps >= 2);
    SetBeepHook(previous);
}

// btGenerate opens TwGeneratePassword as a second modal dialog. The click does not return until
// that dialog closes, so the nested timer is queued before the click; it reads the proposal and
// confirms it. The generated password then fills the field and moves the creation date to today.
// Ok adds one history line for "alt1", making two.
void TestKeyDialog::GeneratedPasswordSetsCreationDate() {
    TFixture f;
    TwKeyProperties dialog;
    QString generated;
    WhenShown([&](TwKeyProperties& d) {
        QTimer::singleShot(0, [&] {
            auto* generator = qobject_cast<TwGeneratePassword*>(QApplication::activeModalWidget());
            QVERIFY(generator);
            generated = generator->GetPassword();
            generator->findChild<QPushButton*>("btOk")->click();
        });
        d.btGenerate->click();
        QCOMPARE(d.edPassword->text(), generated);
        QCOMPARE(d.edCreationDate->AsDate(), DateToDayNumber(QDate::currentDate()));
        d.btOk->click();
    });
    QVERIFY(dialog.EditKey(f.Key));
    QCOMPARE(QString::fromStdString(f.Key->Password()), generated);
    QCOMPARE(f.Key->History.size(), std::size_t(2));
}

// The meter's label starts with rating words followed by " (", and only the words are checked.
// Because keyClicks appends, the strong case measures all 26 characters of
// "Fahrrad-Keller#Zq8wLp2!Tx5". Value must rise above the medium reading.
void TestKeyDialog::StrengthMeterFollowsTyping() {
    TFixture f;
    TwKeyProperties dialog;
    WhenShown([](TwKeyProperties& d) {
        auto* shown = d.pnStrength->findChild<QLabel*>("txStrength");
        // The key's password "alt1" as it was filled in.
        QVERIFY2(shown->text().startsWith("sehr schwach ("), qPrintable(shown->text()));
        d.edPassword->clear();
        QTest::keyClicks(d.edPassword, "Fahrrad-Keller");
        QVERIFY2(shown->text().startsWith("mittel ("), qPrintable(shown->text()));
        const int medium = d.pnStrength->Value();
        QTest::keyClicks(d.edPassword, "#Zq8wLp2!Tx5");
        QVERIFY2(shown->text().startsWith("sehr stark ("), qPrintable(shown->text()));
        QVERIFY(d.pnStrength->Value() > medium);
        // Neither the label nor any other text of the meter shows the password.
        for (const QLabel* label : d.pnStrength->findChildren<QLabel*>())
            QVERIFY(!label->text().contains("Fahrrad"));
        QCOMPARE(d.pnStrength->accessibleName(), QString("Passwortstärke"));
        d.btCancel->click();
    });
    QVERIFY(!dialog.EditKey(f.Key));
}

// An icon index beyond KeySymbolCount has no combo item, so the combo still lists just
// KeySymbolCount entries. An unchanged Ok leaves the stored index and the list's Modified flag as
// they were.
void TestKeyDialog::SymbolBeyondPicturesIsKept() {
    TFixture f;
    f.Key->Icon = static_cast<unsigned char>(KeySymbolCount() + 5);
    TwKeyProperties dialog;
    WhenShown([](TwKeyProperties& d) {
        QCOMPARE(d.cbIcon->count(), KeySymbolCount());
        d.btOk->click();
    });
    QVERIFY(dialog.EditKey(f.Key));
    QVERIFY(!f.Keys.Modified());
    QCOMPARE(int(f.Key->Icon), KeySymbolCount() + 5);
}

// Owner point in, dialog top-left out. The rows fit a position 50 pixels right of and below the
// owner, limited to 650,550 (the work area less the dialog size less 50). Worked example: owner
// 700,100 gives 750,150, and 750 exceeds 650, so the result is 650,150.
void TestKeyDialog::Placement_data() {
    QTest::addColumn<QPoint>("owner");
    QTest::addColumn<QPoint>("expected");
    // Work area 0,0 1000x800; dialog 300x200.
    QTest::newRow("beside the owner") << QPoint(100, 100) << QPoint(150, 150);
    QTest::newRow("pulled back from the right") << QPoint(700, 100) << QPoint(650, 150);
    QTest::newRow("pulled back from the bottom") << QPoint(100, 600) << QPoint(150, 550);
    QTest::newRow("both edges") << QPoint(900, 700) << QPoint(650, 550);
}

void TestKeyDialog::Placement() {
    QFETCH(QPoint, owner);
    QFETCH(QPoint, expected);
    QCOMPARE(DialogPosition(owner, QSize(300, 200), QRect(0, 0, 1000, 800)), expected);
}

// MaskedHistoryLine keeps the text from the last " (" onward and puts kPasswordMask before it. In
// "a (b) (…)" only the final bracket survives, a line without brackets becomes the bare mask, and
// an empty line stays empty. The long and the short password get the same mask.
void TestKeyDialog::HistoryPasswordsAreMasked() {
    const QString mask = QString::fromUtf8(kPasswordMask);
    struct {
        const char* Line;
        QString Masked;
    } const cases[] = {
        {"erstes (01.01.2009 - 01.02.2010 10:00:00)", mask + " (01.01.2009 - 01.02.2010 10:00:00)"},
        {"a (b) (01.02.2010 10:00:00)", mask + " (01.02.2010 10:00:00)"},
        {"ohne Datum", mask},
        {"", ""},
    };
    for (const auto& c : cases)
        QCOMPARE(TwKeyProperties::MaskedHistoryLine(c.Line), c.Masked);

    TFixture f;
    f.Key->History = {"sehr-langes-altes-passwort (01.02.2010 10:00:00)", "kurz (01.03.2010 10:00:00)"};
    TwKeyProperties dialog;
    WhenShown([&](TwKeyProperties& d) {
        QCOMPARE(d.lbHistory->item(0)->text(), mask + " (01.02.2010 10:00:00)");
        QCOMPARE(d.lbHistory->item(1)->text(), mask + " (01.03.2010 10:00:00)");
        // The same button that unmasks the password field unmasks the history lines. The second
        // click masks them again.
        d.btShowPassword->click();
        QCOMPARE(d.lbHistory->item(0)->text(), QString::fromStdString(f.Key->History[0]));
        d.btShowPassword->click();
        QCOMPARE(d.lbHistory->item(1)->text(), mask + " (01.03.2010 10:00:00)");
        // Editing works on the lines themselves, and they are stored unmasked.
        d.pcKeyProperties->setCurrentIndex(2);
        // The editor shows the real lines joined with "\n", never the masked ones.
        d.btEditHistory->click();
        QCOMPARE(d.edHistory->toPlainText(),
                 QString::fromStdString(f.Key->History[0] + "\n" + f.Key->History[1]));
        d.edHistory->setPlainText("neu (01.04.2010 10:00:00)");
        // The first Ok commits the editor's text and closes only the editor. The second Ok closes
        // the dialog and stores the line unmasked.
        d.btOk->click();
        QCOMPARE(d.lbHistory->item(0)->text(), mask + " (01.04.2010 10:00:00)");
        d.btOk->click();
    });
    QVERIFY(dialog.EditKey(f.Key));
    QCOMPARE(f.Key->History, std::vector<std::string>{"neu (01.04.2010 10:00:00)"});
}

// Both for a new key and for an edited one, focus starts in edDescription. From edPassword, Tab
// goes across the password row and then on to edReference. The script ends without a button click,
// so WhenShown rejects the dialog and the result is not checked.
void TestKeyDialog::TypingStartsInDescriptionAndTabReadsInOrder() {
    TFixture f;
    for (bool newKey : {true, false}) {
        TwKeyProperties dialog;
        QStringList order;
        WhenShown([&](TwKeyProperties& d) {
            QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.edDescription));
            // The password row left to right, then the next row.
            d.edPassword->setFocus();
            for (int i = 0; i < 3; ++i) {
                QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
                order << d.focusWidget()->objectName();
            }
            QTest::keyClicks(d.edDescription, "x");
        });
        if (newKey)
            dialog.NewKey(f.Keys, 0);
        else
            dialog.EditKey(f.Key);
        QCOMPARE(order, (QStringList{"btShowPassword", "btGenerate", "edReference"}));
    }
}

// RFC 4226's secret; at 59 s its 6-digit code is 287082, valid for 1 more second.
const std::string kOtpUri = "otpauth://totp/Bank:max?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&issuer=Bank";

// A remarks line holding an otpauth URI is lifted into edOtpSecret, and edRemarks shows the other
// lines joined with "\n". The secret is masked until btShowPassword is clicked. An unchanged Ok
// writes the remarks back byte for byte, URI in the middle. An edited remarks box is stored with
// the URI appended after "\r\n", and clearing the field drops the line.
void TestKeyDialog::OneTimeCodeFieldHoldsTheRemarksLine() {
    TFixture f;
    // The line in the middle: an unchanged OK keeps the remarks byte for byte.
    const std::string remarks = "Zeile 1\r\n" + kOtpUri + "\r\nZeile 2";
    f.Key->SetRemarks(remarks);
    // Clears the flag SetRemarks may have raised, so the Modified check below reflects only the
    // dialog.
    f.Keys.SetModified(false);
    TwKeyProperties dialog;
    // A fixed clock makes the code and the seconds-left text in txOtpCheck predictable.
    dialog.pnOtpSecret->SetClock([] { return std::int64_t(59); });
    WhenShown([](TwKeyProperties& d) {
        QCOMPARE(d.edRemarks->toPlainText(), QString("Zeile 1\nZeile 2"));
        QCOMPARE(d.edOtpSecret->text(), QString::fromStdString(kOtpUri));
        QCOMPARE(d.edOtpSecret->echoMode(), QLineEdit::Password);
        QCOMPARE(d.edOtpSecret->accessibleName(), QString("Einmalcode-Schlüssel"));
        QCOMPARE(d.pnOtpSecret->txOtpCheck->text(), QString("Aktueller Code: 287082 (noch 1 s)"));
        d.btShowPassword->click();
        QCOMPARE(d.edOtpSecret->echoMode(), QLineEdit::Normal);
        d.btOk->click();
    });
    QVERIFY(dialog.EditKey(f.Key));
    QCOMPARE(f.Key->Remarks(), remarks);
    QVERIFY(!f.Keys.Modified());

    // Editing the remarks box keeps the line (now at the end); clearing the field removes it.
    TwKeyProperties again;
    WhenShown([](TwKeyProperties& d) {
        d.edRemarks->setPlainText("Neu");
        d.btOk->click();
    });
    QVERIFY(again.EditKey(f.Key));
    // The URI now follows the new text instead of sitting between the two old lines.
    QCOMPARE(f.Key->Remarks(), "Neu\r\n" + kOtpUri);
    TwKeyProperties cleared;
    WhenShown([](TwKeyProperties& d) {
        d.edOtpSecret->clear();
        d.btOk->click();
    });
    QVERIFY(cleared.EditKey(f.Key));
    QCOMPARE(f.Key->Remarks(), std::string("Neu"));
}

// Each case sets the whole field at once, as a paste would. The check label starts with "Aktueller
// Code: " only for a text that parses. A valid text lets Ok close the dialog and appends its
// stored form as a third remarks line. An invalid one beeps once and keeps the dialog open with
// the field focused, so WhenShown rejects it and the remarks stay as they were.
void TestKeyDialog::OneTimeCodeFieldChecksAndStores() {
    struct Case {
        const char* typed;
        bool valid;
        std::string stored; // the line in the remarks
    };
    // Trace of the first row: the spaces are dropped and the letters upper-cased to
    // JBSWY3DPEHPK3PXP, which is written into a totp URI labelled with the key's description,
    // Girokonto.
    const Case cases[] = {
        // A bare secret as services print it: the key URI is written, labelled with the description.
        {"jbsw y3dp ehpk 3pxp", true, "otpauth://totp/Girokonto?secret=JBFHX9CSUMMI2IFV"},
        // A pasted URI stays as pasted.
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=8", true,
         "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=8"},
        // Not ASCII: written again, percent-encoded.
        {"otpauth://totp/Bäcker?secret=JBFHX9CSUMMI2IFV", true,
         "otpauth://totp/B%C3%A4cker?secret=JBFHX9CSUMMI2IFV"},
        {"geheim!", false, ""},
        {"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=9", false, ""},
    };
    int beeps = 0;
    auto previous = SetBeepHook([&beeps] { ++beeps; });
    for (const Case& c : cases) {
        TFixture f;
        TwKeyProperties dialog;
        const int before = beeps;
        WhenShown([&c](TwKeyProperties& d) {
            d.btShowPassword->click();
            d.edOtpSecret->setText(QString::fromUtf8(c.typed)); // pasted
            QCOMPARE(d.pnOtpSecret->txOtpCheck->text().startsWith("Aktueller Code: "), c.valid);
            d.btOk->click();
            // A secret that does not parse keeps the dialog open, the field focused.
            QCOMPARE(d.isVisible(), !c.valid);
            if (!c.valid)
                QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.edOtpSecret));
        });
        QCOMPARE(dialog.EditKey(f.Key), c.valid);
        // Exactly one beep for each refused case and none for accepted ones.
        QCOMPARE(beeps - before, c.valid ? 0 : 1);
        QCOMPARE(f.Key->Remarks(),
                 c.valid ? "Zeile 1\r\nZeile 2\r\n" + c.stored : std::string("Zeile 1\r\nZeile 2"));
    }
    SetBeepHook(previous);
}

// Stored as int so the column type matches QFETCH; each row selects one of the three prompt
// functions below.
void TestKeyDialog::MasterPasswordPromptsShowTheMeter_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("new file") << int(mmNewPassword);
    QTest::newRow("change") << int(mmChangePassword);
    QTest::newRow("open (no meter)") << int(mmPassword);
}

// InstallPasswordPromptMeter gives the new-file and change-password prompts a TStrengthMeter,
// while the open prompt has none. The message-box hook inspects each prompt as it is about to run,
// types a password, reads the meter and rejects the box, so the prompt functions return without
// user input. The meter's wording must match a free-standing meter given the same password.
void TestKeyDialog::MasterPasswordPromptsShowTheMeter() {
    QFETCH(int, mode);
    InstallPasswordPromptMeter();
    QString shownText;
    bool placed = false, inside = false, hasMeter = false;
    const TMessageBoxHook previous = SetMessageBoxHook([&](TwTvMessage& box) {
        auto* meter = box.findChild<TStrengthMeter*>();
        hasMeter = meter != nullptr;
        if (meter) {
            // Under the new password, above the confirmation, inside the window.
            const QRect field = box.edPassword->geometry(), confirm = box.edPassword2->geometry();
            const QRect at = meter->geometry();
            // Strict comparisons: the meter must not touch either field and must share the
            // password field's left edge.
            placed = at.top() > field.bottom() && at.bottom() < confirm.top() && at.left() == field.left();
            // The meter's own geometry is relative to its parent, so it is mapped into box
            // coordinates before the containment check.
            const QRect inBox(meter->mapTo(&box, QPoint(0, 0)), meter->size());
            // The bottom of the confirmation field must also lie above the buttons panel, so the
            // added meter pushed nothing out of order.
            inside = box.rect().contains(inBox) &&
                     box.pnButtons->geometry().bottom() < box.height() &&
                     box.edPassword2->mapTo(&box, QPoint(0, box.edPassword2->height())).y() <
                         box.pnButtons->y();
            QTest::keyClicks(box.edPassword, "Fahrrad-Keller");
            shownText = meter->Text();
            QCOMPARE(meter->accessibleName(), QString("Passwortstärke"));
        }
        // Rejecting returns control to the prompt function at once.
        box.reject();
    });
    QString password;
    if (mode == mmNewPassword)
        NewPasswordBox("Neue Datei", "Masterpasswort festlegen", password, 4, 0, 40);
    else if (mode == mmChangePassword)
        ChangePasswordBox("Masterpasswort", "Neues Masterpasswort", "alt", password, 4, 0, 40);
    else
        CheckPasswordBox("Datei öffnen", "Masterpasswort", "geheim");
    // Restored before the checks, so an early return from a failed check still leaves the previous
    // hook installed.
    SetMessageBoxHook(previous);
    QCOMPARE(hasMeter, mode != mmPassword);
    if (mode == mmPassword)
        return;
    QVERIFY(placed);
    QVERIFY(inside);
    // The key dialog's meter, with its words for the same password.
    TStrengthMeter same;
    same.SetPassword("Fahrrad-Keller");
    QCOMPARE(shownText, same.Text());
}

QTEST_MAIN(TestKeyDialog)
#include "test_keydlg.moc"
