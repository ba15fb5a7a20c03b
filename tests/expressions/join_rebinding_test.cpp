// Expressions prepared over base tables and re-bound to a join result:
// each field node moves to the join field of its own table (also when one
// table joins twice under two aliases), positions on join rows, reads NULL
// for a row without a record of its table, and comes back to its base
// field with CleanUp.
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/expression_fixture.h"
#include "expressions/i_pred_after_join.h"
#include "expressions/join_rebinding.h"
#include "expressions/node_builders.h"
#include "expressions/table_fixture.h"
#include "expressions/test_operators.h"
#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "storage/tables/table_storage_join.h"
#include "tables/derived/table_join.h"

namespace orx::test {
namespace {

// Two small base tables and a hand-built join show what happens to field nodes between preparation
// and the reading of join rows. Nodes are first prepared over the base tables, which gives them
// the number of their table in the scope. MakeJoin then builds a join whose fields carry the same
// numbers, and PrepareENode_AfterJoin moves the nodes by matching them. After that
// Set_JoinMixedFields_Values hands over one record number per joined table before a value is read,
// and CleanUp leads back to the base fields.
class JoinRebinding : public ExpressionTableTest {
protected:
    void SetUp() override {
        ExpressionTableTest::SetUp();
        a = NewTable("A");
        a->CreateField(String("id"), kTypeLong, kFieldNullable, nullptr);
        b = NewTable("B");
        b->CreateField(String("id"), kTypeLong, kFieldNullable, nullptr);
        b->CreateField(String("w"), kTypeLong, kFieldNullable, nullptr);
        // The values tell table and record apart: A.id is the record number itself, B.id ten times
        // it and B.w a hundred times it. A result of 20 can therefore come only from B.id on
        // record 2.
        for (int v : {1, 2, 3}) {
            AddRecord(a, [&] { SetNumber(a, "id", v); });
            AddRecord(b, [&] {
                SetNumber(b, "id", 10 * v);
                SetNumber(b, "w", 100 * v);
            });
        }
    }
    void TearDown() override {
        // The join is built on the fixture's database, so it is released before the base fixture
        // tears down.
        join = nullptr;
        ExpressionTableTest::TearDown();
    }
    // A join of the tables (with aliases) whose fields are clones of theirs.
    void MakeJoin(std::vector<std::pair<I_TableEx*, char const*>> tables) {
        join = new Table_Join(Ex(), String("J"), -50);
        smart_ptr<TableStorage_Join_Array> rows(
            new TableStorage_Join_Array(join.get(), static_cast<std::uint32_t>(tables.size())));
        // Columns count from 1 in the order of the tables, the same numbering the environment
        // gives its entries. Index 0 stays free for nodes outside a join.
        std::uint32_t column = 0;
        for (auto const& [table, alias] : tables) {
            rows->AppendOriginalTable(new TableOrAlias(smart_ptr<I_TableEx>(table), String(alias)));
            ++column;
            for (std::uint16_t i = 1; i <= table->get_FieldCount(); ++i) {
                smart_ptr<I_FieldEx> clone = CloneField(table->get_FieldEx(i), join.get());
                // The clone has the same name as its source, so the column number is what
                // separates the join's two "id" fields: A's gets 1 and B's gets 2.
                dynamic_cast<Field_Imp*>(clone.get())->put_JoinColumnIndex(column);
            }
        }
        join->put_Storage(smart_ptr<I_TableStorage>(rows.get()));
    }
    // Looks up by column and name together, since a search by name alone would return A's "id"
    // when B's was meant. Returns null if the join has no such field.
    I_FieldEx* JoinField(std::uint32_t column, char const* name) const {
        for (std::uint16_t i = 1; i <= join->get_FieldCount(); ++i) {
            I_FieldEx* f = join->get_FieldEx(i);
            if (f->get_JoinColumnIndex() == column && f->get_Name() == String(name)) return f;
        }
        return nullptr;
    }
    // Writes a join row as record numbers: slot 0 belongs to join column 1, slot 1 to column 2,
    // and a 0 says that the table has no record in this row.
    static void Fill(MemPtr<unsigned int>& row, std::vector<unsigned int> const& ids) {
        row.Allocate(static_cast<std::uint32_t>(ids.size()));
        for (std::size_t i = 0; i < ids.size(); ++i) row.get()[i] = ids[i];
    }

    I_TableEx* a = nullptr;
    I_TableEx* b = nullptr;
    smart_ptr<Table_Join> join;
};

TEST_F(JoinRebinding, FieldNodesMoveToTheirTablesJoinFieldsAndReadPerRow) {
    auto env = EnvOver({{"A", nullptr}, {"B", nullptr}});
    smart_ptr<I_ENode> aid = make_field(String("A"), String("id"))->Preprocess(env.get());
    smart_ptr<I_ENode> bid = make_field(String("B"), String("id"))->Preprocess(env.get());
    // The sum holds the very nodes aid and bid, not copies, so walking the sum re-binds them too
    // and they can be checked directly below.
    smart_ptr<I_ENode> sum(new TestOper(kOperPlus, ArgList(aid.get(), bid.get())));
    MakeJoin({{a, ""}, {b, ""}});
    PrepareENode_AfterJoin(join.get(), sum);
    auto* na = dynamic_cast<ENode_Field*>(aid.get());
    auto* nb = dynamic_cast<ENode_Field*>(bid.get());
    EXPECT_EQ(na->get_Field(), JoinField(1, "id"));
    EXPECT_EQ(nb->get_Field(), JoinField(2, "id")) << "B.id, not A's field of the same name";
    // Twice leaves every node where the first walk put it.
    PrepareENode_AfterJoin(join.get(), sum);
    EXPECT_EQ(nb->get_Field(), JoinField(2, "id"));
    // A node that already sits on a join field still finds that same field as its counterpart.
    EXPECT_EQ(GetBrother(join.get(), nb), JoinField(2, "id"));

    struct RowCase {
        std::vector<unsigned int> row;
        // The row {3, 2} reads A.id = 3 and B.id = 20, which gives "23". In {2, 0} and {0, 3} one
        // operand has no record, and its NULL makes the whole sum NULL.
        char const* sum;
    } const rows[] = {{{1, 1}, "11"}, {{3, 2}, "23"}, {{2, 0}, "NULL"}, {{0, 3}, "NULL"}, {{2, 2}, "22"}};
    for (auto const& r : rows) {
        MemPtr<unsigned int> row;
        Fill(row, r.row);
        sum->Set_JoinMixedFields_Values(&row);
        // The value is read before is_null, because the NULL flag describes the latest read.
        long long v = sum->llong_val(0);
        EXPECT_EQ(sum->is_null() ? std::string("NULL") : std::to_string(v), r.sum);
    }
    MemPtr<unsigned int> partial;
        Fill(partial, {2, 0});
    sum->Set_JoinMixedFields_Values(&partial);
    EXPECT_EQ(bid->long_val(0), 0);
    EXPECT_TRUE(bid->is_null());
    EXPECT_EQ(aid->long_val(0), 2);
    // After the statement the nodes are the base tables' again.
    sum->CleanUp();
    aid->CleanUp();
    bid->CleanUp();
    EXPECT_EQ(bid->get_BaseTable().get(), b);
    EXPECT_EQ(nb->get_Field(), b->get_Field(String("id")));
}

TEST_F(JoinRebinding, OneTableTwiceUnderTwoAliasesGetsAFieldPerAlias) {
    auto env = EnvOver({{"A", "x"}, {"A", "y"}});
    smart_ptr<I_ENode> x = make_field(String("x"), String("id"))->Preprocess(env.get());
    smart_ptr<I_ENode> y = make_field(String("y"), String("id"))->Preprocess(env.get());
    // The index comes from the entry's position in the scope, so the same table gets 1 as x and 2
    // as y.
    EXPECT_EQ(x->get_JoinColumnIndex(), 1u);
    EXPECT_EQ(y->get_JoinColumnIndex(), 2u);
    MakeJoin({{a, "x"}, {a, "y"}});
    PrepareENode_AfterJoin(join.get(), x);
    PrepareENode_AfterJoin(join.get(), y);
    EXPECT_EQ(dynamic_cast<ENode_Field*>(x.get())->get_Field(), JoinField(1, "id"));
    EXPECT_EQ(dynamic_cast<ENode_Field*>(y.get())->get_Field(), JoinField(2, "id"));
    MemPtr<unsigned int> row;
        // Both nodes get the same row and pick their own slot: x reads record 3 and y record 1 of
        // the one table A.
        Fill(row, {3, 1});
    x->Set_JoinMixedFields_Values(&row);
    y->Set_JoinMixedFields_Values(&row);
    EXPECT_EQ(x->long_val(0), 3);
    EXPECT_EQ(y->long_val(0), 1);
}

// A predicate over value expressions is told before its children are walked.
class PredicateProbe : public ENode_Func, public I_PredAfterJoin {
public:
    explicit PredicateProbe(smart_ptr<I_ENode> left) : ENode_Func(std::move(left)) { put_Name("probe"); }
    // Notes whether a table was passed as well as that the call came, so the expected "left" also
    // proves a non-null table.
    void PrepareLeftExpressionAfterJoin(I_TableEx* table) override { calls.push_back(table ? "left" : "none"); }
    void PrepareBeforeExecute() override { calls.push_back("before"); }
    std::vector<std::string> calls;
};

TEST_F(JoinRebinding, NodesOutsideTheJoinStayAndPredicatesAreToldOnce) {
    auto env = EnvOver({{"A", nullptr}, {"B", nullptr}});
    // B is second in the scope, so w carries join column 2, for which the join built below has no
    // field.
    smart_ptr<I_ENode> w = make_field(String("w"))->Preprocess(env.get());
    smart_ptr<PredicateProbe> probe(new PredicateProbe(w));
    MakeJoin({{a, ""}});  // B is not in this join
    PrepareENode_AfterJoin(join.get(), smart_ptr<I_ENode>(probe.get()));
    // Comparing the whole list checks the order, left side first, and that neither call comes
    // twice.
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"left", "before"}));
    EXPECT_EQ(dynamic_cast<ENode_Field*>(w.get())->get_Field(), b->get_Field(String("w")));
    // A node outside any join (index 0) and OLD/NEW nodes ignore join rows.
    smart_ptr<ENode_Field> loose = NodeOf(b, "w");
    EXPECT_FALSE(GetBrother(join.get(), loose.get()));
    // Puts B itself on record 2, where w is 200. The row filled below names record 3, so a node
    // that wrongly followed it would read 300.
    ASSERT_TRUE(b->put_RecID(2));
    MemPtr<unsigned int> row;
        Fill(row, {1, 3});
    loose->Set_JoinMixedFields_Values(&row);
    EXPECT_EQ(loose->long_val(0), 200);
    smart_ptr<ENode_Field> newW = NodeOf(b, "w", kTriggerRefNew);
    // With index 2 the row's second slot would apply to this node; 200 shows that a kTriggerRefNew
    // node keeps reading the table's current record.
    newW->put_JoinColumnIndex(2);
    newW->Set_JoinMixedFields_Values(&row);
    EXPECT_EQ(newW->long_val(0), 200);
}

}  // namespace
}  // namespace orx::test
