/*
 * Generates passwords from a fixed 72-character alphabet and runs the small dialog that sets the
 * options and shows the result. TSecureRandom fills a 256-byte buffer from getrandom, takes four
 * bytes per draw and turns them into integers in a range with no bias. GeneratePassword puts an
 * upper-case letter first, adds an optional digit and an optional special character at distinct
 * random positions, and fills the rest so that no two neighbours are drawn equal. The dialog reads
 * its start values from the dialog settings, generates once in Execute before it is shown, and
 * writes the choices back only on OK. Generation and storage use Length(), which reads the typed
 * text, rather than the spin box value.
 */
#include "tr_pwgen.h"
#include "tr_dlgframe.h"

#include "tl_ini.h"
#include "tr_dlgsettings.h"
#include "tr_meter.h"
#include "tr_placement.h"
#include "tr_wipe.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/random.h>

namespace {

// Letters (upper case first), digits, then the ten special characters.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*.:()/\\%&+";
// The index constants below depend on this count: 26 upper-case letters, 26 lower-case letters, 10
// digits and 10 special characters.
static_assert(sizeof(kAlphabet) - 1 == 72);
constexpr int kUpperFirst = 0, kUpperLast = 25;
constexpr int kDigitFirst = 52, kDigitLast = 61;
constexpr int kSpecialFirst = 62, kSpecialLast = 71;
// Drawing 0 to kLettersLast gives letters only, and 0 to kDigitLast gives letters and digits; the
// filler never reaches the special characters.
constexpr int kLettersLast = 51;
// Three positions leave room for the leading letter plus a digit and a special character at
// different positions: with length 3 they take positions 2 and 3.
constexpr int kMinLength = 3;

// The person's last choice, kept in the user settings.
const QString kSection = QStringLiteral("PasswordGenerator");
const QString kKeyLength = QStringLiteral("Length");
const QString kKeyDigits = QStringLiteral("Digits");
const QString kKeySpecial = QStringLiteral("Special");
const QString kKeySmall = QStringLiteral("Small");
// A first suggestion that is strong on its own: 16 letters of both cases and digits.
constexpr int kDefaultLength = 16;

// A length field that takes a two-digit number typed digit by digit: a
// number above the maximum is kept while typing (a plain spin box drops the
// second digit, so "64" became 6 where 40 is the most) and is brought to the
// nearest bound when the field is left or a password is generated.
class TLengthSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // Example with a maximum of 20: typing 3 then 5 gives "35", which the base validator rejects.
    // Because it is all digits and at most two characters, it becomes Intermediate and stays in
    // the field until fixup or Length() brings it to 20.
    QValidator::State validate(QString& input, int& pos) const override {
        const QValidator::State state = QSpinBox::validate(input, pos);
        if (state != QValidator::Invalid)
            return state;
        // toInt alone would accept a sign, so digitsOnly keeps out "+" and "-".
        bool number = false;
        input.toInt(&number);
        const bool digitsOnly = std::all_of(input.begin(), input.end(), [](QChar c) { return c.isDigit(); });
        return number && digitsOnly && input.size() <= 2 ? QValidator::Intermediate : QValidator::Invalid;
    }
    // Called when the field is left with a number outside the range.
    void fixup(QString& input) const override {
        // Example: "50" with a maximum of 40 becomes "40", and "1" with a minimum of 3 becomes
        // "3".
        bool number = false;
        const int value = input.toInt(&number);
        if (number)
            input = QString::number(std::clamp(value, minimum(), maximum()));
        else
            QSpinBox::fixup(input);
    }
};

} // namespace

// FUsed starts at the buffer size, so the first Next32 call fills the buffer.
TSecureRandom::TSecureRandom() : FUsed(sizeof(FBuffer)) {}

// The unused random bytes are wiped so that they do not stay in memory after the password is made.
TSecureRandom::~TSecureRandom() {
    WipeMemory(FBuffer, sizeof(FBuffer));
}

std::uint32_t TSecureRandom::Next32() {
    // A refill happens once fewer than four unused bytes remain; with 256 bytes that is after
    // every 64 draws.
    if (FUsed + 4 > sizeof(FBuffer)) {
        std::size_t filled = 0;
        // getrandom may return fewer bytes than asked for, or fail with EINTR when a signal
        // interrupts it. The loop retries until the whole buffer is full and throws on any other
        // error.
        while (filled < sizeof(FBuffer)) {
            const ssize_t got = getrandom(FBuffer + filled, sizeof(FBuffer) - filled, 0);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                throw std::runtime_error(std::string("getrandom: ") + std::strerror(errno));
            }
            filled += static_cast<std::size_t>(got);
        }
        FUsed = 0;
    }
    std::uint32_t value;
    // memcpy reads four bytes from any offset without an aligned access; byte order does not
    // matter for random data.
    std::memcpy(&value, FBuffer + FUsed, sizeof(value));
    FUsed += sizeof(value);
    return value;
}

int TSecureRandom::Range(int lo, int hi) {
    const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
    // Values at or above the last whole multiple of span would favour the low
    // results; draw again instead.
    const std::uint64_t limit = (std::uint64_t(1) << 32) - ((std::uint64_t(1) << 32) % span);
    std::uint64_t value;
    do
        value = Next32();
    while (value >= limit);
    return lo + static_cast<int>(value % span);
}

// A length outside 3 to 64 gives an empty text instead of an error.
QString GeneratePassword(int length, bool digits, bool specials, bool lowercase) {
    if (length < kMinLength || length > kMaxPasswordLength)
        return {};
    TSecureRandom random;
    // Position 0 is unused so that positions count from 1; a blank marks a
    // position not yet filled (no drawn character is a blank).
    char buffer[kMaxPasswordLength + 2];
    std::memset(buffer, ' ', sizeof(buffer));
    auto draw = [&](int first, int last) { return kAlphabet[random.Range(first, last)]; };

    // Position 1 is always an upper-case letter. The digit and special positions are drawn from 2
    // to length, so they never replace it.
    buffer[1] = draw(kUpperFirst, kUpperLast);
    int digitAt = 0;
    if (digits) {
        digitAt = random.Range(2, length);
        buffer[digitAt] = draw(kDigitFirst, kDigitLast);
    }
    if (specials) {
        // The special position is drawn again until it differs from the digit's position, so the
        // special character never overwrites the digit.
        int specialAt;
        do
            specialAt = random.Range(2, length);
        while (digits && specialAt == digitAt);
        buffer[specialAt] = draw(kSpecialFirst, kSpecialLast);
    }
    // With digits on, the filler may add more digits; the special character is only ever placed
    // once.
    const int fillLast = digits ? kDigitLast : kLettersLast;
    // Each filled character must differ from its left neighbour and, when one is already placed,
    // from its right neighbour. An unfilled blank on the right never matches a drawn character,
    // and the last position has no right neighbour to check.
    for (int i = 2; i <= length; ++i) {
        if (buffer[i] != ' ')
            continue;
        char c;
        do
            c = draw(0, fillLast);
        while (c == buffer[i - 1] || (i < length && c == buffer[i + 1]));
        buffer[i] = c;
    }
    // Upper-casing runs over all positions after filling; digits and special characters stay as
    // they are.
    if (!lowercase) {
        for (int i = 1; i <= length; ++i)
            if (buffer[i] >= 'a' && buffer[i] <= 'z')
                buffer[i] = static_cast<char>(buffer[i] - 'a' + 'A');
    }
    // fromLatin1 converts into the QString's own UTF-16 storage before the buffer is wiped.
    QString result = QString::fromLatin1(buffer + 1, length);
    WipeMemory(buffer, sizeof(buffer));
    return result;
}

// Start values come from the settings: length 16, digits and lower case on, special characters
// off.
TwGeneratePassword::TwGeneratePassword(QWidget* owner, int maxLength) : QDialog(owner), FOwner(owner) {
    setObjectName("wGeneratePassword");
    setWindowTitle("Passwort generieren");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    QWidget* top = CreateHeadlineBand(
        this, "Bestimmen Sie die Optionen des gewünschten Passwortes und wählen Sie \"Generieren\".");

    edLength = new TLengthSpinBox(this);
    edLength->setObjectName("edLength");
    edLength->setAccessibleName(QStringLiteral("Länge"));
    // The range tops out at the caller's maxLength, held within 3 to 64, so a short target field
    // gets shorter passwords.
    edLength->setRange(kMinLength, std::clamp(maxLength, kMinLength, kMaxPasswordLength));
    // setValue clamps a stored length that lies outside the range.
    edLength->setValue(ReadDialogInteger(kSection, kKeyLength, kDefaultLength));
    edLength->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // Two characters are enough for every allowed length, up to 64.
    edLength->findChild<QLineEdit*>()->setMaxLength(2);

    cbDigits = new QCheckBox("&Ziffern", this);
    cbDigits->setObjectName("cbDigits");
    cbDigits->setChecked(ReadDialogBool(kSection, kKeyDigits, true));
    cbSpecial = new QCheckBox("&Sonderzeichen", this);
    cbSpecial->setObjectName("cbSpecial");
    cbSpecial->setChecked(ReadDialogBool(kSection, kKeySpecial, false));
    cbSmall = new QCheckBox("&Kleinbuchstaben", this);
    cbSmall->setObjectName("cbSmall");
    cbSmall->setChecked(ReadDialogBool(kSection, kKeySmall, true));
    auto* options = new QVBoxLayout;
    options->addWidget(cbDigits);
    options->addWidget(cbSpecial);
    options->addWidget(cbSmall);

    btGenerate = new QPushButton("&Generieren", this);
    btGenerate->setObjectName("btGenerate");
    // Without auto-default, Enter does not press Generate just because it has focus.
    btGenerate->setAutoDefault(false);

    edPassword = new QLineEdit(this);
    edPassword->setObjectName("edPassword");
    edPassword->setReadOnly(true);
    edPassword->setMaxLength(kMaxPasswordLength);
    pnStrength = new TStrengthMeter(this);
    pnStrength->setObjectName("pnStrength");

    auto* form = new QFormLayout;
    auto* lengthLabel = new QLabel("&Länge:", this);
    lengthLabel->setBuddy(edLength);
    form->addRow(lengthLabel, edLength);
    form->addRow(new QLabel("Optionen:", this), options);
    form->addRow(QString(), btGenerate);
    auto* passwordLabel = new QLabel("&Passwort:", this);
    passwordLabel->setBuddy(edPassword);
    form->addRow(passwordLabel, edPassword);
    form->addRow(QString(), pnStrength);

    QHBoxLayout* buttons = CreateOkCancelRow(this, btOk, btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(top);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 0);
    body->addLayout(form);
    body->addLayout(buttons);
    layout->addLayout(body);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Every new password, including the first one from Execute, updates the strength meter.
    connect(edPassword, &QLineEdit::textChanged, pnStrength, &TStrengthMeter::SetPassword);
    connect(btGenerate, &QPushButton::clicked, this, &TwGeneratePassword::Generate);
    // The choices are stored only on OK, before accept, so Cancel leaves the settings as they
    // were.
    connect(btOk, &QPushButton::clicked, this, [this] {
        StoreChoice();
        accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// This reads the line edit's text rather than value(), because value() keeps the last value in
// range while an Intermediate entry such as "50" is shown.
int TwGeneratePassword::Length() const {
    bool ok = false;
    const int value = edLength->findChild<QLineEdit*>()->text().trimmed().toInt(&ok);
    return ok ? std::clamp(value, edLength->minimum(), edLength->maximum()) : kMinLength;
}

// Without settings nothing is written. BeginUpdate and EndUpdate group the four writes, and a
// failing EndUpdate is ignored so OK still closes the dialog.
void TwGeneratePassword::StoreChoice() {
    if (!DialogSettings())
        return;
    DialogSettings()->BeginUpdate();
    WriteDialogInteger(kSection, kKeyLength, Length());
    WriteDialogBool(kSection, kKeyDigits, cbDigits->isChecked());
    WriteDialogBool(kSection, kKeySpecial, cbSpecial->isChecked());
    WriteDialogBool(kSection, kKeySmall, cbSmall->isChecked());
    try {
        DialogSettings()->EndUpdate();
    } catch (const EIniFileException&) {
    }
}

void TwGeneratePassword::Generate() {
    // A number typed beyond a bound is shown as the length that is used.
    if (Length() != edLength->value() || edLength->text() != QString::number(Length()))
        edLength->setValue(Length());
    edPassword->setText(
        GeneratePassword(Length(), cbDigits->isChecked(), cbSpecial->isChecked(), cbSmall->isChecked()));
}

bool TwGeneratePassword::Execute() {
    // Generating first means the dialog opens with a password already shown.
    Generate();
    return exec() == QDialog::Accepted;
}

QString TwGeneratePassword::GetPassword() const {
    return edPassword->text();
}

void TwGeneratePassword::showEvent(QShowEvent* event) {
    // FPlaced limits placement to the first show; later shows keep the current position.
    if (!FPlaced) {
        FPlaced = true;
        PlaceDialog(this, FOwner);
    }
    QDialog::showEvent(event);
}
