// ENode_Storage: a node whose values are stored, not computed: one unsigned
// 32-bit number per row of a result table, answered for row n (the
// recursive query's pseudo columns are such numbers). It is read with the
// row's number, or positioned on the row (Set_JoinPosition) and read with 0.
// A row of 0 or past the numbers reads NULL.
//
// Ownership: the numbers are shared with the maker and with copies, never
// changed. Threading: see i_enode.h.
#pragma once

#include "expressions/enode.h"
#include "zshared/containers/array_set.h"

namespace orx {

class ENode_Storage : public ENode {
public:
    explicit ENode_Storage(smart_ptr<ArraySet> values);
    ENode_Storage(ENode_Storage const& other);

    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Storage(*this)); }
    void Dump(I_OStream& stream) override;

    bool is_const() const override { return false; }
    void Set_JoinPosition(std::uint32_t row) override { mPosition = row; }
    // The stored number of the row (0: the current position) as the same 32 bits.
    int long_val(RecID id) override;
    long long llong_val(RecID id) override { return long_val(id); }
    double double_val(RecID id) override { return static_cast<double>(long_val(id)); }
    using ENode::str_val;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    // A nullable unsigned 32-bit value of the current position.
    smart_ptr<I_Value> toValue() override;
    // Room for the text of any signed 32-bit number (the stored numbers
    // read as such), so the String form never cuts one.
    std::uint32_t define_length(RecID) override { return 11; }

    std::uint32_t get_Position() const { return mPosition; }

private:
    bool HasRow() const { return mPosition != 0 && mValues && mValues->get_Count() >= mPosition; }

    smart_ptr<ArraySet> mValues;
    std::uint32_t mPosition = 0;
    String mText;
};

}  // namespace orx
