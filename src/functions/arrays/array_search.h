// The array functions that look into arrays without changing them:
// ARRAY_LENGTH, ARRAY_POSITION, ARRAY_POSITIONS, ARRAY_CONTAINS and
// ARRAY_OVERLAP. Positions count from 1; a value matches an item as
// ItemMatches says (an INT item never matches a DOUBLE value). Results
// that only constant inputs decide are computed once per node.
#pragma once

#include "expressions/cloneable.h"
#include "functions/arrays/enode_func_array.h"
#include "expressions/functions/enode_func_typed.h"

namespace orx {

// ARRAY_LENGTH(inArray): the item count; NULL for a NULL array.
class ENode_Func_Length_Array : public Cloneable<ENode_Func_Length_Array, ENode_Func_Int> {
public:
    ENode_Func_Length_Array();
    ENode_Func_Length_Array(ENode_Func_Length_Array const& other);
    std::uint32_t get_Family() const override { return kFamilyArray; }
    long long llong_val(RecID id) override;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

private:
    long long mCount = -1;
    bool mFieldArgument = false;
};

// ARRAY_POSITION(inArray, inValue [, inStartPosition]): the first matching
// position from the start (below 1 reads as 1); 0 when none or when the
// start lies past the last item.
class ENode_Func_Array_Position : public Cloneable<ENode_Func_Array_Position, ENode_Func_Int> {
public:
    ENode_Func_Array_Position();
    ENode_Func_Array_Position(ENode_Func_Array_Position const& other);
    std::uint32_t get_Family() const override { return kFamilyArray; }
    long long llong_val(RecID id) override;

private:
    long long GetStartPosition(RecID id);

    smart_ptr<ENode_Array> mArray;
    long long mStart = -1;
    long long mResult = -1;
};

// ARRAY_POSITIONS(inArray, inValue): the array of every matching position
// (an array with no items when none matches).
class ENode_Func_Array_Positions : public Cloneable<ENode_Func_Array_Positions, ENode_Func_Array> {
public:
    ENode_Func_Array_Positions();
    ENode_Func_Array_Positions(ENode_Func_Array_Positions const& other);
    std::uint32_t get_ArrayType() const override { return 1; }
    std::uint32_t get_ArrayResultType() const override { return kInt; }
    smart_ptr<I_ENode> array_val(RecID id) override;

private:
    smart_ptr<ENode_Array> mArray;
    smart_ptr<ENode_Array> mResult;
};

// ARRAY_CONTAINS(inArray1, inArray2): 1 when every item of inArray2 equals
// an item of inArray1 (compared in inArray1's element type), else 0; 0 when
// either has no items or inArray2 is the longer; NULL when items cannot be
// compared.
class ENode_Func_Array_Contains : public Cloneable<ENode_Func_Array_Contains, ENode_Func_Int> {
public:
    ENode_Func_Array_Contains();
    ENode_Func_Array_Contains(ENode_Func_Array_Contains const& other);
    std::uint32_t get_Family() const override { return kFamilyArray; }
    long long llong_val(RecID id) override;

private:
    smart_ptr<ENode_Array> mArray1, mArray2;
};

// ARRAY_OVERLAP(inArray1, inArray2): 1 when some item of one equals an item
// of the other (compared in the longer array's element type; the second's
// when both are as long), else 0; NULL when items cannot be compared.
class ENode_Func_Array_Overlap : public Cloneable<ENode_Func_Array_Overlap, ENode_Func_Int> {
public:
    ENode_Func_Array_Overlap();
    ENode_Func_Array_Overlap(ENode_Func_Array_Overlap const& other);
    std::uint32_t get_Family() const override { return kFamilyArray; }
    long long llong_val(RecID id) override;

private:
    smart_ptr<ENode_Array> mArray1, mArray2;
};

}  // namespace orx
