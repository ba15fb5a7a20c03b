// Simple and searched CASE.
#include "expressions/functions/enode_func_case.h"

#include <algorithm>
#include <string>
#include <typeinfo>

#include "expressions/common_result_type.h"
#include "expressions/constants/enode_text.h"
#include "expressions/dump_helpers.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/i_held_operands.h"
#include "expressions/node_bytes.h"
#include "zshared/strings/i_collator.h"
#include "fields/i_field_ex.h"
#include "storage/tables/i_table_storage_join.h"
#include "zshared/containers/array_set.h"
#include "expressions/expression_depth.h"
#include "kernel/errors/exceptions.h"
#include "values/print_array.h"
#include "zshared/containers/node_registry.h"

namespace orx {
namespace {

// Evaluates both CASE forms by finding, for the record asked for, the one result node that applies
// and passing the typed read on to it. The parts sit in two parallel lists, WHEN and THEN, paired
// by index from 1, beside an optional ELSE and, for the simple form, the compared value.
// Preprocess prepares the parts, checks their types and settles the result type, and it has to run
// before values are read. After that each typed accessor calls FindBranch, reads the branch it
// gets and takes over that branch's NULL flag; no branch means NULL. The simple form also caches
// how each WHEN is compared, and that cache is dropped whenever parts may have been replaced.
char const kSimpleArguments[] =
    "CASE value \n\tWHEN [compare-value]  THEN result \n\t[WHEN [compare-value] THEN result ...] \n\t[ELSE result] "
    "\nEND ";
char const kSimpleDescription[] =
    "Returns the result where value=compare-value. If there was no matching result value, the result after ELSE is "
    "returned, or NULL if there is no ELSE part.";
char const kSearchedArguments[] =
    "CASE \n\tWHEN [condition] THEN result \n\t[WHEN [condition] THEN result ...] \n\t[ELSE result] \nEND";
char const kSearchedDescription[] =
    "Returns the result for the first condition that is true. If there was no matching result value, the result "
    "after ELSE is returned, or NULL if there is no ELSE part.";

smart_ptr<ArgumentList> NewList() { return smart_ptr<ArgumentList>(new ArgumentList(10, kOwnItems)); }

// A copy of a part list for the copy in progress (shared when the source
// list was copied already).
smart_ptr<ArgumentList> CopyList(ArgumentList* source) {
    // The registry remembers the copy under its source, so the lambda runs only for a list not yet
    // copied; a second node that shares the list gets the same new list.
    return CopyThroughRegistry<ArgumentList>(source, [source] {
        smart_ptr<ArgumentList> copy(new ArgumentList(source->get_Count(), kOwnItems));
        for (std::uint32_t i = 1; i <= source->get_Count(); ++i) copy->AddItem(CopyChild(source->get_ItemAt(i).get()));
        return copy;
    });
}

// Frees the items of a list this node alone holds, without recursion.
void ReleaseList(smart_ptr<ArgumentList>& list) {
    if (!list) return;
    // AddRef returns the new count, so 2 means this node was the sole holder. A list that is still
    // shared keeps its items and only loses this reference. The Release below gives back the
    // reference taken for the test, and clearing the pointer gives back the node's own.
    if (list->AddRef() == 2) {
        for (std::uint32_t i = 1; i <= list->get_Count(); ++i) ReleaseChildDeferred(list->get_ItemAt(i));
    }
    list->Release();
    list = nullptr;
}

// The second text tells the user which part is at fault: the number of the WHEN/THEN pair, from 1,
// or "Else".
[[noreturn]] void ThrowBadArgument(ENode_Func const& node, char const* where) {
    throw xMethodError(0x9050B, node.get_NodeName(), where);
}

// Preprocess answers null when the node stays as it is and a new node when it is to be replaced.
// The slot is taken by reference, so the replacement lands in the part list itself; use the
// returned pointer afterwards, as the old node may be gone.
I_ENode* Prepare(smart_ptr<I_ENode>& slot, Environment* env) {
    if (smart_ptr<I_ENode> replacement = slot->Preprocess(env)) slot = replacement;
    return slot.get();
}

}  // namespace

// ---- the common part --------------------------------------------------------------

ENode_Func_CaseBase::ENode_Func_CaseBase() : mWhen(NewList()), mThen(NewList()) {}

ENode_Func_CaseBase::ENode_Func_CaseBase(ENode_Func_CaseBase const& other)
    : ENode_Func(other), mWhen(CopyList(other.mWhen.get())), mThen(CopyList(other.mThen.get())),
      mElse(CopyChild(other.mElse.get())) {}

// The parts are released here, before the members' own destructors run. In a long chain such as
// ELSE CASE ... ELSE CASE ... those would otherwise destroy one node inside another, using more
// stack with each level.
ENode_Func_CaseBase::~ENode_Func_CaseBase() {
    ReleaseList(mWhen);
    ReleaseList(mThen);
    ReleaseChildDeferred(mElse);
}

// Visits the compared value first, then WHEN 1, THEN 1, WHEN 2, THEN 2 and so on, and ELSE last.
// Absent parts are skipped, so f gets no null.
template <class F>
void ENode_Func_CaseBase::ForEachPart(F f) const {
    if (I_ENode* value = CaseValue()) f(value);
    // The lists may still differ in length, since the counts are compared only in PrepareParts.
    // With 3 WHEN and 2 THEN parts the loop runs to 3 and the index tests skip the missing third
    // THEN.
    std::uint32_t n = std::max(mWhen->get_Count(), mThen->get_Count());
    for (std::uint32_t i = 1; i <= n; ++i) {
        if (i <= mWhen->get_Count() && mWhen->get_ItemAt(i)) f(mWhen->get_ItemAt(i).get());
        if (i <= mThen->get_Count() && mThen->get_ItemAt(i)) f(mThen->get_ItemAt(i).get());
    }
    if (mElse) f(mElse.get());
}

void ENode_Func_CaseBase::VisitParts(std::function<void(I_ENode*)> const& f) const { ForEachPart(f); }

// Covers the two lists and ELSE; the compared value belongs to the simple form, whose override
// adds it. For a WHEN or THEN f has to return a node, because PrepareParts and FindBranch use
// those slots without a null test. A null for ELSE just removes it. Types and depth are not worked
// out again here.
void ENode_Func_CaseBase::ReplaceParts(std::function<smart_ptr<I_ENode>(smart_ptr<I_ENode> const&)> const& f) {
    for (ArgumentList* list : {mWhen.get(), mThen.get()})
        for (std::uint32_t i = 1; i <= list->get_Count(); ++i)
            if (smart_ptr<I_ENode>& part = list->get_ItemAt(i)) part = f(part);
    if (mElse) mElse = f(mElse);
}

// A CASE holds its parts outside the ordinary children, so a walk over get_Child alone would miss
// them. The held parts are visited first, then the children; only one level is walked, and f has
// to call this again to go deeper.
void ForEachOperand(I_ENode* node, std::function<void(I_ENode*)> const& f) {
    if (!node) return;
    if (auto* choice = dynamic_cast<ENode_Func_CaseBase*>(node)) choice->VisitParts(f);
    else if (auto* held = dynamic_cast<I_HeldOperands*>(node)) held->VisitHeldOperands(f);
    for (std::uint32_t i = 1, n = node->get_ChildCount(); i <= n; ++i)
        if (smart_ptr<I_ENode> child = node->get_Child(i)) f(child.get());
}

void ReplaceOperands(I_ENode* node, std::function<smart_ptr<I_ENode>(smart_ptr<I_ENode> const&)> const& f) {
    if (!node) return;
    if (auto* choice = dynamic_cast<ENode_Func_CaseBase*>(node)) choice->ReplaceParts(f);
    else if (auto* held = dynamic_cast<I_HeldOperands*>(node)) held->ReplaceHeldOperands(f);
    for (std::uint32_t i = 1, n = node->get_ChildCount(); i <= n; ++i) {
        // The reference held here keeps the old child alive while f runs and while ReplaceChild
        // drops it from the node.
        smart_ptr<I_ENode> child = node->get_Child(i);
        if (!child) continue;
        smart_ptr<I_ENode> replaced = f(child);
        // A child that f hands back unchanged is left alone, so ReplaceChild runs only for a real
        // exchange.
        if (replaced.get() != child.get()) node->ReplaceChild(i, replaced);
    }
}

// Only the results count, as the WHEN parts and the compared value never become the node's text.
// Constants and results without a collator have no say. If THEN gives a field under rule A, the
// next THEN a literal and ELSE a field under an equal rule, A is returned; if the ELSE field's
// rule differs, the answer is null.
I_Collator* ENode_Func_CaseBase::DefineUsedCollator() {
    I_Collator* found = nullptr;
    bool differ = false;
    auto take = [&](I_ENode* result) {
        if (!result || result->is_const()) return;
        I_Collator* c = result->DefineUsedCollator();
        if (!c) return;
        if (!found)
            found = c;
        else if (!found->get_IsEqual(c))
            differ = true;
    };
    for (std::uint32_t i = 1; i <= mThen->get_Count(); ++i) take(mThen->get_ItemAt(i).get());
    take(mElse.get());
    return differ ? nullptr : found;
}

// Raises the node's depth to one more than the part's, and never lowers it: with depth 2, a part
// of depth 3 makes it 4 and a part of depth 1 leaves it. A null part is ignored.
void ENode_Func_CaseBase::GrowDepth(I_ENode* part) {
    if (part) mDepth = std::max(mDepth, CheckExpressionDepth(part->get_Depth() + 1, get_NodeName()));
}

// A missing node becomes a placeholder, so the list holds no empty slot. The depth is checked
// before the item is added, so a refusal leaves the list as it was.
void ENode_Func_CaseBase::AddWhen(smart_ptr<I_ENode> when) {
    if (!when) when = MakePlaceholderNode();
    GrowDepth(when.get());
    mWhen->AddItem(std::move(when));
}

void ENode_Func_CaseBase::AddThen(smart_ptr<I_ENode> then) {
    if (!then) then = MakePlaceholderNode();
    GrowDepth(then.get());
    mThen->AddItem(std::move(then));
}

// Null is allowed and stands for a CASE without ELSE, unlike the WHEN and THEN parts, which get a
// placeholder.
void ENode_Func_CaseBase::put_Else(smart_ptr<I_ENode> otherwise) {
    GrowDepth(otherwise.get());
    mElse = std::move(otherwise);
}

// The parts lie outside the argument list that ENode_Func looks after, so this question and the
// calls below are put to each part through ForEachPart. A CASE is constant only if all its parts
// are, including results that would not be chosen.
bool ENode_Func_CaseBase::is_const() const {
    bool constant = true;
    ForEachPart([&](I_ENode* p) { constant = constant && p->is_const(); });
    return constant;
}

bool ENode_Func_CaseBase::is_fieldDependent() const {
    bool any = false;
    ForEachPart([&](I_ENode* p) { any = any || p->is_fieldDependent(); });
    return any;
}

bool ENode_Func_CaseBase::get_IsAggregative() const {
    bool any = false;
    ForEachPart([&](I_ENode* p) { any = any || p->get_IsAggregative(); });
    return any;
}

bool ENode_Func_CaseBase::get_IsDirty() const {
    bool any = false;
    ForEachPart([&](I_ENode* p) { any = any || p->get_IsDirty(); });
    return any;
}

bool ENode_Func_CaseBase::DependOn(I_FieldEx const* field) const {
    bool any = false;
    ForEachPart([&](I_ENode* p) { any = any || p->DependOn(field); });
    return any;
}

// The parts are joined by "and" here, unlike DependOn: a single part that answers false, such as
// one result among several, makes the whole answer false.
bool ENode_Func_CaseBase::DependOnAny(smart_ptr<FieldList> fields) const {
    bool all = true;
    ForEachPart([&](I_ENode* p) { all = all && p->DependOnAny(fields); });
    return all;
}

void ENode_Func_CaseBase::AddParticipatedFields(smart_ptr<FieldList> fields) {
    ForEachPart([&](I_ENode* p) { p->AddParticipatedFields(fields); });
}

void ENode_Func_CaseBase::GetSequences(smart_ptr<SequenceList>& list) {
    ForEachPart([&](I_ENode* p) { p->GetSequences(list); });
}

void ENode_Func_CaseBase::UsePrevValues(bool use) {
    ForEachPart([&](I_ENode* p) { p->UsePrevValues(use); });
}

void ENode_Func_CaseBase::SetOwnValueMode(bool own) {
    ForEachPart([&](I_ENode* p) { p->SetOwnValueMode(own); });
}

void ENode_Func_CaseBase::Set_JoinMixedFields_Values(MemPtr<unsigned int>* ids) {
    ForEachPart([&](I_ENode* p) { p->Set_JoinMixedFields_Values(ids); });
}

// Group and selection go to all parts, not just the branch in use, because which branch applies is
// known only once a record is read.
void ENode_Func_CaseBase::SetGroup(std::uint32_t group, std::uint32_t count) {
    ForEachPart([&](I_ENode* p) { p->SetGroup(group, count); });
}

void ENode_Func_CaseBase::SetSelection(smart_ptr<ArraySet> selection) {
    ForEachPart([&](I_ENode* p) { p->SetSelection(selection); });
}

void ENode_Func_CaseBase::SetSelection2(smart_ptr<ArraySet> selection) {
    ForEachPart([&](I_ENode* p) { p->SetSelection2(selection); });
}

void ENode_Func_CaseBase::SetSelectionOverJoin(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) {
    ForEachPart([&](I_ENode* p) { p->SetSelectionOverJoin(join, selection); });
}

void ENode_Func_CaseBase::SetSelectionOverJoin2(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) {
    ForEachPart([&](I_ENode* p) { p->SetSelectionOverJoin2(join, selection); });
}

void ENode_Func_CaseBase::CleanUp() {
    ForEachPart([&](I_ENode* p) { p->CleanUp(); });
}

// Gives the one join column index that the non-constant parts agree on, or 0 when there is none.
// Take CASE f WHEN 1 THEN 10 WHEN 2 THEN g, with f and g both of index 3: acc starts at 3, the
// constants adopt 3, g gives 3, and the answer is 3. Were g of index 4, the second pair would hold
// 4 against 3 and the answer would be 0.
std::uint32_t ENode_Func_CaseBase::get_JoinColumnIndex() const {
    bool simple = CaseValue() != nullptr;
    std::uint32_t acc = 0;
    if (simple && !CaseValue()->is_const()) {
        acc = CaseValue()->get_JoinColumnIndex();
        if (acc == 0) return 0;
    }
    std::uint32_t n = std::min(mWhen->get_Count(), mThen->get_Count());
    for (std::uint32_t i = 1; i <= n; ++i) {
        I_ENode* then = mThen->get_ItemAt(i).get();
        I_ENode* when = mWhen->get_ItemAt(i).get();
        std::uint32_t t, w;
        if (!then->is_const()) {
            t = then->get_JoinColumnIndex();
            if (t == 0) return 0;
        } else {
            // In the simple form a constant takes the index found so far and so cannot cause a
            // mismatch with it. In the searched form it starts as 0.
            t = simple ? acc : 0;
        }
        if (!when->is_const()) {
            w = when->get_JoinColumnIndex();
            if (w == 0) return 0;
            // A constant THEN with no index yet takes that of its WHEN, so WHEN f THEN 1 counts as
            // f's column.
            if (t == 0) t = w;
        } else {
            w = simple ? acc : 0;
        }
        if (t != w) return 0;
        if (acc == 0) acc = t;
        else if (acc != t) return 0;
    }
    // A missing or constant ELSE does not disturb the index; any other has to give the same one.
    if (mElse && !mElse->is_const() && mElse->get_JoinColumnIndex() != acc) return 0;
    return acc;
}

// Common work of both forms' Preprocess: checks that the parts pair up, prepares each of them, and
// settles mResultType and mDepth. The simple form passes checkWhen with the type of its compared
// value, while the searched form leaves its conditions unchecked.
void ENode_Func_CaseBase::PrepareParts(Environment* env, bool checkWhen, std::uint32_t caseType) {
    if (mWhen->get_Count() != mThen->get_Count())
        throw xMethodError(0x9050C, get_NodeName(), "when clauses MUST BE equal to then clauses");
    if (mWhen->get_Count() == 0) throw xMethodError(0x90504, get_NodeName());
    for (std::uint32_t i = 1; i <= mWhen->get_Count(); ++i) {
        std::string position = std::to_string(i);
        // A value of no type is equal to none, whatever the other's type.
        std::uint32_t w = ChoiceType(*Prepare(mWhen->get_ItemAt(i), env));
        // The types have to be identical; unlike the results below, a WHEN value is not brought to
        // a common type with the compared value. A side of type kNull passes.
        if (checkWhen && w != kNull && caseType != kNull && w != caseType) ThrowBadArgument(*this, position.c_str());
        std::uint32_t t = ChoiceType(*Prepare(mThen->get_ItemAt(i), env));
        // A NULL result takes the type of the others; numbers of both kinds
        // are read as doubles.
        if (i == 1) mResultType = t;
        else if (!CommonResultType(mResultType, t, mResultType)) ThrowBadArgument(*this, position.c_str());
    }
    if (mElse) {
        std::uint32_t e = ChoiceType(*Prepare(mElse, env));
        if (!CommonResultType(mResultType, e, mResultType)) ThrowBadArgument(*this, "Else");
    }
    // The depth is counted afresh because Prepare may have put other nodes, deeper or shallower,
    // in the slots, and GrowDepth alone can only raise it.
    mDepth = 1;
    ForEachPart([&](I_ENode* p) { GrowDepth(p); });
}

// The NULL flag is copied after the read, since it speaks of the value read last. The other
// accessors follow the same order. With no match and no ELSE there is no branch, and the result is
// 0 with the flag set.
int ENode_Func_CaseBase::long_val(RecID id) {
    I_ENode* branch = FindBranch(id);
    if (!branch) return mIsNull = true, 0;
    int v = branch->long_val(id);
    mIsNull = branch->is_null();
    return v;
}

std::uint32_t ENode_Func_CaseBase::get_ResultValueType() const {
    return ChoiceValueType(*this, *this, ENode_Func::get_ResultValueType());
}

// The branch's integer is handed to ChosenInteger together with both nodes before it is returned,
// a step long_val does not take.
long long ENode_Func_CaseBase::llong_val(RecID id) {
    I_ENode* branch = FindBranch(id);
    if (!branch) return mIsNull = true, 0;
    long long v = branch->llong_val(id);
    mIsNull = branch->is_null();
    return ChosenInteger(*this, *branch, v);
}

double ENode_Func_CaseBase::double_val(RecID id) {
    I_ENode* branch = FindBranch(id);
    if (!branch) return mIsNull = true, 0.0;
    double v = branch->double_val(id);
    mIsNull = branch->is_null();
    return v;
}

// Without a branch the buffer is left untouched and null is returned, so look at the result or the
// NULL flag before using the text.
char16_t* ENode_Func_CaseBase::str_val(RecID id, char16_t* buffer, int length) {
    I_ENode* branch = FindBranch(id);
    if (!branch) return mIsNull = true, nullptr;
    char16_t* end = branch->str_val(id, buffer, length);
    mIsNull = branch->is_null();
    return end;
}

std::unique_ptr<String> ENode_Func_CaseBase::str_val(RecID id, int limit) {
    I_ENode* branch = FindBranch(id);
    if (!branch) return mIsNull = true, nullptr;
    std::unique_ptr<String> text = branch->str_val(id, limit);
    mIsNull = branch->is_null();
    return text;
}

// Returns false for NULL, which covers both no branch and a branch from which no bytes could be
// read; the flag and the return value are thus always opposites.
bool ENode_Func_CaseBase::ReadChosenBytes(RecID id, std::string& bytes) {
    I_ENode* branch = FindBranch(id);
    mIsNull = !branch || !ReadNodeBytes(*branch, id, bytes);
    return !mIsNull;
}

// A CASE has no type when none of its results has one, as in THEN NULL ELSE NULL. A missing ELSE
// counts as typeless too, since it yields NULL.
bool ENode_Func_CaseBase::get_IsOfNoType() const {
    if (ENode_Func::get_IsOfNoType()) return true;
    for (std::uint32_t i = 1; i <= mThen->get_Count(); ++i)
        if (!mThen->get_ItemAt(i)->get_IsOfNoType()) return false;
    return !mElse || mElse->get_IsOfNoType();
}

// Tests the possible results only, not the conditions or the compared value, and stops at the
// first that passes.
bool ENode_Func_CaseBase::AnyAnswer(std::function<bool(I_ENode&)> const& test) {
    for (std::uint32_t i = 1; i <= mThen->get_Count(); ++i)
        if (test(*mThen->get_ItemAt(i))) return true;
    return mElse && test(*mElse);
}

// The longest result decides, whichever branch the record would take: results of 3 and 10
// characters give 10. The comparison is signed and starts from 0, so a length above 0x7FFFFFFF
// counts as negative and is passed over.
std::uint32_t ENode_Func_CaseBase::define_length(RecID id) {
    std::int32_t longest = 0;
    for (std::uint32_t i = 1; i <= mThen->get_Count(); ++i)
        longest = std::max(longest, static_cast<std::int32_t>(mThen->get_ItemAt(i)->max_length(id)));
    if (mElse) longest = std::max(longest, static_cast<std::int32_t>(mElse->max_length(id)));
    return static_cast<std::uint32_t>(longest);
}

// Starts from 1 and becomes 2 as soon as one possible result has a length that varies by record,
// because the chosen branch may be that one.
std::uint32_t ENode_Func_CaseBase::setup_length_type() {
    mLengthType = 1;
    for (std::uint32_t i = 1; i <= mThen->get_Count(); ++i)
        if (mThen->get_ItemAt(i)->GetLengthType() == 2) mLengthType = 2;
    if (mElse && mElse->GetLengthType() == 2) mLengthType = 2;
    return mLengthType;
}

// The compared value is printed through DumpCaseValue ahead of the lists, so each form can add its
// own part at that place.
void ENode_Func_CaseBase::DumpSelf(I_OStream& stream) {
    ENode_Func::DumpSelf(stream);
    DumpCaseValue(stream);
    stream.IndentRight();
    print(stream, "When_Array");
    print_array(stream, *mWhen);
    print(stream, "Then_Array");
    print_array(stream, *mThen);
    stream.IndentLeft();
    print(stream, "Else");
    if (mElse) print(stream, smart_ptr<I_Node>(static_cast<I_Node*>(mElse->QueryInterface(IID_I_Node))));
}

// ---- simple CASE ------------------------------------------------------------------

ENode_Func_SimpleCase::ENode_Func_SimpleCase() {
    put_Name("SimpleCase");
    // The shortest simple CASE has three parts: the compared value, one WHEN and one THEN.
    put_ArgLimits(3, kNoMaxArgs);
    put_Descriptions(kSimpleArguments, kSimpleDescription);
}

// The cached WHEN forms are not copied, as their text pointers lead into the source's nodes;
// FindBranch builds them anew for the copy.
ENode_Func_SimpleCase::ENode_Func_SimpleCase(ENode_Func_SimpleCase const& other)
    : ENode_Func_CaseBase(other), mCaseValue(CopyChild(other.mCaseValue.get())) {}

ENode_Func_SimpleCase::~ENode_Func_SimpleCase() { ReleaseChildDeferred(mCaseValue); }

void ENode_Func_SimpleCase::ReplaceParts(std::function<smart_ptr<I_ENode>(smart_ptr<I_ENode> const&)> const& f) {
    if (mCaseValue) mCaseValue = f(mCaseValue);
    ENode_Func_CaseBase::ReplaceParts(f);
    // The forms point at texts inside the WHEN nodes, which may just have been exchanged.
    // FindBranch compares only the counts and would not notice an exchange by itself.
    mWhenForms.clear();
}

void ENode_Func_SimpleCase::put_CaseValue(smart_ptr<I_ENode> value) {
    GrowDepth(value.get());
    mCaseValue = std::move(value);
}

// The compared value is prepared first because its type is what each WHEN is checked against. Null
// is returned since the node stays in place and only its parts change.
smart_ptr<I_ENode> ENode_Func_SimpleCase::Preprocess(Environment* env) {
    StExpressionWalk walk(get_NodeName());
    std::uint32_t caseType = 0;
    if (mCaseValue) caseType = ChoiceType(*Prepare(mCaseValue, env));
    PrepareParts(env, true, caseType);
    // The WHEN nodes may have been replaced.
    mWhenForms.clear();
    return nullptr;
}

namespace {

// The text of a plain text constant (not a node that only derives from one,
// whose text may come from elsewhere); null for any other node.
String const* ConstantText(I_ENode* node) {
    // The exact type is compared, so a class derived from ENode_Str is refused, which a
    // dynamic_cast would let through. The pointer returned leads into the node and lasts no longer
    // than the node does.
    if (typeid(*node) != typeid(ENode_Str)) return nullptr;
    return &dynamic_cast<ENode_Str&>(*node).get_Text();
}

}  // namespace

// Notes each WHEN's result type and, for a plain text constant, its text, so that this is not
// worked out for each record. The entries line up with mWhen: entry i - 1 belongs to item i.
void ENode_Func_SimpleCase::FindWhenForms() {
    mWhenForms.clear();
    for (std::uint32_t i = 1; i <= mWhen->get_Count(); ++i) {
        I_ENode* when = mWhen->get_ItemAt(i).get();
        std::uint32_t type = when->get_ResultType();
        mWhenForms.push_back({type, type == kString ? ConstantText(when) : nullptr});
    }
}

// Gives the compared field's text for the record as a view, or false when the value is not a text
// field or its text may be too long; the caller then compares through String objects. The view may
// lie in mCaseText, which the next call overwrites, so it must not be kept.
bool ENode_Func_SimpleCase::ReadCaseText(RecID id, std::u16string_view& text) {
    // The cast is made once per node and remembered by its address, not repeated for each record.
    if (mCaseChecked != mCaseValue.get()) {
        mCaseChecked = mCaseValue.get();
        mCaseTextField = dynamic_cast<ENode_StringField*>(mCaseChecked);
    }
    if (!mCaseTextField) return false;
    if (mCaseTextField->TextInRun(id, text)) return true;
    // One more than the longest text: a maximum of 20 characters asks for room for 21. The buffer
    // only grows, so later records reuse it.
    std::size_t room = static_cast<std::size_t>(mCaseTextField->max_length(id)) + 1;
    if (room > 0x10000000) return false;
    if (mCaseText.size() < room) mCaseText.resize(room);
    // A NULL reads as the empty text; the caller asks the field's NULL flag.
    char16_t* end = mCaseTextField->str_val(id, mCaseText.data(), static_cast<int>(room));
    text = {mCaseText.data(), end && end >= mCaseText.data() ? std::size_t(end - mCaseText.data()) : 0};
    return true;
}

// Returns the THEN of the first WHEN equal to the compared value, else ELSE, which may be null.
// CASE 2 WHEN 1 THEN 'a' WHEN 2 THEN 'b' fails at i = 1 and returns 'b' at i = 2; later WHENs are
// not read. The WHEN's type selects the accessor for both sides, and a type not listed matches
// nothing.
I_ENode* ENode_Func_SimpleCase::FindBranch(RecID id) {
    if (!mCaseValue) return mElse.get();
    if (mWhenForms.size() != mWhen->get_Count()) FindWhenForms();
    // A text field against text constants: the field's text is read once
    // and compared where it lies, without a String per record.
    std::u16string_view caseText;
    enum { kUnread, kRead, kNotText } textState = kUnread;
    // NULL is equal to no value: a NULL operand or WHEN value matches none.
    bool caseNull = false;
    for (std::uint32_t i = 1; i <= mWhen->get_Count(); ++i) {
        WhenForm const& form = mWhenForms[i - 1];
        I_ENode* when = mWhen->get_ItemAt(i).get();
        bool equal = false;
        switch (form.type) {
            case kNull:
            case kInt:
            case kDateTime:
            case kDate:
            case kTime: {
                long long w = when->llong_val(id);
                // The flag is kept before the compared value is read, because that read could
                // change it if the two sides share a node.
                bool whenNull = when->is_null();
                long long v = mCaseValue->llong_val(id);
                equal = !whenNull && !mCaseValue->is_null() && w == v;
                break;
            }
            case kDouble:
            case kMoney: {
                double w = when->double_val(id);
                bool whenNull = when->is_null();
                double v = mCaseValue->double_val(id);
                equal = !whenNull && !mCaseValue->is_null() && w == v;
                break;
            }
            case kString: {
                if (form.text) {
                    // The field is read at the first text constant and the outcome kept for the
                    // rest of the loop. kNotText is remembered as well, so a failed attempt is not
                    // repeated for each WHEN.
                    if (textState == kUnread) {
                        textState = ReadCaseText(id, caseText) ? kRead : kNotText;
                        caseNull = textState == kRead && mCaseTextField->is_null();
                    }
                    if (textState == kRead) {
                        // Compares length and code units exactly, so 'Ab' does not match 'ab'.
                        equal = !caseNull && caseText == std::u16string_view(form.text->c_str(), form.text->length());
                        break;
                    }
                }
                std::unique_ptr<String> w = when->str_val(id, -1);
                bool whenNull = !w || when->is_null();
                std::unique_ptr<String> v = mCaseValue->str_val(id, -1);
                equal = !whenNull && v && !mCaseValue->is_null() && w->compare(*v) == 0;
                break;
            }
            default: break;
        }
        if (equal) return mThen->get_ItemAt(i).get();
    }
    return mElse.get();
}

void ENode_Func_SimpleCase::DumpCaseValue(I_OStream& stream) {
    print(stream, "Switch");
    if (mCaseValue) print(stream, smart_ptr<I_Node>(static_cast<I_Node*>(mCaseValue->QueryInterface(IID_I_Node))));
}

// ---- searched CASE ----------------------------------------------------------------

ENode_Func_SearchedCase::ENode_Func_SearchedCase() {
    put_Name("SearchedCase");
    put_ArgLimits(2, kNoMaxArgs);
    put_Descriptions(kSearchedArguments, kSearchedDescription);
}

smart_ptr<I_ENode> ENode_Func_SearchedCase::Preprocess(Environment* env) {
    StExpressionWalk walk(get_NodeName());
    PrepareParts(env, false, 0);
    return nullptr;
}

// A condition holds when its integer value is not 0, and the first that holds wins: for conditions
// reading 0, 1, 1 the second THEN is returned and the third condition is not evaluated.
I_ENode* ENode_Func_SearchedCase::FindBranch(RecID id) {
    for (std::uint32_t i = 1; i <= mWhen->get_Count(); ++i)
        if (mWhen->get_ItemAt(i)->llong_val(id) != 0) return mThen->get_ItemAt(i).get();
    return mElse.get();
}

}  // namespace orx
