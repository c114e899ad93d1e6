/*
 * Reads the program's version resource and holds the project information the about dialogs show.
 * It also provides what those dialogs share: the clickable link label, dialog placement and the
 * https prefix for addresses. TtvVersionInfo turns a key-to-text resource, by default the one
 * built from the TR_ macros, into string fields and splits the file version into its numbers.
 * TTvProjectInfo::Loaded or LoadedFrom copies those numbers and the product name into the project
 * fields. ShowAboutDialog then builds the style chosen by AboutDialogStyle, has it Fill itself
 * from this object and runs it modally.
 */
#include "tl_about.h"

#include "tl_abou1.h"
#include "tl_abou2.h"
#include "tl_abou3.h"
#include "tl_msgbx.h"
#include "tl_utils.h"
#include "tr_version.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <memory>

namespace {
// Same order as the strings array in ReadVersionInfo, which pairs the two by index; reordering one
// needs the other reordered too.
const char* const kVersionKeys[] = {"CompanyName",    "FileDescription", "FileVersion",      "InternalName",
                                    "LegalCopyright", "LegalTradeMarks", "OriginalFilename", "ProductName",
                                    "ProductVersion", "Comments"};

// Cuts the text before the first separator off the rest. Without a separator
// the part is empty and the rest stays as it was.
QString TakePart(QString& rest, QChar separator) {
    const qsizetype at = rest.indexOf(separator);
    if (at < 0)
        return {};
    const QString part = rest.left(at);
    rest = rest.mid(at + 1);
    return part;
}

void SetFromText(unsigned short& target, const QString& text) {
    bool ok = false;
    // Text that is not a decimal number from 0 to 65535 leaves the target at its previous value,
    // so "70000" or "abc" change nothing.
    const int value = text.toInt(&ok, 10);
    if (ok && value >= 0 && value <= 0xFFFF)
        target = static_cast<unsigned short>(value);
}

QString TwoDigits(unsigned short value) {
    // 5 gives "05", 12 gives "12".
    return value < 10 ? u'0' + QString::number(value) : QString::number(value);
}
} // namespace

TtvVersionResource ProgramVersionResource() {
    return {
        {QStringLiteral("CompanyName"), QString::fromUtf8(TR_COMPANY_NAME)},
        {QStringLiteral("FileDescription"), QString::fromUtf8(TR_FILE_DESCRIPTION)},
        {QStringLiteral("FileVersion"), QString::fromUtf8(TR_FILE_VERSION)},
        {QStringLiteral("InternalName"), QString::fromUtf8(TR_INTERNAL_NAME)},
        {QStringLiteral("LegalCopyright"), QString::fromUtf8(TR_LEGAL_COPYRIGHT)},
        {QStringLiteral("LegalTradeMarks"), QString::fromUtf8(TR_LEGAL_TRADEMARKS)},
        {QStringLiteral("OriginalFilename"), QString::fromUtf8(TR_ORIGINAL_FILENAME)},
        {QStringLiteral("ProductName"), QString::fromUtf8(TR_PRODUCT_NAME)},
        {QStringLiteral("ProductVersion"), QString::fromUtf8(TR_PRODUCT_VERSION)},
        {QStringLiteral("Comments"), QString::fromUtf8(TR_COMMENTS)},
    };
}

TtvVersionInfo::TtvVersionInfo(QObject* owner) : TtvVersionInfo(ProgramVersionResource(), owner) {}

TtvVersionInfo::TtvVersionInfo(const std::optional<TtvVersionResource>& resource, QObject* owner)
    : QObject(owner) {
    ReadVersionInfo(resource);
}

void TtvVersionInfo::ReadVersionInfo(const std::optional<TtvVersionResource>& resource) {
    QString* const strings[] = {&FCompanyName,    &FFileDescription, &FFileVersion,      &FInternalname,
                                &FLegalCopyright, &FLegalTradeMarks, &FOriginalFilename, &FProductName,
                                &FProductVersion, &FComments};
    QString* const parts[] = {&FMajorVersion, &FMinorVersion, &FRelease, &FBuild};
    const QString na = QString::fromLatin1(kInfoNotAvailable);
    // No resource, or an empty one, fills every field with the not-available text.
    if (!resource || resource->isEmpty()) {
        for (QString* s : strings)
            *s = na;
        for (QString* s : parts)
            *s = na;
        return;
    }
    for (size_t i = 0; i < std::size(kVersionKeys); ++i)
        *strings[i] = resource->value(QLatin1String(kVersionKeys[i]));

    // A dot wins over a comma; a version with neither leaves all four number fields not available.
    const QChar separator =
        FFileVersion.contains(u'.') ? u'.' : (FFileVersion.contains(u',') ? u',' : QChar());
    if (separator.isNull()) {
        for (QString* s : parts)
            *s = na;
        return;
    }
    const qsizetype first = FFileVersion.indexOf(separator);
    FMajorVersion = FFileVersion.left(first);
    QString rest = FFileVersion.mid(first + 1);
    FMinorVersion = TakePart(rest, separator);
    FRelease = TakePart(rest, separator);
    FBuild = rest;
}

// ---------------------------------------------------------------------------

TTvProjectInfo::TTvProjectInfo(QObject* owner) : QObject(owner) {}

void TTvProjectInfo::SetProjectName(const QString& name) {
    // Setting the same name again is a no-op, so MessageBoxCaption keeps any value set since.
    if (name == FProjectName)
        return;
    FProjectName = name;
    MessageBoxCaption = name;
}

void TTvProjectInfo::Loaded() {
    if (UseVersionInfo) {
        // A default TtvVersionInfo reads the program's built-in resource.
        TtvVersionInfo info;
        LoadedFrom(info);
    } else {
        MessageBoxCaption = FProjectName;
    }
}

void TTvProjectInfo::LoadedFrom(const TtvVersionInfo& info) {
    if (UseVersionInfo) {
        SetFromText(VersionMajor, info.MajorVersion());
        SetFromText(VersionMinor, info.MinorVersion());
        // The third part of the file version, not the fourth.
        SetFromText(VersionBuild, info.Release());
        // An empty product name keeps the current project name.
        if (!info.ProductName().isEmpty())
            SetProjectName(info.ProductName());
    }
    // The caption is reset to the project name whether or not version info is used.
    MessageBoxCaption = FProjectName;
}

QString TTvProjectInfo::VersionString() const {
    // With major 2 and minor 5: final build 3 gives "2.05.3", final build 0 "2.05", beta build 3
    // "2.05.3 beta", release candidate build 2 "2.05 RC2", release candidate build 0 "2.05 RC".
    QString text = QString::number(VersionMajor) + u'.' + TwoDigits(VersionMinor);
    const QString build = QString::number(VersionBuild);
    switch (VersionRelease) {
    case rtFinalRelease:
        if (VersionBuild != 0)
            text += u'.' + build;
        break;
    case rtAlphaRelease:
    case rtBetaRelease: {
        const QString word =
            VersionRelease == rtAlphaRelease ? QStringLiteral(" alpha") : QStringLiteral(" beta");
        if (VersionBuild != 0)
            text += u'.' + build;
        text += word;
        break;
    }
    case rtReleaseCandidate:
        text += QStringLiteral(" RC");
        if (VersionBuild != 0)
            text += build;
        break;
    }
    return text;
}

QString TTvProjectInfo::VersionCheckAddress() const {
    // Only major and minor go into the address, so builds of one minor version share it; the
    // scheme is added by callers through WebAddress.
    return ProjectHomepage + QStringLiteral("/vercheck.php?product=") + ProjectIdent +
           QStringLiteral("&version=") + QString::number(VersionMajor) + u'.' + TwoDigits(VersionMinor);
}

QWidget* TTvProjectInfo::DialogOwner() const {
    // A widget parent becomes the dialog owner; any other parent, or none, falls back to the
    // application main form.
    if (auto* widget = qobject_cast<QWidget*>(parent()))
        return widget;
    return ApplicationMainForm();
}

void TTvProjectInfo::ShowAboutDialog() {
    QWidget* owner = DialogOwner();
    // The unique_ptr deletes the dialog once exec returns.
    std::unique_ptr<QDialog> dialog;
    switch (AboutDialogStyle) {
    case adVersion1: {
        auto about = std::make_unique<TwTolvaneAbout>(owner);
        about->Fill(*this);
        dialog = std::move(about);
        break;
    }
    case adVersion2: {
        auto about = std::make_unique<TwTolvaneAboutV2>(owner);
        about->Fill(*this);
        dialog = std::move(about);
        break;
    }
    // Every style value other than the first two gets style 3.
    default: {
        auto about = std::make_unique<TwTolvaneAboutV3>(owner);
        about->Fill(*this);
        dialog = std::move(about);
        break;
    }
    }
    dialog->exec();
}

void TTvProjectInfo::OpenHomepage() {
    OpenUrl(WebAddress(ProjectHomepage));
}

void TTvProjectInfo::OpenVersionCheck() {
    OpenUrl(WebAddress(VersionCheckAddress()));
}

// ---------------------------------------------------------------------------

TtvLinkLabel::TtvLinkLabel(QWidget* parent) : QLabel(parent) {
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(blue);
    setCursor(Qt::PointingHandCursor);
}

void TtvLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // The click fires only if the left button is released over the label, so dragging off it
    // before releasing cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}

void PlaceAboutDialog(QWidget* dialog, QWidget* owner) {
    // Without an owner the work area is taken for the dialog itself.
    const QRect area = DesktopWorkArea(owner ? owner : dialog);
    QPoint topLeft;
    // A top-level owner offsets from its frame's corner, a child widget from its own corner mapped
    // to screen coordinates; without an owner the dialog is centred in the work area.
    if (owner && owner->isWindow())
        topLeft = owner->frameGeometry().topLeft() + QPoint(50, 50);
    else if (owner)
        topLeft = owner->mapToGlobal(QPoint(50, 50));
    else
        topLeft = area.center() - QPoint(dialog->width() / 2, dialog->height() / 2);
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    // Only the bottom and right edges are pulled in, to 50 pixels inside the work area: with a
    // right edge at 1920 and a 440-wide dialog at x 1500, x becomes 1920 - 440 - 50 = 1430.
    if (topLeft.y() + dialog->height() > bottom - 50)
        topLeft.setY(bottom - dialog->height() - 50);
    if (topLeft.x() + dialog->width() > right - 50)
        topLeft.setX(right - dialog->width() - 50);
    dialog->move(topLeft);
}

QString WebAddress(const QString& addressWithoutScheme) {
    return QStringLiteral("https://") + addressWithoutScheme;
}
