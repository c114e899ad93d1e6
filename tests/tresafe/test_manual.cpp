// The manual inside the program: made from the manual page, opened by F1 and
// "Hilfe" -> "Handbuch" at the section of the window or dialog in use.
#include "mw_script.h"
#include "tr_docview.h"
#include "tr_key.h"
#include "tr_main.h"
#include "tr_manual.h"
#include "tr_nlist.h"
#include "tr_pwgen.h"
#include "tr_tlst.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

// The text of the manual page the manual is made from.
QString ManualPageSource() {
    // The manual page is found relative to the fixtures folder given by TRESORIA_FIXTURES. If it
    // cannot be read, the result is an empty string, which ManualIsTheManualPage rejects.
    QFile file(qEnvironmentVariable("TRESORIA_FIXTURES") + "/../../man/tresafe.1.in");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The manual opened over the window of widget, or nullptr.
TwManual* ManualOver(QWidget* widget) {
    // Looks only at direct children of the widget's top-level window, where F1 and the help
    // command put the manual.
    return widget->window()->findChild<TwManual*>(QString(), Qt::FindDirectChildrenOnly);
}

// The heading the manual shows at the top of its page.
QString TopLine(TwManual& manual) {
    // Takes the text block under a point near the top left of the browser. After the manual jumps
    // to a section, that is the heading at the top.
    return manual.hvManual->cursorForPosition(QPoint(4, 4)).block().text();
}

// Shows and activates the window, then waits, so that focus and key presses reach its widgets.
void ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

} // namespace

class TestManual : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before any test function.
    void initTestCase() { InstallManualKey(); }
    void ManualIsTheManualPage();
    void F1OpensTheSectionOfTheDialog_data();
    void F1OpensTheSectionOfTheDialog();
    void F1OverAModalPrompt();
    void MainWindowPanesAndTheHelpMenu();
};

void TestManual::ManualIsTheManualPage() {
    const QString source = ManualPageSource();
    QVERIFY(!source.isEmpty());
    TwManual manual;
    const QString text = manual.hvManual->toPlainText();
    // Every heading of the page, in the program's manual as well.
    const QRegularExpression heading("^\\.S[HS] (.*)$", QRegularExpression::MultilineOption);
    int headings = 0;
    for (const QRegularExpressionMatch& match : heading.globalMatch(source)) {
        QString title = match.captured(1);
        // The page writes these quote marks as roff escapes; the manual's text has the plain
        // characters, so the title is converted before the search.
        title.replace("\\(Bq", "„").replace("\\(lq", "“");
        QVERIFY2(text.contains(title), qPrintable(title));
        ++headings;
    }
    // Guards against a pattern that matches too little: the page has more than 15 headings.
    QVERIFY(headings > 15);
    // Every section the program opens is there; the page's markup is not.
    for (const QString& anchor : ManualSections())
        QVERIFY2(manual.HasSection(anchor), qPrintable(anchor));
    QVERIFY(!manual.HasSection("gibt-es-nicht"));
    // The text must contain no roff font escapes, character escapes or .TP macros.
    QVERIFY(!text.contains("\\f") && !text.contains("\\(") && !text.contains(".TP"));
}

// Each row gives a factory for the dialog, the object name of the field to focus, the section
// anchor F1 must open and the heading expected at the top.
void TestManual::F1OpensTheSectionOfTheDialog_data() {
    using TMake = std::function<QDialog*()>;
    QTest::addColumn<TMake>("make");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QString>("heading");
    QTest::newRow("generator") << TMake([] { return new TwGeneratePassword; }) << "edLength"
                               << "passwort-generieren"
                               << "Passwort generieren";
    QTest::newRow("key") << TMake([] { return new TwKeyProperties; }) << "edPassword"
                         << "schluessel"
                         << "Schlüssel (Dialog „Eigenschaften“)";
    QTest::newRow("new TAN list") << TMake([] { return new TwNewTANList; }) << "edListName"
                                  << "neue-tan-liste"
                                  << "Neue TAN-Liste";
    QTest::newRow("TAN block") << TMake([] { return new TwTanListBulkEdit; }) << "edTan"
                               << "tans-erfassen"
                               << "TANs erfassen";
}

void TestManual::F1OpensTheSectionOfTheDialog() {
    QFETCH(std::function<QDialog*()>, make);
    QFETCH(QString, field);
    QFETCH(QString, anchor);
    QFETCH(QString, heading);
    // The dialog is owned here; the manual opened over it is its child and goes away with it.
    std::unique_ptr<QDialog> dialog(make());
    ShowActive(*dialog);
    auto* focus = dialog->findChild<QWidget*>(field);
    QVERIFY(focus);
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_F1);
    TwManual* manual = ManualOver(dialog.get());
    QVERIFY(manual);
    QVERIFY(manual->isVisible());
    QCOMPARE(manual->Section(), anchor);
    QCOMPARE(TopLine(*manual), heading);
    // F1 again brings the same window back rather than a second one.
    QTest::keyClick(focus, Qt::Key_F1);
    // findChildren searches the whole tree, so a count of one means the second F1 reused the open
    // manual.
    QCOMPARE(dialog->findChildren<TwManual*>().size(), 1);
}

void TestManual::F1OverAModalPrompt() {
    QString section, heading;
    bool besideThePrompt = false;
    // The hook runs while the modal prompt is open. It presses F1 in its password field, records
    // which section and heading the manual shows, closes the manual and rejects the prompt, so
    // that NewPasswordBox returns. The previous hook is restored afterwards.
    const TMessageBoxHook previous = SetMessageBoxHook([&](TwTvMessage& box) {
        QTest::keyClick(box.edPassword, Qt::Key_F1);
        if (TwManual* manual = ManualOver(&box)) {
            section = manual->Section();
            heading = TopLine(*manual);
            // A window of the prompt, so the modal prompt does not block it.
            besideThePrompt = manual->isVisible() && manual->parentWidget() == &box;
            manual->close();
        }
        box.reject();
    });
    QString password;
    NewPasswordBox("Neue Datei", "Masterpasswort festlegen", password, 4, 0, 40);
    SetMessageBoxHook(previous);
    QCOMPARE(section, QString("masterpasswort"));
    QCOMPARE(heading, QString("Masterpasswort"));
    QVERIFY(besideThePrompt);
}

void TestManual::MainWindowPanesAndTheHelpMenu() {
    TWindowFixture fixture;
    const QString path = fixture.Path("Bank.trl");
    // A file with two keys and one category, so the key list has rows to show.
    WriteKeyFile(path, "geheim", {{"Girokonto", "max"}, {"Forum", "maxi"}}, {"Banken"});
    auto window = fixture.Create();
    ShowActive(*window);
    QVERIFY(window->OpenFile(path, "geheim"));
    QAction* command = window->Action("acHelpManual");
    QVERIFY(command && command->isEnabled());
    QCOMPARE(command->text(), QString("&Handbuch"));
    QCOMPARE(command->shortcut(), QKeySequence(Qt::Key_F1));

    // "Hilfe" -> "Handbuch" with the categories focused.
    auto* categories = window->findChild<QWidget*>("stCategories");
    // The help command opens the section of the focused pane, here the category tree.
    categories->setFocus();
    command->trigger();
    TwManual* manual = ManualOver(window.get());
    QVERIFY(manual);
    QCOMPARE(manual->Section(), QString("kategorien"));

    // F1 in the key list.
    window->View().ShowCategory(-1);
    auto* keys = window->findChild<QTreeView*>("stKeys");
    QVERIFY(keys && keys->isVisible());
    // Activates the main window again, so the F1 press reaches the key list.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    keys->setFocus();
    QTest::keyClick(keys, Qt::Key_F1);
    // Still one manual: the open one moves to the key list's section instead of a second one
    // opening.
    QCOMPARE(window->findChildren<TwManual*>().size(), 1);
    QCOMPARE(manual->Section(), QString("schluesselliste"));
    QCOMPARE(TopLine(*manual), QString("Schlüsselliste"));
}

QTEST_MAIN(TestManual)
#include "test_manual.moc"
