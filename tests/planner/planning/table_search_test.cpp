// The search of one table: the plan a condition gets (field searches for
// what a field can search, scans for the rest, NOT pushed down to where its
// complement leaves the unknown records out), the order in which AND and
// OR run their operands, the plan kept between runs, and the EXPLAIN
// entries of the steps.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "expressions/constants/enode_const.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/expression_fixture.h"
#include "expressions/functions/func_factory.h"
#include "expressions/node_builders.h"
#include "expressions/table_fixture.h"
#include "fields/explain_spy.h"
#include "kernel/errors/exceptions.h"
#include "planner/predicates/enode_pred_and.h"
#include "planner/predicates/enode_pred_between.h"
#include "planner/predicates/enode_pred_in.h"
#include "planner/predicates/enode_pred_is_null.h"
#include "planner/predicates/enode_pred_like.h"
#include "planner/predicates/enode_pred_regex.h"
#include "planner/predicates/enode_pred_not.h"
#include "planner/predicates/enode_pred_or.h"
#include "planner/predicates/enode_pred_test.h"
#include "planner/predicates/enode_truth_value.h"
#include "expressions/functions/enode_func_case.h"
#include "planner/plan/node_explain_imp.h"
#include "planner/planning/planer.h"
#include "planner/plan/pnode_field.h"
#include "planner/plan/pnode_not.h"
#include "planner/plan/pnode_pred.h"
#include "planner/plan/pnode_scan.h"
#include "planner/planning/query.h"
#include "zshared/strings/i_localizable.h"
#include "kernel/objects/compile_expression.h"
#include "schema/i_goods.h"

namespace orx {
namespace {

using E = smart_ptr<I_ENode>;

// Records 1..10: ix = id (indexed), i = id % 3 (NULL for 5), s a text.
class TableSearch : public test::ExpressionTableTest {
protected:
    // Table t anew with text twins s (unindexed) and sx (indexed), a record
    // of each text (null for NULL) in both, read back after a reopen.
    void MakeTextTwins(std::initializer_list<char const*> texts) {
        // The first text becomes record 1, the next record 2 and so on, and the expected sets of
        // the derived fixtures rest on that numbering. Their SetUp goes straight to
        // ExpressionTableTest, so no table t exists yet when this creates it.
        t = NewTable("t");
        // name[1] tells the twins apart: in "s" it is the terminating zero, so no index flag is
        // added; in "sx" it is 'x', so kFieldIndexed is.
        for (char const* name : {"s", "sx"})
            t->CreateField(String(name), kTypeVarChar, kFieldNullable | (name[1] ? kFieldIndexed : 0),
                           Props({{"MAX_LEN", 20}}));
        for (char const* text : texts)
            AddRecord(t, [&] {
                // Both twins get the same text, so a condition has to find the same records
                // through either one. The tests run their cases over s and then sx to hold the
                // unindexed and the indexed path against each other.
                for (char const* name : {"s", "sx"}) {
                    if (text)
                        SetText(t, name, text);
                    else
                        SetNull(t, name);
                }
            });
        // t is a raw pointer taken before the reopen, so it is looked up again; F builds its nodes
        // from whatever t points to at the time of the call.
        Reopen();
        t = Table("t");
    }
    // Column i comes out as 1, 2, 0, 1, NULL, 0, 1, 2, 0, 1 for records 1 to 10. So i = 1 holds
    // for {1, 4, 7, 10}, i = 2 for {2, 8} and i = 0 for {3, 6, 9}; most expected sets below are
    // put together from these three.
    void SetUp() override {
        ExpressionTableTest::SetUp();
        t = NewTable("t");
        t->CreateField(String("ix"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
        t->CreateField(String("i"), kTypeLong, kFieldNullable, nullptr);
        t->CreateField(String("s"), kTypeVarChar, kFieldNullable, Props({{"MAX_LEN", 20}}));
        // The texts hold "ab" at the start (1, 2, 4, 7), in the middle (6), after one character
        // (3, 10) and not at all (5, 8, 9), so prefix, suffix and substring searches each find a
        // different set. Changing one text changes many expected sets and EXPLAIN row counts.
        char const* const texts[] = {"abc", "abcd", "xabc", "ab", "b", "zabcz", "abc", "q", "ba", "cab"};
        for (int id = 1; id <= 10; ++id)
            AddRecord(t, [&] {
                SetNumber(t, "ix", id);
                // Record 5 is the one NULL of i. A complement taken over the whole table instead
                // of the field's known values would show up as an extra 5 in a result.
                if (id == 5)
                    SetNull(t, "i");
                else
                    SetNumber(t, "i", id % 3);
                SetText(t, "s", texts[id - 1]);
            });
    }

    // A node bound to the field of the current t. Each call asks NodeOf again, so a test that
    // reopens the database has to set t before it builds its next condition.
    E F(char const* name) { return E(NodeOf(t, name).get()); }
    static E Int(long long v) { return E(new ENode_Int(v)); }
    static E Str(char const* v) { return E(new ENode_Str(v)); }
    static E Cmp(E a, std::uint32_t kind, E b) { return make_enode_pred_cmp(std::move(a), kind, std::move(b)); }
    static E Not(E a) { return E(new ENode_Pred_Not(std::move(a))); }
    // The list form in which the predicate and function nodes take their operands; the order of
    // the vector is kept, and with it the order the plans are checked against.
    static smart_ptr<ArgumentList> Args(std::vector<E> const& nodes) {
        smart_ptr<ArgumentList> list(new ArgumentList(4, kOwnItems));
        for (auto const& n : nodes) list->AddItem(n);
        return list;
    }
    static E And(std::vector<E> const& ops) { return E(new ENode_Pred_And(Args(ops))); }
    static E Between(E a, long long low, long long high, bool isNot = false) {
        return E(new ENode_Pred_Between(std::move(a), Int(low), Int(high), isNot));
    }
    static E IsNull(E a, bool isNot = false) { return E(new ENode_Pred_IsNull(std::move(a), isNot)); }
    static E In(E a, std::vector<E> const& items, bool isNot = false) {
        return E(new ENode_Pred_In(std::move(a), Args(items), isNot));
    }
    // Without an escape argument the node gets a null one, so the pattern has no escape character.
    // With Str("!") the pattern "ab!%" asks for the literal text "ab%".
    static E Like(E a, char const* pattern, bool isNot = false, E escape = nullptr) {
        return E(new ENode_Pred_Like(std::move(a), Str(pattern), std::move(escape), isNot));
    }
    static E ILike(E a, char const* pattern, bool isNot = false) {
        return E(new ENode_Pred_ILike(std::move(a), Str(pattern), nullptr, isNot));
    }
    static E RegEx(E a, char const* pattern, bool isNot = false) {
        return E(new ENode_Pred_RegEx(std::move(a), Str(pattern), isNot));
    }
    static E Null() { return E(new ENode_Null()); }
    static E Or(std::vector<E> const& ops) { return E(new ENode_Pred_Or(Args(ops))); }
    E Func(char const* name, std::vector<E> const& args) { return E(make_func(name, Args(args), Ex()).get()); }

    // The condition as a search receives it: prepared, every node knowing
    // the field it reads.
    E Prepared(E c) {
        auto env = EnvOver({{"t", nullptr}});
        // Preprocess may hand back a node that replaces the one it was called on; a null result
        // means the old node stays. Going on with the old node after a replacement would plan the
        // wrong condition.
        if (E r = c->Preprocess(env.get())) c = r;
        // This comes after the replacement, since it has to run on the node that will be planned,
        // not on the one that was dropped.
        c->DefineUsedField();
        return c;
    }
    // Builds the plan without running it, so a test of shapes reads no records and needs no
    // expected set.
    smart_ptr<Plan> PlanOf(E c) { return Planer(smart_ptr<I_TableEx>(t), Prepared(c)).Build(); }

    // The plan as class names: "PNode_Pred_And(PNode_Field_Value,PNode_Scan)";
    // with the searched lists, "PNode_Field_AVR[ix: 1; (9, +inf)]".
    static std::string Shape(PNode* node, bool withLists = false) {
        // A tree printed as one string lets a test compare a whole plan, nesting and order of
        // operands included, with one EXPECT_EQ.
        if (!node) return "<none>";
        smart_ptr<String_Stream> stream(new String_Stream);
        node->DumpSelf(*stream);
        // The class name is the first line of what a node dumps about itself. If there is no line
        // break, find gives npos and substr keeps the whole text.
        std::string name = stream->get_String().toUtf8();
        name = name.substr(0, name.find('\n'));
        // PNode_Pred stands for AND and OR alike; the name already taken from the dump tells which
        // of them it is.
        if (auto* pred = dynamic_cast<PNode_Pred*>(node)) {
            name += "(";
            // Children are written in the order the plan holds them, so an expected string also
            // fixes that order. Passing withLists down makes the lists appear at the leaves of a
            // nested plan too.
            for (std::size_t k = 0; k < pred->get_Children().size(); ++k)
                name += (k ? "," : "") + Shape(pred->get_Children()[k].get(), withLists);
            name += ")";
        } else if (auto* n = dynamic_cast<PNode_Not*>(node)) {
            name += "(" + Shape(n->get_Child().get(), withLists) + ")";
        } else if (withLists) {
            // Reached by nodes that are neither AND, OR nor NOT, so a combining node shows its
            // children in round brackets and a leaf its field in square ones.
            name += Lists(node);
        }
        return name;
    }
    // What a leaf searches for, as "[field: lists]". A node that is no field search, such as a
    // scan or PNode_Select_None, gives an empty string and so keeps its bare class name.
    static std::string Lists(PNode* node) {
        auto* field = dynamic_cast<PNode_Field*>(node);
        if (!field) return "";
        auto values = [](ValueList const& list) {
            std::string text;
            for (auto const& v : list) text += (text.empty() ? "" : ", ") + v->get_String().toUtf8();
            return text;
        };
        auto ranges = [](RangeList const& list) {
            std::string text;
            for (auto const& r : list) text += (text.empty() ? "" : ", ") + r->get_String().toUtf8();
            return text;
        };
        std::string lists;
        // These tests do not exclude each other: each match overwrites lists. A field search that
        // matches none, such as LIKE, leaves it empty.
        if (auto* n = dynamic_cast<PNode_Field_Value*>(node)) lists = n->get_SearchValue()->get_String().toUtf8();
        if (auto* n = dynamic_cast<PNode_Field_Range*>(node)) lists = n->get_Range()->get_String().toUtf8();
        if (auto* n = dynamic_cast<PNode_Field_AV*>(node)) lists = values(n->get_Values());
        if (auto* n = dynamic_cast<PNode_Field_AR*>(node)) lists = ranges(n->get_Ranges());
        // A node with both lists is tested last, so its text stands even if an earlier test
        // matched as well. Values come first, then a semicolon, then ranges: value 1 and the range
        // above 10 give "1; (10, +inf)".
        if (auto* n = dynamic_cast<PNode_Field_AVR*>(node))
            lists = values(n->get_Values()) + "; " + ranges(n->get_Ranges());
        // With nothing in lists the colon is dropped too, so a LIKE on s prints as "[s]" and an
        // equality with 1 on ix as "[ix: 1]".
        return "[" + field->get_Field()->get_Name().toUtf8() + (lists.empty() ? "" : ": " + lists) + "]";
    }

    // The EXPLAIN dump of a search (no condition for a null one). The times
    // are sixtieths of a second and may tick under load, so they read 0.
    std::string ExplainDump(E c) {
        // The null condition goes to the Query directly, because Prepared calls Preprocess on its
        // argument and cannot take a null one.
        smart_ptr<Query> q(new Query(smart_ptr<I_TableEx>(t), c ? Prepared(c) : nullptr, false));
        smart_ptr<Node_Explain_Imp> root(new Node_Explain_Imp);
        q->Execute(root.get());
        smart_ptr<String_Stream> stream(new String_Stream);
        root->Dump(*stream);
        // regex_replace changes each match, so the time of each step in the tree becomes 0 and the
        // rest of the text can be compared literally.
        return std::regex_replace(stream->get_String().toUtf8(), std::regex("TIME = [0-9]+"), "TIME = 0");
    }

    // The records found, also by a second run of the kept plan.
    std::set<RecID> Run(E c) {
        // Both runs go through one Query: the first builds the plan, the second finds it already
        // there. A search that changes its plan or its nodes while running would answer
        // differently the second time.
        smart_ptr<Query> q(new Query(smart_ptr<I_TableEx>(t), Prepared(c), false));
        std::set<RecID> ids, again;
        // Execute may answer a null pointer when nothing is found, so the result is tested before
        // it is walked; the set then stays empty and compares equal to an expected {}.
        if (smart_ptr<BitSet> r = q->Execute(nullptr)) r->ForEach([&](RecID id) { ids.insert(id); });
        if (smart_ptr<BitSet> r = q->Execute(nullptr)) r->ForEach([&](RecID id) { again.insert(id); });
        // An EXPECT, not an ASSERT, so the caller still gets the first run's records and reports
        // its own case by name.
        EXPECT_EQ(ids, again) << "the kept plan";
        return ids;
    }

    // Not an owner. Tests that reopen or close the database set it anew or clear it.
    I_TableEx* t = nullptr;
};

// A field search is expected only where it answers exactly what the predicate would. An integer
// field compared with 2.0 is searched, because 2.0 is the integer 2, while 2.5 has no such value
// and is scanned. Under NOT, AND turns into OR and OR into AND, with the negation moved to each
// operand: a field search gets a PNode_Not above it, and a scan takes the negation into the
// condition it evaluates.
TEST_F(TableSearch, EachConditionGetsItsPlan) {
    struct Case {
        char const* what;
        E condition;
        // Class names only, so what a node keeps inside stays unseen here: IS NULL and IS NOT NULL
        // both read PNode_Field_IsNull, and record ids IN and NOT IN share a class too. The tests
        // of the records found tell those pairs apart.
        char const* shape;
    } const cases[] = {
        {"field = constant", Cmp(F("ix"), kPredEqual, Int(5)), "PNode_Field_Value"},
        {"constant = field", Cmp(Int(5), kPredEqual, F("ix")), "PNode_Field_Value"},
        {"2.5 = integer field", Cmp(E(new ENode_Double(2.5)), kPredEqual, F("ix")), "PNode_Scan"},
        {"field = field", Cmp(F("ix"), kPredEqual, F("i")), "PNode_Scan"},
        {"integer field = 2.5", Cmp(F("ix"), kPredEqual, E(new ENode_Double(2.5))), "PNode_Scan"},
        {"integer field = 2.0", Cmp(F("ix"), kPredEqual, E(new ENode_Double(2.0))), "PNode_Field_Value"},
        {"field <> constant", Cmp(F("i"), kPredNotEqual, Int(1)), "PNode_Field_NotValue"},
        {"an order comparison", Cmp(F("ix"), kPredLess, Int(3)), "PNode_Field_Range"},
        {"an order comparison with 2.5", Cmp(F("ix"), kPredLess, E(new ENode_Double(2.5))), "PNode_Scan"},
        {"an order comparison of texts", Cmp(F("s"), kPredLess, Str("b")), "PNode_Scan"},
        {"LOCATE > 0", Cmp(Func("locate", {Str("ab"), F("s")}), kPredGreater, Int(0)), "PNode_Field_Contains"},
        {"LOCATE >= 1", Cmp(Func("locate", {Str("ab"), F("s")}), kPredGreaterEqual, Int(1)), "PNode_Scan"},
        {"NOT field = constant", Not(Cmp(F("ix"), kPredEqual, Int(5))), "PNode_Not(PNode_Field_Value)"},
        {"NOT NOT", Not(Not(Cmp(F("ix"), kPredEqual, Int(5)))), "PNode_Field_Value"},
        {"NOT over AND", Not(And({Cmp(F("ix"), kPredEqual, Int(5)), Cmp(F("s"), kPredLess, Str("b"))})),
         "PNode_Pred_Or(PNode_Not(PNode_Field_Value),PNode_Scan)"},
        {"NOT over OR", Not(Or({Cmp(F("ix"), kPredEqual, Int(5)), Cmp(F("i"), kPredEqual, Int(1))})),
         "PNode_Pred_And(PNode_Not(PNode_Field_Value),PNode_Not(PNode_Field_Value))"},
        {"NOT over a scan", Not(Cmp(F("s"), kPredLess, Str("b"))), "PNode_Scan"},
        {"NOT over a range", Not(Cmp(F("i"), kPredLess, Int(1))), "PNode_Not(PNode_Field_Range)"},
        {"AND of three", And({Cmp(F("ix"), kPredEqual, Int(5)), Cmp(F("s"), kPredLess, Str("b")), F("i")}),
         "PNode_Pred_And(PNode_Field_Value,PNode_Scan,PNode_Scan)"},
        {"a bare field", F("i"), "PNode_Scan"},
        {"LEFT with a text of n", Cmp(Func("left", {F("s"), Int(3)}), kPredEqual, Str("abc")), "PNode_Field_Left"},
        {"LEFT with a shorter text", Cmp(Func("left", {F("s"), Int(3)}), kPredEqual, Str("ab")), "PNode_Scan"},
        {"LEFT with a longer text", Cmp(Func("left", {F("s"), Int(2)}), kPredEqual, Str("abc")), "PNode_Scan"},
        {"LEFT of an integer field", Cmp(Func("left", {F("i"), Int(1)}), kPredEqual, Str("1")), "PNode_Scan"},
        {"RIGHT with a text of n", Cmp(Func("right", {F("s"), Int(2)}), kPredEqual, Str("bc")),
         "PNode_Field_Right"},
        {"LOCATE <> 0", Cmp(Func("locate", {Str("ab"), F("s")}), kPredNotEqual, Int(0)), "PNode_Field_Contains"},
        {"LOCATE <> 1", Cmp(Func("locate", {Str("ab"), F("s")}), kPredNotEqual, Int(1)), "PNode_Scan"},
        {"LOCATE of a field", Cmp(Func("locate", {F("s"), F("s")}), kPredNotEqual, Int(0)), "PNode_Scan"},
        {"LOCATE in an integer field", Cmp(Func("locate", {Str("1"), F("i")}), kPredNotEqual, Int(0)), "PNode_Scan"},
        {"BETWEEN constants", Between(F("ix"), 1, 5), "PNode_Field_Range"},
        {"NOT BETWEEN", Between(F("ix"), 1, 5, true), "PNode_Not(PNode_Field_Range)"},
        {"NOT of NOT BETWEEN", Not(Between(F("i"), 1, 5, true)), "PNode_Field_Range"},
        {"BETWEEN a constant and a field", E(new ENode_Pred_Between(F("ix"), Int(1), F("i"), false)), "PNode_Scan"},
        {"BETWEEN texts", E(new ENode_Pred_Between(F("s"), Str("a"), Str("b"), false)), "PNode_Scan"},
        {"BETWEEN 1.5 AND 3 of integers", E(new ENode_Pred_Between(F("ix"), E(new ENode_Double(1.5)), Int(3), false)),
         "PNode_Scan"},
        {"IS NULL", IsNull(F("i")), "PNode_Field_IsNull"},
        {"IS NOT NULL", IsNull(F("i"), true), "PNode_Field_IsNull"},
        {"NOT IS NULL", Not(IsNull(F("i"))), "PNode_Field_IsNull"},
        {"IS NULL of an expression", IsNull(Func("left", {F("s"), Int(1)})), "PNode_Scan"},
        {"IN constants", In(F("ix"), {Int(1), Int(2), Int(3)}), "PNode_Field_AV"},
        {"IN one constant", In(F("ix"), {Int(3)}), "PNode_Field_AV"},
        {"NOT IN", In(F("ix"), {Int(1), Int(2)}, true), "PNode_Not(PNode_Field_AV)"},
        {"NOT of NOT IN", Not(In(F("ix"), {Int(1), Int(2)}, true)), "PNode_Field_AV"},
        {"IN with a field", In(F("ix"), {Int(1), F("i")}), "PNode_Scan"},
        {"IN with NULL", In(F("ix"), {Int(1), Null()}), "PNode_Scan"},
        {"IN with 2.5 for integers", In(F("ix"), {Int(1), E(new ENode_Double(2.5))}), "PNode_Scan"},
        {"IN of texts", In(F("s"), {Str("ab"), Str("q")}), "PNode_Field_AV"},
        {"record ids IN", In(F("RecID"), {Int(5), Int(9)}), "PNode_RecIDField_In"},
        {"record ids NOT IN", In(F("RecID"), {Int(5), Int(9)}, true), "PNode_RecIDField_In"},
        {"NOT record ids IN", Not(In(F("RecID"), {Int(5), Int(9)})), "PNode_RecIDField_In"},
        {"LIKE", Like(F("s"), "ab%"), "PNode_Field_Like"},
        {"NOT LIKE", Like(F("s"), "ab%", true), "PNode_Not(PNode_Field_Like)"},
        {"ILIKE", ILike(F("s"), "ab%"), "PNode_Field_ILike"},
        {"NOT ILIKE", ILike(F("s"), "ab%", true), "PNode_Not(PNode_Field_ILike)"},
        {"LIKE a field", E(new ENode_Pred_Like(F("s"), F("s"), nullptr, false)), "PNode_Scan"},
        {"LIKE of an expression", Like(Func("upper", {F("s")}), "A%"), "PNode_Scan"},
        {"LIKE of an integer field", Like(F("i"), "1%"), "PNode_Scan"},
        {"REGEX", RegEx(F("s"), "^a"), "PNode_Field_RegEx"},
        {"NOT REGEX", RegEx(F("s"), "^a", true), "PNode_Not(PNode_Field_RegEx)"},
        {"REGEX that does not compile", RegEx(F("s"), "(", true), "PNode_Scan"},
        {"two ranges of one field", And({Cmp(F("ix"), kPredGreater, Int(1)), Cmp(F("ix"), kPredLess, Int(5))}),
         "PNode_Field_Range"},
        {"ranges and BETWEEN of one field beside another",
         And({Cmp(F("ix"), kPredGreater, Int(1)), Cmp(F("i"), kPredEqual, Int(1)), Between(F("ix"), 0, 4)}),
         "PNode_Pred_And(PNode_Field_Range,PNode_Field_Value)"},
        {"ranges of two fields", And({Cmp(F("ix"), kPredGreater, Int(1)), Cmp(F("i"), kPredLess, Int(2)),
                                      Cmp(F("i"), kPredGreater, Int(0)), Cmp(F("ix"), kPredLess, Int(9))}),
         "PNode_Pred_And(PNode_Field_Range,PNode_Field_Range)"},
        {"NOT BETWEEN beside a range of its field", And({Between(F("i"), 0, 1, true), Cmp(F("i"), kPredLessEqual, Int(2))}),
         "PNode_Pred_And(PNode_Not(PNode_Field_Range),PNode_Field_Range)"},
        {"ranges that meet nowhere", And({Cmp(F("i"), kPredGreater, Int(5)), Cmp(F("i"), kPredLess, Int(3))}),
         "PNode_Select_None"},
        {"a true constant", Int(1), "PNode_Select_All"},
        {"a false constant", Int(0), "PNode_Select_None"},
        {"NOT of a false constant", Not(Int(0)), "PNode_Select_All"},
    };
    for (Case const& c : cases) {
        smart_ptr<Plan> plan = PlanOf(c.condition);
        // EXPECT lets the loop go on, so one run reports every case whose plan differs.
        EXPECT_EQ(Shape(plan->get_Root().get()), c.shape) << c.what;
    }
}

// The conditions are run here, and NULL in i decides many of them. For NOT (i = 1 AND ix > 0),
// record 5 gives unknown AND true, which is unknown, and its negation is unknown too, so 5 is
// missing. For NOT (i < 1 OR ix = 4) the records with i >= 1 are {1, 2, 4, 7, 8, 10}, and taking
// out 4 leaves {1, 2, 7, 8, 10}.
TEST_F(TableSearch, AnswersTheRecordsOfEachFormWithUnknownOnesLeftOut) {
    struct Case {
        char const* what;
        E condition;
        // Some sets turn on a detail of the operator. '%b_' wants exactly one character after a b
        // at the end, so "abc" and "ba" match but "abcd" and "ab" do not. NOT BETWEEN 2 AND 1
        // negates an empty range, yet still leaves out record 5, whose i is unknown. NOT IN with a
        // NULL in the list is false or unknown for each record, so its set is empty.
        std::set<RecID> ids;
    } const cases[] = {
        {"ix = 5", Cmp(F("ix"), kPredEqual, Int(5)), {5}},
        {"5 = ix", Cmp(Int(5), kPredEqual, F("ix")), {5}},
        {"i <> 1 leaves the NULL out", Cmp(F("i"), kPredNotEqual, Int(1)), {2, 3, 6, 8, 9}},
        {"NOT i = 1 leaves the NULL out", Not(Cmp(F("i"), kPredEqual, Int(1))), {2, 3, 6, 8, 9}},
        {"NOT (i = 1 AND ix > 0)", Not(And({Cmp(F("i"), kPredEqual, Int(1)), Cmp(F("ix"), kPredGreater, Int(0))})),
         {2, 3, 6, 8, 9}},
        {"NOT (i < 1 OR ix = 4)", Not(Or({Cmp(F("i"), kPredLess, Int(1)), Cmp(F("ix"), kPredEqual, Int(4))})),
         {1, 2, 7, 8, 10}},
        {"i >= 1 leaves the NULL out", Cmp(F("i"), kPredGreaterEqual, Int(1)), {1, 2, 4, 7, 8, 10}},
        {"NOT i >= 1 leaves the NULL out", Not(Cmp(F("i"), kPredGreaterEqual, Int(1))), {3, 6, 9}},
        {"i alone", F("i"), {1, 2, 4, 7, 8, 10}},
        {"ix < 4 AND i", And({Cmp(F("ix"), kPredLess, Int(4)), F("i")}), {1, 2}},
        {"LEFT(s, 3) = 'abc'", Cmp(Func("left", {F("s"), Int(3)}), kPredEqual, Str("abc")), {1, 2, 7}},
        {"RIGHT(s, 2) = 'bc'", Cmp(Func("right", {F("s"), Int(2)}), kPredEqual, Str("bc")), {1, 3, 7}},
        {"LOCATE('ab', s) <> 0", Cmp(Func("locate", {Str("ab"), F("s")}), kPredNotEqual, Int(0)),
         {1, 2, 3, 4, 6, 7, 10}},
        {"NOT LOCATE('ab', s) <> 0", Not(Cmp(Func("locate", {Str("ab"), F("s")}), kPredNotEqual, Int(0))),
         {5, 8, 9}},
        {"i BETWEEN 1 AND 2", Between(F("i"), 1, 2), {1, 2, 4, 7, 8, 10}},
        {"i NOT BETWEEN 1 AND 2 leaves the NULL out", Between(F("i"), 1, 2, true), {3, 6, 9}},
        {"NOT i NOT BETWEEN 1 AND 2", Not(Between(F("i"), 1, 2, true)), {1, 2, 4, 7, 8, 10}},
        {"i BETWEEN 2 AND 1", Between(F("i"), 2, 1), {}},
        {"i NOT BETWEEN 2 AND 1", Between(F("i"), 2, 1, true), {1, 2, 3, 4, 6, 7, 8, 9, 10}},
        {"i IS NULL", IsNull(F("i")), {5}},
        {"NOT i IS NULL", Not(IsNull(F("i"))), {1, 2, 3, 4, 6, 7, 8, 9, 10}},
        {"i IN (0, 2)", In(F("i"), {Int(0), Int(2)}), {2, 3, 6, 8, 9}},
        {"i NOT IN (0, 2) leaves the NULL out", In(F("i"), {Int(0), Int(2)}, true), {1, 4, 7, 10}},
        {"NOT i NOT IN (0, 2)", Not(In(F("i"), {Int(0), Int(2)}, true)), {2, 3, 6, 8, 9}},
        {"i IN (0, NULL)", In(F("i"), {Int(0), Null()}), {3, 6, 9}},
        {"i NOT IN (0, NULL) is never true", In(F("i"), {Int(0), Null()}, true), {}},
        {"RecID IN (3, 5, 40)", In(F("RecID"), {Int(3), Int(5), Int(40)}), {3, 5}},
        {"NOT RecID IN (3, 5)", Not(In(F("RecID"), {Int(3), Int(5)})), {1, 2, 4, 6, 7, 8, 9, 10}},
        {"s IN ('ab', 'q', 'ab')", In(F("s"), {Str("ab"), Str("q"), Str("ab")}), {4, 8}},
        {"s LIKE 'ab%'", Like(F("s"), "ab%"), {1, 2, 4, 7}},
        {"NOT s LIKE 'ab%'", Not(Like(F("s"), "ab%")), {3, 5, 6, 8, 9, 10}},
        {"s LIKE '%b_'", Like(F("s"), "%b_"), {1, 3, 7, 9}},
        {"s LIKE 'ab!%' ESCAPE '!'", Like(F("s"), "ab!%", false, Str("!")), {}},
        {"s ILIKE 'AB%' matches units without a collation", ILike(F("s"), "AB%"), {}},
        {"s REGEX '^ab'", RegEx(F("s"), "^ab"), {1, 2, 4, 7}},
        {"s NOT REGEX 'c$'", RegEx(F("s"), "c$", true), {2, 4, 5, 6, 8, 9, 10}},
        {"s NOT REGEX '(' is unknown", RegEx(F("s"), "(", true), {}},
        {"ix > 3 AND ix <= 6", And({Cmp(F("ix"), kPredGreater, Int(3)), Cmp(F("ix"), kPredLessEqual, Int(6))}),
         {4, 5, 6}},
        {"i >= 1 AND i < 2 AND ix BETWEEN 2 AND 9",
         And({Cmp(F("i"), kPredGreaterEqual, Int(1)), Cmp(F("i"), kPredLess, Int(2)), Between(F("ix"), 2, 9)}),
         {4, 7}},
        {"i NOT BETWEEN 0 AND 1 AND i <= 2", And({Between(F("i"), 0, 1, true), Cmp(F("i"), kPredLessEqual, Int(2))}),
         {2, 8}},
        {"ix > 5 AND ix < 3", And({Cmp(F("ix"), kPredGreater, Int(5)), Cmp(F("ix"), kPredLess, Int(3))}), {}},
    };
    for (Case const& c : cases) EXPECT_EQ(Run(c.condition), c.ids) << c.what;
}

TEST_F(TableSearch, AndRunsTheIndexedOperandFirstAndScansOnlyWhatItFound) {
    // The scan stands first in the condition; the index search still runs first.
    E c = And({Cmp(F("s"), kPredLess, Str("b")), Cmp(F("ix"), kPredEqual, Int(4))});
    // The Query is built by hand because Run passes no EXPLAIN node, and the spy is what shows the
    // order of the steps.
    smart_ptr<Query> q(new Query(smart_ptr<I_TableEx>(t), Prepared(c), false));
    test::ExplainSpy root;
    smart_ptr<BitSet> r = q->Execute(&root);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_Count(), 1u);

    // The entries nest as root, table, predicate, group of operands, single search. Each size is
    // checked with ASSERT before an element is read, so a missing step ends the test instead of
    // reading past the end of the list.
    ASSERT_EQ(root.children.size(), 1u);
    test::ExplainSpy& table = *root.children[0];
    EXPECT_EQ(table.target, "Table");
    EXPECT_EQ(table.detail, "t");
    EXPECT_EQ(table.action, "resolve WHERE statement");
    EXPECT_EQ(table.rows, 1u);
    ASSERT_EQ(table.children.size(), 1u);
    test::ExplainSpy& andEntry = *table.children[0];
    EXPECT_EQ(andEntry.target, "Predicate");
    EXPECT_EQ(andEntry.detail, "AND");
    ASSERT_EQ(andEntry.children.size(), 2u);
    EXPECT_EQ(andEntry.children[0]->action, "AND Indexed operands");
    ASSERT_EQ(andEntry.children[0]->children.size(), 1u);
    EXPECT_EQ(andEntry.children[0]->children[0]->action, "FindValue(4)");
    EXPECT_EQ(andEntry.children[0]->children[0]->detail, "ix");
    // The second group works on the result of the first. ix = 4 leaves one record, "ab", so the
    // scan of s reads 1 record instead of 10, and as "ab" sorts before "b" it keeps it.
    test::ExplainSpy& rest = *andEntry.children[1];
    EXPECT_EQ(rest.action, "AND Non-Indexed operands");
    ASSERT_EQ(rest.children.size(), 1u);
    EXPECT_EQ(rest.children[0]->target, "EXPR");
    EXPECT_EQ(rest.children[0]->action, "Scan of column");
    EXPECT_EQ(rest.children[0]->rowsToScan, 1u);
    EXPECT_EQ(rest.children[0]->rows, 1u);
}

// The EXPLAIN dump of a search, line by line.
TEST_F(TableSearch, ExplainDumpsEveryStepInItsLineFormat) {
    struct Case {
        char const* what;
        E condition;
        // The text is compared whole: one tab for each level of depth, and ROWS for what a step
        // left. In the OR case ix = 4 finds 1 record, the scan gets the other 9 and finds "xabc"
        // and "zabcz", so the scan's own line says 2 while its group's line says 3, the total so
        // far. In the folded case [2, 7] gives 6 records, of which i = 1 keeps 4 and 7.
        char const* dump;
    } const cases[] = {
        {"an indexed equality and a scan", And({Cmp(F("s"), kPredLess, Str("b")), Cmp(F("ix"), kPredEqual, Int(4))}),
         "TIME = 0 : \n"
         "\tFOR Table [t]  DO resolve WHERE statement : TIME = 0 : ROWS = 1\n"
         "\t\tFOR Predicate [AND] TIME = 0 : ROWS = 1\n"
         "\t\t\t DO AND Indexed operands : TIME = 0 : ROWS = 1\n"
         "\t\t\t\tFOR Field [ix]  DO FindValue(4) :  USES INDEX = TRUE : TIME = 0 : ROWS = 1\n"
         "\t\t\t DO AND Non-Indexed operands : TIME = 0 : ROWS = 1\n"
         "\t\t\t\tFOR EXPR  DO Scan of column : ROWS TO SCAN = 1 : TIME = 0 : ROWS = 1\n"},
        {"an indexed equality or a scan", Or({Cmp(F("ix"), kPredEqual, Int(4)), Cmp(F("s"), kPredGreater, Str("x"))}),
         "TIME = 0 : \n"
         "\tFOR Table [t]  DO resolve WHERE statement : TIME = 0 : ROWS = 3\n"
         "\t\tFOR Predicate [OR] TIME = 0 : ROWS = 3\n"
         "\t\t\t DO OR Indexed operands : TIME = 0 : ROWS = 1\n"
         "\t\t\t\tFOR Field [ix]  DO FindValue(4) :  USES INDEX = TRUE : TIME = 0 : ROWS = 1\n"
         "\t\t\t DO OR Non-Indexed operands : TIME = 0 : ROWS = 3\n"
         "\t\t\t\tFOR EXPR  DO Scan of column : ROWS TO SCAN = 9 : TIME = 0 : ROWS = 2\n"},
        {"a range of an unindexed field", Cmp(F("i"), kPredGreaterEqual, Int(1)),
         "TIME = 0 : \n"
         "\tFOR Table [t]  DO resolve WHERE statement : TIME = 0 : ROWS = 6\n"
         "\t\tFOR Field [i]  DO FindRange [1, +inf) :  USES INDEX = FALSE : TIME = 0 : ROWS = 6\n"},
        {"two ranges of one field folded into one search",
         And({Cmp(F("ix"), kPredGreater, Int(1)), Cmp(F("ix"), kPredLess, Int(5))}),
         "TIME = 0 : \n"
         "\tFOR Table [t]  DO resolve WHERE statement : TIME = 0 : ROWS = 3\n"
         "\t\tFOR Field [ix]  DO FindRange (1, 5) :  USES INDEX = TRUE : TIME = 0 : ROWS = 3\n"},
        {"a range and BETWEEN folded beside an equality of another field",
         And({Cmp(F("ix"), kPredGreaterEqual, Int(2)), Cmp(F("i"), kPredEqual, Int(1)), Between(F("ix"), 0, 7)}),
         "TIME = 0 : \n"
         "\tFOR Table [t]  DO resolve WHERE statement : TIME = 0 : ROWS = 2\n"
         "\t\tFOR Predicate [AND] TIME = 0 : ROWS = 2\n"
         "\t\t\t DO AND Indexed operands : TIME = 0 : ROWS = 6\n"
         "\t\t\t\tFOR Field [ix]  DO FindRange [2, 7] :  USES INDEX = TRUE : TIME = 0 : ROWS = 6\n"
         "\t\t\t DO AND Non-Indexed operands : TIME = 0 : ROWS = 2\n"
         "\t\t\t\tFOR Field [i]  DO FindValue(1) :  USES INDEX = FALSE : TIME = 0 : ROWS = 2\n"},
        {"an IN list of an indexed field", In(F("ix"), {Int(2), Int(4), Int(40)}),
         "TIME = 0 : \n"
         "\tFOR Table [t]  DO resolve WHERE statement : TIME = 0 : ROWS = 2\n"
         "\t\tFOR Field [ix]  DO FindValues :  USES INDEX = TRUE : TIME = 0 : ROWS = 2\n"},
        {"NOT LIKE of a text field", Like(F("s"), "ab%", true),
         "TIME = 0 : \n"
         "\tFOR Table [t]  DO resolve WHERE statement : TIME = 0 : ROWS = 6\n"
         "\t\tFOR Field [s]  DO Not : TIME = 0 : ROWS = 6\n"
         "\t\t\tFOR Field [s]  DO FindLike : TIME = 0 : ROWS = 4\n"
         "\t\t\tFOR Field [s]  DO InvertSelection : TIME = 0 : ROWS = 6\n"
         "\t\t\t\tFOR Table [t]  DO InvertSelection : TIME = 0 : ROWS = 6\n"
         "\t\t\t\tFOR Field [s]  DO FindNotNulls : TIME = 0 : ROWS = 6\n"
         "\t\t\t\t\tFOR Field [s]  DO FindNulls using BitSet file : TIME = 0 : ROWS = 0\n"},
        {"no condition", nullptr,
         "TIME = 0 : \n"
         "\tFOR Table [t]  DO resolve WHERE statement : TIME = 0 : ROWS = 0\n"},
    };
    // The case without a condition holds a null E, which ExplainDump hands on as it is; its dump
    // stops at the table's line with 0 rows.
    for (Case const& c : cases) EXPECT_EQ(ExplainDump(c.condition), c.dump) << c.what;
}

// i < 2 stands first and would match several records, but ix has the index and runs before it. No
// record has ix = 40, so nothing is left for the other operand to narrow.
TEST_F(TableSearch, AnAndWhoseIndexedOperandFindsNothingRunsNoOtherOperand) {
    E c = And({Cmp(F("i"), kPredLess, Int(2)), Cmp(F("ix"), kPredEqual, Int(40))});
    smart_ptr<Query> q(new Query(smart_ptr<I_TableEx>(t), Prepared(c), false));
    test::ExplainSpy root;
    // An empty result arrives as a null pointer here, not as an empty set.
    EXPECT_FALSE(q->Execute(&root));
    test::ExplainSpy& andEntry = *root.children[0]->children[0];
    // One child means that the group of non-indexed operands was not even entered; had it run over
    // an empty set, it would have left an entry of its own.
    ASSERT_EQ(andEntry.children.size(), 1u);
    EXPECT_EQ(andEntry.children[0]->action, "AND Indexed operands");
    EXPECT_EQ(andEntry.rows, 0u);
}

// No text sorts before "ab" and no i is 7, so two of the four operands find nothing. Record 4
// comes from the index on ix, and 3 ("xabc") and 6 ("zabcz") come from s > 'x'.
TEST_F(TableSearch, OrTestsTheOtherOperandsOnlyOnWhatTheIndexedOnesLeftAndMergesScansOfOneField) {
    E c = Or({Cmp(F("s"), kPredLess, Str("ab")), Cmp(F("ix"), kPredEqual, Int(4)), Cmp(F("s"), kPredGreater, Str("x")),
              Cmp(F("i"), kPredEqual, Int(7))});
    smart_ptr<Query> q(new Query(smart_ptr<I_TableEx>(t), Prepared(c), false));
    test::ExplainSpy root;
    std::set<RecID> ids;
    // The result is used without a null test because this condition is known to find records; the
    // expected set below is not empty.
    q->Execute(&root)->ForEach([&](RecID id) { ids.insert(id); });
    EXPECT_EQ(ids, (std::set<RecID>{3, 4, 6}));
    // i = 7 searches its field (unindexed); the two scans of s became one.
    auto* node = dynamic_cast<PNode_Pred_Or*>(q->get_Plan()->get_Root().get());
    ASSERT_NE(node, nullptr);
    // Four operands, three children: ix = 4, i = 7 and one scan that answers for both comparisons
    // of s. The plan is read after Execute, as a Query has none before its first run.
    EXPECT_EQ(node->get_Children().size(), 3u);
    test::ExplainSpy& rest = *root.children[0]->children[0]->children[1];
    EXPECT_EQ(rest.action, "OR Non-Indexed operands");
    for (auto const& step : rest.children) {
        // All but the record the indexed operand matched.
        if (step->target == "EXPR") {
            // Ten records less the one found by ix = 4. The search for i = 7 finds nothing, so the
            // count is 9 whether the scan runs before or after it.
            EXPECT_EQ(step->rowsToScan, 9u);
        }
    }
    // Running the changed plan again gives the same records.
    std::set<RecID> again;
    q->Execute(nullptr)->ForEach([&](RecID id) { again.insert(id); });
    EXPECT_EQ(again, ids);
}

// An OR's equalities and order comparisons of one field with constants
// become one search of that field; the operands that cannot join it are
// planned on their own beside it.
TEST_F(TableSearch, OrGathersTheComparisonsOfEachFieldIntoOneSearch) {
    // These two nodes are shared by many of the cases and prepared again with each, so neither
    // preparing nor planning one condition may change them for the next.
    E const ix1 = Cmp(F("ix"), kPredEqual, Int(1));
    E const ix3 = Cmp(F("ix"), kPredEqual, Int(3));
    struct Case {
        char const* what;
        E condition;
        // The lists keep what the operands said, unsimplified: ix = 1 twice stays "1, 1", and i =
        // 7 stays in the value list although the range (1, +inf) covers it. Order is checked as
        // well. Where the operands name one field, the gathered search stands after those that
        // could not join it, as in "PNode_Scan,PNode_Field_Value[ix: 3]"; where they name several
        // fields, the searches follow the order of the condition.
        char const* plan;
    } const cases[] = {
        {"equalities", Or({ix1, Cmp(F("ix"), kPredEqual, Int(2)), ix3}), "PNode_Field_AV[ix: 1, 2, 3]"},
        {"an equality and a range", Or({ix1, Cmp(F("ix"), kPredGreater, Int(10))}),
         "PNode_Field_AVR[ix: 1; (10, +inf)]"},
        {"two ranges", Or({Cmp(F("ix"), kPredLess, Int(5)), Cmp(F("ix"), kPredGreaterEqual, Int(10))}),
         "PNode_Field_AR[ix: (-inf, 5), [10, +inf)]"},
        {"one value and one range", Or({ix1, Cmp(F("i"), kPredLessEqual, Int(1))}),
         "PNode_Pred_Or(PNode_Field_Value[ix: 1],PNode_Field_Range[i: (-inf, 1]])"},
        {"an inequality is two ranges", Or({Cmp(F("i"), kPredNotEqual, Int(1)), ix3}),
         "PNode_Pred_Or(PNode_Field_AR[i: (-inf, 1), (1, +inf)],PNode_Field_Value[ix: 3])"},
        {"an inequality and an equality", Or({Cmp(F("i"), kPredNotEqual, Int(1)), Cmp(F("i"), kPredEqual, Int(7))}),
         "PNode_Field_AVR[i: 7; (-inf, 1), (1, +inf)]"},
        {"a repeated value", Or({ix1, ix1}), "PNode_Field_AV[ix: 1, 1]"},
        {"a LIKE beside a gathered range", Or({Cmp(F("ix"), kPredGreater, Int(8)), Like(F("s"), "ab%")}),
         "PNode_Pred_Or(PNode_Field_Range[ix: (8, +inf)],PNode_Field_Like[s])"},
        {"three fields", Or({ix1, Cmp(F("i"), kPredEqual, Int(2)), ix3, Like(F("s"), "x%")}),
         "PNode_Pred_Or(PNode_Field_AV[ix: 1, 3],PNode_Field_Value[i: 2],PNode_Field_Like[s])"},
        // An operand on two fields names no field, so the OR's one field
        // is that of the others.
        {"operands on two fields beside one field",
         Or({ix1, Cmp(F("i"), kPredEqual, F("ix")), Cmp(F("ix"), kPredEqual, F("i"))}),
         "PNode_Pred_Or(PNode_Scan,PNode_Scan,PNode_Field_Value[ix: 1])"},
        {"operands on two fields beside two fields, each once",
         Or({ix1, Cmp(F("i"), kPredEqual, Int(2)), Cmp(F("i"), kPredEqual, F("ix")), Cmp(F("ix"), kPredEqual, F("i"))}),
         "PNode_Pred_Or(PNode_Field_Value[ix: 1],PNode_Field_Value[i: 2],PNode_Scan,PNode_Scan)"},
        {"a nested OR keeps its own gathering",
         Or({ix1, And({Or({Cmp(F("i"), kPredEqual, Int(1)), Like(F("s"), "q%")}), ix3}),
             Cmp(F("i"), kPredEqual, Int(2))}),
         "PNode_Pred_Or(PNode_Field_Value[ix: 1],PNode_Pred_And(PNode_Pred_Or(PNode_Field_Value[i: 1],"
         "PNode_Field_Like[s]),PNode_Field_Value[ix: 3]),PNode_Field_Value[i: 2])"},
        {"a LIKE beside a text equality", Or({Cmp(F("s"), kPredEqual, Str("q")), Like(F("s"), "ab%")}),
         "PNode_Pred_Or(PNode_Field_Like[s],PNode_Field_Value[s: q])"},
        {"text equalities", Or({Cmp(F("s"), kPredEqual, Str("ab")), Cmp(F("s"), kPredEqual, Str("q"))}),
         "PNode_Field_AV[s: ab, q]"},
        // What a field search would answer otherwise is planned on its own.
        {"2.5 for an integer field", Or({Cmp(F("ix"), kPredEqual, E(new ENode_Double(2.5))), ix3}),
         "PNode_Pred_Or(PNode_Scan,PNode_Field_Value[ix: 3])"},
        {"a range below 2.5 of an integer field", Or({Cmp(F("ix"), kPredLess, E(new ENode_Double(2.5))), ix3}),
         "PNode_Pred_Or(PNode_Scan,PNode_Field_Value[ix: 3])"},
        {"the constant on the left", Or({Cmp(Int(2), kPredEqual, F("ix")), ix3}),
         "PNode_Pred_Or(PNode_Field_Value[ix: 2],PNode_Field_Value[ix: 3])"},
        {"a bare field", Or({F("i"), ix3}), "PNode_Pred_Or(PNode_Scan,PNode_Field_Value[ix: 3])"},
        {"IN beside equalities", Or({In(F("ix"), {Int(4), Int(5)}), ix1}),
         "PNode_Pred_Or(PNode_Field_AV[ix: 4, 5],PNode_Field_Value[ix: 1])"},
        // NOT of one gathered search is its complement through the field.
        {"NOT of equalities", Not(Or({ix1, ix3})), "PNode_Not(PNode_Field_AV[ix: 1, 3])"},
        {"NOT of an OR with a scan", Not(Or({ix1, Cmp(F("ix"), kPredEqual, E(new ENode_Double(2.5)))})),
         "PNode_Pred_And(PNode_Not(PNode_Field_Value[ix: 1]),PNode_Scan)"},
    };
    // Passes true for withLists, as the class name alone would not show which comparisons were
    // gathered into a search.
    auto check = [this](Case const& c) {
        EXPECT_EQ(Shape(PlanOf(c.condition)->get_Root().get(), true), c.plan) << c.what;
    };
    for (Case const& c : cases) check(c);

    // Under a collation of s's own, its equalities are still gathered while
    // its LIKE is scanned.
    auto* language = static_cast<I_Localizable*>(Field(t, "s")->QueryInterface(IID_I_Localizable));
    // The collation is set on the field after the first loop, because a case there expects LIKE on
    // s to be a field search. From here on check builds plans and runs none, so no search reads
    // records under the changed collation.
    language->put_LocaleName("en_US");
    language->put_CollationAttribute(UCOL_STRENGTH, UCOL_IDENTICAL);
    Case const texts[] = {
        {"text equalities", Or({Cmp(F("s"), kPredEqual, Str("ab")), Cmp(F("s"), kPredEqual, Str("q"))}),
         "PNode_Field_AV[s: ab, q]"},
        {"a LIKE of the gathered field is scanned there", Or({Cmp(F("s"), kPredEqual, Str("q")), Like(F("s"), "ab%")}),
         "PNode_Pred_Or(PNode_Scan,PNode_Field_Value[s: q])"},
        {"an order comparison of texts", Or({Cmp(F("s"), kPredLess, Str("b")), Cmp(F("s"), kPredEqual, Str("q"))}),
         "PNode_Pred_Or(PNode_Scan,PNode_Field_Value[s: q])"},
        {"an inequality of texts", Or({Cmp(F("s"), kPredNotEqual, Str("b")), Cmp(F("s"), kPredEqual, Str("q"))}),
         "PNode_Pred_Or(PNode_Field_NotValue[s],PNode_Field_Value[s: q])"},
    };
    // Equality still goes through the field, while an order comparison of texts is scanned. The
    // inequality is not split into two ranges as it is for integers; it stays a
    // PNode_Field_NotValue beside the gathered equality.
    for (Case const& c : texts) check(c);
}

// The plans above gather the comparisons; here the gathered searches are run. The negated cases
// matter most: NOT (i <> 1 OR i = 1) takes the complement of nine found records, and the tenth,
// whose i is NULL, must not appear.
TEST_F(TableSearch, GatheredOrsAnswerAsTheirComparisonsWithUnknownOnesLeftOut) {
    E const i1 = Cmp(F("i"), kPredEqual, Int(1));
    E const iNot1 = Cmp(F("i"), kPredNotEqual, Int(1));
    E const ixOver8 = Cmp(F("ix"), kPredGreater, Int(8));
    struct Case {
        char const* what;
        E condition;
        // For NOT (i = 1 OR ix > 8), record 5 gives unknown OR false, which is unknown, so it is
        // left out although its ix is 5. Records 9 and 10 go because of ix, and 1, 4 and 7 because
        // of i, which leaves {2, 3, 6, 8}.
        std::set<RecID> ids;
    } const cases[] = {
        {"i = 1 OR i = 2", Or({i1, Cmp(F("i"), kPredEqual, Int(2))}), {1, 2, 4, 7, 8, 10}},
        {"NOT (i = 1 OR i = 2) leaves the NULL out", Not(Or({i1, Cmp(F("i"), kPredEqual, Int(2))})), {3, 6, 9}},
        {"i <> 1 OR i = 1 leaves the NULL out", Or({iNot1, i1}), {1, 2, 3, 4, 6, 7, 8, 9, 10}},
        {"NOT (i <> 1 OR i = 1) is never true", Not(Or({iNot1, i1})), {}},
        {"i < 1 OR i >= 2", Or({Cmp(F("i"), kPredLess, Int(1)), Cmp(F("i"), kPredGreaterEqual, Int(2))}),
         {2, 3, 6, 8, 9}},
        {"ix = 2 OR ix > 8 OR ix <= 1",
         Or({Cmp(F("ix"), kPredEqual, Int(2)), ixOver8, Cmp(F("ix"), kPredLessEqual, Int(1))}),
         {1, 2, 9, 10}},
        {"NOT (ix = 2 OR ix > 8)", Not(Or({Cmp(F("ix"), kPredEqual, Int(2)), ixOver8})), {1, 3, 4, 5, 6, 7, 8}},
        {"i = 1 OR ix > 8 OR i = 0", Or({i1, ixOver8, Cmp(F("i"), kPredEqual, Int(0))}), {1, 3, 4, 6, 7, 9, 10}},
        {"NOT (i = 1 OR ix > 8) leaves the NULL out", Not(Or({i1, ixOver8})), {2, 3, 6, 8}},
        {"s = 'abc' OR s LIKE 'x%' OR s = 'q'",
         Or({Cmp(F("s"), kPredEqual, Str("abc")), Like(F("s"), "x%"), Cmp(F("s"), kPredEqual, Str("q"))}),
         {1, 3, 7, 8}},
        {"ix = 2.5 OR ix = 3",
         Or({Cmp(F("ix"), kPredEqual, E(new ENode_Double(2.5))), Cmp(F("ix"), kPredEqual, Int(3))}),
         {3}},
        {"i OR ix = 3", Or({F("i"), Cmp(F("ix"), kPredEqual, Int(3))}), {1, 2, 3, 4, 7, 8, 10}},
    };
    for (Case const& c : cases) EXPECT_EQ(Run(c.condition), c.ids) << c.what;
}

// One field: one search. Several fields: one search each, the indexed
// ones first over the whole table, the others over what they left.
TEST_F(TableSearch, ExplainShowsOneSearchAFieldOfAnOr) {
    struct Case {
        char const* what;
        E condition;
        // With one field, values 2 and 7 and the range above 8 give records 2, 7, 9 and 10 in a
        // single step and no OR entry appears. With two fields, ix finds 2 and 4, then i finds 3,
        // 6 and 9 among the rest; the second group's line shows 5, the sum of both.
        char const* dump;
    } const cases[] = {
        {"one field", Or({Cmp(F("ix"), kPredEqual, Int(2)), Cmp(F("ix"), kPredEqual, Int(7)),
                          Cmp(F("ix"), kPredGreater, Int(8))}),
         "TIME = 0 : \n"
         "\tFOR Table [t]  DO resolve WHERE statement : TIME = 0 : ROWS = 4\n"
         "\t\tFOR Field [ix]  DO FindValuesAndRanges :  USES INDEX = TRUE : TIME = 0 : ROWS = 4\n"},
        {"several fields", Or({Cmp(F("ix"), kPredEqual, Int(2)), Cmp(F("i"), kPredEqual, Int(0)),
                               Cmp(F("ix"), kPredEqual, Int(4)), Cmp(F("i"), kPredLess, Int(0))}),
         "TIME = 0 : \n"
         "\tFOR Table [t]  DO resolve WHERE statement : TIME = 0 : ROWS = 5\n"
         "\t\tFOR Predicate [OR] TIME = 0 : ROWS = 5\n"
         "\t\t\t DO OR Indexed operands : TIME = 0 : ROWS = 2\n"
         "\t\t\t\tFOR Field [ix]  DO FindValues :  USES INDEX = TRUE : TIME = 0 : ROWS = 2\n"
         "\t\t\t DO OR Non-Indexed operands : TIME = 0 : ROWS = 5\n"
         "\t\t\t\tFOR Field [i]  DO FindValuesAndRanges :  USES INDEX = FALSE : TIME = 0 : ROWS = 3\n"},
    };
    for (Case const& c : cases) EXPECT_EQ(ExplainDump(c.condition), c.dump) << c.what;
}

TEST_F(TableSearch, PlansOnceUntilTheConditionIsReplaced) {
    smart_ptr<Query> q(new Query(smart_ptr<I_TableEx>(t), Prepared(Cmp(F("ix"), kPredEqual, Int(3))), false));
    // Making a Query plans nothing; the plan appears with the first Execute.
    EXPECT_FALSE(q->get_Plan());
    q->Execute(nullptr);
    // Holding a reference keeps the first plan alive to the end of the test, so a later plan
    // cannot take over its address and pass for the same one.
    smart_ptr<Plan> first = q->get_Plan();
    ASSERT_TRUE(first);
    q->Execute(nullptr);
    EXPECT_EQ(q->get_Plan(), first);
    q->Assign(Prepared(Cmp(F("ix"), kPredEqual, Int(4))));
    // Assign drops the plan at once rather than at the next run, so a plan for the old condition
    // cannot be run for the new one.
    EXPECT_FALSE(q->get_Plan());
    smart_ptr<BitSet> r = q->Execute(nullptr);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->Contains(4));
    EXPECT_NE(q->get_Plan(), first);
}

// Before a run the caller asks whether the plan serves its condition again:
// a plan of one field's value search does, reading its constant anew (a
// bound parameter's new value); a plan of another shape, or another
// condition, does not, and Assign of the very condition plans it again.
TEST_F(TableSearch, APlanOfOneValueSearchServesItsConditionAgainWithTheConstantsNewValue) {
    // key is kept outside the condition so that its value can be changed in place later; the
    // condition itself stays the same node, which is what RenewFor is asked about.
    E const key = Int(3);
    E const search = Prepared(Cmp(F("ix"), kPredEqual, key));
    // Has a constant node of its own, so the changes to key below do not touch it.
    E const range = Prepared(Cmp(F("ix"), kPredLess, Int(3)));
    smart_ptr<Query> q(new Query(smart_ptr<I_TableEx>(t), search, false));
    EXPECT_FALSE(q->RenewFor(search)) << "nothing planned yet";
    q->Execute(nullptr);
    smart_ptr<Plan> const first = q->get_Plan();
    ASSERT_TRUE(first);
    // found is 0 where no record is expected. 11 lies past the last record, and the 3 after it
    // checks that a run which found nothing leaves the plan fit for another value.
    struct Case {
        long long key;
        RecID found;
    } const cases[] = {{7, 7}, {1, 1}, {10, 10}, {11, 0}, {3, 3}};
    for (Case const& c : cases) {
        // The order within a round matters: change the constant, ask RenewFor, then run. The plan
        // was built for an earlier value, and it is the RenewFor step that reads the constant
        // anew.
        key->Assign(Int(c.key));
        ASSERT_TRUE(q->RenewFor(search)) << c.key;
        smart_ptr<BitSet> r = q->Execute(nullptr);
        EXPECT_EQ(q->get_Plan(), first) << c.key;
        // A null result counts as 0, which is the expected answer for 11.
        EXPECT_EQ(r ? r->get_Count() : 0u, c.found ? 1u : 0u) << c.key;
        if (c.found) {
            // The count above is an EXPECT and does not stop the test, so r is tested again before
            // it is used.
            EXPECT_TRUE(r && r->Contains(c.found)) << c.key;
        }
    }
    // range has not been assigned to this query, so the plan it holds answers a different
    // condition.
    EXPECT_FALSE(q->RenewFor(range)) << "another condition";
    // The same node again, yet the plan goes: a caller that wants to keep it has to go through
    // RenewFor.
    q->Assign(search);
    EXPECT_FALSE(q->get_Plan()) << "Assign plans again";
    q->Assign(range);
    q->Execute(nullptr);
    // This time a plan for range does exist and the condition is the same, so the refusal comes
    // from the plan's shape.
    EXPECT_FALSE(q->RenewFor(range)) << "a range's plan";
}

// A predicate that answers from a snapshot it takes when prepared, as IN
// of a subquery answers from the subquery's rows.
class SnapshotIn : public ENode_Pred {
public:
    // The field goes to the base class as its operand and is read back as get_Child(1); children
    // count from 1. source stays with the test, which changes it between runs.
    SnapshotIn(smart_ptr<I_ENode> field, std::set<long long> const* source) : ENode_Pred(std::move(field)), mSource(source) {}
    // The one place where the source is read. If a run skipped this call, the predicate would
    // answer from the values of the run before, and that is what the test below looks for.
    void PrepareBeforeExecute() override { mSnapshot = *mSource; }
    int long_val(RecID id) override {
        long long v = get_Child(1)->llong_val(id);
        // The null flag is asked after the value, since in these nodes it tells about the record
        // evaluated last; this class sets its own mIsNull in the same way. For a NULL field the
        // result is 0 with mIsNull set, so the answer is unknown rather than false.
        mIsNull = get_Child(1)->is_null();
        return !mIsNull && mSnapshot.count(v) ? 1 : 0;
    }
    // The copy takes over the snapshot and the pointer to the source, so a clone that is prepared
    // again reads the same source.
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new SnapshotIn(*this)); }

private:
    // Not owned: the set has to outlive each node that points to it, clones included.
    std::set<long long> const* mSource;
    std::set<long long> mSnapshot;
};

// Three places where a scanned predicate can sit: as the whole condition, behind an indexed
// operand, and under NOT. Each needs its PrepareBeforeExecute called again when the plan is
// reused.
TEST_F(TableSearch, AKeptPlanRunAgainPreparesItsScannedPredicatesAgain) {
    std::set<long long> source;
    struct Case {
        char const* name;
        std::function<E(E)> condition;
        std::set<RecID> first, second;
    };
    // first belongs to the source {3}, second to {4, 7}. Under AND with ix > 3 the first run finds
    // nothing, so the predicate must also be prepared afresh after a run that came out empty.
    // Under NOT the sets are the other nine and the other eight records, as ix has no NULL.
    std::vector<Case> const cases = {
        {"alone", [](E in) { return in; }, {3}, {4, 7}},
        {"under an indexed AND", [&](E in) { return And({Cmp(F("ix"), kPredGreater, Int(3)), in}); }, {}, {4, 7}},
        {"under NOT", [](E in) { return Not(in); }, {1, 2, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 3, 5, 6, 8, 9, 10}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, because the case before left {4, 7} in it.
        source = {3};
        smart_ptr<Query> q(new Query(smart_ptr<I_TableEx>(t), Prepared(c.condition(E(new SnapshotIn(F("ix"), &source)))), false));
        auto ids = [&] {
            std::set<RecID> out;
            if (smart_ptr<BitSet> r = q->Execute(nullptr)) r->ForEach([&](RecID id) { out.insert(id); });
            return out;
        };
        EXPECT_EQ(ids(), c.first);
        smart_ptr<Plan> kept = q->get_Plan();
        source = {4, 7};
        EXPECT_EQ(ids(), c.second);
        // The plan is the same object in both runs, so the new answer comes from preparing the
        // predicate again and not from planning the condition again.
        EXPECT_EQ(q->get_Plan(), kept);
    }
}

TEST_F(TableSearch, NoConditionFindsNothingAndStillRecordsItsStep) {
    smart_ptr<Query> q(new Query(smart_ptr<I_TableEx>(t), nullptr, false));
    test::ExplainSpy root;
    EXPECT_FALSE(q->Execute(&root));
    // Even after a run there is no plan, as there was no condition to build one from; the EXPLAIN
    // entry is made all the same.
    EXPECT_FALSE(q->get_Plan());
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0]->target, "Table");
    EXPECT_EQ(root.children[0]->action, "resolve WHERE statement");
    EXPECT_EQ(root.children[0]->rows, 0u);
}

// The nodes are built by hand to check PNode_Not apart from the planner. i = 1 finds {1, 4, 7,
// 10}; its complement has six records, and taking out record 5, whose i is NULL, leaves five.
// PNode_Select_None searches no field, so there are no NULLs to leave out and its complement is
// the whole table.
TEST_F(TableSearch, ComplementOfAFieldSearchLeavesTheFieldsNullsOutAndOfATableSearchKeepsThem) {
    smart_ptr<Plan> plan(new Plan(smart_ptr<I_TableEx>(t)));
    smart_ptr<PNode> value(new PNode_Field_Value(plan, smart_ptr<I_FieldEx>(Field(t, "i")), Int(1)->toValue()));
    smart_ptr<PNode> none(new PNode_Select_None(plan));
    std::set<RecID> viaField, viaTable;
    // The results are walked without a null test, as both complements are known to hold records.
    PNode_Not(plan, value).Execute(nullptr, nullptr)->ForEach([&](RecID id) { viaField.insert(id); });
    PNode_Not(plan, none).Execute(nullptr, nullptr)->ForEach([&](RecID id) { viaTable.insert(id); });
    EXPECT_EQ(viaField, (std::set<RecID>{2, 3, 6, 8, 9}));
    EXPECT_EQ(viaTable.size(), 10u);
    // With an input set, only records of it.
    smart_ptr<BitSet> input(new BitSet(10));
    input->Include(2);
    input->Include(4);
    input->Include(5);
    std::set<RecID> within;
    PNode_Not(plan, value).Execute(input, nullptr)->ForEach([&](RecID id) { within.insert(id); });
    EXPECT_EQ(within, (std::set<RecID>{2}));
}

// Sorting is checked on nodes put together by hand, with indexed and unindexed fields in turn so
// that the order has to change.
TEST_F(TableSearch, SortingPutsTheIndexedOperandsFirst) {
    smart_ptr<Plan> plan(new Plan(smart_ptr<I_TableEx>(t)));
    auto field = [&](char const* name) {
        return smart_ptr<PNode>(new PNode_Field_Value(plan, smart_ptr<I_FieldEx>(Field(t, name)), Int(1)->toValue()));
    };
    PNode_Pred_And node(plan);
    for (char const* name : {"ix", "i", "ix", "i"}) node.AppendPNode(field(name));
    // A null node is ignored rather than stored: the size checked below stays 4.
    node.AppendPNode(nullptr);
    node.SortArrayByIndexed();
    ASSERT_EQ(node.get_Children().size(), 4u);
    // The count marks the border between the two groups: children before it can use an index,
    // those from it on cannot.
    EXPECT_EQ(node.get_IndexedCount(), 2u);
    EXPECT_TRUE(node.get_Children()[0]->CanDoIndexedSearch());
    EXPECT_TRUE(node.get_Children()[1]->CanDoIndexedSearch());
    EXPECT_FALSE(node.get_Children()[2]->CanDoIndexedSearch());
    // An OR without operands answers a null result and does not fail.
    PNode_Pred_Or empty(plan);
    EXPECT_FALSE(empty.Execute(nullptr, nullptr));
}

// Two of the listed ids have no record: 9 is deleted here and 40 never existed. The bits of the
// answer come from ids and not from stored values, so existence has to be checked apart from the
// list.
TEST_F(TableSearch, RecordIdsInAListAreOnlyExistingRecords) {
    t->DeleteRecord(9);
    smart_ptr<Plan> plan(new Plan(smart_ptr<I_TableEx>(t)));
    ValueList values;
    for (long long id : {3, 5, 9, 40}) values.push_back(Int(id)->toValue());
    // 9 is in the list and in this input set as well, so for IN within the input only the check
    // for existing records can keep it out. The result is {3}, as 3 is the one existing record
    // found in both.
    smart_ptr<BitSet> input(new BitSet(10));
    for (RecID id : {1, 3, 4, 9}) input->Include(id);
    struct Case {
        bool isNot;
        bool withInput;
        // NOT IN starts from the existing records: ten less the deleted 9 and the listed 3 and 5
        // makes seven. Within the input, 1 and 4 remain.
        std::set<RecID> ids;
    } const cases[] = {
        {false, false, {3, 5}},
        {false, true, {3}},
        {true, false, {1, 2, 4, 6, 7, 8, 10}},
        {true, true, {1, 4}},
    };
    for (Case const& c : cases) {
        PNode_RecIDField_In node(plan, smart_ptr<I_FieldEx>(Field(t, "RecID")), values, c.isNot);
        std::set<RecID> ids;
        // The same node is run with or without an input set; null stands for no restriction.
        if (smart_ptr<BitSet> r = node.Execute(c.withInput ? input : nullptr, nullptr))
            r->ForEach([&](RecID id) { ids.insert(id); });
        EXPECT_EQ(ids, c.ids) << (c.isNot ? "NOT IN" : "IN") << (c.withInput ? " within the input" : "");
    }
}

// Texts under a collation that ignores case (the database's locale and
// strength, which its new fields take): s unindexed, sx indexed, the same
// text in both. Records: 1 "abc", 2 "ABC", 3 "Abc", 4 "àbc", 5 "a" U+0300
// "bc" (4's canonical equivalent), 6 "abd", 7 NULL.
class CollatedTextSearch : public TableSearch {
protected:
    void SetUp() override {
        // Calls the grandparent and skips TableSearch::SetUp, which would create t and its fields
        // before the locale is set. New fields take the database's collation, so the locale has to
        // come first.
        test::ExpressionTableTest::SetUp();
        auto* language = static_cast<I_Localizable*>(db->QueryInterface(IID_I_Localizable));
        language->put_LocaleName("en_US");
        // ICU's secondary strength compares letters and accents but not case, so "abc" equals
        // "ABC" while "àbc" differs from both.
        language->put_CollationAttribute(UCOL_STRENGTH, UCOL_SECONDARY);
        // The literal is split before "bc" because a hex escape takes in every hex digit that
        // follows, and b and c are hex digits. The two bytes are the UTF-8 form of U+0300.
        MakeTextTwins({"abc", "ABC", "Abc", "àbc", "a\xcc\x80" "bc", "abd", nullptr});
    }
};

// Three rules side by side. Equality and IN use the collation, so 'abc' finds records 1 to 3. LIKE
// and REGEX read units, so 'a%' finds 5, whose first unit is a plain a, but not 4, whose first
// unit is à. ILIKE ignores case yet goes character by character: 'àbc' finds 4 but not 5, although
// equality takes both.
TEST_F(CollatedTextSearch, ValuesFollowTheCollationLikeMatchesUnitsAndILikeTheCollationPerCharacter) {
    struct Case {
        char const* what;
        // A function of the field, so that one row serves s and sx with nodes of its own for each.
        std::function<E(E)> condition;
        // Record 7 is NULL and stands in no set, negated or not. LEFT(f, 2) of record 5 is a and
        // its combining accent without the b, so only record 4 equals 'àb'.
        std::set<RecID> ids;
    } const cases[] = {
        {"= 'abc' takes every case", [](E f) { return Cmp(f, kPredEqual, Str("abc")); }, {1, 2, 3}},
        {"= 'àbc' takes its canonical equivalent", [](E f) { return Cmp(f, kPredEqual, Str("àbc")); }, {4, 5}},
        {"<> 'abc'", [](E f) { return Cmp(f, kPredNotEqual, Str("abc")); }, {4, 5, 6}},
        {"IN ('ABC', 'abd')", [](E f) { return In(f, {Str("ABC"), Str("abd")}); }, {1, 2, 3, 6}},
        {"NOT IN ('ABC')", [](E f) { return In(f, {Str("ABC")}, true); }, {4, 5, 6}},
        {"LIKE 'abc' is exact", [](E f) { return Like(f, "abc"); }, {1}},
        {"LIKE 'a%' matches the first unit", [](E f) { return Like(f, "a%"); }, {1, 5, 6}},
        {"LIKE 'A%'", [](E f) { return Like(f, "A%"); }, {2, 3}},
        {"NOT LIKE 'a%'", [](E f) { return Like(f, "a%", true); }, {2, 3, 4}},
        {"ILIKE 'abc' ignores case", [](E f) { return ILike(f, "abc"); }, {1, 2, 3}},
        {"ILIKE 'a%'", [](E f) { return ILike(f, "a%"); }, {1, 2, 3, 5, 6}},
        {"ILIKE 'àbc' keeps the accent", [](E f) { return ILike(f, "àbc"); }, {4}},
        {"NOT ILIKE 'abc'", [](E f) { return ILike(f, "abc", true); }, {4, 5, 6}},
        {"NOT (ILIKE 'ab_')", [](E f) { return Not(ILike(f, "ab_")); }, {4, 5}},
        {"LEFT(f, 2) = 'àb' cuts two units", [this](E f) { return Cmp(Func("left", {f, Int(2)}), kPredEqual, Str("àb")); },
         {4}},
        {"LOCATE('bc', f) <> 0", [this](E f) { return Cmp(Func("locate", {Str("bc"), f}), kPredNotEqual, Int(0)); },
         {1, 2, 3, 4, 5}},
        {"REGEX '^a' reads units", [](E f) { return RegEx(f, "^a"); }, {1, 5, 6}},
        {"NOT REGEX 'c$' reads units", [](E f) { return RegEx(f, "c$", true); }, {2, 6}},
    };
    for (char const* field : {"s", "sx"})
        for (Case const& c : cases) EXPECT_EQ(Run(c.condition(F(field))), c.ids) << field << " " << c.what;
}

// Without a locale the plans above search the field for LIKE, ILIKE, LEFT and LOCATE; with a
// collation on the field the same forms are scanned. REGEX stays a field search, as it reads units
// in both cases.
TEST_F(CollatedTextSearch, ValuesAreSearchedThroughTheFieldAndPatternsScanned) {
    struct Case {
        E condition;
        char const* shape;
    } const cases[] = {
        {Cmp(F("sx"), kPredEqual, Str("abc")), "PNode_Field_Value"},
        {In(F("sx"), {Str("ABC"), Str("abd")}), "PNode_Field_AV"},
        {Like(F("sx"), "ab%"), "PNode_Scan"},
        {ILike(F("sx"), "ab%"), "PNode_Scan"},
        {RegEx(F("sx"), "^a"), "PNode_Field_RegEx"},
        {Cmp(Func("left", {F("sx"), Int(2)}), kPredEqual, Str("àb")), "PNode_Scan"},
        {Cmp(Func("locate", {Str("bc"), F("sx")}), kPredNotEqual, Int(0)), "PNode_Scan"},
    };
    for (Case const& c : cases) EXPECT_EQ(Shape(PlanOf(c.condition)->get_Root().get()), c.shape) << c.shape;
}

// A comparison of a text field with a constant orders by one rule wherever
// it sits in the condition (alone, under NOT, AND, OR, IS TRUE or inside
// CASE), planned or scanned, the field bound or named: by the field's
// collation in a database with a locale, by code units in one without.
// Records: 1 "Zebra", 2 "a_b", 3 NULL; the collation puts "Zebra" after
// "ab" and "a_b" before it, code units put both before.
class TextRuleEverywhere : public TableSearch, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        test::ExpressionTableTest::SetUp();
        // The parameter decides whether the database gets a locale. It is set before MakeTextTwins
        // because the fields take it over when they are created.
        if (GetParam()) static_cast<I_Localizable*>(db->QueryInterface(IID_I_Localizable))->put_LocaleName("en_US");
        MakeTextTwins({"Zebra", "a_b", nullptr});
    }
};

TEST_P(TextRuleEverywhere, AComparisonOrdersByTheFieldsRuleWhereverItSits) {
    // The one comparison that most cases wrap. Under the collation "Zebra" >= 'ab' holds and "a_b"
    // >= 'ab' does not. By units neither holds, since Z (0x5A) comes before a (0x61) and _ (0x5F)
    // before b (0x62).
    auto atLeastAb = [](E f) { return Cmp(f, kPredGreaterEqual, Str("ab")); };
    auto isTrue = [](E c) { return E(new ENode_Pred_Test(std::move(c), E(new ENode_Truth_Value(kTruthTrue)))); };
    // CASE WHEN c THEN 1 ELSE 0 END = 1. An unknown c falls to ELSE, so the NULL record gives 0
    // and is false here instead of unknown.
    auto caseOf = [](E c) {
        smart_ptr<ENode_Func_SearchedCase> node(new ENode_Func_SearchedCase);
        node->AddWhen(std::move(c));
        node->AddThen(E(new ENode_Int(1)));
        node->put_Else(E(new ENode_Int(0)));
        return Cmp(E(node.get()), kPredEqual, E(new ENode_Int(1)));
    };
    struct Case {
        char const* what;
        std::function<E(E)> condition;
        // Both sets differ in most rows, so a comparison made by the wrong rule shows. Under NOT
        // of AND, record 3 is in both: unknown AND false is false, and its negation is true. For =
        // 'zebra' neither rule takes "Zebra", as the locale alone does not make case count for
        // nothing.
        std::set<RecID> collated, units;
    } const cases[] = {
        {"alone", [&](E f) { return atLeastAb(f); }, {1}, {}},
        {"under NOT", [&](E f) { return Not(atLeastAb(f)); }, {2}, {1, 2}},
        {"under OR", [&](E f) { return Or({atLeastAb(f), atLeastAb(f)}); }, {1}, {}},
        {"under AND", [&](E f) { return And({atLeastAb(f), IsNull(f, true)}); }, {1}, {}},
        {"under NOT of AND", [&](E f) { return Not(And({atLeastAb(f), IsNull(f, true)})); }, {2, 3}, {1, 2, 3}},
        {"under IS TRUE", [&](E f) { return isTrue(atLeastAb(f)); }, {1}, {}},
        {"under OR of IS TRUE", [&](E f) { return Or({isTrue(atLeastAb(f)), IsNull(f)}); }, {1, 3}, {3}},
        {"inside CASE", [&](E f) { return caseOf(atLeastAb(f)); }, {1}, {}},
        {"< 'ab' under OR", [&](E f) { return Or({Cmp(f, kPredLess, Str("ab")), IsNull(f)}); }, {2, 3}, {1, 2, 3}},
        {"'ab' <= f under NOT", [&](E f) { return Not(Cmp(Str("ab"), kPredLessEqual, f)); }, {2}, {1, 2}},
        {"'ab' > f", [&](E f) { return Cmp(Str("ab"), kPredGreater, f); }, {2}, {1, 2}},
        {"= 'zebra' under OR", [&](E f) { return Or({Cmp(f, kPredEqual, Str("zebra")), IsNull(f)}); }, {3}, {3}},
        {"BETWEEN 'ab' AND 'zz' under NOT",
         [&](E f) { return Not(E(new ENode_Pred_Between(f, Str("ab"), Str("zz"), false))); }, {2}, {1, 2}},
    };
    // The field bound, or named and bound when the condition is prepared
    // (its comparisons then take their type only then).
    for (bool named : {false, true})
        for (char const* field : {"s", "sx"})
            for (Case const& c : cases) {
                // A lambda, as each use needs an operand node of its own. Named, the operand is a
                // bare field name that Prepared binds to table t; otherwise it comes from F
                // already bound.
                auto operand = [&] { return named ? E(new ENode_Field_Desc(String(field))) : F(field); };
                std::string what = std::string(field) + (named ? " named " : " ") + c.what;
                std::set<RecID> const& ids = GetParam() ? c.collated : c.units;
                EXPECT_EQ(Run(c.condition(operand())), ids) << what;
                // The condition is built a second time and asked record by record, without plan or
                // index. Comparing both answers with one expected set shows that the search and
                // the predicate follow the same rule.
                E prepared = Prepared(c.condition(operand()));
                std::set<RecID> scanned;
                for (RecID id = 1; id <= 3; ++id)
                    if (TruthOf(*prepared, id) == kTruthTrue) scanned.insert(id);
                EXPECT_EQ(scanned, ids) << what << " scanned";
            }
}

// Bool() runs the test once without and once with a locale; the name function turns the flag into
// a readable suffix.
INSTANTIATE_TEST_SUITE_P(CollatedAndNot, TextRuleEverywhere, ::testing::Bool(),
    [](auto const& i) { return std::string(i.param ? "Collated" : "CodeUnits"); });

// Texts in a database without a locale: the fields have no collation and
// compare by UTF-16 units, in their storage, their indexes and every
// comparison over them, so texts a collation would take as equal differ.
// Records: 1 "àbc", 2 "a" U+0300 "bc" (1's canonical equivalent), 3 "ab"
// U+00AD "c" (a soft hyphen), 4 "abc", 5 "ABC", 6 NULL; s unindexed, sx
// indexed.
class UnitTextSearch : public TableSearch {
protected:
    void SetUp() override {
        // No locale is set between this and creating the table, which is the whole difference from
        // the collated fixtures above.
        test::ExpressionTableTest::SetUp();
        MakeTextTwins({"\xc3\xa0" "bc", "a\xcc\x80" "bc", "ab\xc2\xad" "c", "abc", "ABC", nullptr});
    }
};

// By units, 'abc' is less than record 1 (à is U+00E0), record 2 (U+0300 after the a) and record 3
// (U+00AD against c), so > 'abc' gives {1, 2, 3}. A collation that passes over the soft hyphen
// would take record 3 as equal to 'abc'.
TEST_F(UnitTextSearch, ComparisonsOverTheFieldCompareUnitsAsTheFieldDoesPlannedOrScanned) {
    // Static, so that the lambdas without captures below can use these names.
    static char const* const kGrave = "\xc3\xa0" "bc";
    static char const* const kCombining = "a\xcc\x80" "bc";
    struct Case {
        char const* what;
        std::function<E(E)> condition;
        // NOT BETWEEN 'ab' AND 'abd' keeps record 3, because its third unit, U+00AD, is greater
        // than d. LOCATE of 'bc' misses it too, as the hyphen stands between b and c.
        std::set<RecID> ids;
    } const cases[] = {
        {"= 'àbc' is not its equivalent", [](E f) { return Cmp(f, kPredEqual, Str(kGrave)); }, {1}},
        {"= 'a' U+0300 'bc'", [](E f) { return Cmp(f, kPredEqual, Str(kCombining)); }, {2}},
        {"= 'abc' is not the soft-hyphened text", [](E f) { return Cmp(f, kPredEqual, Str("abc")); }, {4}},
        {"'abc' = f", [](E f) { return Cmp(Str("abc"), kPredEqual, f); }, {4}},
        {"<> 'abc'", [](E f) { return Cmp(f, kPredNotEqual, Str("abc")); }, {1, 2, 3, 5}},
        {"> 'abc' by units", [](E f) { return Cmp(f, kPredGreater, Str("abc")); }, {1, 2, 3}},
        {"<= 'abc'", [](E f) { return Cmp(f, kPredLessEqual, Str("abc")); }, {4, 5}},
        {"IN ('àbc', 'abc')", [](E f) { return In(f, {Str(kGrave), Str("abc")}); }, {1, 4}},
        {"IN of equivalents keeps both", [](E f) { return In(f, {Str(kGrave), Str(kCombining)}); }, {1, 2}},
        {"NOT IN ('àbc')", [](E f) { return In(f, {Str(kGrave)}, true); }, {2, 3, 4, 5}},
        {"BETWEEN 'abc' AND 'abc'",
         [](E f) { return E(new ENode_Pred_Between(f, Str("abc"), Str("abc"), false)); }, {4}},
        {"NOT BETWEEN 'ab' AND 'abd'",
         [](E f) { return E(new ENode_Pred_Between(f, Str("ab"), Str("abd"), true)); }, {1, 2, 3, 5}},
        {"LIKE 'àbc'", [](E f) { return Like(f, kGrave); }, {1}},
        {"LIKE 'ab%' takes the soft-hyphened text", [](E f) { return Like(f, "ab%"); }, {3, 4}},
        {"ILIKE 'ABC' matches units", [](E f) { return ILike(f, "ABC"); }, {5}},
        {"LOCATE('bc', f) <> 0", [this](E f) { return Cmp(Func("locate", {Str("bc"), f}), kPredNotEqual, Int(0)); },
         {1, 2, 4}},
        {"LEFT(f, 1) = 'a'", [this](E f) { return Cmp(Func("left", {f, Int(1)}), kPredEqual, Str("a")); }, {2, 3, 4}},
    };
    for (char const* field : {"s", "sx"})
        for (Case const& c : cases) {
            EXPECT_EQ(Run(c.condition(F(field))), c.ids) << field << " " << c.what;
            // Each record's own answer, as a scan asks it.
            E prepared = Prepared(c.condition(F(field)));
            std::set<RecID> scanned;
            // Goes on to 6, the NULL record, so that an unknown answer is also checked not to
            // count as true.
            for (RecID id = 1; id <= 6; ++id)
                if (TruthOf(*prepared, id) == kTruthTrue) scanned.insert(id);
            EXPECT_EQ(scanned, c.ids) << field << " " << c.what << " scanned";
        }
}

// A pattern that backtracks without end is bounded in the field's search as
// in the predicate: both forms end, and both refuse the search with a code
// (a bound reached is no "no match"); records the pattern answers at once
// are answered.
TEST_F(TableSearch, ARunawayPatternIsRefusedInTheFieldsSearchAsInTheScan) {
    // A table of its own, so t and its records stay out of this; the field is indexed and MAX_LEN
    // leaves room for the 61 characters below.
    I_TableEx* r = NewTable("r");
    r->CreateField(String("v"), kTypeVarChar, kFieldNullable | kFieldIndexed, Props({{"MAX_LEN", 100}}));
    // The pattern (a+)+$ can split a run of a's into groups in about twice as many ways for each
    // further a. The b at the end makes every split fail, so 60 of them cannot be tried out.
    AddRecord(r, [&] { SetText(r, "v", std::string(60, 'a') + "b"); });
    AddRecord(r, [&] { SetText(r, "v", "aaa"); });
    // Done by hand instead of through Prepared, whose environment names the table t.
    auto env = EnvOver({{"r", nullptr}});
    for (bool isNot : {false, true}) {
        E c(new ENode_Pred_RegEx(E(NodeOf(r, "v").get()), Str("(a+)+$"), isNot));
        if (E p = c->Preprocess(env.get())) c = p;
        smart_ptr<Query> q(new Query(smart_ptr<I_TableEx>(r), c, false));
        // The whole search is refused although record 2 could be answered, in both forms. For the
        // negated one, taking the reached bound as "no match" would wrongly report record 1 as
        // found.
        EXPECT_EQ(test::ThrownBy([&] { q->Execute(nullptr); }).code, 0x54001u) << isNot;
        // The plan is there although the run threw, and its root shows that the error came through
        // the field's search and not through a scan.
        EXPECT_TRUE(dynamic_cast<PNode_Field*>(q->get_Plan()->get_Root().get()) ||
                    dynamic_cast<PNode_Not*>(q->get_Plan()->get_Root().get()));
        EXPECT_EQ(test::ThrownBy([&] { TruthOf(*c, 1); }).code, 0x54001u) << isNot;
        // The predicate asked for record 2 alone: "aaa" matches at once, so the answer is true and
        // its negation false, with no error.
        EXPECT_EQ(TruthOf(*c, 2), isNot ? kTruthFalse : kTruthTrue) << isNot;
    }
}

TEST_F(TableSearch, TextSearchOfAFieldThatIsNoTextIsRefusedWithACode) {
    smart_ptr<Plan> plan(new Plan(smart_ptr<I_TableEx>(t)));
    // Built by hand, because the planner gives a scan for LEFT of an integer field and so would
    // not make this node.
    PNode_Field_Left node(plan, smart_ptr<I_FieldEx>(Field(t, "i")), Str("1")->toValue());
    try {
        node.Execute(nullptr, nullptr);
        // Reached when Execute returns normally; without it the test would pass although nothing
        // was thrown.
        ADD_FAILURE() << "no error";
    } catch (xFieldError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x8050Au);
    }
}

}  // namespace
}  // namespace orx

namespace orx {
namespace {

// Conditions on a field reached through a pointer: Author -> country ->
// code and name. Author 2 points nowhere, author 3 at a country whose code
// and name are NULL: for both every such condition is unknown, and so is
// its negation.
class PointedSearch : public test::ExpressionTableTest {
protected:
    void SetUp() override {
        ExpressionTableTest::SetUp();
        // Country comes first because the pointer field of Author needs it as its Target.
        I_TableEx* country = NewTable("Country");
        country->CreateField(String("code"), kTypeShort, kFieldNullable | kFieldIndexed, nullptr);
        country->CreateField(String("name"), kTypeVarChar, kFieldNullable, Props({{"MAX_LEN", 20}}));
        I_TableEx* author = NewTable("Author");
        author->CreateField(String("name"), kTypeVarChar, kFieldNullable, Props({{"MAX_LEN", 20}}));
        author->CreateField(String("country"), kTypeObjectPtr, kFieldNullable | kFieldIndexed,
                            Props({}, {{"Target", country}}));
        struct Row {
            int code;
            // The second row is the country whose fields stay NULL: its null name makes the loop
            // skip both fields, so its code 0 is not stored.
            char const* name;
        } const countries[] = {{47, "Norway"}, {0, nullptr}, {46, "Sweden"}};
        for (Row const& r : countries)
            AddRecord(country, [&] {
                if (r.name) {
                    SetNumber(country, "code", r.code);
                    SetText(country, "name", r.name);
                }
            });
        // The country of each author, with 0 for none. Authors 1 and 5 point at Norway (47), 3 at
        // the country with NULLs and 4 at Sweden (46), so a condition on code = 47 has to carry
        // one country back to two authors.
        for (int c : {1, 0, 2, 3, 1})
            AddRecord(author, [&] {
                SetText(author, "name", "a" + std::to_string(c));
                if (c) SetNumber(author, "country", c);
            });
    }

    // The field at the end of country -> last, as seen from Author. The chain holds the names
    // after the first, and the node comes back already preprocessed.
    E Pointed(char const* last) {
        smart_ptr<ArrayOfPtrs<String*>> chain(new ArrayOfPtrs<String*>(2, kOwnItems));
        chain->AddItem(new String(last));
        auto env = EnvOver({{"Author", nullptr}});
        return make_field_pointed(String("country"), chain, 0)->Preprocess(env.get());
    }
    // The same steps as in TableSearch, with Author as the table the names are looked up in.
    E Prepared(E c) {
        auto env = EnvOver({{"Author", nullptr}});
        if (E r = c->Preprocess(env.get())) c = r;
        c->DefineUsedField();
        return c;
    }
    static E Int(long long v) { return E(new ENode_Int(v)); }
    static E Cmp(E a, std::uint32_t kind, E b) { return make_enode_pred_cmp(std::move(a), kind, std::move(b)); }
    static E Not(E a) { return E(new ENode_Pred_Not(std::move(a))); }
    static smart_ptr<ArgumentList> Args(std::vector<E> const& nodes) {
        smart_ptr<ArgumentList> list(new ArgumentList(4, kOwnItems));
        for (auto const& n : nodes) list->AddItem(n);
        return list;
    }
    static E In(E a, std::vector<E> const& items, bool isNot) {
        return E(new ENode_Pred_In(std::move(a), Args(items), isNot));
    }
    // LIKE and ILIKE take the same arguments, the escape included, so one template serves both.
    // REGEX has no escape and is built directly in the cases.
    template <class Like>
    static E Pattern(E a, char const* pattern, bool isNot) {
        return E(new Like(std::move(a), E(new ENode_Str(pattern)), nullptr, isNot));
    }
    static E Or(std::vector<E> const& ops) { return E(new ENode_Pred_Or(Args(ops))); }

    // Searches the authors: the records found, the class of the plan's
    // root and the records where the condition itself is true must agree.
    smart_ptr<Query> Check(char const* what, E const& c, char const* shape, std::set<RecID> const& expected) {
        // One prepared condition serves the search and the evaluation further down, so a
        // difference between the two lies in how they answer and not in how the condition was
        // prepared.
        E condition = Prepared(c);
        smart_ptr<Query> q(new Query(smart_ptr<I_TableEx>(Table("Author")), condition, false));
        std::set<RecID> ids;
        if (smart_ptr<BitSet> r = q->Execute(nullptr)) r->ForEach([&](RecID id) { ids.insert(id); });
        EXPECT_EQ(ids, expected) << what;
        smart_ptr<String_Stream> stream(new String_Stream);
        q->get_Plan()->get_Root()->DumpSelf(*stream);
        std::string dump = stream->get_String().toUtf8();
        // Only the first line of the root's dump is compared; what lies below the root is left to
        // the caller.
        EXPECT_EQ(dump.substr(0, dump.find('\n')), shape) << what;
        std::set<RecID> evaluated;
        // Covers the five authors of SetUp. The evaluation follows the pointers record by record
        // and so gives an answer that does not depend on the plan.
        for (RecID id = 1; id <= 5; ++id)
            if (TruthOf(*condition, id) == kTruthTrue) evaluated.insert(id);
        EXPECT_EQ(ids, evaluated) << what;
        // The query is handed back so that a test can look into the plan it kept.
        return q;
    }
};

TEST_F(PointedSearch, SearchesTheFarFieldAndCarriesTheRecordsBackLeavingUnknownOnesOut) {
    // The arguments of RIGHT(name, 2), put together here because this fixture has no helper for
    // function calls.
    smart_ptr<ArgumentList> args(new ArgumentList(2, kOwnItems));
    args->AddItem(Pointed("name"));
    args->AddItem(Int(2));
    E right(make_func("right", args, Ex()).get());
    struct Case {
        char const* what;
        E condition;
        // The negated forms stay one PNode_Field_Point with no PNode_Not above it. A complement
        // taken among the authors would bring in author 2, who reaches no country at all.
        char const* shape;
        // NOT code = 47 gives {4}: author 4 has 46, while 2 and 3 are unknown. RIGHT(name, 2) =
        // 'ay' finds the two authors of Norway.
        std::set<RecID> ids;
    } const cases[] = {
        {"code = 47", Cmp(Pointed("code"), kPredEqual, Int(47)), "PNode_Field_Point", {1, 5}},
        {"NOT code = 47", Not(Cmp(Pointed("code"), kPredEqual, Int(47))), "PNode_Field_Point", {4}},
        {"code <> 47", Cmp(Pointed("code"), kPredNotEqual, Int(47)), "PNode_Field_Point", {4}},
        {"code > 46", Cmp(Pointed("code"), kPredGreater, Int(46)), "PNode_Field_Point", {1, 5}},
        {"NOT code > 46", Not(Cmp(Pointed("code"), kPredGreater, Int(46))), "PNode_Field_Point", {4}},
        {"RIGHT(name, 2) = 'ay'", Cmp(right, kPredEqual, E(new ENode_Str("ay"))), "PNode_Field_Point", {1, 5}},
        {"code BETWEEN 46 AND 47", E(new ENode_Pred_Between(Pointed("code"), Int(46), Int(47), false)),
         "PNode_Field_Point", {1, 4, 5}},
        {"code NOT BETWEEN 47 AND 50", E(new ENode_Pred_Between(Pointed("code"), Int(47), Int(50), true)),
         "PNode_Field_Point", {4}},
        {"code IN (46, 10)", In(Pointed("code"), {Int(46), Int(10)}, false), "PNode_Field_Point", {4}},
        {"code NOT IN (46)", In(Pointed("code"), {Int(46)}, true), "PNode_Field_Point", {1, 5}},
        {"name LIKE 'S%'", Pattern<ENode_Pred_Like>(Pointed("name"), "S%", false), "PNode_Field_Point", {4}},
        {"name NOT ILIKE 'S%'", Pattern<ENode_Pred_ILike>(Pointed("name"), "S%", true), "PNode_Field_Point", {1, 5}},
        {"name NOT REGEX 'y$'", E(new ENode_Pred_RegEx(Pointed("name"), E(new ENode_Str("y$")), true)),
         "PNode_Field_Point", {4}},
        {"code IS NOT NULL", E(new ENode_Pred_IsNull(Pointed("code"), true)), "PNode_Field_Point", {1, 4, 5}},
        // A broken chain reads NULL yet reaches no far record: scanned.
        {"code IS NULL", E(new ENode_Pred_IsNull(Pointed("code"), false)), "PNode_Scan", {2, 3}},
        {"NOT code IS NOT NULL", Not(E(new ENode_Pred_IsNull(Pointed("code"), true))), "PNode_Scan", {2, 3}},
    };
    for (Case const& c : cases) Check(c.what, c.condition, c.shape, c.ids);
}

// Comparisons of a far field are not gathered into one search, unlike those of the table's own
// fields: each operand stays a child of its own. With codes 46 and 47, NOT (code = 47 OR code >
// 46) leaves Sweden, and so author 4.
TEST_F(PointedSearch, AnOrOfAFarFieldSearchesEachOperandThroughThePointers) {
    struct Case {
        char const* what;
        E condition;
        char const* shape;
        std::set<RecID> ids;
    } const cases[] = {
        {"code = 47 OR code = 46",
         Or({Cmp(Pointed("code"), kPredEqual, Int(47)), Cmp(Pointed("code"), kPredEqual, Int(46))}),
         "PNode_Pred_Or", {1, 4, 5}},
        {"NOT (code = 47 OR code > 46)",
         Not(Or({Cmp(Pointed("code"), kPredEqual, Int(47)), Cmp(Pointed("code"), kPredGreater, Int(46))})),
         "PNode_Pred_And", {4}},
    };
    for (Case const& c : cases) {
        smart_ptr<Query> q = Check(c.what, c.condition, c.shape, c.ids);
        // PNode_Pred is the common base, so the same check serves the OR and the AND that its
        // negation turns into.
        auto* node = dynamic_cast<PNode_Pred*>(q->get_Plan()->get_Root().get());
        ASSERT_NE(node, nullptr) << c.what;
        EXPECT_EQ(node->get_Children().size(), 2u) << c.what;
        for (auto const& child : node->get_Children())
            EXPECT_NE(dynamic_cast<PNode_Field_Point*>(child.get()), nullptr) << c.what;
    }
}

// A compiled condition kept past the field it names, or past its
// database: a new query over it answers the coded error of what went.
TEST_F(TableSearch, AConditionOverAFieldThatWentAnswersWhatWent) {
    struct Case {
        char const* name;
        // A function rather than a node, as the condition has to be built from the table of the
        // current round, after the reopen.
        std::function<E()> condition;
    };
    Case const cases[] = {
        {"indexed range", [&] { return Cmp(F("ix"), kPredLess, Int(5)); }},
        {"scan of two fields", [&] { return Cmp(F("i"), kPredEqual, F("ix")); }},
        {"IS NULL", [&] { return IsNull(F("ix")); }},
        {"NOT of a list", [&] { return Not(In(F("ix"), {Int(1), Int(2)})); }},
    };
    for (bool closed : {false, true})
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (closed ? ", database closed" : ", field dropped"));
            Reopen();
            // Holds the table for the whole round; t alone is a raw pointer, and the query below
            // is made after the field or the database has gone.
            smart_ptr<I_TableEx> table(Table("t"));
            t = table.get();
            // Built and prepared while the field still exists, so that the condition outlives what
            // it names.
            E condition = Prepared(c.condition());
            if (closed) {
                db->Close();
            } else {
                // The table held the only reference to the field.
                table->DropField(table->get_Field(String("ix")));
            }
            smart_ptr<Query> q(new Query(table, condition, false));
            // The code tells which of the two went: one for the closed database, another for the
            // dropped field. Range, scan, IS NULL and negated list have to agree on it, although
            // they take different paths through the planner.
            EXPECT_EQ(test::ThrownBy([&] { q->Execute(nullptr); }).code, closed ? 0x59505u : 0x8050Bu);
            // The condition, the query and the table are let go before the database is reopened or
            // replaced, so that nothing from this round reaches into the next.
            condition = nullptr;
            q = nullptr;
            table = nullptr;
            t = nullptr;
            if (!closed) {
                // Put the field back for the next case.
                Reopen();
                // The field comes back without its values. That is enough, as each case expects an
                // error and none reads ix.
                Table("t")->CreateField(String("ix"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
            } else {
                // A closed database does not serve the next round, so db gets a new one, opened,
                // before the loop calls Reopen again.
                db = NewDatabase();
                db->Open();
            }
        }
}

// The same for a condition compiled from its text, over a table with and
// without records: a plan kept from a run before the drop, and a query
// made after it, answer the field's error at every run, although no record
// is there to read it.
TEST_F(TableSearch, ACompiledConditionOverADroppedFieldAnswersTheFieldsError) {
    // One text for each kind of plan: an indexed range, an OR over two fields, IS NULL, a negated
    // list, and an expression that is scanned.
    char const* const texts[] = {"x < 5", "x = 1 OR i = 2", "x IS NULL", "NOT x IN (1, 2)", "i + x > 2"};
    // With 0 records no predicate is evaluated, so an error raised only while reading a record
    // would be missed.
    for (int records : {0, 4})
        for (char const* text : texts) {
            SCOPED_TRACE(std::string(text) + ", records " + std::to_string(records));
            smart_ptr<I_TableEx> table(NewTable("u"));
            table->CreateField(String("i"), kTypeLong, kFieldNullable, nullptr);
            table->CreateField(String("x"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
            for (int r = 0; r < records; ++r)
                AddRecord(table.get(), [&] {
                    SetNumber(table.get(), "i", r);
                    SetNumber(table.get(), "x", r);
                });
            smart_ptr<ArrayOfPtrs<I_Goods*>> goods;
            E condition = CompileExpression(table.get(), String(text), goods);
            ASSERT_TRUE(condition);
            // Run once while x still exists, so that this query holds a finished plan when the
            // field is dropped. Code 0 means that nothing was thrown.
            smart_ptr<Query> before(new Query(table, condition, false));
            EXPECT_EQ(test::ThrownBy([&] { before->Execute(nullptr); }).code, 0u);
            table->DropField(table->get_Field(String("x")));
            // Two rounds, because a refused run must not leave something behind that lets the next
            // one pass. after is made anew in each round, while before keeps the query that was
            // planned earlier.
            for (int run = 1; run <= 2; ++run) {
                SCOPED_TRACE(run);
                smart_ptr<Query> after(new Query(table, condition, false));
                EXPECT_EQ(test::ThrownBy([&] { after->Execute(nullptr); }).code, 0x8050Bu);
                EXPECT_EQ(test::ThrownBy([&] { before->Execute(nullptr); }).code, 0x8050Bu);
            }
            // Query, condition and goods are released first, then the table is dropped, so that
            // the next case can create a table named u again.
            before = nullptr;
            condition = nullptr;
            goods = nullptr;
            db->DropTable(table);
        }
}

}  // namespace
}  // namespace orx
