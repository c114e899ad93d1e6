// The current one-time code of a key, as the preview shows it: the code, and a
// small bar with the seconds it stays valid. A one-second timer renews both;
// the clock is a function so tests can set the time instead of waiting.
#pragma once

#include "tr_otp.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;

class TOtpView : public QWidget {
    Q_OBJECT
public:
    using TClock = std::function<std::int64_t()>;

    explicit TOtpView(QWidget* parent = nullptr);

    // Shows the code of the key with these remarks; hides itself (and stops
    // the timer) when they hold no usable secret.
    void SetRemarks(const std::string& remarks);
    void Clear();
    bool HasCode() const { return FParams.has_value(); }

    // Replaces the clock (default: the system time in seconds since 1970).
    void SetClock(TClock clock) { FClock = std::move(clock); }
    std::int64_t Now() const { return FClock(); }

    QLabel* txPreviewOtp;
    QLineEdit* edPreviewOtp;
    QProgressBar* pbPreviewOtp;

public slots:
    // One tick of the timer; tests call it directly.
    void Tick();

private:
    std::optional<TOtpParams> FParams;
    TClock FClock;
    QTimer FTimer;
};
