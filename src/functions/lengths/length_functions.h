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

#include "expressions/cloneable.h"
#include "expressions/functions/enode_func_typed.h"
#include "zshared/codecs/murmur_hash.h"

namespace orx {

class ENode_Func_Length : public Cloneable<ENode_Func_Length, ENode_Func_Int> {
public:
    ENode_Func_Length();
    explicit ENode_Func_Length(smart_ptr<I_ENode> operand);
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    long long llong_val(RecID id) override;

private:
    void Init();
};

class ENode_Func_OctetLength : public Cloneable<ENode_Func_OctetLength, ENode_Func_Int> {
public:
    explicit ENode_Func_OctetLength(smart_ptr<I_ENode> operand);
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    long long llong_val(RecID id) override;
};

class ENode_Func_BitLength : public Cloneable<ENode_Func_BitLength, ENode_Func_Int> {
public:
    explicit ENode_Func_BitLength(smart_ptr<I_ENode> operand);
    std::uint32_t get_Family() const override { return kFamilyBitwise; }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    long long llong_val(RecID id) override;
};

class ENode_Func_Size : public Cloneable<ENode_Func_Size, ENode_Func_Int> {
public:
    ENode_Func_Size();
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    long long llong_val(RecID id) override;
};

class ENode_Func_BinaryLength : public Cloneable<ENode_Func_BinaryLength, ENode_Func_Int> {
public:
    ENode_Func_BinaryLength();
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    long long llong_val(RecID id) override;
};

// The same text gives the same hash on every record and in every run.
class ENode_Func_MurMurHash : public Cloneable<ENode_Func_MurMurHash, ENode_Func_Int> {
public:
    ENode_Func_MurMurHash();
    // The copy hashes with an object of its own.
    ENode_Func_MurMurHash(ENode_Func_MurMurHash const& other) : Cloneable(other) {}
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    long long llong_val(RecID id) override;

private:
    MurMurHash mHash;
};

}  // namespace orx
