/*
 * Steps, stores, changes and renames a sequence under one lock. mNextValue is the value not yet
 * handed out: a step returns it, moves it in memory and marks it unstored, and StoreNextValue
 * writes it later, while the setters write at once. Before a step the change log is told how to
 * move the value back. A client's current value is worked out backwards, as the next value its
 * last step left minus the increment. Setters finish their checks before they change a member, so
 * a refused call changes nothing.
 */
#include "schema/sequence.h"

#include <limits>

#include "database/i_database_ex.h"
#include "kernel/process/client_context.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "kernel/objects/type_checks.h"
#include "tables/changes/change_log.h"

namespace orx {

// With these settings a sequence hands out 1, 2, 3 and so on and fails at the end of the range.
// The two-argument constructor reads them when it runs and takes the default minimum as the start
// value too.
long long gSequenceDefaultMinValue = 1;
long long gSequenceDefaultMaxValue = std::numeric_limits<long long>::max();
long long gSequenceDefaultIncrementValue = 1;
bool gSequenceDefaultIsCycled = false;

namespace {

constexpr long long kLLongMin = std::numeric_limits<long long>::min();
constexpr long long kLLongMax = std::numeric_limits<long long>::max();

// Finds the schema parent for the base class; null without a database. The cast back from void*
// must name the very interface asked for, since each base of an object can have its own address.
I_SchemaStorable* StorableOf(I_DatabaseEx* database) {
    return database ? static_cast<I_SchemaStorable*>(database->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
}

// Two's-complement arithmetic without overflow's undefined behaviour.
long long WrappingSub(long long a, long long b) {
    // Unsigned subtraction wraps modulo 2^64. If a step of 1 went past the largest 64-bit integer,
    // the client's value is the smallest one; minus 1 this gives the largest again, the value
    // handed out.
    return static_cast<long long>(static_cast<unsigned long long>(a) - static_cast<unsigned long long>(b));
}

}  // namespace

Sequence::Sequence(I_DatabaseEx* database, String const& name)
    : Sequence(database, false, name, 0, false, gSequenceDefaultMinValue, gSequenceDefaultMaxValue,
               gSequenceDefaultIncrementValue, gSequenceDefaultIsCycled, gSequenceDefaultMinValue) {}

// The next value begins at the start value, so the first call returns the start itself.
// mCurrentClientValue is made here because SelectClientValue dereferences it even for a thread
// whose client key is 0.
Sequence::Sequence(I_DatabaseEx* database, bool autoDropped, String const& name, std::int32_t id, bool temporary,
                   long long minimum, long long maximum, long long increment, bool cycled, long long start)
    : I_SchemaStorable_Impl(kSysItem_Sequence, StorableOf(database)),
      mDatabase(database),
      mIsAutoDropped(autoDropped),
      mName(name),
      mID(id),
      mIsTemporary(temporary),
      mMinValue(minimum),
      mMaxValue(maximum),
      mIncrementValue(increment),
      mIsCycled(cycled),
      mStartValue(start),
      mNextValue(start),
      mCurrentClientValue(new LLong_Value(0)) {}

void* Sequence::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<Sequence*>(this);
    switch (iid) {
        case I_Sequence::kIID: return static_cast<I_Sequence*>(self);
        case I_SchemaStorable::kIID: return static_cast<I_SchemaStorable*>(self);
        case I_Goods::kIID: return static_cast<I_Goods*>(self);
        default: return nullptr;
    }
}

DatabaseSerial& Sequence::Mutex() const {
    DatabaseSerial* m = mDatabase ? mDatabase->get_Mutex() : nullptr;
    return m ? *m : mOwnMutex;
}

// Lets a temporary sequence pass, and also one whose schema is missing, closed or still being
// opened with the database. Callers run it before they touch a member.
void Sequence::CheckStoredNotReadOnly() const {
    I_Schema* schema = get_Schema();
    if (!mIsTemporary && schema && schema->get_IsOpen() && !get_DbOpening() && schema->get_IsReadOnly())
        throw xDBError(0x51503);
}

// Expects the caller to hold the mutex. For a temporary sequence it only clears the mark.
void Sequence::WriteNextValue() {
    // Counting these writes would make every value a schema change.
    mValueUnstored = false;
    if (IsStored()) get_Schema()->SetProperty(get_SchemaObjectID(), kProp_SequenceValue, mNextValue, false);
}

// Any number of steps between two flushes costs one write, because the first write clears the
// mark.
void Sequence::StoreNextValue() {
    std::lock_guard lock(Mutex());
    if (mValueUnstored) WriteNextValue();
}

// Expects the mutex to be held, as the cached key and value are shared by all clients. The map and
// mCurrentClientValue point to the same object, so a write through the returned reference is found
// again when the client comes back. A key of 0 selects nothing and gets the value selected last.
LLong_Value& Sequence::SelectClientValue() {
    std::uintptr_t key = GetClientContext()->mClientKey;
    if (key != 0 && key != mCachedClientKey) {
        mCachedClientKey = key;
        smart_ptr<LLong_Value>& slot = mClientValues[key];
        if (!slot) slot = new LLong_Value(0);
        mCurrentClientValue = slot;
    }
    return *mCurrentClientValue;
}

// Only the first step in a scope is noted, because undo must go back to the value before it: if 5,
// 6 and 7 were handed out in one scope, undo puts 5 back. The captured reference keeps the
// sequence alive as long as the log holds the step.
void Sequence::NoteBeforeStep() {
    ChangeLog* log = LoggingChangeLogOf(mDatabase);
    if (!log || log->get_ScopeSerial() == mUndoScope) return;
    mUndoScope = log->get_ScopeSerial();
    smart_ptr<Sequence> self(this);
    log->NoteUndoStep([self, value = mNextValue, unstored = mValueUnstored] {
        std::lock_guard lock(self->Mutex());
        self->mNextValue = value;
        // The value put back is the one stored, unless it was not yet.
        self->mValueUnstored = unstored;
        // Lets a later step in the same scope be noted again.
        self->mUndoScope = 0;
    });
}

bool Sequence::get_ValueUnstored() const {
    std::lock_guard lock(Mutex());
    return mValueUnstored;
}

long long Sequence::get_NextValue() {
    std::lock_guard lock(Mutex());
    long long v = mNextValue;
    // An exhausted sequence is recognised by its next value alone: with maximum 100 and increment
    // 1, handing out 100 leaves 101, and the next call fails here. This comes before the read-only
    // check, so exhaustion is reported first.
    if (v > mMaxValue || v < mMinValue) throw xSequenceError(0x52504, mName);
    // A stored sequence whose step cannot be stored would hand the same
    // values out again after a reopen.
    CheckStoredNotReadOnly();
    // Must come before mNextValue changes, since it captures the old value.
    NoteBeforeStep();
    long long w = 0;
    bool overflow = __builtin_add_overflow(v, mIncrementValue, &w);
    long long next = w;
    if (overflow || w > mMaxValue || w < mMinValue) {
        if (mIsCycled) {
            // The cycle restarts at the start value, not at the minimum: with minimum 1, maximum
            // 5, start 3 and increment 1 the values run 3, 4, 5, 3.
            next = mStartValue;
        } else if (overflow) {
            // The step left the 64-bit range: the next value must still lie
            // outside [minimum, maximum], so that the next call fails.
            if (mMaxValue < kLLongMax)
                next = mMaxValue + 1;
            else if (mMinValue > kLLongMin)
                next = mMinValue - 1;
            else
                throw xSequenceError(0x52504, mName);
        }
    }
    mNextValue = next;
    // Stored by the next flush (StoreNextValue): until its commit the
    // write would not be durable anyway.
    mValueUnstored = true;
    // The client keeps the next value as the step left it, so that its
    // current value is what it received (after a wrap: start minus increment).
    // (__builtin_add_overflow leaves the wrapped sum in w.)
    SelectClientValue().mValue = overflow && !mIsCycled ? w : next;
    return v;
}

// With increment 5, a client that received 10 left 15 behind and gets 10 back, whatever other
// clients took since. Before a client's first step its value is 0, so the result is minus the
// increment.
long long Sequence::get_CurrentValue() {
    std::lock_guard lock(Mutex());
    return WrappingSub(SelectClientValue().mValue, mIncrementValue);
}

// Gives the value the next step will hand out, the same for all clients and without a step.
long long Sequence::get_CurrentValue_Simple() const {
    std::lock_guard lock(Mutex());
    return mNextValue;
}

void Sequence::put_CurrentValue(long long value) {
    std::lock_guard lock(Mutex());
    // The start value bounds one side: with minimum 1, start 10 and maximum 100, an ascending
    // sequence takes 10 to 100 and refuses 7; a descending one takes 1 to 10. The value set is the
    // next one handed out, not the last.
    bool inRange = mIncrementValue >= 0 ? (value >= mStartValue && value <= mMaxValue)
                                        : (value >= mMinValue && value <= mStartValue);
    if (value == kLLongMin || value == kLLongMax || !inRange)
        throw xSequenceError(0x52508, mName, String() << value);
    CheckStoredNotReadOnly();
    mNextValue = value;
    WriteNextValue();
}

void Sequence::put_BoundaryParams(long long minimum, long long maximum, long long increment, long long start) {
    std::lock_guard lock(Mutex());
    CheckSequenceParams(mName, minimum, maximum, increment, start);
    CheckStoredNotReadOnly();
    mMinValue = minimum;
    mMaxValue = maximum;
    mStartValue = start;
    mIncrementValue = increment;
    // New boundaries restart the sequence, as the old next value may lie outside them. The
    // unstored mark can go because a stored sequence writes the new value below.
    mNextValue = start;
    mValueUnstored = false;
    if (!IsStored()) return;
    I_Schema* schema = get_Schema();
    std::uint32_t id = get_SchemaObjectID();
    schema->SetProperty(id, kProp_SequenceMinValue, minimum, true);
    schema->SetProperty(id, kProp_SequenceMaxValue, maximum, true);
    schema->SetProperty(id, kProp_SequenceStartValue, start, true);
    schema->SetProperty(id, kProp_SequenceIncrementValue, increment, true);
    schema->SetProperty(id, kProp_SequenceValue, mNextValue, true);
}

void Sequence::put_IsCycled(bool cycled) {
    std::lock_guard lock(Mutex());
    CheckStoredNotReadOnly();
    mIsCycled = cycled;
    if (IsStored()) get_Schema()->SetProperty(get_SchemaObjectID(), kProp_SequenceCycled, cycled ? 1LL : 0LL, true);
}

void Sequence::put_Name(String const& name) {
    std::lock_guard lock(Mutex());
    I_Schema* schema = get_Schema();
    // A temporary sequence, or one renamed while its database opens, changes in memory only.
    bool live = !mIsTemporary && schema && schema->get_IsOpen() && !get_DbOpening();
    if (live && schema->get_IsReadOnly()) throw xDBError(0x51503);
    if (name.caseCompare(mName) == 0) return;
    // Comes after the test for letter case, or the sequence's own name would count as taken.
    CheckSequenceNameIsUnique(mDatabase, name);
    // A CHECK constraint that calls the sequence by its name refuses before
    // anything is renamed, so a refused rename leaves no trace.
    for (std::uint32_t i = 1, n = get_ConsumerCount(); i <= n; ++i)
        if (I_Consumer* c = get_Consumer(i); c && c->get_ObjectKind() == kObjectKind_Check)
            throw xSequenceError(0x52509, mName, c->DescribeSelf());
    if (live) schema->SetProperty(get_SchemaObjectID(), kProp_SequenceName, name, true);
    // Called while mName still holds the old name, as the new one is passed separately. Consumers
    // are told last, so that they see the new name.
    if (mDatabase) mDatabase->ChangeNameHashOf(static_cast<I_Sequence*>(this), name);
    mName = name;
    NotifyAllConsumers();
}

void Sequence::OnClientDestroy(std::uintptr_t clientKey) {
    std::lock_guard lock(Mutex());
    mClientValues.erase(clientKey);
    if (mCachedClientKey == clientKey) mCurrentClientValue = new LLong_Value(0);
    // Forces a new lookup on the next call with a key. Otherwise a new client that gets the same
    // key would go on using a value that is no longer in the map.
    mCachedClientKey = 0;
}

// Acts only if the consumer is the last one; with two or more the sequence stays. The link to the
// consumer is removed before the drop.
void Sequence::ConsumerChanged(I_Consumer* consumer) {
    if (!mIsAutoDropped || get_ConsumerCount() != 1 || !consumer) return;
    // The database's reference may be the last one.
    smart_ptr<I_Sequence> keep(static_cast<I_Sequence*>(this));
    consumer->RemoveGoods(this);
    if (mDatabase) mDatabase->DropSequence(keep);
}

void Sequence::WriteProperties() {
    I_Schema* schema = get_Schema();
    if (mIsTemporary || !schema) return;
    std::uint32_t id = get_SchemaObjectID();
    schema->SetProperty(id, kProp_SequenceID, static_cast<long long>(mID), true);
    schema->SetProperty(id, kProp_SequenceName, mName, true);
    schema->SetProperty(id, kProp_SequenceValue, mNextValue, false);
    schema->SetProperty(id, kProp_SequenceMinValue, mMinValue, true);
    schema->SetProperty(id, kProp_SequenceMaxValue, mMaxValue, true);
    schema->SetProperty(id, kProp_SequenceIncrementValue, mIncrementValue, true);
    schema->SetProperty(id, kProp_SequenceStartValue, mStartValue, true);
    schema->SetProperty(id, kProp_SequenceCycled, mIsCycled ? 1LL : 0LL, true);
    schema->SetProperty(id, kProp_SequenceAutoDropped, mIsAutoDropped ? 1LL : 0LL, true);
}

void Sequence::ReadProperties() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    std::uint32_t id = get_SchemaObjectID();
    mID = static_cast<std::int32_t>(schema->GetPropertyAsLong(id, kProp_SequenceID));
    mName = schema->GetProperty(id, kProp_SequenceName);
    // May lie outside the range, which is how an exhausted sequence is kept; the check at the end
    // therefore covers the settings but not this value.
    mNextValue = schema->GetPropertyAsLong(id, kProp_SequenceValue);
    mMinValue = schema->GetPropertyAsLong(id, kProp_SequenceMinValue);
    mMaxValue = schema->GetPropertyAsLong(id, kProp_SequenceMaxValue);
    mIncrementValue = schema->GetPropertyAsLong(id, kProp_SequenceIncrementValue);
    mStartValue = schema->GetPropertyAsLong(id, kProp_SequenceStartValue);
    mIsCycled = schema->GetPropertyAsLong(id, kProp_SequenceCycled) != 0;
    mIsAutoDropped = schema->GetPropertyAsLong(id, kProp_SequenceAutoDropped) != 0;
    // A damaged item must not make a sequence whose steps never end or
    // whose cycle starts outside its range.
    CheckSequenceParams(mName, mMinValue, mMaxValue, mIncrementValue, mStartValue);
}

}  // namespace orx
