// The integer functions that measure or hash a value: LENGTH (and the
// CHAR_LENGTH operator) counts the UTF-16 units of the value's text,
// OCTET_LENGTH and BIT_LENGTH the bytes and bits of its UTF-8 form,
// VALUE_SIZE the bytes a field's value takes for the record, BINARY_LENGTH
// the bytes of the value (a number or date by its type, a text or BLOB by
// its data), MURMURHASH the 32-bit hash of the text's 8-bit form.
//
// NULL in, NULL out; VALUE_SIZE over anything but a field is NULL.
// Threading: see expressions/i_enode.h.
#pragma once

#include "expressions/enode_func_typed.h"
#include "zshared/codecs/murmur_hash.h"

namespace orx {

class ENode_Func_Length : public ENode_Func_Int {
public:
    ENode_Func_Length();
    explicit ENode_Func_Length(smart_ptr<I_ENode> operand);
    ENode_Func_Length(ENode_Func_Length const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Length(*this)); }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    long long llong_val(RecID id) override;

private:
    void Init();
};

class ENode_Func_OctetLength : public ENode_Func_Int {
public:
    explicit ENode_Func_OctetLength(smart_ptr<I_ENode> operand);
    ENode_Func_OctetLength(ENode_Func_OctetLength const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_OctetLength(*this)); }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    long long llong_val(RecID id) override;
};

class ENode_Func_BitLength : public ENode_Func_Int {
public:
    explicit ENode_Func_BitLength(smart_ptr<I_ENode> operand);
    ENode_Func_BitLength(ENode_Func_BitLength const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_BitLength(*this)); }
    std::uint32_t get_Family() const override { return kFamilyBitwise; }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    long long llong_val(RecID id) override;
};

class ENode_Func_Size : public ENode_Func_Int {
public:
    ENode_Func_Size();
    ENode_Func_Size(ENode_Func_Size const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Size(*this)); }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    long long llong_val(RecID id) override;
};

class ENode_Func_BinaryLength : public ENode_Func_Int {
public:
    ENode_Func_BinaryLength();
    ENode_Func_BinaryLength(ENode_Func_BinaryLength const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_BinaryLength(*this)); }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    long long llong_val(RecID id) override;
};

// The same text gives the same hash on every record and in every run.
class ENode_Func_MurMurHash : public ENode_Func_Int {
public:
    ENode_Func_MurMurHash();
    // The copy hashes with an object of its own.
    ENode_Func_MurMurHash(ENode_Func_MurMurHash const& other) : ENode_Func_Int(other) {}
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_MurMurHash(*this)); }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    long long llong_val(RecID id) override;

private:
    MurMurHash mHash;
};

}  // namespace orx
