// The start pages: include directives, link actions, page choice, rendering
// with the program's resources and printing a key.
#include "tr_class.h"
#include "tr_codepage.h"
#include "tr_document.h"
#include "tr_host.h"
#include "tr_htmlview.h"
#include "tr_pages.h"

#include <QAction>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <map>
#include <memory>

namespace {

// Converts a UTF-8 string to the program's AnsiString through Utf8ToAnsi and dereferences the
// result, so the test data can be written as QString literals.
AnsiString Ansi(const QString& text) {
    return *Utf8ToAnsi(text.toStdString());
}

// Each of these names becomes one QAction in the fake host, so a link that triggers a command
// shows up by its name in Calls.
const QStringList kCommandNames = {"acOpenFile",         "acNewFile",    "acHelpAbout",   "acHelpHomepage",
                                   "acHelpCheckUpdates", "acNewKey",     "acNewCategory", "acNewTanList",
                                   "acMasterpassword",   "acImportFile", "acExportFile",  "acGetNextTan",
                                   "acCheckPasswords"};

// The window as the pages see it; records every call the pages make.
class TPagesHost : public TMainHost {
public:
    // Builds one action per command name and connects its triggered signal to append that name to
    // Calls; the tests then compare Calls with the single command a link should run.
    TPagesHost() {
        for (const QString& name : kCommandNames) {
            auto action = std::make_unique<QAction>(name);
            QObject::connect(action.get(), &QAction::triggered, [this, name] { Calls << name; });
            FActions[name] = std::move(action);
        }
    }

    TwDocument& Document() const override { return *FDocument; }
    TSecretList& Keys() override { return FDocument->Keys(); }
    // Unknown command names return nullptr instead of creating an action, so the pages see only
    // the commands listed in kCommandNames.
    QAction* Action(const QString& name) const override {
        const auto it = FActions.find(name);
        return it == FActions.end() ? nullptr : it->second.get();
    }
    void UpdateActions() override {}
    QWidget* DialogOwner() override { return nullptr; }
    void SetHeaderCaption(const QString&) override {}
    void CloseCategoriesDropDown() override {}
    bool ToggleTaskbar() override { return true; }
    QString ProgramVersion() const override { return QStringLiteral("4.10"); }
    void ResetInactivity() override {}
    TDoubleClickAction DoubleClickAction() const override { return dcEditKey; }
    QString CurrencySymbol() const override { return "EUR"; }
    QStringList RecentFiles() const override { return Recent; }
    void OpenRecentFile(int index) override { Calls << QStringLiteral("OpenRecentFile %1").arg(index); }
    void ClearRecentFiles() override { Calls << "ClearRecentFiles"; }

    // The document is open while it has a name or a master password: an open
    // one gets both back (the name from SetFile), a closed one loses them.
    void SetOpen(bool open) {
        if (open) {
            // An existing master password is kept, so a test that sets one before calling
            // SetOpen(true) keeps that value.
            if (!Keys().HasMasterPassword())
                Keys().SetMasterPassword("geheim");
            // The name comes back from FFile, so after SetFile(QString()) an open document has
            // only its password, and the pages treat it as a new file.
            FDocument->SetFileName(FFile);
        } else {
            FDocument->SetFileName(QString());
            Keys().SetMasterPassword("");
        }
    }
    // Stores the name for later SetOpen(true) calls and also applies it to the document at once.
    void SetFile(const QString& file) {
        FFile = file;
        FDocument->SetFileName(file);
    }
    void SetReadOnly(bool readOnly) { FDocument->SetReadOnly(readOnly); }

    // Public so that tests can fill or clear the list that RecentFiles returns and that MRU links
    // index into.
    QStringList Recent;
    // Everything the pages asked the host to do, in order: command names from triggered actions,
    // plus the recent-file and category or list calls.
    QStringList Calls;

private:
    QString FFile;
    std::unique_ptr<TwDocument> FDocument = std::make_unique<TwDocument>();
    std::map<QString, std::unique_ptr<QAction>> FActions;
};

// Every text field is derived from the description, so each key is easy to recognise. For example,
// "Depot" gets login "login-Depot", password "pw-Depot" and reference "ref-Depot".
void AddKey(TSecretList& keys, int category, const QString& description, const QString& remarks = {}) {
    auto key = std::make_unique<TSecret>(&keys);
    key->SetDescription(Ansi(description));
    key->SetLogin(Ansi(QStringLiteral("login-") + description));
    key->SetPassword(Ansi(QStringLiteral("pw-") + description));
    key->SetReference(Ansi(QStringLiteral("ref-") + description));
    key->SetURL(Ansi(QStringLiteral("www.example.org/") + description));
    key->SetRemarks(Ansi(remarks));
    key->SetCategory(static_cast<unsigned char>(category));
    keys.Add(std::move(key));
}

// Adds a list named name holding count codes, of which the first used are marked as used.
void AddTanList(TSecretList& keys, const QString& name, int count, int used) {
    auto list = std::make_unique<TTanList>(&keys);
    list->SetName(Ansi(name));
    // Add returns the index of the new list, and Items turns that index back into a pointer so the
    // codes can be added to the stored list.
    TTanList* added = keys.TanLists().Items(keys.TanLists().Add(std::move(list)));
    // Codes are numbered from 100000 upward. With count 100 and used 63, codes 0 to 62 are used,
    // which leaves 37 unused and gives "37 von 100" on the pages.
    for (int i = 0; i < count; ++i)
        added->AddTan(std::to_string(100000 + i), "", i < used);
}

// Number of pages of a PDF the printer wrote (its page objects are plain text).
int PdfPageCount(const QString& fileName) {
    // Returns -1 when the file cannot be read or does not start with a PDF header, so a failed
    // print never counts as a page count.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = file.readAll();
    if (!pdf.startsWith("%PDF-"))
        return -1;
    // Matches page objects but not the page-tree node: the lookahead rejects "/Type /Pages", so a
    // one-page file counts 1 and not 2.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page\\b(?!s)"));
    // Latin-1 decoding maps each byte to one character, so binary streams in the file cannot break
    // the match on the plain-text object headers.
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

// The text of the document (tables and paragraphs as lines).
QString PlainText(const THtmlView& view) {
    // Tests compare against the rendered document rather than the HTML source, so entities must
    // already be decoded and markup from the data must appear as literal characters.
    return view.document()->toPlainText();
}

} // namespace

// Each test gets a fresh host, view and pages object from init, and cleanup tears them down again,
// so no state carries from one test or data row to the next.
class TestPages : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ExpandIncludes_data();
    void ExpandIncludes();
    void IncludeDirectives_data();
    void IncludeDirectives();
    void IncludeDirectivesWithoutDocument_data();
    void IncludeDirectivesWithoutDocument();
    void ValuesFromTheFileAreText();
    void ShortFileNames_data();
    void ShortFileNames();
    void ShowStartPagePicksThePage_data();
    void ShowStartPagePicksThePage();
    void LinkActions_data();
    void LinkActions();
    void LinksAndTheEnabledState_data();
    void LinksAndTheEnabledState();
    void RecentFileBeyondTheListRaises();
    void ResourceLinksLoadTemplates();
    void PagesRenderWithTheirResources();
    void ClickOnARenderedLinkRunsItsAction();
    void PrintKeyPrintsTheGivenKeyAndForgetsIt();
    void LongRemarksPrintOnFurtherPages();
    void HealthLineLinksToTheReport();
    void CodeListsRunningOutAreFlagged();

private:
    // Owns the document and the recorded calls; it must outlive FPages, which holds a reference to
    // it.
    std::unique_ptr<TPagesHost> FHost;
    // The tree's focused node and the key list's selected key.
    TNodeKind NodeKind = nkKeysRoot;
    // Index of the key the pages treat as selected; -1 means no key is selected, and the key_
    // directives then expand to nothing.
    int SelectedKey = -1;
    // The view the pages render into; TStartPages holds a reference to it.
    std::unique_ptr<THtmlView> FView;
    // The object under test, built in init on top of FHost and FView.
    std::unique_ptr<TStartPages> FPages;
};

// The two source variables are reset here because the lambdas given to the pages read them on
// every call, and a previous test may have changed them.
void TestPages::init() {
    NodeKind = nkKeysRoot;
    SelectedKey = -1;
    FHost = std::make_unique<TPagesHost>();
    TSecretList& keys = FHost->Keys();
    keys.SetMasterPassword("geheim");
    // The second category is full of HTML-special characters to check escaping. Categories are
    // numbered from 1 on the pages, so "Bank" is CAT1 and this one is CAT2.
    keys.Categories() = {"Bank", Ansi(QStringLiteral("Büro <&> \"Co\" 50%2"))};
    // Three keys go into category 1 and one into category 0, which gives the counts "Bank (3)",
    // CAT2 "(0)", "Nicht abgelegt (1)" and "Alle (4)".
    AddKey(keys, 1, QStringLiteral("Giro"), QStringLiteral("erste Zeile\r\nzweite <b>Zeile</b>"));
    AddKey(keys, 1, QStringLiteral("Depot"));
    AddKey(keys, 1, QStringLiteral("Karte"));
    AddKey(keys, 0, QStringLiteral("<i>\"Mail\" & 'Co'</i>"));
    // 100 codes with 63 used, which the paragraph list shows as "37 von 100".
    AddTanList(keys, QStringLiteral("Giro"), 100, 63);
    AddTanList(keys, QStringLiteral("<Spar&Co>"), 2, 0);
    // The literal "&uuml;" in the name checks that the name is escaped as text and not taken as an
    // entity.
    FHost->SetFile(QStringLiteral("/home/anna/Dokumente/<schl&uuml;ssel>.trl"));
    // Two entries: the first contains an ampersand to test escaping, and the second is longer than
    // 25 characters, so it is shortened in the recent list.
    FHost->Recent = {QStringLiteral("/tmp/a&b.trl"), QStringLiteral("/home/anna/Dokumente/Schlüssel.trl")};
    FView = std::make_unique<THtmlView>();
    FView->resize(800, 600);
    // The pages take the host and the view by reference, which is why cleanup destroys FPages
    // first.
    FPages = std::make_unique<TStartPages>(*FHost, *FView);
    // What the pages ask of the tree and the key list, and the links that
    // lead there, as the document view would answer and follow them.
    FPages->SetFocusedNodeSource([this] { return NodeKind; });
    FPages->SetSelectedKeySource([this] { return SelectedKey; });
    // The pages only emit these signals; the lambdas turn them into Calls entries so that the link
    // tests can check all outcomes in one list.
    connect(FPages.get(), &TStartPages::CategoryLinkClicked, this,
            [this](int category) { FHost->Calls << QStringLiteral("ShowCategory %1").arg(category); });
    connect(FPages.get(), &TStartPages::TanListLinkClicked, this,
            [this](int index) { FHost->Calls << QStringLiteral("ShowTanList %1").arg(index); });
}

// Reset in the reverse order of dependency: the pages go before the view and the host they
// reference.
void TestPages::cleanup() {
    FPages.reset();
    FView.reset();
    FHost.reset();
}

// Each row pairs input HTML with its expansion under the handler in ExpandIncludes, which wraps
// the directive name in brackets.
void TestPages::ExpandIncludes_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    // Whitespace around the name is trimmed but its case is kept, so the handler receives
    // "FileName".
    QTest::newRow("spacing and case as written") << "<p><!--#  FileName   --></p>"
                                                 << "<p>[FileName]</p>";
    QTest::newRow("adjacent") << "<!--#a --><!--#b-->"
                              << "[a][b]";
    // Only comments that begin with "#" are directives; an ordinary comment passes through
    // unchanged.
    QTest::newRow("plain comments stay") << "<!-- note --><!--#a -->"
                                         << "<!-- note -->[a]";
    // The directive may span a line break; the name is still "a" after trimming.
    QTest::newRow("across lines") << "x<!--#a\n -->y"
                                  << "x[a]y";
    // The handler returns the directive itself plus "!". The single "!" in the expected output
    // shows that the inserted text is not scanned again, which would otherwise never end.
    QTest::newRow("texts put in are not expanded again") << "<!--#loop -->"
                                                         << "<!--#loop -->!";
}

// Runs the static expansion with a local handler, independent of the pages and the host.
void TestPages::ExpandIncludes() {
    QFETCH(QString, html);
    QFETCH(QString, expected);
    // Returns a text containing the same directive for "loop", which is what lets the last row
    // detect re-expansion.
    const auto handler = [](const QString& name) {
        return name == u"loop" ? QStringLiteral("<!--#loop -->!") : u'[' + name + u']';
    };
    QCOMPARE(THtmlView::ExpandIncludes(html, handler), expected);
}

// Expected HTML for each directive given to IncludeText, using the data set up in init;
// selectedKey is the index the pages see as selected.
void TestPages::IncludeDirectives_data() {
    QTest::addColumn<QString>("directive");
    QTest::addColumn<int>("selectedKey");
    QTest::addColumn<QString>("expected");

    // The "&" in the path is escaped as "&amp;", and each entry links to MRU plus its index.
    const QString recent0 = QStringLiteral("<a href=\"action://MRU0\">/tmp/a&amp;b.trl</a>");
    // The path is longer than 25 characters and so is shortened to its first 10 and last 16
    // characters with " ... " between them.
    const QString recent1 = QStringLiteral("<a href=\"action://MRU1\">/home/anna ... te/Schlüssel.trl</a>");
    QTest::newRow("mrulist") << "mrulist" << -1 << recent0 + "<br>" + recent1;
    // Directive names are matched without regard to case, but whatever follows "para" is used as
    // the class exactly as written: "MRUListParaList" gives class "List", while "catlistparalist"
    // below gives "list".
    QTest::newRow("mrulistpara, class as written")
        << "MRUListParaList" << -1
        << "<p class=\"List\">" + recent0 + "</p><p class=\"List\">" + recent1 + "</p>";
    const QString office = QStringLiteral("Büro &lt;&amp;&gt; &quot;Co&quot; 50%2");
    // "Alle" links to CAT-1 with the total of 4 keys, each category links to its 1-based number
    // with its key count, and the uncategorised key is listed last as CAT0.
    QTest::newRow("catlist") << "catlist" << -1
                             << "<a href=\"action://CAT-1\">Alle (4)</a><br>"
                                "<a href=\"action://CAT1\">Bank (3)</a><br>"
                                "<a href=\"action://CAT2\">" +
                                    office +
                                    " (0)</a><br>"
                                    "<a href=\"action://CAT0\">Nicht abgelegt (1)</a><br>";
    QTest::newRow("catlistpara")
        << "catlistparalist" << -1
        << "<p class=\"list\"><a href=\"action://CAT-1\">Alle (4)</a></p>"
           "<p class=\"list\"><a href=\"action://CAT1\">Bank (3)</a></p>"
           "<p class=\"list\"><a href=\"action://CAT2\">" +
               office +
               " (0)</a></p>"
               "<p class=\"list\"><a href=\"action://CAT0\">Nicht abgelegt (1)</a></p>";
    QTest::newRow("tanlistlist") << "tanlistlist" << -1
                                 << "<a href=\"action://TANLIST0\">Giro (100)</a><br>"
                                    "<a href=\"action://TANLIST1\">&lt;Spar&amp;Co&gt; (2)</a><br>";
    // The paragraph form counts unused codes against the total, for example "37 von 100" for the
    // first list, where the line form shows only the total of 100.
    QTest::newRow("tanlistpara")
        << "tanlistparalist" << -1
        << "<p class=\"list\"><a href=\"action://TANLIST0\">Giro (37 von 100)</a></p>"
           "<p class=\"list\"><a href=\"action://TANLIST1\">&lt;Spar&amp;Co&gt; (2 von 2)</a></p>";
    // Only the list names, each a link, inside one paragraph.
    QTest::newRow("tanlistactionlist") << "TanListActionList" << -1
                                       << "<p><a href=\"action://TANLIST0\">Giro</a><br>"
                                          "<a href=\"action://TANLIST1\">&lt;Spar&amp;Co&gt;</a><br></p>";
    // The full path is escaped, and the literal "&uuml;" becomes "&amp;uuml;".
    QTest::newRow("filename") << "filename" << -1 << "/home/anna/Dokumente/&lt;schl&amp;uuml;ssel&gt;.trl";
    QTest::newRow("filenameonly") << "FileNameOnly" << -1 << "&lt;schl&amp;uuml;ssel&gt;.trl";
    // Key 3 has markup in its description; all five special characters come out escaped, the
    // apostrophe as "&#39;".
    QTest::newRow("key_name") << "key_name" << 3 << "&lt;i&gt;&quot;Mail&quot; &amp; &#39;Co&#39;&lt;/i&gt;";
    QTest::newRow("key_login") << "key_login" << 1 << "login-Depot";
    QTest::newRow("key_password") << "KEY_PASSWORD" << 1 << "pw-Depot";
    QTest::newRow("key_reference") << "key_reference" << 2 << "ref-Karte";
    QTest::newRow("key_url") << "key_url" << 0 << "www.example.org/Giro";
    // The CRLF in the remarks becomes "<br>", and the markup after it is escaped.
    QTest::newRow("key_remarks") << "key_remarks" << 0 << "erste Zeile<br>zweite &lt;b&gt;Zeile&lt;/b&gt;";
    // With no selected key (-1), a key field expands to nothing instead of reading a key.
    QTest::newRow("key field without a selected key") << "key_name" << -1 << "";
    QTest::newRow("unknown key field") << "key_secret" << 0 << "";
    QTest::newRow("program_version") << "program_version" << -1 << "4.10";
    QTest::newRow("unknown") << "mrulistx" << -1 << "";
}

// Sets the selected key that the pages will ask for, then expands a single directive.
void TestPages::IncludeDirectives() {
    QFETCH(QString, directive);
    QFETCH(int, selectedKey);
    QFETCH(QString, expected);
    SelectedKey = selectedKey;
    QCOMPARE(FPages->IncludeText(directive), expected);
}

// Cases with an empty, closed or nameless document; open and masterPassword are applied in the
// test after the keys are cleared.
void TestPages::IncludeDirectivesWithoutDocument_data() {
    QTest::addColumn<QString>("directive");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("masterPassword");
    QTest::addColumn<QString>("expected");

    // An empty recent list prints a placeholder rather than nothing.
    QTest::newRow("mrulist, empty") << "mrulist" << false << false << "(leere Liste)";
    QTest::newRow("mrulistpara, empty") << "mrulistparalist" << false << false << "(leere Liste)";
    QTest::newRow("catlist needs a document") << "catlist" << false << false << "";
    QTest::newRow("catlistpara needs a document") << "catlistparalist" << false << false << "";
    QTest::newRow("tanlistlist needs a document") << "tanlistlist" << false << false << "";
    QTest::newRow("tanlistpara needs a document") << "tanlistparalist" << false << false << "";
    QTest::newRow("tanlistactionlist needs a document") << "tanlistactionlist" << false << false << "";
    // With an open document that has no lists, the line and paragraph forms give the same text
    // ending in "<br>", while the action list wraps it in a paragraph.
    QTest::newRow("no tan lists, lines") << "tanlistlist" << true << true << "Keine Listen definiert<br>";
    QTest::newRow("no tan lists, paragraphs")
        << "tanlistparalist" << true << true << "Keine Listen definiert<br>";
    QTest::newRow("no tan lists, action list")
        << "tanlistactionlist" << true << true << "<p>Keine Listen definiert</p>";
    // An open document without a file name counts as a new file.
    QTest::newRow("new document") << "filename" << true << true << "neue Datei";
    QTest::newRow("new document, name only") << "filenameonly" << true << true << "neue Datei";
    // A closed document has no name to show.
    QTest::newRow("no document") << "filename" << false << false << "keine";
    QTest::newRow("no document, name only") << "filenameonly" << false << false << "keine";
}

// Clears the fixture's keys, then opens or closes the document without a file name and empties the
// recent list before expanding.
void TestPages::IncludeDirectivesWithoutDocument() {
    QFETCH(QString, directive);
    QFETCH(bool, open);
    QFETCH(bool, masterPassword);
    QFETCH(QString, expected);
    TSecretList& keys = FHost->Keys();
    // Clear also removes the master password, so masterPassword decides whether the document can
    // be treated as open.
    keys.Clear();
    if (masterPassword)
        keys.SetMasterPassword("geheim");
    // With FFile empty, a later SetOpen(true) restores an empty name, which is what makes the
    // document count as new.
    FHost->SetFile(QString());
    FHost->SetOpen(open);
    FHost->Recent.clear();
    QCOMPARE(FPages->IncludeText(directive), expected);
}

// Renders whole pages rather than single directives, so the escaping is checked through to the
// plain text a user sees.
void TestPages::ValuesFromTheFileAreText() {
    // Markup in a key's fields must print as the characters typed, and the
    // remark's line break must survive as one.
    SelectedKey = 3;
    FPages->LoadPage("HT_KEY");
    const QString text = PlainText(*FView);
    QVERIFY2(text.contains(QStringLiteral("<i>\"Mail\" & 'Co'</i>")), qPrintable(text));
    SelectedKey = 0;
    FPages->LoadPage("HT_KEY");
    QVERIFY2(PlainText(*FView).contains(QStringLiteral("erste Zeile\nzweite <b>Zeile</b>")),
             qPrintable(PlainText(*FView)));

    // The keys root is still the focused node from init, so the start page is HT_KEYS.
    FPages->ShowStartPage();
    QCOMPARE(FView->PageName(), QStringLiteral("HT_KEYS"));
    QVERIFY(PlainText(*FView).contains(QStringLiteral("Büro <&> \"Co\" 50%2 (0)")));
    QVERIFY(PlainText(*FView).contains(QStringLiteral("Schlüssel aus <schl&uuml;ssel>.trl")));
}

// Paths of up to 25 characters stay whole; longer ones keep their first 10 and last 16 characters
// around " ... ".
void TestPages::ShortFileNames_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("short") << "/tmp/a.trl"
                           << "/tmp/a.trl";
    QTest::newRow("25 characters") << "/home/anna/schluessel.trl"
                                   << "/home/anna/schluessel.trl";
    // 26 characters is the first length that gets shortened: "/home/anna" plus " ... " plus
    // "/schluessel1.trl".
    QTest::newRow("26 characters") << "/home/anna/schluessel1.trl"
                                   << "/home/anna ... /schluessel1.trl";
    QTest::newRow("long, with umlaut") << "C:\\Dokumente und Einstellungen\\Schlüssel.trl"
                                       << "C:\\Dokumen ... en\\Schlüssel.trl";
}

// ShortFileName is static, so it is tested without the pages object.
void TestPages::ShortFileNames() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(TStartPages::ShortFileName(path), expected);
}

// nodeKind is the raw value of TNodeKind; the row names give the kind that each number stands for.
void TestPages::ShowStartPagePicksThePage_data() {
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("nodeKind");
    QTest::addColumn<QString>("page");
    // A closed document always shows the home page, whatever node is focused.
    QTest::newRow("no document") << false << 3 << "HT_HOME";
    QTest::newRow("keys root") << true << 1 << "HT_KEYS";
    QTest::newRow("category") << true << 2 << "HT_KEYS";
    // Only the tan lists root leads to the lists page; a single tan list (4) still gets the keys
    // overview.
    QTest::newRow("tan lists root") << true << 3 << "HT_TANS";
    QTest::newRow("tan list") << true << 4 << "HT_KEYS";
    // The welcome node leads back to the home page even when a document is open.
    QTest::newRow("welcome") << true << 5 << "HT_HOME";
    QTest::newRow("empty tree") << true << 6 << "HT_KEYS";
    QTest::newRow("no node focused") << true << 0 << "HT_KEYS";
}

// Applies the open state and the focused node, then checks which template ShowStartPage loaded.
void TestPages::ShowStartPagePicksThePage() {
    QFETCH(bool, open);
    QFETCH(int, nodeKind);
    QFETCH(QString, page);
    FHost->SetOpen(open);
    NodeKind = TNodeKind(nodeKind);
    FPages->ShowStartPage();
    QCOMPARE(FView->PageName(), page);
}

// handled is what HotSpotClick returns; call is the single Calls entry expected, or empty when
// nothing should happen.
void TestPages::LinkActions_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("call");

    QTest::newRow("open file") << "action://OPENFILE" << true << "acOpenFile";
    QTest::newRow("new file") << "action://newfile" << true << "acNewFile";
    QTest::newRow("about") << "action://ABOUT" << true << "acHelpAbout";
    QTest::newRow("homepage") << "action://HOMEPAGE" << true << "acHelpHomepage";
    QTest::newRow("check version") << "action://CHECKVERSION" << true << "acHelpCheckUpdates";
    QTest::newRow("recent file") << "action://MRU1" << true << "OpenRecentFile 1";
    // Only one digit after MRU is read, so "MRU12" opens entry 1.
    QTest::newRow("recent file, one digit only") << "action://MRU12" << true << "OpenRecentFile 1";
    // When no digit follows MRU, index 0 is used.
    QTest::newRow("recent file, no digit") << "action://MRUx" << true << "OpenRecentFile 0";
    QTest::newRow("category, lower case") << "action://cat2" << true << "ShowCategory 2";
    QTest::newRow("all keys") << "action://CAT-1" << true << "ShowCategory -1";
    // Blanks around the number are ignored.
    QTest::newRow("category with blanks") << "action://CAT 0 " << true << "ShowCategory 0";
    // A category link without a number falls back to -1, the same as "all keys".
    QTest::newRow("category, no number") << "action://CATx" << true << "ShowCategory -1";
    QTest::newRow("tan list") << "action://TANLIST1" << true << "ShowTanList 1";
    QTest::newRow("tan list, no number") << "action://tanlist" << true << "ShowTanList -1";
    QTest::newRow("clear recent files") << "action://CLEARMRULIST" << true << "ClearRecentFiles";
    QTest::newRow("new key") << "action://NEWKEY" << true << "acNewKey";
    QTest::newRow("new category") << "action://NEWCATEGORY" << true << "acNewCategory";
    QTest::newRow("new tan list") << "action://NEWTANLIST" << true << "acNewTanList";
    QTest::newRow("master password") << "action://CHANGEMASTERPASSWORD" << true << "acMasterpassword";
    QTest::newRow("import") << "action://IMPORTLIST" << true << "acImportFile";
    QTest::newRow("export") << "action://EXPORTLIST" << true << "acExportFile";
    QTest::newRow("next tan") << "action://GETNEXTTAN" << true << "acGetNextTan";
    QTest::newRow("check passwords") << "action://CHECKPASSWORDS" << true << "acCheckPasswords";
    QTest::newRow("unknown action") << "action://FORMAT" << true << "";
    // Other schemes are not handled, so the view can deal with them itself.
    QTest::newRow("other scheme") << "http://example.org/" << false << "";
}

// Each row starts from an empty Calls list, because init builds a new host.
void TestPages::LinkActions() {
    QFETCH(QString, target);
    QFETCH(bool, handled);
    QFETCH(QString, call);
    QCOMPARE(FPages->HotSpotClick(target), handled);
    // An empty expected call means Calls must stay empty.
    QCOMPARE(FHost->Calls, call.isEmpty() ? QStringList() : QStringList{call});
}

// Each row sets a command's enabled state and the document's read-only flag, then checks whether
// the matching link still runs that command.
void TestPages::LinksAndTheEnabledState_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("runs");

    // The links stand for the operations, not for the commands...
    QTest::newRow("new key from the keys overview") << "action://NEWKEY"
                                                    << "acNewKey" << false << false << true;
    QTest::newRow("next tan without lists") << "action://GETNEXTTAN"
                                            << "acGetNextTan" << false << false << true;
    // ...but the master password only changes while its command allows it...
    QTest::newRow("master password, disabled") << "action://CHANGEMASTERPASSWORD"
                                               << "acMasterpassword" << false << false << false;
    // ...and a read-only document is not changed behind the disabled commands.
    QTest::newRow("read-only: new key") << "action://NEWKEY"
                                        << "acNewKey" << false << true << false;
    QTest::newRow("read-only: new category") << "action://NEWCATEGORY"
                                             << "acNewCategory" << false << true << false;
    // Import is not blocked by read-only, as long as its command is enabled.
    QTest::newRow("read-only: import stays") << "action://IMPORTLIST"
                                             << "acImportFile" << true << true << true;
}

// The link must always be handled, whether or not the command runs.
void TestPages::LinksAndTheEnabledState() {
    QFETCH(QString, target);
    QFETCH(QString, command);
    QFETCH(bool, enabled);
    QFETCH(bool, readOnly);
    QFETCH(bool, runs);
    // Changes the QAction the host hands out; this is the enabled state the pages see.
    FHost->Action(command)->setEnabled(enabled);
    FHost->SetReadOnly(readOnly);
    QVERIFY(FPages->HotSpotClick(target));
    QCOMPARE(FHost->Calls, runs ? QStringList{command} : QStringList());
}

// init gives two recent files, so index 2 is past the end of the list.
void TestPages::RecentFileBeyondTheListRaises() {
    // The error propagates out of HotSpotClick instead of being caught.
    QVERIFY_THROWS_EXCEPTION(EListError, FPages->HotSpotClick("action://MRU2"));
    FHost->Recent.clear();
    // With an empty list even index 0 raises, and neither call reaches OpenRecentFile.
    QVERIFY_THROWS_EXCEPTION(EListError, FPages->HotSpotClick("action://MRU0"));
    QVERIFY(FHost->Calls.isEmpty());
}

// Resource names are matched without regard to case: "ht_tans" loads the template named HT_TANS.
void TestPages::ResourceLinksLoadTemplates() {
    QVERIFY(FPages->HotSpotClick("res://ht_tans"));
    QCOMPARE(FView->PageName(), QStringLiteral("HT_TANS"));
    const QString shown = PlainText(*FView);
    // Names that are no template, or reach outside the pages, change nothing.
    for (const char* target : {"res://HT_NONE", "res://../pages/HT_HOME", "res://"}) {
        // Each of these links still counts as handled, but the page name and the text must stay
        // those of HT_TANS.
        QVERIFY(FPages->HotSpotClick(target));
        QCOMPARE(FView->PageName(), QStringLiteral("HT_TANS"));
        QCOMPARE(PlainText(*FView), shown);
    }
    QVERIFY(FHost->Calls.isEmpty());
}

// Covers the home page and the lists page, which pictures and styles reach the rendered document,
// and how the pictures are prepared.
void TestPages::PagesRenderWithTheirResources() {
    // Welcome page of a closed document: the stylesheet and the padlock come
    // from the resources, the recent list is filled.
    FHost->SetOpen(false);
    FHost->Recent.clear();
    FPages->ShowStartPage();
    QCOMPARE(FView->documentTitle(), QStringLiteral("Tresoria Startseite"));
    const QString home = PlainText(*FView);
    for (const QString& text :
         {QStringLiteral("Version 4.10 "), QStringLiteral("Willkommen"), QStringLiteral("Passwörter"),
          QStringLiteral("Eine vorhandene Datei öffnen"), QStringLiteral("Klicken Sie auf das Schloß"),
          QStringLiteral("Zuletzt benutzt"), QStringLiteral("(leere Liste)"),
          QStringLiteral("Liste löschen")})
        QVERIFY2(home.contains(text), qPrintable(text));
    const QImage lock =
        FView->document()->resource(QTextDocument::ImageResource, QUrl("res://BMP_LOCK")).value<QImage>();
    QCOMPARE(lock.size(), QSize(128, 128));

    // The title paragraph takes its colour from the stylesheet.
    QTextBlock title;
    // The last block whose text is exactly the title is used; the test only needs it to exist.
    for (QTextBlock block = FView->document()->begin(); block.isValid(); block = block.next())
        if (block.text() == u"Tresoria")
            title = block;
    QVERIFY(title.isValid());
    // The colour comes from the stylesheet, not from the page text.
    QCOMPARE(title.charFormat().foreground().color(), QColor(0x24, 0x89, 0xDB));

    // Headings keep the size the stylesheet gives them, and background
    // pictures stay on the cells instead of tiling again behind each paragraph.
    QTextBlock heading;
    for (QTextBlock block = FView->document()->begin(); block.isValid(); block = block.next()) {
        if (block.text() == u"Willkommen")
            heading = block;
        // Every block and every text fragment is checked, so no tiled picture is left behind any
        // paragraph.
        QVERIFY(block.blockFormat().background().style() != Qt::TexturePattern);
        for (auto it = block.begin(); !it.atEnd(); ++it)
            QVERIFY(it.fragment().charFormat().background().style() != Qt::TexturePattern);
    }
    QVERIFY(heading.isValid());
    QCOMPARE(heading.begin().fragment().charFormat().font().pointSizeF(), 12.0);
    // The first child frame of the root is expected to be the page's layout table.
    const QTextTable* layout =
        qobject_cast<QTextTable*>(FView->document()->rootFrame()->childFrames().value(0));
    QVERIFY(layout);
    QCOMPARE(layout->cellAt(0, 0).format().background().style(), Qt::TexturePattern);

    // A strip repeated only across is handed over lengthened with its last row.
    const QImage strip = FView->document()
                             ->resource(QTextDocument::ImageResource, QUrl("res://BMP_HEADER2#repeat-x"))
                             .value<QImage>();
    // The original strip is 23 by 39 pixels. Lengthening keeps the width and makes it more than
    // ten times taller.
    QCOMPARE(strip.width(), 23);
    QVERIFY(strip.height() > 39 * 10);
    // Rows past the original are copies of its last row, which is row 38 of 39.
    QCOMPARE(strip.pixel(5, strip.height() - 1), strip.pixel(5, 38));

    // Every picture of the pages exists at its size.
    const std::map<QString, QSize> pictures = {{"BMP_LOCK", {128, 128}},
                                               {"BMP_HEADER", {16, 70}},
                                               {"BMP_HEADER2", {23, 39}},
                                               {"BMP_HEADER3", {17, 60}},
                                               {"BMP_HEADER4", {17, 60}}};
    // Reads the raw bytes of each resource directly, without going through the document, and
    // decodes them as an image.
    for (const auto& [name, size] : pictures) {
        QImage image;
        QVERIFY(image.loadFromData(THtmlView::ResourceData(name)));
        QCOMPARE(image.size(), size);
    }

    // The same rendering path for the lists page, which also shows the category lines with their
    // counts.
    FHost->SetOpen(true);
    NodeKind = nkTanListsRoot;
    FPages->ShowStartPage();
    QCOMPARE(FView->documentTitle(), QStringLiteral("Tresoria TAN-Listen"));
    const QString tans = PlainText(*FView);
    for (const QString& text :
         {QStringLiteral("TAN-Listen aus <schl&uuml;ssel>.trl"), QStringLiteral("Giro (37 von 100)"),
          QStringLiteral("Die nächste unverbrauchte TAN"), QStringLiteral("Alle (4)"),
          QStringLiteral("Nicht abgelegt (1)")})
        QVERIFY2(tans.contains(text), qPrintable(text));
}

// Needs a shown, exposed window, because the click goes through real layout and mouse handling.
void TestPages::ClickOnARenderedLinkRunsItsAction() {
    FPages->ShowStartPage();
    FView->show();
    QVERIFY(QTest::qWaitForWindowExposed(FView.get()));
    // The page is loaded again when the password check is done.
    QTRY_VERIFY(PlainText(*FView).contains(QStringLiteral("prüfen")));
    // Find the "Bank" link on the keys overview and click it.
    QTextCursor found;
    // Searches every fragment for the CAT1 anchor and keeps the last one found.
    for (QTextBlock block = FView->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorHref() == u"action://CAT1") {
                found = QTextCursor(FView->document());
                // Moving one character into the fragment puts the cursor inside the link text
                // rather than on its edge.
                found.setPosition(it.fragment().position() + 1);
            }
    QVERIFY(!found.isNull());
    // The centre of the cursor rectangle in viewport coordinates is where the mouse click lands.
    const QPoint at = FView->cursorRect(found).center();
    QTest::mouseClick(FView->viewport(), Qt::LeftButton, {}, at);
    // The click must reach only the category signal, which init turns into "ShowCategory 1".
    QCOMPARE(FHost->Calls, QStringList{"ShowCategory 1"});
}

// Prints key 2 to a PDF while key 0 is selected, and records the page text before the view is
// cleared.
void TestPages::PrintKeyPrintsTheGivenKeyAndForgetsIt() {
    // The page shows the key handed over, not the one selected in the list.
    SelectedKey = 0;
    // The remark has a plain first line and a one-time-code URI as its second line.
    FHost->Keys().Items(2)->SetRemarks("Hotline\r\notpauth://totp/Karte?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
    QString printed;
    // The view is emptied after printing, so the text is kept whenever the document changes and is
    // not empty.
    connect(FView->document(), &QTextDocument::contentsChanged, this, [&] {
        if (!FView->document()->isEmpty())
            printed = PlainText(*FView);
    });
    QTemporaryDir dir;
    const QString pdf = dir.filePath("key.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // PrintKey renders into the same view that shows the pages, using the key passed in.
    FPages->PrintKey(*FHost->Keys().Items(2), printer);

    QVERIFY2(printed.contains("Bezeichnung") && printed.contains("Karte") && printed.contains("pw-Karte"),
             qPrintable(printed));
    QVERIFY(!printed.contains("Giro"));
    // A one-time code is said to be set up; its secret is not printed.
    QVERIFY2(printed.contains("Hotline\nEinmalcode eingerichtet"), qPrintable(printed));
    // None of the URI appears, not even its scheme.
    QVERIFY(!printed.contains("otpauth"));
    // A short key fits on a single page.
    QCOMPARE(PdfPageCount(pdf), 1);
    // The password does not stay behind in the hidden view.
    QVERIFY(FView->document()->toPlainText().trimmed().isEmpty());
    QVERIFY(FView->PageName().isEmpty());
}

// Two hundred remark lines are far more than one page holds, so the printout must carry on to
// further pages.
void TestPages::LongRemarksPrintOnFurtherPages() {
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("Zeile %1").arg(i);
    TSecret* key = FHost->Keys().Items(1);
    key->SetRemarks(Ansi(lines.join("\r\n")));
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("long.pdf"));
    FPages->PrintKey(*key, printer);
    // At least 2 pages is required, not an exact count, since line height depends on the fonts.
    QVERIFY(PdfPageCount(dir.filePath("long.pdf")) >= 2);
}

// Two keys share a weak password and the other two have distinct strong ones, so the line should
// report 2.
void TestPages::HealthLineLinksToTheReport() {
    TSecretList& keys = FHost->Keys();
    // Each strong password gets a different suffix so that none of them counts as reused.
    const AnsiString strong = "gH7$kL9@mN2!pQ4&";
    keys.Items(0)->SetPassword("Kaffeetasse");
    keys.Items(1)->SetPassword("Kaffeetasse");
    keys.Items(2)->SetPassword(strong + "2");
    keys.Items(3)->SetPassword(strong + "3");
    // The count arrives later, so QTRY waits until the page has been loaded again with the line.
    FPages->ShowStartPage();
    QCOMPARE(FView->PageName(), QString("HT_KEYS"));
    QTRY_VERIFY2(PlainText(*FView).contains(QStringLiteral("2 Passwörter sind schwach oder mehrfach verwendet – prüfen")),
                 qPrintable(PlainText(*FView)));
    bool linked = false;
    // The link has to be the number itself, a fragment starting with "2" that points to
    // CHECKPASSWORDS.
    for (QTextBlock block = FView->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            linked |= it.fragment().charFormat().anchorHref() == u"action://CHECKPASSWORDS" &&
                      it.fragment().text().startsWith(u'2');
    QVERIFY(linked);

    // Only key 0 still has the weak password, so the count drops to 1 and the text switches to the
    // singular.
    keys.Items(1)->SetPassword(strong + "1");
    FPages->ShowStartPage();
    QTRY_VERIFY(PlainText(*FView).contains(
        QStringLiteral("1 Passwort ist schwach oder mehrfach verwendet – prüfen")));

    // Nothing to report: no line, and the page is not loaded again.
    keys.Items(0)->SetPassword("gH7$kL9@mN2!pQ4&0");
    // All four passwords are now strong and distinct.
    FPages->ShowStartPage();
    int loads = 0;
    // Counting only starts after ShowStartPage, so any change within the next 300 ms would come
    // from a later reload.
    connect(FView->document(), &QTextDocument::contentsChanged, this, [&] { ++loads; });
    QTest::qWait(300);
    QVERIFY(!PlainText(*FView).contains(QStringLiteral("prüfen")));
    QCOMPARE(loads, 0);

    // Another page drops a late result.
    keys.Items(0)->SetPassword("");
    // An empty password gives something to report, but the home page is loaded before the result
    // arrives.
    FPages->ShowStartPage();
    FPages->LoadPage(QStringLiteral("HT_HOME"));
    QTest::qWait(300);
    QCOMPARE(FView->PageName(), QString("HT_HOME"));
}

// Only lists marked as recovery codes get a warning, and it follows the other lines in both list
// forms.
void TestPages::CodeListsRunningOutAreFlagged() {
    TTanListList& lists = FHost->Keys().TanLists();
    // The second list has 2 codes and none used, so 2 are left, and that triggers the warning.
    lists.Items(1)->RecoveryCodes = true; // 2 codes, none used
    // The warning uses HTML entities and appears as its own paragraph, or its own line, after the
    // lists.
    const QString warning = "<b>Nur noch 2 Codes &uuml;brig &mdash; neue Codes beim Dienst anfordern</b>";
    QCOMPARE(FPages->IncludeText("tanlistparalist"),
             "<p class=\"list\"><a href=\"action://TANLIST0\">Giro (37 von 100)</a></p>"
             "<p class=\"list\"><a href=\"action://TANLIST1\">&lt;Spar&amp;Co&gt; (2 von 2)</a></p>"
             "<p class=\"list\">" +
                 warning + "</p>");
    QVERIFY(FPages->IncludeText("tanlistlist").endsWith(warning + "<br>"));

    // says is text the result must contain; an empty one means no warning is expected.
    struct Case {
        int count, used;
        bool codes;
        const char* says;
    };
    // Three codes: none, one, two or three used gives no warning, "2 Codes", "1 Code " with a
    // space that tells it apart from the plural, or "Keine Codes mehr". Used-up lists that are not
    // recovery codes, and empty lists, give nothing.
    for (const Case& c :
         {Case{3, 0, true, ""}, Case{3, 1, true, "Nur noch 2 Codes"}, Case{3, 2, true, "Nur noch 1 Code "},
          Case{3, 3, true, "Keine Codes mehr"}, Case{2, 2, false, ""}, Case{0, 0, true, ""}}) {
        AddTanList(FHost->Keys(), "x", c.count, c.used);
        // Each case checks the list it just appended, which is the last one.
        TTanList& list = *lists.Items(lists.Count() - 1);
        list.RecoveryCodes = c.codes;
        const QString text = CodesRunningOut(list);
        // Text is expected exactly when says is not empty.
        QCOMPARE(text.isEmpty(), !*c.says);
        // Since every QString contains the empty string, this check only has force for cases that
        // expect a warning.
        QVERIFY2(text.contains(c.says), qPrintable(text));
    }
}

// The test runs with a full application object, which the widget and printing tests need.
QTEST_MAIN(TestPages)
#include "test_pages.moc"
