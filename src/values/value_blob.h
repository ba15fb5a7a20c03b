// Value_blob: the value of a BLOB-like field (BLOB, text, picture): the
// number of the first segment of the record's data in the field's segment
// file. It is NULL exactly when that number is 0, so making it not NULL
// without a number changes nothing.
#pragma once

#include "values/value_numeric.h"

namespace orx {

class Value_blob : public Value_Numeric<kTypeBLOB, vcUIntegerType, policy_of<unsigned int>> {
    using Base = Value_Numeric<kTypeBLOB, vcUIntegerType, policy_of<unsigned int>>;

public:
    Value_blob() = default;
    Value_blob(Value_blob const& other) : Base(other) {}

    smart_ptr<I_Value> Clone(bool inCopyData = true) const override {
        Value_blob* copy = inCopyData ? new Value_blob(*this) : new Value_blob();
        smart_ptr<I_Value> result(copy);
        copy->put_IsRemote(get_IsRemote());
        return result;
    }

    bool get_IsNullable() const override { return true; }
    bool get_IsNull() const override { return mValue == 0; }
    void put_IsNull(bool inIsNull) override {
        if (inIsNull) mValue = 0;
    }
    // NULL sorts first and equals NULL; numbers compare as numbers.
    int Compare(I_Value const& inOther, COMPARE_TYPE = kCompareDefault) const override {
        bool otherNull = inOther.get_IsNull();
        if (get_IsNull()) return otherNull ? 0 : -1;
        if (otherNull) return 1;
        unsigned int o = inOther.get_ULong();
        return mValue == o ? 0 : (mValue < o ? -1 : 1);
    }
    String get_String(int inMaxChars = -1) const override {
        return get_IsNull() ? String() : Base::get_String(inMaxChars);
    }
    using Base::get_String;
};

}  // namespace orx
