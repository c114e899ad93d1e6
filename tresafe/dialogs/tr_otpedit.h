// The key dialog's field "Einmalcode-Schlüssel": takes a Base32 secret or a
// whole otpauth:// key URI as pasted from a service's setup page, checks it
// while it is typed, and shows the current code as a check (renewed every
// second). What the key stores is the key URI line that store/tr_otp.h puts
// into its remarks.
#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;

class TOtpSecretEdit : public QWidget {
    Q_OBJECT
public:
    using TClock = std::function<std::int64_t()>;

    explicit TOtpSecretEdit(QWidget* parent = nullptr);

    // The key's stored line (Windows-1252, "" for none).
    void SetStoredLine(const std::string& line);
    // The line to store: "" when the field is empty, the stored line when the
    // field still holds it, a pasted URI in plain ASCII as it is, otherwise the
    // URI written from the parsed parameters (a bare secret gets label as its
    // label). Only meaningful when IsValid().
    std::string LineToStore(const QString& label) const;
    // Empty, or a secret or URI that parses.
    bool IsValid() const;
    void SetMasked(bool masked);
    void SetClock(TClock clock) { FClock = std::move(clock); }

    QLineEdit* edOtpSecret;
    // The check line: the owner places it in its layout (the whole width of a
    // dialog page leaves room for the messages).
    QLabel* txOtpCheck;

public slots:
    // Renews the check line; the timer calls it every second, tests directly.
    void Tick();

private:
    std::string FStoredLine;
    TClock FClock;
    QTimer FTimer;
};
