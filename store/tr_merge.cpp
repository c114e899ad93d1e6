/*
 * Merges a second version of a key collection into the open one: three-way when a base copy is
 * given, two-way otherwise. It can also copy a collection whole. MergeChanges builds a TMerger
 * whose Run indexes the collections by ASCII-folded description and checks the result's size
 * limits before touching anything. Run then merges keys, then TAN lists, and fills a TMergeSummary
 * as it goes. Keys are compared through TKeyState snapshots read via getters, so collections with
 * different master passwords compare by plain values. The target's index is shared state across
 * these steps: it is rebuilt after deletions and extended after each added key.
 */
#include "tr_merge.h"

#include "tr_class_internal.h"
#include "tr_errors.h"
#include "tr_sealed.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

using TrClassDetail::FoldAscii;

// Everything of a key that a merge compares, read through the getters (the
// collections may have different master keys), the category by its name.
struct TKeyState {
    // Category holds the name, not the number: numbers are positions in each collection's own
    // category list and can differ between the sides.
    AnsiString Description, Login, Password, Reference, URL, Remarks, Category;
    TDateTime Created = 0, Expires = 0;
    unsigned char Icon = 0;
    std::vector<AnsiString> History;

    static TKeyState Of(const TSecretList& list, const TSecret& key) {
        TKeyState state;
        state.Description = key.Description();
        state.Login = key.Login();
        state.Password = key.Password();
        state.Reference = key.Reference();
        state.URL = key.URL();
        state.Remarks = key.Remarks();
        const unsigned category = key.Category();
        // Category numbers are 1-based with 0 for none; a number past the end of the list also
        // leaves the name empty.
        if (category > 0 && category <= list.Categories().size())
            state.Category = list.Categories()[category - 1];
        state.Created = key.CreationDate();
        state.Expires = key.ExpirationDate();
        state.Icon = key.Icon;
        state.History.assign(key.History.begin(), key.History.end());
        return state;
    }
    // Compares every field, dates and history included, so a key whose only difference is its
    // expiry date or one history line still counts as changed.
    bool operator==(const TKeyState&) const = default;
};

// Builds the fallback history line; day and month are unpadded and the year is padded to four
// digits. A set day of 0 (unknown) leaves only the replaced date, giving "password (d.m.yyyy)".
AnsiString PlainHistoryLine(const AnsiString& password, TDateTime set, TDateTime replaced) {
    const auto date = [](TDateTime value) {
        int year = 0, month = 0, day = 0;
        DecodeDate(value, year, month, day);
        char text[32];
        std::snprintf(text, sizeof text, "%d.%d.%04d", day, month, year);
        return AnsiString(text);
    };
    AnsiString line = password + " (";
    if (set > 0)
        line += date(set) + " - ";
    return line + date(replaced) + ")";
}

// Finds a password kept either as a bare line or as a line starting with the password and " (",
// the form PlainHistoryLine writes. Because the prefix includes " (", a password "ab" is not found
// in a line "abc (…)".
bool HistoryHolds(const std::vector<AnsiString>& history, const AnsiString& password) {
    const AnsiString prefix = password + " (";
    for (const AnsiString& line : history)
        if (line == password || line.starts_with(prefix))
            return true;
    return false;
}

class TMerger {
public:
    TMerger(TSecretList& into, const TSecretList& other, const TSecretList* base,
            const TMergeOptions& options)
        : FInto(into), FOther(other), FBase(base), FOptions(options) {}

    TMergeSummary Run() {
        Index();
        CheckLimits();
        MergeKeys();
        MergeTanLists();
        return std::move(FSummary);
    }

private:
    // Maps each folded description to its index. emplace keeps the first, so among keys whose
    // descriptions differ only in ASCII case only the first is indexed and merged.
    static std::unordered_map<AnsiString, int> ByDescription(const TSecretList& list) {
        std::unordered_map<AnsiString, int> map;
        for (int i = 0; i < list.Count(); ++i)
            map.emplace(FoldAscii(list.Items(i)->Description()), i);
        return map;
    }

    void Index() {
        FIntoKeys = ByDescription(FInto);
        FOtherKeys = ByDescription(FOther);
        if (FBase)
            FBaseKeys = ByDescription(*FBase);
    }

    // Returns nullopt without a base or when the base never had this description; callers read
    // that as a key new since the base.
    std::optional<TKeyState> BaseState(const AnsiString& folded) const {
        if (!FBase)
            return std::nullopt;
        const auto found = FBaseKeys.find(folded);
        if (found == FBaseKeys.end())
            return std::nullopt;
        return TKeyState::Of(*FBase, *FBase->Items(found->second));
    }

    // Returns the 1-based number of the target's category matching name without regard to ASCII
    // case, or 0 for an empty name. With no match, append adds name in its given spelling and
    // returns the new last number; without append, no match gives 0.
    int CategoryNumber(const AnsiString& name, bool append) {
        if (name.empty())
            return 0;
        const AnsiString folded = FoldAscii(name);
        auto& names = FInto.Categories();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (FoldAscii(names[i]) == folded)
                return static_cast<int>(i) + 1;
        if (!append)
            return 0;
        names.push_back(name);
        return static_cast<int>(names.size());
    }

    // Runs before any change, so a merge either fits or changes nothing. The new-key count takes
    // every key of the other side missing here and ignores deletions the merge would make, so it
    // can only overestimate. New categories are counted once per folded name.
    void CheckLimits() {
        std::unordered_set<AnsiString> categories;
        std::size_t newKeys = 0;
        for (int i = 0; i < FOther.Count(); ++i) {
            const TSecret& key = *FOther.Items(i);
            if (!FIntoKeys.contains(FoldAscii(key.Description())))
                ++newKeys;
            const TKeyState state = TKeyState::Of(FOther, key);
            if (!state.Category.empty() && CategoryNumber(state.Category, false) == 0)
                categories.insert(FoldAscii(state.Category));
        }
        if (FInto.Count() + newKeys > static_cast<std::size_t>(kMaxListCount))
            throw ELimitError("Die Schlüsseldatei kann höchstens 65535 Schlüssel aufnehmen.");
        if (FInto.Categories().size() + categories.size() > static_cast<std::size_t>(kMaxCategories))
            throw ELimitError("Die Schlüsseldatei kann höchstens 255 Kategorien aufnehmen.");
    }

    // Text fields go through their setters only when they differ. The category is resolved by
    // name, so a name new to the target is appended to its category list here, at write time.
    void Write(TSecret& key, const TKeyState& state) {
        if (key.Login() != state.Login)
            key.SetLogin(state.Login);
        if (key.Password() != state.Password)
            key.SetPassword(state.Password);
        if (key.Reference() != state.Reference)
            key.SetReference(state.Reference);
        if (key.Description() != state.Description)
            key.SetDescription(state.Description);
        if (key.URL() != state.URL)
            key.SetURL(state.URL);
        if (key.Remarks() != state.Remarks)
            key.SetRemarks(state.Remarks);
        key.SetCreationDate(state.Created);
        key.SetExpirationDate(state.Expires);
        key.Icon = state.Icon;
        key.History = state.History;
        const int category = CategoryNumber(state.Category, true);
        if (key.Category() != category)
            key.SetCategory(static_cast<unsigned char>(category));
        // Dates, symbol and history mark nothing by themselves.
        FInto.SetModified(true);
    }

    // One field of a key changed on both sides or on one: the value to keep.
    // conflict is set when both sides changed it to different values.
    template <class T> T Pick(const T& mine, const T& theirs, const T* base, bool& conflict) {
        // With a base, the side that kept the base value yields: mine "x", theirs "y", base "x"
        // gives "y" with no conflict. Without a base, or when both differ from it, mine wins
        // unless it equals T() (empty or zero). In that case theirs fills it: mine "", theirs "y"
        // gives "y" with conflict set.
        if (mine == theirs)
            return mine;
        if (base) {
            if (mine == *base)
                return theirs;
            if (theirs == *base)
                return mine;
        }
        conflict = true;
        return mine == T() ? theirs : mine;
    }

    // Both passwords stay: the newer one (by the day it was set; this side's
    // on a tie) is the key's password, the older goes into the history.
    void PickPassword(TKeyState& result, const TKeyState& mine, const TKeyState& theirs,
                      const TKeyState* base, bool& conflict) {
        if (mine.Password == theirs.Password)
            return;
        // Without a base both sides count as changed, so only the history checks below can avoid a
        // conflict.
        const bool mineChanged = !base || mine.Password != base->Password;
        const bool theirsChanged = !base || theirs.Password != base->Password;
        const auto takeTheirs = [&] {
            result.Password = theirs.Password;
            result.Created = theirs.Created;
        };
        if (!theirsChanged || HistoryHolds(mine.History, theirs.Password))
            return; // theirs is an older password of this side
        // The mirror case: this side's password is unchanged, or the other side already keeps it
        // in its history. The other side's password then replaces it, together with its set day.
        if (!mineChanged || HistoryHolds(theirs.History, mine.Password)) {
            takeTheirs();
            return;
        }
        conflict = true;
        // Created serves as the day a password was set. The strict comparison keeps this side's
        // password on equal days. The older password goes into the history, dated replaced on the
        // newer one's set day, or on the merge's Now when that day is 0.
        const bool theirsNewer = theirs.Created > mine.Created;
        const TKeyState& older = theirsNewer ? mine : theirs;
        const TKeyState& newer = theirsNewer ? theirs : mine;
        if (theirsNewer)
            takeTheirs();
        const TDateTime replaced = newer.Created > 0 ? newer.Created : FOptions.Now;
        const auto line = FOptions.HistoryLine ? FOptions.HistoryLine : PlainHistoryLine;
        result.History.push_back(line(older.Password, older.Created, replaced));
    }

    void MergeKey(TSecret& target, const TKeyState& mine, const TKeyState& theirs,
                  const std::optional<TKeyState>& base) {
        const TKeyState* b = base ? &*base : nullptr;
        bool conflict = false;
        // Starting from mine means a field no Pick below touches, such as Created, stays as here
        // unless PickPassword takes the other side's password.
        TKeyState result = mine;
        // Keys were matched by description without regard to ASCII case:
        // only a side that changed the spelling is followed.
        if (b)
            result.Description = Pick(mine.Description, theirs.Description, &b->Description, conflict);
        result.Login = Pick(mine.Login, theirs.Login, b ? &b->Login : nullptr, conflict);
        result.Reference = Pick(mine.Reference, theirs.Reference, b ? &b->Reference : nullptr, conflict);
        result.URL = Pick(mine.URL, theirs.URL, b ? &b->URL : nullptr, conflict);
        result.Remarks = Pick(mine.Remarks, theirs.Remarks, b ? &b->Remarks : nullptr, conflict);
        result.Category = Pick(mine.Category, theirs.Category, b ? &b->Category : nullptr, conflict);
        result.Expires = Pick(mine.Expires, theirs.Expires, b ? &b->Expires : nullptr, conflict);
        result.Icon = Pick(mine.Icon, theirs.Icon, b ? &b->Icon : nullptr, conflict);
        // Histories only grow by passwords: the lines of both sides, this
        // side's first.
        for (const AnsiString& line : theirs.History)
            if (std::find(result.History.begin(), result.History.end(), line) == result.History.end())
                result.History.push_back(line);
        // Runs after the history union, so a line it adds for the replaced password comes after
        // the lines of both sides.
        PickPassword(result, mine, theirs, b, conflict);
        // A conflict is reported also where this side's values stayed: the
        // other side's are gone from this file.
        if (result == mine && !conflict)
            return;
        if (!(result == mine))
            Write(target, result);
        (conflict ? FSummary.Conflicting : FSummary.Updated).push_back(result.Description);
    }

    void MergeKeys() {
        // Keys the other side deleted, first: their places must not shift
        // under the loop below.
        if (FBase) {
            // Walks backwards so that Delete(i) shifts only keys already visited.
            for (int i = FInto.Count() - 1; i >= 0; --i) {
                const TSecret& key = *FInto.Items(i);
                const AnsiString folded = FoldAscii(key.Description());
                // A key the other side still has is merged in the second pass, not here.
                if (FOtherKeys.contains(folded))
                    continue;
                const std::optional<TKeyState> base = BaseState(folded);
                if (!base)
                    continue; // new on this side
                const TKeyState mine = TKeyState::Of(FInto, key);
                // Deleted there: the key goes only if this side left it exactly as in the base;
                // otherwise it is kept and reported as conflicting.
                if (mine == *base) {
                    FSummary.Removed.push_back(mine.Description);
                    FInto.Delete(i);
                } else {
                    FSummary.Conflicting.push_back(mine.Description); // changed here, deleted there: kept
                }
            }
            // Deleting shifted the indices the map holds, so it is rebuilt before the second pass
            // looks keys up by index.
            FIntoKeys = ByDescription(FInto);
        }
        // Each key of the other side is merged into its match here; dropped when this side deleted
        // it and the other side left it as in the base; added otherwise. Without a base, every
        // unmatched key is added.
        for (int i = 0; i < FOther.Count(); ++i) {
            const TSecret& source = *FOther.Items(i);
            const TKeyState theirs = TKeyState::Of(FOther, source);
            const AnsiString folded = FoldAscii(theirs.Description);
            const std::optional<TKeyState> base = BaseState(folded);
            const auto found = FIntoKeys.find(folded);
            if (found != FIntoKeys.end()) {
                TSecret& target = *FInto.Items(found->second);
                MergeKey(target, TKeyState::Of(FInto, target), theirs, base);
                continue;
            }
            if (base && *base == theirs)
                continue; // deleted here, unchanged there: stays deleted
            // The added key enters the index at once, so a later key of the other side with the
            // same folded description merges into it rather than being added twice. With a base,
            // such a key was deleted here and changed there, so it returns as a conflict.
            const int index = FInto.Add(std::make_unique<TSecret>(&FInto));
            FIntoKeys.emplace(folded, index);
            Write(*FInto.Items(index), theirs);
            (base ? FSummary.Conflicting : FSummary.Added).push_back(theirs.Description);
        }
    }

    // Returns the first list whose folded name equals folded, or -1.
    static int FindList(const TSecretList& list, const AnsiString& folded) {
        for (int i = 0; i < list.TanLists().Count(); ++i)
            if (FoldAscii(list.TanLists().Items(i)->Name()) == folded)
                return i;
        return -1;
    }

    // Copies everything of a TAN except its TAN and BEN values, which AddTan takes when the TAN is
    // created.
    static void CopyTan(TTan& to, const TTan& from) {
        to.SetUsed(from.Used());
        to.SetDate(from.Date());
        to.SetAmount(from.Amount());
        to.SetCurrency(from.Currency());
        to.SetDescription(from.Description());
    }

    // Copies the other side's list settings first, names the list once it is part of FInto, then
    // appends each TAN with all its fields.
    void AddList(const TTanList& source) {
        auto list = std::make_unique<TTanList>(&FInto);
        list->Kind = source.Kind;
        list->RecoveryCodes = source.RecoveryCodes;
        list->TanLength = source.TanLength;
        list->BenLength = source.BenLength;
        list->FirstIndex = source.FirstIndex;
        TTanList& added = *FInto.TanLists().Items(FInto.TanLists().Add(std::move(list)));
        added.SetName(source.Name());
        for (int i = 0; i < source.Count(); ++i) {
            const TTan& from = *source.Items(i);
            TTan& to = *added.Items(added.AddTan(from.Tan(), from.Ben(), from.Used()));
            CopyTan(to, from);
        }
        ++FSummary.TanListsAdded;
        FInto.SetModified(true);
    }

    // TANs are matched by position, not by value. Where both sides hold the same TAN and BEN at
    // index i, a use on the other side is copied here with its date, amount, currency and
    // description; a use here is never undone. Differing values mark the list conflicting and keep
    // this side's TAN. The other side's TANs past this side's end are appended.
    void MergeList(TTanList& mine, const TTanList& theirs) {
        bool conflict = false;
        const int common = std::min(mine.Count(), theirs.Count());
        for (int i = 0; i < common; ++i) {
            TTan& to = *mine.Items(i);
            const TTan& from = *theirs.Items(i);
            if (to.Tan() != from.Tan() || to.Ben() != from.Ben()) {
                conflict = true;
                continue;
            }
            if (from.Used() && !to.Used()) {
                CopyTan(to, from);
                ++FSummary.TansUsed;
                FInto.SetModified(true);
            }
        }
        for (int i = common; i < theirs.Count(); ++i) {
            const TTan& from = *theirs.Items(i);
            CopyTan(*mine.Items(mine.AddTan(from.Tan(), from.Ben(), from.Used())), from);
            ++FSummary.TansAdded;
        }
        if (conflict)
            ++FSummary.TanListsConflicting;
    }

    // Lists are matched by folded name and a merge never removes one; without a base, every list
    // missing here is added.
    void MergeTanLists() {
        for (int i = 0; i < FOther.TanLists().Count(); ++i) {
            const TTanList& theirs = *FOther.TanLists().Items(i);
            const AnsiString folded = FoldAscii(theirs.Name());
            const int found = FindList(FInto, folded);
            if (found >= 0) {
                MergeList(*FInto.TanLists().Items(found), theirs);
                continue;
            }
            // A list deleted here stays deleted.
            if (FBase && FindList(*FBase, folded) >= 0)
                continue;
            AddList(theirs);
        }
    }

    TSecretList& FInto;
    const TSecretList& FOther;
    const TSecretList* FBase;
    const TMergeOptions& FOptions;
    // Folded description to index, built by Index; FIntoKeys is rebuilt after deletions, and
    // FBaseKeys stays empty without a base.
    std::unordered_map<AnsiString, int> FIntoKeys, FOtherKeys, FBaseKeys;
    TMergeSummary FSummary;
};

} // namespace

// Each key is constructed for into from its counterpart. TAN fields are copied in their held form
// through Held and SetHeld, not through the plain getters. The modified flag is cleared last,
// after all the adds.
void CopySecretList(const TSecretList& from, TSecretList& into) {
    into.Clear();
    into.SetHeldMasterPassword(from.HeldMasterPassword());
    for (int i = 0; i < from.Count(); ++i)
        into.Add(std::make_unique<TSecret>(&into, *from.Items(i)));
    into.Categories() = from.Categories();
    for (int i = 0; i < from.TanLists().Count(); ++i) {
        const TTanList& source = *from.TanLists().Items(i);
        auto copy = std::make_unique<TTanList>(&into);
        copy->SetHeldName(source.HeldName());
        copy->Kind = source.Kind;
        copy->RecoveryCodes = source.RecoveryCodes;
        copy->TanLength = source.TanLength;
        copy->BenLength = source.BenLength;
        copy->FirstIndex = source.FirstIndex;
        for (int t = 0; t < source.Count(); ++t) {
            auto tan = std::make_unique<TTan>(copy.get());
            for (TTanField field : {TTanField::Tan, TTanField::Ben, TTanField::Used, TTanField::Date,
                                    TTanField::Amount, TTanField::Currency, TTanField::Description})
                tan->SetHeld(field, source.Items(t)->Held(field));
            copy->Add(std::move(tan));
        }
        into.TanLists().Add(std::move(copy));
    }
    into.KeepSealKey(nullptr, from.FileFormat());
    into.SetModified(false);
}

// A fresh collection filled by CopySecretList, so the clone shares no key or list object with the
// original.
std::unique_ptr<TSecretList> CloneSecretList(const TSecretList& list) {
    auto clone = std::make_unique<TSecretList>();
    CopySecretList(list, *clone);
    return clone;
}

// The merger is a temporary, so its references to the collections and options last only for this
// call.
TMergeSummary MergeChanges(TSecretList& into, const TSecretList& other, const TSecretList* base,
                           const TMergeOptions& options) {
    return TMerger(into, other, base, options).Run();
}
