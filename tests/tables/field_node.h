// An expression double over one field: the field's value of the record, or
// a comparison of it with a number (1 when it holds, 0 when not). Reads go
// straight to the field's storage, so the node answers for any record id.
#pragma once

#include <memory>

#include "expressions/enode.h"
#include "fields/i_field_ex.h"
#include "zshared/values/field_types.h"

namespace orx::test {

class FieldNode : public ENode {
public:
    enum EOp { kValue, kEqual, kGreater, kLess, kPlus };

    FieldNode(I_FieldEx* field, EOp op = kValue, long long operand = 0) : mField(field), mOp(op), mOperand(operand) {
        mValue = field->get_Value()->Clone(false);
    }
    std::uint32_t get_ResultType() const override { return kInt; }
    bool is_null() const override { return mNull; }
    bool is_fieldDependent() const override { return true; }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    long long llong_val(RecID id) override {
        ++reads;
        mField->ReadValue(id, mValue.get());
        mNull = mValue->get_IsNull();
        long long v = mNull ? 0 : mValue->get_LLong();
        switch (mOp) {
            case kEqual: return v == mOperand;
            case kGreater: return v > mOperand;
            case kLess: return v < mOperand;
            case kPlus: return v + mOperand;
            default: return v;
        }
    }
    double double_val(RecID id) override { return static_cast<double>(llong_val(id)); }
    char16_t* str_val(RecID, char16_t* buffer, int) override { return buffer; }
    std::unique_ptr<String> str_val(RecID id, int) override {
        return std::make_unique<String>(String() << static_cast<int>(llong_val(id)));
    }
    std::uint32_t max_length(RecID) override { return 20; }
    void UsePrevValues(bool) override {}
    void SetOwnValueMode(bool) override {}
    // A calculated field over the node changes with the field.
    bool get_IsDirty() const override { return mField->get_IsDirty(); }
    bool DependOn(I_FieldEx const* field) const override { return field == mField || AreBrothers(field, mField); }
    void Set_JoinMixedFields_Values(MemPtr<unsigned int>*) override {}

    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override {
        flags = flagsGiven;
        maxLength = 40;
        return columnType;
    }
    std::uint32_t get_JoinColumnIndex() const override { return joinColumn; }
    I_FieldEx* GetSingleField() const override { return mOp == kValue ? mField : nullptr; }

    std::uint32_t columnType = kTypeLLong;
    std::uint16_t flagsGiven = kFieldNullable;
    std::uint32_t joinColumn = 0;
    int reads = 0;

private:
    I_FieldEx* mField;
    EOp mOp;
    long long mOperand;
    smart_ptr<I_Value> mValue;
    bool mNull = false;
};

}  // namespace orx::test
