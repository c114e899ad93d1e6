#include "tr_htmlview.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>

#include <cstring>
#include <memory>

namespace {

const QString kResourceScheme = QStringLiteral("res://");
// Where the pages' resources live inside the program (resources/pages.qrc).
const QString kResourceFolder = QStringLiteral(":/pages/");

// Backgrounds are tiled both ways by the rich-text engine. A strip that is
// meant to repeat only across the top is handed over lengthened downwards with
// its last row, so the tiles below the first never show.
QImage RepeatedAcross(const QImage& strip) {
    constexpr int kHeight = 2048;
    if (strip.height() >= kHeight)
        return strip;
    QImage tall = strip.convertToFormat(QImage::Format_RGB32).copy(0, 0, strip.width(), kHeight);
    const QImage source = strip.convertToFormat(QImage::Format_RGB32);
    const auto* lastRow = source.constScanLine(source.height() - 1);
    for (int y = source.height(); y < kHeight; ++y)
        std::memcpy(tall.scanLine(y), lastRow, source.bytesPerLine());
    return tall;
}

} // namespace

THtmlView::THtmlView(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("hvKeys"));
    // Links run program commands; the page itself never navigates.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    document()->setDefaultFont(font);
    // The page's body has no margins; the document must not add its own.
    document()->setDocumentMargin(0);
    // Pages are only ever replaced; no undo steps for the format touch-ups.
    document()->setUndoRedoEnabled(false);
    document()->setDefaultStyleSheet(QStringLiteral("pre { font-family: \"Courier New\", monospace; }"));
    connect(this, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { emit HotSpotClick(url.toString()); });
}

QString THtmlView::ResourceNameOf(const QString& reference) {
    if (!reference.startsWith(kResourceScheme, Qt::CaseInsensitive))
        return {};
    QString name = reference.mid(kResourceScheme.size());
    static const QRegularExpression suffix(QStringLiteral("[?#].*$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    name.remove(suffix);
    while (name.endsWith(u'/'))
        name.chop(1);
    return name.toUpper();
}

QByteArray THtmlView::ResourceData(const QString& resourceName) {
    // Only plain names: a reference must not reach other resources of the program.
    static const QRegularExpression plainName(QStringLiteral("^[A-Z0-9_]+$"));
    const QString name = resourceName.toUpper();
    if (!plainName.match(name).hasMatch())
        return {};
    QFile file(kResourceFolder + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString THtmlView::ExpandIncludes(const QString& html, const TIncludeHandler& handler) {
    static const QRegularExpression directive(QStringLiteral("<!--#(.*?)-->"),
                                              QRegularExpression::DotMatchesEverythingOption);
    QString result;
    result.reserve(html.size() * 2);
    qsizetype done = 0;
    for (auto it = directive.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(html).mid(done, match.capturedStart() - done);
        if (handler)
            result += handler(match.captured(1).trimmed());
        done = match.capturedEnd();
    }
    result += QStringView(html).mid(done);
    return result;
}

bool THtmlView::LoadPage(const QString& resourceName) {
    const QByteArray data = ResourceData(resourceName);
    if (data.isEmpty())
        return false;
    FPageName = resourceName.toUpper();
    setHtml(ExpandIncludes(QString::fromUtf8(data), FInclude));
    FollowStylesheet();
    clearHistory();
    return true;
}

void THtmlView::FollowStylesheet() {
    // Two habits of the rich-text engine that work against the stylesheet:
    // - headings are scaled by their level on top of any size a stylesheet
    //   gives them; where the stylesheet names a size, that size holds;
    // - a cell's background picture is passed on to its paragraphs and their
    //   text, which tile it again from their own top left; pictures stay on
    //   the cells (the stylesheet gives pictures to cells only). A block's own
    //   character format is left alone: at the start of a cell it is the
    //   cell's format.
    // One edit block: the page is laid out once for all changes, not once per change.
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        if (blockFormat.background().style() == Qt::TexturePattern) {
            blockFormat.clearBackground();
            cursor.setPosition(block.position());
            cursor.setBlockFormat(blockFormat);
        }
        const bool heading = blockFormat.headingLevel() > 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            bool changed = false;
            if (format.background().style() == Qt::TexturePattern) {
                format.clearBackground();
                changed = true;
            }
            if (heading && (format.hasProperty(QTextFormat::FontPointSize) ||
                            format.hasProperty(QTextFormat::FontPixelSize))) {
                format.clearProperty(QTextFormat::FontSizeAdjustment);
                changed = true;
            }
            if (!changed)
                continue;
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
    cursor.endEditBlock();
}

void THtmlView::ClearPage() {
    FPageName.clear();
    clear();
}

QVariant THtmlView::loadResource(int type, const QUrl& name) {
    const QString resource = ResourceNameOf(name.toString());
    if (resource.isEmpty())
        return QTextBrowser::loadResource(type, name);
    const QByteArray data = ResourceData(resource);
    if (type == QTextDocument::ImageResource) {
        // A missing picture shows as an empty image, not as a broken page.
        QImage image;
        image.loadFromData(data, "PNG");
        if (name.fragment() == u"repeat-x" && !image.isNull())
            return RepeatedAcross(image);
        return image;
    }
    if (data.isEmpty())
        return {};
    if (type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(data);
    return data;
}

void THtmlView::PrintPage(QPrinter& printer) {
    // Scale 1: the page is laid out in the view's own pixels and the whole
    // layout (text, pixel widths, pictures) is enlarged to the printer's
    // resolution, so the paper shows it the size the screen does.
    constexpr qreal kMarginCm = 2.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpiX = screen ? screen->logicalDotsPerInchX() : 96.0;
    const qreal dpiY = screen ? screen->logicalDotsPerInchY() : 96.0;
    printer.setFullPage(true);
    const QSizeF points = printer.pageLayout().fullRectPoints().size();
    const QSizeF paper(points.width() * dpiX / 72.0, points.height() * dpiY / 72.0);

    // The copy asks this view for its pictures.
    std::unique_ptr<QTextDocument> copy(document()->clone(this));
    const QMarginsF margins(kMarginCm / 2.54 * dpiX, kMarginCm / 2.54 * dpiY, kMarginCm / 2.54 * dpiX,
                            kMarginCm / 2.54 * dpiY);
    QTextFrameFormat root = copy->rootFrame()->frameFormat();
    root.setLeftMargin(margins.left());
    root.setRightMargin(margins.right());
    root.setTopMargin(margins.top());
    root.setBottomMargin(margins.bottom());
    copy->rootFrame()->setFrameFormat(root);
    copy->setPageSize(paper);

    QPainter painter(&printer);
    painter.scale(printer.logicalDpiX() / dpiX, printer.logicalDpiY() / dpiY);
    for (int page = 0; page < copy->pageCount(); ++page) {
        if (page > 0)
            printer.newPage();
        painter.save();
        painter.translate(0, -page * paper.height());
        // Cells broken across pages would paint their backgrounds into the
        // margins; each page shows only its body.
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(QPointF(0, page * paper.height()), paper).marginsRemoved(margins);
        painter.setClipRect(context.clip);
        copy->documentLayout()->draw(&painter, context);
        painter.restore();
    }
}
