// The preparation context of expressions.
#include "expressions/environment.h"

#include "database/i_database_ex.h"
#include "expressions/parameter_def.h"
#include "expressions/variable_kinds.h"
#include "schema/i_goods.h"
#include "storage/tables/table_or_alias.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/values/i_value.h"

namespace orx {

// The lists are made when first needed: most environments (a set
// operation's thousands of branches) hold a table or two, or none.
Environment::Environment(I_DatabaseEx* database, smart_ptr<ValueList> values) : mValues(std::move(values)) {
    put_Database(database);
}

Environment::Environment(Environment const& other)
    : mValues(other.mValues),
      mTrigger(other.mTrigger),
      mParams(other.mParams),
      mQualifiedParams(other.mQualifiedParams),
      mQualifiedParamFlag(other.mQualifiedParamFlag),
      mParent(other.mParent),
      mSecondFlag(other.mSecondFlag) {
    for (std::uint32_t i = 1, n = other.mTables ? other.mTables->get_Count() : 0; i <= n; ++i)
        get_Tables()->AddItem(other.mTables->get_ItemAt(i));
    if (other.mGoods && other.mGoods->get_Count() != 0) {
        mGoods = new GoodsList(0, kNotOwnItems);
        for (std::uint32_t i = 1; i <= other.mGoods->get_Count(); ++i) mGoods->AddItem(other.mGoods->get_ItemAt(i));
    }
    put_Database(other.mDatabase);
}

smart_ptr<Environment::TableList> const& Environment::get_Tables() const {
    if (!mTables) mTables = new TableList(0, kOwnItems);
    return mTables;
}

Environment::~Environment() {
    mValues = nullptr;
    mTables = nullptr;
    mDatabase = nullptr;
}

void Environment::put_Database(I_DatabaseEx* database) {
    mDatabase = database;
    if (database == nullptr) return;
    if (auto* localizable = static_cast<I_Localizable*>(database->QueryInterface(IID_I_Localizable)))
        mCollator = localizable->get_Collator();
}

void Environment::NoteRoutineCall() {
    int depth = 0;
    for (Environment* e = this; e && depth < 1000; e = e->mParent, ++depth) e->mCallsRoutine = true;
}

void Environment::NoteVariableRead(I_ENode* variable) {
    if (variable == nullptr) return;
    StVariableReads::Note(variable);
    int depth = 0;
    for (Environment* e = this; e && depth < 1000; e = e->mParent, ++depth) NoteOnce(e->mVariablesRead, variable);
}

void Environment::AddGoods(I_Goods* goods) {
    if (goods == nullptr) return;
    if (!mGoods) mGoods = new GoodsList(0, kNotOwnItems);
    if (!mGoods->Include(goods)) mGoods->AddItem(goods);
}

}  // namespace orx
