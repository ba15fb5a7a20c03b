// The node base, the tree-node base, dump helpers, name lists, the node
// registry and the environment.
#include <gtest/gtest.h>
#include <malloc.h>

#include <functional>
#include <memory>
#include <vector>

#include "expressions/dump_helpers.h"
#include "expressions/enode.h"
#include "expressions/environment.h"
#include "expressions/name_lists.h"
#include "expressions/node.h"
#include "expressions/expression_fixture.h"
#include "zshared/streams/string_stream.h"
#include "storage/tables/table_or_alias.h"
#include "zshared/containers/node_registry.h"

namespace orx {
namespace {

using test::DumpOf;

// Checks the pieces that expression nodes are built on, mostly by comparing dumped text or counts
// with fixed expectations. Printed runs a writer against a string stream that is already indented,
// so the helpers can be tested without a node, while DumpOf does the like for whole nodes and
// lists. The registry tests depend on nested StNodeRegistry scopes, since entries are found only
// while one is open. The environment tests measure heap use and then what a copy shares with its
// source.
std::string Printed(std::function<void(I_OStream&)> const& f, int indent = 0) {
    smart_ptr<String_Stream> s(new String_Stream);
    for (int i = 0; i < indent; ++i) s->IndentRight();
    f(*s);
    return s->get_String().toUtf8();
}

TEST(CmpType, FollowsTheTableAndIsSymmetric) {
    // Rows and columns 1..9 of the comparison-type table.
    std::uint32_t const table[9][9] = {
        {1, 2, 2, 1, 1, 1, 0, 1, 9}, {2, 2, 2, 1, 1, 1, 0, 2, 9}, {2, 2, 3, 4, 4, 4, 0, 8, 9},
        {1, 1, 4, 1, 4, 4, 0, 0, 1}, {1, 1, 4, 4, 1, 4, 0, 0, 1}, {1, 1, 4, 4, 4, 1, 0, 0, 1},
        {0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 8, 0, 0, 0, 0, 1, 9}, {9, 9, 9, 1, 1, 1, 0, 9, 9},
    };
    // Types count from 1 and the array from 0, hence the minus one. For example CmpType(3, 4) is
    // table[2][3] = 4, and the swapped call reads table[3][2], also 4.
    for (std::uint32_t l = 1; l <= 9; ++l)
        for (std::uint32_t r = 1; r <= 9; ++r) {
            EXPECT_EQ(CmpType(l, r), table[l - 1][r - 1]) << l << "," << r;
            EXPECT_EQ(CmpType(l, r), CmpType(r, l)) << l << "," << r;
        }
    // Type 10 lies outside the table and compares only with itself; paired with the other types
    // tried here it gives 0, on either side.
    EXPECT_EQ(CmpType(10u, 10u), 10u);
    for (std::uint32_t other : {0u, 1u, 3u, 7u, 11u, 12u}) {
        EXPECT_EQ(CmpType(10u, other), 0u);
        EXPECT_EQ(CmpType(other, 10u), 0u);
        EXPECT_EQ(CmpType(0u, other), 0u);
        EXPECT_EQ(CmpType(11u, other), 0u);
    }
}

TEST(ENodeBase, ResultTypeTextsAndElementTypes) {
    struct Case {
        std::uint32_t type;
        char const* text;
        // The text and the element type are answered independently: type 11 has an empty text but
        // an element type, while type 7 has a text and element type 0.
        std::uint32_t element;
    } const cases[] = {{0, "NULL", 8},     {1, "INT", 10},    {2, "DOUBLE", 13}, {3, "STRING", 24},
                       {4, "DATETIME", 18}, {5, "DATE", 16},   {6, "TIME", 17},   {7, "POINTER", 0},
                       {8, "", 0},          {9, "MONEY", 37},  {10, "ARRAY", 0},  {11, "", 38},
                       {12, "", 0}};
    for (Case const& c : cases) {
        EXPECT_STREQ(ResultTypeText(c.type), c.text) << c.type;
        EXPECT_EQ(ArrayElementValueType(c.type), c.element) << c.type;
    }
}

TEST(ENodeBase, DefaultsAnswerNullAndACloneForgetsCollatorAndVolatility) {
    smart_ptr<ENode> node(new ENode(0));
    EXPECT_EQ(node->long_val(1), 0);
    // The flag is checked after long_val, which returns 0 for NULL; the number alone could not
    // tell NULL from a real zero.
    EXPECT_TRUE(node->is_null());
    EXPECT_EQ(node->str_val(1, -1), nullptr);  // a length of 0 gives no String
    EXPECT_TRUE(node->is_volatile());
    EXPECT_EQ(node->get_Depth(), 1u);
    EXPECT_EQ(DumpOf(*node), "Dummy Node (ops?)\n");
    EXPECT_NE(node->QueryInterface(IID_I_ENode), nullptr);
    EXPECT_NE(node->QueryInterface(IID_I_Node), nullptr);
    // An interface id that the node does not know is answered with null, not with an error.
    EXPECT_EQ(node->QueryInterface(2211), nullptr);
    smart_ptr<I_ENode> copy = node->CloneORX();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->is_volatile());
    EXPECT_EQ(copy->DefineUsedCollator(), nullptr);
    // The clone is a separate object, yet it counts as the same tree.
    EXPECT_TRUE(node->CompareTree(copy.get()));
}

TEST(DumpHelpers, WriteTheirLines) {
    EXPECT_EQ(Printed([](I_OStream& s) { printIf(s, 0, String("x")); }), "");
    // Only zero is left out by printIf; a negative value such as -1 is still written.
    EXPECT_EQ(Printed([](I_OStream& s) { printIf(s, -1, String("x")); }), "x = -1\n");
    EXPECT_EQ(Printed([](I_OStream& s) { print(s, 7, "n"); }, 1), "\tn = 7\n");
    EXPECT_EQ(Printed([](I_OStream& s) { print(s, 42); }), "42\n");
    // An empty String writes nothing, not even the line break, whereas the null character pointer
    // below still writes the indentation and the break.
    EXPECT_EQ(Printed([](I_OStream& s) { print(s, String()); }, 2), "");
    EXPECT_EQ(Printed([](I_OStream& s) { print(s, static_cast<char16_t const*>(nullptr)); }, 1), "\t\n");
    EXPECT_EQ(Printed([](I_OStream& s) { print(s, smart_ptr<I_Node>()); }), "");
}

TEST(NameLists, DumpTheirTitlesAndCopyTheirNames) {
    ColumnName_List empty;
    EXPECT_EQ(DumpOf(empty), "FieldName_List\n");

    struct Case {
        // The lists are reached through their common base, so one loop can fill and dump them all;
        // the list objects are locals that outlive it.
        Name_List* list;
        char const* title;
    };
    TableName_List tables;
    LinkName_List links;
    VariableName_List variables;
    ViewName_List views;
    PropertyName_List properties;
    ErrorCodeName_List errors;
    for (Case c : {Case{&tables, "TableName_List"}, Case{&links, "LinkName_List"},
                   Case{&variables, "VariableName_List"}, Case{&views, "ViewName_List"},
                   Case{&properties, "Property_List"}, Case{&errors, "ErrorCode_List"}}) {
        c.list->Add(String("a"));
        c.list->Add(String("b"));
        EXPECT_EQ(DumpOf(*c.list), std::string(c.title) + "\n\ta\n\tb\n");
    }
    // Codes are kept apart from names: after this call the list still counts two names, and
    // get_Codes holds the one code.
    errors.AddULong(0x9050B);
    smart_ptr<I_Node> copy = errors.Clone();
    auto* errorsCopy = dynamic_cast<ErrorCodeName_List*>(copy.get());
    ASSERT_NE(errorsCopy, nullptr);
    EXPECT_EQ(errorsCopy->get_Codes()->get_Count(), 1u);
    // Adding to the copy must leave the source alone, so the counts part: three names in the copy,
    // two in the original.
    errorsCopy->Add(String("c"));
    EXPECT_EQ(errors.get_Count(), 2u);
    EXPECT_EQ(errorsCopy->get_Count(), 3u);
}

TEST(NameLists, IndexColumnsDumpNamesThenLengths) {
    IndexColumn_List list;
    // A name put in with plain Add does not appear in the dump; AddPair is what fills this list. A
    // length of 0 is still written, so names and lengths stay equal in number.
    list.Add(String("ignored"));
    list.AddPair(String("a"), 10);
    list.AddPair(String("b"), 0);
    EXPECT_EQ(DumpOf(list), "IndexColumn_List and LengthList\n\ta\n\tb\n\t10\n\t0\n");
    smart_ptr<I_Node> copy = list.Clone();
    EXPECT_EQ(DumpOf(*copy), DumpOf(list));
}

TEST(NodeRegistry, FindsOnlyInsideAScopeAndForgetsAfterIt) {
    smart_ptr<ENode> source(new ENode(0));
    smart_ptr<ENode> copy(new ENode(0));
    NodeRegistry& registry = Get_Node_Registry();
    // With no scope open the registration is dropped, which the null result on the next line
    // shows.
    registry.Register(source.get(), copy.get());
    EXPECT_EQ(registry.Find(source.get()), nullptr);
    {
        StNodeRegistry outer;
        registry.Register(source.get(), static_cast<I_ENode*>(copy.get()));
        {
            // An inner scope sees the outer one's entries, and closing it does not forget them.
            // They go when the outermost scope closes.
            StNodeRegistry inner;
            EXPECT_NE(registry.Find(source.get()), nullptr);
        }
        EXPECT_NE(registry.Find(source.get()), nullptr);
    }
    // A fresh scope starts empty, although the same source was registered in the earlier one.
    StNodeRegistry again;
    EXPECT_EQ(registry.Find(source.get()), nullptr);
}

TEST(NodeRegistry, KeepsNoLargeCopysTableAfterItCloses) {
    // Each later copy on the thread emptied the table a copy of a wide
    // tree had grown: a JOIN of 4,000 tables cleared it 4,000 times.
    NodeRegistry& registry = Get_Node_Registry();
    std::vector<smart_ptr<ENode>> nodes;
    for (int i = 0; i < 100000; ++i) nodes.push_back(smart_ptr<ENode>(new ENode(0)));
    {
        StNodeRegistry wide;
        // Every node is registered as its own copy, because only the number of entries matters
        // here and not what they map to.
        for (smart_ptr<ENode> const& n : nodes) registry.Register(n.get(), static_cast<I_ENode*>(n.get()));
        {
            StNodeRegistry inner;
        }
        // An inner scope's end keeps what the outer copy registered.
        EXPECT_NE(registry.Find(nodes.back().get()), nullptr);
    }
    EXPECT_LE(registry.get_BucketCount(), NodeRegistry::kKeptBuckets);
    // A small copy keeps its table for the next.
    {
        StNodeRegistry small;
        for (int i = 0; i < 100; ++i) registry.Register(nodes[i].get(), static_cast<I_ENode*>(nodes[i].get()));
    }
    std::size_t const kept = registry.get_BucketCount();
    // A table that still has at least 100 buckets after the scope closed was not thrown away, so
    // the next small copy need not grow it again.
    EXPECT_GE(kept, 100u);
    EXPECT_LE(kept, NodeRegistry::kKeptBuckets);
    StNodeRegistry again;
    // Keeping the buckets must not keep the entries: the first node was registered in the closed
    // scope and is no longer found.
    EXPECT_EQ(registry.Find(nodes.front().get()), nullptr);
}

TEST(Environment, OneWithNoTableOrGoodsTakesNoRoomForTheirLists) {
#ifdef ZK_SANITIZED
    GTEST_SKIP() << "the sanitizers' allocator counts apart";
#endif
    // Each branch of a set operation has an environment of its own, most
    // of them with no table and no goods: each took lists for both, some
    // 150 bytes more a branch.
    auto heapInUse = [] {
        struct mallinfo2 const m = ::mallinfo2();
        // uordblks counts the blocks in use within the arenas and hblkhd those mapped on their
        // own; the sum also catches large allocations.
        return m.uordblks + m.hblkhd;
    };
    Environment const none;
    struct Case {
        char const* made;
        std::function<std::unique_ptr<Environment>()> make;
    } const cases[] = {
        {"afresh", [] { return std::make_unique<Environment>(); }},
        {"as a copy of one with none", [&] { return std::make_unique<Environment>(none); }},
    };
    constexpr std::size_t kMany = 1000;
    for (Case const& c : cases) {
        std::vector<std::unique_ptr<Environment>> many;
        // The vector gets its room before the first reading, otherwise its own array would be
        // counted as part of the environments.
        many.reserve(kMany);
        std::size_t const before = heapInUse();
        for (std::size_t i = 0; i < kMany; ++i) many.push_back(c.make());
        // An average over 1000 objects in whole bytes, so stray allocations of less than 1000
        // bytes in all add at most one byte to it.
        std::size_t const each = (heapInUse() - before) / kMany;
        // The object itself and the allocator's word or two beside it.
        EXPECT_LE(each, sizeof(Environment) + 32) << c.made;
        // The getters are called after the measurement, so nothing they might allocate can distort
        // it. An environment without tables still answers with an empty list, not with null.
        EXPECT_EQ(many.back()->get_Goods(), nullptr) << c.made;
        EXPECT_EQ(many.back()->get_Tables()->get_Count(), 0u) << c.made;
    }
}

TEST(Environment, CopiesShareParametersButNotTablesOrGoods) {
    Environment source;
    source.put_Params(new Environment::ParameterList(10, kOwnItems));
    source.get_Tables()->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(nullptr, String("t"))));
    // At this point the source has an empty parameter list and one table entry; whatever is added
    // afterwards shows what the two have in common.
    Environment copy(source);
    EXPECT_EQ(copy.get_Tables()->get_Count(), 1u);
    source.get_Params()->AddItem(smart_ptr<ENode_ParameterDef>(new ENode_ParameterDef(String("p"))));
    source.get_Tables()->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(nullptr, String("u"))));
    // The parameter was added to the source after copying and still shows in the copy, so both use
    // one list. The table "u" added beside it does not.
    EXPECT_EQ(copy.get_Params()->get_Count(), 1u);
    EXPECT_EQ(copy.get_Tables()->get_Count(), 1u);
    EXPECT_EQ(copy.get_Collator(), nullptr);
    // Without a database there is no collator, and setting a null database is accepted and leaves
    // it so.
    copy.put_Database(nullptr);
    EXPECT_EQ(copy.get_Collator(), nullptr);
}

}  // namespace
}  // namespace orx
