/*
 * Builds the panel that shows which shortcuts the desktop has bound and offers a button that opens
 * the desktop's own shortcut settings. The constructor lays out a caption, a plain-text label and
 * the button. Refresh hides the button when the service cannot configure, then asks the service
 * for the bindings and fills the label when the answer arrives. Refresh runs on every show and on
 * each BindingsChanged signal, so the list follows changes made outside the program.
 */
#include "tr_hotkeybindings.h"

#include "tr_hotkeyservice.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

THotKeyBindingsView::THotKeyBindingsView(THotKeyService& service, QWidget* parent)
    : QWidget(parent), FService(service) {
    setObjectName(QStringLiteral("pnDesktopShortcuts"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("Von der Arbeitsumgebung vergeben:"));
    caption->setObjectName(QStringLiteral("txDesktopShortcutsCaption"));
    column->addWidget(caption);
    txDesktopShortcuts = new QLabel;
    txDesktopShortcuts->setObjectName(QStringLiteral("txDesktopShortcuts"));
    // The list label takes the caption's text as its accessible name, so a screen reader announces
    // what the list is.
    txDesktopShortcuts->setAccessibleName(caption->text());
    txDesktopShortcuts->setWordWrap(true);
    // Descriptions and triggers come from the desktop; plain text keeps them from being read as
    // markup.
    txDesktopShortcuts->setTextFormat(Qt::PlainText);
    column->addWidget(txDesktopShortcuts);
    btConfigureShortcuts = new QPushButton(QStringLiteral("In der Arbeitsumgebung ä&ndern …"));
    btConfigureShortcuts->setObjectName(QStringLiteral("btConfigureShortcuts"));
    btConfigureShortcuts->setAccessibleName(QStringLiteral("In der Arbeitsumgebung ändern"));
    auto* row = new QHBoxLayout;
    row->addWidget(btConfigureShortcuts);
    row->addStretch(1);
    column->addLayout(row);
    connect(btConfigureShortcuts, &QPushButton::clicked, this, [this] { FService.Configure(); });
    connect(&FService, &THotKeyService::BindingsChanged, this, &THotKeyBindingsView::Refresh);
}

void THotKeyBindingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Refresh();
}

void THotKeyBindingsView::Refresh() {
    btConfigureShortcuts->setVisible(FService.CanConfigure());
    // The answer may come later. The guarded pointer becomes null if the view is destroyed first,
    // and the callback then does nothing.
    const QPointer<THotKeyBindingsView> self(this);
    FService.ListBindings(this, [self](const QList<THotKeyBinding>& bindings) {
        if (!self)
            return;
        QStringList lines;
        for (const THotKeyBinding& binding : bindings)
            lines.append(binding.Description + QStringLiteral(": ") +
                         (binding.Trigger.isEmpty() ? QStringLiteral("keine Taste") : binding.Trigger));
        // A binding without a trigger reads "keine Taste", and an empty list reads "keine" instead
        // of leaving the label blank.
        self->txDesktopShortcuts->setText(lines.isEmpty() ? QStringLiteral("keine") : lines.join(u'\n'));
    });
}
