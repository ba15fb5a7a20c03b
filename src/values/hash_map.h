// orx::HashMap: names mapped to objects that live elsewhere, kept in an array
// sorted by a 32-bit hash of the name and searched by binary search on the
// hash, then by comparing names. SuperFastHash is the hash.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "values/array_forms.h"
#include "zshared/strings/string.h"

namespace orx {

// The published SuperFastHash over `n` bytes, with its five-step final mix.
// A null pointer or a count below 1 hashes to 0.
std::uint32_t SuperFastHash(char const* data, int n);

// One entry: the name as given, its hash when it was added, and the object,
// which the entry does not own.
class hash_item {
public:
    hash_item(String name, std::uint32_t hash, void* object)
        : mName(static_cast<String&&>(name)), mHash(hash), mObject(object) {}
    virtual ~hash_item() = default;

    String mName;
    std::uint32_t mHash;
    void* mObject;
};

// Owns its entries, not the objects. Entries are in ascending hash order; of
// equal hashes the newest comes first; a name may occur more than once.
// A large map takes new entries at its end, unsorted and looked up through
// a table by hash, and sorts them in when they grow as many as the sorted
// ones (or when BSearch or FindNotUniqueItem needs the whole order): adding
// n names costs n log n, not the square of n that a sorted insert each
// would. Find and Remove see both parts; Find only reads.
// No lock: the owner (a database, a table, a plan pool) serialises its use.
class HashMap : public ArrayOfPtrs<hash_item*> {
public:
    HashMap() : ArrayOfPtrs<hash_item*>(10, kOwnItems) {}

    // Deletes every entry and frees the array.
    void DisposeItems();

    // Read at every hash computation; entries keep the hash they were added
    // with, so owners change it only while the map is empty or rebuild it.
    bool mCaseSensitive = false;

    // An empty name is not added. No check for an existing entry is made.
    void Add(String const& name, void* object);
    // Removes the entry of that name's hash that holds `object`.
    bool Remove(String const& name, void* object);
    // Moves the entry to a new name; false, changing nothing, when the old
    // name is given but no entry of it holds `object`.
    bool Change(String const& oldName, String const& newName, void* object);
    // As Change, but adds under the new name in any case.
    void AddOrReplace(String const& oldName, String const& newName, void* object);

    void* Find(String const& name) const;
    // `n` of -1: the text ends at its first zero.
    void* Find(char16_t const* name, int n) const;

    std::uint32_t GetHashOf(char16_t const* name, int n) const;
    // The first 1-based position whose hash is not below `hash` (count + 1
    // when there is none); true when that entry has exactly this hash.
    // Sorts the newer entries in first.
    bool BSearch(std::uint32_t hash, std::uint32_t& position) const;
    // The object of the first entry whose name equals its successor's.
    void* FindNotUniqueItem(bool caseSensitive) const;

private:
    bool NamesMatch(String const& a, String const& b) const;
    // The first position among the sorted entries whose hash is not below
    // `hash` (mSorted + 1 when there is none).
    std::uint32_t LowerBound_(std::uint32_t hash) const;
    // Sorts the newer entries in among the sorted ones. The entries stay
    // what they are: only their order changes.
    void Settle_() const;

    // Entries 1 to mSorted are in hash order; those after them are newer,
    // in the order they came, and filed in mRecent by hash, oldest first.
    mutable std::uint32_t mSorted = 0;
    mutable std::unordered_map<std::uint32_t, std::vector<hash_item*>> mRecent;
};

}  // namespace orx
