/*
 * Builds the fixed-size about dialog of style 3 with fixed, untranslated texts. paintEvent draws
 * the background in bands (a dark gradient header with an orange rule, a white body, a button
 * strip), and the layout constants it shares with the constructor keep each child inside its band.
 * The maker's word mark is two labels, a grey brand and an orange suffix, which Fill sizes and
 * places side by side. Fill also sets the version, picture and support links, and for projects
 * with an ident the update row, whose address FUpdateAddress holds for the link's click handler.
 */
#include "tl_abou3.h"

#include "tl_about.h"
#include "tl_msgbx_icons.h"
#include "tl_utils.h"
#include "tr_version.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

namespace {
// The body between header and strip takes the rest, 310 - 83 - 41 = 186 pixels; both the layout
// and paintEvent rely on these values.
constexpr int kWidth = 440;
constexpr int kHeight = 310;
constexpr int kHeaderHeight = 83;
constexpr int kStripHeight = 41;
const QColor kBrandGrey(0xCC, 0xCC, 0xCC);
const QColor kOrange(0xFF, 0xA6, 0x00);

QLabel* Label(QWidget* parent, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

TtvLinkLabel* Link(QWidget* parent, const QRect& geometry, const char* name) {
    auto* label = new TtvLinkLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

// The design picture of imIcon, shown when the project brings none.
QPixmap DesignIcon() {
    return MessageIcon(4).scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
} // namespace

TwTolvaneAboutV3::TwTolvaneAboutV3(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TwTolvaneAboutV3"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);
    setFont(DialogFont());
    setWindowTitle(QStringLiteral("Programminformation"));

    // Falls back to the second family when the first is not installed.
    const QString family = QFontDatabase::families().contains(QStringLiteral("Trebuchet MS"))
                               ? QStringLiteral("Trebuchet MS")
                               : QStringLiteral("Arial");
    QFont mark(family);
    mark.setBold(true);
    mark.setPixelSize(48);
    // An empty rectangle leaves both word-mark labels at zero size until Fill calls adjustSize and
    // moves them.
    txName1 = Label(this, QString::fromLatin1(kMakerBrand), QRect());
    txName1->setFont(mark);
    txName2 = Label(this, QStringLiteral("soft"), QRect());
    txName2->setFont(mark);
    QPalette grey = palette();
    grey.setColor(QPalette::WindowText, kBrandGrey);
    txName1->setPalette(grey);
    QPalette orange = palette();
    orange.setColor(QPalette::WindowText, kOrange);
    txName2->setPalette(orange);
    QFont version(family);
    version.setBold(true);
    version.setPixelSize(13);
    // y 58 puts the version line inside the 83-pixel header, below the word mark.
    txVersion = Label(this, QString(), QRect(16, 58, 300, 17));
    txVersion->setFont(version);
    txVersion->setPalette(orange);

    imIcon = Label(this, QString(), QRect(12, kHeaderHeight + 16, 128, 128));
    imIcon->setPixmap(DesignIcon());

    const int column = 148;
    const int value = 220;
    int y = kHeaderHeight + 20;
    txCopyright =
        Label(this, QString::fromUtf8(TR_LEGAL_COPYRIGHT), QRect(column, y, kWidth - column - 16, 17));
    y += 36;
    txEMailLabel = Label(this, QStringLiteral("E-Mail:"), QRect(column, y, value - column, 17));
    // 440 - 220 - 16 = 204 pixels wide, keeping 16 pixels free at the right edge.
    txEMail = Link(this, QRect(value, y, kWidth - value - 16, 17), "txEMail");
    y += 22;
    txUrlLabel = Label(this, QStringLiteral("Homepage:"), QRect(column, y, value - column, 17));
    txUrl = Link(this, QRect(value, y, kWidth - value - 16, 17), "txUrl");
    y += 22;
    txUpdate = Label(this, QStringLiteral("Update:"), QRect(column, y, value - column, 17));
    // The same margin as the links above; a long text goes on to a second line.
    txCheckUpdate = Link(this, QRect(value, y, kWidth - value - 16, 34), "txCheckUpdate");
    txCheckUpdate->setText(QStringLiteral("prüfen ob eine neuere Version vorliegt"));
    txCheckUpdate->setWordWrap(true);
    txCheckUpdate->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    txUpdate->hide();
    txCheckUpdate->hide();

    btOk = new QPushButton(QStringLiteral("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    // y = 310 - 41 + 8 = 277, so the 25-pixel button has 8 pixels above it in the strip and 8
    // below it.
    btOk->setGeometry(kWidth - 75 - 8, kHeight - kStripHeight + 8, 75, 25);
    btOk->setDefault(true);
    // Escape closes the dialog too (QDialog's reject), so Ok is also the cancel button.
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);

    connect(txEMail, &TtvLinkLabel::Clicked, this,
            [this] { OpenUrl(QStringLiteral("mailto:") + txEMail->text()); });
    connect(txUrl, &TtvLinkLabel::Clicked, this, [this] { OpenUrl(WebAddress(txUrl->text())); });
    connect(txCheckUpdate, &TtvLinkLabel::Clicked, this, [this] {
        if (!FUpdateAddress.isEmpty())
            OpenUrl(WebAddress(FUpdateAddress));
    });

    PlaceAboutDialog(this, owner);
}

void TwTolvaneAboutV3::Fill(const TTvProjectInfo& info) {
    const QString name = info.ProjectName();
    if (!name.isEmpty()) {
        setWindowTitle(QStringLiteral("Info über ") + name);
        const QString brand = QString::fromLatin1(kMakerBrand);
        // A name made of the brand followed by "Foo" shows "Foo" in orange; a name without the
        // brand as its exact prefix leaves the default suffix.
        if (name.startsWith(brand, Qt::CaseSensitive))
            txName2->setText(name.mid(brand.size()));
    }
    // Sizing runs even with an empty name, so the word mark always gets its size and place, with
    // txName2 starting where txName1 ends.
    txName1->adjustSize();
    txName2->adjustSize();
    txName1->move(12, 0);
    txName2->move(txName1->x() + txName1->width(), 0);
    txVersion->setText(QStringLiteral("Version ") + info.VersionString());
    if (!info.ProjectIcon.isNull())
        imIcon->setPixmap(info.ProjectIcon.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    txEMail->setText(info.SupportEMail);
    txUrl->setText(info.SupportHomepage);
    // An empty ident leaves the update row as it is.
    if (!info.ProjectIdent.isEmpty())
        SetUpdateAddress(info.VersionCheckAddress());
}

void TwTolvaneAboutV3::SetUpdateAddress(const QString& address) {
    FUpdateAddress = address;
    txUpdate->setVisible(!address.isEmpty());
    txCheckUpdate->setVisible(!address.isEmpty());
}

void TwTolvaneAboutV3::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The gradient runs downward from a lighter to a darker grey across the header height.
    QLinearGradient header(0, 0, 0, kHeaderHeight);
    header.setColorAt(0, QColor(0x5A, 0x5A, 0x5A));
    header.setColorAt(1, QColor(0x1E, 0x1E, 0x1E));
    painter.fillRect(0, 0, kWidth, kHeaderHeight, header);
    // The orange rule covers the header's last 4 pixels, painted over the gradient.
    painter.fillRect(0, kHeaderHeight - 4, kWidth, 4, kOrange);
    painter.fillRect(0, kHeaderHeight, kWidth, kHeight - kHeaderHeight - kStripHeight, Qt::white);
    // The labels paint no background of their own, so these fills show behind them.
    painter.fillRect(0, kHeight - kStripHeight, kWidth, kStripHeight, palette().window());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, kHeight - kStripHeight, kWidth, kHeight - kStripHeight);
}
