// TtvEdit: a one-line edit field with an edit style that filters typed
// characters, completes dates and times while they are typed, converts its text
// to and from a date or a number and shows a unit name at its right edge.
//
// Pasting (also by the middle mouse button and by dropping text) replaces the
// selection with the clipboard text up to its first control character; the
// result is taken when the whole new text is valid for the style (see
// IsValidText). A date or time pasted over the whole field may also be written
// the way it is typed ("1.3.2024"): it goes in as if typed key by key when that
// gives a calendar day. Otherwise the field beeps and stays as it was.
#pragma once

#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QString>

enum TtvEditStyle : unsigned char {
    tveText = 0,
    tveDate = 1,
    tveAnnualDate = 2,
    tveTime = 3,
    tveInteger = 4,
    tveDigits = 5,
    tveFloat = 6,
    tveCurrency = 7,
    tveMeasurement = 8,
    tveEMail = 9,
    tveURL = 10,
    tveHex = 11,
    tveIPv4 = 12,
    tveIPv6 = 13,
};

// The regional settings the field works with (read from the system locale on
// first use; tests may set their own).
struct TtvFormatSettings {
    QChar DateSeparator;
    QChar TimeSeparator;
    QChar DecimalSeparator;
    QString ShortDateFormat; // letters d, M, y (e.g. "dd.MM.yyyy")
    QString ShortTimeFormat; // letters h, n (minutes), s (e.g. "hh:nn")
    QString CurrencyString;
    // 0: "€1", 1: "1€", 2: "€ 1", 3: "1 €"
    int CurrencyFormat = 3;

    static TtvFormatSettings FromLocale(const QLocale& locale);
};
const TtvFormatSettings& FormatSettings();
void SetFormatSettings(const TtvFormatSettings& settings);

// Day numbers as the store counts them: days since 30 December 1899, 0 = no date.
double DateToDayNumber(const QDate& date);
QDate DayNumberToDate(double day);
// The text as a date in the short date format, leniently (one-digit day and
// month, two-digit years within 50 years of today, a missing year is this year);
// an invalid QDate when it names no day.
QDate TextToDate(const QString& text, const TtvFormatSettings& settings);

class TtvCustomEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TtvCustomEdit(QWidget* parent = nullptr);

    TtvEditStyle EditStyle() const { return FEditStyle; }
    void SetEditStyle(TtvEditStyle style);
    int Decimals() const { return FDecimals; }
    void SetDecimals(int decimals) { FDecimals = decimals; }
    QString UnitName() const { return FUnitName; }
    void SetUnitName(const QString& unitName);
    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment alignment) { setAlignment(alignment); }
    QString Text() const { return text(); }
    void SetText(const QString& text) { setText(text); }

    // Day number of the field's date; 0 for an empty field or text that is no date.
    double AsDate() const;
    // 0 empties the field; any other day is shown in the short date format.
    void SetAsDate(double day);
    // Whether the field is empty or its text names a calendar day; a dialog
    // checks this before it stores AsDate, which reads both as 0.
    bool HoldsDateOrNothing() const;
    // The number in the field; 0 for text that is no number.
    double AsFloat() const;
    void SetAsFloat(double value);

    QString FormatValue(double value) const;
    QString NumberText(const QString& text) const;
    // Whether a text may stand in the field as a whole (used for pasting).
    bool IsValidText(const QString& text) const;
    // The mask the date, annual-date and time styles complete against ("" for the others).
    QString EditMask() const;
    // UnitName, or in the currency style without one the currency symbol.
    QString UnitNameInEffect() const;

    // Pastes the clipboard text through IsValidText.
    void PasteText();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Handles one typed character; true when it was consumed (accepted or refused).
    bool TypeChar(QChar ch);
    bool CompleteDateTime(QChar ch);
    void InsertFromText(const QString& pasted);
    void UpdateTextMargins();

    TtvEditStyle FEditStyle = tveText;
    int FDecimals = 0;
    QString FUnitName;
};

class TtvEdit : public TtvCustomEdit {
    Q_OBJECT
public:
    explicit TtvEdit(QWidget* parent = nullptr) : TtvCustomEdit(parent) {}
};
