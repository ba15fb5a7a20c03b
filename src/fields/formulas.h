// Formulas: what a scan does with each record's value: collect the records
// that pass a predicate (into a BitSet or an ArraySet), count them, or
// change the value. UseFormula runs a formula over a selection.
#pragma once

#include <cstdint>

#include "fields/predicates.h"
#include "tasks/task.h"

namespace orx {

class I_CellWriter;

class Formula : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    virtual void CleanUp() {}
    // The task that runs the formula (not counted).
    void put_Task(I_Task* task) { mTask = task; }

protected:
    // Ends the running walk after the current record.
    void StopTask_();
    I_Task* mTask = nullptr;
};

class ConstFormula : public Formula {
public:
    virtual bool DoFormula(RecID id, I_Value const& value) = 0;
};

class ModifyFormula : public Formula {
public:
    virtual bool DoFormula(RecID id, I_Value& value) = 0;
    // Whether DoFormula reads record id's stored value from `value`; where
    // it does not and no index needs the old pair out, the walk reads none.
    virtual bool ReadsStoredValue(RecID /*id*/) { return true; }
    // Record id's new cell, `width` plain bytes in the machine's order, where
    // the formula has it without a value: a number already of the column's
    // kind and in its range. False leaves the record to DoFormula.
    virtual bool CellBytes(RecID /*id*/, char* /*cell*/, std::uint32_t /*width*/) { return false; }
};

class ReplaceFormula : public ModifyFormula {
public:
    explicit ReplaceFormula(smart_ptr<I_Value const> value) : mValue(std::move(value)) {}
    bool DoFormula(RecID, I_Value& value) override {
        value.Assign(*mValue);
        return true;
    }

private:
    smart_ptr<I_Value const> mValue;
};

class SearchByFormula : public ConstFormula {
public:
    SearchByFormula(smart_ptr<BitSet> result, smart_ptr<Predicate_Field const> predicate, bool skipNulls)
        : mPredicate(std::move(predicate)), mResult(std::move(result)), mSkipNulls(skipNulls) {}
    void CleanUp() override { mResult->Clear(); }
    bool DoFormula(RecID id, I_Value const& value) override {
        if (mSkipNulls && value.get_IsNull()) return false;
        if (!(*mPredicate)(value)) return false;
        mResult->Include(id);
        return true;
    }
    smart_ptr<BitSet> get_Result() const { return mResult->get_IsEmpty() ? nullptr : mResult; }

private:
    smart_ptr<Predicate_Field const> mPredicate;
    smart_ptr<BitSet> mResult;
    bool mSkipNulls;
};

class SearchByFormulaArraySet : public ConstFormula {
public:
    SearchByFormulaArraySet(smart_ptr<ArraySet> result, smart_ptr<Predicate_Field const> predicate)
        : mPredicate(std::move(predicate)), mResult(std::move(result)) {}
    void CleanUp() override { mResult->Resize(0); }
    bool DoFormula(RecID id, I_Value const& value) override {
        if (value.get_IsNull() || !(*mPredicate)(value)) return false;
        mResult->Append(id);
        return true;
    }
    smart_ptr<ArraySet> get_Result() const { return mResult->get_IsEmpty() ? nullptr : mResult; }

protected:
    smart_ptr<Predicate_Field const> mPredicate;
    smart_ptr<ArraySet> mResult;
};

class SearchByFormulaLimit : public SearchByFormulaArraySet {
public:
    SearchByFormulaLimit(smart_ptr<ArraySet> result, smart_ptr<Predicate_Field const> predicate, std::uint32_t limit)
        : SearchByFormulaArraySet(std::move(result), std::move(predicate)), mLimit(limit) {}
    void CleanUp() override {
        if (mResult->get_Capacity() != mLimit)
            mResult->Resize(mLimit);
        else
            mResult->SetItemsCount(0);
    }
    bool DoFormula(RecID id, I_Value const& value) override {
        if (!(*mPredicate)(value)) return false;
        mResult->Append(id);
        if (mResult->get_Count() == mLimit) StopTask_();
        return true;
    }

private:
    std::uint32_t mLimit;
};

class ValueExistsCount : public ConstFormula {
public:
    ValueExistsCount(smart_ptr<Predicate_Field const> predicate, bool countAll)
        : mPredicate(std::move(predicate)), mCountAll(countAll) {}
    void CleanUp() override { mCount = mFirst = 0; }
    bool DoFormula(RecID id, I_Value const& value) override {
        if (!(*mPredicate)(value)) return false;
        ++mCount;
        if (!mCountAll) {
            mFirst = id;
            StopTask_();
        }
        return true;
    }
    std::uint32_t get_Result() const { return mCount; }

private:
    smart_ptr<Predicate_Field const> mPredicate;
    std::uint32_t mCount = 0;
    bool mCountAll;
    RecID mFirst = 0;
};

// The formula tasks walk a selection of one field's records in ascending
// RecID order (an ArraySet is turned into a BitSet once) on the calling
// thread. A state of completed or cancelled seen between two records ends
// the walk; Run leaves the task completed however it ends.

// Reads the value of every record of the selection into one value object
// and asks the formula, until it has answered true `limit` times.
class UseFormula : public Task {
public:
    enum EState : std::uint32_t { kIdle = kTaskWaiting, kRunning = kTaskRunning, kStop = kTaskCompleted,
                                  kCancelled = kTaskCancelled };

    UseFormula(I_FieldEx const* field, ConstFormula* formula, smart_ptr<Set> selection, std::uint32_t limit,
               smart_ptr<I_Value> buffer, String const& name = String("UseFormula"));
    ~UseFormula() override;
    void Run() override;
    // done / total as a whole-number quotient; 1 when there is nothing to do.
    double get_Completion() const override;

private:
    I_FieldEx const* mField;
    smart_ptr<ConstFormula> mFormula;
    smart_ptr<BitSet> mRecords;
    std::uint32_t mLimit;
    std::uint32_t mDone = 0;
    std::uint32_t mTotal;
    smart_ptr<I_Value> mBuffer;
};

// Gives every record of the selection the value the formula makes of its
// old one, keeping the field's index in step: each record's old pair leaves
// the index before its new value is written, the new pair enters after. A
// calculated field is left alone. A failure ends the walk: the records done
// keep their new values and pairs.
class ApplyFormula : public Task {
public:
    ApplyFormula(I_FieldEx* field, ModifyFormula* formula, smart_ptr<Set> selection,
                 String const& name = String());
    ~ApplyFormula() override;
    void Run() override;
    double get_Completion() const override;

private:
    // The walk for a field without an index that writes its cells in runs.
    void RunInCellRuns_(I_CellWriter& cells, I_Value& value, RecID first);

    smart_ptr<I_FieldEx> mField;
    smart_ptr<ModifyFormula> mFormula;
    smart_ptr<BitSet> mRecords;
    std::uint32_t mDone = 0;
    std::uint32_t mTotal = 0;
};

}  // namespace orx
