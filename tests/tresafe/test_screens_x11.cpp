// The program's own dialogs on a real X server, every page: nothing of their
// texts may be cut off or lie outside the window.
#include "../common/screens_check.h"
#include "mw_script.h"
#include "tr_opt.h"

#include <QTabWidget>

class TestProgramScreens : public QObject {
    Q_OBJECT
private slots:
    void SettingsDialog();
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
    for (int page = 0; page < dialog.pgOptionen->count(); ++page) {
        dialog.pgOptionen->setCurrentIndex(page);
        screens::Shoot(&dialog, QStringLiteral("settings-%1").arg(page));
    }
}

QTEST_MAIN(TestProgramScreens)
#include "test_screens_x11.moc"
