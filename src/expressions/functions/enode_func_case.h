// The two CASE forms. ENode_Func_SimpleCase (CASE v WHEN x THEN r ... [ELSE
// r] END) compares the case value with each WHEN value in turn and answers
// the THEN result paired with the first equal one; ENode_Func_SearchedCase
// (CASE WHEN c THEN r ... [ELSE r] END) answers the THEN result of the first
// condition that holds. Without a match the ELSE result, or NULL.
//
// The parts are kept in members of their own (the function node's argument
// list stays empty, so get_ChildCount is 0); every walk that must reach
// what the expression reads (modes, the join row, groups, selections,
// fields, sequences, aggregates, clean-up) visits them. The tree builder
// fills a new node with put_CaseValue, AddWhen / AddThen pairs in clause
// order and put_Else, then prepares it once.
//
// Typing: the results (THEN, then ELSE) take their common type (NULL takes
// the others', an integer beside a double gives a double); a result of no
// common type is refused, and a simple CASE's WHEN values must have the
// case value's type (0x9050B with the position, or "Else").
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "expressions/bytes_choice.h"
#include "expressions/functions/enode_func.h"

namespace orx {

class ENode_Func_CaseBase : public ENode_Func, public BytesChoice {
public:
    bool ReadChosenBytes(RecID id, std::string& bytes) override;
    bool AnyAnswer(std::function<bool(I_ENode&)> const& test) override;
    ENode_Func_CaseBase(ENode_Func_CaseBase const& other);
    ~ENode_Func_CaseBase() override;

    std::uint32_t get_Family() const override { return kFamilyFlowControl; }
    // Of no type where every result is (NULL alone).
    bool get_IsOfNoType() const override;
    bool is_const() const override;
    bool is_fieldDependent() const override;
    bool get_IsAggregative() const override;
    bool get_IsDirty() const override;
    bool DependOn(I_FieldEx const* field) const override;
    bool DependOnAny(smart_ptr<FieldList> fields) const override;
    void AddParticipatedFields(smart_ptr<FieldList> fields) override;
    void GetSequences(smart_ptr<SequenceList>& list) override;
    void UsePrevValues(bool use) override;
    void SetOwnValueMode(bool own) override;
    void Set_JoinMixedFields_Values(MemPtr<unsigned int>* ids) override;
    void SetGroup(std::uint32_t group, std::uint32_t count) override;
    void SetSelection(smart_ptr<ArraySet> selection) override;
    void SetSelection2(smart_ptr<ArraySet> selection) override;
    void SetSelectionOverJoin(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) override;
    void SetSelectionOverJoin2(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) override;
    void CleanUp() override;
    std::uint32_t get_JoinColumnIndex() const override;

    int long_val(RecID id) override;
    std::uint32_t get_ResultValueType() const override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    // The largest max_length of the THEN and ELSE results.
    std::uint32_t define_length(RecID id) override;
    std::uint32_t setup_length_type() override;
    void DumpSelf(I_OStream& stream) override;

    void AddWhen(smart_ptr<I_ENode> when);
    void AddThen(smart_ptr<I_ENode> then);
    void put_Else(smart_ptr<I_ENode> otherwise);
    smart_ptr<I_ENode> const& get_Else() const { return mElse; }
    ArgumentList const& get_Whens() const { return *mWhen; }
    ArgumentList const& get_Thens() const { return *mThen; }

    // The branch that applies to the record: a THEN result, the ELSE, or null.
    virtual I_ENode* FindBranch(RecID id) = 0;
    // Every part that is set (case value, each WHEN and THEN, ELSE), for
    // walks over the tree: the parts are not the node's children.
    void VisitParts(std::function<void(I_ENode*)> const& f) const;
    // Puts in each part's place what f gives for it (the part to keep it).
    virtual void ReplaceParts(std::function<smart_ptr<I_ENode>(smart_ptr<I_ENode> const&)> const& f);
    // The value is one of the results: the rule of their fields (none for
    // results of constants, none where two differ).
    I_Collator* DefineUsedCollator() override;

protected:
    ENode_Func_CaseBase();
    // The case value of the simple form, null in the searched one.
    virtual I_ENode* CaseValue() const { return nullptr; }
    // The simple form's lines of its case value.
    virtual void DumpCaseValue(I_OStream&) {}
    // Prepares the lists and the ELSE; the simple form checks WHEN types
    // against `caseType` (checkWhen).
    void PrepareParts(Environment* env, bool checkWhen, std::uint32_t caseType);
    void GrowDepth(I_ENode* part);
    // Calls f on every part that is set: case value, WHEN and THEN of each
    // position, ELSE.
    template <class F>
    void ForEachPart(F f) const;

    smart_ptr<ArgumentList> mWhen;
    smart_ptr<ArgumentList> mThen;
    smart_ptr<I_ENode> mElse;
};

class ENode_StringField;

class ENode_Func_SimpleCase : public ENode_Func_CaseBase {
public:
    ENode_Func_SimpleCase();
    ENode_Func_SimpleCase(ENode_Func_SimpleCase const& other);
    ~ENode_Func_SimpleCase() override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_SimpleCase(*this)); }

    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    I_ENode* FindBranch(RecID id) override;

    void put_CaseValue(smart_ptr<I_ENode> value);
    smart_ptr<I_ENode> const& get_CaseValue() const { return mCaseValue; }
    void ReplaceParts(std::function<smart_ptr<I_ENode>(smart_ptr<I_ENode> const&)> const& f) override;

protected:
    I_ENode* CaseValue() const override { return mCaseValue.get(); }
    void DumpCaseValue(I_OStream& stream) override;

private:
    // What FindBranch needs of a WHEN value, found once per preparation
    // rather than asked of the node per record.
    struct WhenForm {
        std::uint32_t type;
        String const* text;  // a plain text constant's text, else null
    };
    void FindWhenForms();
    // The case value's text of the record (a NULL as the empty text), read
    // where the field's run holds it or into mCaseText; false when the case
    // value is not a text field.
    bool ReadCaseText(RecID id, std::u16string_view& text);

    smart_ptr<I_ENode> mCaseValue;
    std::vector<WhenForm> mWhenForms;  // one per WHEN, empty until the first evaluation
    I_ENode* mCaseChecked = nullptr;   // the case value mCaseTextField was found for
    ENode_StringField* mCaseTextField = nullptr;
    std::vector<char16_t> mCaseText;
};

class ENode_Func_SearchedCase : public ENode_Func_CaseBase {
public:
    ENode_Func_SearchedCase();
    ENode_Func_SearchedCase(ENode_Func_SearchedCase const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_SearchedCase(*this)); }

    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    I_ENode* FindBranch(RecID id) override;
};

// Each operand of the node: its children, and the parts of a CASE and the
// held operands of IN and IS (I_HeldOperands), which are not its children.
// Walks that must reach every operand of a tree (the aggregates of a
// select-list value, the fields it reads) go through these.
void ForEachOperand(I_ENode* node, std::function<void(I_ENode*)> const& f);
// Puts in each operand's place what f gives for it (the operand to keep it).
void ReplaceOperands(I_ENode* node, std::function<smart_ptr<I_ENode>(smart_ptr<I_ENode> const&)> const& f);

}  // namespace orx
