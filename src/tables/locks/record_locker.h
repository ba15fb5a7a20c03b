// RecordLocker: the record locks of one table, kept as one 32-bit word per
// record in the table's lock file:
//   bits 0-1   lock kind (0 none, 1 shared, 2 exclusive)
//   bits 2-16  shared count
//   bits 17-31 owner of an exclusive lock (1..32767)
// Owner ids outside 1..32767 are refused: stored in 15 bits they would
// match another owner. A set is locked all or nothing: a failure undoes the
// words this call changed and only those, so locks an owner held before
// the call survive it. The locker takes no lock of its own; its table calls
// it under the database's serialisation.
#pragma once

#include <cstdint>
#include <vector>

#include "storage/files/lock_file.h"
#include "tables/lock_failure.h"
#include "zshared/containers/set.h"

namespace orx {

class I_TableEx;

// The fields of a lock word.
struct LockEncoded {
    static constexpr std::uint32_t kMaxOwner = 0x7FFF;
    static constexpr std::uint32_t kMaxShared = 0x7FFF;

    static std::uint8_t Kind(std::uint32_t w) { return static_cast<std::uint8_t>(w & 3u); }
    static std::uint32_t Count(std::uint32_t w) { return (w >> 2) & kMaxShared; }
    static std::uint32_t Owner(std::uint32_t w) { return w >> 17; }
    static std::uint32_t Make(std::uint8_t kind, std::uint32_t count, std::uint32_t owner) {
        return (kind & 3u) | (count & kMaxShared) << 2 | (owner & kMaxOwner) << 17;
    }
};

class RecordLocker {
public:
    // The result of applying a request to a word: granted or not, and the
    // word to store (unchanged when nothing changes).
    struct Transition {
        bool granted;
        std::uint32_t word;
    };
    static Transition Lock_Shared(std::uint32_t word, std::uint16_t owner);
    static Transition Lock_Exclusive(std::uint32_t word, std::uint16_t owner);
    static Transition Unlock(std::uint32_t word, std::uint16_t owner);
    static bool ValidOwner(std::uint16_t owner) { return owner >= 1 && owner <= LockEncoded::kMaxOwner; }

    void put_LockFile(smart_ptr<Lock_File> file) { mFile = std::move(file); }
    smart_ptr<Lock_File> const& get_LockFile() const { return mFile; }
    void put_Table(I_TableEx* table) { mTable = table; }

    LockResult LockRecord(RecID id, std::uint8_t kind, std::uint16_t owner);
    bool UnlockRecord(RecID id, std::uint16_t owner);
    // All or nothing. With a journal, the words the call changed are
    // appended to it when it succeeds.
    LockResult LockSet(Set const& set, std::uint8_t kind, std::uint16_t owner, LockJournal* journal = nullptr);
    void Restore(LockJournal const& journal);
    bool UnlockSet(Set const* set, std::uint16_t owner);
    smart_ptr<Set> get_Locked_Set(Set const* set, std::uint8_t kind, std::uint16_t owner);
    std::uint8_t get_LockType(RecID id);
    bool CanBeLocked(RecID id, std::uint8_t kind, std::uint16_t owner);
    bool CanModifyRecord(RecID id, bool readOnly);
    // As CanModifyRecord, but an exclusive lock lets only its own owner change.
    bool CanModifyRecord(RecID id, bool readOnly, std::uint16_t owner);

    void OnAddRecord(RecID id);
    void OnDeleteRecord(RecID physicalCount);

private:
    // Applies the request; on success `changed` tells whether the word moved.
    LockResult LockRecord_Internal(RecID id, std::uint8_t kind, std::uint16_t owner, bool* changed);
    bool UnlockRecord_Internal(RecID id, std::uint16_t owner);
    RecID PhysicalCount() const;

    smart_ptr<Lock_File> mFile;
    I_TableEx* mTable = nullptr;  // the owner, not counted
};

}  // namespace orx
