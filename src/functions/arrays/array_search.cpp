// ARRAY_LENGTH, ARRAY_POSITION, ARRAY_POSITIONS, ARRAY_CONTAINS and ARRAY_OVERLAP.
#include "functions/arrays/array_search.h"

#include "expressions/constants/enode_numbers.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/functions/func_factory.h"

namespace orx {

// ---- ARRAY_LENGTH --------------------------------------------------------------------

ENode_Func_Length_Array::ENode_Func_Length_Array() {
    put_Name("array_length");
    put_ArgLimits(1, 1);
    put_Descriptions("inArray", "Returns the number of elements in the Array.");
}

// Only the base part is copied. mCount goes back to -1 and mFieldArgument to false, so the copy
// counts for itself, and takes the count from the array it reads until its own Preprocess has run.
ENode_Func_Length_Array::ENode_Func_Length_Array(ENode_Func_Length_Array const& other) : Cloneable(other) {}

smart_ptr<I_ENode> ENode_Func_Length_Array::Preprocess(Environment* env) {
    smart_ptr<I_ENode> replaced = ENode_Func_Int::Preprocess(env);
    // Tested after the base call, so that it looks at the argument as that call left it.
    mFieldArgument = dynamic_cast<ENode_ArrayField*>(Arg(1)) != nullptr;
    return replaced;
}

long long ENode_Func_Length_Array::llong_val(RecID id) {
    // NULL is assumed first, so each early return below leaves the node NULL without further work.
    mIsNull = true;
    // -1 marks a count not yet kept. 0 is a real count, that of an array with no items, so the
    // test has to be >= 0.
    if (mCount >= 0) {
        mIsNull = false;
        return mCount;
    }
    I_ENode& arg = *Arg(1);
    smart_ptr<I_ENode> array = arg.array_val(id);
    if (!array || arg.is_null() || array->is_null()) return 0;
    mIsNull = false;
    // A field's arrays all have its shape: the count is the field's.
    long long count = mFieldArgument ? arg.get_ArrayItemsCount() : array->get_ArrayItemsCount();
    // A field's count is asked for again on each call; only the count of a constant argument is
    // kept.
    if (!mFieldArgument && arg.is_const()) mCount = count;
    return count;
}

// ---- ARRAY_POSITION ------------------------------------------------------------------

ENode_Func_Array_Position::ENode_Func_Array_Position() {
    put_Name("array_position");
    put_ArgLimits(2, 3);
    put_Descriptions("inArray, inValue, inStartPosition",
                     "Returns the subscript of the first occurrence of the second argument in the array,starting at "
                     "the element indicated by the third argument or at the first element (array must be "
                     "one-dimensional)");
}

ENode_Func_Array_Position::ENode_Func_Array_Position(ENode_Func_Array_Position const& other)
    : Cloneable(other) {}

// Gives a start of at least 1: an argument of -3 or 0 reads as 1. Because of that lower bound a
// kept start can't be confused with the -1 that marks mStart as unset.
long long ENode_Func_Array_Position::GetStartPosition(RecID id) {
    if (mStart >= 0) return mStart;
    if (get_ChildCount() < 3) return 1;
    long long start = Arg(3)->llong_val(id);
    if (start < 1) start = 1;
    if (Arg(3)->is_const()) mStart = start;
    return start;
}

// The position counts from the first item of the array, not from the start. For the items 7, 9, 7,
// the value 7 and the start 2, i = 2 fails, i = 3 matches, and the result is 3. Finding nothing
// gives 0, which is not NULL.
long long ENode_Func_Array_Position::llong_val(RecID id) {
    mIsNull = true;
    if (mResult >= 0) {
        mIsNull = false;
        return mResult;
    }
    smart_ptr<ENode_Array> array = GetArray(*Arg(1), mArray, id);
    if (!array) return 0;
    mIsNull = false;
    long long start = GetStartPosition(id);
    long long count = array->get_ArrayItemsCount();
    long long result = 0;
    // A start past the last item, such as 5 with three items, never enters the loop and leaves the
    // result at 0.
    for (long long i = start; i <= count; ++i) {
        smart_ptr<I_ENode> item = array->get_ItemAt(static_cast<std::uint32_t>(i));
        if (item && ItemMatches(*item, *Arg(2), id)) {
            result = i;
            break;
        }
    }
    bool startConst = get_ChildCount() < 3 || Arg(3)->is_const();
    // The array is asked as well as the argument that gave it, since an array's items can be
    // expressions read per record. One input that isn't constant stops the result from being kept.
    if (Arg(1)->is_const() && array->is_const() && Arg(2)->is_const() && startConst) mResult = result;
    return result;
}

// ---- ARRAY_POSITIONS -----------------------------------------------------------------

ENode_Func_Array_Positions::ENode_Func_Array_Positions() {
    put_Name("array_positions");
    put_ArgLimits(2, 2);
    put_Descriptions("inArray, inValue",
                     "Returns an array of subscripts of all occurrences of the second argument in the array given as "
                     "first argument.");
}

ENode_Func_Array_Positions::ENode_Func_Array_Positions(ENode_Func_Array_Positions const& other)
    : Cloneable(other) {}

smart_ptr<I_ENode> ENode_Func_Array_Positions::array_val(RecID id) {
    mIsNull = true;
    // A kept result is the same array object on each call, so callers share it and must not change
    // it. A result without items is still an object, so "no match" is kept too.
    if (mResult) {
        mIsNull = false;
        return smart_ptr<I_ENode>(mResult.get());
    }
    smart_ptr<ENode_Array> array = GetArray(*Arg(1), mArray, id);
    if (!array) return nullptr;
    // The list is made anew for each computed result, so an array handed out for an earlier record
    // keeps its items.
    smart_ptr<ENode_Array> result(new ENode_Array(smart_ptr<ArgumentList>(new ArgumentList(10, kOwnItems))));
    for (std::uint32_t i = 1; i <= array->get_ArrayItemsCount(); ++i) {
        smart_ptr<I_ENode> item = array->get_ItemAt(i);
        // The subscript is added, not the item: for the items 7, 9, 7 and the value 7 the result
        // holds 1 and 3.
        if (item && ItemMatches(*item, *Arg(2), id)) result->AppendItem(smart_ptr<I_ENode>(new ENode_Int(i)));
    }
    mIsNull = false;
    if (Arg(1)->is_const() && array->is_const() && Arg(2)->is_const()) mResult = result;
    return smart_ptr<I_ENode>(result.get());
}

// ---- ARRAY_CONTAINS and ARRAY_OVERLAP ------------------------------------------------

namespace {

// Whether b equals some item of a: 1 yes, 0 no, -1 not comparable.
int Find(ENode_Array& a, I_ENode& b, RecID id, std::uint32_t type) {
    // The search ends at the first equal item. CompareItems gives 4 according to type alone, so -1
    // comes from the first item compared or not at all. Two NULL items compare as equal, so a NULL
    // b is found when a holds a NULL item.
    for (std::uint32_t i = 1; i <= a.get_ArrayItemsCount(); ++i) {
        smart_ptr<I_ENode> item = a.get_ItemAt(i);
        if (!item) continue;
        int c = CompareItems(*item, b, id, type);
        if (c == 4) return -1;
        if (c == 0) return 1;
    }
    return 0;
}

}  // namespace

ENode_Func_Array_Contains::ENode_Func_Array_Contains() {
    put_Name("array_contains");
    put_ArgLimits(2, 2);
    put_Descriptions("inArray1, inArray2", "Returns 1 if inArray1 contains all items of inArray2.");
}

ENode_Func_Array_Contains::ENode_Func_Array_Contains(ENode_Func_Array_Contains const& other)
    : Cloneable(other) {}

long long ENode_Func_Array_Contains::llong_val(RecID id) {
    mIsNull = true;
    // The arrays have a store each, because GetArray keeps one argument's array per store. When
    // the first is NULL the second isn't read.
    smart_ptr<ENode_Array> a = GetArray(*Arg(1), mArray1, id);
    if (!a) return 0;
    smart_ptr<ENode_Array> b = GetArray(*Arg(2), mArray2, id);
    if (!b) return 0;
    mIsNull = false;
    std::uint32_t countA = a->get_ArrayItemsCount(), countB = b->get_ArrayItemsCount();
    // The counts include duplicates: [1] against [1, 1] gives 0 here, before any item is compared.
    if (countA == 0 || countB == 0 || countB > countA) return 0;
    std::uint32_t type = a->get_ArrayResultType();
    for (std::uint32_t j = 1; j <= countB; ++j) {
        smart_ptr<I_ENode> item = b->get_ItemAt(j);
        // A missing item counts as not contained, whereas ARRAY_OVERLAP passes over one.
        if (!item) return 0;
        int found = Find(*a, *item, id, type);
        if (found < 0) {
            // mIsNull was cleared once both arrays were read, so it has to be set again for items
            // that can't be compared.
            mIsNull = true;
            return 0;
        }
        if (found == 0) return 0;
    }
    return 1;
}

ENode_Func_Array_Overlap::ENode_Func_Array_Overlap() {
    put_Name("array_overlap");
    put_ArgLimits(2, 2);
    put_Descriptions("inArray1, inArray2", "Returns 1 if inArray1 contains any items of inArray2.");
}

ENode_Func_Array_Overlap::ENode_Func_Array_Overlap(ENode_Func_Array_Overlap const& other) : Cloneable(other) {}

long long ENode_Func_Array_Overlap::llong_val(RecID id) {
    mIsNull = true;
    smart_ptr<ENode_Array> first = GetArray(*Arg(1), mArray1, id);
    if (!first) return 0;
    smart_ptr<ENode_Array> second = GetArray(*Arg(2), mArray2, id);
    if (!second) return 0;
    mIsNull = false;
    if (first->get_ArrayItemsCount() == 0 || second->get_ArrayItemsCount() == 0) return 0;
    bool firstLonger = first->get_ArrayItemsCount() > second->get_ArrayItemsCount();
    // The longer array is the one searched, and its type rules the comparison. With equal lengths
    // firstLonger is false, so a is the second array. The references stay valid because first and
    // second hold both arrays until the return.
    ENode_Array& a = firstLonger ? *first : *second;
    ENode_Array& b = firstLonger ? *second : *first;
    std::uint32_t type = a.get_ArrayResultType();
    for (std::uint32_t j = 1; j <= b.get_ArrayItemsCount(); ++j) {
        smart_ptr<I_ENode> item = b.get_ItemAt(j);
        if (!item) continue;
        int found = Find(a, *item, id, type);
        if (found < 0) {
            mIsNull = true;
            return 0;
        }
        if (found > 0) return 1;
    }
    return 0;
}

}  // namespace orx
