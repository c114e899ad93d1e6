// The last secret the program put on the clipboard, and its removal: when a
// document closes, the program ends or the set number of seconds has passed,
// a clipboard that still holds exactly that text gets a placeholder instead.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QMimeData;

inline constexpr char kClipboardPlaceholder[] = "---GEHEIM---";
// Clipboard managers that honour this type do not record the entry.
inline constexpr char kPasswordManagerHint[] = "x-kde-passwordManagerHint";

// What the countdown panels show (status bar, task bar strip): what counts
// down and the seconds left.
QString ClipboardCountdownText(int seconds);

class TClipboardSecret : public QObject {
    Q_OBJECT
public:
    using TClock = std::function<QDateTime()>;

    explicit TClipboardSecret(QObject* parent = nullptr);

    // Remembers the text as FLastCopied (a copy of its own, so that it can be
    // wiped) and puts it on the clipboard as plain text, marked as a secret
    // for clipboard managers; starts the countdown.
    void Copy(const QString& secret);
    QString LastCopied() const { return FLastCopied; }
    // Puts the last copied text on the primary selection as well, marked and
    // watched like the clipboard's (for a terminal that pastes only the
    // selection); nothing when the clipboard no longer holds our copy.
    void OfferSelection();
    // Clears the primary selection when it still holds what OfferSelection
    // put there (nothing when another program has taken it since).
    void ClearSelection();
    // Replaces the clipboard's text with the placeholder when it still equals
    // the last copied text, and clears the primary selection when it holds
    // that text (selection managers copy the clipboard there). Then
    // FLastCopied is wiped: nothing left to compare with needs it. The
    // countdown ends.
    void ClearClipboardSecret();

    // Seconds a secret stays on the clipboard; 0 keeps it until the document
    // closes. Applies from the next copy.
    void SetClearSeconds(int seconds) { FClearSeconds = seconds > 0 ? seconds : 0; }
    int ClearSeconds() const { return FClearSeconds; }
    // Replaces the clock (default: the current UTC time).
    void SetClock(TClock clock) { FClock = std::move(clock); }
    // Seconds until the secret is removed, -1 when no countdown runs.
    int RemainingSeconds() const;

public slots:
    // One tick of the countdown; tests call it directly.
    void Tick();

signals:
    // A secret went onto the clipboard (LastCopied holds it).
    void Copied();
    // Another program or this one read the secret's text from the clipboard.
    void TextRead();
    // The countdown shows this many seconds; -1 when it ended.
    void CountdownChanged(int seconds);

private:
    void StopCountdown();
    bool HoldsOurSecret(int mode) const;
    void ForgetSecret();

    QString FLastCopied;
    QPointer<QMimeData> FData;
    QPointer<QMimeData> FSelectionData;
    TClock FClock;
    QTimer FTimer;
    QDateTime FDeadline;
    int FClearSeconds = 0;
};
