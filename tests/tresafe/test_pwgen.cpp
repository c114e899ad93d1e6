/*
 * Tests the password generator at three levels: the GeneratePassword function, the
 * TSecureRandom::Range draw, and the TwGeneratePassword dialog. The function tests draw hundreds
 * of passwords for each option set and check length, allowed characters, the upper-case first
 * letter, the digit and special counts, and how many passwords differ. The dialog tests drive
 * widgets, found by object name, from a zero-delay timer that fires once the modal Execute loop
 * runs, and they read the result after Execute returns. One test installs an INI file through
 * SetDialogSettings, so a choice confirmed with Ok is kept for the next dialog, and unsets it at
 * the end. The last test types digits into the length field key by key and checks how they are
 * bounded by the dialog's maximum.
 */
#include "tl_ini.h"
#include "tr_dlgsettings.h"
#include "tr_meter.h"
#include "tr_pwgen.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <set>

namespace {

// The only characters counted as special; any character that is not an ASCII letter, an ASCII
// digit or one of these fails the per-character check.
const QString kSpecials = "*.:()/\\%&+";

// Plain ASCII ranges rather than QChar::isUpper and the like, so accented letters count as neither
// upper nor lower case and would fail the allowed-character check.
bool IsUpper(QChar c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(QChar c) {
    return c >= 'a' && c <= 'z';
}
bool IsDigit(QChar c) {
    return c >= '0' && c <= '9';
}

} // namespace

class TestPwgen : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs each private slot as a test; a slot ending in _data supplies the rows for the
    // slot of the same name.
    void PropertiesOverManyDraws_data();
    void PropertiesOverManyDraws();
    void LengthOutsideRangeGivesNothing();
    void ShortestPasswordWithAllOptions();
    void RangeIsUniform();
    void DialogOpensWithPasswordAndRegenerates();
    void DialogTakesLengthAndOptions();
    void DialogLengthEndsAtTheCallersField();
    void StartsStrongAndRemembersTheLastChoice();
    void LengthTakesTwoDigitsTypedOneByOne_data();
    void LengthTakesTwoDigitsTypedOneByOne();
};

// Rows run from length 3 to 64. "everything, 3" leaves room only for the leading letter, one digit
// and one special; the "no options" rows must give upper-case letters only.
void TestPwgen::PropertiesOverManyDraws_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("digits");
    QTest::addColumn<bool>("specials");
    QTest::addColumn<bool>("lowercase");
    QTest::newRow("no options, 15") << 15 << false << false << false;
    QTest::newRow("lowercase, 6") << 6 << false << false << true;
    QTest::newRow("digits, 4") << 4 << true << false << false;
    QTest::newRow("specials, 5") << 5 << false << true << true;
    QTest::newRow("everything, 8") << 8 << true << true << true;
    QTest::newRow("everything, 3") << 3 << true << true << true;
    QTest::newRow("digits and specials, upper, 12") << 12 << true << true << false;
    QTest::newRow("everything, 64") << 64 << true << true << true;
    QTest::newRow("no options, 40") << 40 << false << false << false;
}

void TestPwgen::PropertiesOverManyDraws() {
    QFETCH(int, length);
    QFETCH(bool, digits);
    QFETCH(bool, specials);
    QFETCH(bool, lowercase);
    // Collected across all draws and compared after the loop with lowercase && length > 1 + digits
    // + specials. For example, "everything, 3" gives 3 > 3, false, so no lower-case letter may
    // ever appear; "lowercase, 6" gives 6 > 1, so at least one of the 400 draws must show one.
    bool sawLower = false;
    // Every drawn password goes in here; more than 350 of the 400 must differ.
    std::set<QString> distinct;
    for (int draw = 0; draw < 400; ++draw) {
        const QString password = GeneratePassword(length, digits, specials, lowercase);
        QCOMPARE(password.size(), length);
        // The first character is upper case whatever the options.
        QVERIFY2(IsUpper(password[0]), qPrintable(password));
        int digitCount = 0, specialCount = 0;
        for (int i = 0; i < password.size(); ++i) {
            const QChar c = password[i];
            QVERIFY2(IsUpper(c) || IsLower(c) || IsDigit(c) || kSpecials.contains(c), qPrintable(password));
            digitCount += IsDigit(c);
            specialCount += kSpecials.contains(c);
            sawLower |= IsLower(c);
            // Before the final upper-casing no two neighbours are equal.
            if (lowercase && i > 0)
                QVERIFY2(password[i] != password[i - 1], qPrintable(password));
        }
        // Digits may also appear at other positions, so at least one is required; a special must
        // appear exactly once.
        QVERIFY2(digits ? digitCount >= 1 : digitCount == 0, qPrintable(password));
        QCOMPARE(specialCount, specials ? 1 : 0);
        distinct.insert(password);
    }
    // Lower-case letters come only from fill positions.
    QCOMPARE(sawLower, lowercase && length > 1 + int(digits) + int(specials));
    // A fixed or badly seeded source repeats itself.
    QVERIFY(distinct.size() > 350);
}

// Lengths below 3 or above 64 give an empty string even with every option on; 3 and 64 themselves
// are accepted, as the rows of PropertiesOverManyDraws show.
void TestPwgen::LengthOutsideRangeGivesNothing() {
    for (int length : {-1, 0, 2, 65, 100})
        QVERIFY(GeneratePassword(length, true, true, true).isEmpty());
}

// With length 3, digits and specials, and no lower case, the two positions after the leading
// letter must hold one digit and one special, in either order; two digits or two specials fail.
void TestPwgen::ShortestPasswordWithAllOptions() {
    for (int draw = 0; draw < 200; ++draw) {
        const QString password = GeneratePassword(3, true, true, false);
        QVERIFY(IsUpper(password[0]));
        const bool digitFirst = IsDigit(password[1]) && kSpecials.contains(password[2]);
        const bool specialFirst = kSpecials.contains(password[1]) && IsDigit(password[2]);
        QVERIFY2(digitFirst || specialFirst, qPrintable(password));
    }
}

void TestPwgen::RangeIsUniform() {
    // Three outcomes do not divide 2^32: a modulo draw would lean to the low ones
    // only slightly, so check the counts and that every value of a range shows.
    TSecureRandom random;
    // value - 4 maps the outcomes 4, 5 and 6 to indices 0 to 2.
    int counts[3] = {};
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) {
        const int value = random.Range(4, 6);
        QVERIFY(value >= 4 && value <= 6);
        ++counts[value - 4];
    }
    for (int count : counts)
        QVERIFY2(std::abs(count - draws / 3) < draws / 50, qPrintable(QString::number(count)));
    // The first letters of 2000 passwords without options must cover all 26 upper-case letters, so
    // both ends of the letter range are reached.
    std::set<QChar> first;
    for (int i = 0; i < 2000; ++i)
        first.insert(GeneratePassword(3, false, false, false)[0]);
    QCOMPARE(first.size(), std::size_t(26));
}

void TestPwgen::DialogOpensWithPasswordAndRegenerates() {
    TwGeneratePassword dialog;
    QString shown;
    std::set<QString> regenerated;
    // Execute does not return until a button ends the dialog, so the steps run from this timer
    // inside its loop; the lambda captures locals by reference, and they outlive Execute.
    QTimer::singleShot(0, [&] {
        auto* edit = dialog.findChild<QLineEdit*>("edPassword");
        shown = edit->text();
        for (int i = 0; i < 5; ++i) {
            dialog.findChild<QPushButton*>("btGenerate")->click();
            regenerated.insert(edit->text());
        }
        dialog.findChild<QPushButton*>("btCancel")->click();
    });
    // Cancel makes Execute return false. The dialog opens already holding a 16-character password,
    // and five clicks on btGenerate must give five different passwords.
    QVERIFY(!dialog.Execute());
    QCOMPARE(shown.size(), 16);
    QVERIFY(IsUpper(shown[0]));
    QCOMPARE(regenerated.size(), std::size_t(5));
}

void TestPwgen::DialogTakesLengthAndOptions() {
    TwGeneratePassword dialog;
    QTimer::singleShot(0, [&] {
        // Length 12 with digits and specials and without lower case; regenerating before Ok makes
        // the returned password follow these options.
        auto* length = dialog.findChild<QSpinBox*>("edLength");
        length->setValue(12);
        dialog.findChild<QCheckBox*>("cbDigits")->setChecked(true);
        dialog.findChild<QCheckBox*>("cbSpecial")->setChecked(true);
        dialog.findChild<QCheckBox*>("cbSmall")->setChecked(false);
        dialog.findChild<QPushButton*>("btGenerate")->click();
        dialog.findChild<QPushButton*>("btOk")->click();
    });
    QVERIFY(dialog.Execute());
    const QString password = dialog.GetPassword();
    QCOMPARE(password.size(), 12);
    QVERIFY(std::any_of(password.begin(), password.end(), IsDigit));
    QCOMPARE(std::count_if(password.begin(), password.end(), [](QChar c) { return kSpecials.contains(c); }),
             1);
    QVERIFY(std::none_of(password.begin(), password.end(), IsLower));
}

void TestPwgen::DialogLengthEndsAtTheCallersField() {
    // The second constructor argument caps the length field. The default dialog allows 64 and
    // starts at 16; with 40, QSpinBox clamps setValue(64) to 40, and Generate uses the clamped
    // value.
    TwGeneratePassword wide, narrow(nullptr, 40);
    QCOMPARE(wide.findChild<QSpinBox*>("edLength")->maximum(), 64);
    QCOMPARE(wide.findChild<QSpinBox*>("edLength")->value(), 16);
    auto* length = narrow.findChild<QSpinBox*>("edLength");
    QCOMPARE(length->maximum(), 40);
    length->setValue(64);
    QCOMPARE(length->value(), 40);
    narrow.Generate();
    QCOMPARE(narrow.GetPassword().size(), 40);
    // The meter follows the generated password and shows only its strength.
    auto* meter = narrow.findChild<QWidget*>("pnStrength");
    QVERIFY(meter);
    const QString shown = meter->findChild<QLabel*>("txStrength")->text();
    // The meter text starts with the strength word followed by a parenthesis and must never
    // contain the password itself.
    QVERIFY2(shown.startsWith("sehr stark ("), qPrintable(shown));
    QVERIFY(!shown.contains(narrow.GetPassword()));
}

void TestPwgen::StartsStrongAndRemembersTheLastChoice() {
    QTemporaryDir folder;
    // The settings object is local to this test, so SetDialogSettings(nullptr) unsets it at the
    // end, before it goes out of scope.
    TIniFile settings(folder.filePath("tresafe.ini"));
    SetDialogSettings(&settings);
    struct TChoice {
        int Length;
        bool Digits, Special, Small;
        // The defaulted C++20 operator compares the four fields one by one.
        bool operator==(const TChoice&) const = default;
    };
    auto choiceOf = [](TwGeneratePassword& dialog) {
        return TChoice{dialog.findChild<QSpinBox*>("edLength")->value(),
                       dialog.findChild<QCheckBox*>("cbDigits")->isChecked(),
                       dialog.findChild<QCheckBox*>("cbSpecial")->isChecked(),
                       dialog.findChild<QCheckBox*>("cbSmall")->isChecked()};
    };
    // A person uses the generator: sets a choice, then ends with Ok or Abbrechen.
    auto use = [&](TChoice set, bool ok) -> std::pair<TChoice, QString> {
        // Each use opens a dialog capped at 40. It records the choice and password the dialog
        // opened with before applying the new choice, then generates and ends with the given
        // button.
        TwGeneratePassword dialog(nullptr, 40);
        TChoice found{};
        QString password;
        QTimer::singleShot(0, [&] {
            found = choiceOf(dialog);
            password = dialog.GetPassword();
            dialog.findChild<QSpinBox*>("edLength")->setValue(set.Length);
            dialog.findChild<QCheckBox*>("cbDigits")->setChecked(set.Digits);
            dialog.findChild<QCheckBox*>("cbSpecial")->setChecked(set.Special);
            dialog.findChild<QCheckBox*>("cbSmall")->setChecked(set.Small);
            dialog.Generate();
            dialog.findChild<QPushButton*>(ok ? "btOk" : "btCancel")->click();
        });
        // QVERIFY expands to a bare return, which cannot compile in a lambda returning a pair, so
        // qFail records the failure and the use goes on.
        if (dialog.Execute() != ok)
            QTest::qFail("the dialog did not end as its button says", __FILE__, __LINE__);
        return {found, password};
    };
    // The first suggestion is strong on its own: 16 letters of both cases and digits.
    const auto [first, password] = use({24, false, true, true}, true);
    // The first dialog opens with 16, digits, no specials and lower case, although this use goes
    // on to set 24 with a special.
    QVERIFY((first == TChoice{16, true, false, true}));
    QCOMPARE(password.size(), 16);
    QVERIFY(std::any_of(password.begin(), password.end(), IsDigit));
    TStrengthMeter meter;
    meter.SetPassword(password);
    QVERIFY2(meter.Bits() >= 65, qPrintable(meter.Text()));
    // Ok keeps the choice; Abbrechen leaves it as it was.
    QVERIFY((use({8, true, false, false}, false).first == TChoice{24, false, true, true}));
    QVERIFY((use({8, true, false, false}, true).first == TChoice{24, false, true, true}));
    QVERIFY((use({8, true, false, false}, true).first == TChoice{8, true, false, false}));
    // A length kept by a dialog that allowed more fits the narrower one.
    settings.WriteInteger("PasswordGenerator", "Length", 64);
    // The stored 64 is written straight into the INI; the dialog capped at 40 opens with 40.
    QCOMPARE(use({8, true, false, false}, false).first.Length, 40);
    SetDialogSettings(nullptr);
}

// Each row gives the field's maximum, the typed text and the length expected once the field is
// left: "99" clamps to 64, "64" clamps to 40 under a maximum of 40, and "2" rises to the minimum
// of 3.
void TestPwgen::LengthTakesTwoDigitsTypedOneByOne_data() {
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("length");
    QTest::newRow("64 of 64") << 64 << "64" << 64;
    QTest::newRow("99 beyond 64") << 64 << "99" << 64;
    QTest::newRow("64 beyond the key file's 40") << 40 << "64" << 40;
    QTest::newRow("40 of 40") << 40 << "40" << 40;
    QTest::newRow("12") << 40 << "12" << 12;
    QTest::newRow("one digit below the minimum") << 64 << "2" << 3;
}

void TestPwgen::LengthTakesTwoDigitsTypedOneByOne() {
    QFETCH(int, maximum);
    QFETCH(QString, typed);
    QFETCH(int, length);
    TwGeneratePassword dialog(nullptr, maximum);
    // Key events reach only the focused widget of an active window, so the dialog is shown, and
    // the test waits until the window manager activates it.
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* field = dialog.findChild<QSpinBox*>("edLength");
    field->setFocus();
    // As a person types over the old value: select it, then one key per digit.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, typed);
    // While the field keeps focus, the typed text stands unbounded. With "99" the first 9 is not
    // clamped, so the second digit can still be typed.
    QCOMPARE(field->text(), typed);
    // Leaving the field brings the number into the range.
    dialog.findChild<QPushButton*>("btGenerate")->setFocus();
    // Moving focus away makes the spin box read its text and clamp it into the range.
    QCOMPARE(field->value(), length);
    QCOMPARE(field->text(), QString::number(length));
    dialog.findChild<QPushButton*>("btGenerate")->click();
    QCOMPARE(dialog.GetPassword().size(), length);
    // Generating while the field still holds the typed number uses the bound too.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, typed);
    // Generate is called while the field still holds the raw text; afterwards both the password
    // length and the field's value are the bounded number.
    dialog.Generate();
    QCOMPARE(dialog.GetPassword().size(), length);
    QCOMPARE(field->value(), length);
}

// QTEST_MAIN provides a main with a QApplication, which widgets need; the .moc include adds the
// meta-object code Q_OBJECT needs for a class declared in a .cpp file.
QTEST_MAIN(TestPwgen)
#include "test_pwgen.moc"
