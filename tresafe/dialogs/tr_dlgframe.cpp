/*
 * Builds the frame the program's dialogs share and checks date fields before they are stored.
 * CreateHeadlineBand and CreateOkCancelRow make widgets parented to the dialog and hand them back
 * for the caller to connect. ArrangeDialog and TFramedDialog::SetFrame both end in the same
 * Arrange helper; the first takes the body as a widget, the second as a layout. CheckDateField
 * refuses a field through StorableDate, which converts day numbers to calendar dates.
 * TFramedDialog places itself beside its owner on its first show only.
 */
#include "tr_dlgframe.h"

#include "tl_ctrls.h"
#include "tl_msgbx.h"
#include "tr_placement.h"
#include "tr_scramble.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* CreateHeadlineBand(QWidget* dialog, const QString& text, QLabel** headline) {
    auto* band = new QWidget(dialog);
    band->setObjectName("pnTop");
    // Without filling its own background the widget would not paint the white Window colour set
    // below.
    band->setAutoFillBackground(true);
    QPalette white = band->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    band->setPalette(white);
    auto* label = new QLabel(text, band);
    label->setObjectName("txHeadline");
    label->setWordWrap(true);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    auto* layout = new QVBoxLayout(band);
    layout->addWidget(label);
    // The label is handed back only on request, for instance so the caller can change the headline
    // later.
    if (headline)
        *headline = label;
    return band;
}

QHBoxLayout* CreateOkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel) {
    ok = new QPushButton("Ok", dialog);
    ok->setObjectName("btOk");
    // Ok is the default button, so Enter in the dialog presses it; Abbrechen turns off
    // auto-default so it does not become the default when it has the focus.
    ok->setDefault(true);
    cancel = new QPushButton("Abbrechen", dialog);
    cancel->setObjectName("btCancel");
    cancel->setAutoDefault(false);
    // The row has no parent here; the caller's layout takes it over. The stretch pushes both
    // buttons to the right.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

namespace {

// The band at the top, then the body (a widget or a layout) with the row of
// buttons under it.
void Arrange(QDialog* dialog, QWidget* band, QWidget* bodyWidget, QLayout* bodyLayout, QLayout* buttons) {
    // The outer layout has no side or top margin, so the band reaches the dialog's edges; only the
    // inner layout indents the body and buttons. The body gets stretch 1, so extra height goes to
    // it.
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(band);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(8, 4, 8, 0);
    // A body widget wins when one is given; otherwise the body layout is used.
    if (bodyWidget)
        inner->addWidget(bodyWidget, 1);
    else
        inner->addLayout(bodyLayout, 1);
    inner->addLayout(buttons);
    layout->addLayout(inner, 1);
}

} // namespace

void ArrangeDialog(QDialog* dialog, QWidget* band, QWidget* body, QHBoxLayout* buttons) {
    Arrange(dialog, band, body, nullptr, buttons);
}

double Today() {
    return DateToDayNumber(QDate::currentDate());
}

bool StorableDate(double day) {
    // 0 stands for "no date" and is accepted without converting it.
    if (day == 0)
        return true;
    const QDate date = DayNumberToDate(day);
    // Accepted days run from 1 January of year 1 to 24 February of kLastPackableYear.
    return date.isValid() && date >= QDate(1, 1, 1) && date <= QDate(kLastPackableYear, 2, 24);
}

bool CheckDateField(TtvEdit* edit, const QString& fieldName) {
    QString problem;
    // Format is checked before range, so the range message appears only for text that reads as a
    // date.
    if (!edit->HoldsDateOrNothing())
        problem = QStringLiteral("Im Feld \"%1\" steht kein gültiges Datum: %2").arg(fieldName, edit->Text().trimmed());
    else if (!StorableDate(edit->AsDate()))
        problem = QStringLiteral("Das Datum im Feld \"%1\" liegt außerhalb des Bereichs, den eine Schlüsseldatei "
                                 "speichern kann.")
                      .arg(fieldName);
    if (problem.isEmpty())
        return true;
    // After the warning the field is focused and its text selected, so the person can retype it at
    // once.
    ShowMessageText(problem, mkWarning, mbOK);
    edit->setFocus();
    edit->selectAll();
    return false;
}

TFramedDialog::TFramedDialog(QWidget* owner, const char* objectName, const QString& caption)
    : QDialog(owner), FOwner(owner) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

void TFramedDialog::SetFrame(QWidget* band, QLayout* content, QLayout* buttons) {
    Arrange(this, band, nullptr, content, buttons);
}

void TFramedDialog::showEvent(QShowEvent* event) {
    // FPlaced limits placement to the first show, so a dialog shown again stays where it was
    // moved.
    if (!FPlaced) {
        FPlaced = true;
        PlaceDialog(this, FOwner);
    }
    QDialog::showEvent(event);
}
