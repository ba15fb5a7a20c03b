// Sequence: a named schema object that hands out signed 64-bit integers.
// get_NextValue returns the next value and advances it by the increment
// within [minimum, maximum]; at the end of the range a cycled sequence starts
// again from its start value, any other fails from then on (0x52504). The
// next value is written to the schema at every call (not counted as a schema
// change), so a persistent sequence goes on where it stopped after a reopen;
// a temporary one lives in memory only. A number handed out inside a
// statement that fails, or inside a transaction that rolls back, is handed
// out again: the value goes back with the change log's undo. Per client
// connection (the client
// key of the calling thread) it remembers what that client's last call left
// behind, for get_CurrentValue.
//
// Locking: every operation that reads or changes the next value or the
// per-client values holds the database's serialisation (a recursive mutex),
// or the sequence's own without a database, so two clients never receive
// the same value and each reads its own current value.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "kernel/objects/database_serial.h"
#include "kernel/objects/goods_imp.h"
#include "schema/i_sequence.h"
#include "kernel/objects/schema_storable_impl.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

class I_DatabaseEx;

// The starting settings of a sequence before its item is read.
extern long long gSequenceDefaultMinValue;
extern long long gSequenceDefaultMaxValue;
extern long long gSequenceDefaultIncrementValue;
extern bool gSequenceDefaultIsCycled;

// A reference-counted 64-bit value: one client's state of one sequence.
class LLong_Value final : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit LLong_Value(long long value = 0) : mValue(value) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    long long mValue;
};

class Sequence final : public I_Sequence, public I_SchemaStorable_Impl, public Goods_Imp, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    // The form the database fills from the schema.
    Sequence(I_DatabaseEx* database, String const& name);
    // Stores the settings as given: the database checked them.
    Sequence(I_DatabaseEx* database, bool autoDropped, String const& name, std::int32_t id, bool temporary,
             long long minimum, long long maximum, long long increment, bool cycled, long long start);

    void* QueryInterface(unsigned int iid) const override;

    std::int32_t get_ID() const override { return mID; }
    bool get_IsTemporary() const override { return mIsTemporary; }
    bool get_IsAutoDropped() const override { return mIsAutoDropped; }
    long long get_MinValue() const override { return mMinValue; }
    long long get_MaxValue() const override { return mMaxValue; }
    long long get_StartValue() const override { return mStartValue; }
    long long get_IncrementValue() const override { return mIncrementValue; }
    String const& get_Name() const override { return mName; }
    // Letter case alone changes nothing. A CHECK constraint that uses the
    // sequence refuses the rename (0x52509) before anything changes.
    void put_Name(String const& name) override;
    long long get_CurrentValue() override;
    // 0x52508 for the two ends of the 64-bit range and for values outside
    // [start, maximum] ([minimum, start] when descending).
    void put_CurrentValue(long long value) override;
    long long get_CurrentValue_Simple() const override;
    bool get_IsCycled() const override { return mIsCycled; }
    void put_IsCycled(bool cycled) override;
    void put_BoundaryParams(long long minimum, long long maximum, long long increment, long long start) override;
    long long get_NextValue() override;
    void StoreNextValue() override;
    bool get_ValueUnstored() const override;
    void OnClientDestroy(std::uintptr_t clientKey) override;

    // Goods side.
    EObjectKind get_ObjectKind() const override { return kObjectKind_Sequence; }
    String DescribeSelf() const override { return String("sequence '") << mName << "'"; }
    // An auto-dropped sequence goes with its only consumer.
    void ConsumerChanged(I_Consumer* consumer) override;

    // Schema side.
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind, std::uint32_t) override { return nullptr; }
    void WriteProperties() override;
    void ReadProperties() override;

private:
    DatabaseSerial& Mutex() const;
    // Written at once: a persistent sequence with a schema.
    bool IsStored() const { return !mIsTemporary && get_Schema() != nullptr; }
    // A stored change that meets a read-only open schema: 0x51503.
    void CheckStoredNotReadOnly() const;
    // The calling client's value, made on its first call.
    LLong_Value& SelectClientValue();
    void WriteNextValue();
    // Tells the open change-log scope how to put back the next value.
    void NoteBeforeStep();

    I_DatabaseEx* mDatabase;  // the owner, not held
    bool mIsAutoDropped;
    String mName;
    std::int32_t mID;
    bool mIsTemporary;
    long long mMinValue;
    long long mMaxValue;
    long long mIncrementValue;
    bool mIsCycled;
    long long mStartValue;
    long long mNextValue;
    bool mValueUnstored = false;  // get_NextValue moved mNextValue since the last write
    // The change-log scope that holds how to put back the value it moved
    // from (a failed statement, a rollback): told once a scope.
    std::uint64_t mUndoScope = 0;
    std::map<std::uintptr_t, smart_ptr<LLong_Value>> mClientValues;
    std::uintptr_t mCachedClientKey = 0;
    smart_ptr<LLong_Value> mCurrentClientValue;
    mutable DatabaseSerial mOwnMutex;
};

}  // namespace orx
