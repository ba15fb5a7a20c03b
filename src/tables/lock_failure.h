// LockFailure: what a refused record-lock request answers: the table and the
// record that could not be locked (0 when the request held no record). A
// granted request answers no failure (an empty pointer).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "zshared/values/types.h"

namespace orx {

class I_TableEx;

struct LockFailure {
    I_TableEx* table = nullptr;
    RecID recID = 0;
};

using LockResult = std::unique_ptr<LockFailure>;

inline LockResult MakeLockFailure(I_TableEx* table, RecID id) { return LockResult(new LockFailure{table, id}); }

// The lock words one call changed: each record with the word it held
// before, in the order they changed.
using LockJournal = std::vector<std::pair<RecID, std::uint32_t>>;

// Lock kinds of a request and of a lock word.
enum ELockKind : std::uint8_t { kLockNone = 0, kLockShared = 1, kLockExclusive = 2, kLockUpdate = 3 };

}  // namespace orx
