/*
 * Shows the current one-time code of a key, with a bar of the seconds it stays valid, and hides
 * itself when the key has none. SetRemarks reads the parameters from the remarks, sizes the bar to
 * their period and starts a one-second timer whose Tick renews both code and bar. Clear stops the
 * timer, drops the parameters and hides the widget.
 */
#include "tr_otpview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

// Starts hidden and on the system clock; it only shows once SetRemarks finds parameters.
TOtpView::TOtpView(QWidget* parent) : QWidget(parent), FClock(&OtpSystemTime) {
    setObjectName("pnPreviewOtp");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    txPreviewOtp = new QLabel("Einmalcode:", this);
    txPreviewOtp->setObjectName("txPreviewOtp");
    txPreviewOtp->setFixedSize(102, 16);
    txPreviewOtp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edPreviewOtp = new QLineEdit(this);
    edPreviewOtp->setObjectName("edPreviewOtp");
    edPreviewOtp->setAccessibleName("Einmalcode");
    edPreviewOtp->setReadOnly(true);
    edPreviewOtp->setFrame(false);
    QFont bold = edPreviewOtp->font();
    bold.setBold(true);
    edPreviewOtp->setFont(bold);
    edPreviewOtp->setFocusPolicy(Qt::ClickFocus);
    edPreviewOtp->setFixedSize(70, 16);
    edPreviewOtp->setTextMargins(0, 0, 0, 0);
    pbPreviewOtp = new QProgressBar(this);
    pbPreviewOtp->setObjectName("pbPreviewOtp");
    pbPreviewOtp->setAccessibleName("Einmalcode gültig noch");
    pbPreviewOtp->setFixedSize(70, 12);
    pbPreviewOtp->setTextVisible(true);
    pbPreviewOtp->setFormat("%v s");
    QFont small = pbPreviewOtp->font();
    // A font sized in pixels reports no point size, so the shrink to 80% happens only for
    // point-sized fonts.
    if (small.pointSizeF() > 0) {
        small.setPointSizeF(small.pointSizeF() * 0.8);
        pbPreviewOtp->setFont(small);
    }
    layout->addWidget(txPreviewOtp);
    layout->addWidget(edPreviewOtp);
    layout->addWidget(pbPreviewOtp);
    layout->addStretch(1);
    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, &TOtpView::Tick);
    hide();
}

void TOtpView::SetRemarks(const std::string& remarks) {
    FParams = OtpOfRemarks(remarks);
    if (!FParams) {
        Clear();
        return;
    }
    // The bar counts from the full period down to 0, e.g. 0 to 30 for a 30-second code.
    pbPreviewOtp->setRange(0, FParams->Period);
    // Ticks once right away, so the code appears without waiting for the first timer second.
    Tick();
    show();
    FTimer.start();
}

void TOtpView::Clear() {
    FTimer.stop();
    FParams.reset();
    edPreviewOtp->clear();
    pbPreviewOtp->reset();
    hide();
}

void TOtpView::Tick() {
    if (!FParams)
        return;
    // Code and seconds come from one reading of the clock, so they agree even when a period ends
    // between two calls.
    const std::int64_t now = Now();
    edPreviewOtp->setText(QString::fromStdString(OtpCode(*FParams, now)));
    pbPreviewOtp->setValue(OtpSecondsLeft(*FParams, now));
}
