// The message, password and input dialogs, driven through their real widgets.
#include "support_boxes.h"
#include "tl_lang.h"
#include "tl_msgbx.h"
#include "tl_msgbx_icons.h"
#include "tl_utils.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <limits>

namespace {
// Which of the dialog's pictures the icon box shows: its index, -1 for none.
int ShownIcon(TwTvMessage& box) {
    // grab draws the icon box as it is shown; the conversion to ARGB32 lets the images be compared
    // pixel by pixel in the same format.
    const QImage shown = box.pbIcon->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // A 32-by-32 image in the window colour stands for an icon box that shows nothing.
    QImage empty(32, 32, QImage::Format_ARGB32);
    empty.fill(box.palette().window().color());
    if (shown == empty)
        return -1;
    for (int index = 0; index < kMessageIconCount; ++index) {
        QImage expected = empty;
        // Each candidate is drawn over that background, the same way the box would show it.
        QPainter(&expected).drawPixmap(0, 0, MessageIcon(index));
        if (shown == expected)
            return index;
    }
    // -2 marks a picture that is neither empty nor any of the known icons.
    return -2;
}
} // namespace

class TestMessageBox : public QObject {
    Q_OBJECT
private slots:
    void ButtonsRoles_data();
    void ButtonsRoles();
    void ButtonResultCodes();
    void ConfirmationQuestion_data();
    void ConfirmationQuestion();
    void IconByKindAndMode_data();
    void IconByKindAndMode();
    void HelpButtonKeepsDialogOpen();
    void LongTextIsCutOff();
    void Placement();
    void NewPassword_data();
    void NewPassword();
    void MasterPasswordFitsTheKeyFileField();
    void ChangePasswordChecksCurrentFirst();
    void CancelAllDuringFailedCheck();
    void CheckPassword_data();
    void CheckPassword();
    void PasswordFieldRefusesCharactersOutsideCodePage();
    void InputNumber_data();
    void InputNumber();
    void InputBoxesWriteOnlyOnOk();
    void InputChoiceWithoutItems();
    void TranslatorLeavesRegistryWithDialog();
    void LanguageNames();
};

void TestMessageBox::ButtonsRoles_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<QString>("escapeButton");
    QTest::newRow("yes no") << int(mbYesNo) << QStringList{"&Ja", "&Nein"} << "&Ja"
                            << "&Nein";
    QTest::newRow("yes no cancel") << int(mbYesNoCancel) << QStringList{"&Ja", "&Nein", "Abbrechen"} << "&Ja"
                                   << "Abbrechen";
    // Ok alone serves as both default and escape button.
    QTest::newRow("ok alone") << int(mbOK) << QStringList{"Ok"} << "Ok"
                              << "Ok";
    QTest::newRow("ok cancel") << int(mbOKCancel) << QStringList{"Ok", "Abbrechen"} << "Ok"
                               << "Abbrechen";
    QTest::newRow("ok abort") << int(mbOK | mbAbort) << QStringList{"Ok", "Abbruch"} << "Ok"
                              << "Abbruch";
    // With Ignore or No to all there is no escape button, while with Retry, Ok takes that role.
    QTest::newRow("ok ignore") << int(mbOK | mbIgnore) << QStringList{"Ok", "&Ignorieren"} << "Ok"
                               << "";
    QTest::newRow("ok no to all") << int(mbOK | mbNoToAll) << QStringList{"Ok", "Nein für alle"} << "Ok"
                                  << "";
    QTest::newRow("ok retry") << int(mbOK | mbRetry) << QStringList{"Ok", "&Wiederholen"} << "Ok"
                              << "Ok";
    // Table order, whatever order the bits are named in.
    QTest::newRow("all eleven") << 2047
                                << QStringList{"&Ja",           "&Nein",        "Ok",          "Abbrechen",
                                               "Abbruch",       "&Wiederholen", "&Ignorieren", "&Alle",
                                               "Nein für alle", "Ja für alle",  "&Hilfe"}
                                << "&Ja"
                                << "Abbrechen";
    // Retry with All has neither a default nor an escape button.
    QTest::newRow("retry all") << int(mbRetry | mbAll) << QStringList{"&Wiederholen", "&Alle"} << ""
                               << "";
}

void TestMessageBox::ButtonsRoles() {
    QFETCH(int, buttons);
    QFETCH(QStringList, captions);
    QFETCH(QString, defaultButton);
    QFETCH(QString, escapeButton);
    auto box =
        CreateMessageBox("Kopf", "Text", mmMessage, mkInformation, TMessageButtons(buttons), 0, -1, -1);
    QStringList shown;
    // Each button must start to the right of the end of the one before it.
    int lastRight = std::numeric_limits<int>::min();
    for (QPushButton* button : box->ButtonList()) {
        shown << button->text();
        QVERIFY(button->x() > lastRight); // left to right in table order, no overlap
        lastRight = button->x() + button->width();
    }
    QCOMPARE(shown, captions);
    // DefaultButton and EscapeButton may return null, which is compared as an empty caption.
    QCOMPARE(box->DefaultButton() ? box->DefaultButton()->text() : QString(), defaultButton);
    QCOMPARE(box->EscapeButton() ? box->EscapeButton()->text() : QString(), escapeButton);
}

// Each caption the user reads gives its own result: the button is found by
// what it says, not by the code it is expected to return.
void TestMessageBox::ButtonResultCodes() {
    // Caption and the result code its button must return.
    const std::pair<const char*, int> table[] = {
        {"&Ja", mrYes},          {"&Nein", mrNo},       {"Ok", mrOk},
        {"Abbrechen", mrCancel}, {"Abbruch", mrAbort},  {"&Wiederholen", mrRetry},
        {"&Ignorieren", mrIgnore}, {"&Alle", mrAll},    {"Nein für alle", mrNoToAll},
        {"Ja für alle", mrYesToAll},
    };
    for (const auto& [caption, code] : table) {
        const QString text = QString::fromUtf8(caption);
        // Each step runs on one shown box; this one clicks the button whose caption matches.
        TBoxScript script({[text](TwTvMessage& box) {
            QPushButton* found = nullptr;
            for (QPushButton* button : box.ButtonList())
                if (button->text() == text)
                    found = button;
            QVERIFY2(found, qPrintable(text));
            QTest::mouseClick(found, Qt::LeftButton);
        }});
        // All ten result buttons are shown together, so each round tests only which code the
        // clicked caption returns.
        QCOMPARE(ShowMessageBox("Kopf", "Text", mkWarning,
                                TMessageButtons(mbYes | mbNo | mbOK | mbCancel | mbAbort | mbRetry |
                                                mbIgnore | mbAll | mbNoToAll | mbYesToAll)),
                 code);
        // Overrun would mean that more boxes appeared than the script had steps for.
        QVERIFY(!script.Overrun);
    }
}

void TestMessageBox::ConfirmationQuestion_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("enter") << int(Qt::Key_Return) << mrYes;
    QTest::newRow("escape") << int(Qt::Key_Escape) << mrNo;
    // Closing the box without a key gives mrCancel, even though only Yes and No are shown.
    QTest::newRow("close box") << 0 << mrCancel;
}

void TestMessageBox::ConfirmationQuestion() {
    QFETCH(int, key);
    QFETCH(int, result);
    QString headline;
    bool rightAligned = false;
    bool questionIcon = false;
    TBoxScript script({[&](TwTvMessage& box) {
        headline = box.Headline();
        QPushButton* no = box.FindButton(mrNo);
        // Right-aligned: the last button ends near the right edge, gaps of 8.
        rightAligned = no->x() + no->width() >= box.width() - 16 &&
                       box.FindButton(mrYes)->x() + box.FindButton(mrYes)->width() + 8 == no->x();
        // Icon 3 is the one the icon table below gives to confirmations.
        questionIcon = ShownIcon(box) == 3;
        if (key)
            PressKey(key)(box);
        else
            box.close();
    }});
    QCOMPARE(ShowMessageText("Wirklich?", mkConfirmation, mbYesNo, 0), result);
    QCOMPARE(headline, QString("Bestätigung"));
    QVERIFY(rightAligned);
    QVERIFY(questionIcon);
}

void TestMessageBox::IconByKindAndMode_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("icon");
    QTest::newRow("warning") << int(mkWarning) << int(mmMessage) << 0;
    QTest::newRow("error") << int(mkError) << int(mmMessage) << 1;
    QTest::newRow("information") << int(mkInformation) << int(mmMessage) << 2;
    // For a confirmation the icon stays the same in password mode; the mode picks the icon only
    // when the kind is mkMessage.
    QTest::newRow("confirmation in password mode") << int(mkConfirmation) << int(mmPassword) << 3;
    QTest::newRow("message") << int(mkMessage) << int(mmMessage) << -1;
    QTest::newRow("message, password") << int(mkMessage) << int(mmNewPassword) << 4;
    QTest::newRow("message, change password") << int(mkMessage) << int(mmChangePassword) << 4;
    QTest::newRow("message, number") << int(mkMessage) << int(mmNumber) << 3;
    QTest::newRow("message, choice") << int(mkMessage) << int(mmChoice) << 3;
    // A kind number outside the named kinds shows no icon.
    QTest::newRow("unknown kind") << 9 << int(mmMessage) << -1;
}

void TestMessageBox::IconByKindAndMode() {
    QFETCH(int, kind);
    QFETCH(int, mode);
    QFETCH(int, icon);
    auto box = CreateMessageBox("", "", mode, kind, mbOK, 0, -1, -1);
    box->show();
    QCOMPARE(ShownIcon(*box), icon);
    // The pictures that are drawn differ from each other.
    for (int other = 0; other < kMessageIconCount; ++other)
        if (other != icon && icon >= 0)
            QVERIFY(MessageIcon(other).toImage() != MessageIcon(icon).toImage());
}

void TestMessageBox::HelpButtonKeepsDialogOpen() {
    int helpContext = -1;
    TBoxScript script({[&](TwTvMessage& box) {
        // The Help button is the one found with mrNone, and clicking it must leave the box open.
        QPushButton* help = box.FindButton(mrNone);
        // The help context passed to ShowMessageBox, 17, is kept as a property on the Help button.
        helpContext = help->property("helpContext").toInt();
        QTest::mouseClick(help, Qt::LeftButton);
        QVERIFY(box.isVisible());
        QTest::mouseClick(box.FindButton(mrOk), Qt::LeftButton);
    }});
    QCOMPARE(ShowMessageBox("Kopf", "Text", mkInformation, TMessageButtons(mbOK | mbHelp), 17), mrOk);
    QCOMPARE(helpContext, 17);
}

// A text longer than the message area is cut at the area's end: the box keeps
// the size it has for a short text and its buttons stay where they can be
// reached, while the label still holds the whole text.
void TestMessageBox::LongTextIsCutOff() {
    const QString text = QString("Sehr langer Text. ").repeated(200);
    auto box = CreateMessageBox("", text, mmMessage, mkError, mbOK, 0, -1, -1);
    auto shortBox = CreateMessageBox("", "Kurz.", mmMessage, mkError, mbOK, 0, -1, -1);
    box->show();
    shortBox->show();
    // The long text does not make the box or its message label grow.
    QCOMPARE(box->size(), shortBox->size());
    QCOMPARE(box->txMessage->size(), shortBox->txMessage->size());
    QCOMPARE(box->txMessage->text(), text);
    // The height the label would need for its width is greater than its real height, so the text
    // is cut off.
    QVERIFY(box->txMessage->heightForWidth(box->txMessage->width()) > box->txMessage->height());
    QPushButton* ok = box->FindButton(mrOk);
    QVERIFY(ok && ok->isVisible());
    // The OK button lies wholly inside the box.
    QVERIFY(box->rect().contains(QRect(ok->mapTo(box.get(), QPoint(0, 0)), ok->size())));
    // With an empty headline, the box shows the headline of its kind, Fehler for an error.
    QCOMPARE(box->Headline(), QString("Fehler"));
}

void TestMessageBox::Placement() {
    const QRect area = DesktopWorkArea();
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    // A position near the bottom-right corner is moved back so the whole box lies inside the work
    // area.
    auto far = CreateMessageBox("", "", mmMessage, mkWarning, mbOK, 0, right - 10, bottom - 10);
    QCOMPARE(far->pos(), QPoint(right - far->width(), bottom - far->height()));
    auto inside = CreateMessageBox("", "", mmMessage, mkWarning, mbOK, 0, 20, 30);
    QCOMPARE(inside->pos(), QPoint(20, 30));
    // With either coordinate at -1, the box is centred on the work area; the expected point treats
    // the box as 416 by 226.
    auto centred = CreateMessageBox("", "", mmMessage, mkWarning, mbOK, 0, -1, 30);
    QCOMPARE(centred->pos(),
             QPoint(area.x() + (area.width() - 416) / 2, area.y() + (area.height() - 226) / 2));
    // Over the main window when there is one; never above or left of the screen.
    QMainWindow main;
    main.setGeometry(area.x() + 100, area.y() + 50, 600, 400);
    main.show();
    // With a visible main window, the box is centred over the window's frame rather than over the
    // screen.
    auto over = CreateMessageBox("", "", mmMessage, mkWarning, mbOK, 0, -1, -1);
    const QRect outer = main.frameGeometry();
    QCOMPARE(over->pos(), outer.topLeft() + QPoint((outer.width() - 416) / 2, (outer.height() - 226) / 2));
    // With the window mostly off screen to the top left, the centred point is clamped to 0, 0.
    main.move(-500, -400);
    auto clipped = CreateMessageBox("", "", mmMessage, mkWarning, mbOK, 0, -1, -1);
    QCOMPARE(clipped->pos(), QPoint(0, 0));
}

void TestMessageBox::NewPassword_data() {
    QTest::addColumn<int>("minLength");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("confirm");
    // Headline of the warning, or empty when the dialog closes with OK.
    QTest::addColumn<QString>("warning");
    QTest::newRow("too short") << 4 << "abc"
                               << "abc"
                               << "Das Passwort ist zu kurz.";
    // The mismatch is reported before the length, so the confirmation is checked first.
    QTest::newRow("short and different") << 4 << "abc"
                                         << "abd"
                                         << "Das Passwort wurde nicht korrekt bestätigt.";
    QTest::newRow("different") << 4 << "abcd"
                               << "abce"
                               << "Das Passwort wurde nicht korrekt bestätigt.";
    // Passwords are compared with regard to case.
    QTest::newRow("case differs") << 4 << "abcd"
                                  << "ABCD"
                                  << "Das Passwort wurde nicht korrekt bestätigt.";
    QTest::newRow("long enough") << 4 << "abcd"
                                 << "abcd"
                                 << "";
    // With a minimum of 0, an empty password is accepted.
    QTest::newRow("empty without minimum") << 0 << ""
                                           << ""
                                           << "";
}

void TestMessageBox::NewPassword() {
    QFETCH(int, minLength);
    QFETCH(QString, first);
    QFETCH(QString, confirm);
    QFETCH(QString, warning);
    // The variable must keep this value whenever the dialog is cancelled.
    QString password = "unverändert";
    QString selected;
    // TypePasswords fills the fields, the first argument being the current password, empty here,
    // and then confirms.
    std::vector<TBoxStep> steps{TypePasswords({}, first, confirm)};
    if (!warning.isEmpty()) {
        steps.push_back(Press(mrOk)); // the warning
        steps.push_back([&](TwTvMessage& box) {
            // Back again with the typed text kept and the offending field selected.
            QCOMPARE(box.edPassword->text(), first);
            QCOMPARE(box.edPassword2->text(), confirm);
            // Takes whichever password field has the focus, and its selected text shows which
            // field was marked: the first one for a short password, the confirmation for a
            // mismatch.
            QLineEdit* field = box.focusWidget() == box.edPassword2 ? box.edPassword2 : box.edPassword;
            selected = box.focusWidget() == field ? field->selectedText() : QString("(no focus)");
            QTest::mouseClick(box.FindButton(mrCancel), Qt::LeftButton);
        });
    }
    TBoxScript script(std::move(steps));
    const bool ok = NewPasswordBox("Neue Datei", "Masterpasswort festlegen", password, minLength);
    // Finished means that every step ran.
    QVERIFY(script.Finished());
    QVERIFY(!script.Overrun);
    if (warning.isEmpty()) {
        QVERIFY(ok);
        QCOMPARE(password, first);
        // Only the password dialog itself appeared.
        QCOMPARE(script.Headlines.size(), 1);
    } else {
        QVERIFY(!ok);
        QCOMPARE(password, QString("unverändert"));
        QCOMPARE(script.Headlines.at(1), warning);
        if (warning == "Das Passwort ist zu kurz.") {
            QCOMPARE(
                script.Texts.at(1),
                QString("Aus Sicherheitsgründen muß das Masterpasswort mindestens 4 Zeichen lang sein."));
            QCOMPARE(selected, first);
        } else {
            QCOMPARE(selected, confirm);
        }
    }
}

// A key file keeps 40 characters of a master password and no blanks at its
// end: the prompt takes no more, says so beside the field, and refuses blanks
// at either end instead of letting the saved password differ from the typed one.
void TestMessageBox::MasterPasswordFitsTheKeyFileField() {
    const QString blankEnds = "Das Passwort beginnt oder endet mit einem Leerzeichen.";
    QString limit;
    bool newLimited = false;
    QString password;
    TBoxScript script({
        [&](TwTvMessage& box) {
            // The limit text is checked with isVisibleTo, so it counts as shown only when it is
            // not hidden inside the box.
            limit = box.txPasswordLimit->isVisibleTo(&box) ? box.txPasswordLimit->text() : QString();
            TypePasswords({}, "Geheimnis ", "Geheimnis ")(box);
        },
        Press(mrOk),
        TypePasswords({}, " Geheimnis", " Geheimnis"),
        Press(mrOk),
        TypePasswords({}, QString(64, u'x'), QString(64, u'x')),
    });
    QVERIFY(NewPasswordBox("Neue Datei", "", password, 4, 0, 40));
    QCOMPARE(limit, QString("höchstens 40 Zeichen"));
    // The 64 typed characters are cut to 40 by the fields themselves, so the confirmation matches
    // and the box closes.
    QCOMPARE(password, QString(40, u'x'));
    QCOMPARE(script.Headlines, (QStringList{"Neue Datei", blankEnds, "Neue Datei", blankEnds, "Neue Datei"}));

    TBoxScript change({
        [&](TwTvMessage& box) {
            // Only the new password fields are limited; the current-password field takes more, so
            // a longer existing password can still be typed.
            newLimited = box.edPassword->maxLength() == 40 && box.edPassword2->maxLength() == 40 &&
                         box.edOldPassword->maxLength() > 40;
            TypePasswords("alt", "neu ", "neu ")(box);
        },
        Press(mrOk),
        TypePasswords("alt", "Ärger über € " + QString(30, u'ß'), "Ärger über € " + QString(30, u'ß')),
    });
    QVERIFY(ChangePasswordBox("Passwort ändern", "", "alt", password, 4, 0, 40));
    QVERIFY(newLimited);
    // The limit counts characters, not bytes: the 13-character prefix leaves room for 27 of the 30
    // ß.
    QCOMPARE(password, "Ärger über € " + QString(27, u'ß'));
    QCOMPARE(change.Headlines, (QStringList{"Passwort ändern", blankEnds, "Passwort ändern"}));

    // Without a limit the prompt keeps what it always took.
    TBoxScript plain({TypePasswords({}, "frei ", "frei ")});
    QVERIFY(NewPasswordBox("Neue Datei", "", password, 4));
    QCOMPARE(password, QString("frei "));
}

void TestMessageBox::ChangePasswordChecksCurrentFirst() {
    QString newPassword;
    // The steps show the order of checks: current password first, then the confirmation, then the
    // length.
    TBoxScript script({
        TypePasswords("falsch", "neu1", "neu2"),
        Press(mrOk),
        TypePasswords("geheim", "neu1", "neu2"),
        Press(mrOk),
        TypePasswords("geheim", "neu", "neu"),
        Press(mrOk),
        TypePasswords("geheim", "neues", "neues"),
    });
    QVERIFY(ChangePasswordBox("Passwort ändern", "", "geheim", newPassword, 4));
    QCOMPARE(newPassword, QString("neues"));
    QCOMPARE(script.Headlines,
             (QStringList{"Passwort ändern", "Das eingegebene bisherige Password ist nicht korrekt.",
                          "Passwort ändern", "Das Passwort wurde nicht korrekt bestätigt.", "Passwort ändern",
                          "Das Passwort ist zu kurz.", "Passwort ändern"}));
}

void TestMessageBox::CancelAllDuringFailedCheck() {
    bool outerHidden = false;
    // Typing a wrong password opens a warning; the second step runs on that warning and searches
    // the top-level widgets for the password-mode box.
    TBoxScript script({TypePasswords({}, "falsch", {}), [&](TwTvMessage&) {
                           // The warning is up, the password dialog hidden behind it.
                           for (QWidget* w : QApplication::topLevelWidgets())
                               if (auto* box = qobject_cast<TwTvMessage*>(w);
                                   box && box->Mode() == mmPassword)
                                   outerHidden = !box->isVisible();
                           // CancelMessageBoxes closes every open box, so the password dialog does
                           // not come back after the warning.
                           CancelMessageBoxes();
                       }});
    QVERIFY(!CheckPasswordBox("", "", "richtig"));
    QVERIFY(outerHidden);
    QVERIFY(!script.Overrun);
    // Two headlines: the password dialog and the warning, and no third box.
    QCOMPARE(script.Headlines.size(), 2); // the password dialog did not come back
}

void TestMessageBox::CheckPassword_data() {
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty accepts empty") << ""
                                         << "" << true;
    QTest::newRow("same") << "Geheim1"
                          << "Geheim1" << true;
    QTest::newRow("case differs") << "Geheim1"
                                  << "geheim1" << false;
    QTest::newRow("umlaut") << "Größe"
                            << "Größe" << true;
    QTest::newRow("prefix") << "Geheim1"
                            << "Geheim" << false;
}

void TestMessageBox::CheckPassword() {
    QFETCH(QString, expected);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    std::vector<TBoxStep> steps{TypePasswords({}, typed, {})};
    if (!accepted)
        steps.insert(steps.end(), {Press(mrOk), Press(mrCancel)});
    TBoxScript script(std::move(steps));
    QCOMPARE(CheckPasswordBox("Datei öffnen", "Masterpasswort", expected), accepted);
    QVERIFY(script.Finished());
    if (!accepted) {
        QCOMPARE(script.Headlines.at(1), QString("Das eingegebene Passwort ist nicht korrekt."));
        QVERIFY(script.Texts.at(1).startsWith("Geben Sie das richtige Passwort ein."));
    }
}

void TestMessageBox::PasswordFieldRefusesCharactersOutsideCodePage() {
    int beeps = 0;
    // The beep hook counts refused keystrokes; the previous hook is put back after the dialog.
    auto previous = SetBeepHook([&] { ++beeps; });
    QString password;
    TBoxScript script({[&](TwTvMessage& box) {
        // ł is refused with a beep, while € and ä are accepted, so both fields end up holding the
        // same text.
        TypeText(box.edPassword, QString::fromUtf8("a€ä") + QChar(0x0142) + "b"); // ł is not in 1252
        TypeText(box.edPassword2, QString::fromUtf8("a€äb"));
        QTest::mouseClick(box.FindButton(mrOk), Qt::LeftButton);
    }});
    QVERIFY(NewPasswordBox("", "", password, 0));
    SetBeepHook(previous);
    QCOMPARE(password, QString::fromUtf8("a€äb"));
    QVERIFY(beeps >= 1);
}

void TestMessageBox::InputNumber_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<int>("value");
    QTest::newRow("digits") << "12"
                            << "" << 12;
    // A minus sign and letters are dropped while typing, leaving 12.
    QTest::newRow("minus and letters dropped") << "-1x2"
                                               << "" << 12;
    // Pasted text with letters gives 0, and pasted blanks around digits are dropped, giving 42.
    QTest::newRow("pasted letters") << ""
                                    << "1a" << 0;
    QTest::newRow("pasted blanks around") << ""
                                          << " 42 " << 42;
    QTest::newRow("empty") << ""
                           << "" << 0;
}

void TestMessageBox::InputNumber() {
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(int, value);
    // The current value is shown in the field as the initial text, 99.
    int number = 99;
    QString initial;
    TBoxScript script({[&](TwTvMessage& box) {
        initial = box.edParameter->text();
        // The field is emptied before typing, so only the typed or pasted text counts.
        box.edParameter->selectAll();
        QTest::keyClick(box.edParameter, Qt::Key_Delete);
        QTest::keyClicks(box.edParameter, typed);
        if (!pasted.isEmpty()) {
            QApplication::clipboard()->setText(pasted);
            QTest::keyClick(box.edParameter, Qt::Key_V, Qt::ControlModifier);
        }
        PressKey(Qt::Key_Return)(box);
    }});
    QVERIFY(InputNumberBox("TAN", "Welche TAN?", "&Nummer:", number));
    QCOMPARE(initial, QString("99"));
    QCOMPARE(number, value);
}

void TestMessageBox::InputBoxesWriteOnlyOnOk() {
    QString text = "alt";
    {
        TBoxScript script({[](TwTvMessage& box) {
            QCOMPARE(box.txParameter->text(), QString("&Name:"));
            QTest::keyClicks(box.edParameter, "neu");
            // Closing the box discards the typed text, and the variable keeps alt.
            box.close();
        }});
        QVERIFY(!InputTextBox("Kategorie", "Name der Kategorie", "&Name:", text));
        QCOMPARE(text, QString("alt"));
    }
    {
        TBoxScript script({[](TwTvMessage& box) {
            QCOMPARE(box.edParameter->text(), QString("alt"));
            // end(false) moves the cursor to the end without selecting, so the typed text is added
            // after alt.
            box.edParameter->end(false);
            QTest::keyClicks(box.edParameter, "neu");
            QTest::mouseClick(box.FindButton(mrOk), Qt::LeftButton);
        }});
        QVERIFY(InputTextBox("Kategorie", "Name der Kategorie", "&Name:", text));
        QCOMPARE(text, QString("altneu"));
    }
    bool option = false;
    {
        TBoxScript script({[](TwTvMessage& box) {
            // The option box hides the text field and puts its check box at the same height.
            QVERIFY(!box.edParameter->isVisibleTo(&box));
            QCOMPARE(box.cbParameter->y(), box.edParameter->y());
            // The click lands 6 pixels from the left edge, on the check indicator.
            QTest::mouseClick(box.cbParameter, Qt::LeftButton, {}, QPoint(6, box.cbParameter->height() / 2));
            QTest::mouseClick(box.FindButton(mrOk), Qt::LeftButton);
        }});
        QVERIFY(InputOptionBox("Kategorie löschen", "", "Schlüssel ebenfalls löschen", option));
        QVERIFY(option);
    }
    int index = 1;
    {
        TBoxScript script({[](TwTvMessage& box) {
            // Index 1 preselects the second item, since indexes count from 0.
            QCOMPARE(box.cbParameterList->currentText(), QString("Zwei"));
            box.cbParameterList->setCurrentIndex(2);
            // Escape cancels, so the index stays 1 even though the list shows a different item.
            PressKey(Qt::Key_Escape)(box);
        }});
        QVERIFY(!InputChoiceBox("TAN-Liste", "", "&Liste:", {"Eins", "Zwei", "Drei"}, index));
        QCOMPARE(index, 1);
    }
    {
        TBoxScript script({[](TwTvMessage& box) {
            // The Down key moves the list to the next item, index 2.
            QTest::keyClick(box.cbParameterList, Qt::Key_Down);
            QTest::mouseClick(box.FindButton(mrOk), Qt::LeftButton);
        }});
        QVERIFY(InputChoiceBox("TAN-Liste", "", "&Liste:", {"Eins", "Zwei", "Drei"}, index));
        QCOMPARE(index, 2);
    }
}

void TestMessageBox::InputChoiceWithoutItems() {
    int index = 0;
    TBoxScript script({Press(mrOk)});
    // With no items, the index becomes -1.
    QVERIFY(InputChoiceBox("TAN-Liste", "", "&Liste:", {}, index));
    QCOMPARE(index, -1);
}

void TestMessageBox::TranslatorLeavesRegistryWithDialog() {
    // Each dialog adds its translator to the list, and the translator leaves the list when the
    // dialog is destroyed.
    const int before = TranslatorList().Count();
    {
        auto box = CreateMessageBox("", "", mmChangePassword, mkMessage, mbOKCancel, 0, -1, -1);
        QCOMPARE(TranslatorList().Count(), before + 1);
        QCOMPARE(box->Translator->Language(), QString("Deutsch"));
        QCOMPARE(box->txPassword->text(), QString("&neues Passwort:"));
        QCOMPARE(box->txOldPassword->text(), QString("&Bisheriges Passwort:"));
        // English is carried but never chosen by the program.
        box->Translator->SetLanguage("English");
        QCOMPARE(box->txOldPassword->text(), QString("Current &password:"));
        // A language the translator does not carry raises ETranslatorError.
        QVERIFY_THROWS_EXCEPTION(ETranslatorError, box->Translator->SetLanguage("Français"));
    }
    QCOMPARE(TranslatorList().Count(), before);
}

void TestMessageBox::LanguageNames() {
    QString name = "vorher";
    // Index 2 is beyond the known languages, so the name is left as it was; index 1 gives English.
    TranslatorList().LanguageName(2, name);
    QCOMPARE(name, QString("vorher"));
    TranslatorList().LanguageName(1, name);
    QCOMPARE(name, QString("English"));
    QCOMPARE(TranslatorList().CurrentLanguageName(), QString("Deutsch"));
}

QTEST_MAIN(TestMessageBox)
#include "test_msgbx.moc"
