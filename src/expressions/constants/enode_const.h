// ENode_Const: the base of every constant node, a node whose value does not
// depend on the record (literals, folded values, the typed holders of
// variables and parameters, the SQL layer's bound parameters). Constants
// ignore the record id every accessor takes. ENode_Null is the NULL literal.
//
// Rules every constant follows: the text into a caller's buffer is at most
// length - 1 units and a zero (CopyTextToBuffer); the String form is cut to
// the limit when it is not negative; Assign takes over another node's
// current value (NULL included); a copy keeps the value but builds its own
// kept text. Evaluating a constant writes to it (kept text, null flag), so
// one thread evaluates a node at a time.
#pragma once

#include "expressions/enode.h"

namespace orx {

class ENode_Const : public ENode {
public:
    bool is_const() const override { return true; }
    // A variant holding the constant's toValue (the value itself when it is
    // a variant).
    smart_ptr<I_ValueVariant> variant_val(RecID id) override;
    void Dump(I_OStream& stream) override { DumpSelf(stream); }
    virtual void DumpSelf(I_OStream&) {}

protected:
    explicit ENode_Const(std::uint32_t nodeType) : ENode(nodeType) {}
    ENode_Const(ENode_Const const&) = default;
};

class ENode_Null : public ENode_Const {
public:
    ENode_Null();
    ENode_Null(ENode_Null const&) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Null(*this)); }

    std::uint32_t get_FuncType() const override { return 5; }
    int long_val(RecID) override;
    long long llong_val(RecID) override;
    double double_val(RecID) override;
    char16_t* str_val(RecID, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID, int) override;
    // A nullable long value (type 8) set NULL.
    smart_ptr<I_Value> toValue() override;
    void DumpSelf(I_OStream& stream) override;
};

// Wraps a value into a new variant, or answers the variant a value is.
smart_ptr<I_ValueVariant> MakeVariantOf(smart_ptr<I_Value> value);

}  // namespace orx
