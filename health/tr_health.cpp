#include "tr_health.h"

#include "tr_wipe.h"
#include "tr_strength.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string_view>
#include <thread>
#include <unordered_map>

THealthCheck::THealthCheck(const TSecretList& keys, TDateTime today, int threads)
    : FToday(std::floor(today)) {
    if (threads <= 0)
        threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // A view into the collection's guarded memory: no copy of the master password.
    const std::string_view master = keys.MasterKey();
    for (int i = 0; i < threads; ++i)
        FMasks.push_back(std::make_unique<TScrambleMask>(master));
    TScrambleMask& mask = *FMasks[0];
    FCount = keys.Count();
    FPasswords.resize(static_cast<std::size_t>(FCount) * kTextWidth);
    FExpiry.reserve(FCount);
    for (int i = 0; i < FCount; ++i) {
        const TSecret* key = keys.Items(i);
        // Equal passwords must have equal held forms: a held form of another
        // width (set through the store's raw access) is brought to the stored one.
        const std::string_view held = key->Held(TSecretField::Password);
        char* slot = FPasswords.data() + static_cast<std::size_t>(i) * kTextWidth;
        if (held.size() == static_cast<std::size_t>(kTextWidth)) {
            std::copy(held.begin(), held.end(), slot);
        } else {
            AnsiString clear = mask(held);
            const AnsiString fitted = mask(FitText(TrimTrailingBlanks(clear), kTextWidth));
            std::copy(fitted.begin(), fitted.end(), slot);
            Wipe(clear);
        }
        FExpiry.emplace_back(key->Held(TSecretField::ExpirationDate));
    }
}

THealthCheck::~THealthCheck() = default;

int THealthCheck::ListedKeys() const {
    int listed = 0;
    int last = -1;
    for (const THealthFinding& finding : FFindings) {
        if (finding.Key != last)
            ++listed;
        last = finding.Key;
    }
    return listed;
}

void THealthCheck::Estimate(int worker, const std::vector<int>& firstKeys, std::vector<double>& bits) {
    TScrambleMask& mask = *FMasks[worker];
    // Workers take the next password in turn, so a thread that meets long
    // passwords does not hold up the others.
    static_assert(std::atomic<int>::is_always_lock_free);
    const int total = static_cast<int>(firstKeys.size());
    while (!FCancel) {
        const int next = FDone.fetch_add(1);
        if (next >= total) {
            FDone = total;
            break;
        }
        AnsiString password = TrimTrailingBlanks(mask(Password(firstKeys[next])));
        // Only weak passwords carry their estimate into the findings; the
        // others need no more than the answer "not weak", which long ones get
        // from their first characters.
        bits[next] = WeakPasswordBits(password).value_or(kWeakBits);
        Wipe(password);
    }
}

bool THealthCheck::Run() {
    FFindings.clear();
    FDone = 0;
    FTotal = 0;
    const int count = FCount;
    TScrambleMask& mask = *FMasks[0];

    // Equal passwords have equal held forms once brought to the stored width,
    // so they are compared scrambled and no password is held in the clear.
    const AnsiString emptyHeld = mask(FitText("", kTextWidth));
    std::vector<int> group(count, -1); // index into firstKeys, -1 for an empty password
    std::vector<int> firstKeys;
    std::vector<int> groupSize;
    {
        std::unordered_map<std::string_view, int> seen;
        seen.reserve(count);
        for (int i = 0; i < count && !FCancel; ++i) {
            const std::string_view held = Password(i);
            if (held == emptyHeld)
                continue;
            const auto [at, added] = seen.try_emplace(held, static_cast<int>(firstKeys.size()));
            if (added) {
                firstKeys.push_back(i);
                groupSize.push_back(0);
            }
            group[i] = at->second;
            ++groupSize[at->second];
        }
    }
    if (FCancel)
        return false;

    const int distinct = static_cast<int>(firstKeys.size());
    FTotal = distinct;
    std::vector<double> bits(distinct, 0);
    const int workers = std::min(Threads(), std::max(1, distinct));
    std::vector<std::thread> threads;
    std::vector<std::exception_ptr> errors(workers);
    auto work = [&](int worker) {
        try {
            Estimate(worker, firstKeys, bits);
        } catch (...) {
            errors[worker] = std::current_exception();
            FCancel = true;
        }
    };
    for (int worker = 1; worker < workers; ++worker)
        threads.emplace_back(work, worker);
    work(0);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
    if (FCancel)
        return false;

    // Reused groups are numbered in the order of their first key.
    std::vector<int> number(distinct, 0);
    int groups = 0;
    for (int g = 0; g < distinct; ++g)
        if (groupSize[g] > 1)
            number[g] = ++groups;

    for (int i = 0; i < count; ++i) {
        const int g = group[i];
        if (g < 0) {
            FFindings.push_back({i, THealthReason::Empty});
        } else {
            if (bits[g] < kWeakBits)
                FFindings.push_back({i, THealthReason::Weak, bits[g]});
            if (groupSize[g] > 1)
                FFindings.push_back({i, THealthReason::Reused, 0, number[g], groupSize[g]});
        }
        TDateTime expiry = 0;
        try {
            expiry = std::floor(UnpackDate(mask(FExpiry[i])));
        } catch (const EConvertError&) {
            // Damaged date bytes name no day: the key has no date to report.
        }
        if (expiry <= 0)
            continue;
        if (expiry < FToday)
            FFindings.push_back({i, THealthReason::Expired, 0, 0, 0, expiry});
        else if (expiry <= FToday + kExpiringDays)
            FFindings.push_back({i, THealthReason::Expiring, 0, 0, 0, expiry});
    }
    return true;
}
