// The strength meter under a password field: a bar, the German word of the
// class and the estimate in bits. It is handed the password as the user types
// but keeps no copy of it and never shows it.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

class TStrengthMeter : public QWidget {
    Q_OBJECT
public:
    explicit TStrengthMeter(QWidget* parent = nullptr);

    void SetPassword(const QString& password);

    double Bits() const { return FBits; }
    // The label's text, e.g. "mittel (52 Bit)".
    QString Text() const;
    // The bar's fill, 0 to 100 (bits, capped at 100).
    int Value() const;

private:
    QProgressBar* FBar;
    QLabel* FLabel;
    double FBits = -1;
};

// Makes the common library's new and change master password prompts show this
// meter under the new password (the key dialog and the generator show it too).
void InstallPasswordPromptMeter();
