/*
 * Turns lock requests into changes of the 32-bit words in a table's lock file. Lock_Shared,
 * Lock_Exclusive and Unlock are pure: from a word and an owner they decide whether the request is
 * granted and what the word becomes. The internal methods read a word, ask them, and write back
 * only a word that differs. LockSet and UnlockSet walk a set with that step, and LockSet keeps the
 * old words so that Restore can put them back. Ids are checked against the physical record count
 * before the internal methods see them. Until a lock file is put in, lock requests are refused.
 */
#include "tables/locks/record_locker.h"

#include <utility>

#include "tables/i_table_ex.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"

namespace orx {

using T = RecordLocker::Transition;

namespace {

// Calls f(id) for each member in ascending order, a repeated id of an array
// set once, until f answers false; answers whether the walk went through.
template <class F>
bool ForEachAscending(Set const& set, F&& f) {
    if (set.get_Kind() == ESetKind::kBitSet) {
        BitSet const& bits = static_cast<BitSet const&>(set);
        for (RecID id = bits.FindFirst(); id != 0; id = bits.FindNext(id))
            if (!f(id)) return false;
        return true;
    }
    // Any other kind is copied first, so sorting leaves the caller's set as it was.
    ArraySet sorted(set);
    sorted.Sort(true);
    for (RecID id : sorted)
        if (!f(id)) return false;
    return true;
}

}  // namespace

T RecordLocker::Lock_Shared(std::uint32_t w, std::uint16_t o) {
    // A shared lock is counted, not owned: any owner id may take one (and an
    // id outside 1..32767 matches no exclusive owner below).
    switch (LockEncoded::Kind(w)) {
        // The first shared lock makes the word 1 | 1 << 2 = 5; a second makes it 9.
        case kLockNone: return {true, LockEncoded::Make(kLockShared, 1, 0)};
        case kLockShared: {
            std::uint32_t count = LockEncoded::Count(w);
            // A full count would carry into the owner bits.
            if (count >= LockEncoded::kMaxShared) return {false, w};
            return {true, LockEncoded::Make(kLockShared, count + 1, 0)};
        }
        // The exclusive owner asking for a shared lock is granted it with the word unchanged.
        // Nothing is counted, so a single Unlock still frees the record.
        case kLockExclusive: return {LockEncoded::Owner(w) == o, w};
        default: return {false, w};
    }
}

T RecordLocker::Lock_Exclusive(std::uint32_t w, std::uint16_t o) {
    if (!ValidOwner(o)) return {false, w};
    // Only a wholly zero word is free. Owner 5 turns it into 2 | 5 << 17 = 655362. A shared word
    // is refused even if the asker is its one holder, since the word does not record who holds it.
    if (w == 0) return {true, LockEncoded::Make(kLockExclusive, 0, o)};
    if (LockEncoded::Kind(w) == kLockExclusive && LockEncoded::Owner(w) == o) return {true, w};
    return {false, w};
}

T RecordLocker::Unlock(std::uint32_t w, std::uint16_t o) {
    switch (LockEncoded::Kind(w)) {
        case kLockExclusive:
            if (LockEncoded::Owner(w) != o) return {false, w};
            return {true, LockEncoded::Make(kLockNone, LockEncoded::Count(w), 0) & ~3u};
        case kLockShared: {
            // Shared locks are counted, not owned: any owner may give one back.
            std::uint32_t count = LockEncoded::Count(w);
            if (count == 0) return {true, w};
            // The last shared lock leaves a zero word, which Lock_Exclusive needs before it
            // grants.
            if (count == 1) return {true, 0};
            return {true, LockEncoded::Make(kLockShared, count - 1, 0)};
        }
        case kLockNone: return {false, w};
        default: return {false, w};  // update: no request makes it
    }
}

RecID RecordLocker::PhysicalCount() const { return mTable ? mTable->get_PhysicalRecordCount() : 0; }

LockResult RecordLocker::LockRecord_Internal(RecID id, std::uint8_t kind, std::uint16_t owner, bool* changed) {
    if (changed) *changed = false;
    if (!mFile || (kind != kLockShared && kind != kLockExclusive)) return MakeLockFailure(mTable, id);
    std::uint32_t w = mFile->get_Value(id);
    T t = kind == kLockShared ? Lock_Shared(w, owner) : Lock_Exclusive(w, owner);
    if (!t.granted) return MakeLockFailure(mTable, id);
    // A re-entrant grant leaves the word as it was: nothing is written and `changed` stays false,
    // which keeps it out of the journal.
    if (t.word != w) {
        mFile->put_Value(id, t.word);
        if (changed) *changed = true;
    }
    return nullptr;
}

bool RecordLocker::UnlockRecord_Internal(RecID id, std::uint16_t owner) {
    if (!mFile) return false;
    std::uint32_t w = mFile->get_Value(id);
    T t = Unlock(w, owner);
    if (t.granted && t.word != w) mFile->put_Value(id, t.word);
    return t.granted;
}

LockResult RecordLocker::LockRecord(RecID id, std::uint8_t kind, std::uint16_t owner) {
    if (id == 0 || id > PhysicalCount()) return MakeLockFailure(mTable, id);
    return LockRecord_Internal(id, kind, owner, nullptr);
}

bool RecordLocker::UnlockRecord(RecID id, std::uint16_t owner) {
    if (id == 0 || id > PhysicalCount()) return false;
    return UnlockRecord_Internal(id, owner);
}

void RecordLocker::Restore(LockJournal const& journal) {
    if (!mFile) return;
    // Backwards, so that if an id was journalled twice its oldest word is written last and stays.
    // The words are overwritten without looking at what they hold now, so nobody else may have
    // changed them since the journal was taken.
    for (auto it = journal.rbegin(); it != journal.rend(); ++it) mFile->put_Value(it->first, it->second);
}

LockResult RecordLocker::LockSet(Set const& set, std::uint8_t kind, std::uint16_t owner, LockJournal* journal) {
    if (set.get_IsEmpty()) return MakeLockFailure(mTable, 0);
    // The words this call changed, with what they held before, so that a
    // failure puts back exactly those.
    LockJournal changed;
    RecID physical = PhysicalCount();
    LockResult failure;
    auto lockOne = [&](RecID id) -> bool {
        if (id > physical) {
            failure = MakeLockFailure(mTable, id);
            return false;
        }
        // Read before the request, because afterwards the old word is gone.
        std::uint32_t before = mFile ? mFile->get_Value(id) : 0;
        bool moved = false;
        failure = LockRecord_Internal(id, kind, owner, &moved);
        if (failure) return false;
        if (moved) changed.emplace_back(id, before);
        return true;
    };
    // The walk's answer is not needed: `failure` is set exactly when the walk stopped early.
    ForEachAscending(set, lockOne);
    if (failure)
        Restore(changed);
    else if (journal)
        journal->insert(journal->end(), changed.begin(), changed.end());
    return failure;
}

bool RecordLocker::UnlockSet(Set const* set, std::uint16_t owner) {
    if (!mFile || !set || set->get_IsEmpty()) return false;
    RecID physical = PhysicalCount();
    bool all = true;
    ForEachAscending(*set, [&](RecID id) {
        // An id past the physical count has no word to release; it only turns the answer false.
        if (id > physical || !UnlockRecord_Internal(id, owner)) all = false;
        return true;  // a failure does not stop the walk
    });
    return all;
}

smart_ptr<Set> RecordLocker::get_Locked_Set(Set const* set, std::uint8_t kind, std::uint16_t owner) {
    if (!mFile || !set) return nullptr;
    RecID physical = PhysicalCount();
    smart_ptr<Set> result;
    smart_ptr<SetIterator> it = set->MakeNewIterator();
    for (RecID id = it->First(); id != 0; id = it->Next()) {
        // An id past the physical count is reported as refused too. The result set is made at the
        // first refusal, so null means that every member could be locked.
        if (id <= physical && CanBeLocked(id, kind, owner)) continue;
        if (!result) result = set->MakeNewEmpty();
        result->Include(id);
    }
    return result;
}

std::uint8_t RecordLocker::get_LockType(RecID id) { return mFile ? LockEncoded::Kind(mFile->get_Value(id)) : 0; }

bool RecordLocker::CanBeLocked(RecID id, std::uint8_t kind, std::uint16_t owner) {
    std::uint32_t w = mFile ? mFile->get_Value(id) : 0;
    // The same answer a lock request would get.
    if (kind == kLockShared) return Lock_Shared(w, owner).granted;
    if (kind == kLockExclusive) return Lock_Exclusive(w, owner).granted;
    return false;
}

bool RecordLocker::CanModifyRecord(RecID id, bool readOnly) {
    if (readOnly) return false;
    std::uint8_t kind = get_LockType(id);
    // No owner is asked for here, so any exclusive lock passes, whoever holds it; a shared lock
    // blocks the change.
    return kind == kLockNone || kind == kLockExclusive;
}

bool RecordLocker::CanModifyRecord(RecID id, bool readOnly, std::uint16_t owner) {
    if (readOnly) return false;
    std::uint32_t w = mFile ? mFile->get_Value(id) : 0;
    std::uint8_t kind = LockEncoded::Kind(w);
    if (kind == kLockNone) return true;
    return kind == kLockExclusive && ValidOwner(owner) && LockEncoded::Owner(w) == owner;
}

void RecordLocker::OnAddRecord(RecID id) {
    // The new record starts unlocked, whatever its word held before.
    if (mFile) mFile->put_Value(id, 0);
}

void RecordLocker::OnDeleteRecord(RecID physicalCount) {
    if (!mFile) return;
    // Widened before the multiplication, so that a large count does not overflow. Ten records need
    // 40 bytes; a longer file is cut to that, a shorter one is left alone.
    std::uint64_t length = static_cast<std::uint64_t>(physicalCount) * 4;
    if (mFile->get_Length() > length) mFile->put_Length(length, true);
}

}  // namespace orx
