// IF(condition, a, b), IFNULL(a, b) (also called ISNULL), NULLIF(a, b) and
// COALESCE(a, b, ...): function nodes that choose or suppress a value per
// record. Each accessor evaluates only the arguments it needs, with that
// same accessor (the condition of IF always with llong_val), and sets the
// node's null flag from the argument it answers.
//
// Typing: IF and IFNULL follow the function-node rule over all their
// arguments. COALESCE takes the common type of its arguments (an integer
// beside a double gives a double; a later NULL takes the others' type)
// and refuses one of no common type (0x9050B). NULLIF takes its first
// argument's type and compares the two in their common type, refusing a
// second argument of none. After a first argument of type NULL every
// other must be of type NULL.
#pragma once

#include "expressions/bytes_choice.h"
#include "expressions/functions/enode_func.h"

namespace orx {

class ENode_Func_If : public ENode_Func, public BytesChoice {
public:
    bool ReadChosenBytes(RecID id, std::string& bytes) override;
    bool AnyAnswer(std::function<bool(I_ENode&)> const& test) override;
    ENode_Func_If(smart_ptr<I_ENode> condition, smart_ptr<I_ENode> whenTrue, smart_ptr<I_ENode> whenFalse);
    ENode_Func_If(ENode_Func_If const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_If(*this)); }
    std::uint32_t get_Family() const override { return kFamilyFlowControl; }

    int long_val(RecID id) override;
    std::uint32_t get_ResultValueType() const override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t define_length(RecID id) override { return MaxArgLength(id); }
    std::uint32_t setup_length_type() override { return mLengthType = ArgsLengthType(); }

private:
    // The argument the condition chooses for the record.
    I_ENode* Chosen(RecID id);
};

class ENode_Func_IfNull : public ENode_Func, public BytesChoice {
public:
    bool ReadChosenBytes(RecID id, std::string& bytes) override;
    bool AnyAnswer(std::function<bool(I_ENode&)> const& test) override;
    ENode_Func_IfNull();
    ENode_Func_IfNull(ENode_Func_IfNull const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_IfNull(*this)); }
    std::uint32_t get_Family() const override { return kFamilyFlowControl; }
    // Of no type where both arguments are (NULL alone).
    bool get_IsOfNoType() const override;

    int long_val(RecID id) override;
    std::uint32_t get_ResultValueType() const override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t define_length(RecID id) override { return MaxArgLength(id); }
    std::uint32_t setup_length_type() override { return mLengthType = ArgsLengthType(); }
};

class ENode_Func_NullIf : public ENode_Func, public BytesChoice {
public:
    bool ReadChosenBytes(RecID id, std::string& bytes) override;
    bool AnyAnswer(std::function<bool(I_ENode&)> const& test) override;
    ENode_Func_NullIf(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second);
    ENode_Func_NullIf(ENode_Func_NullIf const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_NullIf(*this)); }
    std::uint32_t get_Family() const override { return kFamilyFlowControl; }
    // Of no type where the first argument is (NULL alone).
    bool get_IsOfNoType() const override;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

    int long_val(RecID id) override;
    std::uint32_t get_ResultValueType() const override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t define_length(RecID id) override { return MaxArgLength(id); }
    std::uint32_t setup_length_type() override { return mLengthType = ArgsLengthType(); }

private:
    // Whether the result is NULL for the record: an argument NULL, or the
    // two equal, read as numbers in the type they compare in.
    bool Suppresses(RecID id);
    bool ComparesAsNumbers() const { return mCompareType == kInt || mCompareType == kDouble; }

    std::uint32_t mCompareType = kNull;
};

class ENode_Func_Coalesce : public ENode_Func, public BytesChoice {
public:
    bool ReadChosenBytes(RecID id, std::string& bytes) override;
    bool AnyAnswer(std::function<bool(I_ENode&)> const& test) override;
    explicit ENode_Func_Coalesce(smart_ptr<ArgumentList> args);
    ENode_Func_Coalesce(ENode_Func_Coalesce const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_Coalesce(*this)); }
    std::uint32_t get_Family() const override { return kFamilyFlowControl; }
    // Of no type where every argument is (NULL alone).
    bool get_IsOfNoType() const override;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

    int long_val(RecID id) override;
    std::uint32_t get_ResultValueType() const override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t define_length(RecID id) override { return MaxArgLength(id); }
    std::uint32_t setup_length_type() override { return mLengthType = ArgsLengthType(); }
};

// Prepares `slot` of `node` (putting a replacement in its place) and
// answers the prepared argument; shared by the forms that prepare
// themselves.
I_ENode* PrepareArgument(ENode_Func& node, std::uint32_t position, Environment* env);

}  // namespace orx
