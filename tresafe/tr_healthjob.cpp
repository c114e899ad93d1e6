#include "tr_healthjob.h"

THealthJob::THealthJob(QObject* parent) : QObject(parent) {}

THealthJob::~THealthJob() {
    Cancel();
}

void THealthJob::Start(const TSecretList& keys, TDateTime today, int threads) {
    Cancel();
    FCheck = std::make_unique<THealthCheck>(keys, today, threads);
    const unsigned generation = ++FGeneration;
    THealthCheck* check = FCheck.get();
    FThread = std::thread([this, check, generation] {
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
