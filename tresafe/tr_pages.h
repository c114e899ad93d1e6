// The start pages shown in hvKeys: the welcome page, the keys overview and the
// TAN lists overview, and the print page of one key. The templates are program
// resources; this class fills their include directives from the document and
// runs the window's commands for their "action://" links.
#pragma once

#include "tr_kinds.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QPrinter;
class THtmlView;
class TMainHost;
class TSecret;
class THealthJob;
class TTanList;

// The warning a recovery code list with two or fewer unused codes gets on the
// start pages (HTML); empty for any other list.
QString CodesRunningOut(const TTanList& list);

class TStartPages : public QObject {
    Q_OBJECT
public:
    TStartPages(TMainHost& host, THtmlView& view, QObject* parent = nullptr);

    // Loads the page that fits the document state and the category tree's node.
    void ShowStartPage();
    // Loads a template by its resource name; an unknown name changes nothing.
    void LoadPage(const QString& name);
    // A line the welcome page shows once, on its next load (what the
    // inactivity timeout did to the document); empty for none.
    void SetNotice(const QString& text) { FNotice = text; }
    // Fills the print page "HT_KEY" with the key's data and prints it. The page
    // stays in the view until the next ShowStartPage.
    void PrintKey(const TSecret& key, QPrinter& printer);

    // The text of an include directive (name as written in the template).
    QString IncludeText(const QString& name);
    // A click on a link of the page; returns whether the program handled it.
    bool HotSpotClick(const QString& target);

    // The short form of a recent file's path shown on the pages.
    static QString ShortFileName(const QString& path);

    // What the pages ask of the other panes; the document view sets them.
    // The category tree's focused node as it is (nkNoFocus, nkNone when empty).
    void SetFocusedNodeSource(std::function<TNodeKind()> source) { FFocusedNode = std::move(source); }
    // The key list's selected key index, -1 for none.
    void SetSelectedKeySource(std::function<int()> source) { FSelectedKey = std::move(source); }

signals:
    // A link to a category's keys or to a TAN list.
    void CategoryLinkClicked(int category);
    void TanListLinkClicked(int index);

private:
    void RunAction(const QString& action);
    // Runs a command of the window, unlike the menus also while it is
    // disabled, except in read-only mode: the pages offer their links where
    // the commands go by the tree's node, which is a root or the welcome node
    // while a page shows ("Neuer Schlüssel" on the keys overview). In
    // read-only mode a link may not change the document behind the disabled
    // commands' back.
    void RunLinkCommand(const QString& name);
    const TSecret* SelectedKey();

    // Without a paragraph class the entries are lines, with one paragraphs.
    QString RecentFileList(const std::optional<QString>& paraClass) const;
    QString CategoryList(const std::optional<QString>& paraClass) const;
    QString TanListCounts(const std::optional<QString>& paraClass) const;
    QString TanListNames() const;
    QString DocumentName(bool withFolder) const;
    QString KeyField(const QString& name);
    // The line that points to the password report: computed in the background
    // for each load of the page, shown by loading the page again once known.
    QString HealthLine();
    void HealthChecked();
    // Once per file and session, while that file is open: a file of the old
    // format is not protected by its master password.
    QString FormatNotice();

    TMainHost& FHost;
    THtmlView& FView;
    std::function<TNodeKind()> FFocusedNode;
    std::function<int()> FSelectedKey;
    // The key the print page shows while PrintKey loads it.
    const TSecret* FPrintKey = nullptr;
    THealthJob* FHealth;
    // Keys the report would list, for the next load of the page; -1 when unknown.
    int FHealthCount = -1;
    QString FNotice;
    // Files whose notice was shown, and the open one that shows it still.
    QSet<QString> FToldFormat;
    QString FFormatNoticeFile;
};
