/*
 * Measures idleness as the time from the last activity to the clock's current reading; the
 * one-second timer only emits Ticked, and listeners ask IsExpired or RemainingSeconds.
 */
#include "tr_inactivity.h"

TInactivityTimer::TInactivityTimer(QObject* parent)
    : QObject(parent), FClock([] { return QDateTime::currentDateTimeUtc(); }) {
    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, &TInactivityTimer::Tick);
    FLastActivity = FClock();
}

void TInactivityTimer::SetClock(TClock clock) {
    FClock = std::move(clock);
    FLastActivity = FClock();
}

void TInactivityTimer::SetTimeoutMinutes(int minutes) {
    FMinutes = minutes;
    if (minutes != 0)
        FTimer.start();
    else
        FTimer.stop();
}

void TInactivityTimer::Reset() {
    FLastActivity = FClock();
}

qint64 TInactivityTimer::ElapsedSeconds() const {
    return FLastActivity.msecsTo(FClock()) / 1000;
}

qint64 TInactivityTimer::RemainingSeconds() const {
    return qint64(FMinutes) * 60 - ElapsedSeconds();
}

bool TInactivityTimer::IsExpired() const {
    // With a 1-minute timeout, 60 elapsed seconds is not expired and 61 is.
    return ElapsedSeconds() > qint64(FMinutes) * 60;
}

void TInactivityTimer::Tick() {
    emit Ticked();
}
