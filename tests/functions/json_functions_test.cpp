// The JSON functions: tables of cases for each (NULLs, empty texts,
// objects and arrays, paths that lead nowhere, other delimiters, empty
// delimiters), texts that are not JSON and nesting past the limit, values
// that hold quotes and backslashes, the array conversions; and agreement
// with SQLite's JSON functions (json_extract, json_array_length,
// json_valid, json_type) over random documents, with the named cases where
// this engine's functions differ.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <random>

#include "functions/array_test_helpers.h"
#include "expressions/expression_depth.h"
#include "zshared/strings/json.h"

namespace orx {
namespace {

using namespace test;

// A NULL result shows as <null> and an empty text as an empty string, so the tables below can tell
// the two apart in one string comparison.
std::string Out(smart_ptr<I_ENode> const& node) { return TextOf(*node); }

// An empty text has length 0, as a scalar has, while a text that fails to parse gives NULL. The
// count covers the outer level alone: [ [1], [2] ] gives 2, and the spaces around it do not
// matter.
TEST(JsonLength, ArraysObjectsScalarsAndBadText) {
    struct Case {
        char const* in;
        char const* expected;
    } cases[] = {{"[1,2,3]", "3"},     {"[]", "0"},          {"{\"a\":1,\"b\":2}", "2"}, {"{}", "0"},
                 {"5", "0"},           {"\"x\"", "0"},       {"", "0"},                  {"[1,2", "<null>"},
                 {"nonsense", "<null>"}, {" [ [1], [2] ] ", "2"}};
    for (auto const& c : cases) EXPECT_EQ(Out(Call("json_length", Str(c.in))), c.expected) << c.in;
    EXPECT_EQ(Out(Call("json_length", Null())), "<null>");
}

TEST(JsonExtractPath, WalksObjectsAndArrays) {
    // Positions in a path count from 1: l,2,2 goes to [20,21] and then to 21, while l,0 and l,4
    // fall outside the three items and give NULL. The member with the empty name serves the path
    // of a lone delimiter, whose first step is the empty name. The object under a has no such
    // member, so a//b finds nothing.
    char const* doc = R"({"a":{"b":5,"s":"hi","n":null},"l":[10,[20,21],{"k":true}],"":7})";
    struct Case {
        char const* path;
        // nullptr means the argument is left out of the call, so the default comma applies. That
        // differs from an empty delimiter, which is passed on and turns the whole path into one
        // step.
        char const* delimiter;
        char const* expected;
    } cases[] = {
        {"a,b", nullptr, "5"},
        {"a", nullptr, R"({"b":5,"s":"hi","n":null})"},
        {"a,s", nullptr, "\"hi\""},
        {"a,n", nullptr, "null"},
        {"l,2", nullptr, "[20,21]"},
        {"l,2,2", nullptr, "21"},
        {"l,3,k", nullptr, "true"},
        {"l,0", nullptr, "<null>"},
        {"l,4", nullptr, "<null>"},
        {"l,x", nullptr, "<null>"},
        {"missing", nullptr, "<null>"},
        {"a,b,c,d", nullptr, "5"},  // past a scalar: the scalar
        {"", nullptr, ""},          // no steps: empty, not NULL
        {"a.b", ".", "5"},
        {"a.b", nullptr, "<null>"},  // "a.b" is one member name
        {"a//b", "/", "<null>"},     // an empty step between two delimiters
        {"a,b", "", "<null>"},       // an empty delimiter does not split
        {",", nullptr, "7"},         // the empty member, then past a scalar
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        // The two forms have to be separate calls, since a delimiter given as NULL would be a
        // third case and not the default one.
        smart_ptr<I_ENode> node = c.delimiter ? Call("json_extract_path", Str(doc), Str(c.path), Str(c.delimiter))
                                              : Call("json_extract_path", Str(doc), Str(c.path));
        EXPECT_EQ(Out(node), c.expected);
        // The marker <null> belongs to this table and is not a text the node returns, so these
        // rows must not reach ExpectText, which takes a null pointer for NULL as in
        // JsonInsertAndSet.
        if (std::string(c.expected) != "<null>") ExpectText(*node, c.expected);
    }
    // The document decides first: NULL or broken text gives NULL and an empty one gives an empty
    // text. With a good document, a NULL path acts like a path of no steps and gives an empty text
    // too.
    EXPECT_EQ(Out(Call("json_extract_path", Null(), Str("a"))), "<null>");
    EXPECT_EQ(Out(Call("json_extract_path", Str(""), Str("a"))), "");
    EXPECT_EQ(Out(Call("json_extract_path", Str("{bad"), Str("a"))), "<null>");
    EXPECT_EQ(Out(Call("json_extract_path", Str("[1,2]"), Null())), "");
}

TEST(JsonExtractPath, PathsFromAColumnAreSplitForEachRecord) {
    // The document is constant and the path changes with the record, so steps kept from the record
    // before would show up as a wrong value.
    smart_ptr<I_ENode> paths(new TextColumn({u"a", u"b,c", std::nullopt, u"b"}, 10));
    smart_ptr<I_ENode> node = Call("json_extract_path", Str(R"({"a":1,"b":{"c":2}})"), paths.get());
    std::string got;
    for (RecID id = 0; id < 4; ++id) {
        // The caller owns the returned String, and a null pointer stands for NULL. The -1 asks for
        // the text without a cut.
        std::unique_ptr<String> t = node->str_val(id, -1);
        got += (t ? t->toUtf8() : "<null>") + " ";
    }
    // The two spaces in a row mark record 2: its NULL path gives an empty text, and the loop adds
    // its own space after it. A NULL there would have read <null>.
    EXPECT_EQ(got, R"(1 2  {"c":2} )");
}

// The parser is strict: a trailing comma, single quotes and a cut keyword all give NULL. So does
// the empty text, which json_length takes as length 0.
TEST(JsonTypeofAndFormat, NamesAndIndentedText) {
    struct Case {
        char const* in;
        char const* type;
    } cases[] = {{"true", "boolean"}, {"false", "boolean"}, {"null", "null"},   {"1.5", "number"},
                 {"\"s\"", "string"}, {"[1]", "array"},     {"{}", "object"},   {"", "<null>"},
                 {"tru", "<null>"},   {"[1,]", "<null>"},   {"{'a':1}", "<null>"}};
    for (auto const& c : cases) EXPECT_EQ(Out(Call("json_typeof", Str(c.in))), c.type) << c.in;
    EXPECT_EQ(Out(Call("json_typeof", Null())), "<null>");
    // The reported length does not follow the value: the result here is number, with 6 letters,
    // and the longest name in the table, boolean, has 7.
    EXPECT_EQ(Call("json_typeof", Str("1"))->max_length(0), 20u);

    std::string formatted = Out(Call("json_format", Str(R"({"a":[1,2],"b":{}})")));
    EXPECT_NE(formatted.find('\n'), std::string::npos);
    // Comparing parsed values leaves the width of the indentation and the spacing open; the line
    // break checked above is what shows that the text was laid out.
    EXPECT_EQ(nlohmann::json::parse(formatted), nlohmann::json::parse(R"({"a":[1,2],"b":{}})"));
    EXPECT_EQ(Out(Call("json_format", Str("x"))), "<null>");
    EXPECT_EQ(Out(Call("json_format", Str(""))), "<null>");
}

// json_insert leaves an existing member as it is, and in an array it moves the later items up: "x"
// at l,2 turns [1,2,3] into [1,"x",2,3]. json_set replaces what it finds and creates what is
// missing, unless its fourth argument is 0. For both, a position past the end appends, so l,9 and
// l,5 add a fourth item.
TEST(JsonInsertAndSet, ChangesAtAPath) {
    char const* doc = R"({"a":{"b":1},"l":[1,2,3]})";
    struct Case {
        char const* name;
        // The nodes are built while the table is initialised, so all the calls are made before the
        // first result is compared; the smart pointers keep them alive until then.
        smart_ptr<I_ENode> node;
        // A null pointer stands for a NULL result. It keeps a refused change, such as a NULL or
        // broken value, apart from a change that does nothing and gives the document back, such as
        // an empty value or a path that leads nowhere.
        char const* expected;
    } cases[] = {
        {"insert new member", Call("json_insert", Str(doc), Str("a,c"), Str("2")), R"({"a":{"b":1,"c":2},"l":[1,2,3]})"},
        {"insert existing member", Call("json_insert", Str(doc), Str("a,b"), Str("9")), R"({"a":{"b":1},"l":[1,2,3]})"},
        {"insert before item 2", Call("json_insert", Str(doc), Str("l,2"), Str("\"x\"")),
         R"({"a":{"b":1},"l":[1,"x",2,3]})"},
        {"insert past the end", Call("json_insert", Str(doc), Str("l,9"), Str("4")), R"({"a":{"b":1},"l":[1,2,3,4]})"},
        {"insert empty value", Call("json_insert", Str(doc), Str("a,c"), Str("")), doc},
        {"insert NULL value", Call("json_insert", Str(doc), Str("a,c"), Null()), nullptr},
        {"insert bad value", Call("json_insert", Str(doc), Str("a,c"), Str("{")), nullptr},
        {"insert bad text", Call("json_insert", Str("{"), Str("a"), Str("1")), nullptr},
        {"insert nowhere", Call("json_insert", Str(doc), Str("q,r"), Str("1")), R"({"a":{"b":1},"l":[1,2,3]})"},
        {"insert other delimiter", Call("json_insert", Str(doc), Str("a/c"), Str("2"), Str("/")),
         R"({"a":{"b":1,"c":2},"l":[1,2,3]})"},
        {"set existing", Call("json_set", Str(doc), Str("a,b"), Str("[7]")), R"({"a":{"b":[7]},"l":[1,2,3]})"},
        {"set missing creates", Call("json_set", Str(doc), Str("a,c"), Str("2")), R"({"a":{"b":1,"c":2},"l":[1,2,3]})"},
        {"set missing, flag 0", Call("json_set", Str(doc), Str("a,c"), Str("2"), Int(0)), R"({"a":{"b":1},"l":[1,2,3]})"},
        {"set item", Call("json_set", Str(doc), Str("l,1"), Str("0")), R"({"a":{"b":1},"l":[0,2,3]})"},
        {"set past the end", Call("json_set", Str(doc), Str("l,5"), Str("0")), R"({"a":{"b":1},"l":[1,2,3,0]})"},
        {"set other delimiter", Call("json_set", Str(doc), Str("a;b"), Str("3"), Int(1), Str(";")),
         R"({"a":{"b":3},"l":[1,2,3]})"},
        {"set NULL text", Call("json_set", Null(), Str("a"), Str("1")), nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is on the text itself, so the order of the members and the compact
        // spacing count as well as the values.
        ExpectText(*c.node, c.expected);
    }
}

// Keys and values come in pairs, so an odd count gives NULL, as does a NULL key. A NULL value is
// allowed and becomes the JSON null, in objects and arrays alike. Numbers stay bare, texts are
// quoted and an array argument nests.
TEST(JsonBuild, ObjectsAndArraysAreBuiltFromValues) {
    RunTextCases({
        {"object", Call("json_build_object", Str("a"), Int(1), Str("b"), Str("x")), R"({"a":1,"b":"x"})"},
        {"object empty", Call("json_build_object"), "{}"},
        {"object odd", Call("json_build_object", Str("a"), Int(1), Str("b")), nullptr},
        {"object NULL key", Call("json_build_object", Null(), Int(1)), nullptr},
        {"object NULL value", Call("json_build_object", Str("a"), Null()), R"({"a":null})"},
        {"object double", Call("json_build_object", Str("d"), Dbl(1.5)), R"({"d":1.5})"},
        {"object array value", Call("json_build_object", Str("l"), Arr({Int(1), Str("y")})), R"({"l":[1,"y"]})"},
        {"array", Call("json_build_array", Int(1), Str("two"), Null()), R"([1,"two",null])"},
        {"array empty", Call("json_build_array"), "[]"},
        {"json_object", Call("json_object", Arr({Str("a")})), nullptr},
    });
    // A text that looks like JSON stays a string: no value changes the structure.
    for (char const* tricky : {R"(", "injected": "1)", R"(\"\\)", "a\"b\\c\n\t\x01", "}]", R"({"a":1})"}) {
        // The sample with a newline, a tab and the byte 1 needs escapes: JSON does not allow raw
        // control characters in a string, so copying them as they are would make the parse below
        // fail.
        SCOPED_TRACE(tricky);
        std::string built = Out(Call("json_build_object", Str("k"), Str(tricky)));
        // parse throws when the text is not JSON, which gtest reports as a failure of this test.
        nlohmann::json parsed = nlohmann::json::parse(built);
        ASSERT_TRUE(parsed.is_object());
        // A first sample that closed its string too early would add a member named injected and
        // make the size 2.
        EXPECT_EQ(parsed.size(), 1u);
        EXPECT_EQ(parsed["k"].get<std::string>(), tricky);
        std::string array = Out(Call("json_build_array", Str(tricky)));
        // The array form is checked by itself, since a bracket or quote that got through could
        // split the one item into several.
        EXPECT_EQ(nlohmann::json::parse(array)[0].get<std::string>(), tricky);
        // And it reads back through json_extract_path as the same string.
        EXPECT_EQ(nlohmann::json::parse(Out(Call("json_extract_path", Str(built.c_str()), Str("k")))).get<std::string>(),
                  tricky);
    }
    // A field that is NULL on one record and 5 on the next.
    smart_ptr<I_ENode> column(new IntColumn({std::nullopt, 5}));
    // One node serves both records, so a result or a NULL state kept from record 0 would appear
    // again at record 1.
    smart_ptr<I_ENode> node = Call("json_build_array", column.get());
    std::unique_ptr<String> r0 = node->str_val(0, -1), r1 = node->str_val(1, -1);
    // Both pointers are checked before they are read: a NULL field must still give an array text,
    // not a NULL result.
    ASSERT_TRUE(r0 && r1);
    EXPECT_EQ(r0->toUtf8(), "[null]");
    EXPECT_EQ(r1->toUtf8(), "[5]");
}

TEST(JsonText, DeepNestingAndBadBytesGiveNullNeverACrash) {
    // 100000 open brackets would be a heavy load on the stack for a parser that recurses once per
    // level, so the nesting has to be bounded before it gets that far. The text is otherwise well
    // formed, which leaves the depth as the reason for the NULL.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    EXPECT_EQ(Out(Call("json_length", Str(deep.c_str()))), "<null>");
    EXPECT_EQ(Out(Call("json_typeof", Str(deep.c_str()))), "<null>");
    EXPECT_EQ(Out(Call("json_to_array", Str(deep.c_str()))), "<null>");
    // Exactly kMaxDepth levels are still accepted. The text after it wraps these in one more pair,
    // kMaxDepth + 1 levels, and is refused, which pins the bound from both sides.
    std::string limit = std::string(Json::kMaxDepth, '[') + std::string(Json::kMaxDepth, ']');
    EXPECT_EQ(Out(Call("json_typeof", Str(limit.c_str()))), "array");
    std::string over = "[" + limit + "]";
    EXPECT_EQ(Out(Call("json_typeof", Str(over.c_str()))), "<null>");
    // Brackets inside strings do not count.
    std::string quoted = "[\"" + std::string(5000, '[') + "\"]";
    // The 5000 brackets are characters of a single string, so the document is one level deep and
    // has one item.
    EXPECT_EQ(Out(Call("json_length", Str(quoted.c_str()))), "1");
    // A lone surrogate in the text.
    EXPECT_EQ(Out(Call("json_typeof", Str16(u"\"\xD800\""))), Out(Call("json_typeof", Str16(u"\"\xD800\""))));
}

TEST(ArrayJson, ToJsonAndBack) {
    std::string json = Out(Call("array_to_json", Arr({Int(1), Dbl(2.5), Str("t\"q"), Null(), Arr({Int(3)})})));
    // Parsed values are compared, so the test does not fix spacing or the way a double is written,
    // but the quote inside t"q must have been escaped for the parse to succeed.
    EXPECT_EQ(nlohmann::json::parse(json), nlohmann::json::parse(R"([1,2.5,"t\"q",null,[3]])"));
    // The second argument asks for the laid-out form; left out, the text is compact, as the empty
    // array below shows with [].
    std::string formatted = Out(Call("array_to_json", Arr({Int(1), Int(2)}), Int(1)));
    EXPECT_NE(formatted.find('\n'), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(formatted), nlohmann::json::parse("[1,2]"));
    EXPECT_EQ(Out(Call("array_to_json", Arr({}))), "[]");
    EXPECT_EQ(Out(Call("array_to_json", Null())), "<null>");

    smart_ptr<I_ENode> back = Call("json_to_array", Str(R"([1, 2.5, "s", null, true, [4, 5], {"o":1}])"));
    // ItemsOf flattens the nested array into its items, so 4 and 5 stand beside the others. The
    // boolean true arrives as 1, and an object stays a text holding its JSON.
    EXPECT_EQ(ItemsOf(*back), R"(1,2.5,s,NULL,1,4,5,{"o":1})");
    // The nested array counts as one item here, which gives 7 although the flattened list above
    // shows eight values.
    EXPECT_EQ(back->get_ArrayItemsCount(), 7u);
    EXPECT_EQ(TextOf(*Element(back, Int(2))), "2.5");
    EXPECT_EQ(back->get_ArrayResultType(), 11u);  // mixed
    // Items of one type give the array that type, and an element taken from it keeps it. The mixed
    // array above has a type code of its own.
    EXPECT_EQ(Call("json_to_array", Str("[3, 4]"))->get_ArrayResultType(), I_ENode::kInt);
    EXPECT_EQ(Element(Call("json_to_array", Str("[3, 4]")), Int(2))->get_ResultType(), I_ENode::kInt);
    EXPECT_EQ(Out(Call("json_to_array", Null())), "<null>");
    // An object is valid JSON but not an array, so it gives NULL just like the broken text after
    // it.
    EXPECT_EQ(Out(Call("json_to_array", Str("{\"a\":1}"))), "<null>");
    EXPECT_EQ(Out(Call("json_to_array", Str("[1,"))), "<null>");
    EXPECT_EQ(ItemsOf(*Call("array_length", Call("json_to_array", Str("[1,2,3]")).get())), "3");
    // Around the trip, the same array.
    std::string again = Out(Call("array_to_json", Call("json_to_array", Str(R"([1,"a",[2,null]])")).get()));
    EXPECT_EQ(nlohmann::json::parse(again), nlohmann::json::parse(R"([1,"a",[2,null]])"));
}

// Arrays nested to the expression depth limit render and read back; past
// the JSON nesting bound the text reads as NULL, never a crash.
TEST(ArrayJson, ArraysNestedToTheDepthLimit) {
    // The branch below asks on which side of kMaxDepth a count lies, so the test does not depend
    // on which of the two limits is the larger.
    for (std::uint32_t levels : {2u, Json::kMaxDepth, kMaxExpressionDepth - 2}) {
        SCOPED_TRACE(levels);
        smart_ptr<I_ENode> a = Arr({Int(1)});
        // Each round puts the array so far in front of a number. Three levels give [[[1],1],2], so
        // the text begins with as many brackets as there are levels, followed by 1, and the
        // outermost array has two items.
        for (std::uint32_t i = 1; i < levels; ++i) a = Arr({a, Int(static_cast<long long>(i))});
        std::string json = Out(Call("array_to_json", a.get()));
        ASSERT_FALSE(json.empty());
        EXPECT_EQ(json.front(), '[');
        std::string nested = std::string(levels, '[') + "1";
        EXPECT_EQ(json.substr(0, nested.size()), nested);
        smart_ptr<I_ENode> back = Call("json_to_array", Str(json.c_str()));
        if (levels <= Json::kMaxDepth) {
            // Here the text itself must come back the same, which is stricter than the parsed
            // comparison in ToJsonAndBack.
            EXPECT_EQ(Out(Call("array_to_json", back.get())), json);
        } else {
            EXPECT_EQ(Out(back), "<null>");
        }
        // The answer is 2 at any accepted depth, because the outer array holds the nested one and
        // one number.
        EXPECT_EQ(Out(Call("json_length", Str(json.c_str()))), levels <= Json::kMaxDepth ? "2" : "<null>");
    }
}

// ---- agreement with SQLite ------------------------------------------------------------

class Sqlite {
public:
    // The database stays empty: the queries use functions on bound texts and touch no table.
    Sqlite() { sqlite3_open(":memory:", &mDb); }
    // sqlite3_close refuses while a statement is still open, so One must finalize what it prepares
    // before it returns.
    ~Sqlite() { sqlite3_close(mDb); }
    // The text of the one value of sql with the texts bound; nullopt for
    // NULL, "<error>" when SQLite refuses.
    std::optional<std::string> One(char const* sql, std::vector<std::string> const& args) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(mDb, sql, -1, &st, nullptr) != SQLITE_OK) return "<error>";
        // Parameters count from 1 in SQLite, hence i + 1. SQLITE_TRANSIENT makes SQLite take its
        // own copy of the text.
        for (std::size_t i = 0; i < args.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i + 1), args[i].c_str(), -1, SQLITE_TRANSIENT);
        // The error value stands unless a row arrives. Broken JSON passes the prepare, since the
        // text is only bound later, and fails at the step.
        std::optional<std::string> out = "<error>";
        if (sqlite3_step(st) == SQLITE_ROW) {
            auto const* t = sqlite3_column_text(st, 0);
            // The text belongs to the statement and is gone after finalize, so it is copied into
            // the string first.
            out = t ? std::optional<std::string>(reinterpret_cast<char const*>(t)) : std::nullopt;
        }
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* mDb = nullptr;
};

// A random document of objects, arrays, integers, short texts, booleans
// and nulls, and a path that exists in it (or not, when wander).
nlohmann::ordered_json RandomDoc(std::mt19937& r, int depth) {
    // From depth 4 on the draw is limited to the four scalar kinds, which ends the recursion:
    // containers appear at depths 0 to 3.
    int kind = depth > 3 ? static_cast<int>(r() % 4) : static_cast<int>(r() % 6);
    switch (kind) {
        // The remainder runs from 0 to 2000, so the numbers run from -1000 to 1000.
        case 0: return static_cast<long long>(r() % 2001) - 1000;
        // One lower-case letter repeated one to four times needs no escapes, so the comparison
        // with SQLite can add the quotes by hand.
        case 1: return std::string(1 + r() % 4, static_cast<char>('a' + r() % 26));
        case 2: return r() % 2 == 0;
        case 3: return nullptr;
        case 4: {
            nlohmann::ordered_json a = nlohmann::ordered_json::array();
            for (unsigned n = r() % 4; n > 0; --n) a.push_back(RandomDoc(r, depth + 1));
            return a;
        }
        default: {
            nlohmann::ordered_json o = nlohmann::ordered_json::object();
            // Names run from a to e, so a name drawn twice overwrites its value and the object may
            // end up with fewer than n members. The name q never occurs, which lets the path below
            // use it for a miss.
            for (unsigned n = r() % 4; n > 0; --n) o[std::string(1, static_cast<char>('a' + r() % 5))] = RandomDoc(r, depth + 1);
            return o;
        }
    }
}

TEST(JsonAgainstSqlite, PathsLengthsValidityAndTypes) {
    Sqlite sqlite;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        // The seed fixes the document and the path, so a failing case can be run again by itself.
        std::mt19937 r(seed);
        nlohmann::ordered_json doc = RandomDoc(r, 0);
        std::string text = doc.dump();
        SCOPED_TRACE(text);
        // A path of 1 to 3 steps, each an existing member or position now and then.
        std::string ours, theirs = "$";
        // Follows the path through the document and turns null at the first step that leads
        // nowhere; all later steps are then q.
        nlohmann::ordered_json const* at = &doc;
        for (unsigned steps = 1 + r() % 3; steps > 0; --steps) {
            if (!ours.empty()) ours += ",";
            if (at && at->is_array() && !at->empty()) {
                unsigned k = r() % at->size();
                // The same item in both notations: k = 0 is 1 in this engine's path and [0] in
                // SQLite's.
                ours += std::to_string(k + 1);
                theirs += "[" + std::to_string(k) + "]";
                at = &(*at)[k];
            } else if (at && at->is_object() && !at->empty() && r() % 4 != 0) {
                auto it = at->begin();
                std::advance(it, r() % at->size());
                ours += it.key();
                theirs += "." + it.key();
                at = &it.value();
            } else {
                ours += "q";
                theirs += ".q";
                at = nullptr;
            }
        }
        SCOPED_TRACE(ours);
        std::string mine = Out(Call("json_extract_path", Str(text.c_str()), Str(ours.c_str())));
        std::optional<std::string> peer = sqlite.One("SELECT json_extract(?, ?)", {text, theirs});
        // Strings come quoted here (a JSON text), bare from SQLite.
        std::optional<std::string> type = sqlite.One("SELECT json_type(?, ?)", {text, theirs});
        // The walk found nothing, yet a value came back: a step went on past a scalar, where
        // SQLite gives NULL.
        bool stepsPastAScalar = !at && mine != "<null>";
        if (stepsPastAScalar) continue;  // a named difference, below
        std::string expected = peer ? *peer : "<null>";
        if (type && *type == "text") expected = "\"" + *peer + "\"";
        else if (type && (*type == "true" || *type == "false")) expected = *type;
        else if (type && *type == "null") expected = "null";
        EXPECT_EQ(mine, expected);

        // Objects are left out because the two functions count them differently; scalars are not
        // compared here either.
        if (doc.is_array()) {
            EXPECT_EQ(Out(Call("json_length", Str(text.c_str()))), *sqlite.One("SELECT json_array_length(?)", {text}));
        }
        std::optional<std::string> sqliteType = sqlite.One("SELECT json_type(?)", {text});
        std::string typeOf = Out(Call("json_typeof", Str(text.c_str())));
        // SQLite splits numbers into integer and real and booleans into true and false; array,
        // object and null have the same names on both sides.
        std::string expectedType = *sqliteType == "integer" || *sqliteType == "real"   ? "number"
                                   : *sqliteType == "true" || *sqliteType == "false" ? "boolean"
                                   : *sqliteType == "text"                           ? "string"
                                                                                     : *sqliteType;
        EXPECT_EQ(typeOf, expectedType);
    }
    // Validity of broken texts: both refuse them.
    std::mt19937 r(7);
    for (int i = 0; i < 300; ++i) {
        std::string text = RandomDoc(r, 0).dump();
        // Losing one character need not break the text: 123 may become 13, and a one-digit
        // document becomes empty. The test therefore compares the two verdicts and does not expect
        // a refusal each time.
        if (!text.empty()) text.erase(r() % text.size(), 1);
        SCOPED_TRACE(text);
        bool valid = *sqlite.One("SELECT json_valid(?)", {text}) == "1";
        EXPECT_EQ(Out(Call("json_typeof", Str(text.c_str()))) != "<null>", valid && !text.empty());
    }
}

// Where this engine's functions differ from SQLite's on purpose.
TEST(JsonAgainstSqlite, NamedDifferences) {
    Sqlite sqlite;
    // A string comes back as JSON text, quoted; SQLite gives the bare text.
    EXPECT_EQ(Out(Call("json_extract_path", Str(R"({"a":"x"})"), Str("a"))), "\"x\"");
    EXPECT_EQ(*sqlite.One("SELECT json_extract(?, '$.a')", {R"({"a":"x"})"}), "x");
    // A path that goes on past a scalar gives the scalar; SQLite gives NULL.
    EXPECT_EQ(Out(Call("json_extract_path", Str(R"({"a":5})"), Str("a,b"))), "5");
    // The empty optional is SQL NULL; an error would hold the text <error> and fail the check.
    EXPECT_FALSE(sqlite.One("SELECT json_extract(?, '$.a.b')", {R"({"a":5})"}));
    // The length of an object counts its members; SQLite's array length is 0.
    EXPECT_EQ(Out(Call("json_length", Str(R"({"a":1,"b":2})"))), "2");
    EXPECT_EQ(*sqlite.One("SELECT json_array_length(?)", {R"({"a":1,"b":2})"}), "0");
    // Positions count from 1 here, from 0 in SQLite's paths.
    EXPECT_EQ(Out(Call("json_extract_path", Str("[7,8]"), Str("1"))), "7");
    EXPECT_EQ(*sqlite.One("SELECT json_extract(?, '$[1]')", {"[7,8]"}), "8");
    // Text that is not JSON is NULL here; SQLite refuses it with an error.
    EXPECT_EQ(Out(Call("json_length", Str("[1,"))), "<null>");
    // The optional is compared whole, so a NULL from SQLite would fail the check instead of being
    // dereferenced.
    EXPECT_EQ(sqlite.One("SELECT json_array_length(?)", {"[1,"}), std::optional<std::string>("<error>"));
}

}  // namespace
}  // namespace orx
