#include "tr_pwgen.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <set>

namespace {

const QString kSpecials = "*.:()/\\%&+";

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
    void PropertiesOverManyDraws_data();
    void PropertiesOverManyDraws();
    void LengthOutsideRangeGivesNothing();
    void ShortestPasswordWithAllOptions();
    void RangeIsUniform();
    void DialogOpensWithPasswordAndRegenerates();
    void DialogTakesLengthAndOptions();
    void DialogLengthEndsAtTheCallersField();
};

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
    bool sawLower = false;
    std::set<QString> distinct;
    for (int draw = 0; draw < 400; ++draw) {
        const QString password = GeneratePassword(length, digits, specials, lowercase);
        QCOMPARE(password.size(), length);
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
        QVERIFY2(digits ? digitCount >= 1 : digitCount == 0, qPrintable(password));
        QCOMPARE(specialCount, specials ? 1 : 0);
        distinct.insert(password);
    }
    // Lower-case letters come only from fill positions.
    QCOMPARE(sawLower, lowercase && length > 1 + int(digits) + int(specials));
    // A fixed or badly seeded source repeats itself.
    QVERIFY(distinct.size() > 350);
}

void TestPwgen::LengthOutsideRangeGivesNothing() {
    for (int length : {-1, 0, 2, 65, 100})
        QVERIFY(GeneratePassword(length, true, true, true).isEmpty());
}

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
    int counts[3] = {};
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) {
        const int value = random.Range(4, 6);
        QVERIFY(value >= 4 && value <= 6);
        ++counts[value - 4];
    }
    for (int count : counts)
        QVERIFY2(std::abs(count - draws / 3) < draws / 50, qPrintable(QString::number(count)));
    std::set<QChar> first;
    for (int i = 0; i < 2000; ++i)
        first.insert(GeneratePassword(3, false, false, false)[0]);
    QCOMPARE(first.size(), std::size_t(26));
}

void TestPwgen::DialogOpensWithPasswordAndRegenerates() {
    TwGeneratePassword dialog;
    QString shown;
    std::set<QString> regenerated;
    QTimer::singleShot(0, [&] {
        auto* edit = dialog.findChild<QLineEdit*>("edPassword");
        shown = edit->text();
        for (int i = 0; i < 5; ++i) {
            dialog.findChild<QPushButton*>("btGenerate")->click();
            regenerated.insert(edit->text());
        }
        dialog.findChild<QPushButton*>("btCancel")->click();
    });
    QVERIFY(!dialog.Execute());
    QCOMPARE(shown.size(), 6);
    for (QChar c : shown)
        QVERIFY(IsUpper(c));
    QCOMPARE(regenerated.size(), std::size_t(5));
}

void TestPwgen::DialogTakesLengthAndOptions() {
    TwGeneratePassword dialog;
    QTimer::singleShot(0, [&] {
        auto* length = dialog.findChild<QSpinBox*>("edLength");
        length->setValue(12);
        dialog.findChild<QCheckBox*>("cbDigits")->setChecked(true);
        dialog.findChild<QCheckBox*>("cbSpecial")->setChecked(true);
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
    TwGeneratePassword wide, narrow(nullptr, 40);
    QCOMPARE(wide.findChild<QSpinBox*>("edLength")->maximum(), 64);
    QCOMPARE(wide.findChild<QSpinBox*>("edLength")->value(), 6);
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
    QVERIFY2(shown.startsWith("sehr stark ("), qPrintable(shown));
    QVERIFY(!shown.contains(narrow.GetPassword()));
}

QTEST_MAIN(TestPwgen)
#include "test_pwgen.moc"
