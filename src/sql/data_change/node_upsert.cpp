#include "sql/data_change/node_upsert.h"

#include <vector>

#include "expressions/dump_helpers.h"
#include "expressions/field_nodes/enode_data_provider.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "sql/data_change/data_change_frame.h"
#include "sql/query/copy_node.h"
#include "storage/tables/table_or_alias.h"

namespace orx::zsql {

Node_Upsert::Node_Upsert(smart_ptr<Node_Insert> insert, smart_ptr<FieldList> fields, smart_ptr<ExprList> values)
    : mInsert(std::move(insert)), mFields(std::move(fields)), mValues(std::move(values)) {}

Node_Upsert::Node_Upsert(Node_Upsert const& other)
    : SqlNode(other),
      mInsert(CopyNode(other.mInsert.get())),
      mFields(CopyNodeList(other.mFields.get())),
      mValues(CopyExprs(other.mValues.get())) {}

smart_ptr<I_Node> Node_Upsert::Clone() { return smart_ptr<I_Node>(new Node_Upsert(*this)); }

void Node_Upsert::Dump(I_OStream& stream) {
    print(stream, "Upsert_Into_Table");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mInsert.get()));
    for (std::uint32_t k = 1; mFields && k <= mFields->get_Count(); ++k) {
        print(stream, "=");
        stream.IndentRight();
        print(stream, smart_ptr<I_Node>(mFields->get_ItemAt(k).get()));
        print(stream, Shown(mValues && k <= mValues->get_Count() ? mValues->get_ItemAt(k).get() : nullptr));
        stream.IndentLeft();
    }
    stream.IndentLeft();
}

void Node_Upsert::PreprocessSql(SqlEnvironment& env) {
    if (!mInsert) return;
    {
        // Refused before the insert finds the view's INSTEAD OF INSERT
        // trigger, which would run without the update part.
        I_TableEx* target = nullptr;
        I_View* view = nullptr;
        GetTableOrView(env, mInsert->get_TableName(), &target, &view);
        if (view) throw xFeatureError(0xA000, "Upsert for view");
    }
    mInsert->PreprocessSql(env);
    I_TableEx* table = mInsert->get_Table();
    if (!table) throw xFeatureError(0xA000, "Upsert for view");
    // The assignments see the clashing record only, as in standard SQL: the
    // tables of the INSERT's query are out of their scope (a name both hold
    // would be ambiguous, one only the query holds would read its cursor).
    // The list is put back after, with the target, as the rest expects.
    smart_ptr<Environment::TableList> const& tables = env.get_Tables();
    struct StTargetOnly {
        Environment::TableList& list;
        I_TableEx* target;
        std::vector<smart_ptr<TableOrAlias>> hidden;
        ~StTargetOnly() {
            list.SetItemsCount(0);
            for (smart_ptr<TableOrAlias>& t : hidden) list.AddItem(std::move(t));
            list.AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(target))));
        }
    } targetOnly{*tables, table, {}};
    for (std::uint32_t i = 1; i <= tables->get_Count(); ++i) targetOnly.hidden.push_back(tables->get_ItemAt(i));
    tables->SetItemsCount(0);
    AddTargetReference(env, table);
    RefuseArrayElementTargets(mFields.get(), "Upsert");
    smart_ptr<FieldPlainList> bound = Preprocess_ArrayOfFieldDesc(&env, mFields, table);
    std::uint32_t const n = mFields ? mFields->get_Count() : 0;
    for (std::uint32_t k = 1; k <= n; ++k) {
        I_FieldEx* f = bound ? bound->get_ItemAt(k).get() : nullptr;
        if (f && f->get_IsMethod()) throw xFieldError(0x80504, f->get_Name());
        if (!mValues || k > mValues->get_Count() || !mValues->get_ItemAt(k)) throw xCardinalitySQLError(0x55000);
        if (auto* provider = dynamic_cast<ENode_DataProvider_Field_ForUpsert*>(mValues->get_ItemAt(k).get())) {
            provider->PreprocessLite(table);
            continue;
        }
        mValues->get_ItemAt(k) = PreparedNode(mValues->get_ItemAt(k), env);
    }
    mInsert->put_UpsertData(mFields, mValues);
}

void Node_Upsert::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    if (mInsert) mInsert->ExecuteSql(env, explain);
}

}  // namespace orx::zsql
