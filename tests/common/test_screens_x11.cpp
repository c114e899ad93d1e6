// Every dialog of the library on a real X server: nothing of its texts may be
// cut off or overlap. The pictures are written to $TRESORIA_SCREENSHOTS (or the
// temporary folder) so that they can be looked at.
#include "tl_abou1.h"
#include "tl_abou2.h"
#include "tl_abou3.h"
#include "tl_about.h"
#include "tl_ctrls.h"
#include "tl_msgbx.h"
#include "screens_check.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace screens;


// Qt Test runs each private slot as a test function; MessageDialogs runs once for every row that
// MessageDialogs_data adds.
class TestScreens : public QObject {
    Q_OBJECT
private slots:
    void MessageDialogs_data();
    void MessageDialogs();
    void AboutDialogs();
    void EditFields();
};

// The columns are plain ints, so the mode, kind and button flag values go through QFETCH without
// registering their enum types. Each row tag also names the picture.
void TestScreens::MessageDialogs_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("buttons");
    QTest::newRow("question") << int(mmMessage) << int(mkConfirmation) << int(mbYesNoCancel);
    QTest::newRow("warning") << int(mmMessage) << int(mkWarning) << int(mbOK);
    QTest::newRow("error") << int(mmMessage) << int(mkError) << int(mbOK | mbHelp);
    QTest::newRow("information") << int(mmMessage) << int(mkInformation) << int(mbAbort | mbRetry | mbIgnore);
    // This row puts five buttons in a single dialog, so the picture shows whether all five
    // captions fit side by side.
    QTest::newRow("all buttons") << int(mmMessage) << int(mkMessage)
                                 << int(mbYes | mbNo | mbAll | mbNoToAll | mbYesToAll);
    QTest::newRow("check password") << int(mmPassword) << int(mkMessage) << int(mbOKCancel);
    QTest::newRow("new password") << int(mmNewPassword) << int(mkMessage) << int(mbOKCancel);
    QTest::newRow("change password") << int(mmChangePassword) << int(mkMessage) << int(mbOKCancel);
    QTest::newRow("text") << int(mmText) << int(mkMessage) << int(mbOKCancel);
    QTest::newRow("option") << int(mmOption) << int(mkMessage) << int(mbOKCancel);
    QTest::newRow("choice") << int(mmChoice) << int(mkMessage) << int(mbOKCancel);
}

void TestScreens::MessageDialogs() {
    QFETCH(int, mode);
    QFETCH(int, kind);
    QFETCH(int, buttons);
    MessageBoxCaption = "Tresoria";
    // Only the plain message mode gets an empty first text; every other mode gets a prompt line
    // above the question.
    auto box =
        CreateMessageBox(mode == mmMessage ? "" : "Masterpasswort eingeben",
                         "Die Datei wurde geändert. Sollen die Änderungen gespeichert werden, bevor sie "
                         "geschlossen wird?",
                         mode, kind, TMessageButtons(buttons), 0, -1, -1);
    // These lines write to every mode-specific control whatever the mode, so the box must create
    // all of them in each mode. Only the controls that the mode shows end up in the picture.
    box->txPasswordMessage->setText("Bitte geben Sie das Masterpasswort der Datei \"Bank.trl\" ein.");
    box->txParameterMessage->setText("Geben Sie den Namen der neuen Kategorie ein.");
    box->cbParameter->setText("Schlüssel dieser Kategorie ebenfalls löschen");
    // The text label is set only in text mode; its ampersand marks the accelerator letter, which
    // Qt shows underlined rather than printed.
    if (mode == mmText)
        box->txParameter->setText("&Name:");
    box->edPassword->setText("geheim");
    // The file name is the data tag with blanks turned into dashes: the row "all buttons" becomes
    // "message-all-buttons".
    Shoot(box.get(), QStringLiteral("message-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
}

// All three about dialog generations are filled from the same project info and shot in turn.
void TestScreens::AboutDialogs() {
    TTvProjectInfo info;
    info.SetProjectName("Tresoria");
    info.ProjectIdent = "tresafe";
    info.VersionMajor = 4;
    info.VersionMinor = 10;
    TwTolvaneAboutV3 v3;
    v3.Fill(info);
    Shoot(&v3, "about-3");
    TwTolvaneAboutV2 v2;
    v2.Fill(info);
    Shoot(&v2, "about-2");
    TwTolvaneAbout v1;
    v1.Fill(info);
    Shoot(&v1, "about-1");
}

// The form holds three edit styles stacked 32 pixels apart, each 22 high, inside a 220 by 110
// window.
void TestScreens::EditFields() {
    QWidget form;
    form.resize(220, 110);
    auto* date = new TtvEdit(&form);
    date->SetEditStyle(tveDate);
    date->setGeometry(8, 8, 100, 22);
    date->SetAsDate(45366);
    auto* amount = new TtvEdit(&form);
    amount->SetEditStyle(tveCurrency);
    amount->SetDecimals(2);
    amount->setAlignment(Qt::AlignRight);
    amount->setGeometry(8, 40, 120, 22);
    // The comma decimal text has the two decimals set just above.
    amount->setText("1234,50");
    auto* weight = new TtvEdit(&form);
    weight->SetEditStyle(tveMeasurement);
    weight->SetUnitName("kg");
    weight->setGeometry(8, 72, 120, 22);
    weight->setText("12,5");
    // The measurement field is disabled so the picture shows its unit text in the disabled look.
    weight->setEnabled(false);
    Shoot(&form, "edit-fields");
}

QTEST_MAIN(TestScreens)
#include "test_screens_x11.moc"
