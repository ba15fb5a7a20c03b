// Formulas: what a scan does with each record's value: collect the records
// that pass a predicate (into a BitSet or an ArraySet), count them, or
// change the value. UseFormula runs a formula over a selection.
#pragma once

#include <cstdint>

#include "fields/predicates.h"

namespace orx {

class UseFormula;

class Formula : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    virtual void CleanUp() {}
    void put_Task(UseFormula* task) { mTask = task; }

protected:
    // Ends the running scan after the current record.
    void StopTask_();
    UseFormula* mTask = nullptr;
};

class ConstFormula : public Formula {
public:
    virtual bool DoFormula(RecID id, I_Value const& value) = 0;
};

class ModifyFormula : public Formula {
public:
    virtual bool DoFormula(RecID id, I_Value& value) = 0;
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

// Reads the field's value of every record of a selection in ascending order
// and hands it to the formula; ends after `limit` matches, or when the
// formula stops it. Runs in the calling thread.
class UseFormula {
public:
    enum EState : std::uint32_t { kIdle = 0, kRunning = 1, kStop = 2, kCancelled = 3 };

    UseFormula(I_FieldEx const* field, ConstFormula* formula, smart_ptr<Set> selection, std::uint32_t limit,
               smart_ptr<I_Value> buffer);
    void Run();
    void put_State(EState state) { mState = state; }
    EState get_State() const { return mState; }

private:
    I_FieldEx const* mField;
    ConstFormula* mFormula;
    smart_ptr<BitSet> mRecords;
    std::uint32_t mLimit;
    std::uint32_t mToDo;
    smart_ptr<I_Value> mBuffer;
    EState mState = kIdle;
};

// The same with a changing formula: every value is written back.
class ApplyFormula {
public:
    ApplyFormula(I_FieldEx* field, ModifyFormula* formula, smart_ptr<BitSet> records)
        : mField(field), mFormula(formula), mRecords(std::move(records)) {}
    void Run();

private:
    I_FieldEx* mField;
    ModifyFormula* mFormula;
    smart_ptr<BitSet> mRecords;
};

}  // namespace orx
