#include "tr_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {
// Only this much of the clipboard's text takes part in the comparison.
constexpr int kComparedLength = 511;
} // namespace

void TClipboardSecret::Copy(const QString& secret) {
    FLastCopied = secret;
    auto* data = new QMimeData;
    data->setText(secret);
    data->setData(kPasswordManagerHint, QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data);
}

void TClipboardSecret::ClearClipboardSecret() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard->text().left(kComparedLength);
    if (!FLastCopied.isEmpty() && text == FLastCopied)
        clipboard->setText(kClipboardPlaceholder);
}
