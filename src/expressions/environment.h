// Environment: the context in which an expression tree is prepared. Every
// Preprocess receives one. It names the database the expression runs
// against, the values bound to the statement, the tables and aliases in
// scope, the parameter definitions visible to the expression, the
// database's collator, the trigger whose body is being prepared, the schema
// objects the statement depends on, and an optional parent environment in
// which names not found here are looked up next. The SQL layer's
// per-statement environment derives from it.
//
// Ownership: the environment holds no reference on its database, parent or
// trigger (their owners keep them alive while it is used); it shares its
// bound values and both parameter lists with its copies, and gives each copy
// tables and goods lists of its own. One thread uses an environment.
#pragma once

#include <cstdint>
#include <vector>

#include "expressions/parameter_def.h"
#include "storage/tables/table_scope.h"
#include "values/array_forms.h"
#include "zshared/values/i_value.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_Collator;
class I_DatabaseEx;
class I_Goods;
class I_Trigger;

class Environment {
public:
    using ValueList = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
    using TableList = TableScope;
    using ParameterList = ArrayOfSmartPtrs<smart_ptr<ENode_ParameterDef>>;
    using GoodsList = ArrayOfPtrs<I_Goods*>;

    Environment(I_DatabaseEx* database = nullptr, smart_ptr<ValueList> values = nullptr);
    Environment(Environment const& other);
    Environment& operator=(Environment const&) = delete;
    virtual ~Environment();

    I_DatabaseEx* get_Database() const { return mDatabase; }
    // Stores the database (no reference) and caches its collator; a null
    // database leaves the collator as it was.
    void put_Database(I_DatabaseEx* database);

    smart_ptr<ValueList> const& get_Values() const { return mValues; }
    // The tables in scope; the list is made the first time it is asked
    // for (most environments, a set operation's thousands of branches,
    // are never asked).
    smart_ptr<TableList> const& get_Tables() const;
    I_Collator* get_Collator() const { return mCollator; }
    void put_Collator(I_Collator* collator) { mCollator = collator; }

    I_Trigger* get_Trigger() const { return mTrigger; }
    void put_Trigger(I_Trigger* trigger) { mTrigger = trigger; }

    smart_ptr<ParameterList> const& get_Params() const { return mParams; }
    void put_Params(smart_ptr<ParameterList> params) { mParams = std::move(params); }
    smart_ptr<ParameterList> const& get_QualifiedParams() const { return mQualifiedParams; }
    void put_QualifiedParams(smart_ptr<ParameterList> params) { mQualifiedParams = std::move(params); }
    std::uint8_t get_QualifiedParamFlag() const { return mQualifiedParamFlag; }
    void put_QualifiedParamFlag(std::uint8_t flag) { mQualifiedParamFlag = flag; }
    // Carried and copied for the SQL layer, which gives it its meaning.
    std::uint8_t get_SecondFlag() const { return mSecondFlag; }
    void put_SecondFlag(std::uint8_t flag) { mSecondFlag = flag; }

    // Whether a qualified name, with no table in scope and no enclosing
    // query's, names a stored table (read at its current record): the
    // kernel's expression texts may; SQL statements name theirs in FROM.
    virtual bool get_NamesStoredTables() const { return true; }

    Environment* get_Parent() const { return mParent; }
    void put_Parent(Environment* parent) { mParent = parent; }

    // Null until the first goods is added.
    smart_ptr<GoodsList> const& get_Goods() const { return mGoods; }
    // Adds a goods the statement depends on, once.
    void AddGoods(I_Goods* goods);

    // Whether what was prepared here, or in an environment under it, calls
    // a stored routine, whose body may read any table: set on this
    // environment and each parent; not copied.
    bool get_CallsRoutine() const { return mCallsRoutine; }
    void NoteRoutineCall();

    // The variables without a declared type that were found by name here
    // or in an environment under it, once each (VariableKinds tells whether
    // their kinds changed since): noted on this environment and each
    // parent; not copied.
    void NoteVariableRead(I_ENode* variable);
    std::vector<smart_ptr<I_ENode>> const& get_VariablesRead() const { return mVariablesRead; }

private:
    I_DatabaseEx* mDatabase = nullptr;
    smart_ptr<ValueList> mValues;
    mutable smart_ptr<TableList> mTables;
    I_Collator* mCollator = nullptr;
    I_Trigger* mTrigger = nullptr;
    smart_ptr<ParameterList> mParams;
    smart_ptr<ParameterList> mQualifiedParams;
    std::uint8_t mQualifiedParamFlag = 0;
    Environment* mParent = nullptr;
    std::uint8_t mSecondFlag = 0;
    smart_ptr<GoodsList> mGoods;
    bool mCallsRoutine = false;
    std::vector<smart_ptr<I_ENode>> mVariablesRead;
};

}  // namespace orx
