// The error constants.
#include "expressions/constants/enode_errors.h"

#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"

namespace orx {

// The number and its kept text go together; otherwise a later text read could still show the old
// error.
void ENode_Error_Int::Reset() {
    mValue = 0;
    DropText();
}

// Any read in any form uses the error up: with code 40, long_val answers 40 and a following
// str_val writes "0". The value must be fetched before Reset.
int ENode_Error_Int::long_val(RecID id) {
    int v = ENode_Int::long_val(id);
    Reset();
    return v;
}

long long ENode_Error_Int::llong_val(RecID id) {
    long long v = ENode_Int::llong_val(id);
    Reset();
    return v;
}

double ENode_Error_Int::double_val(RecID id) {
    double v = ENode_Int::double_val(id);
    Reset();
    return v;
}

char16_t* ENode_Error_Int::str_val(RecID id, char16_t* buffer, int length) {
    // The text is already in the caller's buffer when Reset runs, so the returned end stays valid.
    char16_t* end = ENode_Int::str_val(id, buffer, length);
    Reset();
    return end;
}

std::unique_ptr<String> ENode_Error_Int::str_val(RecID id, int limit) {
    std::unique_ptr<String> text = ENode_Int::str_val(id, limit);
    Reset();
    return text;
}

// A numeric read uses up the text as well, even though it answers only a number.
int ENode_ErrorStr::long_val(RecID id) {
    int v = ENode_Str::long_val(id);
    Reset();
    return v;
}

long long ENode_ErrorStr::llong_val(RecID id) {
    long long v = ENode_Str::llong_val(id);
    Reset();
    return v;
}

double ENode_ErrorStr::double_val(RecID id) {
    double v = ENode_Str::double_val(id);
    Reset();
    return v;
}

char16_t* ENode_ErrorStr::str_val(RecID id, char16_t* buffer, int length) {
    char16_t* end = ENode_Str::str_val(id, buffer, length);
    Reset();
    return end;
}

std::unique_ptr<String> ENode_ErrorStr::str_val(RecID id, int limit) {
    std::unique_ptr<String> text = ENode_Str::str_val(id, limit);
    Reset();
    return text;
}

ENode_Exception::ENode_Exception(xException const& exception) : ENode_Const(kNodeNone), mException(exception) {
    mResultType = kPointer;
}

long long ENode_Exception::llong_val(RecID) {
    if (mIsNull) return 0;
    // The address is good only while this node lives. Assign changes the exception behind it
    // without moving it.
    return static_cast<long long>(reinterpret_cast<std::uintptr_t>(&mException));
}

void ENode_Exception::Assign(smart_ptr<I_ENode> other) {
    if (!other) return;
    mIsNull = other->is_null();
    // A NULL source sets only the flag; the exception held before stays and get_Exception still
    // answers it.
    if (mIsNull) return;
    auto* source = dynamic_cast<ENode_Exception*>(other.get());
    if (other->get_ResultType() != kPointer || source == nullptr)
        throw xInternalError(kErrInternal, "prot/Nodes/Expressions/ORX_ENode_Const", "Assign");
    mException = source->mException;
}

}  // namespace orx
