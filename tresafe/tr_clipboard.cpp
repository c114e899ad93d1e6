#include "tr_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "tr_wipe_qt.h"

#include <cmath>

namespace {
// Only this much of the clipboard's text takes part in the comparison.
constexpr int kComparedLength = 511;

// Clipboard data that tells when its text is read: Qt reads it for every
// program that pastes it.
class TSecretMimeData : public QMimeData {
public:
    explicit TSecretMimeData(TClipboardSecret* owner) : FOwner(owner) {}

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (FOwner && mimeType.startsWith(QLatin1String("text/plain")))
            QMetaObject::invokeMethod(FOwner.data(), &TClipboardSecret::TextRead, Qt::DirectConnection);
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    QPointer<TClipboardSecret> FOwner;
};

} // namespace

TClipboardSecret::TClipboardSecret(QObject* parent) : QObject(parent) {
    FClock = [] { return QDateTime::currentDateTimeUtc(); };
    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, &TClipboardSecret::Tick);
}

QString ClipboardCountdownText(int seconds) {
    return QStringLiteral("Zwischenablage: %1 Sek.").arg(seconds);
}

void TClipboardSecret::Copy(const QString& secret) {
    ForgetSecret();
    FLastCopied = QString(secret.constData(), secret.size()); // unshared: wiped in place later
    auto* data = new TSecretMimeData(this);
    data->setText(secret);
    data->setData(kPasswordManagerHint, QByteArrayLiteral("secret"));
    FData = data;
    QGuiApplication::clipboard()->setMimeData(data);
    if (FClearSeconds > 0 && !secret.isEmpty()) {
        FDeadline = FClock().addSecs(FClearSeconds);
        FTimer.start();
        emit CountdownChanged(FClearSeconds);
    } else {
        StopCountdown();
    }
    emit Copied();
}

void TClipboardSecret::OfferSelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (FData.isNull() || FLastCopied.isEmpty() || !clipboard->supportsSelection())
        return;
    auto* data = new TSecretMimeData(this);
    data->setText(FLastCopied);
    data->setData(kPasswordManagerHint, QByteArrayLiteral("secret"));
    clipboard->setMimeData(data, QClipboard::Selection);
    FSelectionData = data;
}

void TClipboardSecret::ClearSelection() {
    // Qt deletes our data once another program owns the selection; then
    // there is nothing of ours to take back, and no need to ask the owner.
    if (FSelectionData.isNull())
        return;
    QGuiApplication::clipboard()->clear(QClipboard::Selection);
    FSelectionData = nullptr;
}

bool TClipboardSecret::HoldsOurSecret(int mode) const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const auto which = static_cast<QClipboard::Mode>(mode);
    if (which == QClipboard::Selection && !clipboard->supportsSelection())
        return false;
    QString text = clipboard->text(which);
    const bool ours = !FLastCopied.isEmpty() && text.left(kComparedLength) == FLastCopied;
    WipeText(text);
    return ours;
}

void TClipboardSecret::ForgetSecret() {
    WipeText(FLastCopied);
}

void TClipboardSecret::ClearClipboardSecret() {
    StopCountdown();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HoldsOurSecret(QClipboard::Clipboard))
        clipboard->setText(kClipboardPlaceholder);
    if (HoldsOurSecret(QClipboard::Selection))
        clipboard->clear(QClipboard::Selection);
    ForgetSecret();
}

int TClipboardSecret::RemainingSeconds() const {
    if (!FTimer.isActive())
        return -1;
    const qint64 ms = FClock().msecsTo(FDeadline);
    return ms <= 0 ? 0 : int((ms + 999) / 1000);
}

void TClipboardSecret::Tick() {
    if (!FTimer.isActive())
        return;
    // Qt deletes our data when another copy replaces it: nothing of ours is
    // left to remove then.
    if (FData.isNull()) {
        StopCountdown();
        ForgetSecret();
        return;
    }
    const int remaining = RemainingSeconds();
    if (remaining <= 0) {
        ClearClipboardSecret();
        return;
    }
    emit CountdownChanged(remaining);
}

void TClipboardSecret::StopCountdown() {
    if (!FTimer.isActive())
        return;
    FTimer.stop();
    emit CountdownChanged(-1);
}
