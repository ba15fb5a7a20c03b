// Joins of 2, 3 and 4 seeded random tables against SQLite's joins of the
// same rows: every step inner, left, right or full outer, each over a link
// on values (keys with NULLs, pointers with repeats and NULLs), an
// ObjectPtr field or a binary link (many-to-many, many-to-one plain and ordered, one-to-one), with a condition on every
// table. The condition narrows each table's selection and stands in the ON
// clause on SQLite's side, so the records it takes out come back in the
// outer joins. Ours runs after a reopen, under each algorithm the builder
// can take; the rows, as record ids and the values the join table's
// cloned fields show, must be the same multiset. A step may also be a cross
// join of the two selections. The join table is then searched by
// conditions on its fields (field searches, NULL tests that meet the
// missing side of outer rows, scans comparing two columns), against the
// same WHERE over SQLite's join; its fields read by row id as positioning
// shows. A selection may come as a list in no order.
#include <algorithm>
#include <random>
#include <set>

#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/environment.h"
#include "expressions/node_builders.h"
#include "planner/predicates/enode_pred_and.h"
#include "planner/predicates/enode_pred_between.h"
#include "planner/predicates/enode_pred_in.h"
#include "planner/predicates/enode_pred_is_null.h"
#include "planner/predicates/enode_pred_not.h"
#include "planner/predicates/enode_pred_or.h"
#include "planner/joins/join_fixture.h"
#include "planner/planning/query.h"
#include "support/sqlite_peer.h"

namespace orx::test {
namespace {

// By EJoinType; a cross join's step keeps its selections' condition in ON.
char const* const kSqlJoin[] = {"LEFT JOIN", "RIGHT JOIN", "FULL JOIN", "JOIN", "JOIN"};

using E = smart_ptr<I_ENode>;

// A condition over the join table's fields and its SQL over the columns
// v1..vn of SQLite's join.
struct JoinCondition {
    E node;
    std::string sql;
};

class JoinsAgainstSqlite : public JoinTest, public ::testing::WithParamInterface<int> {
protected:
    void Fill(std::mt19937& random, SqlitePeer& peer) {
        std::size_t n = kinds.size() + 1;
        counts.assign(n + 1, 0);
        keys.assign(n + 1, {});
        for (std::size_t i = 1; i <= n; ++i) {
            std::set<RecID> linkedLeft;
            ASSERT_TRUE(peer.Exec("CREATE TABLE T" + std::to_string(i) +
                                  "(rid INTEGER PRIMARY KEY, id INTEGER, v INTEGER, p INTEGER, op INTEGER)"));
            if (i < n) {
                ASSERT_TRUE(peer.Exec("CREATE TABLE L" + std::to_string(i) + "(a INTEGER, b INTEGER)"));
            }
            RecID count = 3 + random() % 30;
            counts[i] = count;
            for (RecID r = 1; r <= count; ++r) {
                std::string id = random() % 6 == 0 ? "<null>" : std::to_string(r * 3 + i);
                std::string v = random() % 6 == 0 ? "<null>" : std::to_string(random() % 10);
                std::string p = "<null>", op = "<null>";
                if (i > 1 && kinds[i - 2] == kOnValues && random() % 5 != 0 && !keys[i - 1].empty())
                    p = keys[i - 1][random() % keys[i - 1].size()];
                if (i > 1 && kinds[i - 2] == kPointer && random() % 5 != 0)
                    op = std::to_string(1 + random() % counts[i - 1]);
                ASSERT_EQ(AddRow(i, {{"id", id}, {"v", v}, {"p", p}, {"op", op}}), r);
                if (id != "<null>") keys[i].push_back(id);
                auto sql = [](std::string const& t) { return t == "<null>" ? std::string("NULL") : t; };
                ASSERT_TRUE(peer.Exec("INSERT INTO T" + std::to_string(i) + " VALUES(" + std::to_string(r) + "," +
                                      sql(id) + "," + sql(v) + "," + sql(p) + "," + sql(op) + ")"));
                if (i > 1 && IsBinary(kinds[i - 2]))
                    for (int k = static_cast<int>(random() % 3); k > 0; --k) {
                        RecID pair[2] = {static_cast<RecID>(1 + random() % counts[i - 1]), r};
                        if (links[i - 2]->get_IsLinked(pair)) continue;
                        // A left column holds one partner a left record, a
                        // right column one a right record.
                        if (kinds[i - 2] != kBinary && !linkedLeft.insert(pair[0]).second) continue;
                        if (kinds[i - 2] == kBinaryOneToOne) k = 0;
                        links[i - 2]->LinkRecords(pair);
                        ASSERT_TRUE(peer.Exec("INSERT INTO L" + std::to_string(i - 1) + " VALUES(" +
                                              std::to_string(pair[0]) + "," + std::to_string(r) + ")"));
                    }
            }
        }
    }

    static std::string Edge(std::size_t i, EdgeKind kind) {
        std::string a = "T" + std::to_string(i), b = "T" + std::to_string(i + 1);
        if (kind == kOnValues) return a + ".id = " + b + ".p";
        if (kind == kPointer) return a + ".rid = " + b + ".op";
        return "EXISTS (SELECT 1 FROM L" + std::to_string(i) + " WHERE a = " + a + ".rid AND b = " + b + ".rid)";
    }

    // The records of table i whose v is below the bound; listed in the
    // order of the shuffle when a seed is given.
    smart_ptr<Set> Selection(std::size_t i, int bound, unsigned shuffle = 0) {
        smart_ptr<BitSet> set(new BitSet(counts[i]));
        I_FieldEx* v = tables[i - 1]->get_Field(String("v"));
        smart_ptr<I_Value> value = v->get_Value()->Clone(false);
        std::vector<RecID> ids;
        for (RecID r = 1; r <= counts[i]; ++r) {
            v->ReadValue(r, value.get());
            if (!value->get_IsNull() && value->get_LLong() < bound) {
                set->Include(r);
                ids.push_back(r);
            }
        }
        if (shuffle == 0) return smart_ptr<Set>(set.get());
        std::mt19937 order(shuffle);
        std::shuffle(ids.begin(), ids.end(), order);
        smart_ptr<ArraySet> listed(new ArraySet);
        for (RecID r : ids) listed->Append(r);
        return smart_ptr<Set>(listed.get());
    }

    // "rid|v" per table of every row of the join table (of the rows of the
    // set when one is given), sorted. Each field reads its row by id as
    // positioning on the row shows it.
    static std::vector<std::string> Values(I_TableEx* join, std::size_t n, BitSet const* rows = nullptr) {
        std::vector<std::string> out;
        auto* table = dynamic_cast<Table_Join*>(join);
        I_TableStorage_Join* s = table->get_JoinStorage();
        I_Record* record = join->get_Record();
        EXPECT_EQ(record->get_FieldCount(), n);
        auto show = [](I_Value const& v) { return v.get_IsNull() ? std::string("<null>") : v.get_String().toUtf8(); };
        for (RecID row = 1; row <= join->get_RecordCount(); ++row) {
            if (rows && !rows->Contains(row)) continue;
            join->put_RecID(row);
            std::string text;
            for (std::uint32_t c = 1; c <= n; ++c) {
                RecID r = s->GetRowColumn(row - 1, c - 1);
                I_FieldEx* f = record->get_FieldEx(static_cast<std::uint16_t>(c));
                EXPECT_EQ(f->get_JoinColumnIndex(), c);
                std::string v = show(*f->get_Value());
                smart_ptr<I_Value> read = f->get_Value()->Clone(false);
                f->ReadValue(row, read.get());
                EXPECT_EQ(show(*read), v) << "row " << row << " column " << c;
                text += (c == 1 ? "" : "|") + (r ? std::to_string(r) : std::string("<null>")) + "|" + v;
            }
            out.push_back(text);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // A condition on the v of one or two columns: a search of a field
    // (range, equality, list, BETWEEN, NULL tests, a negation), an OR of
    // two columns, or a comparison of two columns that only a scan answers.
    static JoinCondition RandomCondition(std::mt19937& random, I_TableEx* join, std::size_t n) {
        auto column = [&] { return 1 + static_cast<std::size_t>(random() % n); };
        auto field = [&](std::size_t c) {
            return E(ENode_Field::Factory(nullptr, join->get_FieldEx(static_cast<std::uint16_t>(c)), kTriggerRefNone).get());
        };
        auto name = [](std::size_t c) { return "v" + std::to_string(c); };
        auto number = [](long long k) { return E(new ENode_Int(k)); };
        auto args = [](std::vector<E> const& nodes) {
            smart_ptr<ArgumentList> list(new ArgumentList(4, kOwnItems));
            for (auto const& node : nodes) list->AddItem(node);
            return list;
        };
        std::size_t a = column();
        long long k = static_cast<long long>(random() % 11);
        switch (random() % 9) {
        case 0: return {make_enode_pred_cmp(field(a), kPredLess, number(k)), name(a) + " < " + std::to_string(k)};
        case 1: return {E(new ENode_Pred_IsNull(field(a), false)), name(a) + " IS NULL"};
        case 2: return {E(new ENode_Pred_IsNull(field(a), true)), name(a) + " IS NOT NULL"};
        case 3: return {make_enode_pred_cmp(field(a), kPredEqual, number(k)), name(a) + " = " + std::to_string(k)};
        case 4: {
            long long j = static_cast<long long>(random() % 11);
            bool isNot = random() % 2 == 0;
            return {E(new ENode_Pred_In(field(a), args({number(k), number(j)}), isNot)),
                    name(a) + (isNot ? " NOT IN (" : " IN (") + std::to_string(k) + ", " + std::to_string(j) + ")"};
        }
        case 5:
            return {E(new ENode_Pred_Not(make_enode_pred_cmp(field(a), kPredGreaterEqual, number(k)))),
                    "NOT (" + name(a) + " >= " + std::to_string(k) + ")"};
        case 6: {
            std::size_t b = column();
            return {make_enode_pred_cmp(field(a), kPredLess, field(b)), name(a) + " < " + name(b)};
        }
        case 7: {
            long long high = k + static_cast<long long>(random() % 5);
            return {E(new ENode_Pred_Between(field(a), number(k), number(high), false)),
                    name(a) + " BETWEEN " + std::to_string(k) + " AND " + std::to_string(high)};
        }
        default: {
            std::size_t b = column();
            E left = make_enode_pred_cmp(field(a), kPredGreater, number(k));
            return {E(new ENode_Pred_Or(args({left, E(new ENode_Pred_IsNull(field(b), false))}))),
                    name(a) + " > " + std::to_string(k) + " OR " + name(b) + " IS NULL"};
        }
        }
    }

    // The join table's rows that the condition takes, through a query.
    smart_ptr<BitSet> Search(I_TableEx* join, E condition) {
        auto* ex = static_cast<I_DatabaseEx*>(db->QueryInterface(I_DatabaseEx::kIID));
        Environment env(ex);
        env.get_Tables()->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(join))));
        if (E prepared = condition->Preprocess(&env)) condition = prepared;
        condition->DefineUsedField();
        smart_ptr<Query> query(new Query(smart_ptr<I_TableEx>(join), condition, false));
        smart_ptr<BitSet> found = query->Execute(nullptr);
        return found ? found : smart_ptr<BitSet>(new BitSet(join->get_RecordCount()));
    }

    std::vector<RecID> counts;
    std::vector<std::vector<std::string>> keys;
};

TEST_P(JoinsAgainstSqlite, GiveTheRowsOfSqlite) {
    int const seed = GetParam();
    std::mt19937 random(static_cast<unsigned>(seed));
    std::size_t const n = 2 + static_cast<std::size_t>(seed % 3);
    std::vector<EdgeKind> edgeKinds;
    // The first edge takes every kind in turn, so that each meets the
    // two-table joins a merge can run.
    for (std::size_t i = 1; i < n; ++i)
        edgeKinds.push_back(static_cast<EdgeKind>(i == 1 ? seed / 3 % 6 : random() % 6));
    MakeChain(edgeKinds);
    SqlitePeer peer(Path("peer"));
    Fill(random, peer);
    if (HasFatalFailure()) return;
    Reopen();

    for (int round = 0; round < 6; ++round) {
        std::vector<EJoinType> types;
        std::vector<int> bounds(n + 1);
        // A cross join now and then, of two tables only: the first step.
        for (std::size_t i = 1; i < n; ++i)
            types.push_back(static_cast<EJoinType>(n == 2 && random() % 6 == 0 ? std::uint32_t{kJoin_Cross} : std::uint32_t(random() % 4)));
        for (std::size_t i = 1; i <= n; ++i) bounds[i] = static_cast<int>(random() % 12);
        // Now and then a selection is a list in no order.
        std::vector<unsigned> shuffles(n + 1, 0);
        for (std::size_t i = 1; i <= n; ++i) shuffles[i] = random() % 3 == 0 ? 1 + random() % 1000 : 0;
        std::string columns, named, from = " FROM T1";
        for (std::size_t i = 1; i <= n; ++i) {
            std::string t = "T" + std::to_string(i), c = std::to_string(i);
            columns += (i > 1 ? ", " : "") + t + ".rid, " + t + ".v";
            named += (i > 1 ? ", " : "") + t + ".rid AS r" + c + ", " + t + ".v AS v" + c;
        }
        for (std::size_t i = 1; i < n; ++i) {
            from += std::string(" ") + kSqlJoin[types[i - 1]] + " T" + std::to_string(i + 1) + " ON " +
                    (types[i - 1] == kJoin_Cross ? std::string("1") : Edge(i, kinds[i - 1]));
            if (i == 1) from += " AND T1.v < " + std::to_string(bounds[1]);
            from += " AND T" + std::to_string(i + 1) + ".v < " + std::to_string(bounds[i + 1]);
        }
        std::string sql = "SELECT " + columns + from;
        std::vector<std::string> expected = peer.Select(sql);

        for (EJoinAlgorithm alg : {EJoinAlgorithm::kChoose, EJoinAlgorithm::kNestedLoops, EJoinAlgorithm::kSortMerge}) {
            put_ForcedJoinAlgorithm(alg);
            refs.clear();
            smart_ptr<JoinPairArray> pairs(new JoinPairArray(4, kOwnItems));
            smart_ptr<JoinFieldArray> fields(new JoinFieldArray(4, kOwnItems));
            smart_ptr<TableOrAliasArray> order(new TableOrAliasArray(4, kOwnItems));
            for (std::size_t i = 1; i <= n; ++i) {
                MarkFiltered(i);
                order->AddItem(Ref(i));
                fields->AddItem(smart_ptr<I_FieldEx>(tables[i - 1]->get_Field(String("v"))));
            }
            std::vector<smart_ptr<Set>> selections(n + 1);
            for (std::size_t i = 1; i <= n; ++i) selections[i] = Selection(i, bounds[i], shuffles[i]);
            for (std::size_t i = 1; i < n; ++i)
                pairs->AddItem(Pair(i, i + 1, types[i - 1], selections[i], selections[i + 1],
                                    types[i - 1] == kJoin_Cross ? 0 : i));
            RecordingExplain explain;
            smart_ptr<I_TableEx> join = Join(pairs, false, fields, order, &explain);
            ASSERT_TRUE(join);
            // A forced merge runs wherever the link has index iterators:
            // the first step of an inner, left or right join (an inner one
            // over a binary link, whose outer joins take the loops).
            ASSERT_EQ(explain.children.size(), 1u);
            auto const& steps = explain.children[0]->children;
            std::string first = steps.empty() ? std::string() : steps[0]->action;
            bool merged = first.size() >= 12 && first.compare(first.size() - 12, 12, "(Sort Merge)") == 0;
            bool mergeable = n == 2 && types[0] != kJoin_FullOuter && types[0] != kJoin_Cross &&
                             (!IsBinary(kinds[0]) || types[0] == kJoin_Inner);
            if (alg == EJoinAlgorithm::kSortMerge && mergeable) {
                EXPECT_TRUE(merged) << first;
            }
            if (alg == EJoinAlgorithm::kNestedLoops) {
                EXPECT_FALSE(merged) << first;
            }
            EXPECT_EQ(Values(join.get(), n), expected)
                << "seed " << seed << " round " << round << " algorithm " << static_cast<int>(alg) << "\n" << sql;
            for (int q = 0; q < 4; ++q) {
                JoinCondition c = RandomCondition(random, join.get(), n);
                std::vector<std::string> want = peer.Select("SELECT * FROM (SELECT " + named + from + ") WHERE " + c.sql);
                smart_ptr<BitSet> rows = Search(join.get(), c.node);
                EXPECT_EQ(Values(join.get(), n, rows.get()), want)
                    << "seed " << seed << " round " << round << " algorithm " << static_cast<int>(alg) << "\n"
                    << sql << "\nWHERE " << c.sql;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, JoinsAgainstSqlite, ::testing::Range(1, 49),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace orx::test
