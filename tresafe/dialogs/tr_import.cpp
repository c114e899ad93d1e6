/*
 * Drives the two import dialogs. TwImportColumns holds the CSV bytes by reference, so they must
 * outlive the dialog. It starts from the detected separator, quote and encoding, and each change
 * of these or of the header box calls Reread, which rebuilds a table whose first row holds one
 * field combo per column; Mapping then gathers those choices and the options. TwImportPreview
 * reads its counts and findings from a TImportPlan. A change of either policy combo calls
 * SetPolicies on the plan, and Show redraws everything from the plan's new figures.
 */
#include "tr_import.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// At most this many data rows are shown. Reread reads one record more, so that a header row still
// leaves eight data rows.
constexpr int kPreviewRows = 8;
// The preview lists this many findings; a file with more says how many more.
constexpr int kShownFindings = 2000;

// Creates a combo with object name, items and accessible name, parented to owner; the caller
// places it in a layout or cell.
QComboBox* Combo(QWidget* owner, const char* name, const QString& label, const QStringList& items) {
    auto* box = new QComboBox(owner);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    box->setAccessibleName(label);
    return box;
}

} // namespace

TwImportColumns::TwImportColumns(QWidget* owner, const QByteArray& bytes)
    : TFramedDialog(owner, "wImportColumns", QStringLiteral("CSV-Datei importieren")), FBytes(bytes) {
    QWidget* band = CreateHeadlineBand(this, QStringLiteral("Ordnen Sie jeder Spalte der Datei ein Feld zu. "
                                                            "Spalten mit „(ignorieren)“ werden nicht übernommen."));
    cbSeparator = Combo(this, "cbSeparator", QStringLiteral("Trennzeichen"),
                        {QStringLiteral("Komma (,)"), QStringLiteral("Semikolon (;)"), QStringLiteral("Tabulator"),
                         QStringLiteral("Senkrechter Strich (|)")});
    cbQuote = Combo(this, "cbQuote", QStringLiteral("Textbegrenzer"),
                    {QStringLiteral("Anführungszeichen (\")"), QStringLiteral("Apostroph (')"),
                     QStringLiteral("keiner")});
    cbEncoding = Combo(this, "cbEncoding", QStringLiteral("Zeichencodierung"),
                       {QStringLiteral("UTF-8"), QStringLiteral("Windows-1252 (ANSI)")});
    cxHeaderRow = new QCheckBox(QStringLiteral("&Erste Zeile enthält die Spaltennamen"), this);
    cxHeaderRow->setObjectName(QStringLiteral("cxHeaderRow"));
    cxHeaderRow->setChecked(true);
    tbRows = new QTableWidget(this);
    tbRows->setObjectName(QStringLiteral("tbRows"));
    tbRows->setAccessibleName(QStringLiteral("Erste Zeilen der Datei"));
    tbRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbRows->verticalHeader()->setVisible(false);
    lbError = new QLabel(this);
    lbError->setObjectName(QStringLiteral("lbError"));
    lbError->setWordWrap(true);
    lbError->setStyleSheet(QStringLiteral("color: #b00000"));

    const TCsvOptions detected = DetectCsvOptions(bytes);
    // The combo items follow the order of ",;\t|", so a detected ';' gives index 1. A separator
    // missing from that string gives -1, which Options reads as comma.
    cbSeparator->setCurrentIndex(QStringLiteral(",;\t|").indexOf(detected.Separator));
    // A null quote selects "keiner" (2), an apostrophe selects 1, and any other quote selects the
    // double quote (0).
    cbQuote->setCurrentIndex(detected.Quote.isNull() ? 2 : detected.Quote == u'\'' ? 1 : 0);
    cbEncoding->setCurrentIndex(detected.Encoding == TCsvEncoding::Utf8 ? 0 : 1);

    auto* form = new QFormLayout;
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    form->addRow(label(QStringLiteral("&Trennzeichen:"), cbSeparator), cbSeparator);
    form->addRow(label(QStringLiteral("Text&begrenzer:"), cbQuote), cbQuote);
    form->addRow(label(QStringLiteral("&Zeichencodierung:"), cbEncoding), cbEncoding);
    form->addRow(cxHeaderRow);
    auto* content = new QVBoxLayout;
    content->addLayout(form);
    content->addWidget(new QLabel(QStringLiteral("Erste Zeilen der Datei, darüber das Feld jeder Spalte:"), this));
    content->addWidget(tbRows, 1);
    content->addWidget(lbError);
    QHBoxLayout* buttons = CreateOkCancelRow(this, btOk, btCancel);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    SetFrame(band, content, buttons);
    resize(760, 480);

    // Connected only now: the setCurrentIndex calls above run before btOk and the table exist, and
    // Reread uses both. The one Reread call below then builds the first table.
    for (QComboBox* box : {cbSeparator, cbQuote, cbEncoding})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { Reread(); });
    connect(cxHeaderRow, &QCheckBox::toggled, this, [this] { Reread(); });
    Reread();
}

TCsvOptions TwImportColumns::Options() const {
    TCsvOptions options;
    // max(0, …) turns a cleared selection (-1) into the comma, index 0.
    options.Separator = QStringLiteral(",;\t|").at(std::max(0, cbSeparator->currentIndex()));
    options.Quote = cbQuote->currentIndex() == 0 ? QChar(u'"') : cbQuote->currentIndex() == 1 ? QChar(u'\'') : QChar();
    options.Encoding = cbEncoding->currentIndex() == 0 ? TCsvEncoding::Utf8 : TCsvEncoding::Windows1252;
    return options;
}

void TwImportColumns::Reread() {
    // Keeps the field choices of the table about to be discarded, so that a change of quote or
    // encoding does not lose the user's assignments.
    std::vector<TCsvTarget> previous;
    for (QComboBox* box : FTargets)
        previous.push_back(static_cast<TCsvTarget>(box->currentIndex()));
    FTargets.clear();
    tbRows->clear();
    tbRows->setRowCount(0);
    tbRows->setColumnCount(0);
    std::vector<QStringList> records;
    try {
        // An EImportError shows its text below the table, leaves the table empty and disables Ok.
        // A file with no records also disables Ok.
        records = ReadCsv(FBytes, Options(), kPreviewRows + 1);
        lbError->clear();
        btOk->setEnabled(!records.empty());
    } catch (const EImportError& e) {
        lbError->setText(e.Text());
        btOk->setEnabled(false);
        return;
    }
    // The widest record sets the column count; shorter records leave their trailing cells empty.
    qsizetype columns = 0;
    for (const QStringList& r : records)
        columns = std::max(columns, r.size());
    // The header box only counts when there is a record to take as header. GuessCsvColumns
    // proposes a field for each header name.
    const bool header = cxHeaderRow->isChecked() && !records.empty();
    const std::vector<TCsvTarget> guessed = header ? GuessCsvColumns(records[0]) : std::vector<TCsvTarget>();
    tbRows->setColumnCount(static_cast<int>(columns));
    // Row 0 holds the field combos and the data rows follow. With a header, records[0] becomes the
    // titles: 9 records give 1 + 8 = 9 rows; without a header, 9 records give 10 rows, trimmed
    // later.
    tbRows->setRowCount(static_cast<int>(records.size()) + 1 - (header ? 1 : 0));
    QStringList titles;
    for (qsizetype c = 0; c < columns; ++c) {
        // A header cell names the column. Without a header, or when the header row is shorter, the
        // title is "Spalte N", counting from 1.
        titles << (header && c < records[0].size() ? records[0][c] : QStringLiteral("Spalte %1").arg(c + 1));
        QStringList captions;
        for (int t = 0; t < kCsvTargetCount; ++t)
            captions << CsvTargetCaption(static_cast<TCsvTarget>(t));
        QComboBox* box = Combo(tbRows, "cbTarget", QStringLiteral("Feld der Spalte %1").arg(titles.last()), captions);
        TCsvTarget target = TCsvTarget::Ignore;
        // Earlier choices win only when the column count is unchanged, since otherwise column c
        // may hold another field. Next comes the guess from the header, and then Ignore.
        if (static_cast<std::size_t>(c) < previous.size() && previous.size() == static_cast<std::size_t>(columns))
            target = previous[c];
        else if (static_cast<std::size_t>(c) < guessed.size())
            target = guessed[c];
        box->setCurrentIndex(static_cast<int>(target));
        tbRows->setCellWidget(0, static_cast<int>(c), box);
        FTargets.push_back(box);
    }
    tbRows->setHorizontalHeaderLabels(titles);
    int row = 1;
    // Data starts at record 1 when a header is used. The row counter stops after kPreviewRows data
    // rows, which drops the ninth record of a headerless file.
    for (std::size_t r = header ? 1 : 0; r < records.size() && row <= kPreviewRows; ++r, ++row)
        for (qsizetype c = 0; c < records[r].size(); ++c) {
            QString text = records[r][c];
            // Line breaks inside quoted fields become spaces, and text is cut to 200 characters,
            // so each cell stays one short line.
            text.replace(u'\r', u' ').replace(u'\n', u' ');
            tbRows->setItem(row, static_cast<int>(c), new QTableWidgetItem(text.left(200)));
        }
    // Trims the table to the rows actually filled; a file that holds only a header row keeps just
    // the combo row.
    tbRows->setRowCount(row);
    tbRows->resizeColumnsToContents();
    // Wide enough to show every column's field choice where the screen allows.
    int wanted = tbRows->verticalHeader()->width() + 2 * tbRows->frameWidth() + 4;
    for (int c = 0; c < tbRows->columnCount(); ++c)
        wanted += tbRows->columnWidth(c);
    // extra is the width the dialog spends outside the table's viewport. The dialog only grows, up
    // to 1100 pixels: wanted 900, extra 120 and width 760 resize it to 1020.
    const int extra = width() - tbRows->viewport()->width();
    if (wanted + extra > width())
        resize(std::min(wanted + extra, 1100), height());
}

// The combo indexes follow TCsvTarget's numbering, so each index is cast straight to a target, one
// per column in table order.
TCsvMapping TwImportColumns::Mapping() const {
    TCsvMapping mapping;
    mapping.Options = Options();
    mapping.HeaderRow = cxHeaderRow->isChecked();
    for (QComboBox* box : FTargets)
        mapping.Columns.push_back(static_cast<TCsvTarget>(box->currentIndex()));
    return mapping;
}

TwImportPreview::TwImportPreview(QWidget* owner, TImportPlan& plan)
    : TFramedDialog(owner, "wImportPreview", QStringLiteral("Import – Vorschau")), FPlan(plan) {
    QLabel* headline = nullptr;
    // The band is made with empty text and its headline label is filled afterwards through the
    // returned pointer.
    QWidget* band = CreateHeadlineBand(this, QString(), &headline);
    headline->setText(QStringLiteral("Noch ist nichts geändert. Prüfen Sie, was der Import übernimmt, und "
                                     "bestätigen Sie mit „Ok“."));
    lbSummary = new QLabel(this);
    lbSummary->setObjectName(QStringLiteral("lbSummary"));
    lbSummary->setWordWrap(true);
    cbCharacters = Combo(this, "cbCharacters", QStringLiteral("Zeichen, die die Schlüsseldatei nicht kennt"),
                         {QStringLiteral("durch das ähnlichste Zeichen ersetzen"),
                          QStringLiteral("betroffenen Eintrag überspringen")});
    cbDuplicates = Combo(this, "cbDuplicates", QStringLiteral("Schlüssel, die es schon gibt"),
                         {QStringLiteral("überspringen"), QStringLiteral("beide behalten"),
                          QStringLiteral("vorhandenen ersetzen")});
    // The items follow the order of TCharPolicy and TDuplicatePolicy, so a combo index and a
    // policy value convert both ways by cast.
    cbCharacters->setCurrentIndex(static_cast<int>(plan.CharPolicy()));
    cbDuplicates->setCurrentIndex(static_cast<int>(plan.DuplicatePolicy()));
    tvFindings = new QTreeWidget(this);
    tvFindings->setObjectName(QStringLiteral("tvFindings"));
    tvFindings->setAccessibleName(QStringLiteral("Einträge, die etwas verlieren"));
    tvFindings->setRootIsDecorated(false);
    tvFindings->setHeaderLabels({QStringLiteral("Eintrag"), QStringLiteral("Feld"), QStringLiteral("Grund")});
    tvFindings->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tvFindings->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    auto* form = new QFormLayout;
    auto* l1 = new QLabel(QStringLiteral("&Zeichen, die die Schlüsseldatei nicht kennt:"), this);
    l1->setBuddy(cbCharacters);
    auto* l2 = new QLabel(QStringLiteral("Schlüssel, die es &schon gibt:"), this);
    l2->setBuddy(cbDuplicates);
    form->addRow(l1, cbCharacters);
    form->addRow(l2, cbDuplicates);
    auto* content = new QVBoxLayout;
    content->addWidget(lbSummary);
    content->addLayout(form);
    content->addWidget(new QLabel(QStringLiteral("Einträge, die nicht oder nicht vollständig übernommen werden:"),
                                  this));
    content->addWidget(tvFindings, 1);
    QHBoxLayout* buttons = CreateOkCancelRow(this, btOk, btCancel);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    SetFrame(band, content, buttons);
    resize(780, 520);
    // Connected after the combos took the plan's policies, so those calls do not reach
    // SetPolicies.
    connect(cbCharacters, &QComboBox::currentIndexChanged, this, [this] { Replan(); });
    connect(cbDuplicates, &QComboBox::currentIndexChanged, this, [this] { Replan(); });
    // Fills the summary and the findings from the plan as it stands.
    Show();
}

void TwImportPreview::Replan() {
    // Both choices go to the plan in one call, and Show then reads the recomputed figures.
    FPlan.SetPolicies(static_cast<TCharPolicy>(cbCharacters->currentIndex()),
                      static_cast<TDuplicatePolicy>(cbDuplicates->currentIndex()));
    Show();
}

void TwImportPreview::Show() {
    // The verb follows the count: "wird" for exactly one key, "werden" for every other count, zero
    // included.
    QString summary = QStringLiteral("Format: %1. %2 Schlüssel %3 hinzugefügt")
                          .arg(FPlan.Source().Format)
                          .arg(FPlan.KeysAdded())
                          .arg(FPlan.KeysAdded() == 1 ? QStringLiteral("wird") : QStringLiteral("werden"));
    if (FPlan.KeysReplaced() > 0)
        summary += QStringLiteral(", %1 ersetzt").arg(FPlan.KeysReplaced());
    summary += FPlan.CategoriesAdded() == 1 ? QStringLiteral(", 1 neue Kategorie.")
                                            : QStringLiteral(", %1 neue Kategorien.").arg(FPlan.CategoriesAdded());
    // Skipped entries are the keys the plan drops plus the lines the reader could not take at all;
    // zero adds no sentence.
    const int skipped = FPlan.KeysSkipped() + static_cast<int>(FPlan.Source().Skipped.size());
    if (skipped == 1)
        summary += QStringLiteral(" 1 Eintrag wird nicht übernommen.");
    else if (skipped > 1)
        summary += QStringLiteral(" %1 Einträge werden nicht übernommen.").arg(skipped);
    lbSummary->setText(summary);
    // A choice is only offered when it affects something: with no foreign characters, or no
    // duplicates, its combo is disabled.
    cbCharacters->setEnabled(FPlan.EntriesWithForeignCharacters() > 0);
    cbDuplicates->setEnabled(FPlan.Duplicates() > 0);

    // Repainting is paused while the list is rebuilt, up to kShownFindings + 1 items.
    tvFindings->setUpdatesEnabled(false);
    tvFindings->clear();
    QList<QTreeWidgetItem*> items;
    for (const QString& line : FPlan.Source().Skipped) {
        // "„Titel“: Grund" from the reader.
        const qsizetype colon = line.lastIndexOf(QStringLiteral("“: "));
        items << new QTreeWidgetItem(QStringList{colon > 0 ? line.mid(1, colon - 1) : line, QString(),
                                                 (colon > 0 ? line.mid(colon + 3) : QString()) +
                                                     QStringLiteral(": wird nicht übernommen")});
    }
    const auto& findings = FPlan.Findings();
    // Every reader line is listed. Plan findings then fill the list only until it holds
    // kShownFindings items in total.
    for (std::size_t k = 0; k < findings.size() && items.size() < kShownFindings; ++k)
        items << new QTreeWidgetItem(QStringList{findings[k].Title, findings[k].Field, findings[k].Reason});
    // With 10 reader lines and 2500 findings, 1990 findings are shown, and rest = 2510 − 2000 =
    // 510 appears as the last item.
    const qsizetype rest = static_cast<qsizetype>(findings.size() + FPlan.Source().Skipped.size()) - items.size();
    if (rest > 0)
        items << new QTreeWidgetItem(QStringList{QStringLiteral("… und %1 weitere").arg(rest)});
    // Long reasons (a cut category path) are shown whole on pointing at them.
    for (QTreeWidgetItem* item : items)
        item->setToolTip(2, item->text(2));
    // Adding all items in one call avoids a layout pass per item.
    tvFindings->addTopLevelItems(items);
    tvFindings->setUpdatesEnabled(true);
}
