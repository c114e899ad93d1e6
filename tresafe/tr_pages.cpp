#include "tr_pages.h"

#include "tr_document.h"

#include "tr_class.h"
#include "tl_ctrls.h"
#include "tr_codepage.h"
#include "tr_healthjob.h"
#include "tr_host.h"
#include "tr_htmlview.h"
#include "tr_otp.h"
#include "tr_text.h"

#include <QAction>
#include <QDate>
#include <QFileInfo>

namespace {

// Returned bare, without paragraph or line break, whatever paragraph class was asked for.
const QString kEmptyRecentList = QStringLiteral("(leere Liste)");
// TanListCounts ends this text with a break, TanListNames wraps it in a paragraph.
const QString kNoTanLists = QStringLiteral("Keine Listen definiert");


// Everything taken from a key file or a file name is text, never markup.
QString Escape(const QString& text) {
    // toHtmlEscaped leaves the apostrophe alone, so it becomes &#39; too and the text can stand
    // inside single-quoted attributes without ending them.
    return text.toHtmlEscaped().replace(u'\'', QStringLiteral("&#39;"));
}

QString EscapeWithBreaks(const QString& text) {
    // Escapes first, then turns line endings into <br>; CRLF is replaced before lone CR and LF so
    // "a\r\nb" gives one break, not two.
    QString html = Escape(text);
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    html.replace(u'\r', QStringLiteral("<br>"));
    html.replace(u'\n', QStringLiteral("<br>"));
    return html;
}

// The target goes in unescaped and the text as given HTML, which is why callers escape file values
// before passing them.
QString Link(const QString& target, const QString& text) {
    return QStringLiteral("<a href=\"action://%1\">%2</a>").arg(target, text);
}

// Only the class is escaped here; the content is inserted as HTML.
QString Paragraph(const QString& paraClass, const QString& content) {
    return QStringLiteral("<p class=\"%1\">%2</p>").arg(Escape(paraClass), content);
}

// Whole number after a link prefix, -1 when the rest is none.
int LinkNumber(const QString& rest) {
    // Trims before parsing, so surrounding spaces don't matter and "-1" from the all-keys link
    // parses as -1.
    bool ok = false;
    const int number = rest.trimmed().toInt(&ok);
    return ok ? number : -1;
}

} // namespace

// The health job is a child of this object and runs in the background; its Finished signal leads
// to HealthChecked, and link clicks in the view lead to HotSpotClick.
TStartPages::TStartPages(TMainHost& host, THtmlView& view, QObject* parent)
    : QObject(parent), FHost(host), FView(view), FHealth(new THealthJob(this)) {
    FHealth->SetBackground(true);
    connect(FHealth, &THealthJob::Finished, this, &TStartPages::HealthChecked);
    FView.SetIncludeHandler([this](const QString& name) { return IncludeText(name); });
    connect(&FView, &THtmlView::HotSpotClick, this, [this](const QString& target) { HotSpotClick(target); });
}

void TStartPages::ShowStartPage() {
    // Without an open document only the welcome page is shown; forgetting the format notice's file
    // means a file that got its notice is not told again when reopened.
    if (!FHost.Document().IsOpen()) {
        FFormatNoticeFile.clear();
        LoadPage(QStringLiteral("HT_HOME"));
        return;
    }
    // The focused node as it is: right after opening none is focused yet, and
    // that shows the keys overview rather than focusing "Willkommen".
    switch (FFocusedNode ? FFocusedNode() : nkNoFocus) {
    case nkTanListsRoot:
        LoadPage(QStringLiteral("HT_TANS"));
        break;
    case nkWelcome:
        LoadPage(QStringLiteral("HT_HOME"));
        break;
    // Any other node, and nkNoFocus when no source is set, gives the keys overview.
    default:
        LoadPage(QStringLiteral("HT_KEYS"));
        break;
    }
}

void TStartPages::LoadPage(const QString& name) {
    FView.LoadPage(name);
    // FNotice is cleared only after the welcome page has loaded, so a later load of that page no
    // longer includes it.
    if (name == u"HT_HOME")
        FNotice.clear();
}

void TStartPages::PrintKey(const TSecret& key, QPrinter& printer) {
    // SelectedKey returns FPrintKey while it is set, so the key fields of HT_KEY come from this
    // key rather than the list's selection; it is reset right after the load.
    FPrintKey = &key;
    LoadPage(QStringLiteral("HT_KEY"));
    FPrintKey = nullptr;
    FView.PrintPage(printer);
    // The page holds the key's password in the clear: keep it no longer than
    // the printing needs. Page 0 shows a start page again when it is next shown.
    FView.ClearPage();
}

QString TStartPages::ShortFileName(const QString& path) {
    // Paths under 26 characters stay whole; a 40-character path becomes its first 10 and last 16
    // characters around " ... ", 31 characters in all.
    if (path.size() < 26)
        return path;
    return path.left(10) + QStringLiteral(" ... ") + path.right(16);
}

QString TStartPages::IncludeText(const QString& name) {
    // Matching uses the lowercased name, so directives ignore case, but the paragraph class is cut
    // from the name as written and keeps its case.
    const QString lower = name.toLower();
    const bool open = FHost.Document().IsOpen();
    // A class name follows these prefixes as written in the template.
    const auto paraClass = [&name] { return name.mid(11); };

    if (lower == u"mrulist")
        return RecentFileList({});
    // Each "...para" prefix is 11 characters long, so mid(11) leaves the class:
    // "MruListParaIndent" gives "Indent". A present optional means paragraphs even when the class
    // is empty.
    if (lower.startsWith(u"mrulistpara"))
        return RecentFileList(paraClass());
    // Lists read from the key file give nothing while no document is open; recent files and the
    // file name are shown either way.
    if (lower == u"catlist")
        return open ? CategoryList({}) : QString();
    if (lower.startsWith(u"catlistpara"))
        return open ? CategoryList(paraClass()) : QString();
    if (lower == u"tanlistlist")
        return open ? TanListCounts({}) : QString();
    if (lower.startsWith(u"tanlistpara"))
        return open ? TanListCounts(paraClass()) : QString();
    if (lower == u"tanlistactionlist")
        return open ? TanListNames() : QString();
    if (lower == u"filename")
        return DocumentName(true);
    if (lower == u"filenameonly")
        return DocumentName(false);
    // Every name starting with key_ goes to KeyField, which returns nothing for the ones it does
    // not know.
    if (lower.startsWith(u"key_"))
        return KeyField(lower);
    if (lower == u"program_version")
        return Escape(FHost.ProgramVersion());
    // The notice shows only on a page loaded with no document open, bold in an indented paragraph;
    // FNotice is escaped since it is plain text.
    if (lower == u"timeoutnotice")
        return FNotice.isEmpty() || open ? QString()
                                         : Paragraph(QStringLiteral("indent"),
                                                     QStringLiteral("<b>") + Escape(FNotice) + QStringLiteral("</b>"));
    if (lower == u"passwordhealth")
        return open ? HealthLine() : QString();
    if (lower == u"formatnotice")
        return open ? FormatNotice() : QString();
    // Unknown directives expand to nothing.
    return {};
}

QString TStartPages::HealthLine() {
    const int count = FHealthCount;
    // Reading the count uses it up: the next load starts a new check, so each load of the keys
    // page reflects the current keys.
    FHealthCount = -1;
    if (count < 0) {
        // While the count is unknown, the background check starts with today's day number and the
        // line is left out; HealthChecked fills it in by reloading the page.
        FHealth->Start(FHost.Keys(), DateToDayNumber(QDate::currentDate()));
        return {};
    }
    if (count == 0)
        return {};
    // Singular and plural wording differ; the text already holds HTML entities, so it is not
    // escaped.
    const QString text = count == 1
                             ? QStringLiteral("1 Passwort ist schwach oder mehrfach verwendet &ndash; pr&uuml;fen")
                             : QStringLiteral("%1 Passw&ouml;rter sind schwach oder mehrfach verwendet &ndash; "
                                              "pr&uuml;fen")
                                   .arg(count);
    // The link's action CHECKPASSWORDS runs acCheckPasswords through RunAction.
    return Paragraph(QStringLiteral("indent"), Link(QStringLiteral("CHECKPASSWORDS"), text));
}

QString TStartPages::FormatNotice() {
    const QString file = FHost.Document().FileName();
    // Nothing for an unsaved document or one not stored in the classic format.
    if (file.isEmpty() || !FHost.Document().IsClassicOnDisk())
        return {};
    // The first load for a file records it and makes it the one that keeps the notice; reloads
    // while it stays open show the notice again, but a file told before that is no longer the
    // current one gets nothing.
    if (file != FFormatNoticeFile) {
        if (FToldFormat.contains(file))
            return {};
        FToldFormat.insert(file);
        FFormatNoticeFile = file;
    }
    return Paragraph(QStringLiteral("indent"),
                     QStringLiteral("Diese Datei hat das &auml;ltere Format und ist <b>nicht</b> durch ihr "
                                    "Masterpasswort gesch&uuml;tzt: Jeder mit dem Programm kann sie lesen."));
}

void TStartPages::HealthChecked() {
    const THealthCheck* check = FHealth->Result();
    // Only the page that asked shows the line; another page drops it.
    if (!check || FView.PageName() != u"HT_KEYS" || !FHost.Document().IsOpen())
        return;
    // Zero listed keys means no line, so the page is not reloaded.
    const int count = check->ListedKeys();
    if (count == 0)
        return;
    // The count is set only for the reload, where HealthLine reads it and sets it back to -1;
    // resetting here covers a page that never asks for the line.
    FHealthCount = count;
    LoadPage(QStringLiteral("HT_KEYS"));
    FHealthCount = -1;
}

QString TStartPages::RecentFileList(const std::optional<QString>& paraClass) const {
    const QStringList files = FHost.RecentFiles();
    // An empty list gives the fixed text in any form.
    if (files.isEmpty())
        return kEmptyRecentList;
    QStringList links;
    // Link numbers are positions in the host's list, which the MRU branch of RunAction passes to
    // OpenRecentFile.
    for (int i = 0; i < files.size(); ++i) {
        const QString link = Link(QStringLiteral("MRU%1").arg(i), Escape(ShortFileName(files[i])));
        links << (!paraClass ? link : Paragraph(*paraClass, link));
    }
    // Lines are joined by <br> with none after the last; paragraphs need no separator.
    return links.join(!paraClass ? QStringLiteral("<br>") : QString());
}

QString TStartPages::CategoryList(const std::optional<QString>& paraClass) const {
    const TSecretList& keys = FHost.Keys();
    const std::array<int, 256> counts = keys.CountPerCategory();
    QString html;
    // Category -1 stands for all keys and takes the total count instead of an array entry.
    const auto add = [&](int category, const QString& caption) {
        const int count = category < 0 ? keys.Count() : counts[static_cast<std::size_t>(category)];
        const QString link = Link(QStringLiteral("CAT%1").arg(category),
                                  QStringLiteral("%1 (%2)").arg(caption, QString::number(count)));
        html += !paraClass ? link + QStringLiteral("<br>") : Paragraph(*paraClass, link);
    };
    add(-1, QStringLiteral("Alle"));
    const auto& names = keys.Categories();
    // Category names are stored from number 1 on: names[0] is category 1, and category 0 follows
    // last with its own caption.
    for (int n = 1; n <= static_cast<int>(names.size()); ++n)
        add(n, Escape(FromAnsi(names[n - 1])));
    add(0, QStringLiteral("Nicht abgelegt"));
    return html;
}

QString TStartPages::TanListCounts(const std::optional<QString>& paraClass) const {
    const TTanListList& lists = FHost.Keys().TanLists();
    // With no lists the fixed text is returned as a line even when a paragraph class was given.
    if (lists.Count() == 0)
        return kNoTanLists + QStringLiteral("<br>");
    QString html;
    for (int j = 0; j < lists.Count(); ++j) {
        const TTanList* list = lists.Items(j);
        const QString name = Escape(FromAnsi(list->Name()));
        // Lines show the total code count, paragraphs how many of them are unused, e.g. "Bank (3
        // von 50)".
        if (!paraClass) {
            html += Link(QStringLiteral("TANLIST%1").arg(j),
                         QStringLiteral("%1 (%2)").arg(name, QString::number(list->Count()))) +
                    QStringLiteral("<br>");
        } else {
            const QString counts =
                QStringLiteral("%1 (%2 von %3)")
                    .arg(name, QString::number(list->UnusedCount()), QString::number(list->Count()));
            html += Paragraph(*paraClass, Link(QStringLiteral("TANLIST%1").arg(j), counts));
        }
        // A list that is running out gets its warning right after its own entry, in the same line
        // or paragraph form.
        const QString warning = CodesRunningOut(*list);
        if (!warning.isEmpty())
            html += !paraClass ? warning + QStringLiteral("<br>") : Paragraph(*paraClass, warning);
    }
    return html;
}

QString CodesRunningOut(const TTanList& list) {
    // Only recovery code lists are checked, and a list with no codes at all gets no warning.
    if (!list.RecoveryCodes || list.Count() == 0)
        return {};
    const int left = list.UnusedCount();
    // Three or more unused codes need no warning; 0, 1 and 2 each get their own text.
    if (left > 2)
        return {};
    const QString text = left == 0   ? QStringLiteral("Keine Codes mehr &uuml;brig")
                         : left == 1 ? QStringLiteral("Nur noch 1 Code &uuml;brig")
                                     : QStringLiteral("Nur noch 2 Codes &uuml;brig");
    return QStringLiteral("<b>") + text + QStringLiteral(" &mdash; neue Codes beim Dienst anfordern</b>");
}

QString TStartPages::TanListNames() const {
    const TTanListList& lists = FHost.Keys().TanLists();
    // The names sit in one paragraph, each followed by <br>.
    if (lists.Count() == 0)
        return QStringLiteral("<p>") + kNoTanLists + QStringLiteral("</p>");
    QString html = QStringLiteral("<p>");
    for (int j = 0; j < lists.Count(); ++j)
        html += Link(QStringLiteral("TANLIST%1").arg(j), Escape(FromAnsi(lists.Items(j)->Name()))) +
                QStringLiteral("<br>");
    return html + QStringLiteral("</p>");
}

QString TStartPages::DocumentName(bool withFolder) const {
    const QString fileName = FHost.Document().FileName();
    // Without a file name the text depends only on whether the key list has a master password.
    if (fileName.isEmpty())
        return !FHost.Keys().HasMasterPassword() ? QStringLiteral("keine") : QStringLiteral("neue Datei");
    // With withFolder false only the last path component is shown.
    return Escape(withFolder ? fileName : QFileInfo(fileName).fileName());
}

const TSecret* TStartPages::SelectedKey() {
    // The print key wins over the list's selection while PrintKey loads its page.
    if (FPrintKey)
        return FPrintKey;
    const int index = FSelectedKey ? FSelectedKey() : -1;
    // An index outside the key list, or -1 when no source is set, gives no key.
    if (index < 0 || index >= FHost.Keys().Count())
        return nullptr;
    return FHost.Keys().Items(index);
}

QString TStartPages::KeyField(const QString& name) {
    // Each field name picks a TSecret getter returning AnsiString, converted by FromAnsi below.
    AnsiString (TSecret::*getter)() const = nullptr;
    if (name == u"key_name")
        getter = &TSecret::Description;
    else if (name == u"key_login")
        getter = &TSecret::Login;
    else if (name == u"key_password")
        getter = &TSecret::Password;
    else if (name == u"key_reference")
        getter = &TSecret::Reference;
    else if (name == u"key_url")
        getter = &TSecret::URL;
    else if (name == u"key_remarks")
        getter = &TSecret::Remarks;
    else
        return {};
    // Unknown names have returned before the key is looked up; no key gives an empty field.
    const TSecret* key = SelectedKey();
    if (!key)
        return {};
    // The print page shows that a one-time code is set up, never its secret.
    if (getter == &TSecret::Remarks)
        return EscapeWithBreaks(FromAnsi(OtpRemarksForDisplay(key->Remarks())));
    // Line breaks in a field become <br>.
    return EscapeWithBreaks(FromAnsi((key->*getter)()));
}

bool TStartPages::HotSpotClick(const QString& target) {
    static const QString resScheme = QStringLiteral("res://");
    static const QString actionScheme = QStringLiteral("action://");
    if (target.startsWith(resScheme, Qt::CaseInsensitive)) {
        LoadPage(target.mid(resScheme.size()).toUpper());
        return true;
    }
    if (target.startsWith(actionScheme, Qt::CaseInsensitive)) {
        RunAction(target.mid(actionScheme.size()).toUpper());
        return true;
    }
    // Other targets are left to the caller.
    return false;
}

void TStartPages::RunAction(const QString& action) {
    // Actions that match no branch do nothing.
    if (action == u"OPENFILE") {
        RunLinkCommand(QStringLiteral("acOpenFile"));
    } else if (action == u"NEWFILE") {
        RunLinkCommand(QStringLiteral("acNewFile"));
    } else if (action == u"ABOUT") {
        RunLinkCommand(QStringLiteral("acHelpAbout"));
    } else if (action == u"HOMEPAGE") {
        RunLinkCommand(QStringLiteral("acHelpHomepage"));
    } else if (action == u"CHECKVERSION") {
        RunLinkCommand(QStringLiteral("acHelpCheckUpdates"));
    } else if (action.startsWith(u"MRU")) {
        // Only the single character after MRU is read, e.g. "MRU3" gives entry 3; a missing or
        // non-digit character counts as entry 0.
        const QChar digit = action.size() > 3 ? action[3] : QChar();
        const int entry = (digit >= u'0' && digit <= u'9') ? digit.unicode() - u'0' : 0;
        // An entry past the end of the host's list throws EListError instead of opening anything.
        if (entry >= FHost.RecentFiles().size())
            throw EListError("Der Eintrag " + std::to_string(entry) +
                             " steht nicht in der Liste der zuletzt benutzten Dateien.");
        FHost.OpenRecentFile(entry);
    } else if (action.startsWith(u"CAT")) {
        // The number goes out as parsed: -1 from the all-keys link, 0 from the last entry of the
        // category list.
        emit CategoryLinkClicked(LinkNumber(action.mid(3)));
    } else if (action.startsWith(u"TANLIST")) {
        emit TanListLinkClicked(LinkNumber(action.mid(7)));
    } else if (action == u"CLEARMRULIST") {
        FHost.ClearRecentFiles();
    } else if (action == u"NEWKEY") {
        RunLinkCommand(QStringLiteral("acNewKey"));
    } else if (action == u"NEWCATEGORY") {
        RunLinkCommand(QStringLiteral("acNewCategory"));
    } else if (action == u"NEWTANLIST") {
        RunLinkCommand(QStringLiteral("acNewTanList"));
    } else if (action == u"CHANGEMASTERPASSWORD") {
        // Only while the command is enabled, like its menu item.
        FHost.RunCommand(QStringLiteral("acMasterpassword"));
    } else if (action == u"IMPORTLIST") {
        RunLinkCommand(QStringLiteral("acImportFile"));
    } else if (action == u"EXPORTLIST") {
        RunLinkCommand(QStringLiteral("acExportFile"));
    } else if (action == u"GETNEXTTAN") {
        RunLinkCommand(QStringLiteral("acGetNextTan"));
    } else if (action == u"CHECKPASSWORDS") {
        RunLinkCommand(QStringLiteral("acCheckPasswords"));
    }
}

void TStartPages::RunLinkCommand(const QString& name) {
    // When the host ran the command nothing is left to do; in read-only mode a command it did not
    // run stays unrun.
    if (FHost.RunCommand(name) || FHost.Document().IsReadOnly())
        return;
    // Emitting triggered directly reaches the action's connected slots even while the action is
    // disabled, with its current check state as argument.
    if (QAction* command = FHost.Action(name))
        emit command->triggered(command->isChecked());
}
