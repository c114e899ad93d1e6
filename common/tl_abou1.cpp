/*
 * Builds the fixed-size about dialog of style 1 and fills it from a TTvProjectInfo. The
 * constructor lays every child out at absolute pixel positions inside 339 by 255, wires Ok to
 * accept and the two link labels to OpenUrl, and registers the window title with the translator.
 * Fill then writes the project's name, logo, version and support addresses into those labels. The
 * link handlers read the label texts at click time, so they open whatever Fill last wrote there.
 */
#include "tl_abou1.h"

#include "tl_about.h"
#include "tl_lang.h"
#include "tl_utils.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {
// Each entry is a key followed by its text in two languages; the translator and Fill look texts up
// by the key.
const TtvTextEntry kTexts[] = {
    {"Caption", "Programminformation", "Program information"},
    {"About", "Info über", "About"},
    {"Version", "Version", "Version"},
};
} // namespace

TwTolvaneAbout::TwTolvaneAbout(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TwTolvaneAbout"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Every child geometry below is computed against this size, so changing it means moving them
    // too.
    setFixedSize(339, 255);
    setFont(DialogFont());

    auto* band = new QWidget(this);
    band->setGeometry(0, 0, 339, 81);
    band->setAutoFillBackground(true);
    QPalette white = band->palette();
    white.setColor(QPalette::Window, Qt::white);
    band->setPalette(white);
    imLogo = new QLabel(band);
    imLogo->setGeometry(8, 8, 323, 65);
    imLogo->setAlignment(Qt::AlignCenter);

    imAppIcon = new QLabel(this);
    imAppIcon->setGeometry(16, 97, 32, 32);
    // Without an application window icon the label simply stays empty.
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        imAppIcon->setPixmap(icon.pixmap(32, 32));

    txVersion = new QLabel(this);
    txVersion->setGeometry(64, 97, 260, 17);
    QFont bold = txVersion->font();
    bold.setBold(true);
    txVersion->setFont(bold);
    auto* mailLabel = new QLabel(QStringLiteral("E-Mail:"), this);
    mailLabel->setGeometry(64, 137, 80, 17);
    txEMail = new TtvLinkLabel(this);
    txEMail->setObjectName(QStringLiteral("txEMail"));
    txEMail->setGeometry(144, 137, 180, 17);
    auto* urlLabel = new QLabel(QStringLiteral("Homepage:"), this);
    urlLabel->setGeometry(64, 159, 80, 17);
    txUrl = new TtvLinkLabel(this);
    txUrl->setObjectName(QStringLiteral("txUrl"));
    txUrl->setGeometry(144, 159, 180, 17);

    btOk = new QPushButton(QStringLiteral("Ok"), this);
    // 339 - 75 - 8 = 256 leaves an 8-pixel right margin; y 222 plus the 25-pixel height leaves 8
    // pixels at the bottom.
    btOk->setGeometry(339 - 75 - 8, 255 - 33, 75, 25);
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(txEMail, &TtvLinkLabel::Clicked, this,
            [this] { OpenUrl(QStringLiteral("mailto:") + txEMail->text()); });
    connect(txUrl, &TtvLinkLabel::Clicked, this, [this] { OpenUrl(WebAddress(txUrl->text())); });

    Translator = new TtvTranslator(this, kTexts);
    Translator->AddCaption(this, "windowTitle", "Caption");
    Translator->Loaded();
    // Placement comes last because it reads the dialog's final width and height.
    PlaceAboutDialog(this, owner);
}

void TwTolvaneAbout::Fill(const TTvProjectInfo& info) {
    // With an empty name the translated caption registered in the constructor stays as the title.
    if (!info.ProjectName().isEmpty())
        setWindowTitle(Translator->Text("About") + u' ' + info.ProjectName());
    if (!info.ProjectLogo.isNull())
        imLogo->setPixmap(
            info.ProjectLogo.scaled(imLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        imLogo->setText(info.ProjectName());
    txVersion->setText(info.ProjectName() + u' ' + Translator->Text("Version") + u' ' + info.VersionString());
    txEMail->setText(info.SupportEMail);
    txUrl->setText(info.SupportHomepage);
}
