// The join description, the builder's order and fields, the join order and
// the steps after the first, over a chain T1 - T2 - T3 of small tables
// linked by ObjectPtr fields (each record of Ti+1 points to one of Ti).
#include <algorithm>
#include <random>

#include "planner/joins/join_builder_3.h"
#include "planner/joins/join_fixture.h"
#include "planner/joins/join_planer.h"
#include "support/error_of.h"

namespace orx::test {
namespace {

class JoinSteps : public JoinTest {
protected:
    // T1: 1..3; T2: 1->1, 2->1, 3->2, 4 none; T3: 1->2, 2->3, 3->4.
    // The explain texts below name the nested loops; the choice of the
    // merge is tested on its own.
    void SetUp() override {
        JoinTest::SetUp();
        put_ForcedJoinAlgorithm(EJoinAlgorithm::kNestedLoops);
        MakeChain({kPointer, kPointer});
        // A field that may not hold NULL shows NULL where an outer join found no record.
        AddField(tables[0].get(), "n", kTypeLong, 0);
        for (int i = 1; i <= 3; ++i) AddRow(1, {{"v", std::to_string(i)}, {"n", "7"}});
        for (char const* op : {"1", "1", "2", "<null>"}) AddRow(2, {{"op", op}});
        for (char const* op : {"2", "3", "4"}) AddRow(3, {{"op", op}});
    }
    smart_ptr<JoinPairArray> Pairs(std::vector<smart_ptr<JoinPair>> const& list) {
        smart_ptr<JoinPairArray> pairs(new JoinPairArray(4, kOwnItems));
        for (auto const& p : list) pairs->AddItem(p);
        return pairs;
    }
    // The join table's field of that name reading that column; null when none.
    static I_FieldEx* FieldOf(I_TableEx* join, char const* name, std::uint32_t column) {
        I_Record* record = join->get_Record();
        for (std::uint16_t f = 1; f <= record->get_FieldCount(); ++f) {
            I_FieldEx* field = record->get_FieldEx(f);
            if (field->get_Name().toUtf8() == name && field->get_JoinColumnIndex() == column) return field;
        }
        return nullptr;
    }
    smart_ptr<TableOrAliasArray> Order(std::vector<std::size_t> const& list) {
        smart_ptr<TableOrAliasArray> order(new TableOrAliasArray(4, kOwnItems));
        for (std::size_t t : list) order->AddItem(Ref(t));
        return order;
    }
};

TEST_F(JoinSteps, ExplainStringsNameAliasesTypesAndLinks) {
    refs.push_back(new TableOrAlias(tables[0], u"first"));
    smart_ptr<JoinPair> inner = Pair(1, 2, kJoin_Inner, Ids({1}), Ids({1}), 1);
    EXPECT_EQ(inner->BuildExplainString().toUtf8(), "[first] INNER JOIN [T2] ON [L1]");
    smart_ptr<JoinPair> cross = Pair(2, 3, kJoin_Cross, Ids({1}), Ids({1}), 0);
    EXPECT_EQ(cross->BuildExplainString().toUtf8(), "[T2] CROSS JOIN [T3] ");
    smart_ptr<JoinPair> odd = Pair(2, 3, static_cast<EJoinType>(9), Ids({1}), Ids({1}), 0);
    EXPECT_EQ(odd->BuildExplainString().toUtf8(), "[T2]  [T3] ");

    // A copy with the sides exchanged keeps the link and the direction.
    inner->mRecursion = kFromChildToParent;
    smart_ptr<JoinPair> copy(new JoinPair(inner, false, kJoin_LeftOuter));
    EXPECT_EQ(copy->mLeft.get(), inner->mRight.get());
    EXPECT_EQ(copy->mRight.get(), inner->mLeft.get());
    EXPECT_EQ(copy->mLink.get(), inner->mLink.get());
    EXPECT_EQ(copy->mRecursion, kFromChildToParent);
    EXPECT_FALSE(copy->mPlanned);

    // A new operand clears the reference's no-restore flag.
    Ref(3)->put_NoRestore(true);
    smart_ptr<JoinOperand> side(new JoinOperand(Ref(3), nullptr));
    EXPECT_FALSE(Ref(3)->get_NoRestore());
}

TEST_F(JoinSteps, JoinReportsOneJoinsNodeWithAStepBeneath) {
    RecordingExplain root;
    smart_ptr<I_TableEx> join =
        Join(Pair(1, 2, kJoin_Inner, Ids({1, 2, 3}), Ids({1, 2, 3, 4}), 1), false, nullptr, nullptr, &root);
    ASSERT_TRUE(join);
    EXPECT_EQ(Rows(join.get()), (std::vector<std::string>{"1 1", "1 2", "2 3"}));
    ASSERT_EQ(root.children.size(), 1u);
    RecordingExplain& joins = *root.children[0];
    EXPECT_EQ(joins.action, "Joins");
    EXPECT_EQ(joins.rows, 3u);
    EXPECT_TRUE(joins.rowsKnown && joins.started && joins.ended);
    ASSERT_EQ(joins.children.size(), 1u);
    EXPECT_EQ(joins.children[0]->action, "[T1] INNER JOIN [T2] ON [L1](Nested Loops)");
    EXPECT_EQ(joins.children[0]->rows, 3u);

    // No pairs: no table; two tables get two names.
    EXPECT_FALSE(Join(Pairs({}), false, nullptr, nullptr, nullptr));
    refs.clear();
    smart_ptr<I_TableEx> again = Join(Pair(1, 2, kJoin_Inner, Ids({1}), Ids({1}), 1), false, nullptr, nullptr, nullptr);
    EXPECT_NE(again->get_Name().toUtf8(), join->get_Name().toUtf8());
}

TEST_F(JoinSteps, TwoTableJoinsDriveFromTheSmallerSideInThePairsOrder) {
    struct Case {
        EJoinType type;
        std::vector<RecID> left, right;
        std::vector<std::string> rows;
    };
    Case const cases[] = {
        // The left selection is larger: the sides are exchanged inside, the
        // columns are not, and a right outer join keeps T2's records.
        {kJoin_RightOuter, {1, 2, 3}, {1, 4}, {"1 1", "0 4"}},
        {kJoin_LeftOuter, {1, 2, 3}, {1, 4}, {"1 1", "2 0", "3 0"}},
        // A left record whose links all lie outside the right selection.
        {kJoin_LeftOuter, {1, 3}, {3, 4}, {"1 0", "3 0"}},
        {kJoin_Inner, {1, 3}, {3, 4}, {}},
        {kJoin_FullOuter, {2}, {1, 4}, {"2 0", "0 1", "0 4"}},
        {kJoin_Cross, {1, 2, 3}, {1, 2, 3, 4},
         {"1 1", "1 2", "1 3", "1 4", "2 1", "2 2", "2 3", "2 4", "3 1", "3 2", "3 3", "3 4"}},
        {kJoin_Cross, {}, {1, 2}, {}},
        {kJoin_Filter, {1}, {1}, {}},
    };
    for (Case const& c : cases) {
        refs.clear();
        smart_ptr<JoinPair> pair = Pair(1, 2, c.type, Ids(c.left), Ids(c.right), c.type == kJoin_Cross ? 0 : 1);
        smart_ptr<I_TableEx> join = Join(pair, false, nullptr, nullptr, nullptr);
        std::vector<std::string> rows = Rows(join.get());
        std::vector<std::string> expected = c.rows;
        if (c.type != kJoin_Cross) {
            std::sort(rows.begin(), rows.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(rows, expected) << c.type;
        auto* storage = dynamic_cast<Table_Join*>(join.get())->get_JoinStorage();
        EXPECT_EQ(storage->get_OriginalTable(1), Ref(1).get());
        EXPECT_EQ(storage->get_OriginalTable(2), Ref(2).get());
        // A single pair makes every field nullable, whatever the type.
        EXPECT_TRUE(FieldOf(join.get(), "n", 1)->get_Nullable());
    }
}

TEST_F(JoinSteps, OnlyTheFirstOuterJoinRestoresWhatAFilterTookOut) {
    MarkFiltered(2);
    smart_ptr<I_TableEx> first =
        Join(Pair(1, 2, kJoin_RightOuter, Ids({1}), Ids({1, 2}), 1), false, nullptr, nullptr, nullptr);
    std::vector<std::string> rows = Rows(first.get());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"0 3", "0 4", "1 1", "1 2"}));
    EXPECT_TRUE(Ref(2)->get_NoRestore());
    I_FieldEx* n = FieldOf(first.get(), "n", 1);
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->get_Nullable());
    std::vector<std::string> shown;
    for (RecID row = 1; row <= first->get_RecordCount(); ++row) {
        first->put_RecID(row);
        shown.push_back(n->get_IsNull() ? "<null>" : n->get_Value()->get_String().toUtf8());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"7", "7", "<null>", "<null>"}));
    // The same references met again, without new operands: nothing comes back.
    smart_ptr<JoinPair> again = Pair(1, 2, kJoin_RightOuter, Ids({1}), Ids({1, 2}), 1);
    Ref(2)->put_NoRestore(true);
    EXPECT_EQ(Rows(Join(again, false, nullptr, nullptr, nullptr).get()).size(), 2u);
}

TEST_F(JoinSteps, AGivenOrderRewritesTheRowsAndTheTables) {
    smart_ptr<I_TableEx> join = Join(Pair(1, 2, kJoin_Inner, Ids({1, 2}), Ids({1, 2, 3}), 1), false, nullptr,
                                     Order({2, 1}), nullptr);
    std::vector<std::string> rows = Rows(join.get());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"1 1", "2 1", "3 2"}));
    auto* storage = dynamic_cast<Table_Join*>(join.get())->get_JoinStorage();
    EXPECT_EQ(storage->get_OriginalTable(1), Ref(2).get());
    // The fields follow: T2's fields read column 1.
    EXPECT_EQ(join->get_Record()->get_FieldEx(1)->get_JoinColumnIndex(), 1u);
    EXPECT_TRUE(FieldOf(join.get(), "op", 1));
    EXPECT_FALSE(FieldOf(join.get(), "n", 1));
    EXPECT_TRUE(FieldOf(join.get(), "n", 2));

    // A table of the order that is no column of the result is refused.
    refs.clear();
    smart_ptr<TableOrAliasArray> stranger = Order({3, 1});
    EXPECT_EQ(ErrorOf([&] { Join(Pair(1, 2, kJoin_Inner, Ids({1}), Ids({1}), 1), false, nullptr, stranger, nullptr); }),
              0x9050Bu);
}

TEST_F(JoinSteps, TheSmallestSelectionGoesFirstWhenOnlyInnerJoinsTakePart) {
    struct Case {
        EJoinType second;
        std::vector<std::string> explains;
        bool innerOnly;
    };
    Case const cases[] = {
        {kJoin_Inner, {"[T3] INNER JOIN [T2] ON [L2](Nested Loops)", "[T2] INNER JOIN [T1] ON [L1](Nested Loops)"}, true},
        {kJoin_LeftOuter, {"[T1] INNER JOIN [T2] ON [L1](Nested Loops)", "[T2] LEFT OUTER JOIN [T3] ON [L2]"}, false},
    };
    for (Case const& c : cases) {
        refs.clear();
        RecordingExplain root;
        smart_ptr<JoinPairArray> pairs = Pairs({Pair(1, 2, kJoin_Inner, Ids({1, 2, 3}), Ids({1, 2, 3, 4}), 1),
                                                Pair(2, 3, c.second, Ids({1, 2, 3, 4}), Ids({1}), 2)});
        smart_ptr<I_TableEx> join = Join(pairs, false, nullptr, Order({1, 2, 3}), &root);
        ASSERT_EQ(root.children.size(), 1u);
        std::vector<std::string> explains;
        for (auto const& step : root.children[0]->children) explains.push_back(step->action);
        EXPECT_EQ(explains, c.explains);
        auto* storage = dynamic_cast<Table_Join*>(join.get())->get_JoinStorage();
        EXPECT_EQ(storage->get_IsInnerJoinOnly(), c.innerOnly);
        std::vector<std::string> rows = Rows(join.get());
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> const inner{"1 2 1"}, outer{"1 1 0", "1 2 1", "2 3 0"};
        EXPECT_EQ(rows, c.innerOnly ? inner : outer);
        // With several inner pairs the fields keep their own nullability.
        I_FieldEx* n = FieldOf(join.get(), "n", 1);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->get_Nullable(), !c.innerOnly);
    }
}

TEST_F(JoinSteps, ThePlanPlacesEveryPairOnceAndFiltersACycle) {
    smart_ptr<JoinPairArray> pairs =
        Pairs({Pair(1, 2, kJoin_Inner, Ids({1, 2, 3}), Ids({1, 2, 3, 4}), 1),
               Pair(2, 3, kJoin_Inner, Ids({1, 2, 3, 4}), Ids({1, 2}), 2),
               Pair(3, 1, kJoin_Inner, Ids({1, 2}), Ids({1, 2, 3}), 0)});
    Join_Planer planer(*pairs);
    EXPECT_FALSE(planer.May_JoinOrder_Be_Changed());
    planer.BuildPlan();
    ASSERT_EQ(planer.get_Plan().size(), 3u);
    EXPECT_EQ(planer.get_Plan()[2]->mJoinType, kJoin_Filter);
    EXPECT_FALSE(pairs->get_ItemAt(1)->mPlanned);
    EXPECT_TRUE(pairs->get_ItemAt(2)->mPlanned && pairs->get_ItemAt(3)->mPlanned);

    // A right outer step whose right table is joined is planned exchanged as a left outer one.
    refs.clear();
    smart_ptr<JoinPairArray> outer = Pairs({Pair(1, 2, kJoin_Inner, Ids({1}), Ids({1}), 1),
                                            Pair(3, 2, kJoin_RightOuter, Ids({1}), Ids({1}), 2)});
    Join_Planer second(*outer);
    second.BuildPlan();
    EXPECT_EQ(second.get_Plan()[1]->mJoinType, kJoin_LeftOuter);
    EXPECT_EQ(second.get_Plan()[1]->mLeft->mTableRef.get(), Ref(2).get());
    EXPECT_EQ(second.get_Plan()[1]->mRecursion, kFromChildToParent);

    // Pairs that share no table are refused instead of planned for ever.
    refs.clear();
    smart_ptr<TableOrAlias> lone(new TableOrAlias(tables[2], u"lone"));
    smart_ptr<JoinPairArray> apart = Pairs({Pair(1, 2, kJoin_Inner, Ids({1}), Ids({1}), 1),
                                            smart_ptr<JoinPair>(new JoinPair(new JoinOperand(lone, Ids({1})),
                                                                             new JoinOperand(Ref(3), Ids({1})),
                                                                             links[1], kJoin_Inner, kFromParentToChild))});
    EXPECT_EQ(ErrorOf([&] { Join(apart, false, nullptr, nullptr, nullptr); }), 0x9050Bu);

    // A step without a side, or a side without a table, is refused too.
    smart_ptr<JoinPair> oneSided(new JoinPair(new JoinOperand(Ref(1), Ids({1})), nullptr, links[0], kJoin_Inner,
                                              kFromParentToChild));
    smart_ptr<JoinPair> noTable(new JoinPair(new JoinOperand(Ref(1), Ids({1})), new JoinOperand(nullptr, Ids({1})),
                                             links[0], kJoin_Inner, kFromParentToChild));
    for (auto const& bad : {oneSided, noTable, smart_ptr<JoinPair>()})
        EXPECT_EQ(ErrorOf([&] { Join(Pairs({bad}), false, nullptr, nullptr, nullptr); }), 0x9050Bu);
}

TEST_F(JoinSteps, StepsAfterTheFirstExtendEveryRowByTheirRule) {
    // Input rows over T1, T2: (1,1), (1,2), (2,3), (3,0).
    struct Case {
        EJoinType type;
        std::vector<RecID> right;
        bool filtered;
        std::vector<std::string> rows;
    };
    Case const cases[] = {
        {kJoin_Inner, {1, 2, 3}, false, {"1 2 1", "2 3 2"}},
        {kJoin_LeftOuter, {1, 2, 3}, false, {"1 1 0", "1 2 1", "2 3 2", "3 0 0"}},
        // Linked records all outside the selection: the row stays, with 0.
        {kJoin_LeftOuter, {3}, false, {"1 1 0", "1 2 0", "2 3 0", "3 0 0"}},
        {kJoin_RightOuter, {1, 3}, true, {"1 2 1", "0 0 3", "0 0 2"}},
        {kJoin_FullOuter, {1, 3}, false, {"1 1 0", "1 2 1", "2 3 0", "3 0 0", "0 0 3"}},
        {kJoin_Cross, {1, 2}, false, {"1 1 1", "1 1 2", "1 2 1", "1 2 2", "2 3 1", "2 3 2", "3 0 1", "3 0 2"}},
    };
    for (Case const& c : cases) {
        refs.clear();
        smart_ptr<TableStorage_Join_Array> input(new TableStorage_Join_Array(nullptr, 2));
        input->AppendOriginalTable(Ref(1));
        input->AppendOriginalTable(Ref(2));
        for (auto [a, b] : std::vector<std::pair<RecID, RecID>>{{1, 1}, {1, 2}, {2, 3}, {3, 0}}) input->AddPair(a, b);
        if (c.filtered) MarkFiltered(3);
        RecordingExplain root;
        JoinRows built(input);
        smart_ptr<Join_Builder_3> step(new Join_Builder_3(built, Pair(2, 3, c.type, Ids({1}), Ids(c.right), 2)));
        step->Build(&root);
        smart_ptr<TableStorage_Join_Array> out = built.Flatten();
        std::vector<std::string> rows;
        for (RecID i = 0; i < out->get_RecordCount(); ++i)
            rows.push_back(std::to_string(out->GetRowColumn(i, 0)) + " " + std::to_string(out->GetRowColumn(i, 1)) +
                           " " + std::to_string(out->GetRowColumn(i, 2)));
        EXPECT_EQ(rows, c.rows) << c.type;
        EXPECT_EQ(out->get_OriginalTable(3), Ref(3).get());
        ASSERT_EQ(root.children.size(), 1u);
        // The step's entry counts the rows it made.
        EXPECT_EQ(root.children[0]->rows, c.rows.size()) << c.type;
    }

    // A filter step keeps the rows whose two records are linked and repeats the right record.
    refs.clear();
    smart_ptr<TableStorage_Join_Array> input(new TableStorage_Join_Array(nullptr, 2));
    input->AppendOriginalTable(Ref(1));
    input->AppendOriginalTable(Ref(2));
    for (auto [a, b] : std::vector<std::pair<RecID, RecID>>{{1, 1}, {1, 3}, {2, 3}, {2, 0}}) input->AddPair(a, b);
    JoinRows built(input);
    smart_ptr<Join_Builder_3> filter(new Join_Builder_3(built, Pair(1, 2, kJoin_Filter, Ids({1}), Ids({1}), 1)));
    filter->Build(nullptr);
    smart_ptr<TableStorage_Join_Array> out = built.Flatten();
    ASSERT_EQ(out->get_RecordCount(), 2u);
    EXPECT_EQ(out->GetRowColumn(1, 0), 2u);
    EXPECT_EQ(out->GetRowColumn(1, 2), 3u);
}

TEST_F(JoinSteps, RowsOfARunOfStepsReadAndFlattenAsIfEachStepWroteThemWhole) {
    // Each step keeps the row it extends and its record; a column is read
    // through the steps since that changed the rows (dropped, repeated,
    // reordered or added without partner), the others leave them as they are.
    smart_ptr<TableStorage_Join_Array> base(new TableStorage_Join_Array(nullptr, 2));
    base->AppendOriginalTable(Ref(1));
    base->AppendOriginalTable(Ref(2));
    for (auto [a, b] : std::vector<std::pair<RecID, RecID>>{{1, 1}, {1, 2}, {2, 3}}) base->AddPair(a, b);
    JoinRows rows(base);
    auto step = [&](std::vector<std::pair<RecID, RecID>> const& added, smart_ptr<TableOrAlias> table) {
        rows.BeginStep();
        for (auto [from, id] : added) rows.Add(from, id);
        rows.EndStep(std::move(table));
    };
    using Ids = std::vector<RecID>;
    step({{1, 10}, {1, 11}, {3, 12}, {0, 13}}, Ref(3));
    EXPECT_EQ(rows.Column(1), (Ids{1, 1, 2, 0}));
    step({{1, 20}, {2, 21}, {3, 22}, {4, 23}}, smart_ptr<TableOrAlias>(new TableOrAlias(tables[0], u"again")));
    EXPECT_EQ(rows.Column(2), (Ids{1, 1, 3, 0}));
    EXPECT_EQ(rows.Column(3), (Ids{10, 11, 12, 13}));
    step({{4, 30}, {1, 31}, {1, 32}}, Ref(1));
    EXPECT_EQ(rows.get_ColumnCount(), 5u);
    EXPECT_EQ(rows.get_RowCount(), 3u);
    EXPECT_EQ(rows.Column(1), (Ids{0, 1, 1}));
    EXPECT_EQ(rows.Column(4), (Ids{23, 20, 20}));
    EXPECT_EQ(rows.Column(5), (Ids{30, 31, 32}));
    // A table joined twice answers by its first column.
    EXPECT_EQ(rows.FindIndex(Ref(1).get()), 1u);
    EXPECT_EQ(rows.FindIndex(Ref(3).get()), 3u);

    smart_ptr<TableStorage_Join_Array> flat = rows.Flatten();
    ASSERT_EQ(flat->get_RecordCount(), 3u);
    std::vector<std::string> written;
    for (RecID r = 0; r < flat->get_RecordCount(); ++r) {
        std::string row;
        for (std::uint32_t c = 0; c < flat->get_ColumnCount(); ++c)
            row += (c ? " " : "") + std::to_string(flat->GetRowColumn(r, c));
        written.push_back(row);
    }
    EXPECT_EQ(written, (std::vector<std::string>{"0 0 13 23 30", "1 1 10 20 31", "1 1 10 20 32"}));
    EXPECT_EQ(flat->get_OriginalTable(5), Ref(1).get());
    // The base is read, never changed.
    EXPECT_EQ(base->get_RecordCount(), 3u);
    EXPECT_EQ(base->get_ColumnCount(), 2u);
}

TEST_F(JoinSteps, AColumnReadManyChangingStepsLaterReadsAsTheRowsWrittenWhole) {
    // Runs of steps that each change the rows, a column of a step long
    // before read after some of them, against the rows written out whole
    // at every step. The shapes reach the jumps of every length a run of
    // 40 steps makes, and a row without partner on the way back.
    struct Shape {
        char const* name;
        int steps;
        int readEvery;  // a read after every this many steps
        int dropEvery;  // a row in this many has no partner in the step's table
    } const shapes[] = {
        {"reads after every step", 40, 1, 0},
        {"reads after every fifth step", 40, 5, 0},
        {"rows without partner on the way", 40, 3, 7},
        {"one read at the end", 40, 40, 5},
    };
    for (Shape const& shape : shapes) {
        SCOPED_TRACE(shape.name);
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            std::mt19937 random(seed);
            smart_ptr<TableStorage_Join_Array> base(new TableStorage_Join_Array(nullptr, 2));
            base->AppendOriginalTable(Ref(1));
            base->AppendOriginalTable(Ref(2));
            for (RecID r = 1; r <= 6; ++r) base->AddPair(r, r + 10);
            // The rows written whole: row r's records, a column a step.
            std::vector<std::vector<RecID>> whole;
            for (RecID r = 1; r <= 6; ++r) whole.push_back({r, r + 10});
            JoinRows rows(base);
            RecID nextId = 100;
            for (int k = 1; k <= shape.steps; ++k) {
                // Each row once, twice or not at all, in a shuffled order,
                // and now and then one without partner: 3 to 12 rows.
                std::vector<std::pair<RecID, RecID>> added;
                for (RecID from = 1; from <= whole.size(); ++from) {
                    int const times = whole.size() > 8 ? static_cast<int>(random() % 2) : 1 + static_cast<int>(random() % 2);
                    for (int t = 0; t < times; ++t) added.emplace_back(from, nextId++);
                }
                if (added.size() < 3)
                    for (RecID from = 1; from <= whole.size() && added.size() < 3; ++from) added.emplace_back(from, nextId++);
                std::shuffle(added.begin(), added.end(), random);
                if (shape.dropEvery && k % shape.dropEvery == 0) added.front().first = 0;
                std::vector<std::vector<RecID>> next;
                for (auto [from, id] : added) {
                    std::vector<RecID> row = from ? whole[from - 1] : std::vector<RecID>(whole.front().size(), 0);
                    row.push_back(id);
                    next.push_back(std::move(row));
                }
                whole = std::move(next);
                rows.BeginStep();
                for (auto [from, id] : added) rows.Add(from, id);
                rows.EndStep(Ref(2 + k % 2));
                if (k % shape.readEvery != 0) continue;
                auto const column = static_cast<std::uint32_t>(1 + random() % (k + 2));
                std::vector<RecID> expected;
                for (auto const& row : whole) expected.push_back(row[column - 1]);
                ASSERT_EQ(rows.Column(column), expected) << "seed " << seed << ", step " << k << ", column " << column;
            }
            for (std::uint32_t column = 1; column <= rows.get_ColumnCount(); ++column) {
                std::vector<RecID> expected;
                for (auto const& row : whole) expected.push_back(row[column - 1]);
                ASSERT_EQ(rows.Column(column), expected) << "seed " << seed << ", column " << column;
            }
        }
    }
}

}  // namespace
}  // namespace orx::test
