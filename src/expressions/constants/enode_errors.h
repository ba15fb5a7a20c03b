// The constants of an SQL connection's last error: the error number and
// the texts (message, statement) are answered once; a read leaves 0 or an
// empty text behind, so each error is reported once. ENode_Exception holds
// the exception itself.
#pragma once

#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "zshared/errors/exception.h"

namespace orx {

class ENode_Error_Int : public ENode_Int {
public:
    explicit ENode_Error_Int(unsigned int code) : ENode_Int(static_cast<long long>(code)) {}
    ENode_Error_Int(ENode_Error_Int const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Error_Int(*this)); }

    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;

private:
    void Reset();
};

class ENode_ErrorStr : public ENode_Str {
public:
    explicit ENode_ErrorStr(String const& text) : ENode_Str(text) {}
    ENode_ErrorStr(ENode_ErrorStr const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_ErrorStr(*this)); }

    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    // None: the text is set by whatever fails while an expression runs.
    std::uint32_t get_TextBound() override { return kNoTextBound; }

private:
    void Reset() { put_Text(String()); }
};

// An exception as a value (result type POINTER).
class ENode_Exception : public ENode_Const {
public:
    explicit ENode_Exception(xException const& exception);
    ENode_Exception(ENode_Exception const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Exception(*this)); }

    std::uint32_t get_ResultType() const override { return kPointer; }
    // The address of the held exception; 0 while the node is NULL.
    long long llong_val(RecID) override;
    // Takes the exception another exception constant holds. Any other node
    // is refused with the internal error 0x99000: a number is never taken
    // for the address of an exception.
    void Assign(smart_ptr<I_ENode> other) override;

    xException const& get_Exception() const { return mException; }

private:
    xException mException;
};

}  // namespace orx
