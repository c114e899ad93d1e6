// The frame the program's dialogs share: a white band at the top with a bold
// headline, and the "Ok" / "Abbrechen" buttons at the bottom right; and the
// date values their fields check before storing.
#pragma once

#include <QDialog>
#include <QString>

class QLayout;
class TtvEdit;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The white band ("pnTop") holding the bold, word-wrapped headline ("txHeadline").
QWidget* CreateHeadlineBand(QWidget* dialog, const QString& text, QLabel** headline = nullptr);

// "Ok" (default button, "btOk") and "Abbrechen" ("btCancel") in a row that keeps
// them at the right; the caller connects them and puts the row in its layout.
QHBoxLayout* CreateOkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel);

// The dialog's whole layout: the band at the top, the body below it with the
// row of buttons under the body.
void ArrangeDialog(QDialog* dialog, QWidget* band, QWidget* body, QHBoxLayout* buttons);

// Today as a day number of the store.
double Today();
// Whether a key file can hold the day (0, no date, always).
bool StorableDate(double day);
// Checks a date field before its dialog stores anything: text that names no
// calendar day, or a day the key file cannot hold, is refused with a message
// naming the field (label text without access key and colon), and the field
// gets the focus with its text selected. True when the field may be stored.
bool CheckDateField(TtvEdit* edit, const QString& fieldName);

// A dialog of the program with that frame: no help button, placed beside its
// owner (PlaceDialog) when it is first shown.
class TFramedDialog : public QDialog {
    Q_OBJECT
public:
    TFramedDialog(QWidget* owner, const char* objectName, const QString& caption);

protected:
    // The headline band at the top, the content below it and the button row at the bottom.
    void SetFrame(QWidget* band, QLayout* content, QLayout* buttons);
    void showEvent(QShowEvent* event) override;

private:
    QWidget* FOwner;
    bool FPlaced = false;
};
