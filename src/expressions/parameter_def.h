// ENode_ParameterDef: the definition of a named value that expressions read
// and statements assign: a parameter of a stored procedure or SQL function,
// a variable declared in a block of procedural SQL, a user variable of the
// process ("@name") or a system variable ("@@name"). It carries the name,
// the declared type, the direction, the default and the node that holds
// the value.
//
// A name beginning with "@" keeps one value per client (the key in the
// calling thread's client context): each client sees and assigns its own
// value, made on the client's first use and dropped when the client goes
// (OnClientDestroy). Without a client (key 0) every caller shares one
// value. Any other definition has one value, made when it is prepared.
//
// The definition is itself an expression node: nearly every operation
// first selects the calling client's value and passes the call on to it.
// A value that refers to the variable itself is evaluated once and stored
// (see enode_indirect.h); a read that would come back to the variable
// answers NULL.
//
// Threading: the map of client values is guarded by the definition's own
// mutex, and the value a call works on is the calling client's, chosen per
// call, so threads of different clients never share one value. One
// client's value is used by one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "expressions/enode.h"
#include "expressions/enode_type_def.h"
#include "values/array_forms.h"

namespace orx {

class ENode_Indirect;
class VariableName_List;

// 0 none written, 1 IN, 2 OUT, 3 INOUT.
enum EProcedureParamInOut : std::uint32_t {
    kParamNone = 0,
    kParamIn = 1,
    kParamOut = 2,
    kParamInOut = 3,
};

class ENode_ParameterDef : public ENode {
public:
    ENode_ParameterDef(String name, smart_ptr<ENode_TypeDef> type = nullptr,
                       EProcedureParamInOut direction = kParamInOut, smart_ptr<ENode> defaultValue = nullptr);
    // The copy of a tree: name, direction and the current client; the type,
    // value and default through the node registry; no client values.
    ENode_ParameterDef(ENode_ParameterDef const& other);
    ~ENode_ParameterDef() override;

    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_ParameterDef(*this)); }
    // "ParameterDef", then one level deeper the name, the type and the direction.
    void Dump(I_OStream& stream) override;

    String const& get_Name() const { return mName; }
    smart_ptr<ENode_TypeDef> const& get_TypeDef() const { return mTypeDef; }
    EProcedureParamInOut get_Direction() const { return mDirection; }
    smart_ptr<ENode> const& get_Default() const { return mDefault; }
    bool get_PerClient() const { return mPerClient; }
    std::uint64_t get_CurrentClient() const { return mCurrentClient; }

    // A new value node: the empty typed constant for IN, else an indirect
    // holder over the declared type.
    void MakeNewData();
    // Selects the calling client's value (made on first use).
    void SetCurrentClientData();
    // Drops that client's value.
    virtual void OnClientDestroy(std::uint64_t clientKey);
    // Drops every value, shared and per client (the process's lists at
    // shutdown): values of variables assigned from each other hold each
    // other's definitions, a ring nothing else would undo.
    void DropValues();
    // The definition itself for a per-client name, else its value node.
    smart_ptr<I_ENode> get_Param();
    // Lets the next assignment start afresh (the call binding arguments).
    void Init();
    // Init then Assign of a constant that reads no variable, the argument
    // value of a call; a null constant binds NULL.
    void BindConstant(smart_ptr<I_ENode> const& constant);
    // The value node every caller shares (a definition without client
    // values of its own), else null.
    smart_ptr<I_ENode> get_SharedValue() const;
    void SetSubQueryMode(bool on);
    // Whether a lookup by name found it (Get_Param over a list): a
    // subquery learns so which of the enclosing columns it reads.
    bool get_FoundByName() const { return mFoundByName; }
    void NoteFoundByName() const { mFoundByName = true; }

    // ---- I_ENode
    std::uint32_t get_Type() const override;
    std::uint32_t get_ResultType() const override;
    smart_ptr<I_Type> get_CustomType() const override;
    std::uint32_t get_FuncType() const override;
    bool is_const() const override;
    bool is_null() const override;
    bool is_indirect() const override;
    bool is_fieldDependent() const override;
    bool get_IsLeaf() const override;
    std::uint32_t get_ChildCount() const override;
    bool get_IsAggregative() const override;
    std::uint32_t get_JoinColumnIndex() const override;
    smart_ptr<I_TableEx> get_BaseTable() const override;
    bool get_IsDirty() const override;
    bool DependOn(I_FieldEx const* field) const override;
    I_FieldEx* DefineUsedField() override;
    I_FieldEx* GetSingleField() const override;
    I_Collator* DefineUsedCollator() override;
    void SetGroup(std::uint32_t group, std::uint32_t count) override;
    void SetSelection(smart_ptr<ArraySet> selection) override;
    void SetSelection2(smart_ptr<ArraySet> selection) override;
    void SetSelectionOverJoin(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) override;
    void SetSelectionOverJoin2(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) override;
    void put_CurrentRecID(RecID id) override;
    void GetSequences(smart_ptr<SequenceList>& list) override;
    smart_ptr<RangeList> toRange() const override;
    smart_ptr<I_Value> toValue() override;
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    smart_ptr<I_ENode> array_val(RecID id) override;
    smart_ptr<I_ValueVariant> variant_val(RecID id) override;
    void Assign(smart_ptr<I_ENode> node) override;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;

private:
    // The calling client's value node (made on first use); empty before the
    // first preparation of a definition with one value.
    smart_ptr<I_ENode> Current() const;
    smart_ptr<I_ENode> MakeValueNode() const;

    String mName;
    smart_ptr<ENode_TypeDef> mTypeDef;
    EProcedureParamInOut mDirection;
    smart_ptr<I_ENode> mValueNode;
    smart_ptr<ENode> mDefault;
    bool mPerClient;
    mutable std::uint64_t mCurrentClient = 0;
    mutable bool mFoundByName = false;
    mutable std::map<std::uint64_t, smart_ptr<I_ENode>> mClientValues;
    mutable std::recursive_mutex mMutex;
};

using ParameterDefList = ArrayOfSmartPtrs<smart_ptr<ENode_ParameterDef>>;

// The node that stands for the named parameter or variable: "@@name" the
// system variable, "@name" the user variable (both made on first use),
// any other name the environment's parameters under the database's
// identifier rule, then the parent environments'. Empty when none.
smart_ptr<I_ENode> Get_Param(Environment* env, String const& name);
// The lookup in one list; with several items of the name the last wins.
smart_ptr<I_ENode> Get_Param(smart_ptr<ParameterDefList> list, String const& name, bool caseSensitive);
// The nodes of all names in order; a name that gives nothing is refused
// with xDBError 0x51500 naming it.
smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>> Get_Params(Environment* env, smart_ptr<VariableName_List> names);

// The process-wide user and system variables (kernel/objects/sql_variables.h): the
// definition of the name (exact case), made, prepared and appended when
// missing; answers its get_Param.
smart_ptr<I_ENode> GetUserVariable(Environment* env, String const& name);
smart_ptr<I_ENode> GetSystemVariable(Environment* env, String const& name);
// Appends a definition; a name in the list already is refused with
// xZephrineError 0x93501.
void AddUserVariable(smart_ptr<ENode_ParameterDef> definition);
void AddSysVariable(smart_ptr<ENode_ParameterDef> definition);

}  // namespace orx
