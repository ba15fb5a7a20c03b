// The function-node base.
#include "expressions/functions/enode_func.h"

#include <algorithm>
#include <string>

#include "expressions/dump_helpers.h"
#include "expressions/expression_depth.h"
#include "expressions/environment.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"
#include "fields/i_field_ex.h"
#include "storage/tables/i_table_storage_join.h"
#include "zshared/containers/array_set.h"
#include "values/value_approximate.h"
#include "values/value_money.h"
#include "zshared/values/field_types.h"
#include "zshared/strings/i_collator.h"
#include "zshared/values/i_value.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx {

// Implements what function nodes of an expression tree share: owning the argument nodes and
// answering questions about the whole call by asking them. Arguments enter through the
// constructors, AssignArgs or AddChild, which put a placeholder node where a null is given, so
// many loops call an argument without a check. Preprocess then checks the count, prepares the
// arguments and settles anew what depends on them: result type, depth, single field, collator and
// length. Callers number arguments from 1, while mArgs is indexed from 0 and only its first mCount
// slots are in use. Code that changes the arguments has to keep mCount, mCapacity and mDepth in
// step.
char const* FuncFamilyGroupName(std::uint32_t family) {
    static char const* const kNames[] = {"",
                                         "Aggregation functions",
                                         "Bitwise functions",
                                         "DateTime functions",
                                         "FlowControl functions",
                                         "Link functions",
                                         "List functions",
                                         "Numeric functions",
                                         "Operators",
                                         "Predicates",
                                         "Service functions",
                                         "String functions",
                                         "Trigonometry functions"};
    // Family 0 and numbers above 12 both give the empty string, so the result is never null.
    return family <= 12 ? kNames[family] : "";
}

// Builds a nullable value of the requested type and copies the node's result for record 0 into it.
// Each branch evaluates the node before it asks is_null(), so the null state is read after the
// evaluation it belongs to. An unlisted type gives a null pointer, which the caller must expect.
smart_ptr<I_Value> MakeValueOfNode(I_ENode& node, std::uint32_t resultType) {
    smart_ptr<I_Value> value;
    switch (resultType) {
        case I_ENode::kInt: {
            long long v = node.llong_val(0);
            value = internal::CreateValue(kTypeLLong, internal::kValueNullable);
            if (value && !node.is_null()) value->put_LLong(v);
            break;
        }
        case I_ENode::kDouble:
        case I_ENode::kMoney: {
            double v = node.double_val(0);
            value = resultType == I_ENode::kMoney
                        ? MakeMoneyValue(true)
                        : smart_ptr<I_Value>(static_cast<I_Value*>(
                              new Value_double_null(gDoubleDefaultPrecision, gDoubleDefaultScale)));
            if (!node.is_null()) value->put_Double(v);
            break;
        }
        case I_ENode::kString: {
            std::unique_ptr<String> text = node.str_val(0, -1);
            // The value is sized by its text, with a minimum of 1: "abc" asks for 3, while an
            // empty or absent text asks for 1.
            std::uint32_t length = text ? static_cast<std::uint32_t>(text->length()) : 0;
            value = internal::CreateValue_String(internal::kValueNullable, length > 0 ? length : 1, nullptr, false);
            // A node that is not null but returns no text becomes an empty string, not a null
            // value.
            if (value && !node.is_null()) value->put_String(text ? *text : String());
            break;
        }
        case I_ENode::kDateTime: {
            long long v = node.llong_val(0);
            value = internal::CreateValue(kTypeDateTime, internal::kValueNullable);
            if (value && !node.is_null()) value->put_LLong(v);
            break;
        }
        case I_ENode::kDate:
        case I_ENode::kTime: {
            int v = node.long_val(0);
            value = internal::CreateValue(resultType == I_ENode::kDate ? kTypeDate : kTypeTime,
                                          internal::kValueNullable);
            if (value && !node.is_null()) {
                // Both types arrive through the signed long_val; a date is stored signed, a time
                // unsigned.
                if (resultType == I_ENode::kDate)
                    value->put_Long(v);
                else
                    value->put_ULong(static_cast<unsigned int>(v));
            }
            break;
        }
        default: return nullptr;
    }
    // The branches skip the store for a null node, so the null mark is set here for all of them.
    if (value && node.is_null()) value->put_IsNull(true);
    return value;
}

ENode_Func::ENode_Func() : ENode(kNodeFunc) { mVolatility = kImmutable; }

ENode_Func::ENode_Func(smart_ptr<I_ENode> a1) : ENode_Func() {
    Reserve(1);
    mArgs[0] = a1 ? a1 : MakePlaceholderNode();
    // The count is set before UpdateDepth, which looks at the first mCount slots only. The
    // delegated constructor has already finished, so if something throws from here on the
    // destructor runs and releases the counted arguments.
    mCount = 1;
    UpdateDepth();
}

ENode_Func::ENode_Func(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2) : ENode_Func() {
    Reserve(2);
    mArgs[0] = a1 ? a1 : MakePlaceholderNode();
    mArgs[1] = a2 ? a2 : MakePlaceholderNode();
    mCount = 2;
    UpdateDepth();
}

ENode_Func::ENode_Func(smart_ptr<I_ENode> a1, smart_ptr<I_ENode> a2, smart_ptr<I_ENode> a3) : ENode_Func() {
    Reserve(3);
    mArgs[0] = a1 ? a1 : MakePlaceholderNode();
    mArgs[1] = a2 ? a2 : MakePlaceholderNode();
    mArgs[2] = a3 ? a3 : MakePlaceholderNode();
    mCount = 3;
    UpdateDepth();
}

ENode_Func::ENode_Func(smart_ptr<ArgumentList> args) : ENode_Func() { AssignArgs(std::move(args)); }

// Copies the tree below the node as well: every argument goes through CopyChild, so the two nodes
// do not share an argument array.
ENode_Func::ENode_Func(ENode_Func const& other)
    : ENode(other),
      mArrayResultType(other.mArrayResultType),
      mArrayItemsCount(other.mArrayItemsCount),
      mFamily(other.mFamily),
      mStoredName(other.mStoredName),
      mMinArgs(other.mMinArgs),
      mMaxArgs(other.mMaxArgs) {
    // When the source's mName points into its own mStoredName, the copy must point into its own
    // string, or the name would dangle once the source is destroyed. Any other pointer is taken
    // over as it is, so its text has to outlive both nodes.
    bool ownName = other.mName != nullptr && other.mName == other.mStoredName.c_str();
    mName = ownName ? mStoredName.c_str() : other.mName;
    Reserve(other.mCount);
    for (std::uint32_t i = 0; i < other.mCount; ++i) {
        mArgs[i] = CopyChild(other.mArgs[i].get());
        // The count grows with each copied child, so it never covers a slot that has not been
        // filled yet.
        mCount = static_cast<std::uint16_t>(i + 1);
    }
    mVolatility = kImmutable;
}

ENode_Func::~ENode_Func() { ReleaseArgs(); }

// Empties the node but keeps the array and mCapacity, so the slots can be filled again without a
// new allocation.
void ENode_Func::ReleaseArgs() {
    for (std::uint32_t i = 0; i < mCount; ++i) ReleaseChildDeferred(mArgs[i]);
    mCount = 0;
}

void ENode_Func::Reserve(std::uint32_t capacity) {
    if (capacity <= mCapacity) return;
    // mCapacity has 16 bits, so a larger request is cut to 65535 instead of wrapping in the cast
    // below. A caller that needs more must refuse beforehand, as CheckArgCount and AddChild do.
    if (capacity > 0xFFFF) capacity = 0xFFFF;
    auto fresh = std::make_unique<smart_ptr<I_ENode>[]>(capacity);
    for (std::uint32_t i = 0; i < mCount; ++i) fresh[i] = mArgs[i];
    // The old slots give their references back only after the new ones hold theirs.
    mArgs = std::move(fresh);
    mCapacity = static_cast<std::uint16_t>(capacity);
}

void ENode_Func::put_NodeName(String const& name) {
    mStoredName = name.toUtf8();
    // Assigning mStoredName may move its buffer, so mName has to be taken again after every
    // change.
    mName = mStoredName.c_str();
}

void ENode_Func::put_Descriptions(char const* arguments, char const* description) {
    mArgumentsDesc = String(arguments ? arguments : "");
    mFuncDesc = String(description ? description : "");
}

// The bounds are inclusive, and kNoMaxArgs switches the upper one off. The last test still holds
// an unbounded function to 65535 arguments, which the 16-bit count needs.
void ENode_Func::CheckArgCount(std::uint32_t count) const {
    if (count < mMinArgs) throw xMethodError(0x9050C, get_NodeName(), std::to_string(mMinArgs).c_str());
    if (mMaxArgs != kNoMaxArgs && count > mMaxArgs)
        throw xMethodError(0x9050D, get_NodeName(), std::to_string(mMaxArgs).c_str());
    if (count > 0xFFFF) throw xMethodError(0x9050D, get_NodeName(), std::to_string(0xFFFF).c_str());
}

// The depth is one more than that of the deepest argument: none gives 1, depths 2 and 5 give 6.
// All arguments are scanned, so the result may also shrink after a replacement.
void ENode_Func::UpdateDepth() {
    std::uint32_t deepest = 0;
    for (std::uint32_t i = 0; i < mCount; ++i)
        if (mArgs[i]) deepest = std::max(deepest, mArgs[i]->get_Depth());
    mDepth = CheckExpressionDepth(deepest + 1, get_NodeName());
}

void ENode_Func::AssignArgs(smart_ptr<ArgumentList> args) {
    // The old arguments go first, so a count refused below leaves the node without arguments.
    ReleaseArgs();
    std::uint32_t count = args ? args->get_Count() : 0;
    CheckArgCount(count);
    // An empty list still gets an array of one slot, but mCapacity is recorded as 0, so a later
    // AddChild reserves before it writes.
    auto fresh = std::make_unique<smart_ptr<I_ENode>[]>(count > 0 ? count : 1);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The argument list counts from 1, the array from 0.
        smart_ptr<I_ENode> const& item = args->get_ItemAt(i + 1);
        fresh[i] = item ? item : MakePlaceholderNode();
    }
    mArgs = std::move(fresh);
    mCapacity = static_cast<std::uint16_t>(count);
    mCount = static_cast<std::uint16_t>(count);
    UpdateDepth();
}

// Appends one argument, with both limits tested before anything changes. The function's own
// minimum and maximum are not tested here, because a call under construction may still be short;
// Preprocess tests them.
void ENode_Func::AddChild(smart_ptr<I_ENode> node) {
    // At 65535 Reserve could not grow any more and the increment below would wrap mCount to 0.
    if (mCount == 0xFFFF) throw xMethodError(0x9050D, get_NodeName(), std::to_string(0xFFFF).c_str());
    if (node && node->get_Depth() + 1 > kMaxExpressionDepth) CheckExpressionDepth(node->get_Depth() + 1, get_NodeName());
    // Capacity goes 3, 6, 12 and so on by doubling; from 49152 the doubled 98304 is cut to 65535
    // by Reserve.
    if (mCount == mCapacity) Reserve(mCount == 0 ? 3 : 2u * mCount);
    mArgs[mCount++] = node ? node : MakePlaceholderNode();
    // Adding can only deepen the node, so comparing with the new argument is enough and the others
    // need no scan.
    mDepth = std::max(mDepth, mArgs[mCount - 1]->get_Depth() + 1);
}

smart_ptr<I_ENode> ENode_Func::get_Child(std::uint32_t index) const {
    if (index < 1 || index > mCount) return nullptr;
    return mArgs[index - 1];
}

std::uint32_t ENode_Func::get_ResultType() const {
    // Zero means the type is not settled yet. The first question settles and caches it, even on a
    // const node, and Preprocess sets it back to zero.
    if (mResultType == 0) const_cast<ENode_Func*>(this)->SetFuncResultType();
    return mResultType;
}

// Folds the argument types from left to right, starting from kInt, so the order counts. Strings,
// dates, times and money replace what came before, whereas a double replaces anything but money:
// (int, money, double) gives money, (money, string) gives string, (string, double) gives double.
std::uint32_t ENode_Func::SetFuncResultType() {
    std::uint32_t result = kInt;
    for (std::uint32_t i = 0; i < mCount; ++i) {
        if (!mArgs[i]) continue;
        switch (std::uint32_t t = mArgs[i]->get_ResultType()) {
            case kDouble:
                if (result != kMoney) result = kDouble;
                break;
            case kString:
            case kDateTime:
            case kDate:
            case kTime:
            case kMoney: result = t; break;
            default: break;
        }
    }
    mResultType = result;
    return result;
}

// A call without arguments counts as constant, as no argument speaks against it.
bool ENode_Func::is_const() const {
    for (std::uint32_t i = 0; i < mCount; ++i)
        if (mArgs[i] && !mArgs[i]->is_const()) return false;
    return true;
}

bool ENode_Func::is_fieldDependent() const {
    for (std::uint32_t i = 0; i < mCount; ++i)
        if (mArgs[i] && mArgs[i]->is_fieldDependent()) return true;
    return false;
}

bool ENode_Func::get_IsAggregative() const {
    for (std::uint32_t i = 0; i < mCount; ++i)
        if (mArgs[i] && mArgs[i]->get_IsAggregative()) return true;
    return false;
}

// Gives the one join column that the arguments agree on, or 0. Columns 3 and 3 give 3, 3 and 5
// give 0, and 3 with a constant gives 3.
std::uint32_t ENode_Func::get_JoinColumnIndex() const {
    std::uint32_t result = 0;
    for (std::uint32_t i = 0; i < mCount; ++i) {
        I_ENode* a = mArgs[i].get();
        if (!a) continue;
        std::uint32_t index = a->get_JoinColumnIndex();
        if (index == 0) {
            // An argument without a column is passed over only if it is constant or indirect; any
            // other makes a single column impossible.
            if (!a->is_const() && !a->is_indirect()) return 0;
            continue;
        }
        if (result == 0) result = index;
        else if (result != index) return 0;
    }
    return result;
}

smart_ptr<I_TableEx> ENode_Func::get_BaseTable() const {
    smart_ptr<I_TableEx> result;
    for (std::uint32_t i = 0; i < mCount; ++i) {
        I_ENode* a = mArgs[i].get();
        if (!a) continue;
        smart_ptr<I_TableEx> table = a->get_BaseTable();
        if (i == 0) {
            result = table;
            continue;
        }
        if (table) {
            if (!a->is_const()) return nullptr;
        } else if (result) {
            return nullptr;
        }
    }
    return result;
}

void ENode_Func::SetGroup(std::uint32_t group, std::uint32_t count) {
    for (std::uint32_t i = 0; i < mCount; ++i) mArgs[i]->SetGroup(group, count);
}

void ENode_Func::SetSelection(smart_ptr<ArraySet> selection) {
    for (std::uint32_t i = 0; i < mCount; ++i) mArgs[i]->SetSelection(selection);
}

void ENode_Func::SetSelection2(smart_ptr<ArraySet> selection) {
    for (std::uint32_t i = 0; i < mCount; ++i) mArgs[i]->SetSelection2(selection);
}

void ENode_Func::SetSelectionOverJoin(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) {
    for (std::uint32_t i = 0; i < mCount; ++i) mArgs[i]->SetSelectionOverJoin(join, selection);
}

void ENode_Func::SetSelectionOverJoin2(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) {
    for (std::uint32_t i = 0; i < mCount; ++i) mArgs[i]->SetSelectionOverJoin2(join, selection);
}

bool ENode_Func::get_IsDirty() const {
    for (std::uint32_t i = 0; i < mCount; ++i)
        if (mArgs[i]->get_IsDirty()) return true;
    return false;
}

bool ENode_Func::DependOn(I_FieldEx const* field) const {
    for (std::uint32_t i = 0; i < mCount; ++i)
        if (mArgs[i]->DependOn(field)) return true;
    return false;
}

bool ENode_Func::DependOnAny(smart_ptr<FieldList> fields) const {
    for (std::uint32_t i = 0; i < mCount; ++i)
        if (!mArgs[i]->DependOnAny(fields)) return false;
    return true;
}

void ENode_Func::AddParticipatedFields(smart_ptr<FieldList> fields) {
    for (std::uint32_t i = 0; i < mCount; ++i) mArgs[i]->AddParticipatedFields(fields);
}

// Finds the field that the non-constant arguments have in common, or null when they name different
// ones. Once Preprocess has set mUsedFieldKnown, the stored answer is returned without asking the
// arguments.
I_FieldEx* ENode_Func::DefineUsedField() {
    if (mUsedFieldKnown) return mSingleField;
    std::uint32_t first = 0;
    while (first < mCount && (!mArgs[first] || mArgs[first]->is_const())) ++first;
    if (first == mCount) return nullptr;
    mSingleField = mArgs[first]->DefineUsedField();
    for (std::uint32_t i = first + 1; i < mCount; ++i) {
        I_ENode* a = mArgs[i].get();
        if (!a || a->is_const()) continue;
        I_FieldEx* f = a->DefineUsedField();
        // After a conflict the field is null, and a later argument's field differs from null too,
        // so it cannot bring a single field back.
        if (f != nullptr && f != mSingleField) mSingleField = nullptr;
    }
    return mSingleField;
}

// A missing collator has no say, so the other one wins. Null therefore means either that neither
// side has one or that the two differ.
I_Collator* OperandsCollator(I_Collator* a, I_Collator* b) {
    if (!a) return b;
    if (!b || a->get_IsEqual(b)) return a;
    return nullptr;
}

I_Collator* ENode_Func::DefineUsedCollator() {
    if (mCollatorKnown) return mArgumentsCollator;
    // A collator the node already holds takes precedence, and the arguments are not asked.
    if (mCollator) return mCollator;
    std::uint32_t i = 0;
    for (; i < mCount; ++i) {
        if (!mArgs[i]) continue;
        // This first search includes constants, so a constant's collator can be the starting one;
        // the comparison below leaves constants out.
        if (I_Collator* c = mArgs[i]->DefineUsedCollator()) {
            mCollator = c;
            break;
        }
    }
    if (!mCollator) return nullptr;
    // An argument that reads no field of a rule (a CASE of constants) has
    // none to oppose: the fields' rule holds. Two rules that differ leave
    // none.
    for (++i; i < mCount; ++i) {
        I_ENode* a = mArgs[i].get();
        if (!a || a->is_const()) continue;
        I_Collator* c = a->DefineUsedCollator();
        if (c != nullptr && !mCollator->get_IsEqual(c)) {
            // Clearing the member as well lets Preprocess fall back to the environment's collator
            // after a conflict.
            mCollator = nullptr;
            return nullptr;
        }
    }
    return mCollator;
}

void ENode_Func::GetSequences(smart_ptr<SequenceList>& list) {
    for (std::uint32_t i = 0; i < mCount; ++i) mArgs[i]->GetSequences(list);
}

// Prepares the arguments before the node itself, since everything settled afterwards is derived
// from them. The null result tells the parent to keep this node, just as the loop below keeps an
// argument that returns null.
smart_ptr<I_ENode> ENode_Func::Preprocess(Environment* env) {
    StExpressionWalk walk(get_NodeName());
    CheckArgCount(mCount);
    for (std::uint32_t i = 0; i < mCount; ++i) {
        if (!mArgs[i]) continue;
        if (smart_ptr<I_ENode> replacement = mArgs[i]->Preprocess(env)) mArgs[i] = replacement;
    }
    // A replaced argument may have another type: settle the type again.
    mResultType = 0;
    UpdateDepth();
    // The flag is lowered so that DefineUsedField really asks the arguments again, and raised once
    // the answer is stored. The collator flag below works the same way.
    mUsedFieldKnown = false;
    DefineUsedField();
    mUsedFieldKnown = true;
    mCollatorKnown = false;
    DefineUsedCollator();
    // The arguments' own answer is saved before the environment's default can fill mCollator.
    // DefineUsedCollator reports the saved one from then on, so a parent node does not take the
    // default for a rule that comes from a field.
    mArgumentsCollator = mCollator;
    mCollatorKnown = true;
    if (!mCollator && env) mCollator = env->get_Collator();
    // The lengths of the former arguments are wiped before GetLengthType is asked again.
    mLengthType = 0;
    mMaxLength = 0;
    GetLengthType();
    return nullptr;
}

void ENode_Func::CleanUp() {
    for (std::uint32_t i = 0; i < mCount; ++i) mArgs[i]->CleanUp();
}

// Compares by identity, not by content, and returns a position counted from 1. Zero means not
// found, which the RemoveChild overload below uses as its test.
std::uint32_t ENode_Func::FindChild(I_ENode const* child) const {
    for (std::uint32_t i = 0; i < mCount; ++i)
        if (mArgs[i].get() == child) return i + 1;
    return 0;
}

void ENode_Func::RemoveChild(std::uint32_t index) {
    if (index < 1 || index > mCount) return;
    // This reference keeps the argument alive while the others move down over its slot. Removing 2
    // of 3 moves the third into the second slot and clears the last, so no slot beyond mCount
    // holds on to a node.
    smart_ptr<I_ENode> removed = mArgs[index - 1];
    for (std::uint32_t i = index; i < mCount; ++i) mArgs[i - 1] = mArgs[i];
    mArgs[mCount - 1] = nullptr;
    --mCount;
    ReleaseChildDeferred(removed);
}

void ENode_Func::RemoveChild(I_ENode const* child) {
    if (std::uint32_t index = FindChild(child)) RemoveChild(index);
}

void ENode_Func::ReplaceChild(std::uint32_t index, smart_ptr<I_ENode> node) {
    if (index < 1 || index > mCount) return;
    smart_ptr<I_ENode> slot = node ? node : MakePlaceholderNode();
    // Checked before the slot changes, so a replacement that is too deep leaves the node as it
    // was.
    CheckExpressionDepth(slot->get_Depth() + 1, get_NodeName());
    smart_ptr<I_ENode> old = mArgs[index - 1];
    mArgs[index - 1] = slot;
    ReleaseChildDeferred(old);
    UpdateDepth();
}

smart_ptr<I_Value> ENode_Func::toValue() { return MakeValueOfNode(*this, get_ResultType()); }

void ENode_Func::DumpSelf(I_OStream& stream) {
    stream.WriteIndent();
    stream.put(get_NodeName(), -1);
    stream.put(" {join_index = ", -1);
    String index;
    index << get_JoinColumnIndex();
    stream.put(index.c_str(), index.length());
    stream.put("}\n", -1);
}

void ENode_Func::Dump(I_OStream& stream) {
    StExpressionWalk walk(get_NodeName());
    DumpSelf(stream);
    stream.IndentRight();
    for (std::uint32_t i = 0; i < mCount; ++i) {
        if (!mArgs[i]) continue;
        // print takes an I_Node, so each argument is asked for that interface first.
        smart_ptr<I_Node> node(static_cast<I_Node*>(mArgs[i]->QueryInterface(IID_I_Node)));
        print(stream, node);
    }
    stream.IndentLeft();
}

std::uint32_t ENode_Func::MaxArgLength(RecID id) {
    std::int32_t longest = 0;
    for (std::uint32_t i = 0; i < mCount; ++i) {
        // Lengths are compared as signed numbers, so 0xFFFFFFFF counts as -1 and loses to 10.
        // Starting from 0 keeps the result from going negative, and a call without arguments gives
        // 0.
        auto length = static_cast<std::int32_t>(mArgs[i]->max_length(id));
        longest = std::max(longest, length);
    }
    return static_cast<std::uint32_t>(longest);
}

// A single argument of length type 2 makes the whole call 2; otherwise, and without arguments, the
// answer is 1.
std::uint32_t ENode_Func::ArgsLengthType() {
    for (std::uint32_t i = 0; i < mCount; ++i)
        if (mArgs[i]->GetLengthType() == 2) return 2;
    return 1;
}

}  // namespace orx
