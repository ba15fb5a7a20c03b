// Pointed fields: following the chain for one record, mapping sets along it.
#include "expressions/field_nodes/enode_pointed_field.h"

#include <algorithm>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/containers/node_registry.h"
#include "zshared/values/value_string.h"

namespace orx {

// Carries a whole set of records along the chain, the result of each step being the input of the
// next. A missing link or mapping gives nullptr, while a mapping without records can come back as
// an empty set, so callers check for both.
smart_ptr<Set> GetOpposite_Set(smart_ptr<Set> set, smart_ptr<PointedSteps> steps, ERecursionDirection direction) {
    // With no steps the records are their own opposite, and the same set object is returned.
    if (!steps || steps->get_Count() == 0) return set;
    std::uint32_t n = steps->get_Count();
    for (std::uint32_t k = 1; k <= n && set; ++k) {
        // Steps are numbered from 1 and run from child to parent. With three steps that direction
        // visits 1, 2, 3; the other visits 3, 2, 1.
        std::uint32_t i = direction == kFromChildToParent ? k : n + 1 - k;
        I_Link* link = steps->get_ItemAt(i) ? steps->get_ItemAt(i)->get_Link() : nullptr;
        if (!link) return nullptr;
        // Table 2 of a link is the child side and table 1 the parent side; source and destination
        // swap with the direction.
        smart_ptr<BitSet> mapped =
            direction == kFromChildToParent
                ? link->FindLinkedAsBitSet(set, link->get_Table(2), link->get_Table(1), kFromChildToParent)
                : link->FindLinkedAsBitSet(set, link->get_Table(1), link->get_Table(2), kFromParentToChild);
        if (!mapped) return nullptr;
        set = smart_ptr<Set>(mapped.get());
    }
    return set;
}

ENode_Pointed_Field::ENode_Pointed_Field(smart_ptr<ENode_Field> fieldNode, smart_ptr<PointedSteps> steps)
    : ENode(kNodeFunc), mFieldNode(std::move(fieldNode)), mSteps(std::move(steps)) {}

// The steps are shared with the original, but the field node is copied, since each read changes
// its null state.
ENode_Pointed_Field::ENode_Pointed_Field(ENode_Pointed_Field const& other)
    : ENode(other), mJoinColumnIndex(other.mJoinColumnIndex), mSteps(other.mSteps) {
    if (other.mFieldNode) {
        I_ENode* source = other.mFieldNode.get();
        smart_ptr<I_ENode> copy = CopyChild(source);
        mFieldNode = dynamic_cast<ENode_Field*>(copy.get());
    }
}

smart_ptr<I_Node> ENode_Pointed_Field::Clone() { return smart_ptr<I_Node>(new ENode_Pointed_Field(*this)); }

smart_ptr<I_TableEx> ENode_Pointed_Field::get_BaseTable() const {
    return mFieldNode ? mFieldNode->get_BaseTable() : nullptr;
}

void ENode_Pointed_Field::Set_JoinMixedFields_Values(MemPtr<unsigned int>* row) {
    // Column positions count from 1, so index 3 takes row[2]. Index 0 means no column in the join;
    // in that case, or when the row is missing or too short, the current record stays unchanged.
    if (mJoinColumnIndex == 0 || row == nullptr || row->get() == nullptr || mJoinColumnIndex > row->count()) return;
    mCurrentRecord = row->get()[mJoinColumnIndex - 1];
}

// Follows the links from one record to the record at the end of the chain; 0 means there is none.
// If record 12 links to 4 and 4 links to 9, the result is 9; if 4 has no link, it is 0 and the
// value is NULL.
RecID ENode_Pointed_Field::FollowChain(RecID id) {
    // Id 0 stands for the record last placed by Set_JoinMixedFields_Values.
    RecID record = id != 0 ? id : mCurrentRecord;
    mIsNull = true;
    // Without steps the start record is the target. The null flag set above is provisional: the
    // readers replace it with the field's own.
    if (!mSteps) return record;
    for (std::uint32_t i = 1; i <= mSteps->get_Count(); ++i) {
        I_Link* link = mSteps->get_ItemAt(i) ? mSteps->get_ItemAt(i)->get_Link() : nullptr;
        if (!link || record == 0) {
            mIsNull = true;
            return 0;
        }
        smart_ptr<ArraySet> linked = link->FindLinked(record, link->get_Table(2), link->get_Table(1), kFromChildToParent);
        if (!linked || linked->get_Count() == 0) {
            mIsNull = true;
            return 0;
        }
        // A pointed value needs a single parent. With two or more there is no rule for choosing
        // one, so the read fails with an error that names the link.
        if (linked->get_Count() >= 2)
            throw xFieldError(0x90509, "->", String("a record is linked to more than one record through '")
                                                 << link->get_LinkName() << "'");
        record = linked->get_ItemAt(1);
        mIsNull = false;
    }
    return record;
}

int ENode_Pointed_Field::long_val(RecID id) {
    RecID target = FollowChain(id);
    // NULL arises in two ways: the chain ends early, or the target record's field is itself NULL.
    // The second is known only after the field has been read.
    if (target == 0 || !mFieldNode) return mIsNull = true, 0;
    int v = mFieldNode->long_val(target);
    mIsNull = mFieldNode->is_null();
    return mIsNull ? 0 : v;
}

long long ENode_Pointed_Field::llong_val(RecID id) {
    RecID target = FollowChain(id);
    if (target == 0 || !mFieldNode) return mIsNull = true, 0;
    long long v = mFieldNode->llong_val(target);
    mIsNull = mFieldNode->is_null();
    return mIsNull ? 0 : v;
}

double ENode_Pointed_Field::double_val(RecID id) {
    RecID target = FollowChain(id);
    if (target == 0 || !mFieldNode) return mIsNull = true, 0.0;
    double v = mFieldNode->double_val(target);
    mIsNull = mFieldNode->is_null();
    return mIsNull ? 0.0 : v;
}

// For NULL the buffer is emptied and returned, not nullptr as in ENode_Indirect, so callers must
// use is_null to tell NULL from empty text.
char16_t* ENode_Pointed_Field::str_val(RecID id, char16_t* buffer, int length) {
    RecID target = FollowChain(id);
    if (target != 0 && mFieldNode) {
        char16_t* end = mFieldNode->str_val(target, buffer, length);
        mIsNull = mFieldNode->is_null();
        if (!mIsNull) return end;
    }
    mIsNull = true;
    if (buffer != nullptr && length >= 1) buffer[0] = 0;
    return buffer;
}

std::unique_ptr<String> ENode_Pointed_Field::str_val(RecID id, int limit) {
    RecID target = FollowChain(id);
    if (target != 0 && mFieldNode) {
        std::unique_ptr<String> text = mFieldNode->str_val(target, limit);
        mIsNull = mFieldNode->is_null();
        if (!mIsNull) return text;
    }
    mIsNull = true;
    return nullptr;
}

I_Collator* ENode_Pointed_Field::DefineUsedCollator() {
    // The collator is looked up once and kept; an empty answer is looked up again at the next
    // call.
    if (mCollator) return mCollator;
    I_FieldEx* field = mFieldNode ? mFieldNode->get_Field() : nullptr;
    smart_ptr<I_Value> value = field ? field->get_Value() : nullptr;
    mCollator = TextValueCollator(value.get());
    return mCollator;
}

namespace {

// The target is the parent side of the last step. The test of n comes first, so item 0 is not
// asked for when the chain is empty.
I_TableEx* TargetTable(PointedSteps const& steps) {
    std::uint32_t n = steps.get_Count();
    I_Link* link = n && steps.get_ItemAt(n) ? steps.get_ItemAt(n)->get_Link() : nullptr;
    I_TableEx* table = link ? link->get_Table(1) : nullptr;
    return table ? static_cast<I_TableEx*>(table->QueryInterface(I_TableEx::kIID)) : nullptr;
}

// The target tables whose records the calling thread is locking through
// pointed fields now. The target table locks on through its own pointed
// fields, which may lead back (tables pointing at each other through
// calculated fields): a table met again locks its records only.
thread_local std::vector<I_TableEx const*> tPointedLocks;

class StPointedLock {
public:
    // mFirst is worked out before the table is pushed; the other way round, the search would find
    // the new entry itself and no table would count as first.
    explicit StPointedLock(I_TableEx const* table)
        : mFirst(std::find(tPointedLocks.begin(), tPointedLocks.end(), table) == tPointedLocks.end()) {
        tPointedLocks.push_back(table);
    }
    // A table met again is pushed too, so every scope has an entry of its own to remove, and
    // nested scopes remove them in reverse order.
    ~StPointedLock() { tPointedLocks.pop_back(); }
    bool get_First() const { return mFirst; }

private:
    bool mFirst;
};

}  // namespace

LockResult ENode_Pointed_Field::Lock_PointedTable(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner) {
    smart_ptr<Set> mapped = mSteps ? GetOpposite_Set(set, mSteps, kFromChildToParent) : nullptr;
    // Nothing linked means nothing to lock, and the target table is not touched.
    if (!mapped || mapped->get_Count() == 0) return nullptr;
    I_TableEx* target = TargetTable(*mSteps);
    if (!target) return nullptr;
    // The guard has to outlive the LockSet call, since it is during that call that the target may
    // lock on. If A points at B and B at A, the list grows to B, A, B, and the second B gets false
    // from get_First.
    StPointedLock guard(target);
    return target->LockSet(mapped, kind, owner, guard.get_First());
}

bool ENode_Pointed_Field::Unlock_PointedSet(smart_ptr<Set> set, std::uint16_t owner) {
    smart_ptr<Set> mapped = mSteps ? GetOpposite_Set(set, mSteps, kFromChildToParent) : nullptr;
    if (!mapped || mapped->get_Count() == 0) return true;
    I_TableEx* target = TargetTable(*mSteps);
    if (!target) return true;
    // Unlocking uses the same list and the same first-visit rule, so it goes as deep into mutually
    // pointing tables as locking did.
    StPointedLock guard(target);
    return target->UnlockSet(mapped, owner, guard.get_First());
}

}  // namespace orx
