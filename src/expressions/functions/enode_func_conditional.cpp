// IF, IFNULL, NULLIF and COALESCE.
#include "expressions/functions/enode_func_conditional.h"

#include <string>
#include <vector>

#include "expressions/common_result_type.h"
#include "expressions/enode.h"
#include "expressions/expression_depth.h"
#include "expressions/node_bytes.h"
#include "kernel/errors/exceptions.h"
#include "zshared/values/field_types.h"

namespace orx {
namespace {

// Positions count from 1, as in Arg, and go into the error as text.
[[noreturn]] void ThrowBadArgument(ENode_Func const& node, std::uint32_t position) {
    throw xMethodError(0x9050B, node.get_NodeName(), std::to_string(position).c_str());
}

// Compares two zero-ended texts unit by unit, with no collation. Where one is the start of the
// other, the ending zero decides: "ab" against "abc" gives 0 minus 'c', a negative number.
int CompareUnits(char16_t const* a, char16_t const* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return static_cast<int>(*a) - static_cast<int>(*b);
}

ENode_Func* make_ifnull() { return new ENode_Func_IfNull; }

}  // namespace

ORX_REGISTER_FUNC("ifnull", make_ifnull);
// Both names make the same node, which calls itself IFNULL whichever was written.
ORX_REGISTER_FUNC("isnull", make_ifnull);

// Preprocess may answer with a node to stand in the argument's place; a null answer keeps the
// argument. The position is read again after the swap, so callers should go on with the returned
// pointer and not with one taken earlier.
I_ENode* PrepareArgument(ENode_Func& node, std::uint32_t position, Environment* env) {
    if (smart_ptr<I_ENode> replacement = node.Arg(position)->Preprocess(env)) node.ReplaceChild(position, replacement);
    return node.Arg(position);
}

// ---- IF ---------------------------------------------------------------------------

ENode_Func_If::ENode_Func_If(smart_ptr<I_ENode> condition, smart_ptr<I_ENode> whenTrue, smart_ptr<I_ENode> whenFalse)
    : ENode_Func(std::move(condition), std::move(whenTrue), std::move(whenFalse)) {
    put_Name("IF");
    put_ArgLimits(3, 3);
    put_Descriptions("expr1,expr2,expr3", "if (TRUE, expr1, expr2) => expr1;\tif (FALSE, expr1, expr2) => expr2");
}

// The value is read before is_null, which tells of that read. A NULL condition counts as false, so
// IF(NULL, 1, 2) takes the third argument. Each call evaluates the condition again, which is why
// the accessors call this once and keep the pointer.
I_ENode* ENode_Func_If::Chosen(RecID id) {
    I_ENode* condition = Arg(1);
    long long v = condition->llong_val(id);
    return v != 0 && !condition->is_null() ? Arg(2) : Arg(3);
}

bool ENode_Func_If::ReadChosenBytes(RecID id, std::string& bytes) {
    mIsNull = !ReadNodeBytes(*Chosen(id), id, bytes);
    return !mIsNull;
}

// The condition is left out, as its value is never the answer.
bool ENode_Func_If::AnyAnswer(std::function<bool(I_ENode&)> const& test) { return test(*Arg(2)) || test(*Arg(3)); }

// The chosen argument is read first and its null flag copied afterwards; a NULL gives 0 whatever
// the argument returned. The other branch is not evaluated.
int ENode_Func_If::long_val(RecID id) {
    I_ENode* a = Chosen(id);
    int v = a->long_val(id);
    mIsNull = a->is_null();
    return mIsNull ? 0 : v;
}

std::uint32_t ENode_Func_If::get_ResultValueType() const {
    return ChoiceValueType(*this, *this, ENode_Func::get_ResultValueType());
}

long long ENode_Func_If::llong_val(RecID id) {
    I_ENode* a = Chosen(id);
    long long v = a->llong_val(id);
    mIsNull = a->is_null();
    // ChosenInteger is given the argument the value came from as well as this node, because the
    // two may read the same 64 bits differently, one as signed and one as unsigned.
    return mIsNull ? 0 : ChosenInteger(*this, *a, v);
}

double ENode_Func_If::double_val(RecID id) {
    I_ENode* a = Chosen(id);
    double v = a->double_val(id);
    mIsNull = a->is_null();
    return mIsNull ? 0.0 : v;
}

char16_t* ENode_Func_If::str_val(RecID id, char16_t* buffer, int length) {
    I_ENode* a = Chosen(id);
    char16_t* end = a->str_val(id, buffer, length);
    mIsNull = a->is_null();
    // The argument may have written to the buffer already, so a caller has to go by the null
    // result or the flag, not by the buffer.
    return mIsNull ? nullptr : end;
}

std::unique_ptr<String> ENode_Func_If::str_val(RecID id, int limit) {
    I_ENode* a = Chosen(id);
    std::unique_ptr<String> text = a->str_val(id, limit);
    // The chosen argument's flag decides: an empty text is not NULL.
    mIsNull = a->is_null();
    if (mIsNull) return nullptr;
    // A missing text without the null flag becomes an empty string, so a null pointer from here
    // means NULL and nothing else.
    return text ? std::move(text) : std::make_unique<String>();
}

// ---- IFNULL -----------------------------------------------------------------------

ENode_Func_IfNull::ENode_Func_IfNull() {
    put_Name("IFNULL");
    put_ArgLimits(2, 2);
    put_Descriptions("expr1,expr2",
                     "If expr1 is not NULL, IFNULL() returns expr1, else it returns expr2. IFNULL() returns a numeric "
                     "or string value, depending on the context in which it is used.");
}

bool ENode_Func_IfNull::ReadChosenBytes(RecID id, std::string& bytes) {
    // The second argument is read when the first gives no bytes, and into the same string.
    mIsNull = !ReadNodeBytes(*Arg(1), id, bytes) && !ReadNodeBytes(*Arg(2), id, bytes);
    return !mIsNull;
}

// One typed argument is enough to give the node a type; IFNULL(NULL, NULL) has none.
bool ENode_Func_IfNull::get_IsOfNoType() const {
    return ENode_Func::get_IsOfNoType() || (Arg(1)->get_IsOfNoType() && Arg(2)->get_IsOfNoType());
}

bool ENode_Func_IfNull::AnyAnswer(std::function<bool(I_ENode&)> const& test) {
    return test(*Arg(1)) || test(*Arg(2));
}

// The first argument's flag decides, not its value: IFNULL(0, 7) is 0, while IFNULL(NULL, 7) goes
// on to the second and gives 7. When the first has a value the second is not evaluated. With both
// NULL the result is 0 with mIsNull set.
int ENode_Func_IfNull::long_val(RecID id) {
    int v = Arg(1)->long_val(id);
    if (!(mIsNull = Arg(1)->is_null())) return v;
    v = Arg(2)->long_val(id);
    mIsNull = Arg(2)->is_null();
    return mIsNull ? 0 : v;
}

std::uint32_t ENode_Func_IfNull::get_ResultValueType() const {
    return ChoiceValueType(*this, *this, ENode_Func::get_ResultValueType());
}

long long ENode_Func_IfNull::llong_val(RecID id) {
    long long v = Arg(1)->llong_val(id);
    // Here and below, the argument handed to ChosenInteger has to be the one that supplied v.
    if (!(mIsNull = Arg(1)->is_null())) return ChosenInteger(*this, *Arg(1), v);
    v = Arg(2)->llong_val(id);
    mIsNull = Arg(2)->is_null();
    return mIsNull ? 0 : ChosenInteger(*this, *Arg(2), v);
}

double ENode_Func_IfNull::double_val(RecID id) {
    double v = Arg(1)->double_val(id);
    if (!(mIsNull = Arg(1)->is_null())) return v;
    v = Arg(2)->double_val(id);
    mIsNull = Arg(2)->is_null();
    return mIsNull ? 0.0 : v;
}

char16_t* ENode_Func_IfNull::str_val(RecID id, char16_t* buffer, int length) {
    char16_t* end = Arg(1)->str_val(id, buffer, length);
    if (!(mIsNull = Arg(1)->is_null())) return end;
    // Reuses the buffer, writing over whatever the first argument left there.
    end = Arg(2)->str_val(id, buffer, length);
    mIsNull = Arg(2)->is_null();
    return mIsNull ? nullptr : end;
}

std::unique_ptr<String> ENode_Func_IfNull::str_val(RecID id, int limit) {
    std::unique_ptr<String> text = Arg(1)->str_val(id, limit);
    if (!(mIsNull = Arg(1)->is_null())) return text ? std::move(text) : std::make_unique<String>();
    text = Arg(2)->str_val(id, limit);
    mIsNull = Arg(2)->is_null();
    if (mIsNull) return nullptr;
    return text ? std::move(text) : std::make_unique<String>();
}

// ---- NULLIF -----------------------------------------------------------------------

ENode_Func_NullIf::ENode_Func_NullIf(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second)
    : ENode_Func(std::move(first), std::move(second)) {
    put_Name("NullIF");
    put_ArgLimits(2, 2);
    put_Descriptions("arg_condition, arg_value_on_true", "");
}

smart_ptr<I_ENode> ENode_Func_NullIf::Preprocess(Environment* env) {
    // Lives to the end of the method, so the arguments are prepared while this node's walk is
    // open.
    StExpressionWalk walk(get_NodeName());
    CheckArgCount(get_ChildCount());
    // The result type comes from the first argument alone, since that is the value handed back.
    // The second counts in mCompareType, the type both are compared in: with an integer first and
    // a double second, the result stays an integer and the comparison is made in doubles.
    mResultType = ChoiceType(*PrepareArgument(*this, 1, env));
    std::uint32_t second = ChoiceType(*PrepareArgument(*this, 2, env));
    if (!CommonResultType(mResultType, second, mCompareType)) ThrowBadArgument(*this, 2);
    return nullptr;
}

// NULL when the first is, or when the two are equal: a NULL second is
// equal to nothing, so the first comes back.
bool ENode_Func_NullIf::Suppresses(RecID id) {
    // Each flag is taken right after its own read. For NULLIF(1, 1.0) the common type is double,
    // 1.0 equals 1.0, and the answer is NULL.
    if (mCompareType == kDouble) {
        double const a = Arg(1)->double_val(id);
        bool const aNull = Arg(1)->is_null();
        double const b = Arg(2)->double_val(id);
        return aNull || (!Arg(2)->is_null() && a == b);
    }
    long long const a = Arg(1)->llong_val(id);
    bool const aNull = Arg(1)->is_null();
    long long const b = Arg(2)->llong_val(id);
    // The same bits are the same number where both read them alike, or
    // where they are below 2^63 (an unsigned 2^64 - 1 is no -1).
    return aNull || (!Arg(2)->is_null() && a == b &&
                     (a >= 0 || ReadsAsUnsigned64(*Arg(1)) == ReadsAsUnsigned64(*Arg(2))));
}

// NULL when the second's bytes are the first's, as SQLite compares BLOBs.
bool ENode_Func_NullIf::ReadChosenBytes(RecID id, std::string& bytes) {
    std::string other;
    // A second argument that is NULL gives no bytes, so the comparison is skipped and the first
    // one's bytes stand.
    mIsNull = !ReadNodeBytes(*Arg(1), id, bytes) ||
              (ReadNodeBytes(*Arg(2), id, other) && CompareBytes(bytes, other) == 0);
    return !mIsNull;
}

// The second argument has no say, as it gives the node neither value nor type.
bool ENode_Func_NullIf::get_IsOfNoType() const { return ENode_Func::get_IsOfNoType() || Arg(1)->get_IsOfNoType(); }

// The second argument is compared with but never returned.
bool ENode_Func_NullIf::AnyAnswer(std::function<bool(I_ENode&)> const& test) { return test(*Arg(1)); }

// The value is fetched first, because Suppresses reads both arguments again. The comparison is
// made in mCompareType and not in the type asked for: NULLIF(1.5, 1) read as an integer compares
// 1.5 with 1 and is not NULL, even though the integer returned may equal the second argument.
int ENode_Func_NullIf::long_val(RecID id) {
    int a = Arg(1)->long_val(id);
    mIsNull = Arg(1)->is_null() || Suppresses(id);
    return mIsNull ? 0 : a;
}

// The first argument's value: its bits read unsigned where it does.
std::uint32_t ENode_Func_NullIf::get_ResultValueType() const {
    if (get_ResultType() == kInt && ReadsAsUnsigned64(*Arg(1))) return kTypeULLong;
    return ENode_Func::get_ResultValueType();
}

long long ENode_Func_NullIf::llong_val(RecID id) {
    long long a = Arg(1)->llong_val(id);
    // A NULL first argument ends the test here, without evaluating the second.
    mIsNull = Arg(1)->is_null() || Suppresses(id);
    return mIsNull ? 0 : a;
}

double ENode_Func_NullIf::double_val(RecID id) {
    double a = Arg(1)->double_val(id);
    mIsNull = Arg(1)->is_null() || Suppresses(id);
    return mIsNull ? 0.0 : a;
}

char16_t* ENode_Func_NullIf::str_val(RecID id, char16_t* buffer, int length) {
    char16_t* end = Arg(1)->str_val(id, buffer, length);
    if (ComparesAsNumbers()) {
        // The numbers compare, not their texts (1 and 1.0 are equal).
        mIsNull = Arg(1)->is_null() || Suppresses(id);
        return mIsNull ? nullptr : end;
    }
    // Zero-filled and at least one unit long, so CompareUnits finds an end even if the second
    // argument writes nothing. It has the caller's length, so both texts are fetched under the
    // same limit.
    std::vector<char16_t> other(static_cast<std::size_t>(length > 0 ? length : 1), 0);
    Arg(2)->str_val(id, other.data(), length);
    bool equal = buffer != nullptr && length > 0 && CompareUnits(buffer, other.data()) == 0;
    // The second's flag is checked beside the comparison because a NULL may leave an empty text
    // behind, which would match an empty first argument.
    mIsNull = Arg(1)->is_null() || (!Arg(2)->is_null() && equal);
    return mIsNull ? nullptr : end;
}

std::unique_ptr<String> ENode_Func_NullIf::str_val(RecID id, int limit) {
    std::unique_ptr<String> a = Arg(1)->str_val(id, limit);
    if (ComparesAsNumbers()) {
        mIsNull = Arg(1)->is_null() || Suppresses(id);
    } else {
        std::unique_ptr<String> b = Arg(2)->str_val(id, limit);
        // A null pointer is compared as the empty text, and the flags then tell NULL from empty:
        // NULLIF('', NULL) finds two equal texts, but the second is NULL, so the answer is the
        // empty text.
        String const& left = a ? *a : String::sEmpty;
        String const& right = b ? *b : String::sEmpty;
        mIsNull = Arg(1)->is_null() || (!Arg(2)->is_null() && left.compare(right) == 0);
    }
    if (mIsNull) return nullptr;
    return a ? std::move(a) : std::make_unique<String>();
}

// ---- COALESCE ---------------------------------------------------------------------

ENode_Func_Coalesce::ENode_Func_Coalesce(smart_ptr<ArgumentList> args) {
    put_Name("Coalesce");
    // At least two arguments and no upper limit.
    put_ArgLimits(2, kNoMaxArgs);
    put_Descriptions("arg1, arg2 [, ... , argN]", "");
    AssignArgs(std::move(args));
}

smart_ptr<I_ENode> ENode_Func_Coalesce::Preprocess(Environment* env) {
    StExpressionWalk walk(get_NodeName());
    CheckArgCount(get_ChildCount());
    mResultType = ChoiceType(*PrepareArgument(*this, 1, env));
    // Folds the types from left to right: mResultType is both the common type so far and the place
    // for the new one. The error therefore names the first argument that does not fit with those
    // before it, not the one that set the type.
    for (std::uint32_t i = 2; i <= get_ChildCount(); ++i) {
        std::uint32_t t = ChoiceType(*PrepareArgument(*this, i, env));
        if (!CommonResultType(mResultType, t, mResultType)) ThrowBadArgument(*this, i);
    }
    return nullptr;
}

bool ENode_Func_Coalesce::ReadChosenBytes(RecID id, std::string& bytes) {
    // Stops at the first argument that gives bytes. The return expression sets mIsNull to false
    // and answers true in one step.
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i)
        if (ReadNodeBytes(*Arg(i), id, bytes)) return !(mIsNull = false);
    mIsNull = true;
    return false;
}

// Without a type only if all the arguments are; a node with no arguments does not count as such.
bool ENode_Func_Coalesce::get_IsOfNoType() const {
    if (ENode_Func::get_IsOfNoType()) return true;
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i)
        if (!Arg(i)->get_IsOfNoType()) return false;
    return get_ChildCount() > 0;
}

// Any argument can be the answer, so all are tried until one passes.
bool ENode_Func_Coalesce::AnyAnswer(std::function<bool(I_ENode&)> const& test) {
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i)
        if (test(*Arg(i))) return true;
    return false;
}

// Reads the arguments in order and stops at the first whose flag is clear, so later ones are not
// evaluated. Zero is a value: COALESCE(NULL, 0, 5) ends at position 2 with 0.
int ENode_Func_Coalesce::long_val(RecID id) {
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        int v = Arg(i)->long_val(id);
        if (!Arg(i)->is_null()) {
            mIsNull = false;
            return v;
        }
    }
    mIsNull = true;
    return 0;
}

std::uint32_t ENode_Func_Coalesce::get_ResultValueType() const {
    return ChoiceValueType(*this, *this, ENode_Func::get_ResultValueType());
}

long long ENode_Func_Coalesce::llong_val(RecID id) {
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        long long v = Arg(i)->llong_val(id);
        if (!Arg(i)->is_null()) {
            mIsNull = false;
            // The conversion goes by the argument that was found, since each may read its 64 bits
            // in its own way.
            return ChosenInteger(*this, *Arg(i), v);
        }
    }
    mIsNull = true;
    return 0;
}

double ENode_Func_Coalesce::double_val(RecID id) {
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        double v = Arg(i)->double_val(id);
        if (!Arg(i)->is_null()) {
            mIsNull = false;
            return v;
        }
    }
    mIsNull = true;
    return 0.0;
}

// All the arguments write to the same buffer in turn, so a value found later replaces what the
// NULL ones before it left. If all are NULL the result is a null pointer, whatever the buffer
// holds.
char16_t* ENode_Func_Coalesce::str_val(RecID id, char16_t* buffer, int length) {
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        char16_t* end = Arg(i)->str_val(id, buffer, length);
        if (!Arg(i)->is_null()) {
            mIsNull = false;
            return end;
        }
    }
    mIsNull = true;
    return nullptr;
}

std::unique_ptr<String> ENode_Func_Coalesce::str_val(RecID id, int limit) {
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        std::unique_ptr<String> text = Arg(i)->str_val(id, limit);
        if (!Arg(i)->is_null()) {
            mIsNull = false;
            // An argument that is not NULL but has no text gives an empty string, which keeps the
            // null pointer below for the case where all are NULL.
            return text ? std::move(text) : std::make_unique<String>();
        }
    }
    mIsNull = true;
    return nullptr;
}

}  // namespace orx
