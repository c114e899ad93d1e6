#include "tr_healthjob.h"

#include <sys/resource.h>
#include <unistd.h>

THealthJob::THealthJob(QObject* parent) : QObject(parent) {}

THealthJob::~THealthJob() {
    Cancel();
}

void THealthJob::Start(const TSecretList& keys, TDateTime today, int threads) {
    Cancel();
    FCheck = std::make_unique<THealthCheck>(keys, today, threads);
    const unsigned generation = ++FGeneration;
    THealthCheck* check = FCheck.get();
    const bool background = FBackground;
    FThread = std::thread([this, check, generation, background] {
        // The nice value is per thread on Linux, and the check's worker
        // threads started from this one inherit it.
        if (background)
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
        bool completed = false;
        try {
            completed = check->Run();
        } catch (...) {
            // A check that fails lists nothing; the report says it did not finish.
        }
        // Queued to this object: dropped when the job is gone by then.
        QMetaObject::invokeMethod(
            this, [this, generation, completed] { Joined(generation, completed); }, Qt::QueuedConnection);
    });
}

void THealthJob::Joined(unsigned generation, bool completed) {
    // A check that was cancelled or replaced meanwhile reports nothing.
    if (generation != FGeneration || !FThread.joinable())
        return;
    FThread.join();
    FFinished = completed;
    if (!completed)
        FCheck.reset();
    emit Finished();
}

void THealthJob::Cancel() {
    ++FGeneration;
    if (FThread.joinable()) {
        FCheck->Cancel();
        FThread.join();
    }
    FCheck.reset();
    FFinished = false;
}

int THealthJob::Done() const {
    return FCheck ? FCheck->Done() : 0;
}

int THealthJob::Total() const {
    return FCheck ? FCheck->Total() : 0;
}
