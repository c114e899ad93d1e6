// Runs the password health check in the background: the collection is copied
// on the caller's thread, the check runs on threads of its own, and Finished
// arrives on the caller's thread. The window stays responsive meanwhile.
#pragma once

#include "tr_health.h"

#include <QObject>

#include <memory>
#include <thread>

class THealthJob : public QObject {
    Q_OBJECT
public:
    explicit THealthJob(QObject* parent = nullptr);
    // Cancels a running check and waits for its threads.
    ~THealthJob() override;

    // Starts a check of the collection as it is now (a running one is
    // cancelled first). threads 0: one per core.
    void Start(const TSecretList& keys, TDateTime today, int threads = 0);
    // Stops a running check and waits for its threads; no Finished follows and
    // no result is kept.
    void Cancel();
    bool Running() const { return FThread.joinable(); }
    // A background job runs its threads at the lowest priority, so it takes
    // only what the window and other programs leave of the processors (the
    // start page's check must not slow down opening a large file).
    void SetBackground(bool background) { FBackground = background; }
    // Passwords estimated so far, of Total (0 while the passwords are compared).
    int Done() const;
    int Total() const;
    // The check that finished last; nullptr before, while running and after Cancel.
    const THealthCheck* Result() const { return FFinished ? FCheck.get() : nullptr; }

signals:
    void Finished();

private:
    void Joined(unsigned generation, bool completed);

    std::unique_ptr<THealthCheck> FCheck;
    std::thread FThread;
    unsigned FGeneration = 0;
    bool FFinished = false;
    bool FBackground = false;
};
