// TtvEdit typed into and pasted into like a user would, under German settings.
#include "tl_ctrls.h"
#include "tl_utils.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// Counts beeps while alive.
struct TBeeps {
    int Count = 0;
    // Members initialise in declaration order, so the beep hook is active from construction. The
    // destructor restores the hook it replaced, so beeps are counted only within the scope.
    std::function<void()> Previous = SetBeepHook([this] { ++Count; });
    ~TBeeps() { SetBeepHook(Previous); }
};
} // namespace

class TestEdit : public QObject {
    Q_OBJECT
private slots:
    // The expected texts in every other test assume these separators and this date format, so a
    // mismatch here explains failures there.
    void GermanSettings();
    void TypingDates_data();
    void TypingDates();
    void EditingDates_data();
    void EditingDates();
    void TypingTimes_data();
    void TypingTimes();
    void TypingNumbers_data();
    void TypingNumbers();
    void Pasting_data();
    void Pasting();
    void DatesInAndOut();
    void FloatsInAndOut_data();
    void FloatsInAndOut();
    void UnitNameAtRightEdge();
    void EnterAndEscapeReachTheDialog();
};

void TestEdit::GermanSettings() {
    const TtvFormatSettings& fs = FormatSettings();
    QCOMPARE(fs.DateSeparator, QChar('.'));
    QCOMPARE(fs.DecimalSeparator, QChar(','));
    QCOMPARE(fs.TimeSeparator, QChar(':'));
    QCOMPARE(fs.ShortDateFormat, QString("dd.MM.yyyy"));
    QCOMPARE(fs.CurrencyString, QString("€"));
    QCOMPARE(fs.CurrencyFormat, 3);
}

void TestEdit::TypingDates_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("beeps");
    // A point is added after each full two-digit part: "15" gives "15.", then "03" gives "15.03.".
    QTest::newRow("points appear") << int(tveDate) << "15032024"
                                   << "15.03.2024" << 0;
    QTest::newRow("two-digit year") << int(tveDate) << "311299"
                                    << "31.12.99" << 0;
    // A separator after one digit pads that part to two digits, so "1." gives "01.".
    QTest::newRow("one digit and point") << int(tveDate) << "1."
                                         << "01." << 0;
    QTest::newRow("point in empty field") << int(tveDate) << "."
                                          << "01." << 0;
    QTest::newRow("comma as separator") << int(tveDate) << "5,3,"
                                        << "05.03." << 0;
    // The point after a full part is the one the field added: it is not a second one.
    QTest::newRow("point after full day") << int(tveDate) << "31."
                                          << "31." << 0;
    QTest::newRow("every point typed") << int(tveDate) << "15.03.2024"
                                       << "15.03.2024" << 0;
    QTest::newRow("every point typed, year end") << int(tveDate) << "31.12.2027"
                                                 << "31.12.2027" << 0;
    QTest::newRow("one-digit parts, short year") << int(tveDate) << "1.3.24"
                                                 << "01.03.24" << 0;
    QTest::newRow("comma after full month") << int(tveDate) << "15,03,2024"
                                            << "15.03.2024" << 0;
    QTest::newRow("user types every point") << int(tveDate) << "1.3.2024"
                                            << "01.03.2024" << 0;
    // A day of 0 cannot be padded into a day, so the point is refused with a beep and "0" stays.
    QTest::newRow("zero and point") << int(tveDate) << "0."
                                    << "0" << 1;
    // The year takes no separator. The point after "20" is refused and beeps.
    QTest::newRow("point in the year") << int(tveDate) << "150320."
                                       << "15.03.20" << 1;
    // "dd.MM.yyyy" fills ten characters, so the ninth typed digit finds the field full and beeps.
    QTest::newRow("eleventh character") << int(tveDate) << "150320241"
                                        << "15.03.2024" << 1;
    // A refused letter beeps but does not stop typing. The following "5" completes the day, and
    // the point is added.
    QTest::newRow("letters") << int(tveDate) << "1a5"
                             << "15." << 1;
    // The annual date has only day and month, at most five characters.
    QTest::newRow("annual date") << int(tveAnnualDate) << "2412"
                                 << "24.12" << 0;
    QTest::newRow("annual date, point") << int(tveAnnualDate) << "3.4"
                                        << "03.4" << 0;
    QTest::newRow("annual date, too long") << int(tveAnnualDate) << "24121"
                                           << "24.12" << 1;
    QTest::newRow("annual date, every point typed") << int(tveAnnualDate) << "24.12"
                                                    << "24.12" << 0;
}

// The caret must end after the text, so added points never leave it behind. Beeps count only the
// refused keys.
void TestEdit::TypingDates() {
    QFETCH(int, style);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, beeps);
    TtvEdit edit;
    edit.SetEditStyle(TtvEditStyle(style));
    TBeeps counter;
    QTest::keyClicks(&edit, keys);
    QCOMPARE(edit.Text(), text);
    QCOMPARE(edit.cursorPosition(), text.size());
    QCOMPARE(counter.Count, beeps);
}

// Changing a date that is already there: typed over a selection, corrected
// with Backspace in the middle, or after the field added a point. "\b" in the
// keys is Backspace; the caret starts at "caret" (-1: the whole text selected).
void TestEdit::EditingDates_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("typed over selected old date") << "24.12.2019" << -1 << "01.03.2024"
                                                  << "01.03.2024" << QDate(2024, 3, 1);
    QTest::newRow("digits over selected old date") << "24.12.2019" << -1 << "15032024"
                                                   << "15.03.2024" << QDate(2024, 3, 15);
    // Caret 5 sits between "3" and the month's point. Backspace removes "3", and "4" takes its
    // place without a second point.
    QTest::newRow("backspace in the month, retyped") << "15.03.2024" << 5 << "\b4"
                                                     << "15.04.2024" << QDate(2024, 4, 15);
    // Two Backspaces from caret 5 remove "03" entirely, and "11" fills the month again.
    QTest::newRow("whole month backspaced, retyped") << "15.03.2024" << 5 << "\b\b11"
                                                     << "15.11.2024" << QDate(2024, 11, 15);
    // Caret 2 follows the day. Both digits are removed, and "28" is typed back in front of the
    // existing point.
    QTest::newRow("day backspaced, retyped") << "15.03.2024" << 2 << "\b\b28"
                                             << "28.03.2024" << QDate(2024, 3, 28);
    // "1503" ends in an added point. Backspace removes it, and the typed point is accepted in its
    // place before the year.
    QTest::newRow("added point backspaced, typed again") << "" << 0 << "1503\b.2024"
                                                         << "15.03.2024" << QDate(2024, 3, 15);
    QTest::newRow("year backspaced at the end") << "15.03.2024" << 10 << "\b\b\b\b2025"
                                                << "15.03.2025" << QDate(2025, 3, 15);
    // Caret 2 sits just before the day's point. Typing ".04" there leaves the full date unchanged.
    QTest::newRow("point typed over a point in the middle") << "15.03.2024" << 2 << ".04"
                                                            << "15.03.2024" << QDate(2024, 3, 15);
}

void TestEdit::EditingDates() {
    QFETCH(QString, before);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    TtvEdit edit;
    edit.SetEditStyle(tveDate);
    edit.SetText(before);
    if (caret < 0)
        edit.selectAll();
    else
        edit.setCursorPosition(caret);
    // "\b" is sent as the Backspace key. Every other character is typed one at a time, so each one
    // goes through the field's key handling.
    for (QChar ch : keys) {
        if (ch == u'\b')
            QTest::keyClick(&edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(&edit, QString(ch));
    }
    QCOMPARE(edit.Text(), text);
    // AsDate returns a day number, so the expected date is converted the same way.
    QCOMPARE(edit.AsDate(), DateToDayNumber(date));
}

void TestEdit::TypingTimes_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    // With the "hh:nn" mask, a colon follows the two-digit hour, and a point also counts as the
    // separator.
    QTest::newRow("colon appears") << "0930"
                                   << "09:30";
    QTest::newRow("point as separator") << "9.5"
                                        << "09:5";
    // Unlike a day, an hour of 0 is valid, so "0." pads to "00:". A separator alone does the same.
    QTest::newRow("zero hour allowed") << "0."
                                       << "00:";
    QTest::newRow("separator first") << "."
                                     << "00:";
    QTest::newRow("separator typed after full hour") << "09.30"
                                                     << "09:30";
}

void TestEdit::TypingTimes() {
    QFETCH(QString, keys);
    QFETCH(QString, text);
    TtvEdit edit;
    edit.SetEditStyle(tveTime);
    // The time style sets a mask of hours and "nn" for minutes.
    QCOMPARE(edit.EditMask(), QString("hh:nn"));
    QTest::keyClicks(&edit, keys);
    QCOMPARE(edit.Text(), text);
}

void TestEdit::TypingNumbers_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    // A point typed in a float becomes the decimal comma.
    QTest::newRow("float, point becomes comma") << int(tveFloat) << "12.5"
                                                << "12,5";
    // A second comma is dropped silently, but the digits after it are kept.
    QTest::newRow("float, second comma refused") << int(tveFloat) << "1,2,3"
                                                 << "1,23";
    // A float takes no minus or exponent. Only the digits of "-1e5" stay.
    QTest::newRow("float, minus and letters") << int(tveFloat) << "-1e5"
                                              << "15";
    QTest::newRow("currency, one separator") << int(tveCurrency) << "1..5"
                                             << "1,5";
    // Only the measurement style lets several separators through.
    QTest::newRow("measurement, several separators") << int(tveMeasurement) << "1,2,3"
                                                     << "1,2,3";
    QTest::newRow("integer, no minus") << int(tveInteger) << "-12,5"
                                       << "125";
    QTest::newRow("digits, no minus") << int(tveDigits) << "-0x7"
                                      << "07";
    // Hex drops "x" and "G" but keeps the case of the valid letters.
    QTest::newRow("hex") << int(tveHex) << "0xAfG9"
                         << "0Af9";
    // E-mail refuses the minus and "!" but keeps "@" and points.
    QTest::newRow("e-mail") << int(tveEMail) << "a-b@c.de!"
                            << "ab@c.de";
    // IPv4 turns a comma into a point and drops letters.
    QTest::newRow("address, comma becomes point") << int(tveIPv4) << "10,0.0,1x"
                                                  << "10.0.0.1";
    QTest::newRow("text takes all") << int(tveText) << "a-,.!"
                                    << "a-,.!";
}

void TestEdit::TypingNumbers() {
    QFETCH(int, style);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    TtvEdit edit;
    edit.SetEditStyle(TtvEditStyle(style));
    edit.SetDecimals(2);
    TBeeps counter;
    QTest::keyClicks(&edit, keys);
    QCOMPARE(edit.Text(), text);
    // Refused keys in these styles are dropped without a beep.
    QCOMPARE(counter.Count, 0); // only the date and time styles beep
}

// Unlike typing, a paste is judged as a whole. It either goes in completely or is refused with one
// beep, leaving the text unchanged.
void TestEdit::Pasting_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("after");
    QTest::newRow("date") << int(tveDate) << ""
                          << "15.03.2024"
                          << "15.03.2024";
    // The paste is added at the caret, so "03" after "15." gives "15.03", with no point added.
    QTest::newRow("date, part") << int(tveDate) << "15."
                                << "03"
                                << "15.03";
    // Written the way it is typed, it goes in as typed.
    QTest::newRow("date, one-digit parts") << int(tveDate) << ""
                                           << "1.3.2024"
                                           << "01.03.2024";
    QTest::newRow("date, digits only") << int(tveDate) << ""
                                       << "15032024"
                                       << "15.03.2024";
    QTest::newRow("date, blanks around") << int(tveDate) << ""
                                         << " 15.03.2024 "
                                         << "15.03.2024";
    // Month 13 is not a calendar day, so the whole paste is refused.
    QTest::newRow("date, no calendar day") << int(tveDate) << ""
                                           << "1.13.2024"
                                           << "";
    QTest::newRow("date, slashes") << int(tveDate) << ""
                                   << "15/03/2024"
                                   << "";
    QTest::newRow("date, letters") << int(tveDate) << ""
                                   << "abc"
                                   << "";
    QTest::newRow("date, too long") << int(tveDate) << ""
                                    << "15.03.20245"
                                    << "";
    // Only the text up to the first line break is taken.
    QTest::newRow("date, up to line break") << int(tveDate) << ""
                                            << "15.03.2024\nxyz"
                                            << "15.03.2024";
    QTest::newRow("text") << int(tveText) << "a"
                          << "beliebig / 1.2"
                          << "abeliebig / 1.2";
    QTest::newRow("float") << int(tveFloat) << ""
                           << "1234,56"
                           << "1234,56";
    // "1,5" plus "2,5" would hold two commas, so the paste is refused.
    QTest::newRow("float, two commas") << int(tveFloat) << "1,5"
                                       << "2,5"
                                       << "";
    // When typed, a point becomes the comma. In a paste, it makes the whole text invalid.
    QTest::newRow("float, point") << int(tveFloat) << ""
                                  << "12.50"
                                  << "";
    QTest::newRow("float, minus") << int(tveFloat) << ""
                                  << "-3"
                                  << "";
    QTest::newRow("float, euro sign") << int(tveFloat) << ""
                                      << "3 €"
                                      << "";
    QTest::newRow("integer") << int(tveInteger) << "1"
                             << "23"
                             << "123";
    QTest::newRow("time") << int(tveTime) << ""
                          << "12:30"
                          << "12:30";
    QTest::newRow("time, letters") << int(tveTime) << ""
                                   << "12h30"
                                   << "";
}

void TestEdit::Pasting() {
    QFETCH(int, style);
    QFETCH(QString, before);
    QFETCH(QString, clipboard);
    QFETCH(QString, after);
    TtvEdit edit;
    edit.SetEditStyle(TtvEditStyle(style));
    edit.SetText(before);
    // The caret goes to the end without selecting, so the paste appends to the existing text.
    edit.end(false);
    QApplication::clipboard()->setText(clipboard);
    TBeeps counter;
    // Ctrl+V is pressed as a user would, so the field's own paste handling is tested.
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    // Every row has a non-empty clipboard, so an empty expectation always means the paste was
    // refused.
    const bool refused = after.isEmpty() && !clipboard.isEmpty();
    // An empty expectation means: refused, the field keeps its text.
    QCOMPARE(edit.Text(), refused ? before : after);
    QCOMPARE(counter.Count, refused ? 1 : 0);
}

void TestEdit::DatesInAndOut() {
    TtvEdit edit;
    edit.SetEditStyle(tveDate);
    edit.SetAsDate(0);
    QCOMPARE(edit.Text(), QString());
    QCOMPARE(edit.AsDate(), 0.0);
    edit.SetAsDate(45366); // 15 March 2024
    QCOMPARE(edit.Text(), QString("15.03.2024"));
    QCOMPARE(edit.AsDate(), 45366.0);
    // The two-digit years show the century chosen: "99" gives 1999 and "30" gives 2030. A missing
    // year takes the current year. A date that is not a calendar day, or a trailing point with no
    // year, gives 0.
    const struct {
        const char* text;
        QDate date;
    } table[] = {
        {"31.12.99", QDate(1999, 12, 31)},
        {"1.2.30", QDate(2030, 2, 1)},
        {"5.3.2024", QDate(2024, 3, 5)},
        {"31.02.2024", QDate()},
        {"15.03.", QDate()},
        {"abc", QDate()},
        {"15.3", QDate(QDate::currentDate().year(), 3, 15)},
        {"", QDate()},
    };
    for (const auto& row : table) {
        edit.SetText(row.text);
        // An invalid text reads as day number 0, the same value that gives the empty text above.
        QCOMPARE(edit.AsDate(), row.date.isValid() ? DateToDayNumber(row.date) : 0.0);
    }
}

void TestEdit::FloatsInAndOut_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("two decimals") << int(tveFloat) << 2 << "" << 12.5 << "12,50";
    QTest::newRow("leading zero") << int(tveFloat) << 2 << "" << 0.5 << "0,50";
    // With zero decimals, and in the integer style, these halves go to the even neighbour: 2.5
    // gives "2" and 3.5 gives "4".
    QTest::newRow("no decimals rounds to even") << int(tveFloat) << 0 << "" << 2.5 << "2";
    QTest::newRow("integer rounds to even") << int(tveInteger) << 2 << "" << 3.5 << "4";
    // Halves of the shown digits round away from zero.
    QTest::newRow("no thousands separator") << int(tveFloat) << 1 << "" << 1234567.25 << "1234567,3";
    // Currency adds its symbol after a blank, and measurement adds the unit name the same way.
    QTest::newRow("currency") << int(tveCurrency) << 2 << "" << 7.0 << "7,00 €";
    QTest::newRow("measurement") << int(tveMeasurement) << 1 << "kg" << 1.25 << "1,3 kg";
    // SetAsFloat leaves a date-style field empty.
    QTest::newRow("date style has none") << int(tveDate) << 2 << "" << 1.0 << "";
}

void TestEdit::FloatsInAndOut() {
    QFETCH(int, style);
    QFETCH(int, decimals);
    QFETCH(QString, unit);
    QFETCH(double, value);
    QFETCH(QString, text);
    TtvEdit edit;
    edit.SetEditStyle(TtvEditStyle(style));
    edit.SetDecimals(decimals);
    edit.SetUnitName(unit);
    edit.SetAsFloat(value);
    QCOMPARE(edit.Text(), text);
    // The value read back must match the shown text, cut at the first blank and with the comma as
    // a point. "1,3 kg" reads as 1.3, not the 1.25 that was set.
    if (!text.isEmpty())
        QCOMPARE(edit.AsFloat(), text.section(' ', 0, 0).replace(',', '.').toDouble());
}

void TestEdit::UnitNameAtRightEdge() {
    TtvEdit edit;
    edit.resize(120, 24);
    edit.SetEditStyle(tveCurrency);
    // The currency style shows "€" without any SetUnitName, and it reserves a right margin for it.
    QCOMPARE(edit.UnitNameInEffect(), QString("€"));
    QVERIFY(edit.textMargins().right() > 0);
    // Typed without the symbol, the number keeps all its digits; garbage is 0.
    const std::pair<const char*, double> table[] = {
        {"12,50", 12.5}, {"12,50 €", 12.5}, {"abc", 0}, {"", 0}, {"1.5", 0}};
    for (const auto& [text, value] : table) {
        edit.SetText(text);
        QCOMPARE(edit.AsFloat(), value);
    }
    // The symbol is drawn at the right edge, the text area stays clear of it.
    edit.SetText("");
    // The field is empty, so any dark pixel must come from the symbol. A 4 px border is skipped to
    // leave out the frame.
    const QImage image = edit.grab().toImage();
    int inkRight = 0, inkLeft = 0;
    for (int y = 4; y < image.height() - 4; ++y) {
        for (int x = 4; x < image.width() - 4; ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                (x > image.width() / 2 ? inkRight : inkLeft)++;
        }
    }
    QVERIFY(inkRight > 0);
    QCOMPARE(inkLeft, 0);
    // A style without a unit gives the margin back.
    edit.SetEditStyle(tveFloat);
    QCOMPARE(edit.textMargins().right(), 0);
}

// Return must reach the default button and accept the dialog. Escape must reject it. In both cases
// the edit must not consume the key.
void TestEdit::EnterAndEscapeReachTheDialog() {
    for (auto style : {tveDate, tveFloat, tveText}) {
        for (auto [key, result] : {std::pair{Qt::Key_Return, int(QDialog::Accepted)},
                                   std::pair{Qt::Key_Escape, int(QDialog::Rejected)}}) {
            QDialog dialog;
            auto* edit = new TtvEdit(&dialog);
            edit->SetEditStyle(style);
            auto* ok = new QPushButton("Ok", &dialog);
            ok->setDefault(true);
            connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
            // The timer runs inside exec. If the key did not end the dialog, done(99) does, so
            // exec returns 99 and the comparison fails instead of waiting.
            QTimer::singleShot(0, [&, key = key] {
                edit->setFocus();
                QTest::keyClicks(edit, "12");
                QTest::keyClick(edit, key);
                if (dialog.isVisible())
                    dialog.done(99);
            });
            QCOMPARE(dialog.exec(), result);
            // The digits typed before the key are still there, so Return and Escape did not clear
            // the field.
            QVERIFY(!edit->Text().isEmpty());
        }
    }
}

QTEST_MAIN(TestEdit)
#include "test_ctrls.moc"
