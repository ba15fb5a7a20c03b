#include "sql/query/node_order_by_elem.h"

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "expressions/enode.h"
#include "expressions/field_nodes/enode_field.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "sql/query/copy_node.h"
#include "sql/query/node_select_list.h"
#include "sql/sql_environment.h"
#include "storage/tables/table_or_alias.h"
#include "tables/derived/table_indirect.h"
#include "zshared/containers/node_registry.h"

namespace orx::zsql {

Node_Select_OrderBy_Elem::Node_Select_OrderBy_Elem(smart_ptr<ENode_Field_Desc> item, EOrder order, EOrderNulls nulls)
    : mItem(std::move(item)), mOrder(order), mNulls(nulls) {}

Node_Select_OrderBy_Elem::Node_Select_OrderBy_Elem(Node_Select_OrderBy_Elem const& other)
    : SqlNode(other), mOrder(other.mOrder), mNulls(other.mNulls) {
    smart_ptr<I_ENode> copy = CopyChild(other.mItem.get());
    mItem = smart_ptr<ENode_Field_Desc>(dynamic_cast<ENode_Field_Desc*>(copy.get()));
}

smart_ptr<I_Node> Node_Select_OrderBy_Elem::Clone() { return smart_ptr<I_Node>(new Node_Select_OrderBy_Elem(*this)); }

void Node_Select_OrderBy_Elem::Dump(I_OStream& stream) {
    print(stream, "OrderBy_Elem");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mItem.get()));
    print(stream, static_cast<int>(mOrder), "Asc or Desc");
    print(stream, static_cast<int>(mNulls), "Nulls First or Last");
    stream.IndentLeft();
}

void Node_Select_OrderBy_Elem::PreprocessSql(SqlEnvironment&) {
    if (!mItem) throw xFeatureError(0xA000, "ORDER BY expression");
    if (mItem->get_IsPointedFldName()) throw xFeatureError(0xA000, "Order by pointed field");
}

bool Node_Select_OrderBy_Elem::get_NullsOpposite() const {
    // The sorter puts NULLs first ascending and last descending.
    bool const ascending = mOrder == kOrderAscending;
    return (mNulls == kNullsFirst && !ascending) || (mNulls == kNullsLast && ascending);
}

String Node_Select_OrderBy_Elem::get_ColumnName(std::uint32_t& number) const {
    String const& name = mItem->get_FieldName();
    if (name.isEmpty()) number = mItem->get_ColumnPosition();
    return name;
}

String const& Node_Select_OrderBy_Elem::get_TableAliasName() const { return mItem->get_TableName(); }

namespace {

// Whether a USING or NATURAL join made the unqualified name one column of
// two of the query's tables.
bool SharedByAJoin(SqlEnvironment& env, String const& name, bool caseSensitive) {
    smart_ptr<Environment::TableList> const& tables = env.get_Tables();
    for (std::uint32_t i = 1, n = tables ? tables->get_Count() : 0; i <= n; ++i)
        if (TableOrAlias const* entry = tables->get_ItemAt(i).get())
            if (entry->FindSharedColumn(name, caseSensitive, [](std::uint32_t) { return true; })) return true;
    return false;
}

// An item naming a shared column: its select-list column (by alias, else
// by the value), else the field or the value a hidden key reads.
struct ResolvedShared {
    std::uint32_t number = 0;
    I_FieldEx* field = nullptr;
    std::uint32_t joinColumn = 0;
    smart_ptr<I_ENode> value;
    smart_ptr<I_ENode> prepared;
};

ResolvedShared ResolveShared(SqlEnvironment& env, Node_Select_OrderBy_Elem& item, Node_SelectList* selectList,
                             bool caseSensitive) {
    ResolvedShared out;
    std::uint32_t unused = 0;
    String const name = item.get_ColumnName(unused);
    if (selectList) out.number = selectList->FindColumnByNameOrAlias(String(), name, caseSensitive, true);
    if (out.number != 0) return out;
    smart_ptr<I_ENode> copy;
    {
        StNodeRegistry scope;
        copy = CopyChild(item.get_Item());
    }
    smart_ptr<I_ENode> prepared;
    try {
        prepared = copy->Preprocess(&env);
    } catch (xException const&) {
        return out;
    }
    if (!prepared) prepared = copy;
    if (selectList) out.number = selectList->FindColumnOfValue(prepared.get(), name, caseSensitive);
    if (out.number != 0) return out;
    out.prepared = prepared;
    if (dynamic_cast<ENode_Field*>(prepared.get())) {
        out.field = prepared->GetSingleField();
        out.joinColumn = prepared->get_JoinColumnIndex();
    } else {
        out.value = prepared;
    }
    return out;
}

// A grouped result's hidden key: the grouped table's column of the
// grouping value the item names. A name that is no grouping value has no
// value for a group (one of its records' would be a guess): refused.
void AddGroupedKey(SortOrder& order, Node_Select_OrderBy_Elem const& item, I_FieldEx* column, String const& written) {
    if (!column) throw xFieldError(0x8050b, written);
    order.AddKey(column, item.get_Order(), 0, item.get_NullsOpposite());
    order.get_ItemAt(order.get_Count())->mField = nullptr;
}

}  // namespace

smart_ptr<SortOrder> CheckSemanticOrderBy_BuildSortOrder(SqlEnvironment& env, Node_SelectList* selectList,
                                                         OrderByList& items, GroupedColumnOf const& grouped) {
    smart_ptr<SortOrder> order(new SortOrder);
    I_DatabaseEx* db = env.get_Database();
    bool const caseSensitive = db && db->get_IdentsCaseSensitive();
    for (std::uint32_t i = 1; i <= items.get_Count(); ++i) {
        Node_Select_OrderBy_Elem* item = items.get_ItemAt(i).get();
        item->PreprocessSql(env);
        std::uint32_t number = 0;
        String const name = item->get_ColumnName(number);
        if (name.isEmpty()) {
            if (number == 0 || number > 0xFFFF) throw xFieldError(0x8050b, String() << number);
            order->AddKeyByNumber(static_cast<std::uint16_t>(number), item->get_Order(), item->get_NullsOpposite());
            continue;
        }
        item->put_HiddenValue(nullptr);
        if (item->get_TableAliasName().isEmpty() && SharedByAJoin(env, name, caseSensitive)) {
            // One column of the joined tables: the side the join reads, or
            // the first side with a row of a full join, not a column of
            // that name from whichever table stands first in the list.
            ResolvedShared const shared = ResolveShared(env, *item, selectList, caseSensitive);
            if (shared.number != 0) {
                order->AddKeyByNumber(static_cast<std::uint16_t>(shared.number), item->get_Order(),
                                      item->get_NullsOpposite());
                continue;
            }
            if (grouped && shared.prepared) {
                AddGroupedKey(*order, *item, grouped(*shared.prepared), name);
                continue;
            }
            if (shared.field || shared.value) {
                order->AddKey(shared.field, item->get_Order(), static_cast<std::uint16_t>(shared.joinColumn),
                              item->get_NullsOpposite());
                order->get_ItemAt(order->get_Count())->mField = nullptr;
                item->put_HiddenValue(shared.value);
                continue;
            }
            throw xFieldError(0x8050b, name);
        }
        if (selectList) number = selectList->FindColumnByNameOrAlias(item->get_TableAliasName(), name, caseSensitive);
        if (number != 0) {
            order->AddKeyByNumber(static_cast<std::uint16_t>(number), item->get_Order(), item->get_NullsOpposite());
            continue;
        }
        // A field of the query's tables that is not selected: a hidden column.
        I_FieldEx* field = nullptr;
        std::uint32_t joinColumn = 0;
        smart_ptr<I_ENode> prepared;
        try {
            StNodeRegistry scope;
            smart_ptr<I_ENode> copy = CopyChild(item->get_Item());
            prepared = copy->Preprocess(&env);
            if (!prepared) prepared = copy;
            field = prepared->GetSingleField();
            joinColumn = prepared->get_JoinColumnIndex();
        } catch (xException const&) {
            field = nullptr;
        }
        String text;
        if (!item->get_TableAliasName().isEmpty()) text << item->get_TableAliasName() << ".";
        text << name;
        if (!field) throw xFieldError(0x8050b, text);
        if (grouped) {
            AddGroupedKey(*order, *item, grouped(*prepared), text);
            continue;
        }
        order->AddKey(field, item->get_Order(), static_cast<std::uint16_t>(joinColumn), item->get_NullsOpposite());
        // Column 0 and a source field mark the hidden column.
        order->get_ItemAt(order->get_Count())->mField = nullptr;
    }
    return order;
}

std::uint32_t PostPrepare_SortOrder(Table_Indirect& result, SortOrder& order, OrderByList const& items) {
    std::uint32_t hidden = 0;
    for (std::uint32_t i = 1; i <= order.get_Count(); ++i) {
        SortItem* item = order.get_ItemAt(i);
        if (item->mFieldNumber != 0) {
            item->mField = result.get_FieldEx(item->mFieldNumber);
            if (!item->mField) throw xFieldError(0x8050b, String() << static_cast<unsigned int>(item->mFieldNumber));
            continue;
        }
        if (!item->mField2) {
            // A value, not a field: a calculated hidden column.
            Node_Select_OrderBy_Elem const* written = i <= items.get_Count() ? items.get_ItemAt(i).get() : nullptr;
            std::uint32_t unused = 0;
            String const name = written ? written->get_ColumnName(unused) : String();
            item->mField = written ? result.AppendField(written->get_HiddenValue(), name) : nullptr;
            if (!item->mField) throw xFieldError(0x8050b, name);
            ++hidden;
            continue;
        }
        // Over a self-join the key's own copy of the table (its join column).
        result.AppendField(item->mField2, item->mField2->get_Name(), item->mJoinColumn);
        item->mField = result.get_FieldEx(result.get_FieldCount());
        ++hidden;
    }
    return hidden;
}

// Whether the order has an item that is not a result column.
bool HasHiddenItems(SortOrder const& order) {
    for (std::uint32_t i = 1; i <= order.get_Count(); ++i)
        if (order.get_ItemAt(i)->mFieldNumber == 0) return true;
    return false;
}

}  // namespace orx::zsql
