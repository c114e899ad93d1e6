/*
 * Builds the fixed-size about dialog of style 2, 440 by 310: a white body holds logo, a 128-pixel
 * program picture, the bold version line, the support links and a hidden update row, while the
 * properties link and Ok sit on the plain strip below it. The constructor wires each link to
 * OpenUrl and registers four captions with the translator. Fill copies the project information in
 * and, when the project has an ident, shows the update row through SetUpdateAddress.
 * FUpdateAddress is the state shared by SetUpdateAddress and the update link's click handler.
 */
#include "tl_abou2.h"

#include "tl_about.h"
#include "tl_lang.h"
#include "tl_utils.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {
// Looked up by key; the last three entries become the captions of the update label, the update
// link and the properties link.
const TtvTextEntry kTexts[] = {
    {"Caption", "Programminformation", "Program information"},
    {"About", "Info über", "About"},
    {"Version", "Version", "Version"},
    {"Update", "Update:", "Update:"},
    {"CheckUpdate", "prüfen ob eine neuere Version vorliegt", "check for a newer version"},
    {"Properties", "Eigenschaften der Programmdatei", "Properties of the program file"},
};

// Creates a link label with an object name and an absolute geometry; the parent takes ownership.
TtvLinkLabel* Link(QWidget* parent, const QRect& geometry, const char* name) {
    auto* label = new TtvLinkLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}
} // namespace

TwTolvaneAboutV2::TwTolvaneAboutV2(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TwTolvaneAboutV2"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(440, 310);
    setFont(DialogFont());

    auto* body = new QWidget(this);
    // The body stops at 269, leaving a 41-pixel strip of the window colour for the properties link
    // and Ok.
    body->setGeometry(0, 0, 440, 269);
    body->setAutoFillBackground(true);
    QPalette white = body->palette();
    white.setColor(QPalette::Window, Qt::white);
    body->setPalette(white);
    imLogo = new QLabel(body);
    imLogo->setGeometry(152, 12, 272, 60);
    imIcon = new QLabel(body);
    imIcon->setGeometry(12, 16, 128, 128);
    txVersion = new QLabel(body);
    txVersion->setGeometry(152, 84, 272, 17);
    QFont bold = txVersion->font();
    bold.setBold(true);
    txVersion->setFont(bold);
    (new QLabel(QStringLiteral("E-Mail:"), body))->setGeometry(148, 120, 70, 17);
    txEMail = Link(body, QRect(220, 120, 212, 17), "txEMail");
    (new QLabel(QStringLiteral("Homepage:"), body))->setGeometry(148, 142, 70, 17);
    txUrl = Link(body, QRect(220, 142, 212, 17), "txUrl");
    txUpdate = new QLabel(body);
    txUpdate->setGeometry(148, 164, 70, 17);
    txCheckUpdate = Link(body, QRect(220, 164, 216, 17), "txCheckUpdate");
    // Both parts of the update row stay hidden until SetUpdateAddress receives a non-empty
    // address.
    txUpdate->hide();
    txCheckUpdate->hide();

    txProperties = Link(this, QRect(8, 281, 250, 17), "txProperties");
    btOk = new QPushButton(QStringLiteral("Ok"), this);
    // x = 440 - 75 - 8 = 357; y 277 plus 25 ends 8 pixels above the bottom edge.
    btOk->setGeometry(440 - 75 - 8, 277, 75, 25);
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(txEMail, &TtvLinkLabel::Clicked, this,
            [this] { OpenUrl(QStringLiteral("mailto:") + txEMail->text()); });
    connect(txUrl, &TtvLinkLabel::Clicked, this, [this] { OpenUrl(WebAddress(txUrl->text())); });
    connect(txCheckUpdate, &TtvLinkLabel::Clicked, this, [this] {
        // An empty address makes the click do nothing.
        if (!FUpdateAddress.isEmpty())
            OpenUrl(WebAddress(FUpdateAddress));
    });
    // The desktop has no properties sheet for a file: its folder opens instead.
    connect(txProperties, &TtvLinkLabel::Clicked, this, [] {
        // The path of the running executable is cut to its folder and turned into a file URL.
        OpenUrl(QUrl::fromLocalFile(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath())
                    .toString());
    });

    Translator = new TtvTranslator(this, kTexts);
    Translator->AddCaption(this, "windowTitle", "Caption");
    Translator->AddCaption(txUpdate, "text", "Update");
    Translator->AddCaption(txCheckUpdate, "text", "CheckUpdate");
    Translator->AddCaption(txProperties, "text", "Properties");
    Translator->Loaded();
    PlaceAboutDialog(this, owner);
}

void TwTolvaneAboutV2::Fill(const TTvProjectInfo& info) {
    if (!info.ProjectName().isEmpty())
        setWindowTitle(Translator->Text("About") + u' ' + info.ProjectName());
    // Without a logo the label stays blank, unlike style 1, which shows the name instead.
    if (!info.ProjectLogo.isNull())
        imLogo->setPixmap(
            info.ProjectLogo.scaled(imLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    if (!info.ProjectIcon.isNull())
        imIcon->setPixmap(info.ProjectIcon.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    txVersion->setText(info.ProjectName() + u' ' + Translator->Text("Version") + u' ' + info.VersionString());
    txEMail->setText(info.SupportEMail);
    txUrl->setText(info.SupportHomepage);
    // With an empty ident the update row keeps its current visibility.
    if (!info.ProjectIdent.isEmpty())
        SetUpdateAddress(info.VersionCheckAddress());
}

void TwTolvaneAboutV2::SetUpdateAddress(const QString& address) {
    FUpdateAddress = address;
    // An empty address hides the row again.
    txUpdate->setVisible(!address.isEmpty());
    txCheckUpdate->setVisible(!address.isEmpty());
}
