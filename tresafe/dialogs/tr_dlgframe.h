// The frame the program's dialogs share: a white band at the top with a bold
// headline, and the "Ok" / "Abbrechen" buttons at the bottom right.
#pragma once

#include <QString>

class QDialog;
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
