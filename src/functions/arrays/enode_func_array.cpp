// Array arguments, item matching and comparison, a[i], and the base of the
// array-valued functions.
#include "functions/arrays/enode_func_array.h"

#include <algorithm>

#include "expressions/node_builders.h"
#include "functions/strings/arg_text.h"
#include "functions/strings/text_limits.h"

namespace orx {

// ---- arguments ---------------------------------------------------------------------

namespace {

// A null pointer or a node of another class gives null. Here and below a second smart_ptr is made
// from a raw pointer, which needs the reference count to live in the node itself.
smart_ptr<ENode_Array> AsArray(smart_ptr<I_ENode> const& value) {
    return smart_ptr<ENode_Array>(dynamic_cast<ENode_Array*>(value.get()));
}

// The pointer is tested first because the last test reads through it. Callers call array_val
// before this, so node.is_null() speaks of the read just made.
bool IsNullArray(I_ENode& node, ENode_Array* array) { return !array || node.is_null() || array->is_null(); }

}  // namespace

// Reads an argument's array, and for a constant argument only until one is found. A constant that
// gives NULL leaves stored empty and is read again on the next call. stored must belong to this
// one argument, as it is returned without another look at node.
smart_ptr<ENode_Array> GetArray(I_ENode& node, smart_ptr<ENode_Array>& stored, RecID id) {
    if (node.is_const()) {
        if (!stored) {
            smart_ptr<ENode_Array> a = AsArray(node.array_val(id));
            if (IsNullArray(node, a.get())) return nullptr;
            stored = a;
        }
        return stored;
    }
    smart_ptr<ENode_Array> a = AsArray(node.array_val(id));
    return IsNullArray(node, a.get()) ? nullptr : a;
}

// 0 means both "nothing stored" and an index that no item has, so a constant 0 is read again each
// time and still gives 0. A negative value wraps: -1 becomes 4294967295, which GetArrayItem
// refuses as past the last item of any shorter array.
std::uint32_t GetIndex(I_ENode& node, std::uint32_t& stored, RecID id) {
    if (node.is_const()) {
        if (stored == 0) stored = static_cast<std::uint32_t>(static_cast<unsigned long long>(node.llong_val(id)));
        return stored;
    }
    return static_cast<std::uint32_t>(static_cast<unsigned long long>(node.llong_val(id)));
}

// Types must be the same before any text is read; then the whole texts are compared code unit by
// code unit, so "a" doesn't match "A". Two values that read as NULL match each other, and NULL
// never matches a text.
bool ItemMatches(I_ENode& item, I_ENode& value, RecID id) {
    if (item.get_ResultType() != value.get_ResultType()) return false;
    if (item.get_ResultType() == I_ENode::kNull) return true;
    ArgText a, b;
    bool aNull = !a.ReadWhole(item, id);
    bool bNull = !b.ReadWhole(value, id);
    if (aNull || bNull) return aNull && bNull;
    return std::u16string_view(a.data(), static_cast<std::size_t>(a.size())) ==
           std::u16string_view(b.data(), static_cast<std::size_t>(b.size()));
}

namespace {

// Gives 1 when a comes first, 2 when b does and 0 when neither does, the same codes that
// CompareItems returns.
template <class T>
int Order(T a, T b) {
    return a < b ? 1 : (b < a ? 2 : 0);
}

}  // namespace

// The caller's type decides how both items are read, not the items' own types: under kDouble an
// INT 5 equals a DOUBLE 5.0, which ItemMatches would refuse. NULL comes before any value and
// equals another NULL, so NULL against 3 gives 1. A type outside the switch gives 4 before either
// item is read.
int CompareItems(I_ENode& a, I_ENode& b, RecID id, std::uint32_t type) {
    switch (type) {
        case I_ENode::kInt:
        case I_ENode::kDateTime:
        case I_ENode::kEnum: break;
        case I_ENode::kDouble:
        case I_ENode::kMoney: break;
        case I_ENode::kString: break;
        default: return 4;
    }
    if (type == I_ENode::kString) {
        // Texts read into inline rooms: a comparison allocates nothing for
        // short items.
        ArgText x, y;
        bool xNull = !x.ReadWhole(a, id);
        bool yNull = !y.ReadWhole(b, id);
        if (xNull || yNull) return xNull && yNull ? 0 : (xNull ? 1 : 2);
        std::u16string_view u(x.data(), static_cast<std::size_t>(x.size()));
        std::u16string_view v(y.data(), static_cast<std::size_t>(y.size()));
        return Order(u, v);
    }
    if (type == I_ENode::kDouble || type == I_ENode::kMoney) {
        double x = a.double_val(id);
        // Asked before b is read, since a node's NULL state belongs to its latest read and both
        // items may lead to the same node.
        bool xNull = a.is_null();
        double y = b.double_val(id);
        bool yNull = b.is_null();
        if (xNull || yNull) return xNull && yNull ? 0 : (xNull ? 1 : 2);
        return Order(x, y);
    }
    // Integers, date-times and enums arrive here and are compared as 64-bit integers.
    long long x = a.llong_val(id);
    bool xNull = a.is_null();
    long long y = b.llong_val(id);
    bool yNull = b.is_null();
    if (xNull || yNull) return xNull && yNull ? 0 : (xNull ? 1 : 2);
    return Order(x, y);
}

// For the items 1, NULL, 3 and the separator ",", a null nullText gives "1,NULL,3", an empty one
// "1,3", and "x" gives "1,x,3". A negative limit means the whole text.
String JoinItems(ENode_Array const& array, RecID id, String const& separator, String const* nullText, int limit) {
    String result;
    bool first = true;
    for (std::uint32_t i = 1; i <= array.get_ArrayItemsCount(); ++i) {
        smart_ptr<I_ENode> item = array.get_ItemAt(i);
        std::unique_ptr<String> text = item ? item->str_val(id, -1) : nullptr;
        bool isNull = !item || item->is_null() || !text;
        if (isNull && nullText && nullText->isEmpty()) continue;
        // A flag is used rather than a test for an empty result, because the first item may be an
        // empty text: "" and "b" give ",b". Skipped NULL items leave the flag set, so no separator
        // leads the text.
        if (!first) result << separator;
        first = false;
        if (isNull) result << (nullText ? *nullText : String(u"NULL"));
        else result << *text;
        // The items after the cut are never read. With the limit 4, "12" and "345" grow to
        // "12,345", which is cut to "12,3".
        if (limit >= 0 && result.length() > limit) {
            result.truncate(limit);
            return result;
        }
        // A whole text past the bound is refused rather than grown further.
        if (limit < 0) CheckTextLength(static_cast<std::uint64_t>(result.length()), "ARRAY");
    }
    return result;
}

// ---- a[i] ----------------------------------------------------------------------------

ENode_Array_Element::ENode_Array_Element() {
    put_Name("ArrayElement");
    put_ArgLimits(2, 2);
    put_Descriptions("Array, Index", "Returns the Array item by Index.");
}

ENode_Array_Element::ENode_Array_Element(smart_ptr<I_ENode> array, smart_ptr<I_ENode> index)
    : Cloneable(std::move(array), std::move(index)) {
    put_Name("ArrayElement");
    put_ArgLimits(2, 2);
    put_Descriptions("Array, Index", "Returns the Array item by Index.");
}

// mArray and mIndex are not taken from other, so the copy reads its own arguments.
ENode_Array_Element::ENode_Array_Element(ENode_Array_Element const& other) : Cloneable(other) {}

std::uint32_t ENode_Array_Element::SetFuncResultType() {
    return mResultType = get_ChildCount() >= 1 ? Arg(1)->get_ArrayResultType() : kNull;
}

std::uint32_t ENode_Array_Element::get_ArrayResultType() const {
    return get_ChildCount() >= 1 ? Arg(1)->get_ArrayResultType() : kNull;
}

std::uint32_t ENode_Array_Element::get_ArrayItemsCount() const { return 0; }

// Positions run from 1 to the item count. A NULL array, the index 0 and an index past the end all
// give null, which the value readers below turn into NULL.
smart_ptr<I_ENode> ENode_Array_Element::GetArrayItem(RecID id) {
    smart_ptr<ENode_Array> array = GetArray(*Arg(1), mArray, id);
    if (!array) return nullptr;
    std::uint32_t index = GetIndex(*Arg(2), mIndex, id);
    if (index == 0 || index > array->get_ArrayItemsCount()) return nullptr;
    return array->get_ItemAt(index);
}

int ENode_Array_Element::long_val(RecID id) { return static_cast<int>(llong_val(id)); }

long long ENode_Array_Element::llong_val(RecID id) {
    mIsNull = true;
    smart_ptr<I_ENode> item = GetArrayItem(id);
    if (!item) return 0;
    long long v = item->llong_val(id);
    // Asked after the value, because reading the item is what settles whether it is NULL.
    mIsNull = item->is_null();
    return v;
}

double ENode_Array_Element::double_val(RecID id) {
    mIsNull = true;
    smart_ptr<I_ENode> item = GetArrayItem(id);
    if (!item) return 0.0;
    double v = item->double_val(id);
    mIsNull = item->is_null();
    return v;
}

char16_t* ENode_Array_Element::str_val(RecID id, char16_t* buffer, int length) {
    mIsNull = true;
    // Without room for even the closing zero nothing is written, but the item is still read so
    // that is_null() answers correctly.
    if (!buffer || length < 1) {
        if (smart_ptr<I_ENode> item = GetArrayItem(id)) {
            (void)item->str_val(id, 0);
            mIsNull = item->is_null();
        }
        return buffer;
    }
    *buffer = 0;
    smart_ptr<I_ENode> item = GetArrayItem(id);
    if (!item) return buffer;
    char16_t* end = item->str_val(id, buffer, length);
    mIsNull = item->is_null();
    // The end has to lie within the buffer with room left for the closing zero: for a length of 4
    // it is at most buffer + 3. Any other end gives an empty text.
    if (mIsNull || !end || end < buffer || end > buffer + length - 1) {
        *buffer = 0;
        return buffer;
    }
    return end;
}

std::unique_ptr<String> ENode_Array_Element::str_val(RecID id, int limit) {
    mIsNull = true;
    smart_ptr<I_ENode> item = GetArrayItem(id);
    if (!item) return nullptr;
    std::unique_ptr<String> text = item->str_val(id, limit);
    mIsNull = item->is_null() || !text;
    if (mIsNull) return nullptr;
    return text;
}

// Gives the item's own array, which lets another element node take this one as its array argument,
// as in a[i][j].
smart_ptr<I_ENode> ENode_Array_Element::array_val(RecID id) {
    mIsNull = true;
    smart_ptr<I_ENode> item = GetArrayItem(id);
    if (!item) return nullptr;
    smart_ptr<I_ENode> a = item->array_val(id);
    mIsNull = item->is_null() || !a;
    return mIsNull ? nullptr : a;
}

std::uint32_t ENode_Array_Element::define_length(RecID id) {
    smart_ptr<I_ENode> item = GetArrayItem(id);
    return item ? item->define_length(id) : 0;
}

namespace {

// The new node shares the two argument nodes rather than copying them.
ENode* MakeElement(smart_ptr<ENode> array, smart_ptr<ENode> index) {
    return new ENode_Array_Element(smart_ptr<I_ENode>(array.get()), smart_ptr<I_ENode>(index.get()));
}

// The tree builders make a[i] through the expression engine's hook.
[[maybe_unused]] bool const sElementMakerInstalled = (put_ArrayElementMaker(&MakeElement), true);

}  // namespace

// ---- the base of array-valued functions ---------------------------------------------

std::uint32_t ENode_Func_Array::get_ArrayType() const { return get_ChildCount() >= 1 ? Arg(1)->get_ArrayType() : 0; }

// The shape and type answers come from the first argument, so a function whose array stands
// elsewhere must override them, as ARRAY_PREPEND does.
std::uint32_t ENode_Func_Array::get_ArrayResultType() const {
    return get_ChildCount() >= 1 ? Arg(1)->get_ArrayResultType() : 0;
}

std::uint32_t ENode_Func_Array::get_ArrayItemsCount() const {
    return get_ChildCount() >= 1 ? Arg(1)->get_ArrayItemsCount() : 0;
}

// By default the first argument's array is passed on unchanged. Derived functions override this,
// and the text readers below then work from their arrays.
smart_ptr<I_ENode> ENode_Func_Array::array_val(RecID id) {
    smart_ptr<I_ENode> a = Arg(1)->array_val(id);
    mIsNull = !a || Arg(1)->is_null() || a->is_null();
    return mIsNull ? nullptr : a;
}

std::unique_ptr<String> ENode_Func_Array::str_val(RecID id, int limit) {
    // The pointer that array_val returns lives until the end of this statement, and by then array
    // holds a share of its own.
    smart_ptr<ENode_Array> array(dynamic_cast<ENode_Array*>(array_val(id).get()));
    if (mIsNull || !array) {
        mIsNull = true;
        return nullptr;
    }
    // The null text is left out, so NULL items show as "NULL" and keep their place among the
    // commas.
    String text = JoinItems(*array, id, String(u","), nullptr, limit);
    mIsNull = false;
    return std::make_unique<String>(std::move(text));
}

char16_t* ENode_Func_Array::str_val(RecID id, char16_t* buffer, int length) {
    // length counts the closing zero, so 10 asks for at most 9 characters. A length of 0 or less
    // asks for 0, because a negative limit would build the whole text.
    std::unique_ptr<String> text = str_val(id, length > 0 ? length - 1 : 0);
    if (!text) return CopyTextToBuffer(nullptr, 0, buffer, length);
    return CopyTextToBuffer(text->c_str(), static_cast<std::uint32_t>(text->length()), buffer, length);
}

std::uint32_t ENode_Func_Array::define_length(RecID id) {
    // The length is found by building the whole text, so it costs as much as reading it.
    std::unique_ptr<String> text = str_val(id, -1);
    return text ? SaturatedLength(static_cast<std::uint64_t>(text->length())) : 0;
}

}  // namespace orx
