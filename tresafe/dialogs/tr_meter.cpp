/*
 * Shows an estimated password strength as a coloured bar next to a label reading the class word
 * and the bit count. SetPassword measures a UTF-8 copy of the password, wipes that copy, and then
 * updates label, bar value and bar colour together. InstallPasswordPromptMeter registers a factory
 * so that password prompts get a meter that follows their line edit.
 */
#include "tr_meter.h"

#include "tl_msgbx.h"
#include "tr_wipe_qt.h"
#include "tr_strength.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <cmath>

namespace {

// Red to green by class.
const char* const kClassColours[] = {"#d32f2f", "#f57c00", "#fbc02d", "#7cb342", "#2e7d32"};
constexpr int kFullBits = 100;

} // namespace

TStrengthMeter::TStrengthMeter(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Passwortstärke"));
    FBar = new QProgressBar(this);
    FBar->setObjectName(QStringLiteral("pbStrength"));
    FBar->setRange(0, kFullBits);
    FBar->setTextVisible(false);
    FBar->setFixedHeight(8);
    FLabel = new QLabel(this);
    FLabel->setObjectName(QStringLiteral("txStrength"));
    // Wide enough for the longest text, so the bar does not jump while typing.
    FLabel->setMinimumWidth(
        FLabel->fontMetrics().horizontalAdvance(QStringLiteral("sehr schwach (100 Bit)")));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FBar, 1);
    layout->addWidget(FLabel);
    // Fills label and bar for an empty password.
    SetPassword(QString());
}

void TStrengthMeter::SetPassword(const QString& password) {
    // The byte copy holds the password, so it is wiped as soon as it has been measured.
    QByteArray utf8 = password.toUtf8();
    const double bits = PasswordBitsUtf8(utf8.constData());
    Wipe(utf8);
    // An unchanged bit count leaves label and style untouched.
    if (bits == FBits)
        return;
    FBits = bits;
    const TStrength strength = StrengthOf(bits);
    // The label truncates while the bar rounds: 47.8 bits shows 47 Bit but fills the bar to 48.
    FLabel->setText(QStringLiteral("%1 (%2 Bit)")
                        .arg(QString::fromUtf8(StrengthWord(strength)))
                        .arg(static_cast<int>(std::floor(bits))));
    FBar->setValue(Value());
    FBar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: %1; }")
                            .arg(kClassColours[static_cast<int>(strength)]));
}

QString TStrengthMeter::Text() const {
    return FLabel->text();
}

int TStrengthMeter::Value() const {
    // Values above kFullBits fill the bar completely, for example 130 bits gives 100.
    return static_cast<int>(std::lround(std::min<double>(FBits, kFullBits)));
}

void InstallPasswordPromptMeter() {
    SetPasswordMeterFactory([](QWidget* parent, QLineEdit* password) -> QWidget* {
        auto* meter = new TStrengthMeter(parent);
        meter->setObjectName(QStringLiteral("pnStrength"));
        // The meter serves as the connection's context, so the connection ends when the meter is
        // destroyed.
        QObject::connect(password, &QLineEdit::textChanged, meter, &TStrengthMeter::SetPassword);
        return meter;
    });
}
