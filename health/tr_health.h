// The password health check of one collection: which keys have a weak or an
// empty password, share their password with other keys, or have expired or
// expire soon. Strength estimates are the expensive part, so each distinct
// password is estimated once, on several threads.
#pragma once

#include "tr_class.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class THealthReason { Weak, Empty, Reused, Expired, Expiring };

// A key whose expiry date lies at most this many days after today expires soon.
inline constexpr int kExpiringDays = 14;

// One reason to look at one key; a key can have several.
struct THealthFinding {
    int Key = 0; // index in the collection
    THealthReason Reason = THealthReason::Weak;
    double Bits = 0;    // Weak: the estimate
    int Group = 0;      // Reused: 1, 2, ... in the order of each group's first key
    int GroupSize = 0;  // Reused: number of keys sharing the password
    TDateTime Date = 0; // Expired, Expiring: the expiry date
};

class THealthCheck {
public:
    // Takes what the check needs from the collection on the caller's thread: the
    // held (scrambled) passwords and expiry dates and a key stream of the master
    // key per thread. The collection may change or go away afterwards. today is
    // the day the expiry dates are compared with; threads 0 means one per core.
    THealthCheck(const TSecretList& keys, TDateTime today, int threads = 0);
    ~THealthCheck();
    THealthCheck(const THealthCheck&) = delete;
    THealthCheck& operator=(const THealthCheck&) = delete;

    // Runs the check on Threads() threads, the calling one among them, and
    // returns when all have ended. False when it was cancelled: then there are
    // no findings.
    bool Run();
    // From any thread: Run stops soon and returns false.
    void Cancel() { FCancel = true; }
    bool Cancelled() const { return FCancel; }

    // Progress while Run works, from any thread: passwords estimated so far, of
    // Total (0 until the passwords have been compared).
    int Done() const { return FDone; }
    int Total() const { return FTotal; }
    int Threads() const { return static_cast<int>(FMasks.size()); }

    // In key order; for each key weak or empty first, then reused, then the date.
    const std::vector<THealthFinding>& Findings() const { return FFindings; }
    // Number of different keys among the findings.
    int ListedKeys() const;

private:
    void Estimate(int worker, const std::vector<int>& firstKeys, std::vector<double>& bits);

    // The held passwords brought to the stored width, one after the other:
    // one block instead of an allocation per key.
    std::string FPasswords;
    std::string_view Password(int key) const {
        return std::string_view(FPasswords).substr(static_cast<std::size_t>(key) * kTextWidth, kTextWidth);
    }
    int FCount = 0;
    std::vector<AnsiString> FExpiry;    // held form
    std::vector<std::unique_ptr<TScrambleMask>> FMasks;
    TDateTime FToday;
    std::atomic<bool> FCancel{false};
    std::atomic<int> FDone{0};
    std::atomic<int> FTotal{0};
    std::vector<THealthFinding> FFindings;
};
