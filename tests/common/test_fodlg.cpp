// The file dialogs, driven through the hook while they are shown.
#include "support_boxes.h"
#include "tl_fodlg.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Installs a file dialog hook while alive.
struct TDialogScript {
    // Holds the hook that was installed before this script, so nested scripts put hooks back in
    // the reverse order of their construction.
    TFileDialogHook Previous;
    // SetFileDialogHook returns the hook it replaces, and the destructor restores it, so a script
    // only affects dialogs shown while it is alive.
    explicit TDialogScript(TFileDialogHook hook) : Previous(SetFileDialogHook(std::move(hook))) {}
    ~TDialogScript() { SetFileDialogHook(Previous); }
};

// Creates an empty file so the dialog has an existing name to accept; QVERIFY returns from this
// helper and fails the running test when the file cannot be opened.
void Touch(const QString& name) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Types a name into the dialog's file name field and presses Enter.
void ChooseByTyping(QFileDialog& dialog, const QString& name) {
    // The name field is looked up by its object name, which only exists in the widget-based
    // QFileDialog; if it is missing, QVERIFY fails and the helper returns before typing.
    auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(edit);
    edit->setText(name);
    // Return accepts through the dialog's own handling of the typed name, so extension and replace
    // checks run as they would for a user.
    QTest::keyClick(edit, Qt::Key_Return);
}
} // namespace

class TestFileDialogs : public QObject {
    Q_OBJECT
private slots:
    // The temporary folder lives as long as the test object, so files created by earlier test
    // functions are still in it.
    void init() { QVERIFY(FDir.isValid()); }
    void OpenDialogSettings_data();
    void OpenDialogSettings();
    void ReadOnlyCheckBox();
    void SaveAddsExtensionAndAsksBeforeReplacing();
    void Cancel();

private:
    QTemporaryDir FDir;
};

void TestFileDialogs::OpenDialogSettings_data() {
    QTest::addColumn<bool>("placesBar");
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("viewMode");
    QTest::newRow("defaults") << true << int(ovList) << int(QFileDialog::List);
    QTest::newRow("no places bar, details") << false << int(ovReport) << int(QFileDialog::Detail);
    // A large-icon view still opens as QFileDialog::List, because that enum offers only list and
    // detail modes.
    QTest::newRow("icons open as list") << true << int(ovLargeIcon) << int(QFileDialog::List);
}

void TestFileDialogs::OpenDialogSettings() {
    QFETCH(bool, placesBar);
    QFETCH(int, view);
    QFETCH(int, viewMode);
    Touch(FDir.filePath("a.trl"));
    TtvOpenDialog open;
    QCOMPARE(open.ShowPlacesBar, true);
    QCOMPARE(open.DefaultView, ovList);
    open.ShowPlacesBar = placesBar;
    open.DefaultView = TtvOpenDialogView(view);
    open.Title = "Datei öffnen";
    // Filters are written as pipe-separated pairs of description and pattern; the checks below
    // expect the pairs to become two name filters, with the pattern written as *.* shown as *.
    open.Filter = "Schlüsseldateien (*.trl)|*.trl|Alle Dateien (*.*)|*.*";
    // FilterIndex counts from 1: the value 2 preselects the second filter, and after the hook
    // picks the first filter, the value written back is 1.
    open.FilterIndex = 2;
    open.InitialDir = FDir.path();
    // Starts at the opposite of the expected value, so a hook that never runs fails the comparison
    // instead of passing by chance; shownView's -1 works the same way.
    bool sidebarShown = !placesBar;
    int shownView = -1;
    QString title, filter;
    QStringList filters;
    TDialogScript script([&](QFileDialog& dialog) {
        sidebarShown = dialog.findChild<QWidget*>("sidebar")->isVisible();
        shownView = dialog.viewMode();
        title = dialog.windowTitle();
        filters = dialog.nameFilters();
        filter = dialog.selectedNameFilter();
        QVERIFY(!dialog.findChild<QCheckBox*>("cbReadOnly")); // hidden by default
        // Switching to the first filter before accepting shows that FilterIndex reports the user's
        // last choice, not the preset.
        dialog.selectNameFilter(filters.first());
        ChooseByTyping(dialog, "a.trl");
    });
    QVERIFY(open.Execute());
    QCOMPARE(sidebarShown, placesBar);
    QCOMPARE(shownView, viewMode);
    QCOMPARE(title, QString("Datei öffnen"));
    QCOMPARE(filters, (QStringList{"Schlüsseldateien (*.trl)", "Alle Dateien (*)"}));
    QCOMPARE(filter, filters.at(1));
    QCOMPARE(open.FileName, FDir.filePath("a.trl"));
    QCOMPARE(open.FilterIndex, 1);
}

void TestFileDialogs::ReadOnlyCheckBox() {
    Touch(FDir.filePath("b.trl"));
    TtvOpenDialog open;
    open.InitialDir = FDir.path();
    // With ofReadOnly in Options, the read-only box is shown already checked, and unchecking it
    // must clear the flag when the dialog is accepted.
    open.Options = ofFileMustExist | ofReadOnly;
    bool initiallyChecked = false;
    TDialogScript script([&](QFileDialog& dialog) {
        auto* box = dialog.findChild<QCheckBox*>("cbReadOnly");
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(), QString("Schreibgeschützt öffnen"));
        initiallyChecked = box->isChecked();
        // The click lands 5 pixels from the left edge so it hits the check indicator and not just
        // the label.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        ChooseByTyping(dialog, "b.trl");
    });
    QVERIFY(open.Execute());
    QVERIFY(initiallyChecked);
    QVERIFY(!(open.Options & ofReadOnly));
}

void TestFileDialogs::SaveAddsExtensionAndAsksBeforeReplacing() {
    Touch(FDir.filePath("vorhanden.trl"));
    TtvSaveDialog save;
    save.InitialDir = FDir.path();
    save.DefaultExt = "trl";
    save.Title = "Speichern unter";
    int attempts = 0;
    TDialogScript script([&](QFileDialog& dialog) {
        ++attempts;
        // The first Return asks whether to replace the existing file; the box script answers No,
        // so the same dialog stays open for a second try.
        ChooseByTyping(dialog, "vorhanden"); // answered No: the dialog stays
        QVERIFY(dialog.isVisible());
        ChooseByTyping(dialog, "vorhanden"); // answered Yes
    });
    // Box steps run in order, one per message box: No for the first replace question and Yes for
    // the second.
    TBoxScript boxes({Press(mrNo), Press(mrYes)});
    QVERIFY(save.Execute());
    // A count of 1 shows that the No answer kept the dialog open rather than closing and reopening
    // it.
    QCOMPARE(attempts, 1);
    QCOMPARE(save.FileName, FDir.filePath("vorhanden.trl"));
    QCOMPARE(boxes.Headlines, (QStringList{"Speichern unter", "Speichern unter"}));
    // The question names vorhanden.trl although only vorhanden was typed, so DefaultExt is added
    // before the existence check.
    QVERIFY(boxes.Texts.at(0).startsWith("vorhanden.trl ist bereits vorhanden."));

    // A new name is taken without a question.
    save.FileName.clear();
    TDialogScript fresh([&](QFileDialog& dialog) { ChooseByTyping(dialog, "neu"); });
    // An empty script expects no boxes, and its empty Headlines confirms that a name that does not
    // exist yet is taken without asking.
    TBoxScript none({});
    QVERIFY(save.Execute());
    QCOMPARE(save.FileName, FDir.filePath("neu.trl"));
    QVERIFY(none.Headlines.isEmpty());

    // A suggested name is offered in the name field.
    save.FileName = FDir.filePath("vorschlag.trl");
    QString offered;
    TDialogScript suggested([&](QFileDialog& dialog) {
        // QTRY_VERIFY polls because the suggested name may be filled into the field only after the
        // dialog is shown.
        QTRY_VERIFY(!dialog.findChild<QLineEdit*>("fileNameEdit")->text().isEmpty());
        offered = dialog.findChild<QLineEdit*>("fileNameEdit")->text();
        dialog.reject();
    });
    // reject closes the dialog as cancelled, so Execute returns false.
    QVERIFY(!save.Execute());
    QCOMPARE(offered, QString("vorschlag.trl"));
}

void TestFileDialogs::Cancel() {
    TtvOpenDialog open;
    // A cancelled dialog must leave FileName as it was.
    open.FileName = "unverändert";
    TDialogScript script([](QFileDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    QVERIFY(!open.Execute());
    QCOMPARE(open.FileName, QString("unverändert"));
}

QTEST_MAIN(TestFileDialogs)
#include "test_fodlg.moc"
