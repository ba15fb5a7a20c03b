// The array functions that make a changed copy of an array: ARRAY_APPEND,
// ARRAY_CONCAT, ARRAY_PREPEND, ARRAY_REMOVE, ARRAY_REPLACE, ARRAY_SET and
// ARRAY_FILL, and ARRAY_TO_STRING, which joins an array's items into a text.
//
// A copy is a new array over a new item list: the items taken from an input
// array are the same item nodes, and the items a function adds are its
// argument expressions themselves, read whenever the result's items are
// read. So the inputs never change. A missing or NULL input array gives
// NULL; a result that only constant inputs decide is made once per node.
#pragma once

#include "expressions/cloneable.h"
#include "functions/arrays/enode_func_array.h"
#include "functions/strings/enode_func_string.h"

namespace orx {

// The frame the building functions share: the input arrays read (and kept
// when constant), the result kept when every input is constant.
class ENode_Func_Array_Builder : public ENode_Func_Array {
public:
    smart_ptr<I_ENode> array_val(RecID id) override;

protected:
    ENode_Func_Array_Builder() = default;
    // A copy stores nothing until it is used.
    ENode_Func_Array_Builder(ENode_Func_Array_Builder const& other) : ENode_Func_Array(other) {}
    // The argument positions (from 1) that hold arrays.
    virtual std::uint32_t FirstArrayArg() const { return 1; }
    virtual bool HasSecondArrayArg() const { return false; }
    // The result from the inputs (b null unless HasSecondArrayArg); null
    // gives NULL.
    virtual smart_ptr<ENode_Array> Build(RecID id, ENode_Array& a, ENode_Array* b) = 0;

private:
    smart_ptr<ENode_Array> mInput1, mInput2, mResult;
};

class ENode_Func_Array_Append : public Cloneable<ENode_Func_Array_Append, ENode_Func_Array_Builder> {
public:
    ENode_Func_Array_Append();
    std::uint32_t get_ArrayItemsCount() const override;

protected:
    smart_ptr<ENode_Array> Build(RecID id, ENode_Array& a, ENode_Array* b) override;
};

class ENode_Func_Array_Concat : public Cloneable<ENode_Func_Array_Concat, ENode_Func_Array_Builder> {
public:
    ENode_Func_Array_Concat();
    std::uint32_t get_ArrayItemsCount() const override;

protected:
    bool HasSecondArrayArg() const override { return true; }
    smart_ptr<ENode_Array> Build(RecID id, ENode_Array& a, ENode_Array* b) override;
};

// ARRAY_PREPEND(inValue, inArray): its type is the array's.
class ENode_Func_Array_Prepend : public Cloneable<ENode_Func_Array_Prepend, ENode_Func_Array_Builder> {
public:
    ENode_Func_Array_Prepend();
    std::uint32_t get_ArrayType() const override;
    std::uint32_t get_ArrayResultType() const override;
    std::uint32_t get_ArrayItemsCount() const override;

protected:
    std::uint32_t FirstArrayArg() const override { return 2; }
    smart_ptr<ENode_Array> Build(RecID id, ENode_Array& a, ENode_Array* b) override;
};

// ARRAY_REMOVE(inArray, inValue): without every item that matches inValue.
class ENode_Func_Array_Remove : public Cloneable<ENode_Func_Array_Remove, ENode_Func_Array_Builder> {
public:
    ENode_Func_Array_Remove();

protected:
    smart_ptr<ENode_Array> Build(RecID id, ENode_Array& a, ENode_Array* b) override;
};

// ARRAY_REPLACE(inArray, inValue, inNewValue): every matching item becomes
// inNewValue.
class ENode_Func_Array_Replace : public Cloneable<ENode_Func_Array_Replace, ENode_Func_Array_Builder> {
public:
    ENode_Func_Array_Replace();

protected:
    smart_ptr<ENode_Array> Build(RecID id, ENode_Array& a, ENode_Array* b) override;
};

// ARRAY_SET(inArray, inIndex, inNewValue): the item at inIndex becomes the
// inNewValue expression; an index of 0 or past the last item gives NULL.
class ENode_Func_Array_Set : public Cloneable<ENode_Func_Array_Set, ENode_Func_Array_Builder> {
public:
    ENode_Func_Array_Set();
    // A copy stores nothing until it is used.
    ENode_Func_Array_Set(ENode_Func_Array_Set const& other) : Cloneable(other) {}

protected:
    smart_ptr<ENode_Array> Build(RecID id, ENode_Array& a, ENode_Array* b) override;

private:
    std::uint32_t mIndex = 0;
};

// ARRAY_FILL(inArray, inValue): every item becomes inValue.
class ENode_Func_Array_Fill : public Cloneable<ENode_Func_Array_Fill, ENode_Func_Array_Builder> {
public:
    ENode_Func_Array_Fill();

protected:
    smart_ptr<ENode_Array> Build(RecID id, ENode_Array& a, ENode_Array* b) override;
};

// ARRAY_TO_STRING(inArray, inDelimiter [, inNullString]): the items' texts
// joined by inDelimiter. A NULL item is left out (with its delimiter) when
// the null text is empty (two arguments, or a constant NULL third one),
// written as the null text otherwise, and as "NULL" when a third argument
// read for the record is NULL. A NULL array or delimiter gives NULL.
class ENode_Func_Array_To_String : public Cloneable<ENode_Func_Array_To_String, ENode_Func_StringBuilt> {
public:
    ENode_Func_Array_To_String();
    // A copy reads its delimiter and null text per record until prepared.
    ENode_Func_Array_To_String(ENode_Func_Array_To_String const& other) : Cloneable(other) {}
    std::uint32_t get_Family() const override { return kFamilyArray; }
    std::uint32_t setup_length_type() override { return mLengthType = 2; }
    std::uint32_t define_length(RecID id) override;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

protected:
    bool Build(RecID id, std::int64_t room, String& out) override;

private:
    smart_ptr<ENode_Array> mArray;
    String mDelimiter;
    bool mDelimiterConst = false;
    bool mDelimiterNull = false;
    String mNullText;
    bool mNullTextConst = false;
};

}  // namespace orx
