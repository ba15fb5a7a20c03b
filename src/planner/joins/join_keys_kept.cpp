/*
 * Keeps, for each key index of a step, one set of keys with the value node, table, records and
 * stamp they were read under. The order of calls matters: the stamp is taken before the keys are
 * read, and Keep gets that same stamp, so a change made during the read shows as a mismatch in the
 * next Find. Find answers null as soon as one part differs, and the next Keep at that index
 * replaces the slot.
 */
#include "planner/joins/join_keys_kept.h"

#include <atomic>

#include "expressions/constants/enode_const.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/functions/enode_func_case.h"
#include "storage/tables/i_table_storage.h"
#include "zshared/streams/file.h"

namespace orx {

namespace {
std::atomic<std::uint64_t> gKeysUsedAgain{0};
}  // namespace

std::uint64_t JoinKeysKept::get_KeysUsedAgain() { return gKeysUsedAgain.load(std::memory_order_relaxed); }

// Walks down to the leaves and accepts only fields and the literal kinds listed at the end. A
// function without operands is tested as a literal too and so is refused, even when immutable.
bool JoinKeysKept::Keepable(I_ENode& value) {
    if (dynamic_cast<ENode_Field*>(&value)) return true;
    if (value.is_indirect() || (value.is_function() && !value.is_immutable())) return false;
    bool operands = false, keepable = true;
    // A CASE's parts too (they are no children of it).
    ForEachOperand(&value, [&](I_ENode* operand) {
        operands = true;
        keepable = keepable && operand && Keepable(*operand);
    });
    if (operands) return keepable;
    // A bound placeholder is a constant of another kind: its value is the run's.
    return dynamic_cast<ENode_Int*>(&value) || dynamic_cast<ENode_UInt*>(&value) ||
           dynamic_cast<ENode_Double*>(&value) || dynamic_cast<ENode_Null*>(&value) ||
           dynamic_cast<ENode_Str*>(&value);
}

bool JoinKeysKept::StampOf(I_TableEx& table, Stamp& stamp) {
    smart_ptr<I_TableStorage> storage = table.get_Storage();
    if (!storage || !storage->get_ChangeCount(stamp.changes)) return false;
    stamp.rollbacks = File::get_RollbacksInProcess();
    return true;
}

std::shared_ptr<JoinExpressionKeys> JoinKeysKept::Find(std::size_t index, I_ENode& value, I_TableEx& table,
                                                       Set const& records, JoinExpressionKeys const& reading,
                                                       Stamp const& now) const {
    if (index >= mKept.size()) return nullptr;
    Kept const& kept = mKept[index];
    // The null test comes first because a slot that resize made but Keep never filled has no
    // records to compare. Node and table are compared by address; the slot's references keep both
    // alive, so no other object can take over either address.
    if (!kept.keys || kept.value.get() != &value || kept.table.get() != &table || !(kept.stamp == now) ||
        !kept.keys->ReadsAs(reading) || !kept.records->IsEqual(records))
        return nullptr;
    gKeysUsedAgain.fetch_add(1, std::memory_order_relaxed);
    return kept.keys;
}

void JoinKeysKept::Keep(std::size_t index, std::shared_ptr<JoinExpressionKeys> keys, I_ENode& value,
                        I_TableEx& table, Set const& records, Stamp const& stamp) {
    if (mKept.size() <= index) mKept.resize(index + 1);
    Kept& kept = mKept[index];
    kept.keys = std::move(keys);
    kept.value = smart_ptr<I_ENode>(&value);
    kept.table = smart_ptr<I_TableEx>(&table);
    // A copy, so that later changes to the caller's set do not alter what Find compares with.
    kept.records = records.Clone();
    kept.stamp = stamp;
}

}  // namespace orx
