// The stored-value node.
#include "expressions/field_nodes/enode_storage.h"

#include "expressions/dump_helpers.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx {

// Nodes share the one ArraySet: this constructor takes over the reference it is given, and the
// copy constructor adds its own.
ENode_Storage::ENode_Storage(smart_ptr<ArraySet> values) : ENode(kNodeInt), mValues(std::move(values)) {
    mResultType = kInt;
    mLengthType = 1;
    mMaxLength = 11;
}

ENode_Storage::ENode_Storage(ENode_Storage const& other) : ENode(other), mValues(other.mValues) {
    mResultType = kInt;
    mLengthType = 1;
    mMaxLength = 11;
}

void ENode_Storage::Dump(I_OStream& stream) { print(stream, "ENode_Storage"); }

// A non-zero id moves the position for good, so a later read with 0 answers the same row. The
// unsigned number is read as signed: 4294967295 comes out as -1.
int ENode_Storage::long_val(RecID id) {
    if (id != 0) mPosition = id;
    if (!HasRow()) {
        mIsNull = true;
        return 0;
    }
    // A read of a row clears what an earlier read past the rows set.
    mIsNull = false;
    return static_cast<int>(mValues->get_ItemAt(mPosition));
}

char16_t* ENode_Storage::str_val(RecID id, char16_t* buffer, int length) {
    // This goes through long_val, which also moves the position and sets mIsNull; a row without a
    // number gives the text "0".
    long long v = llong_val(id);
    mText = String();
    mText << v;
    return CopyTextToBuffer(mText.c_str(), static_cast<std::uint32_t>(mText.length()), buffer, length);
}

smart_ptr<I_Value> ENode_Storage::toValue() {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeULong, internal::kValueNullable);
    if (HasRow() && value) {
        // Unlike long_val, the value keeps the number unsigned, so 4294967295 stays 4294967295.
        value->put_ULong(mValues->get_ItemAt(mPosition));
        value->put_IsNull(false);
        return value;
    }
    mIsNull = true;
    return value;
}

}  // namespace orx
