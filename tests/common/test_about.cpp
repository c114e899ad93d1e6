// Program information: version values, version text, update address and the
// about dialog.
#include "tl_abou3.h"
#include "tl_about.h"
#include "tl_msgbx.h"
#include "tl_utils.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// Collects the addresses handed to the desktop while alive.
struct TOpened {
    QStringList Addresses;
    // Members are initialised in declaration order, so the hook is installed as the struct is
    // built, and the hook it replaces is kept for the destructor.
    std::function<void(const QString&)> Previous =
        SetUrlOpenHook([this](const QString& address) { Addresses << address; });
    ~TOpened() { SetUrlOpenHook(Previous); }
};
} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void FileVersionParts_data();
    void FileVersionParts();
    void MissingResource();
    void VersionString_data();
    void VersionString();
    void LoadedTakesVersionAndName_data();
    void LoadedTakesVersionAndName();
    void VersionCheckAddressAndLinks();
    void AboutDialogContent();
    void AboutDialogPlacement();
    void ShowAboutDialogStyles();
};

// In these rows the last part is always the build, and missing middle parts stay empty. "4.10"
// gives major "4", build "10" and an empty minor and release. A text with no separator at all
// gives the not-available text for all four parts.
void TestAbout::FileVersionParts_data() {
    QTest::addColumn<QString>("fileVersion");
    QTest::addColumn<QStringList>("parts");
    const QString na = kInfoNotAvailable;
    QTest::newRow("four parts") << "4.10.0.0" << QStringList{"4", "10", "0", "0"};
    QTest::newRow("commas") << "5,2,1,7" << QStringList{"5", "2", "1", "7"};
    QTest::newRow("two parts") << "4.10" << QStringList{"4", "", "", "10"};
    QTest::newRow("three parts") << "1.2.3" << QStringList{"1", "2", "", "3"};
    // Once a point is present, commas no longer split: "1,2.3" becomes "1,2" and "3".
    QTest::newRow("points win over commas") << "1,2.3" << QStringList{"1,2", "", "", "3"};
    QTest::newRow("no separator") << "4" << QStringList{na, na, na, na};
    QTest::newRow("empty") << "" << QStringList{na, na, na, na};
}

void TestAbout::FileVersionParts() {
    QFETCH(QString, fileVersion);
    QFETCH(QStringList, parts);
    // The resource holds only two keys, so CompanyName is one it lacks.
    TtvVersionInfo info(TtvVersionResource{{"FileVersion", fileVersion}, {"ProductName", "X"}});
    QCOMPARE((QStringList{info.MajorVersion(), info.MinorVersion(), info.Release(), info.Build()}), parts);
    QCOMPARE(info.CompanyName(), QString()); // a key the resource lacks is empty
}

void TestAbout::MissingResource() {
    // Without any resource, every getter returns kInfoNotAvailable, even the split parts.
    TtvVersionInfo info(std::nullopt);
    for (const QString& value : {info.CompanyName(), info.FileVersion(), info.ProductName(), info.Comments(),
                                 info.MajorVersion(), info.Build()})
        QCOMPARE(value, QString(kInfoNotAvailable));
    // The program's own values come from the build.
    TtvVersionInfo own;
    // Default construction reads the running program's own resource, so these expectations follow
    // the build's settings.
    QCOMPARE(own.FileVersion(), QString("4.10.0.0"));
    QCOMPARE(own.ProductName(), QString("Tresoria"));
    QCOMPARE(own.CompanyName(), QString("tolvane"));
}

// The minor part is always shown with two digits: 10 becomes "10" and 0 becomes "00". A nonzero
// build is added as a third part, except for release candidates, where it becomes the RC number: 2
// gives "RC2", and 0 gives a bare "RC".
void TestAbout::VersionString_data() {
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("build");
    QTest::addColumn<int>("release");
    QTest::addColumn<QString>("text");
    QTest::newRow("final") << 4 << 10 << 0 << int(rtFinalRelease) << "4.10";
    QTest::newRow("design values") << 4 << 0 << 0 << int(rtFinalRelease) << "4.00";
    QTest::newRow("final with build") << 2 << 5 << 3 << int(rtFinalRelease) << "2.05.3";
    QTest::newRow("1.9 build 12") << 1 << 9 << 12 << int(rtFinalRelease) << "1.09.12";
    QTest::newRow("beta with build") << 2 << 5 << 3 << int(rtBetaRelease) << "2.05.3 beta";
    QTest::newRow("alpha without build") << 2 << 5 << 0 << int(rtAlphaRelease) << "2.05 alpha";
    QTest::newRow("release candidate") << 2 << 5 << 2 << int(rtReleaseCandidate) << "2.05 RC2";
    QTest::newRow("release candidate 1") << 3 << 1 << 1 << int(rtReleaseCandidate) << "3.01 RC1";
    QTest::newRow("release candidate, no build") << 3 << 1 << 0 << int(rtReleaseCandidate) << "3.01 RC";
}

void TestAbout::VersionString() {
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, build);
    QFETCH(int, release);
    QFETCH(QString, text);
    TTvProjectInfo info;
    info.VersionMajor = major;
    info.VersionMinor = minor;
    info.VersionBuild = build;
    info.VersionRelease = TTolvaneReleaseType(release);
    QCOMPARE(info.VersionString(), text);
}

void TestAbout::LoadedTakesVersionAndName_data() {
    QTest::addColumn<bool>("useVersionInfo");
    QTest::addColumn<QString>("fileVersion");
    QTest::addColumn<QString>("productName");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("name");
    QTest::newRow("program file") << true << "4.10.0.0"
                                  << "Tresoria"
                                  << "4.10"
                                  << "Tresoria";
    QTest::newRow("third part is the build") << true << "4.10.7.9"
                                             << ""
                                             << "4.10.7"
                                             << "Design";
    // "5.10" has only a major part and a last part, so the third part is empty. With major 5 and
    // the preset minor 0, the version reads "5.00".
    QTest::newRow("minor part missing") << true << "5.10"
                                        << ""
                                        << "5.00"
                                        << "Design";
    // Parts that are not numbers leave the preset major 4.
    QTest::newRow("not a number") << true << "x.y.z.w"
                                  << ""
                                  << "4.00"
                                  << "Design";
    // With UseVersionInfo off, the resource is ignored entirely, even its product name.
    QTest::newRow("switched off") << false << "9.9.9.9"
                                  << "Anders"
                                  << "4.00"
                                  << "Design";
}

void TestAbout::LoadedTakesVersionAndName() {
    QFETCH(bool, useVersionInfo);
    QFETCH(QString, fileVersion);
    QFETCH(QString, productName);
    QFETCH(QString, version);
    QFETCH(QString, name);
    TTvProjectInfo info;
    info.SetProjectName("Design");
    info.VersionMajor = 4;
    info.UseVersionInfo = useVersionInfo;
    // MessageBoxCaption is global. Presetting it shows that LoadedFrom overwrites it with the
    // project name.
    MessageBoxCaption = "vorher";
    info.LoadedFrom(
        TtvVersionInfo(TtvVersionResource{{"FileVersion", fileVersion}, {"ProductName", productName}}));
    QCOMPARE(info.VersionString(), version);
    QCOMPARE(info.ProjectName(), name);
    QCOMPARE(MessageBoxCaption, name);
    // Setting the name later also renames the message dialogs.
    info.SetProjectName("Neu");
    QCOMPARE(MessageBoxCaption, QString("Neu"));
    // A dialog created afterwards takes the global caption as its window title.
    auto box = CreateMessageBox("", "", mmMessage, mkWarning, mbOK, 0, -1, -1);
    QCOMPARE(box->windowTitle(), QString("Neu"));
}

void TestAbout::VersionCheckAddressAndLinks() {
    TTvProjectInfo info;
    info.ProjectIdent = "tresafe";
    info.VersionMajor = 4;
    info.VersionMinor = 10;
    info.VersionBuild = 3;
    info.VersionRelease = rtBetaRelease;
    // The check address carries only the major part and the two-digit minor. Build 3 and the beta
    // mark are left out, and the address has no scheme.
    QCOMPARE(info.VersionCheckAddress(),
             QString("tresoria.example.org/vercheck.php?product=tresafe&version=4.10"));
    info.ProjectIdent.clear();
    info.VersionMinor = 2;
    // An empty ident leaves the product parameter empty rather than dropping it.
    QCOMPARE(info.VersionCheckAddress(), QString("tresoria.example.org/vercheck.php?product=&version=4.02"));
    TOpened opened;
    info.OpenHomepage();
    info.OpenVersionCheck();
    QCOMPARE(opened.Addresses,
             (QStringList{"https://tresoria.example.org",
                          "https://tresoria.example.org/vercheck.php?product=&version=4.02"}));
}

void TestAbout::AboutDialogContent() {
    TTvProjectInfo info;
    info.SetProjectName("Tresoria");
    info.ProjectIdent = "tresafe";
    info.VersionMajor = 4;
    info.VersionMinor = 10;
    {
        TwTolvaneAboutV3 about;
        // Kept from before Fill. For a name that starts with "tolvane", Fill puts the rest into
        // txName2, for example "tolvaneplus" gives "plus".
        const QString designName2 = about.txName2->text();
        about.Fill(info);
        QCOMPARE(about.windowTitle(), QString("Info über Tresoria"));
        QCOMPARE(about.txName1->text(), QString("tolvane"));
        QCOMPARE(about.txName2->text(), designName2); // the name does not begin with the brand word
        QCOMPARE(about.txVersion->text(), QString("Version 4.10"));
        QVERIFY(about.txCheckUpdate->isVisibleTo(&about));
        QVERIFY(about.txUpdate->isVisibleTo(&about));
        QCOMPARE(about.txCheckUpdate->text(), QString("prüfen ob eine neuere Version vorliegt"));
        about.show();
        TOpened opened;
        // Each clicked label opens exactly one address, recorded in click order: mail, homepage,
        // version check.
        QTest::mouseClick(about.txEMail, Qt::LeftButton);
        QTest::mouseClick(about.txUrl, Qt::LeftButton);
        QTest::mouseClick(about.txCheckUpdate, Qt::LeftButton);
        QCOMPARE(opened.Addresses,
                 (QStringList{"mailto:support@tresoria.example.org", "https://tresoria.example.org",
                              "https://tresoria.example.org/vercheck.php?product=tresafe&version=4.10"}));
        // The name marks sit side by side.
        QCOMPARE(about.txName2->x(), about.txName1->x() + about.txName1->width());
    }
    // An empty ident hides both update labels.
    info.SetProjectName("tolvaneplus");
    info.ProjectIdent.clear();
    TwTolvaneAboutV3 about;
    about.Fill(info);
    QCOMPARE(about.txName2->text(), QString("plus"));
    QVERIFY(!about.txCheckUpdate->isVisibleTo(&about));
    QVERIFY(!about.txUpdate->isVisibleTo(&about));
}

void TestAbout::AboutDialogPlacement() {
    // The dialog normally sits 50 px right of and below the owner's frame corner. When that would
    // cross the work area, it is pushed back so its right and bottom edges stay 50 px inside.
    const QRect area = DesktopWorkArea();
    QMainWindow owner;
    owner.setGeometry(area.x() + 100, area.y() + 80, 300, 200);
    {
        TwTolvaneAboutV3 about(&owner);
        QCOMPARE(about.pos(), owner.frameGeometry().topLeft() + QPoint(50, 50));
    }
    // The owner now starts 200 px from the right edge and 100 px from the bottom, so the corner
    // offset alone would put the dialog past both edges.
    owner.move(area.x() + area.width() - 200, area.y() + area.height() - 100);
    TwTolvaneAboutV3 about(&owner);
    QCOMPARE(about.x() + about.width(), area.x() + area.width() - 50);
    QCOMPARE(about.y() + about.height(), area.y() + area.height() - 50);
}

void TestAbout::ShowAboutDialogStyles() {
    QWidget owner;
    for (auto style : {adVersion1, adVersion2, adVersion3}) {
        TTvProjectInfo info(&owner);
        info.SetProjectName("Tresoria");
        info.AboutDialogStyle = style;
        QString title, className;
        QWidget* parent = nullptr;
        // The zero-delay timer fires once ShowAboutDialog has opened its modal dialog. It records
        // the dialog's title, class and parent, then closes it with Escape so the call returns and
        // the checks can run.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            title = dialog->windowTitle();
            className = dialog->metaObject()->className();
            parent = dialog->parentWidget();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        info.ShowAboutDialog();
        QCOMPARE(title, QString("Info über Tresoria"));
        QCOMPARE(className, QString(style == adVersion1   ? "TwTolvaneAbout"
                                    : style == adVersion2 ? "TwTolvaneAboutV2"
                                                          : "TwTolvaneAboutV3"));
        // The dialog's parent is the widget handed to TTvProjectInfo.
        QCOMPARE(parent, &owner);
    }
}

QTEST_MAIN(TestAbout)
#include "test_about.moc"
