// The query node factories: what each makes from its arguments, and the
// query forms without a node refusing with a coded error.
#include <gtest/gtest.h>

#include "sql/nodes/query_factories.h"
#include "support/error_of.h"

namespace orx::zsql {
namespace {

using test::ErrorOf;

// Builds the tree of SELECT 1 by hand: one item without an alias, and null for the table
// expression since there is no FROM. The third argument is what get_All answers. Each call makes a
// new tree, so a test may change its own.
smart_ptr<Node_QuerySelect> SelectOne() {
    smart_ptr<SelectList> items = make_selectlist_elemlist();
    // The factory's own pointer is a temporary that ends with this statement, so the item lives on
    // only through the base-class pointer made from get(). That works only because the reference
    // count is kept in the object itself.
    items->AddItem(smart_ptr<SelectList_Elem>(make_selectlist_elem_expr(make_enode_int(1), String()).get()));
    return make_query_select(make_selectlist(items), nullptr, true, nullptr, nullptr);
}

// The set operations answer their left operand's degree; VALUES and TABLE
// build their nodes (checked when prepared).
TEST(QueryFactories, SetOperationsValuesAndTableBuildTheirNodes) {
    smart_ptr<Node_QueryExpr> q(SelectOne().get());
    // The same node serves as both operands, so the three results share one subtree.
    for (auto const& made : {make_query_union(q, q, true), make_query_except(q, q, false),
                             make_query_intersect(q, q, false)}) {
        ASSERT_TRUE(made);
        EXPECT_EQ(made->get_ColumnCount(), q->get_ColumnCount());
    }
    // ErrorOf gives 0 when nothing is thrown, so each line checks two things: no coded error, and
    // a node that is not null. Even a null row list is accepted at this stage.
    EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(make_query_values(nullptr)); }), 0u);
    EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(make_query_table(String("t"))); }), 0u);
}

TEST(QueryFactories, ANullItemIsAnExpressionOverNullWithItsAlias) {
    smart_ptr<SelectList_Elem_Expr> item = make_selectlist_elem_null(String("n"));
    ASSERT_TRUE(item->get_Value());
    EXPECT_EQ(item->get_Alias(), String("n"));
    EXPECT_TRUE(item->get_HasUserDefineAlias());
    EXPECT_FALSE(make_selectlist_elem_null(String())->get_HasUserDefineAlias());
}

TEST(QueryFactories, TheArgumentsReachTheNodes) {
    smart_ptr<TableRefList> from = make_node_tablereflist();
    from->AddItem(smart_ptr<Node_TableRef>(make_table_nonjoin(String("t"), String("x")).get()));
    smart_ptr<Node_TableExpr> te = make_table_expr(from, false, nullptr, nullptr, nullptr);
    smart_ptr<Node_QuerySelect> q =
        make_query_select(make_selectlist(make_selectlist_elemlist()), te, false, nullptr, nullptr);
    EXPECT_FALSE(q->get_All());
    ASSERT_EQ(q->get_TableExpr(), te.get());
    // List positions start at 1, so this is the sole item added above. The list holds the base
    // type, hence the cast.
    auto* item = dynamic_cast<Node_Table_NonJoin*>(te->get_From()->get_ItemAt(1).get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->get_Name(), String("t"));
    EXPECT_EQ(item->get_VisibleName(), String("x"));
    EXPECT_FALSE(item->get_IsDerived());
    smart_ptr<Node_Table_NonJoin> derived = make_table_nonjoin(smart_ptr<Node_QueryExpr>(SelectOne().get()), String("s"));
    EXPECT_TRUE(derived->get_IsDerived());

    // An order key given as a position, as in ORDER BY 2, has an empty name and hands its number
    // back through the reference. The variable starts at 0, so the 2 can only come from the call.
    smart_ptr<Node_Select_OrderBy_Elem> o =
        make_order_elem(smart_ptr<ENode_Field_Desc>(new ENode_Field_Desc(2u)), kOrderDescending, kNullsUnwritten);
    std::uint32_t number = 0;
    EXPECT_TRUE(o->get_ColumnName(number).isEmpty());
    EXPECT_EQ(number, 2u);
    EXPECT_EQ(o->get_Order(), kOrderDescending);
}

// LIMIT 4294967295 is a limit like any other: the offset beside it stays.
TEST(QueryFactories, ALimitIsKeptApartFromItsValue) {
    smart_ptr<Node_QuerySelect> q = SelectOne();
    EXPECT_FALSE(q->get_HasLimit());
    // 0xFFFFFFFF is the largest 32-bit value. If it doubled as the mark for no limit, get_HasLimit
    // would still be false after this call.
    q->SetLimit(0xFFFFFFFF, 3);
    EXPECT_TRUE(q->get_HasLimit());
    EXPECT_EQ(q->GetOffset(), 3u);
}

}  // namespace
}  // namespace orx::zsql
