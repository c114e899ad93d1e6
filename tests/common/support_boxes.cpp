/*
 * Runs scripted answers to the message dialogs a test provokes. The constructor installs a
 * message-box hook that records each dialog's headline and text and hands the dialog to the next
 * step. The destructor puts back the hook that was active before, so a script only answers dialogs
 * while it is alive. The step factories return closures that work the dialog's real buttons and
 * fields through QTest.
 */
#include "support_boxes.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

TBoxScript::TBoxScript(std::vector<TBoxStep> steps) : FSteps(std::move(steps)) {
    FPrevious = SetMessageBoxHook([this](TwTvMessage& box) {
        Headlines << box.Headline();
        Texts << box.MessageText();
        if (FNext < FSteps.size()) {
            FSteps[FNext++](box);
        } else {
            // Once the steps are used up, each further dialog is closed unanswered and Overrun is
            // set, so the test can fail on it afterwards.
            Overrun = true;
            box.close();
        }
    });
}

TBoxScript::~TBoxScript() {
    SetMessageBoxHook(FPrevious);
}

void TypeText(QWidget* widget, const QString& text) {
    for (QChar ch : text) {
        // Only ASCII letters and digits get a matching key code, upper-cased as Qt key codes are.
        // 'ä', for example, is sent as Key_unknown but carries "ä" as its text, so the widget
        // still receives the character.
        const Qt::Key key =
            ch.isLetterOrNumber() && ch.unicode() < 128 ? Qt::Key(ch.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(ch), Qt::NoModifier);
    }
}

TBoxStep Press(int resultCode) {
    return [resultCode](TwTvMessage& box) {
        QPushButton* button = box.FindButton(resultCode);
        QVERIFY2(button, "button missing");
        QTest::mouseClick(button, Qt::LeftButton);
    };
}

TBoxStep PressKey(int key) {
    return [key](TwTvMessage& box) {
        // The key goes to the focused field, for example a password edit, or to the dialog itself
        // when nothing has focus.
        QWidget* target = box.focusWidget() ? box.focusWidget() : &box;
        QTest::keyClick(target, static_cast<Qt::Key>(key));
    };
}

TBoxStep CloseBox() {
    return [](TwTvMessage& box) { box.close(); };
}

TBoxStep TypePasswords(const QString& old, const QString& password, const QString& confirm) {
    return [=](TwTvMessage& box) {
        auto type = [](QLineEdit* edit, const QString& text) {
            // Each field is cleared before typing, so its earlier content is replaced and not
            // appended to.
            edit->clear();
            TypeText(edit, text);
        };
        if (box.edOldPassword->isVisibleTo(&box))
            type(box.edOldPassword, old);
        type(box.edPassword, password);
        if (box.edPassword2->isVisibleTo(&box))
            type(box.edPassword2, confirm);
        QTest::mouseClick(box.FindButton(mrOk), Qt::LeftButton);
    };
}
