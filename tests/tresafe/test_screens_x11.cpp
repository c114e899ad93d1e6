// The program's own dialogs on a real X server, every page: nothing of their
// texts may be cut off or lie outside the window.
#include "../common/screens_check.h"
#include "mw_script.h"
#include "tr_healthreport.h"
#include "tr_opt.h"
#include "tr_pwgen.h"
#include "tr_strings.h"
#include "tr_taskbar.h"

#include <QAction>

#include <QProgressBar>
#include <QTabWidget>
#include <QTest>

#include <memory>

// Each slot builds one of the program's windows in a chosen state and hands it, under a name, to
// screens::Shoot.
class TestProgramScreens : public QObject {
    Q_OBJECT
private slots:
    void SettingsDialog();
    void PasswordReport();
    void PasswordGenerator();
    void TaskbarStrip();
    void LifecycleMessages();
};

void TestProgramScreens::SettingsDialog() {
    TWindowFixture fixture;
    auto window = fixture.Create();
    TwOptions dialog(*window, window.get());
    dialog.LoadSettings();
    dialog.cbSystemShortcuts->setChecked(true);
    // The line that stands for shortcut keys that cannot work must fit as well.
    dialog.txHotKeysUnavailable->setText(
        QStringLiteral("Systemweite Tastenkombinationen gibt es nur in einer X11-Sitzung; "
                       "in dieser Sitzung wirken sie nicht."));
    dialog.txHotKeysUnavailable->show();
    // Each page of the pgOptionen tab widget is made current in turn and shot as settings-0,
    // settings-1 and so on.
    for (int page = 0; page < dialog.pgOptionen->count(); ++page) {
        dialog.pgOptionen->setCurrentIndex(page);
        screens::Shoot(&dialog, QStringLiteral("settings-%1").arg(page));
    }
}

void TestProgramScreens::PasswordReport() {
    TSecretList keys;
    keys.SetMasterPassword("geheim");
    keys.Categories() = {"Bank"};
    const char* const descriptions[] = {"Girokonto", "Tagesgeld", "Post"};
    // The first two keys share the password "Kaffeetasse" and category 1; the third has an empty
    // password and category 0. Only the first has an expiration date, a few days after the date
    // the report is given.
    for (int i = 0; i < 3; ++i) {
        auto key = std::make_unique<TSecret>(&keys);
        key->SetDescription(descriptions[i]);
        key->SetPassword(i < 2 ? "Kaffeetasse" : "");
        key->SetCategory(static_cast<unsigned char>(i < 2));
        key->SetExpirationDate(i == 0 ? EncodeDate(2026, 12, 20) : 0);
        keys.Add(std::move(key));
    }
    TwHealthReport report(keys, EncodeDate(2026, 12, 15));
    // While computing: the progress bar and "Abbrechen".
    report.show();
    report.pbProgress->show();
    // A range of 0 to 0 turns QProgressBar into a busy indicator, so the first shot shows the
    // computing state before Start.
    report.pbProgress->setRange(0, 0);
    screens::Shoot(&report, QStringLiteral("report-progress"));
    report.Start();
    // QTRY_VERIFY keeps the event loop running until the computation has finished; only then is
    // the list shot.
    QTRY_VERIFY(!report.Computing());
    screens::Shoot(&report, QStringLiteral("report-list"));
}

void TestProgramScreens::PasswordGenerator() {
    TwGeneratePassword generator(nullptr, 40);
    // Generate fills the password field before the shot.
    generator.Generate();
    screens::Shoot(&generator, QStringLiteral("generator"));
}

void TestProgramScreens::TaskbarStrip() {
    TWindowFixture fixture;
    const QString path = fixture.Path(QStringLiteral("Bank.trl"));
    WriteKeyFile(path, "geheim",
                 {{"Girokonto Stadtsparkasse", "max.mustermann@example.org"}, {"Forum", "maxi"}},
                 {"Banken", "Internet"});
    auto window = fixture.Create();
    QVERIFY(window->OpenFile(path, QStringLiteral("geheim")));
    window->ToggleTaskbar();
    TwTaskbar* strip = window->Taskbar();
    QVERIFY(strip);
    screens::Shoot(strip, QStringLiteral("taskbar-keys"));
    // Triggering acTans switches the strip to its second view for the second shot.
    strip->Action(QStringLiteral("acTans"))->trigger();
    screens::Shoot(strip, QStringLiteral("taskbar-tans"));
}

// The messages around sealed files, files cut short and read-only copies.
void TestProgramScreens::LifecycleMessages() {
    struct TMessage {
        TStringId Head, Text;
        TMessageButtons Buttons;
        const char* Shot;
    };
    const TMessage messages[] = {
        {kStrSealQuestionHead, kStrSealQuestionText, mbYesNoCancel, "message-format"},
        {kStrSealedRefusedHead, kStrSealedRefusedText, mbOK, "message-refused"},
        {kStrIncompleteHead, kStrIncompleteText, mbOK, "message-incomplete"},
        {kStrIncompleteHead, kStrImportIncompleteText, mbOK, "message-import-incomplete"},
        {kStrSaveAsOwnNameHead, kStrSaveAsOwnNameText, mbOK, "message-own-name"},
    };
    for (const TMessage& message : messages) {
        // The hook receives each box, shoots it and rejects it, so ShowMessageBox returns without
        // a person. The previous hook is restored after every message, and a failed shot ends the
        // loop.
        const TMessageBoxHook previous = SetMessageBoxHook([&](TwTvMessage& box) {
            screens::Shoot(&box, QString::fromLatin1(message.Shot));
            box.reject();
        });
        ShowMessageBox(LoadStr(message.Head), LoadStr(message.Text), mkWarning, message.Buttons);
        SetMessageBoxHook(previous);
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_MAIN(TestProgramScreens)
#include "test_screens_x11.moc"
