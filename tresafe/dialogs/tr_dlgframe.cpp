#include "tr_dlgframe.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* CreateHeadlineBand(QWidget* dialog, const QString& text, QLabel** headline) {
    auto* band = new QWidget(dialog);
    band->setObjectName("pnTop");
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
    if (headline)
        *headline = label;
    return band;
}

QHBoxLayout* CreateOkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel) {
    ok = new QPushButton("Ok", dialog);
    ok->setObjectName("btOk");
    ok->setDefault(true);
    cancel = new QPushButton("Abbrechen", dialog);
    cancel->setObjectName("btCancel");
    cancel->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

void ArrangeDialog(QDialog* dialog, QWidget* band, QWidget* body, QHBoxLayout* buttons) {
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(band);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(8, 4, 8, 0);
    inner->addWidget(body, 1);
    inner->addLayout(buttons);
    layout->addLayout(inner, 1);
}
