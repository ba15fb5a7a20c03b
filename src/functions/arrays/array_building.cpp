// ARRAY_APPEND, ARRAY_CONCAT, ARRAY_PREPEND, ARRAY_REMOVE, ARRAY_REPLACE,
// ARRAY_SET, ARRAY_FILL and ARRAY_TO_STRING.
#include "functions/arrays/array_building.h"

#include "expressions/functions/func_factory.h"

namespace orx {
namespace {

smart_ptr<ENode_Array> NewArray() {
    return smart_ptr<ENode_Array>(new ENode_Array(smart_ptr<ArgumentList>(new ArgumentList(10, kOwnItems))));
}

// A new array over a new list of the same items.
smart_ptr<ENode_Array> CopyOf(ENode_Array& a) { return smart_ptr<ENode_Array>(a.SmartClone()); }

// Array items are expression nodes: an argument goes into an array as its node, not as a value
// computed at that moment.
smart_ptr<I_ENode> Expr(I_ENode* node) { return smart_ptr<I_ENode>(node); }

}  // namespace

// ---- the frame -------------------------------------------------------------------------

smart_ptr<I_ENode> ENode_Func_Array_Builder::array_val(RecID id) {
    // Set first, so that each return of nullptr below leaves the node marked as NULL.
    mIsNull = true;
    // Filled below only for a constant call; the same array is then handed out for any record.
    if (mResult) {
        mIsNull = false;
        return smart_ptr<I_ENode>(mResult.get());
    }
    smart_ptr<ENode_Array> a = GetArray(*Arg(FirstArrayArg()), mInput1, id);
    if (!a) return nullptr;
    smart_ptr<ENode_Array> b;
    // The second array is always argument 2. If either array is NULL, so is the result, and Build
    // is not called.
    if (HasSecondArrayArg()) {
        b = GetArray(*Arg(2), mInput2, id);
        if (!b) return nullptr;
    }
    smart_ptr<ENode_Array> result = Build(id, *a, b.get());
    if (!result) return nullptr;
    mIsNull = false;
    // A result that depends on the record is built anew on each call. A constant NULL is not kept
    // either, as the returns above come first.
    if (is_const()) mResult = result;
    return smart_ptr<I_ENode>(result.get());
}

// ---- ARRAY_APPEND, ARRAY_CONCAT, ARRAY_PREPEND ---------------------------------------

ENode_Func_Array_Append::ENode_Func_Array_Append() {
    put_Name("array_append");
    put_ArgLimits(2, 2);
    put_Descriptions("inArray, inNewItem", "Appends one more item to the inArray and returns this Array.");
}

// Counted from the arguments without building the array: 3 items and the appended one give 4.
std::uint32_t ENode_Func_Array_Append::get_ArrayItemsCount() const { return Arg(1)->get_ArrayItemsCount() + 1; }

smart_ptr<ENode_Array> ENode_Func_Array_Append::Build(RecID, ENode_Array& a, ENode_Array*) {
    // The item is added to a copy, so the argument's array does not grow with each evaluation.
    smart_ptr<ENode_Array> result = CopyOf(a);
    result->AppendItem(Expr(Arg(2)));
    return result;
}

ENode_Func_Array_Concat::ENode_Func_Array_Concat() {
    put_Name("array_concat");
    put_ArgLimits(2, 2);
    put_Descriptions("inFirstArray, inSecondArray", "Concatenate two arrays and returns the resulting Array.");
}

std::uint32_t ENode_Func_Array_Concat::get_ArrayItemsCount() const {
    return Arg(1)->get_ArrayItemsCount() + Arg(2)->get_ArrayItemsCount();
}

// `b` is used without a test: this needs HasSecondArrayArg() to be true, and array_val returns
// before Build if the second array is NULL.
smart_ptr<ENode_Array> ENode_Func_Array_Concat::Build(RecID, ENode_Array& a, ENode_Array* b) {
    smart_ptr<ENode_Array> result = CopyOf(a);
    smart_ptr<ENode_Array> second = CopyOf(*b);
    result->Concatenate(second.get());
    return result;
}

ENode_Func_Array_Prepend::ENode_Func_Array_Prepend() {
    put_Name("array_prepend");
    put_ArgLimits(2, 2);
    put_Descriptions("inValue, inArray", "Append an element to the beginning of an array.");
}

// The array is the second argument here, so its type, result type and count come from Arg(2).
std::uint32_t ENode_Func_Array_Prepend::get_ArrayType() const { return Arg(2)->get_ArrayType(); }
std::uint32_t ENode_Func_Array_Prepend::get_ArrayResultType() const { return Arg(2)->get_ArrayResultType(); }
std::uint32_t ENode_Func_Array_Prepend::get_ArrayItemsCount() const { return Arg(2)->get_ArrayItemsCount() + 1; }

// Starts a new list with the value and joins a copy of the array behind it: 1 and [2, 3] give [1,
// 2, 3].
smart_ptr<ENode_Array> ENode_Func_Array_Prepend::Build(RecID, ENode_Array& a, ENode_Array*) {
    smart_ptr<ENode_Array> result = NewArray();
    result->AppendItem(Expr(Arg(1)));
    smart_ptr<ENode_Array> rest = CopyOf(a);
    result->Concatenate(rest.get());
    return result;
}

// ---- ARRAY_REMOVE, ARRAY_REPLACE, ARRAY_SET, ARRAY_FILL ------------------------------

ENode_Func_Array_Remove::ENode_Func_Array_Remove() {
    put_Name("array_remove");
    put_ArgLimits(2, 2);
    put_Descriptions("inArray, inValue", "Remove all elements equal to the given value from the array.");
}

// Collects the items that do not match: removing 2 from [1, 2, 3, 2] gives [1, 3]. If all match,
// the result is an array of no items, not NULL.
smart_ptr<ENode_Array> ENode_Func_Array_Remove::Build(RecID id, ENode_Array& a, ENode_Array*) {
    smart_ptr<ENode_Array> result = NewArray();
    for (std::uint32_t i = 1; i <= a.get_ArrayItemsCount(); ++i) {
        smart_ptr<I_ENode> item = a.get_ItemAt(i);
        if (item && !ItemMatches(*item, *Arg(2), id)) result->AppendItem(item);
    }
    return result;
}

ENode_Func_Array_Replace::ENode_Func_Array_Replace() {
    put_Name("array_replace");
    put_ArgLimits(3, 3);
    put_Descriptions("inArray, inValue, inNewValue",
                     "Replace each array element equal to the given value with a new value.");
}

smart_ptr<ENode_Array> ENode_Func_Array_Replace::Build(RecID id, ENode_Array& a, ENode_Array*) {
    smart_ptr<ENode_Array> result = CopyOf(a);
    for (std::uint32_t i = 1; i <= result->get_ArrayItemsCount(); ++i) {
        smart_ptr<I_ENode> item = result->get_ItemAt(i);
        // The loop moves on after replacing, so a new item is not compared again: replacing 1 by 2
        // in [1, 2, 1] gives [2, 2, 2].
        if (item && ItemMatches(*item, *Arg(2), id)) result->ReplaceItemAt(Expr(Arg(3)), i, false);
    }
    return result;
}

ENode_Func_Array_Set::ENode_Func_Array_Set() {
    put_Name("array_set");
    put_ArgLimits(3, 3);
    put_Descriptions("inArray, inIndex, inNewValue", "Set array inIndex's element to the given new value.");
}

smart_ptr<ENode_Array> ENode_Func_Array_Set::Build(RecID id, ENode_Array& a, ENode_Array*) {
    std::uint32_t index = GetIndex(*Arg(2), mIndex, id);
    // Positions run from 1, so an array of 3 items takes 1 to 3. Other positions give NULL; the
    // array is not extended.
    if (index == 0 || index > a.get_ArrayItemsCount()) return nullptr;
    smart_ptr<ENode_Array> result = CopyOf(a);
    result->ReplaceItemAt(Expr(Arg(3)), index, false);
    return result;
}

ENode_Func_Array_Fill::ENode_Func_Array_Fill() {
    put_Name("array_fill");
    put_ArgLimits(2, 2);
    put_Descriptions("inArray, inValue", "Fills inArray with supplied value.");
}

// The old items serve only as a count: filling [1, 2, 3] with 0 gives [0, 0, 0], each place
// holding the same argument node.
smart_ptr<ENode_Array> ENode_Func_Array_Fill::Build(RecID, ENode_Array& a, ENode_Array*) {
    smart_ptr<ENode_Array> result = NewArray();
    for (std::uint32_t i = 1; i <= a.get_ArrayItemsCount(); ++i) result->AppendItem(Expr(Arg(2)));
    return result;
}

// ---- ARRAY_TO_STRING -------------------------------------------------------------------

ENode_Func_Array_To_String::ENode_Func_Array_To_String() {
    put_Name("array_to_string");
    put_ArgLimits(2, 3);
    put_Descriptions("inArray, inDelimiter, inNullString",
                     "concatenates array elements using supplied delimiter and optional null string.");
}

// Evaluates a constant delimiter and null text once, with record 0, so that Build need not do it
// for each record.
smart_ptr<I_ENode> ENode_Func_Array_To_String::Preprocess(Environment* env) {
    smart_ptr<I_ENode> replaced = ENode_Func_StringBuilt::Preprocess(env);
    mDelimiterConst = Arg(2)->is_const();
    if (mDelimiterConst) {
        std::unique_ptr<String> d = Arg(2)->str_val(0, -1);
        // The null state belongs to the latest evaluation, so it is asked after str_val; Build
        // keeps the same order.
        mDelimiterNull = Arg(2)->is_null() || !d;
        mDelimiter = d ? *d : String();
    }
    mNullText = String();
    mNullTextConst = get_ChildCount() < 3 || Arg(3)->is_const();
    if (get_ChildCount() >= 3 && mNullTextConst) {
        std::unique_ptr<String> n = Arg(3)->str_val(0, -1);
        if (!Arg(3)->is_null() && n) mNullText = *n;
    }
    return replaced;
}

// Returns false for a NULL result, which comes from a NULL array or a NULL delimiter. A NULL third
// argument does not make the result NULL.
bool ENode_Func_Array_To_String::Build(RecID id, std::int64_t room, String& out) {
    smart_ptr<ENode_Array> array = GetArray(*Arg(1), mArray, id);
    if (!array) return false;
    String delimiter = mDelimiter;
    if (!mDelimiterConst) {
        std::unique_ptr<String> d = Arg(2)->str_val(id, -1);
        if (Arg(2)->is_null() || !d) return false;
        delimiter = *d;
    } else if (mDelimiterNull) {
        return false;
    }
    String nullText = mNullText;
    bool hasNullText = true;
    if (!mNullTextConst) {
        std::unique_ptr<String> n = Arg(3)->str_val(id, -1);
        hasNullText = !Arg(3)->is_null() && n;
        if (hasNullText) nullText = *n;
    }
    // -1 stands for no limit; a room below kUnbounded, say 20, is passed on as it is.
    int limit = room >= kUnbounded ? -1 : static_cast<int>(room);
    out = JoinItems(*array, id, delimiter, hasNullText ? &nullText : nullptr, limit);
    return true;
}

// Builds the whole text without a limit just to measure it, so it costs as much as a full
// evaluation; a NULL counts as 0.
std::uint32_t ENode_Func_Array_To_String::define_length(RecID id) {
    std::unique_ptr<String> text = str_val(id, -1);
    return text ? SaturatedLength(static_cast<std::uint64_t>(text->length())) : 0;
}

}  // namespace orx
