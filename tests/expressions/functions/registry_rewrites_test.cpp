// The function registry and the rewrites of function nodes.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "expressions/constants/enode_numbers.h"
#include "expressions/functions/enode_func_rewrites.h"
#include "expressions/functions/enode_func_udf.h"
#include "expressions/expression_fixture.h"
#include "expressions/functions/func_factory.h"
#include "expressions/test_operators.h"
#include "kernel/errors/exceptions.h"

namespace orx {
namespace {

using test::ArgList;
using test::DumpOf;
using test::Node;
using test::TestAnd;
using test::TestColumn;
using test::TestOper;
using test::TestTable;
using test::ThrownBy;

// The built-in SQL names, in registration order.
char const* const kBuiltinNames[] = {
    "value_type", "value_type_str", "mod", "abs", "sign", "rand_int", "next_int_rand", "sqrt", "square", "pow",
    "power", "ceil", "ceiling", "floor", "round", "trunc", "truncate", "rand", "rand_double", "next_double_rand",
    "exp", "ln", "log2", "log10", "log", "radians", "pi", "sin", "cos", "tan", "asin", "acos", "atan", "sinh",
    "cosh", "tanh", "last_recid", "last_recid_of_table", "current_user_id", "current_user_name", "diagnose_db",
    "bit_and", "bit_or", "bit_xor", "bit_not", "bit_count", "length", "value_size", "concat", "left", "right",
    "substr", "locate", "insert", "insert_str", "replace", "regex_replace", "reverse", "ltrim", "rtrim", "btrim",
    "upper", "lower", "space", "repeat", "lpad", "rpad", "strspn", "strcspn", "isnormalized", "normalize", "head",
    "tail", "chr", "initcap", "rawtohex", "hex", "greatest", "format", "get_fields_as_string",
    "get_fields_as_string_include", "get_fields_as_string_exclude", "version", "databaseversion", "schemaversion",
    "encode", "decode", "md5", "murmurhash", "tobin", "frombin", "uuid", "list_itemcount", "list_nthitem",
    "enum_list", "convert_enum_value_to", "convert_enum_value_from", "rand_string", "next_string_rand",
    "rand_binary", "next_binary_rand", "rand_regexp", "binary_length", "binary_left", "not", "dateadd", "datediff",
    "dateround", "datetrunc", "datetrunc2", "day", "month", "quarter", "week", "year", "datepart", "dayofmonth",
    "dayofweek", "dayofyear", "weekday", "to_days", "from_days", "hour", "minute", "second", "sec_to_time",
    "time_to_sec", "now", "curdate", "current_date", "curtime", "current_time", "dayname", "monthname", "datename",
    "getdate", "gettime", "unix_timestamp", "from_unix_timestamp", "to_utc", "from_utc", "rand_date",
    "next_date_rand", "rand_time", "next_time_rand", "rand_datetime", "next_datetime_rand", "sleep", "ifnull",
    "isnull", "count_linked", "sum_linked", "max_linked", "min_linked", "avg_linked", "currval", "nextval",
    "setval", "currdoubleval", "nextdoubleval", "setdoubleval", "currdateval", "nextdateval", "setdateval",
    "currtimeval", "nexttimeval", "settimeval", "currdatetimeval", "nextdatetimeval", "setdatetimeval",
    "currstringval", "nextstringval", "setstringval", "json_length", "json_extract_path", "json_typeof",
    "json_format", "json_insert", "json_set", "json_build_object", "json_build_array", "json_object",
    "array_length", "array_append", "array_concat", "array_prepend", "array_position", "array_positions",
    "array_contains", "array_overlap", "array_remove", "array_replace", "array_set", "array_to_string",
    "array_to_json", "json_to_array", "array_fill"};

class Answer7 : public ENode_Func {
public:
    Answer7() {
        // The mixed case matters: a node that still carries this name can be told from one renamed
        // to its lower-case registry key.
        put_Name("Answer7");
        put_ArgLimits(1, 2);
    }
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Answer7(*this)); }
    long long llong_val(RecID) override { return 7; }
};

ENode_Func* make_answer7() { return new Answer7; }

TEST(Registry, HoldsOnlyBuiltinNamesOnceAndLowerCase) {
    std::set<std::string> known(std::begin(kBuiltinNames), std::end(kBuiltinNames));
    // A set drops repeats, so a name listed twice above would bring the size under 197.
    EXPECT_EQ(known.size(), 197u);
    std::set<std::string> registered;
    for (BuiltinFunc const& f : BuiltinFuncRegistrations()) {
        // The list is all lower case, so a registration with a capital letter fails here as an
        // unknown name. The check runs one way only: a listed name that nobody registers goes
        // unreported.
        EXPECT_TRUE(known.count(f.mName)) << f.mName;
        EXPECT_TRUE(registered.insert(f.mName).second) << "registered twice: " << f.mName;
        ASSERT_NE(f.mMaker, nullptr);
        // The maker hands back a raw pointer, and the smart_ptr takes it over so that each probe
        // node is freed at the end of its round.
        smart_ptr<ENode_Func> node(f.mMaker());
        ASSERT_TRUE(node) << f.mName;
        EXPECT_TRUE(node->get_IsStandard());
    }
    register_standart_funcs();
    std::size_t count = gFuncFactory.size();
    EXPECT_EQ(count, registered.size());
    // Registering again must leave the global map as it was, because other tests call this
    // function too and all of them share gFuncFactory.
    register_standart_funcs();
    EXPECT_EQ(gFuncFactory.size(), count);
}

TEST(Registry, LooksNamesUpBuiltinFirstThenTheDatabase) {
    // Tests can be run singly or in another order, so this one fills the global registry itself
    // instead of relying on an earlier test.
    register_standart_funcs();
    FuncFactoryMap map;
    EXPECT_TRUE(RegisterFunc(String("Answer7"), &make_answer7, map));
    EXPECT_FALSE(RegisterFunc(String("ANSWER7"), nullptr, map));
    EXPECT_EQ(map.begin()->second.mMaker, &make_answer7);
    EXPECT_EQ(CreateFunc(String("ANSWER7"), map), nullptr);  // only the lookups lower-case
    smart_ptr<ENode_Func> made(CreateFunc(String("answer7"), map));
    ASSERT_TRUE(made);
    // The constructor set "Answer7", yet the node reports "answer7": a created node goes by the
    // key it was found under.
    EXPECT_STREQ(made->get_NodeName(), "answer7");

    auto unknown = ThrownBy([] { make_func("NoSuchFunction", ArgList(), nullptr); });
    EXPECT_EQ(unknown.code, 0x9050Eu);
    // The error quotes the name as the caller spelled it, capitals included, although the lookup
    // ignores case.
    EXPECT_EQ(unknown.args[0], "NoSuchFunction");
    // A database's own function is refused when its arguments do not fit.
    EXPECT_TRUE(RegisterFunc(String("u"), &make_user_defined_func_int, map, 1, 3));
    smart_ptr<ENode_Func> udf(CreateFunc(String("u"), map));
    EXPECT_FALSE(udf->get_IsStandard());
    // The 3 given at registration comes back from the created node as its array item count.
    EXPECT_EQ(udf->get_ArrayItemsCount(), 3u);
    EXPECT_EQ(udf->get_ResultType(), I_ENode::kInt);
    // Removal lower-cases its argument, so "U" finds "u". The second call finds nothing and
    // answers false instead of throwing.
    EXPECT_TRUE(UnRegisterFunc(String("U"), map));
    EXPECT_FALSE(UnRegisterFunc(String("u"), map));
    // The cast fixes the lambda's return type as ENode_Func*. Without it the type would be
    // Answer7*, and the lambda would not convert to the maker's function pointer type.
    EXPECT_TRUE(RegisterFunc(String("builtin"), [] { return static_cast<ENode_Func*>(new Answer7); }, map));
    EXPECT_EQ(ThrownBy([&] { UnRegisterFunc(String("BUILTIN"), map); }).code, 0x94502u);
    // A missing name would give false, so throwing a second time shows that the refused removal
    // left the entry in place. Here the error quotes the lower-case key, not the caller's
    // spelling.
    EXPECT_EQ(ThrownBy([&] { UnRegisterFunc(String("BUILTIN"), map); }).args[0], "builtin");
}

// ---- rewrites -------------------------------------------------------------------

smart_ptr<I_ENode> Leaf(char const* name) {
    // A named variable leaf: its dump line is its name.
    class Named : public ENode {
    public:
        explicit Named(char const* n) : ENode(9), mName(n) { mResultType = kInt; }
        smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Named(*this)); }
        void Dump(I_OStream& s) override {
            s.WriteIndent();
            s.put(mName, -1);
            s.put("\n", -1);
        }

    private:
        // Borrowed, not copied: clones share the pointer, so the text must outlive every one of
        // them. The string literals used here last for the whole run.
        char const* mName;
    };
    return Node(new Named(name));
}

template <class... T>
smart_ptr<I_ENode> Oper(std::uint32_t kind, T... args) {
    // The by-value parameters keep the arguments alive while ArgList collects raw pointers. After
    // the return, a nested temporary lives on only through the new node's references.
    return Node(new TestOper(kind, ArgList(args.get()...)));
}
template <class... T>
smart_ptr<I_ENode> Or(T... args) {
    // One class serves both connectives: 11 dumps as OR, and the 10 used below dumps as AND.
    return Node(new TestAnd(ArgList(args.get()...), 11));
}
template <class... T>
smart_ptr<I_ENode> And(T... args) {
    return Node(new TestAnd(ArgList(args.get()...), 10));
}

// Flattens a dump to one line: tabs vanish and each newline becomes a space, so "OR {join_index =
// 0}\n\ta\n\tb\n" turns into "OR {join_index = 0} a b ". That is why expected shapes end in a
// space. Indentation is lost, so a shape alone does not show which parent a leaf belongs to.
std::string Shape(smart_ptr<I_ENode> const& n) {
    std::string dump = DumpOf(n);
    std::string flat;
    for (char c : dump)
        if (c != '\t') flat += c == '\n' ? ' ' : c;
    return flat;
}

TEST(Rewrites, PullUpAbsorbsOneLevelOfTheSameKindReversed) {
    auto a = Leaf("a"), b = Leaf("b"), c = Leaf("c"), d = Leaf("d");
    struct Case {
        smart_ptr<I_ENode> node;
        char const* shape;
    };
    // Absorbing gathers the arguments in order and then reverses them. And(a, And(b, And(c, d)))
    // gathers a, b, And(c, d) and ends as And(c, d), b, a, with the innermost AND kept whole. With
    // nothing to absorb, as in Or(a, b), the order stays. Minus is left alone because its operands
    // cannot be regrouped freely, and an AND inside an OR is a different kind.
    Case const cases[] = {
        {Or(a, Or(b, c)), "OR {join_index = 0} c b a "},
        {Or(a, b), "OR {join_index = 0} a b "},
        {And(a, And(b, And(c, d))), "AND {join_index = 0} AND {join_index = 0} c d b a "},
        {And(a, And(b, c), d), "AND {join_index = 0} d c b a "},
        {Oper(kOperMinus, Oper(kOperMinus, a, b), c), "- {join_index = 0} - {join_index = 0} a b c "},
        {Oper(kOperPlus, Oper(kOperPlus, a, b), c), "+ {join_index = 0} c b a "},
        {Or(a, And(b, c)), "OR {join_index = 0} a AND {join_index = 0} b c "},
    };
    for (Case const& c : cases) {
        // The rewrite changes the node in place. The cases share the leaves a to d, which is
        // harmless because only the parents' argument lists are reordered.
        static_cast<ENode_Func*>(c.node.get())->Optimise_PullUp();
        EXPECT_EQ(Shape(c.node), c.shape);
    }
}

TEST(Rewrites, FoldingKeepsOrderWhereItMattersAndNullsStayNull) {
    auto a = Leaf("a"), b = Leaf("b");
    smart_ptr<I_ENode> sum = Oper(kOperPlus, a, Node(new ENode_Int(1)), b, Node(new ENode_Int(2)));
    static_cast<ENode_Func*>(sum.get())->Optimise_SuppressConstants();
    // 1 and 2 fold into a 3 placed last, while the columns come out reversed, which addition
    // allows.
    EXPECT_EQ(Shape(sum), "+ {join_index = 0} b a ENode_Int( 3 ) ");
    smart_ptr<I_ENode> minus = Oper(kOperMinus, Node(new ENode_Int(1)), a);
    static_cast<ENode_Func*>(minus.get())->Optimise_SuppressConstants();
    // Moving the constant last here would turn 1 - a into a - 1, so the node must stay as it was.
    EXPECT_EQ(Shape(minus), "- {join_index = 0} ENode_Int( 1 ) a ");
    smart_ptr<I_ENode> withNull = Oper(kOperPlus, a, Node(new ENode_Null), Node(new ENode_Int(1)));
    static_cast<ENode_Func*>(withNull.get())->Optimise_SuppressConstants();
    // NULL plus anything is NULL, so the 1 disappears into it. The column remains as an argument.
    EXPECT_EQ(Shape(withNull), "+ {join_index = 0} a ENode_Null ");
    smart_ptr<I_ENode> money = Oper(kOperPlus, a, Node(new ENode_Money(1.5)), Node(new ENode_Money(2.0)));
    static_cast<ENode_Func*>(money.get())->Optimise_SuppressConstants();
    // Folding two money constants yields a double constant, not a money one.
    EXPECT_EQ(Shape(money), "+ {join_index = 0} a ENode_Double( 3.5 ) ");
    // An empty pointer means there was nothing to fold. When every argument is constant, as below,
    // the result is a list with a single item.
    EXPECT_FALSE(SuppressConstChilds(Oper(kOperPlus, a, b)));
    smart_ptr<I_ENode> allConst = Oper(kOperPlus, Node(new ENode_Int(1)), Node(new ENode_Int(2)));
    smart_ptr<ArgumentList> folded = SuppressConstChilds(allConst);
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->get_Count(), 1u);
    EXPECT_EQ(folded->get_ItemAt(1)->llong_val(0), 3);
    EXPECT_FALSE(SuppressConstChilds(Node(new Answer7)));
}

// A random tree of +, - and * over constants (with NULLs, integers and
// doubles of few bits) and columns, optimised bottom up, answers what the
// tree it was made from answers on every row.
struct TreeMaker {
    // Must stay the first member: the test initialises this aggregate by position, generator first
    // and table second.
    std::mt19937 rng;
    TestTable const* table;

    smart_ptr<I_ENode> Make(int depth) {
        // The standard does not fix how this distribution maps generator output to values, so a
        // seed names the same tree only under the same standard library.
        std::uniform_int_distribution<int> pick(0, 9);
        int p = pick(rng);
        // Depth 0 always ends in a leaf, which bounds the recursion. Above that, three draws in
        // ten (0, 1, 2) end the branch early.
        if (depth == 0 || p < 3) {
            switch (pick(rng) % 5) {
                case 0: return Node(new ENode_Null);
                // The draw is cast to int before 16 is taken off, since unsigned arithmetic would
                // wrap. A remainder of 5 gives -11 and then -2.75; the range is -4 to 4. Quarters
                // are exact in binary, so regrouping small sums and products adds no rounding.
                case 1: return Node(new ENode_Double(static_cast<double>(static_cast<int>(rng() % 33) - 16) / 4));
                // The remainder needs at least one column, so the table must be filled before a
                // tree is made.
                case 2: return Node(new TestColumn(table, rng() % table->columns.size(), I_ENode::kInt));
                case 3: return Node(new TestColumn(table, rng() % table->columns.size(), I_ENode::kDouble));
                default: return Node(new ENode_Int(static_cast<long long>(rng() % 21) - 10));
            }
        }
        std::uint32_t kinds[] = {kOperPlus, kOperMinus, kOperMultiply};
        std::uint32_t kind = kinds[rng() % 3];
        smart_ptr<ArgumentList> args(new ArgumentList(10, kOwnItems));
        // Two to four arguments, so a rewrite also meets nodes wider than a plain binary operator.
        int n = 2 + static_cast<int>(rng() % 3);
        for (int i = 0; i < n; ++i) args->AddItem(Make(depth - 1));
        return Node(new TestOper(kind, args));
    }
};

smart_ptr<I_ENode> OptimiseBottomUp(smart_ptr<I_ENode> node) {
    // Children come first, so that a parent sees constants its children have already folded into.
    // Positions count from 1, and each replacement is one for one, so the count holds during the
    // loop.
    for (std::uint32_t i = 1; i <= node->get_ChildCount(); ++i)
        node->ReplaceChild(i, OptimiseBottomUp(node->get_Child(i)));
    // An empty result means the node itself stays in the tree.
    if (smart_ptr<I_ENode> replacement = node->OptimiseSelf()) return replacement;
    return node;
}

TEST(Rewrites, AFoldedTreeAnswersAsTheTreeItCameFrom) {
    // Column nodes keep a pointer to this table, so it is declared ahead of every tree that reads
    // it.
    TestTable table;
    std::mt19937 data(5);
    for (int c = 0; c < 3; ++c) {
        std::vector<std::optional<double>> column;
        for (int r = 0; r < 8; ++r) {
            if (data() % 5 == 0) column.emplace_back();
            else column.emplace_back(static_cast<double>(static_cast<int>(data() % 17) - 8));
        }
        table.columns.push_back(column);
    }
    int folded = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        TreeMaker maker{std::mt19937(seed), &table};
        smart_ptr<I_ENode> original = maker.Make(4);
        // Optimising edits nodes in place, so it works on a copy. Otherwise both sides of the
        // comparison would be the same altered tree.
        smart_ptr<I_ENode> optimised = OptimiseBottomUp(original->CloneORX());
        if (DumpOf(optimised) != DumpOf(original)) ++folded;
        for (RecID r = 0; r < 8; ++r) {
            double expected = original->double_val(r);
            // The null flag describes the latest evaluation, so it must be read after double_val
            // for this row and before the next call on the tree.
            bool expectedNull = original->is_null();
            double got = optimised->double_val(r);
            ASSERT_EQ(optimised->is_null(), expectedNull) << "seed " << seed << " row " << r << "\n" << DumpOf(original);
            if (!expectedNull) {
                ASSERT_EQ(got, expected) << "seed " << seed << " row " << r << "\n" << DumpOf(original) << DumpOf(optimised);
            }
            // The integer answers are compared on NULL rows too, unlike the doubles above.
            ASSERT_EQ(optimised->llong_val(r), original->llong_val(r)) << "seed " << seed;
        }
    }
    // Guards against an empty success: if the optimiser changed nothing, every row would match and
    // the test would prove nothing.
    EXPECT_GT(folded, 100);
}

}  // namespace
}  // namespace orx
