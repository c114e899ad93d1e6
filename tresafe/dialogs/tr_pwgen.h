// The password generator: the rule (GeneratePassword) and its small dialog.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TStrengthMeter;

// Draws uniform integers from the kernel's cryptographically secure source.
// Bytes are fetched in blocks for one password and wiped afterwards.
class TSecureRandom {
public:
    TSecureRandom();
    ~TSecureRandom();
    TSecureRandom(const TSecureRandom&) = delete;
    TSecureRandom& operator=(const TSecureRandom&) = delete;

    // Uniform in lo ... hi (both inclusive, lo <= hi), without modulo bias.
    int Range(int lo, int hi);

private:
    std::uint32_t Next32();
    unsigned char FBuffer[256];
    std::size_t FUsed;
};

// The longest password the generator makes.
inline constexpr int kMaxPasswordLength = 64;

// A password of length characters (3 to 64), or an empty text for any other
// length. The first character is an upper-case letter; digits adds at least one
// digit, specials exactly one of *.:()/\%&+; without lowercase the result is
// upper-cased.
QString GeneratePassword(int length, bool digits, bool specials, bool lowercase);

class TwGeneratePassword : public QDialog {
    Q_OBJECT
public:
    // maxLength: the longest password the caller's field can take (at most 64).
    explicit TwGeneratePassword(QWidget* owner = nullptr, int maxLength = kMaxPasswordLength);

    // Generates once, then shows the dialog modally; true when it ended with OK.
    bool Execute();
    QString GetPassword() const;

    // The length the generator gets: the number in the spin field's text,
    // brought into the field's range, or the minimum 3 when the text is no number.
    int Length() const;
    void Generate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Length and options of an accepted password become the next start values.
    void StoreChoice();

    QWidget* FOwner;
    QSpinBox* edLength;
    QCheckBox* cbDigits;
    QCheckBox* cbSpecial;
    QCheckBox* cbSmall;
    QPushButton* btGenerate;
    QLineEdit* edPassword;
    TStrengthMeter* pnStrength;
    QPushButton* btOk;
    QPushButton* btCancel;
    bool FPlaced = false;
};
