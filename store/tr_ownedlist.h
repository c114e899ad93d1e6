// The collection's owning lists (its keys, its TAN lists, a list's TANs):
// items held by pointer so they keep their address while the list changes,
// reached by index with the range checks and the 65535 limit of the key
// file. Each holder adds what is its own (marking the collection modified,
// rekeying); this is the list alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

inline constexpr int kMaxListCount = 65535; // keys, TAN lists, TANs per list

namespace TrOwnedListDetail {
[[noreturn]] void ThrowIndex(int index, int count);
[[noreturn]] void ThrowForeign(const char* message);
[[noreturn]] void ThrowFull(const char* message);
} // namespace TrOwnedListDetail

template <class T, class TOwner>
class TOwnedList {
public:
    using TItems = std::vector<std::unique_ptr<T>>;

    // foreign: the refusal of an item made for another owner; full: the
    // refusal past 65535 items.
    TOwnedList(const char* foreign, const char* full) : FForeign(foreign), FFull(full) {}
    TOwnedList(const TOwnedList&) = delete;
    TOwnedList& operator=(const TOwnedList&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    // EListError outside 0 ... Count - 1.
    T* Items(int index) const {
        CheckIndex(index, Count());
        return FItems[static_cast<std::size_t>(index)].get();
    }
    // Unchecked, for loops over 0 ... Count - 1.
    T* operator[](std::size_t index) const { return FItems[index].get(); }
    int IndexOf(const T* item) const {
        for (std::size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].get() == item)
                return static_cast<int>(i);
        return -1;
    }
    // Appends an item made for owner; EListError for another owner's item,
    // ELimitError past 65535.
    int Add(std::unique_ptr<T> item, const TOwner* owner) {
        CheckOwner(item.get(), owner);
        CheckRoom();
        FItems.push_back(std::move(item));
        return Count() - 1;
    }
    // As Add, at index 0 ... Count.
    void Insert(int index, std::unique_ptr<T> item, const TOwner* owner) {
        CheckOwner(item.get(), owner);
        if (index < 0 || index > Count())
            TrOwnedListDetail::ThrowIndex(index, Count());
        CheckRoom();
        FItems.insert(FItems.begin() + index, std::move(item));
    }
    // Takes the item out without freeing it.
    std::unique_ptr<T> Extract(int index) {
        CheckIndex(index, Count());
        std::unique_ptr<T> item = std::move(FItems[static_cast<std::size_t>(index)]);
        FItems.erase(FItems.begin() + index);
        return item;
    }
    void Delete(int index) { Extract(index); }
    void Clear() { FItems.clear(); }
    void Reserve(std::size_t count) { FItems.reserve(count); }

    typename TItems::const_iterator begin() const { return FItems.begin(); }
    typename TItems::const_iterator end() const { return FItems.end(); }

private:
    static void CheckIndex(int index, int count) {
        if (index < 0 || index >= count)
            TrOwnedListDetail::ThrowIndex(index, count);
    }
    void CheckOwner(const T* item, const TOwner* owner) const {
        if (!item || item->Owner() != owner)
            TrOwnedListDetail::ThrowForeign(FForeign);
    }
    void CheckRoom() const {
        if (Count() >= kMaxListCount)
            TrOwnedListDetail::ThrowFull(FFull);
    }

    const char* FForeign;
    const char* FFull;
    TItems FItems;
};
