// What the array functions share: reading array and index arguments (a
// constant one once, kept for the life of the node), the value match of
// the search functions, the item comparison of array_contains and
// array_overlap, the element node a[i], and ENode_Func_Array, the base of
// every function whose value is an array.
//
// Items of an array are expressions: each is read for the record being
// evaluated, so an array built from an argument expression follows that
// expression from record to record. The functions never raise an error
// while evaluating: a missing or NULL array, an index of 0 or past the
// last item, and items that cannot be compared give NULL.
#pragma once

#include "expressions/cloneable.h"
#include <cstdint>

#include "expressions/enode_array.h"
#include "expressions/functions/enode_func.h"

namespace orx {

// The family of the array functions (listed with an empty category).
inline constexpr std::uint32_t kFamilyArray = 15;

// The array that the node yields for the record, or null (also for a NULL
// array). A constant node is read once into `stored`.
smart_ptr<ENode_Array> GetArray(I_ENode& node, smart_ptr<ENode_Array>& stored, RecID id);
// The low 32 bits of the node's integer for the record, unsigned (a
// negative index lies past any count). A constant node is read once into
// `stored` (a constant 0 is read again at each use).
std::uint32_t GetIndex(I_ENode& node, std::uint32_t& stored, RecID id);

// Whether an item matches the searched value for the record: the same
// result type, and either NULL as that type or the same text. A text that
// is NULL for the record matches only another NULL.
bool ItemMatches(I_ENode& item, I_ENode& value, RecID id);

// The comparison of two items in the comparison type: 0 equal, 1 and 2
// unequal (less, greater), 4 when the type cannot be compared (NULL, date,
// time, pointer, array, mixed). Two NULL items are equal.
int CompareItems(I_ENode& a, I_ENode& b, RecID id, std::uint32_t type);

// The items' texts for the record joined by separator; a NULL item reads
// as nullText, or is left out with its separator when nullText is empty
// (null nullText: "NULL"). At most limit units (-1: all).
String JoinItems(ENode_Array const& array, RecID id, String const& separator, String const* nullText, int limit);

// a[i]: the item at position i (from 1) of the array for the record.
class ENode_Array_Element : public Cloneable<ENode_Array_Element, ENode_Func> {
public:
    ENode_Array_Element();
    ENode_Array_Element(smart_ptr<I_ENode> array, smart_ptr<I_ENode> index);
    // A copy stores nothing until it is used.
    ENode_Array_Element(ENode_Array_Element const& other);

    // The element type of the array expression.
    std::uint32_t SetFuncResultType() override;
    std::uint32_t get_Family() const override { return kFamilyArray; }
    std::uint32_t get_ArrayResultType() const override;
    std::uint32_t get_ArrayItemsCount() const override;
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    smart_ptr<I_ENode> array_val(RecID id) override;
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override { return mLengthType = 2; }

private:
    // The addressed item for the record, or null.
    smart_ptr<I_ENode> GetArrayItem(RecID id);

    smart_ptr<ENode_Array> mArray;
    std::uint32_t mIndex = 0;
};

// The base of the functions whose value is an array: its text is the
// array's items joined by ",", a NULL item written "NULL", the same in
// both getters.
class ENode_Func_Array : public ENode_Func {
public:
    using ENode_Func::ENode_Func;
    ENode_Func_Array(ENode_Func_Array const& other) = default;

    std::uint32_t SetFuncResultType() override { return mResultType = kArray; }
    std::uint32_t get_Family() const override { return kFamilyArray; }
    std::uint32_t setup_length_type() override { return mLengthType = 2; }
    std::uint32_t get_ArrayType() const override;
    std::uint32_t get_ArrayResultType() const override;
    std::uint32_t get_ArrayItemsCount() const override;
    // The first argument's array; NULL when it has none.
    smart_ptr<I_ENode> array_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t define_length(RecID id) override;
};

}  // namespace orx
