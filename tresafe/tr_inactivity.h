// The countdown that closes a forgotten document. A one-second timer asks
// how long the user has been idle; the clock is a function so tests can move
// time forward instead of waiting.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

class TInactivityTimer : public QObject {
    Q_OBJECT
public:
    using TClock = std::function<QDateTime()>;

    explicit TInactivityTimer(QObject* parent = nullptr);

    // Replaces the clock (default: the current UTC time).
    void SetClock(TClock clock);
    QDateTime Now() const { return FClock(); }

    // Minutes of inactivity until the document is closed; 0 stops the timer.
    void SetTimeoutMinutes(int minutes);
    int TimeoutMinutes() const { return FMinutes; }
    bool IsActive() const { return FTimer.isActive(); }

    // User activity: restarts the countdown.
    void Reset();
    QDateTime LastActivity() const { return FLastActivity; }

    // Whole seconds since the last activity, over the full span (days included).
    qint64 ElapsedSeconds() const;
    // Seconds left: timeout minus elapsed; negative once overdue.
    qint64 RemainingSeconds() const;
    // Strictly more time than the timeout has passed.
    bool IsExpired() const;

public slots:
    // One tick of the timer; tests call it directly.
    void Tick();

signals:
    void Ticked();

private:
    TClock FClock;
    QTimer FTimer;
    QDateTime FLastActivity;
    int FMinutes = 0;
};
