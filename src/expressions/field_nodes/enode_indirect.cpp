// The holder of a variable's value: forwarding, assignment, the guard.
#include "expressions/field_nodes/enode_indirect.h"

#include "expressions/constants/enode_const.h"
#include "expressions/dump_helpers.h"
#include "expressions/enode_array.h"
#include "expressions/functions/enode_func.h"
#include "expressions/make_enode_const.h"
#include "expressions/parameter_def.h"
#include "fields/i_field_ex.h"
#include "storage/tables/i_table_storage_join.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/array_set.h"
#include "zshared/values/i_value_variant.h"
#include "zshared/containers/range.h"

namespace orx {

// Marks the node busy for a scope; `reentered` tells that it was busy
// already (the answer then must not go through the target again).
class ENode_Indirect::StBusy {
public:
    // Saves the earlier state of the flag before setting it. The destructor puts that state back
    // instead of clearing the flag, so a nested scope leaves the node busy for the scope around
    // it.
    explicit StBusy(bool& busy) : mBusy(busy), mWas(busy) { busy = true; }
    ~StBusy() { mBusy = mWas; }
    bool reentered() const { return mWas; }

private:
    bool& mBusy;
    bool mWas;
};

namespace {

// f's answer, or `fallback` when the node is already answering.
template <class R, class F>
R Guarded(bool& busy, R fallback, F f) {
    // Busy means a call on this same node is further up the stack; the fallback goes back without
    // touching the target, and this ends a cycle of variables. The fallback is an ordinary
    // argument, so the caller has computed it even when it is not used.
    if (busy) return fallback;
    bool was = busy;
    busy = true;
    // A local destructor restores the flag, so it is also restored when f throws. Without that,
    // one failed read would leave the node answering with fallbacks from then on.
    struct Reset {
        bool& b;
        bool w;
        ~Reset() { b = w; }
    } reset{busy, was};
    return f();
}

}  // namespace

// Decides whether an assigned value would read the variable it is assigned to. For @y = (@y + 1) *
// 2 the product is popped first and its children, the sum and the constant 2, are pushed; 2 has no
// children, then the sum yields @y as a child, which equals self, so the answer is true.
bool TreeHolds(I_ENode const* node, I_ENode const* self) {
    if (node == nullptr || self == nullptr) return false;
    // Tested before is_indirect, because self is normally a variable itself and the next test
    // would answer false for @y = @y.
    if (node == self) return true;
    // Most values are a leaf or a variable: no walk (every read of a
    // variable asks).
    if (node->is_indirect() || node->get_ChildCount() == 0) return false;
    // An explicit stack: deep trees are walked without recursion.
    std::vector<I_ENode const*> pending{node};
    while (!pending.empty()) {
        I_ENode const* n = pending.back();
        pending.pop_back();
        // Self cannot be missed here: children are compared with it before they are pushed, so a
        // variable that reaches this line is another one. Its get_ChildCount would answer for the
        // value it holds, which is why the walk stops first.
        if (n->is_indirect()) continue;  // a variable's value is not part of the tree
        // Children are numbered from 1, so the last index equals the count.
        for (std::uint32_t i = 1, count = n->get_ChildCount(); i <= count; ++i) {
            smart_ptr<I_ENode> child = n->get_Child(i);
            if (!child) continue;
            if (child.get() == self) return true;
            pending.push_back(child.get());
        }
    }
    return false;
}

// Reads the node once and wraps the result in a constant, which keeps no link to the node. Arrays
// and variants are taken whole through toValue; other types are read as a value of the result
// type.
smart_ptr<I_ENode> EvaluateToConstant(I_ENode& node) {
    std::uint32_t type = node.get_ResultType();
    smart_ptr<I_Value> value;
    switch (type) {
        case I_ENode::kNull: break;
        case I_ENode::kArray:
        case I_ENode::kVariant: value = node.toValue(); break;
        // Pointers and enums are read as plain integers, so the constant made from them no longer
        // carries the pointer or enum type.
        default: value = MakeValueOfNode(node, type == I_ENode::kPointer || type == I_ENode::kEnum ? I_ENode::kInt : type);
    }
    // A missing value and a value that is NULL both end as the NULL constant, so the caller gets a
    // node in either case.
    if (!value || value->get_IsNull()) return smart_ptr<I_ENode>(new ENode_Null);
    return make_enode_const(smart_ptr<I_Value const>(value.get()));
}

// The target starts as a NULL node because the forwarding methods dereference mTarget without a
// check. mAssigned stays false, so the first Assign replaces this node instead of copying into it.
ENode_Indirect::ENode_Indirect(smart_ptr<ENode_TypeDef> typeDef)
    : ENode(kNodeNone), mTarget(new ENode_Null) {
    if (typeDef) mTypeNode = make_enode_const(typeDef);
}

// The copy gets its own target and type node, so assigning to one holder does not write into the
// nodes of the other. The snapshot and the busy flag are not taken over: the copy starts idle and
// without a cached value.
ENode_Indirect::ENode_Indirect(ENode_Indirect const& other)
    : ENode(other), mAssigned(other.mAssigned), mSubQuery(other.mSubQuery) {
    mTarget = CopyChild(other.mTarget.get());
    mTypeNode = CopyChild(other.mTypeNode.get());
    // Keeps the rule that mTarget is not empty when the copying yields no node.
    if (!mTarget) mTarget = new ENode_Null;
}

ENode_Indirect::~ENode_Indirect() = default;

void ENode_Indirect::Dump(I_OStream& stream) { print(stream, "ENode_Indirect"); }

// ---- identity and type ---------------------------------------------------------------

std::uint32_t ENode_Indirect::get_Type() const {
    // The node type comes from the target even when a type is declared; the type node answers for
    // the result type and the array properties below.
    return Guarded(mBusy, ENode::get_Type(), [&] { return mTarget->get_Type(); });
}

std::uint32_t ENode_Indirect::get_FuncType() const {
    return Guarded(mBusy, 0u, [&] { return mTarget->get_FuncType(); });
}

// With a declared type the type node answers, so the reported type stays the same while values of
// other types are assigned. Without one the answer follows the current target and can change with
// each assignment.
#define ORX_INDIRECT_TYPED(name, type, fallback)                                                    \
    type ENode_Indirect::name() const {                                                             \
        return Guarded(mBusy, static_cast<type>(fallback),                                          \
                       [&] { return mTypeNode ? mTypeNode->name() : mTarget->name(); });            \
    }

ORX_INDIRECT_TYPED(get_ResultType, std::uint32_t, 0)
ORX_INDIRECT_TYPED(get_ArrayType, std::uint32_t, 0)
ORX_INDIRECT_TYPED(get_ArrayResultType, std::uint32_t, 0)
ORX_INDIRECT_TYPED(get_ArrayItemsCount, std::uint32_t, 0)
#undef ORX_INDIRECT_TYPED

smart_ptr<I_Type> ENode_Indirect::get_CustomType() const {
    return Guarded(mBusy, smart_ptr<I_Type>(),
                   [&] { return mTypeNode ? mTypeNode->get_CustomType() : mTarget->get_CustomType(); });
}

// ---- flags and structure ----------------------------------------------------------------

bool ENode_Indirect::is_null() const {
    // In subquery mode the last snapshot decides, so the answer belongs to the value most recently
    // read and the target is not asked again. Before the first read there is no snapshot and the
    // target answers.
    if (mSubQuery && mCached) return mCached->get_IsNull();
    return Guarded(mBusy, true, [&] { return mTarget->is_null(); });
}

#define ORX_INDIRECT_CONST(type, name, fallback, ...)                                                       \
    type ENode_Indirect::name() const {                                                                     \
        return Guarded(mBusy, static_cast<type>(fallback), [&]() -> type { return mTarget->name(__VA_ARGS__); }); \
    }

// The fallbacks describe a leaf without children, so a tree walk that comes back to a busy holder
// finds nothing to descend into and ends.
ORX_INDIRECT_CONST(bool, is_fieldDependent, false)
ORX_INDIRECT_CONST(bool, get_IsLeaf, true)
ORX_INDIRECT_CONST(std::uint32_t, get_ChildCount, 0)
ORX_INDIRECT_CONST(bool, get_IsAggregative, false)
ORX_INDIRECT_CONST(DTFormat const*, get_DTFormat, nullptr)
ORX_INDIRECT_CONST(bool, get_IsDirty, false)
#undef ORX_INDIRECT_CONST

smart_ptr<I_ENode> ENode_Indirect::get_Child(std::uint32_t index) const {
    return Guarded(mBusy, smart_ptr<I_ENode>(), [&] { return mTarget->get_Child(index); });
}

std::uint32_t ENode_Indirect::get_JoinColumnIndex() const {
    // A subquery's outer reference reports column 0, no place in the join row, in keeping with the
    // row setters below that ignore the subquery's rows.
    if (mSubQuery) return 0;
    return Guarded(mBusy, 0u, [&] { return mTarget->get_JoinColumnIndex(); });
}

smart_ptr<I_TableEx> ENode_Indirect::get_BaseTable() const {
    return Guarded(mBusy, smart_ptr<I_TableEx>(), [&] { return mTarget->get_BaseTable(); });
}

// ---- modes ------------------------------------------------------------------------------------

#define ORX_INDIRECT_PASS(name, params, args)                          \
    void ENode_Indirect::name params {                                 \
        if (mBusy) return;                                             \
        StBusy busy(mBusy);                                            \
        mTarget->name args;                                            \
    }

// The calls act on the target, and the child edits change the target's children, not the holder's
// own slot. If @a holds @b and @b holds @a, SetGroup on @a passes to @b, @b passes back to @a, and
// the busy test ends it there.
ORX_INDIRECT_PASS(UsePrevValues, (bool use), (use))
ORX_INDIRECT_PASS(SetOwnValueMode, (bool own), (own))
ORX_INDIRECT_PASS(SetGroup, (std::uint32_t group, std::uint32_t count), (group, count))
ORX_INDIRECT_PASS(AddParticipatedFields, (smart_ptr<FieldList> fields), (fields))
ORX_INDIRECT_PASS(GetSequences, (smart_ptr<SequenceList>& list), (list))
ORX_INDIRECT_PASS(RemoveChild, (std::uint32_t index), (index))
ORX_INDIRECT_PASS(RemoveChild, (I_ENode const* child), (child))
ORX_INDIRECT_PASS(ReplaceChild, (std::uint32_t index, smart_ptr<I_ENode> node), (index, node))
#undef ORX_INDIRECT_PASS

// An outer reference of a subquery reads the outer query's current row,
// which the subquery places before each run: the subquery's own scans and
// join rows must not move it (over a join of the outer reference's table,
// the inner row would be read in its place).
#define ORX_INDIRECT_PLACE(name, params, args)                         \
    void ENode_Indirect::name params {                                 \
        if (mBusy || mSubQuery) return;                                \
        StBusy busy(mBusy);                                            \
        mTarget->name args;                                            \
    }

ORX_INDIRECT_PLACE(SetSelection, (smart_ptr<ArraySet> s), (s))
ORX_INDIRECT_PLACE(SetSelection2, (smart_ptr<ArraySet> s), (s))
ORX_INDIRECT_PLACE(SetSelectionOverJoin, (smart_ptr<I_TableStorage_Join> j, smart_ptr<ArraySet> s), (j, s))
ORX_INDIRECT_PLACE(SetSelectionOverJoin2, (smart_ptr<I_TableStorage_Join> j, smart_ptr<ArraySet> s), (j, s))
ORX_INDIRECT_PLACE(Set_JoinMixedFields_Values, (MemPtr<unsigned int>* row), (row))
#undef ORX_INDIRECT_PLACE

// ---- values ------------------------------------------------------------------------------------

void ENode_Indirect::TypeNodeTakesTarget() {
    // The type node may be the target itself (TakeValueOf).
    if (mTypeNode && mTarget && mTarget != mTypeNode) mTypeNode->Assign(mTarget);
}

// Call this with mBusy set, as the readers below do: refreshing the type node may read the target,
// and a path back to this holder must meet the guard. The pointer returned stays owned by the
// holder.
I_ENode* ENode_Indirect::ValueSource() {
    if (!mTypeNode) return mTarget.get();
    // A target that is not constant may have a new value at each read, so it is converted again
    // every time. A constant was converted when it was assigned and needs no second pass.
    if (!mTarget->is_const()) mTypeNode->Assign(mTarget);
    return mTypeNode.get();
}

// Keeps the value in mCached as well as returning it, so that is_null can answer for it afterwards
// in subquery mode.
smart_ptr<I_Value> ENode_Indirect::Snapshot(I_ENode* source) {
    mCached = source->toValue();
    return mCached;
}

namespace {

// A read through the value source: a type node is fresh before the read
// (its null flag tells first); a target tells after it is read.
template <class R, class Read, class FromValue>
R ReadThrough(I_ENode* source, bool typed, bool subQuery, bool& isNull, smart_ptr<I_Value>& cached, R none,
              Read read, FromValue fromValue) {
    if (typed && source->is_null()) {
        isNull = true;
        return none;
    }
    // A subquery's outer reference is read as a whole value, without the record id: that id
    // belongs to the subquery's own scan and not to the outer row.
    if (subQuery) {
        cached = source->toValue();
        isNull = !cached || cached->get_IsNull();
        if (isNull) return none;
        return fromValue(*cached);
    }
    // The read must come before is_null, since a node such as a pointed field sets its null flag
    // while reading; asked first, it would tell about the previous record.
    R r = read(source);
    isNull = source->is_null();
    return isNull ? none : r;
}

}  // namespace

int ENode_Indirect::long_val(RecID id) {
    // The comma expression sets the null flag and returns 0. With @a and @b assigned from each
    // other, reading @a reads @b, which reads @a again and stops here; both then report NULL.
    if (mBusy) return mIsNull = true, 0;
    StBusy busy(mBusy);
    I_ENode* s = ValueSource();
    return ReadThrough<int>(s, mTypeNode != nullptr, mSubQuery, mIsNull, mCached, 0,
                            [id](I_ENode* n) { return n->long_val(id); },
                            [](I_Value& v) { return v.get_Long(); });
}

// Reads through llong_val and get_LLong instead of widening long_val, so 5000000000, too large for
// a 32-bit int, keeps its value.
long long ENode_Indirect::llong_val(RecID id) {
    if (mBusy) return mIsNull = true, 0;
    StBusy busy(mBusy);
    I_ENode* s = ValueSource();
    return ReadThrough<long long>(s, mTypeNode != nullptr, mSubQuery, mIsNull, mCached, 0,
                                  [id](I_ENode* n) { return n->llong_val(id); },
                                  [](I_Value& v) { return v.get_LLong(); });
}

double ENode_Indirect::double_val(RecID id) {
    if (mBusy) return mIsNull = true, 0.0;
    StBusy busy(mBusy);
    I_ENode* s = ValueSource();
    return ReadThrough<double>(s, mTypeNode != nullptr, mSubQuery, mIsNull, mCached, 0.0,
                               [id](I_ENode* n) { return n->double_val(id); },
                               [](I_Value& v) { return v.get_Double(); });
}

// A NULL result returns nullptr and leaves an empty string in the buffer, provided there is a
// buffer with room for at least one character.
char16_t* ENode_Indirect::str_val(RecID id, char16_t* buffer, int length) {
    auto none = [&]() -> char16_t* {
        mIsNull = true;
        if (buffer != nullptr && length >= 1) buffer[0] = 0;
        return nullptr;
    };
    if (mBusy) return none();
    StBusy busy(mBusy);
    I_ENode* s = ValueSource();
    char16_t* r = ReadThrough<char16_t*>(
        s, mTypeNode != nullptr, mSubQuery, mIsNull, mCached, nullptr,
        [&](I_ENode* n) { return n->str_val(id, buffer, length); },
        [&](I_Value& v) -> char16_t* {
            if (buffer == nullptr || length < 1) return buffer;
            // One place is held back for the terminator: a length of 10 asks for at most 9
            // characters.
            char16_t* end = v.get_String(buffer, length - 1);
            // When get_String gives no end pointer, the result is an empty string at the start of
            // the buffer. It is not NULL: the null flag was settled from the value before this
            // point.
            return end ? end : (buffer[0] = 0, buffer);
        });
    // The null paths of ReadThrough know nothing of the buffer, and a target that turned out NULL
    // may have written to it, so it is emptied here.
    if (mIsNull && buffer != nullptr && length >= 1) buffer[0] = 0;
    return r;
}

// Goes through the same steps as ReadThrough, which cannot serve here: its last line copies the
// result, and a unique_ptr cannot be copied.
std::unique_ptr<String> ENode_Indirect::str_val(RecID id, int limit) {
    if (mBusy) return mIsNull = true, nullptr;
    StBusy busy(mBusy);
    I_ENode* s = ValueSource();
    if (mTypeNode && s->is_null()) return mIsNull = true, nullptr;
    if (mSubQuery) {
        mCached = s->toValue();
        mIsNull = !mCached || mCached->get_IsNull();
        if (mIsNull) return nullptr;
        return std::make_unique<String>(mCached->get_String(limit));
    }
    std::unique_ptr<String> text = s->str_val(id, limit);
    mIsNull = s->is_null();
    if (mIsNull) return nullptr;
    return text;
}

// A NULL array comes back as an empty pointer with the null flag set. In subquery mode the
// snapshot is turned into an array node, so the caller gets a node in both modes.
smart_ptr<I_ENode> ENode_Indirect::array_val(RecID id) {
    if (mBusy) return mIsNull = true, nullptr;
    StBusy busy(mBusy);
    I_ENode* s = ValueSource();
    if (mTypeNode && s->is_null()) return mIsNull = true, nullptr;
    if (mSubQuery) {
        mCached = s->toValue();
        mIsNull = !mCached || mCached->get_IsNull();
        if (mIsNull) return nullptr;
        return smart_ptr<I_ENode>(ArrayValue_To_ENodeArray(mCached).get());
    }
    smart_ptr<I_ENode> a = s->array_val(id);
    mIsNull = s->is_null();
    return mIsNull ? nullptr : a;
}

smart_ptr<I_ValueVariant> ENode_Indirect::variant_val(RecID id) {
    if (mBusy) return mIsNull = true, nullptr;
    StBusy busy(mBusy);
    I_ENode* s = ValueSource();
    if (mTypeNode && s->is_null()) return mIsNull = true, nullptr;
    if (mSubQuery) {
        mCached = s->toValue();
        mIsNull = !mCached || mCached->get_IsNull();
        if (mIsNull) return nullptr;
        return static_cast<I_ValueVariant*>(mCached->QueryInterface(IID_I_ValueVariant));
    }
    smart_ptr<I_ValueVariant> v = s->variant_val(id);
    mIsNull = s->is_null();
    return mIsNull ? nullptr : v;
}

// A re-entered call returns no value at all, not a value that is NULL, and leaves the null flag
// alone. Callers such as ReadThrough and EvaluateToConstant therefore test for the missing value
// too.
smart_ptr<I_Value> ENode_Indirect::toValue() {
    if (mBusy) return nullptr;
    StBusy busy(mBusy);
    return mTarget->toValue();
}

// ---- assignment ------------------------------------------------------------------------------------

void ENode_Indirect::Assign(smart_ptr<I_ENode> node) {
    // An empty node means NULL; replacing it here keeps mTarget from becoming empty and lets the
    // type tests below use it.
    if (!node) node = new ENode_Null;
    // A value that reads this holder is evaluated now, never kept as a
    // node that would read itself.
    if (TreeHolds(node.get(), this)) return IndirectAssign(node);
    // The first value, or the first after ClearAssigned, becomes the target as it is, whatever its
    // type.
    if (!mAssigned) {
        mTarget = node;
        mAssigned = true;
    } else {
        // Later values are copied into the target if it is a parameter definition, which must stay
        // bound, if it is an enum, which keeps its type, or if the result types agree. An int
        // target given another int is overwritten in place; given a double, it is replaced by the
        // new node.
        bool copy = dynamic_cast<ENode_ParameterDef*>(mTarget.get()) != nullptr ||
                    mTarget->get_ResultType() == kEnum || node->get_ResultType() == mTarget->get_ResultType();
        if (copy)
            mTarget->Assign(node);
        else
            mTarget = node;
    }
    // Must follow the change of the target. ValueSource does not refresh the type node from a
    // constant, so without this call a typed variable changed from 5 to 7 would still read 5.
    TypeNodeTakesTarget();
    RunValuesEpoch::Note();
}

void ENode_Indirect::IndirectAssign(smart_ptr<I_ENode> node) {
    // The value is computed while the old target is in place and the holder is not busy. With @y
    // at 3, (@y + 1) * 2 reads 3 and stores 8; with the busy flag set, the inner read of @y would
    // give NULL.
    smart_ptr<I_ENode> value = node ? EvaluateToConstant(*node) : smart_ptr<I_ENode>(new ENode_Null);
    // A parameter definition is written through only while the assigned flag is set; after
    // ClearAssigned it is replaced like any other target.
    bool intoReference = mAssigned && dynamic_cast<ENode_ParameterDef*>(mTarget.get()) != nullptr;
    if (intoReference)
        mTarget->Assign(value);
    else
        mTarget = value;
    mAssigned = true;
    TypeNodeTakesTarget();
    RunValuesEpoch::Note();
}

// ---- lengths ------------------------------------------------------------------------------------------

std::uint32_t ENode_Indirect::GetLengthType() {
    return Guarded(mBusy, 1u, [&] { return mTarget->GetLengthType(); });
}

std::uint32_t ENode_Indirect::setup_length_type() {
    return Guarded(mBusy, 1u, [&] { return mTarget->setup_length_type(); });
}

// In subquery mode a new snapshot is taken on each call and measured in characters; the record id
// is then ignored. A missing value has length 0.
std::uint32_t ENode_Indirect::max_length(RecID id) {
    return Guarded(mBusy, 0u, [&]() -> std::uint32_t {
        if (!mSubQuery) return mTarget->max_length(id);
        smart_ptr<I_Value> v = Snapshot(mTarget.get());
        return v ? v->get_MaxChars() : 0;
    });
}

// As max_length, but counted in bytes of the value.
std::uint32_t ENode_Indirect::GetBytes(RecID id) {
    return Guarded(mBusy, 0u, [&]() -> std::uint32_t {
        if (!mSubQuery) return mTarget->GetBytes(id);
        smart_ptr<I_Value> v = Snapshot(mTarget.get());
        return v ? v->get_ByteLength() : 0;
    });
}

// In subquery mode record 0 is passed, because the id given belongs to the subquery's rows and not
// to the outer query's.
std::uint32_t ENode_Indirect::define_length(RecID id) {
    return Guarded(mBusy, 0u, [&] { return mTarget->define_length(mSubQuery ? 0 : id); });
}

// ---- what the tree reads -----------------------------------------------------------------------------

bool ENode_Indirect::DependOn(I_FieldEx const* field) const {
    // False is harmless on re-entry: the call further up is still examining the same target and
    // will report what it finds.
    return Guarded(mBusy, false, [&] { return mTarget->DependOn(field); });
}

bool ENode_Indirect::DependOnAny(smart_ptr<FieldList> fields) const {
    return Guarded(mBusy, false, [&] { return mTarget->DependOnAny(fields); });
}

I_FieldEx* ENode_Indirect::DefineUsedField() {
    // The holder counts as a constant in subquery mode (is_const), so it names no field that the
    // subquery could take for one of its own.
    if (mSubQuery) return nullptr;
    return Guarded(mBusy, static_cast<I_FieldEx*>(nullptr), [&] { return mTarget->DefineUsedField(); });
}

I_FieldEx* ENode_Indirect::GetSingleField() const {
    if (mSubQuery) return nullptr;
    return Guarded(mBusy, static_cast<I_FieldEx*>(nullptr), [&] { return mTarget->GetSingleField(); });
}

I_Collator* ENode_Indirect::DefineUsedCollator() {
    return Guarded(mBusy, static_cast<I_Collator*>(nullptr), [&] { return mTarget->DefineUsedCollator(); });
}

std::uint32_t ENode_Indirect::DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const {
    // On re-entry flags and maxLength keep what the caller put there.
    return Guarded(mBusy, 0u, [&] { return mTarget->DefineFieldParameters(flags, maxLength); });
}

LockResult ENode_Indirect::Lock_PointedTable(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner) {
    // An empty result is also what a pointed field returns when there is nothing to lock, so a
    // cycle adds no lock of its own.
    if (mBusy) return nullptr;
    StBusy busy(mBusy);
    return mTarget->Lock_PointedTable(set, kind, owner);
}

bool ENode_Indirect::Unlock_PointedSet(smart_ptr<Set> set, std::uint16_t owner) {
    // True on re-entry matches a pointed field's answer when there is nothing to unlock, so a
    // cycle is not reported as a failure.
    return Guarded(mBusy, true, [&] { return mTarget->Unlock_PointedSet(set, owner); });
}

// ---- preparation -----------------------------------------------------------------------------------------

smart_ptr<I_ENode> ENode_Indirect::Preprocess(Environment* env) {
    if (mBusy) return nullptr;
    StBusy busy(mBusy);
    smart_ptr<I_ENode> replacement = mTarget->Preprocess(env);
    // An empty answer means the target stays as it is; it may still have prepared itself in place.
    if (!replacement) return nullptr;
    mTarget = replacement;
    // The replacement may be a constant, which ValueSource does not convert at read time, so the
    // type node has to take it now.
    TypeNodeTakesTarget();
    return replacement;
}

smart_ptr<I_ENode> ENode_Indirect::OptimiseSelf() {
    return Guarded(mBusy, smart_ptr<I_ENode>(), [&] { return mTarget->OptimiseSelf(); });
}

std::uint32_t ENode_Indirect::FindChild(I_ENode const* child) const {
    // Searches the target's children, so the index fits RemoveChild and ReplaceChild, which act on
    // the same target.
    return Guarded(mBusy, 0u, [&] { return mTarget->FindChild(child); });
}

bool ENode_Indirect::CompareTree(I_ENode const* other) const {
    // Compares the held value, not the holder: a variable matches a tree when its target does.
    return Guarded(mBusy, false, [&] { return mTarget->CompareTree(other); });
}

smart_ptr<ENode::RangeList> ENode_Indirect::toRange() const {
    return Guarded(mBusy, smart_ptr<RangeList>(), [&] { return mTarget->toRange(); });
}

}  // namespace orx
