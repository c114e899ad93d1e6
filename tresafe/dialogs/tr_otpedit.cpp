/*
 * Builds the one-time-code key field: a masked line edit plus a check label that the owner lays
 * out separately. Each text change calls Tick, and so does a one-second timer while the input
 * parses. Tick parses the trimmed text with ParseOtpInput and shows either the parse error in red
 * or the current code and its seconds left, both taken from the replaceable clock. The timer is
 * stopped whenever the text is empty or does not parse. SetStoredLine fills both the field and
 * FStoredLine, and LineToStore hands FStoredLine back unchanged as long as the trimmed text still
 * equals it.
 */
#include "tr_otpedit.h"

#include "tr_otp.h"
#include "tr_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// A key URI longer than this is no key URI (labels and issuers are short).
constexpr int kMaxUriLength = 2048;

// True only when every character is printable ASCII, 0x20 to 0x7E; an empty text passes.
// LineToStore uses it to decide whether a pasted URI can be stored exactly as typed.
bool IsPlainAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

} // namespace

// FClock starts as OtpSystemTime, and SetClock can replace it. Only the line edit joins this
// widget's layout; txOtpCheck is a child that waits for its owner to place it.
TOtpSecretEdit::TOtpSecretEdit(QWidget* parent) : QWidget(parent), FClock(&OtpSystemTime) {
    setObjectName("pnOtpSecret");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    edOtpSecret = new QLineEdit(this);
    edOtpSecret->setObjectName("edOtpSecret");
    edOtpSecret->setAccessibleName("Einmalcode-Schlüssel");
    edOtpSecret->setMaxLength(kMaxUriLength);
    edOtpSecret->setEchoMode(QLineEdit::Password);
    edOtpSecret->setPlaceholderText("Base32-Schlüssel oder otpauth://-Adresse");
    edOtpSecret->setToolTip("Den Schlüssel oder die ganze otpauth://-Adresse von der Einrichtungsseite des "
                            "Dienstes einfügen");
    txOtpCheck = new QLabel(this);
    txOtpCheck->setObjectName("txOtpCheck");
    txOtpCheck->setWordWrap(true);
    // Two lines are kept free for the longest message: the dialog has a fixed size.
    txOtpCheck->setFixedHeight(2 * txOtpCheck->fontMetrics().lineSpacing());
    txOtpCheck->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(edOtpSecret);
    // The timer is only configured here; Tick starts it once the text parses.
    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, &TOtpSecretEdit::Tick);
    connect(edOtpSecret, &QLineEdit::textChanged, this, &TOtpSecretEdit::Tick);
}

// FStoredLine keeps the Windows-1252 bytes, while the field shows the converted text that
// LineToStore later compares against.
void TOtpSecretEdit::SetStoredLine(const std::string& line) {
    FStoredLine = line;
    edOtpSecret->setText(FromAnsi(line));
    Tick();
}

void TOtpSecretEdit::SetMasked(bool masked) {
    edOtpSecret->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

// An empty field counts as valid and means no key.
bool TOtpSecretEdit::IsValid() const {
    const QString text = edOtpSecret->text().trimmed();
    return text.isEmpty() || ParseOtpInput(text.toStdString()).Params.has_value();
}

// Example: an untouched stored line comes back byte for byte; a pasted printable otpauth URI is
// returned as typed; a bare Base32 secret becomes a URI written by WriteOtpUri that carries label.
std::string TOtpSecretEdit::LineToStore(const QString& label) const {
    const QString text = edOtpSecret->text().trimmed();
    if (text.isEmpty())
        return {};
    // Both sides are trimmed, so spaces added around the unedited line still count as unchanged.
    if (!FStoredLine.empty() && text == FromAnsi(FStoredLine).trimmed())
        return FStoredLine;
    TOtpParse parse = ParseOtpInput(text.toStdString());
    if (!parse.Params)
        return {};
    if (text.startsWith("otpauth://", Qt::CaseInsensitive) && IsPlainAscii(text))
        return text.toStdString();
    // Only an empty label is replaced; a parsed URI that has a label keeps it when it is
    // rewritten.
    if (parse.Params->Label.empty())
        parse.Params->Label = label.toStdString();
    return WriteOtpUri(*parse.Params);
}

void TOtpSecretEdit::Tick() {
    const QString text = edOtpSecret->text().trimmed();
    if (text.isEmpty()) {
        FTimer.stop();
        txOtpCheck->clear();
        return;
    }
    const TOtpParse parse = ParseOtpInput(text.toStdString());
    if (!parse.Params) {
        FTimer.stop();
        txOtpCheck->setStyleSheet("color: #a00000;");
        txOtpCheck->setText(QString::fromStdString(parse.Error));
        return;
    }
    // The time is read once, so the code and its seconds left refer to the same instant.
    const std::int64_t now = FClock();
    txOtpCheck->setStyleSheet(QString());
    txOtpCheck->setText(QString("Aktueller Code: %1 (noch %2 s)")
                            .arg(QString::fromStdString(OtpCode(*parse.Params, now)))
                            .arg(OtpSecondsLeft(*parse.Params, now)));
    // QTimer::start restarts a running timer, so calling it on every keystroke would keep pushing
    // the next tick back.
    if (!FTimer.isActive())
        FTimer.start();
}
