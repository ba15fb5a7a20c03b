// Parameters and variables: per-client values, forwarding, lookup by name.
#include "expressions/parameter_def.h"

#include <algorithm>
#include <vector>

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "expressions/field_nodes/enode_indirect.h"
#include "expressions/environment.h"
#include "expressions/make_enode_const.h"
#include "expressions/name_lists.h"
#include "expressions/variable_kinds.h"
#include "kernel/process/client_context.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/sql_variables.h"
#include "zshared/containers/node_registry.h"
#include "fields/i_field_ex.h"
#include "storage/tables/i_table_storage_join.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/array_set.h"
#include "zshared/values/i_value_variant.h"
#include "zshared/containers/range.h"

namespace orx {
namespace {

// A thread without a client context gives 0, the same key that stands for no client, so Current
// then answers with the shared value.
std::uint64_t CallingClient() {
    ClientContext* context = GetClientContext();
    return context ? static_cast<std::uint64_t>(context->mClientKey) : 0;
}

// The definitions the calling thread is answering through now: a call that
// comes back to one of them (variables assigned from each other) answers as
// a definition without a value. Per thread, since clients on other threads
// read the same definition at the same time.
thread_local std::vector<ENode_ParameterDef const*> tAnswering;

// Definitions are compared by address, so a copy, or another definition of the same name, does not
// count as answering.
bool Answering(ENode_ParameterDef const* def) {
    return std::find(tAnswering.begin(), tAnswering.end(), def) != tAnswering.end();
}

// Marks a definition as answering for the length of one forwarded call and takes the mark off on
// every way out, an exception included. Guards nest strictly, so pop_back removes the guard's own
// entry. With @a holding @b and @b holding @a, a read of @a pushes @a, then @b, and the call that
// comes back to @a finds it on the stack and stops there.
class StAnswering {
public:
    explicit StAnswering(ENode_ParameterDef const* def) { tAnswering.push_back(def); }
    ~StAnswering() { tAnswering.pop_back(); }
};

}  // namespace

// The test for "@" reads the member mName, since the parameter has been moved from by then. This
// relies on mName being declared before mPerClient in the class, as members are initialised in
// declaration order.
ENode_ParameterDef::ENode_ParameterDef(String name, smart_ptr<ENode_TypeDef> type, EProcedureParamInOut direction,
                                       smart_ptr<ENode> defaultValue)
    : ENode(kNodeNone),
      mName(std::move(name)),
      mTypeDef(std::move(type)),
      mDirection(direction),
      mDefault(std::move(defaultValue)),
      mPerClient(mName.length() > 0 && mName.c_str()[0] == u'@') {}

// The copy starts with its own mutex, without the mark of having been found by name, and makes
// client values of its own on first use.
ENode_ParameterDef::ENode_ParameterDef(ENode_ParameterDef const& other)
    : ENode(other),
      mName(other.mName),
      mDirection(other.mDirection),
      mPerClient(other.mPerClient),
      mCurrentClient(other.mCurrentClient) {
    if (other.mTypeDef) {
        smart_ptr<I_ENode> copy = CopyChild(other.mTypeDef.get());
        mTypeDef = dynamic_cast<ENode_TypeDef*>(copy.get());
    }
    mValueNode = CopyChild(other.mValueNode.get());
    if (other.mDefault) {
        smart_ptr<I_ENode> copy = CopyChild(other.mDefault.get());
        mDefault = dynamic_cast<ENode*>(copy.get());
    }
}

ENode_ParameterDef::~ENode_ParameterDef() = default;

void ENode_ParameterDef::Dump(I_OStream& stream) {
    print(stream, "ParameterDef");
    stream.IndentRight();
    print(stream, mName);
    if (mTypeDef) mTypeDef->Dump(stream);
    // The direction is printed as its number, INOUT as 3 for example.
    print(stream, static_cast<int>(mDirection));
    stream.IndentLeft();
}

// ---- values per client ------------------------------------------------------------------

smart_ptr<I_ENode> ENode_ParameterDef::MakeValueNode() const {
    // A definition of direction IN without a type behaves as INOUT.
    if (mDirection == kParamIn && mTypeDef) return make_enode_const(mTypeDef);
    // Directions NONE, OUT and INOUT end here as well. The type may be null, as it is for user and
    // system variables made on first use.
    return smart_ptr<I_ENode>(new ENode_Indirect(mTypeDef));
}

// Only the shared node is replaced; values already made for clients stay. A caller still holding
// the former node keeps it alive through its own pointer.
void ENode_ParameterDef::MakeNewData() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mValueNode = MakeValueNode();
}

// Nearly every operation starts here. The answer is a smart pointer, not a reference into the map,
// so the value outlives the lock even if OnClientDestroy or DropValues removes it while the caller
// is still using it.
smart_ptr<I_ENode> ENode_ParameterDef::Current() const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::uint64_t key = mPerClient ? CallingClient() : 0;
    // Without a client every caller shares the value made by preparation;
    // a client's value never serves another caller.
    if (key == 0) return mValueNode;
    // This only records the last client that asked. The value is chosen by the calling thread's
    // key, never by this field, which another client's thread may change right after the lock is
    // released.
    mCurrentClient = key;
    auto it = mClientValues.find(key);
    // For "@x", the first call of client 7 adds a new node under 7 and later calls find it; client
    // 9 gets a node of its own.
    if (it == mClientValues.end()) it = mClientValues.emplace(key, MakeValueNode()).first;
    return it->second;
}

// Called for its effect alone: the client's node exists afterwards, and the pointer is dropped.
void ENode_ParameterDef::SetCurrentClientData() { Current(); }

// A key that never used this definition has no entry, and erasing it does nothing.
void ENode_ParameterDef::OnClientDestroy(std::uint64_t clientKey) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mClientValues.erase(clientKey);
    mCurrentClient = 0;
}

void ENode_ParameterDef::DropValues() {
    smart_ptr<I_ENode> shared;
    std::map<std::uint64_t, smart_ptr<I_ENode>> perClient;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        // Afterwards a shared value stays empty until MakeNewData runs again, and reads fall back
        // to the base meanwhile. A client's value is simply made anew on its next use.
        shared = std::move(mValueNode);
        mValueNode = nullptr;
        perClient.swap(mClientValues);
        mCurrentClient = 0;
    }
    // Released outside the lock: a value may hold the last reference to
    // another definition.
}

// A tree that names a per-client variable may be run by several clients, so it must hold the
// definition, which selects the value at each call; holding the value node would tie it to the
// client that built the tree. Current still runs first, so that the client's value exists.
smart_ptr<I_ENode> ENode_ParameterDef::get_Param() {
    smart_ptr<I_ENode> value = Current();
    if (mPerClient) return smart_ptr<I_ENode>(static_cast<I_ENode*>(this));
    return value;
}

// Only an indirect holder keeps an assigned state to clear; the typed constant of an IN parameter
// is left as it is.
void ENode_ParameterDef::Init() {
    smart_ptr<I_ENode> value = Current();
    if (auto* indirect = dynamic_cast<ENode_Indirect*>(value.get())) indirect->ClearAssigned();
}

// Before preparation a definition with one value has no node, and nothing is bound. An indirect
// holder takes a constant directly; for a null constant it is cleared first and then falls through
// to the plain Assign below. A typed constant goes straight to that Assign.
void ENode_ParameterDef::BindConstant(smart_ptr<I_ENode> const& constant) {
    smart_ptr<I_ENode> value = Current();
    if (!value) return;
    if (auto* indirect = dynamic_cast<ENode_Indirect*>(value.get())) {
        if (constant) return indirect->TakeConstant(constant);
        indirect->ClearAssigned();
    }
    value->Assign(constant);
}

smart_ptr<I_ENode> ENode_ParameterDef::get_SharedValue() const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mPerClient ? nullptr : mValueNode;
}

void ENode_ParameterDef::SetSubQueryMode(bool on) {
    smart_ptr<I_ENode> value = Current();
    if (auto* indirect = dynamic_cast<ENode_Indirect*>(value.get())) indirect->SetSubQueryMode(on);
}

// The type is prepared first because the value node is built from it. Preparing again replaces the
// shared node, so a value assigned to it earlier is gone.
smart_ptr<I_ENode> ENode_ParameterDef::Preprocess(Environment* env) {
    if (mTypeDef) mTypeDef->Preprocess(env);
    MakeNewData();
    return nullptr;
}

void ENode_ParameterDef::Assign(smart_ptr<I_ENode> node) {
    smart_ptr<I_ENode> value = Current();
    if (!value) return;
    // With @x at 5, SET @x = @x + 1 must store 6. Kept as an expression, the new value would read
    // @x, and so itself, at every later read.
    auto* indirect = dynamic_cast<ENode_Indirect*>(value.get());
    // @x = @x + 1, and any value reading the variable anywhere below: the
    // value is evaluated now and stored.
    if (indirect && node && TreeHolds(node.get(), this)) return indirect->IndirectAssign(node);
    // A null node comes here too, as does every assignment to a typed constant.
    value->Assign(node);
}

// ---- forwarding -------------------------------------------------------------------------------

// The calling client's value answers, unless it reads this definition
// itself or the definition is answering already: then the base does (NULL).
#define ORX_PARAM_READ(type, name, params, args)                                 \
    type ENode_ParameterDef::name params {                                       \
        smart_ptr<I_ENode> value = Current();                                    \
        if (!value || Answering(this) || TreeHolds(value.get(), this)) return ENode::name args; \
        StAnswering answering(this);                                                \
        return value->name args;                                                 \
    }

// Each read below walks the value's tree before forwarding, which catches a value naming this
// definition directly; the stack of answering definitions catches longer rings. The local pointer
// keeps the value alive until the call returns. The two families after this one skip the walk and
// rely on the stack alone.
ORX_PARAM_READ(int, long_val, (RecID id), (id))
ORX_PARAM_READ(long long, llong_val, (RecID id), (id))
ORX_PARAM_READ(double, double_val, (RecID id), (id))
ORX_PARAM_READ(char16_t*, str_val, (RecID id, char16_t* buffer, int length), (id, buffer, length))
ORX_PARAM_READ(std::unique_ptr<String>, str_val, (RecID id, int limit), (id, limit))
ORX_PARAM_READ(smart_ptr<I_ENode>, array_val, (RecID id), (id))
ORX_PARAM_READ(smart_ptr<I_ValueVariant>, variant_val, (RecID id), (id))
#undef ORX_PARAM_READ

// The calling client's value answers; without one, or while the definition
// is answering already, `fallback`.
#define ORX_PARAM_PASS(type, name, cv, fallback, params, args)                   \
    type ENode_ParameterDef::name params cv {                                    \
        smart_ptr<I_ENode> value = Current();                                    \
        if (!value || Answering(this)) return fallback;                                 \
        StAnswering answering(this);                                                \
        return value->name args;                                                 \
    }

ORX_PARAM_PASS(std::uint32_t, get_Type, const, ENode::get_Type(), (), ())
ORX_PARAM_PASS(std::uint32_t, get_ResultType, const, ENode::get_ResultType(), (), ())
ORX_PARAM_PASS(smart_ptr<I_Type>, get_CustomType, const, ENode::get_CustomType(), (), ())
ORX_PARAM_PASS(bool, is_null, const, ENode::is_null(), (), ())
ORX_PARAM_PASS(I_Collator*, DefineUsedCollator, , ENode::DefineUsedCollator(), (), ())
ORX_PARAM_PASS(std::uint32_t, get_FuncType, const, 0u, (), ())
ORX_PARAM_PASS(std::uint32_t, get_JoinColumnIndex, const, 0u, (), ())
ORX_PARAM_PASS(bool, is_const, const, false, (), ())
ORX_PARAM_PASS(bool, is_indirect, const, false, (), ())
ORX_PARAM_PASS(bool, is_fieldDependent, const, false, (), ())
ORX_PARAM_PASS(bool, get_IsAggregative, const, false, (), ())
ORX_PARAM_PASS(bool, get_IsDirty, const, false, (), ())
ORX_PARAM_PASS(bool, DependOn, const, false, (I_FieldEx const* field), (field))
ORX_PARAM_PASS(bool, get_IsLeaf, const, true, (), ())
ORX_PARAM_PASS(std::uint32_t, get_ChildCount, const, 0u, (), ())
ORX_PARAM_PASS(smart_ptr<I_TableEx>, get_BaseTable, const, nullptr, (), ())
ORX_PARAM_PASS(I_FieldEx*, DefineUsedField, , nullptr, (), ())
ORX_PARAM_PASS(I_FieldEx*, GetSingleField, const, nullptr, (), ())
ORX_PARAM_PASS(smart_ptr<ENode::RangeList>, toRange, const, nullptr, (), ())
ORX_PARAM_PASS(smart_ptr<I_Value>, toValue, , nullptr, (), ())
#undef ORX_PARAM_PASS

#define ORX_PARAM_DO(name, params, args)           \
    void ENode_ParameterDef::name params {         \
        smart_ptr<I_ENode> value = Current();      \
        if (!value || Answering(this)) return;            \
        StAnswering answering(this);                  \
        value->name args;                          \
    }

ORX_PARAM_DO(SetGroup, (std::uint32_t group, std::uint32_t count), (group, count))
ORX_PARAM_DO(SetSelection, (smart_ptr<ArraySet> s), (s))
ORX_PARAM_DO(SetSelection2, (smart_ptr<ArraySet> s), (s))
ORX_PARAM_DO(SetSelectionOverJoin, (smart_ptr<I_TableStorage_Join> j, smart_ptr<ArraySet> s), (j, s))
ORX_PARAM_DO(SetSelectionOverJoin2, (smart_ptr<I_TableStorage_Join> j, smart_ptr<ArraySet> s), (j, s))
ORX_PARAM_DO(put_CurrentRecID, (RecID id), (id))
ORX_PARAM_DO(GetSequences, (smart_ptr<SequenceList>& list), (list))
#undef ORX_PARAM_DO

// ---- lookup ----------------------------------------------------------------------------------------

smart_ptr<I_ENode> Get_Param(smart_ptr<ParameterDefList> list, String const& name, bool caseSensitive) {
    if (!list || list->get_Count() == 0) return nullptr;
    ENode_ParameterDef* found = nullptr;
    // Items are numbered from 1. The loop does not stop at a match, so among x, y, x the third
    // item is the one found.
    for (std::uint32_t i = 1; i <= list->get_Count(); ++i) {
        ENode_ParameterDef* item = list->get_ItemAt(i).get();
        if (!item) continue;
        bool same = caseSensitive ? item->get_Name() == name : item->get_Name().caseCompare(name) == 0;
        if (same) found = item;
    }
    if (!found) return nullptr;
    // The mark is set on the definition before get_Param, which for an ordinary name answers the
    // value node and gives no way back to the definition.
    found->NoteFoundByName();
    return found->get_Param();
}

smart_ptr<I_ENode> Get_Param(Environment* env, String const& name) {
    if (name.length() == 0) return nullptr;
    char16_t const* text = name.c_str();
    // "@@name" goes to the system variables and "@name" to the user variables; a lone "@" is too
    // short for the second test and counts as a user variable. Such names never reach the
    // parameter lists of the environments.
    if (text[0] == u'@') {
        smart_ptr<I_ENode> variable =
            name.length() > 1 && text[1] == u'@' ? GetSystemVariable(env, name) : GetUserVariable(env, name);
        // What reads it is typed for the kind it holds now.
        if (env && variable && KindFollowsValue(*variable)) env->NoteVariableRead(variable.get());
        return variable;
    }
    // The innermost environment is searched first, so its parameter hides one of the same name
    // further out. Each level applies the identifier rule of its own database.
    for (Environment* e = env; e != nullptr; e = e->get_Parent()) {
        bool caseSensitive = e->get_Database() && e->get_Database()->get_IdentsCaseSensitive();
        if (smart_ptr<I_ENode> found = Get_Param(e->get_Params(), name, caseSensitive)) {
            // The read is noted on the environment that asked, not on the one where the name was
            // found.
            if (KindFollowsValue(*found)) env->NoteVariableRead(found.get());
            return found;
        }
    }
    return nullptr;
}

smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>> Get_Params(Environment* env, smart_ptr<VariableName_List> names) {
    // No list of names gives an empty result, not null.
    std::uint32_t n = names ? names->get_Count() : 0;
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>> result(new ArrayOfSmartPtrs<smart_ptr<I_ENode>>(n, kOwnItems));
    for (std::uint32_t i = 1; i <= n; ++i) {
        String const* name = names->get_Name(i);
        // A missing name becomes an empty text, which Get_Param answers with null, so it is
        // refused below like an unknown one.
        String text = name ? *name : String();
        smart_ptr<I_ENode> node = Get_Param(env, text);
        if (!node) throw xDBError(0x51500, text);
        result->AddItem(node);
    }
    return result;
}

namespace {

// Takes no lock itself: the caller must hold SqlVariablesMutex. An absent list or definition is
// passed over silently. Names are compared exactly, so "@a" and "@A" can stand side by side.
void AddVariable(smart_ptr<VariableList> const& list, smart_ptr<ENode_ParameterDef> definition) {
    if (!list || !definition) return;
    for (std::uint32_t i = 1; i <= list->get_Count(); ++i)
        if (list->get_ItemAt(i) && list->get_ItemAt(i)->get_Name() == definition->get_Name())
            throw xZephrineError(0x93501, definition->get_Name());
    list->AddItem(definition);
}

smart_ptr<I_ENode> GetVariable(smart_ptr<VariableList> const& list, Environment* env, String const& name) {
    // One lock covers the search and the append; otherwise two threads naming the same new
    // variable could both miss it, and the second would be refused as a duplicate.
    std::lock_guard<std::recursive_mutex> lock(SqlVariablesMutex());
    // Before start-up (and after shutdown) there are no lists: a variable
    // then lives only in the tree that names it.
    if (list)
        for (std::uint32_t i = 1; i <= list->get_Count(); ++i)
            if (ENode_ParameterDef* item = list->get_ItemAt(i).get(); item && item->get_Name() == name)
                return item->get_Param();
    // With no type and direction INOUT the value node is an indirect holder. It is made before the
    // definition enters the list, so whoever finds the definition there finds it prepared.
    smart_ptr<ENode_ParameterDef> definition(new ENode_ParameterDef(name, nullptr, kParamInOut, nullptr));
    definition->Preprocess(env);
    AddVariable(list, definition);
    return definition->get_Param();
}

}  // namespace

smart_ptr<I_ENode> GetUserVariable(Environment* env, String const& name) { return GetVariable(gUserVariables, env, name); }

smart_ptr<I_ENode> GetSystemVariable(Environment* env, String const& name) {
    return GetVariable(gSysVariables, env, name);
}

// The lock is taken before the list pointer is read, and AddVariable depends on it for its search
// and append.
void AddUserVariable(smart_ptr<ENode_ParameterDef> definition) {
    std::lock_guard<std::recursive_mutex> lock(SqlVariablesMutex());
    AddVariable(gUserVariables, std::move(definition));
}

void AddSysVariable(smart_ptr<ENode_ParameterDef> definition) {
    std::lock_guard<std::recursive_mutex> lock(SqlVariablesMutex());
    AddVariable(gSysVariables, std::move(definition));
}

}  // namespace orx
