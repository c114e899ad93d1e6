/*
 * Implements the block-entry dialog for TANs. Prepare fills lbTans with the list's existing TANs.
 * An event filter on the two edits then routes each typed character through TypeChar, which adds a
 * line once a TAN, or a TAN and its BEN, reaches the list's width. For recovery-code lists the
 * filter also takes Enter for a shorter code and Ctrl+V for a whole block. The list box is the
 * working store: Store appends only the rows past the list's original count, cutting each back out
 * of its display text, so the formats of TanLine and Store must stay matched.
 */
#include "tr_tlst.h"

#include "tl_msgbx.h"
#include "tl_utils.h"
#include "tr_class.h"
#include "tr_codes.h"
#include "tr_dlgframe.h"
#include "tr_text.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A TAN list holds at most this many TANs.
constexpr int kMaxTans = 65535;

// The line of a TAN in the list box, by the list's kind.
QString TanLine(const TTanList& list, int position, const QString& tan, const QString& ben) {
    // Kind 1 shows the TAN and BEN separated by two spaces, and kind 2 puts the number
    // position+FirstIndex in front. Store cuts TAN and BEN back out of exactly these shapes, so a
    // change here needs the same change there. For example, FirstIndex 1, position 0 and TAN
    // 123456 give "1: 123456".
    switch (list.Kind) {
    case 1:
        return tan + QStringLiteral("  ") + ben;
    case 2:
        return QStringLiteral("%1: %2").arg(position + list.FirstIndex).arg(tan);
    default:
        return tan;
    }
}

bool IsDigitChar(QChar ch) {
    // Compares code units, so only the ASCII digits 0–9 pass, not the digits of other scripts.
    return ch >= QChar('0') && ch <= QChar('9');
}

bool IsCodeChar(QChar ch) {
    // Recovery codes may hold ASCII letters of either case, digits and the dash; TypeChar swallows
    // any other printable character in a code field.
    return IsDigitChar(ch) || (ch >= QChar('A') && ch <= QChar('Z')) ||
           (ch >= QChar('a') && ch <= QChar('z')) || ch == QChar('-');
}

} // namespace

TwTanListBulkEdit::TwTanListBulkEdit(QWidget* owner)
    : TFramedDialog(owner, "wTanListBulkEdit", "TANs erfassen") {

    QWidget* pnTop = CreateHeadlineBand(this, "Geben Sie die TANs der TAN-Liste ein.");

    edTan = new QLineEdit(this);
    edTan->setObjectName("edTan");
    // Both edits get this dialog as event filter, so every key press passes through eventFilter
    // before the edit sees it.
    edTan->installEventFilter(this);
    edBen = new QLineEdit(this);
    edBen->setObjectName("edBen");
    edBen->installEventFilter(this);
    auto* txTan = new QLabel("&TAN:", this);
    txTan->setBuddy(edTan);
    txBen = new QLabel("&BEN:", this);
    txBen->setObjectName("txBen");
    txBen->setBuddy(edBen);
    txHint = new QLabel(this);
    txHint->setObjectName("txHint");
    txHint->setWordWrap(true);
    btPasteBlock = new QPushButton("Block &einfügen", this);
    btPasteBlock->setObjectName("btPasteBlock");
    // Not auto-default, so focusing it never makes it the button that Enter presses.
    btPasteBlock->setAutoDefault(false);
    btPasteBlock->setToolTip("Die Codes aus der Zwischenablage übernehmen, so wie der Dienst sie anzeigt");
    txRecognised = new QLabel(this);
    txRecognised->setObjectName("txRecognised");
    txRecognised->setWordWrap(true);
    lbTans = new QListWidget(this);
    lbTans->setObjectName("lbTans");
    // Without focus the list never takes the keyboard, so typing stays in the edits, where the
    // filter sees it.
    lbTans->setFocusPolicy(Qt::NoFocus);
    lbTans->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* fields = new QGridLayout;
    fields->addWidget(txTan, 0, 0);
    fields->addWidget(edTan, 0, 1);
    fields->addWidget(txBen, 1, 0);
    fields->addWidget(edBen, 1, 1);
    fields->addWidget(txHint, 2, 0, 1, 2);
    fields->addWidget(btPasteBlock, 3, 0, 1, 2, Qt::AlignLeft);
    fields->addWidget(txRecognised, 4, 0, 1, 2);
    fields->setRowStretch(5, 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(fields, 1);
    columns->addWidget(lbTans, 1);

    QHBoxLayout* buttons = CreateOkCancelRow(this, btOk, btCancel);
    SetFrame(pnTop, columns, buttons);
    // At least 460×320, and larger if the layout's size hint asks for more.
    setFixedSize(QSize(460, 320).expandedTo(sizeHint()));

    connect(btOk, &QPushButton::clicked, this, &TwTanListBulkEdit::OkClicked);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Does the same as Ctrl+V in the TAN field; AddBlock ignores the call unless the list is a
    // code list.
    connect(btPasteBlock, &QPushButton::clicked, this,
            [this] { AddBlock(QApplication::clipboard()->text()); });
}

// FList must be set before Prepare, which reads it. Store runs only when AddLine added at least
// one line, so OK with nothing entered leaves the list untouched but still returns true.
bool TwTanListBulkEdit::EnterTans(TTanList& list) {
    FList = &list;
    Prepare();
    if (exec() != QDialog::Accepted)
        return false;
    if (FEntriesAdded)
        Store();
    return true;
}

void TwTanListBulkEdit::Prepare() {
    const TTanList& list = *FList;
    FEntriesAdded = false;
    edTan->clear();
    edBen->clear();
    // Clamped at 0, so a negative width from the list never reaches setMaxLength.
    edTan->setMaxLength(std::max(list.TanLength, 0));
    txBen->setVisible(list.Kind == 1);
    edBen->setVisible(list.Kind == 1);
    edBen->setMaxLength(std::max(list.BenLength, 0));
    // A code list needs both the recovery-code flag and kind 0, the same test as IsCodeList.
    const bool codes = list.RecoveryCodes && list.Kind == 0;
    setWindowTitle(codes ? "Codes erfassen" : "TANs erfassen");
    txHint->setText(
        codes ? "Tippen Sie die Codes ein (Eingabetaste schließt einen kürzeren Code ab) oder fügen Sie "
                "den ganzen Block ein, wie der Dienst ihn anzeigt (Strg+V)."
              : "Sie können die TANs und BENs einfach eintippen, wenn die TAN bzw. BEN vollständig "
                "eingetragen ist, wird sie automatisch zur Liste hinzugefügt.");
    btPasteBlock->setVisible(codes);
    txRecognised->clear();
    txRecognised->setVisible(codes);
    // The existing TANs come first, so rows 0..Count()-1 mirror the list, and Store appends only
    // the rows from Count() on.
    lbTans->clear();
    TTanReader reader(list);
    QStringList lines;
    lines.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const TTan& tan = *list.Items(i);
        lines.append(TanLine(list, i, FromAnsi(reader.Text(tan, TTanField::Tan)),
                             FromAnsi(reader.Text(tan, TTanField::Ben))));
    }
    lbTans->addItems(lines);
    if (lbTans->count() > 0)
        lbTans->setCurrentRow(lbTans->count() - 1);
    edTan->setFocus();
}

// Handles only key presses in the two edits. A key that produces text goes to TypeChar, whose
// result decides whether the edit still sees it. Keys without text, such as the arrows, pass on
// unchanged.
bool TwTanListBulkEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == edTan || watched == edBen)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+V and Enter carry control characters that TypeChar hands back to the edit. For a
        // code list they must therefore be caught here first, or the block would land in the
        // field.
        if (watched == edTan && IsCodeList()) {
            // A pasted block of codes goes to the list, not into the field.
            if (key->matches(QKeySequence::Paste)) {
                AddBlock(QApplication::clipboard()->text());
                return true;
            }
            // With an empty field, Enter passes on to the edit, so no empty code joins the list.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !edTan->text().isEmpty()) {
                AddLine(edTan->text());
                return true;
            }
        }
        const QString text = key->text();
        if (!text.isEmpty())
            return TypeChar(static_cast<QLineEdit*>(watched), text.at(0));
    }
    return QDialog::eventFilter(watched, event);
}

// Returns true to swallow the key. A character that is not allowed is dropped silently, and an
// allowed one is inserted here by hand so the length check can follow at once. When the field
// reaches the list's width, a TAN in a BEN list moves the focus to the BEN field; otherwise the
// TAN or the pair becomes a line. Example: with width 6 and five digits typed, the sixth digit
// makes the length 6, and for kind 0 AddLine takes the TAN and clears the fields.
bool TwTanListBulkEdit::TypeChar(QLineEdit* edit, QChar ch) {
    // Control characters (Backspace, the clipboard keys) are the edit's own.
    if (ch.unicode() >= 1 && ch.unicode() <= 31)
        return false;
    // Code lists take letters and dashes in the TAN field; the BEN field and every other list take
    // digits only.
    if (!(IsCodeList() && edit == edTan ? IsCodeChar(ch) : IsDigitChar(ch)))
        return true;
    const TTanList& list = *FList;
    const bool ben = edit == edBen;
    // A BEN completes a pair only behind a complete TAN (after a click into
    // the BEN field the TAN may still be short).
    if (ben && edTan->text().size() != list.TanLength) {
        Beep();
        return true;
    }
    // QLineEdit::insert respects the maximum length set in Prepare, so the text never grows past
    // the width.
    edit->insert(QString(ch));
    const int length = ben ? list.BenLength : list.TanLength;
    // For a code list the width is only an upper bound; eventFilter finishes a shorter code on
    // Enter.
    if (edit->text().size() != length)
        return true;
    if (!ben && list.Kind == 1) {
        edBen->setFocus();
        return true;
    }
    // lbTans->count() is the new entry's position, so kind 2 numbers it after all existing rows.
    AddLine(TanLine(list, lbTans->count(), edTan->text(), edBen->text()));
    return true;
}

void TwTanListBulkEdit::OkClicked() {
    const TTanList& list = *FList;
    const QString tan = edTan->text();
    const QString ben = edBen->text();
    QString question;
    QLineEdit* unfinished = nullptr;
    if (IsCodeList() && !tan.isEmpty()) {
        // Codes may be shorter than the list's width: one still in the field
        // simply was not taken over yet.
        question = QStringLiteral("Der Code \"%1\" wurde noch nicht übernommen.").arg(tan);
        unfinished = edTan;
    } else if (!tan.isEmpty() && tan.size() != list.TanLength) {
        // In a normal list a full-width TAN has already been taken over, so leftover text of
        // another length is unfinished. For example, width 6 with "1234" reports 4 of 6 digits.
        question = QStringLiteral("Die TAN \"%1\" ist unvollständig (%2 von %3 Ziffern).")
                       .arg(tan)
                       .arg(tan.size())
                       .arg(list.TanLength);
        unfinished = edTan;
    } else if (list.Kind == 1 && (!tan.isEmpty() || !ben.isEmpty())) {
        // In a BEN list a complete TAN waits in its field for the BEN, so any leftover text here
        // is a pair without its full BEN.
        question = QStringLiteral("Zur TAN \"%1\" fehlt die vollständige BEN (%2 von %3 Ziffern).")
                       .arg(tan)
                       .arg(ben.size())
                       .arg(list.BenLength);
        unfinished = edBen;
    }
    if (unfinished) {
        question += QStringLiteral("\n\nSoll die unvollständige Eingabe verworfen werden? Mit \"Nein\" "
                                   "können Sie sie vervollständigen.");
        // Any answer but Yes puts the cursor at the end of the unfinished field and leaves the
        // dialog open.
        if (ShowMessageBox(QStringLiteral("Unvollständige TAN"), question, mkConfirmation, mbYesNo) != mrYes) {
            unfinished->setFocus();
            unfinished->end(false);
            return;
        }
        edTan->clear();
        edBen->clear();
    }
    accept();
}

bool TwTanListBulkEdit::IsCodeList() const {
    return FList && FList->RecoveryCodes && FList->Kind == 0;
}

// Parses the text with ParseCodeBlock and feeds each code through AddLine, as if it had been typed
// and finished with Enter. Codes wider than the list's TAN length are counted but not added. The
// summary joins the counts with semicolons, for example 10 codes with 2 too long give 8 taken over
// and 2 refused.
int TwTanListBulkEdit::AddBlock(const QString& text) {
    if (!IsCodeList())
        return 0;
    const TCodeBlock block = ParseCodeBlock(text.toStdString());
    int added = 0, tooLong = 0;
    for (const std::string& code : block.Codes) {
        // Shorter codes are allowed; only a code wider than the TAN field is refused.
        if (static_cast<int>(code.size()) > FList->TanLength) {
            ++tooLong;
            continue;
        }
        // Once the limit is reached, the rest of the block is not looked at.
        if (lbTans->count() >= kMaxTans)
            break;
        AddLine(QString::fromStdString(code));
        ++added;
    }
    QStringList parts;
    parts << (added == 1 ? QStringLiteral("1 Code erkannt und übernommen")
                         : QStringLiteral("%1 Codes erkannt und übernommen").arg(added));
    if (tooLong > 0)
        parts << QStringLiteral("%1 länger als %2 Zeichen, nicht übernommen")
                     .arg(tooLong)
                     .arg(FList->TanLength);
    if (block.SkippedLines > 0)
        parts << (block.SkippedLines == 1
                      ? QStringLiteral("1 Zeile ohne Codes übersprungen")
                      : QStringLiteral("%1 Zeilen ohne Codes übersprungen").arg(block.SkippedLines));
    txRecognised->setText(parts.join(QStringLiteral("; ")) + QLatin1Char('.'));
    if (added == 0)
        Beep();
    return added;
}

// Every completed entry passes through here. It enforces kMaxTans, selects the new row and clears
// both fields with the focus back on the TAN field. It also sets FEntriesAdded, so that EnterTans
// calls Store.
void TwTanListBulkEdit::AddLine(const QString& line) {
    if (lbTans->count() >= kMaxTans) {
        Beep();
        return;
    }
    lbTans->addItem(line);
    lbTans->setCurrentRow(lbTans->count() - 1);
    edTan->clear();
    edBen->clear();
    edTan->setFocus();
    FEntriesAdded = true;
}

// Appends the rows past list.Count(), the ones this dialog added, cutting TAN and BEN out of the
// text TanLine built. Kind 1 takes the first TanLength characters and skips the two spaces before
// the BEN; kind 2 takes the TAN from the end, behind the number. Example: TanLength 6, BenLength 2
// and the line "123456  78" give TAN "123456" and the BEN "78" from offset 8.
void TwTanListBulkEdit::Store() {
    TTanList& list = *FList;
    const int tanLength = std::max(list.TanLength, 0);
    for (int i = list.Count(); i < lbTans->count(); ++i) {
        const QString line = lbTans->item(i)->text();
        QString tan, ben;
        switch (list.Kind) {
        case 1:
            tan = line.left(tanLength);
            ben = line.mid(tanLength + 2, std::max(list.BenLength, 0));
            break;
        case 2:
            tan = line.right(tanLength);
            break;
        default:
            tan = line.left(tanLength);
            break;
        }
        // Text that ToAnsi cannot convert is stored as an empty string.
        list.AddTan(ToAnsi(tan).value_or(std::string()), ToAnsi(ben).value_or(std::string()), false);
    }
}
