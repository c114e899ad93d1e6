#include "tr_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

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

void TClipboardSecret::Copy(const QString& secret) {
    FLastCopied = secret;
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
}

bool TClipboardSecret::HoldsOurSecret() const {
    const QString text = QGuiApplication::clipboard()->text().left(kComparedLength);
    return !FLastCopied.isEmpty() && text == FLastCopied;
}

void TClipboardSecret::ClearClipboardSecret() {
    StopCountdown();
    if (HoldsOurSecret())
        QGuiApplication::clipboard()->setText(kClipboardPlaceholder);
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
