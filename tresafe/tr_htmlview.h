// The HTML view of the start pages (hvKeys). It shows pages built from the
// program's own templates: before a template is loaded its include directives
// ("<!--#name -->") are replaced by the texts an include handler supplies, and
// "res://NAME" references (stylesheet, pictures) are answered from the
// program's resources. The view follows no link by itself; every click is
// reported through HotSpotClick.
#pragma once

#include <QTextBrowser>

#include <functional>

class QPrinter;

class THtmlView : public QTextBrowser {
    Q_OBJECT
public:
    // Directive name as written in the template -> text put in its place.
    using TIncludeHandler = std::function<QString(const QString& name)>;

    explicit THtmlView(QWidget* parent = nullptr);

    void SetIncludeHandler(TIncludeHandler handler) { FInclude = std::move(handler); }

    // Loads the template resource of that name (e.g. "HT_HOME"). A name that
    // names no template leaves the current page in place and returns false.
    bool LoadPage(const QString& resourceName);
    // Name of the last loaded template, empty before the first and after ClearPage.
    QString PageName() const { return FPageName; }
    // Empties the view.
    void ClearPage();

    // Prints the loaded page, all pages, 2 cm margins on every side, scale 1.
    void PrintPage(QPrinter& printer);

    // Replaces every include directive of a template through the handler.
    static QString ExpandIncludes(const QString& html, const TIncludeHandler& handler);
    // The bytes of a program resource by its name ("CSS_STYLES4"), or an
    // empty array when there is none.
    static QByteArray ResourceData(const QString& resourceName);
    // The resource name of a "res://" reference, or an empty text for others.
    static QString ResourceNameOf(const QString& reference);

signals:
    // A link was clicked or activated from the keyboard.
    void HotSpotClick(const QString& target);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void FollowStylesheet();

    TIncludeHandler FInclude;
    QString FPageName;
};
