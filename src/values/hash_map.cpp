#include "values/hash_map.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace orx {

namespace {

std::uint32_t Read16(unsigned char const* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

// A byte taken as a signed 8-bit number, sign-extended to 32 bits.
std::uint32_t SignedByte(unsigned char b) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(b)));
}

int MeasureUnits(char16_t const* text) {
    int n = 0;
    while (text[n] != 0) ++n;
    return n;
}

}  // namespace

std::uint32_t SuperFastHash(char const* data, int n) {
    if (data == nullptr || n < 1) return 0;
    auto const* p = reinterpret_cast<unsigned char const*>(data);
    std::uint32_t hash = static_cast<std::uint32_t>(n);
    for (int groups = n >> 2; groups > 0; --groups, p += 4) {
        hash += Read16(p);
        std::uint32_t tmp = (Read16(p + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        hash += hash >> 11;
    }
    switch (n & 3) {
        case 3:
            hash += Read16(p);
            hash ^= hash << 16;
            hash ^= SignedByte(p[2]) << 18;
            hash += hash >> 11;
            break;
        case 2:
            hash += Read16(p);
            hash ^= hash << 11;
            hash += hash >> 17;
            break;
        case 1:
            hash += SignedByte(p[0]);
            hash ^= hash << 10;
            hash += hash >> 1;
            break;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 2;
    hash += hash >> 15;
    hash ^= hash << 10;
    return hash;
}

namespace {

// Plain ASCII names of this many units or fewer are lower-cased on the stack;
// the result is the same as the full Unicode lower-casing gives.
constexpr int kShortAsciiName = 128;

// Writes the ASCII lower case of name into out; false when name is not ASCII.
bool LowerAscii(char16_t const* name, int n, char16_t* out) {
    for (int i = 0; i < n; ++i) {
        char16_t c = name[i];
        if (c >= 0x80) return false;
        out[i] = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    }
    return true;
}

std::uint32_t HashUnits(char16_t const* units, int n) {
    return SuperFastHash(reinterpret_cast<char const*>(units), n * static_cast<int>(sizeof(char16_t)));
}

}  // namespace

std::uint32_t HashMap::GetHashOf(char16_t const* name, int n) const {
    if (name == nullptr) return 0;
    if (n < 0) n = MeasureUnits(name);
    if (mCaseSensitive) return HashUnits(name, n);
    char16_t lowered[kShortAsciiName];
    if (n <= kShortAsciiName && LowerAscii(name, n, lowered)) return HashUnits(lowered, n);
    String scratch(name, n);
    if (!scratch.isEmpty()) scratch.body()->ToLower();
    // Lower-casing can change the length; never read past the copy.
    return HashUnits(scratch.c_str(), n < scratch.length() ? n : scratch.length());
}

// Below this many entries a new one goes straight to its sorted place: the
// shift is short and the map needs no table of newer entries.
constexpr std::uint32_t kSortedInsertBelow = 256;

void HashMap::DisposeItems() {
    mRecent.clear();
    mSorted = 0;
    ArrayOfPtrs<hash_item*>::DisposeItems();
}

std::uint32_t HashMap::LowerBound_(std::uint32_t hash) const {
    std::uint32_t low = 1, high = mSorted + 1;
    while (low < high) {
        std::uint32_t middle = low + (high - low) / 2;
        if (get_ItemAt(middle)->mHash < hash)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void HashMap::Settle_() const {
    std::uint32_t const count = get_Count();
    if (mSorted == count) return;
    auto& self = const_cast<HashMap&>(*this);
    // Newer entries first among equal hashes: the recent ones reversed (the
    // newest first), sorted stably, and taken before the sorted ones on a tie.
    std::vector<hash_item*> recent;
    recent.reserve(count - mSorted);
    for (std::uint32_t i = count; i > mSorted; --i) recent.push_back(get_ItemAt(i));
    std::stable_sort(recent.begin(), recent.end(),
                     [](hash_item const* a, hash_item const* b) { return a->mHash < b->mHash; });
    std::vector<hash_item*> merged;
    merged.reserve(count);
    std::uint32_t i = 1;
    for (hash_item* item : recent) {
        while (i <= mSorted && get_ItemAt(i)->mHash < item->mHash) merged.push_back(get_ItemAt(i++));
        merged.push_back(item);
    }
    while (i <= mSorted) merged.push_back(get_ItemAt(i++));
    for (std::uint32_t k = 0; k < count; ++k) self.get_ItemAt(k + 1) = merged[k];
    mRecent.clear();
    mSorted = count;
}

bool HashMap::BSearch(std::uint32_t hash, std::uint32_t& position) const {
    Settle_();
    if (get_Count() == 0) {
        position = 0;
        return false;
    }
    position = LowerBound_(hash);
    return position <= get_Count() && get_ItemAt(position)->mHash == hash;
}

void HashMap::Add(String const& name, void* object) {
    if (name.isEmpty()) return;
    std::uint32_t hash = GetHashOf(name.c_str(), name.length());
    auto item = std::make_unique<hash_item>(name, hash, object);
    if (mSorted == get_Count() && mSorted < kSortedInsertBelow) {
        // Before the entries of an equal hash: the newest comes first.
        InsertAfterAt(item.get(), LowerBound_(hash) - 1);
        item.release();
        ++mSorted;
        return;
    }
    std::vector<hash_item*>& same = mRecent[hash];
    same.reserve(same.size() + 1);
    AddItem(item.get());
    same.push_back(item.release());
    if (get_Count() - mSorted >= mSorted) Settle_();
}

bool HashMap::Remove(String const& name, void* object) {
    std::uint32_t hash = GetHashOf(name.c_str(), name.length());
    if (auto found = mRecent.find(hash); found != mRecent.end()) {
        std::vector<hash_item*>& same = found->second;
        for (auto it = same.rbegin(); it != same.rend(); ++it) {
            if ((*it)->mObject != object) continue;
            hash_item* item = *it;
            same.erase(std::next(it).base());
            if (same.empty()) mRecent.erase(found);
            for (std::uint32_t i = get_Count(); i > mSorted; --i)
                if (get_ItemAt(i) == item) {
                    RemoveItemAt(i, false);
                    break;
                }
            return true;
        }
    }
    for (std::uint32_t i = LowerBound_(hash); i <= mSorted && get_ItemAt(i)->mHash == hash; ++i) {
        if (get_ItemAt(i)->mObject == object) {
            RemoveItemAt(i, false);
            --mSorted;
            return true;
        }
    }
    return false;
}

bool HashMap::Change(String const& oldName, String const& newName, void* object) {
    if (!oldName.isEmpty() && !Remove(oldName, object)) return false;
    Add(newName, object);
    return true;
}

void HashMap::AddOrReplace(String const& oldName, String const& newName, void* object) {
    if (!oldName.isEmpty()) Remove(oldName, object);
    Add(newName, object);
}

void* HashMap::Find(String const& name) const {
    if (get_Count() == 0) return nullptr;
    std::uint32_t hash = GetHashOf(name.c_str(), name.length());
    // The newer entries first, the newest of them first.
    if (auto found = mRecent.find(hash); found != mRecent.end())
        for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
            if (NamesMatch((*it)->mName, name)) return (*it)->mObject;
    for (std::uint32_t i = LowerBound_(hash); i <= mSorted && get_ItemAt(i)->mHash == hash; ++i) {
        if (NamesMatch(get_ItemAt(i)->mName, name)) return get_ItemAt(i)->mObject;
    }
    return nullptr;
}

void* HashMap::Find(char16_t const* name, int n) const {
    if (name == nullptr || get_Count() == 0) return nullptr;
    return Find(String(name, n));
}

void* HashMap::FindNotUniqueItem(bool caseSensitive) const {
    Settle_();
    for (std::uint32_t i = 1; i < get_Count(); ++i) {
        String const& a = get_ItemAt(i)->mName;
        String const& b = get_ItemAt(i + 1)->mName;
        bool equal = caseSensitive ? a.compare(b) == 0 : a.caseCompare(b) == 0;
        if (equal) return get_ItemAt(i)->mObject;
    }
    return nullptr;
}

// A case-sensitive map compares exactly: two names that differ only in case
// and happen to share a hash must not stand for each other.
bool HashMap::NamesMatch(String const& a, String const& b) const {
    return mCaseSensitive ? a.compare(b) == 0 : a.caseCompare(b) == 0;
}

}  // namespace orx
