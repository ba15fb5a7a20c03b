// The preparation context of expressions.
#include "expressions/environment.h"

#include "database/i_database_ex.h"
#include "expressions/parameter_def.h"
#include "schema/i_goods.h"
#include "storage/tables/table_or_alias.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/values/i_value.h"

namespace orx {

// The lists take room when their first item comes: most environments (a
// set operation's thousands of branches) hold a table or two, or none.
Environment::Environment(I_DatabaseEx* database, smart_ptr<ValueList> values)
    : mValues(std::move(values)), mTables(new TableList(0, kOwnItems)), mGoods(new GoodsList(0, kNotOwnItems)) {
    put_Database(database);
}

Environment::Environment(Environment const& other)
    : mValues(other.mValues),
      mTables(new TableList(0, kOwnItems)),
      mTrigger(other.mTrigger),
      mParams(other.mParams),
      mQualifiedParams(other.mQualifiedParams),
      mQualifiedParamFlag(other.mQualifiedParamFlag),
      mParent(other.mParent),
      mSecondFlag(other.mSecondFlag),
      mGoods(new GoodsList(0, kNotOwnItems)) {
    for (std::uint32_t i = 1; i <= other.mTables->get_Count(); ++i) mTables->AddItem(other.mTables->get_ItemAt(i));
    for (std::uint32_t i = 1; i <= other.mGoods->get_Count(); ++i) mGoods->AddItem(other.mGoods->get_ItemAt(i));
    put_Database(other.mDatabase);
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

void Environment::AddGoods(I_Goods* goods) {
    if (goods != nullptr && !mGoods->Include(goods)) mGoods->AddItem(goods);
}

}  // namespace orx
