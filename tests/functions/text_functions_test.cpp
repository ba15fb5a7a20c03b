// Lengths, sizes and hashes; string search, spans, the normalization test
// and list counts; the record and database functions.
#include <gtest/gtest.h>

#include <unicode/ucol.h>

#include "expressions/field_nodes/enode_field_desc.h"
#include "functions/function_test.h"
#include "functions/icu_entry_points.h"
#include "functions/lengths/length_functions.h"
#include "functions/string_search/string_search.h"
#include "kernel/text/collator_icu.h"
#include "schema/client_key_scope.h"
#include "zshared/codecs/murmur_hash.h"

namespace orx {
namespace {

using test::FunctionTest;
using test::Probe;
using test::TextOf;

class TextFunctions : public FunctionTest {};

TEST_F(TextFunctions, Lengths) {
    struct Case {
        // LENGTH counts the UTF-16 units of the value's text form, sign and point included: -7
        // gives 2, 1.5 gives 3. BINARY_LENGTH counts bytes of the value itself: 8 for an integer
        // of any size, 2 for each unit of a text, so "abc" gives 6.
        char const* function;
        smart_ptr<I_ENode> arg;
        char const* expected;
    } const cases[] = {
        {"length", S("abc"), "3"},
        {"length", S(""), "0"},
        {"length", I(12345), "5"},
        {"length", I(-7), "2"},
        {"length", D(1.5), "3"},
        {"length", S("a\xF0\x9F\x98\x80" "b"), "4"},  // a character outside the basic plane counts 2
        {"length", S("\xC3\xA9t\xC3\xA9"), "3"},
        {"length", Null(), "<null>"},
        {"length", Date("2021-01-02"), "10"},
        {"binary_length", I(5), "8"},
        {"binary_length", DT("2021-01-02 00:00:00"), "8"},
        {"binary_length", Date("2021-01-02"), "4"},
        {"binary_length", Time("10:00:00"), "4"},
        {"binary_length", D(1.5), "8"},
        {"binary_length", S("abc"), "6"},
        {"binary_length", S(""), "0"},
        {"binary_length", Null(), "<null>"},
        {"value_size", S("abc"), "<null>"},  // not a field
        {"value_size", I(1), "<null>"},
        {"murmurhash", Null(), "<null>"},
    };
    for (auto const& c : cases) EXPECT_EQ(Eval(c.function, {c.arg}), c.expected) << c.function;

    // A text of unbounded length is measured without a buffer of its maximum.
    smart_ptr<Probe> huge(new Probe(I_ENode::kString));
    huge->text = String("hello");
    huge->perRecord = true;
    // The largest 32-bit length: a buffer made for it would take about 8 GB of UTF-16, while the
    // text itself has five units.
    huge->length = 0xFFFFFFFFu;
    EXPECT_EQ(Call("length", {smart_ptr<I_ENode>(huge.get())})->llong_val(0), 5);

    // Octets are counted in UTF-8: 1 for "a", 2 for the accented letter and 4 for the emoji make
    // 7. The same text has four UTF-16 units, which would be 8 bytes.
    ENode_Func_OctetLength octets(S("a\xC3\xA9\xF0\x9F\x98\x80"));
    EXPECT_EQ(octets.llong_val(0), 7);
    // Bits follow the UTF-8 size as well: two bytes times 8 is 16, where UTF-16 would give 32.
    ENode_Func_BitLength bits(S("ab"));
    EXPECT_EQ(bits.llong_val(0), 16);
    EXPECT_EQ(bits.get_Family(), 2u);
    ENode_Func_Length charLength(S("xyz"));
    EXPECT_EQ(charLength.long_val(0), 3);
    EXPECT_STREQ(charLength.get_NodeName(), "Char_Length");
    ENode_Func_OctetLength nullOctets(Null());
    // Called only for its effect on the null flag, which is set by evaluating.
    nullOctets.llong_val(0);
    EXPECT_TRUE(nullOctets.is_null());
    EXPECT_TRUE(Call("value_size", {S("a")})->is_volatile());
}

TEST_F(TextFunctions, MurmurHashIsStable) {
    smart_ptr<ENode_Func> hash = Call("murmurhash", {S("hello")});
    EXPECT_EQ(hash->llong_val(0), 0x248bfa47LL);  // the same on every record and in every run
    EXPECT_EQ(hash->llong_val(7), 0x248bfa47LL);
    EXPECT_GT(hash->llong_val(0), 0);             // zero-extended
    // The 32-bit reading returns the same bits; the cast compares them without regard to sign.
    EXPECT_EQ(static_cast<std::uint32_t>(hash->long_val(0)), 0x248bfa47u);
    EXPECT_EQ(hash->CloneORX()->llong_val(0), 0x248bfa47LL);
    // An empty text has a hash, 0, and so differs from NULL, which gives NULL.
    EXPECT_EQ(Call("murmurhash", {S("")})->llong_val(0), 0);
    // Texts that differ only after their first units hash apart.
    EXPECT_NE(Call("murmurhash", {S("\xC3\xA9" "a")})->llong_val(0), Call("murmurhash", {S("\xC3\xA9" "b")})->llong_val(0));
    // A number is hashed through its decimal text, here the two bytes "42", one byte for each
    // character, and not through its 8-byte value.
    EXPECT_EQ(Call("murmurhash", {I(42)})->llong_val(0), static_cast<long long>(MurmurHash3_32("42", 2)));
}

TEST_F(TextFunctions, Locate) {
    struct Case {
        // The text sought comes first, the text searched second, then an optional start. Positions
        // count from 1 in the whole text, also with a start: "b" in "abcb" from 3 is 4. A start of
        // 0 works like 1, a negative one finds nothing, and an empty text is found at the start
        // itself unless that lies past the end.
        std::vector<smart_ptr<I_ENode>> args;
        char const* expected;
    };
    std::vector<Case> const cases = {
        {{S("b"), S("abcb")}, "2"},
        {{S("b"), S("abcb"), I(3)}, "4"},
        {{S("b"), S("abcb"), I(4)}, "4"},
        {{S("b"), S("abcb"), I(5)}, "0"},
        {{S("x"), S("abc")}, "0"},
        {{S("b"), S("abcb"), I(0)}, "2"},
        {{S("b"), S("abcb"), I(1)}, "2"},
        {{S("b"), S("abc"), I(-1)}, "0"},
        {{S("abcd"), S("abc")}, "0"},
        {{S("abc"), S("abc")}, "1"},
        {{S(""), S("abc")}, "1"},
        {{S(""), S("abc"), I(3)}, "3"},
        {{S(""), S(""), I(0)}, "1"},
        {{S(""), S("abc"), I(5)}, "0"},
        {{S("B"), S("abc")}, "0"},  // exact without a collator
        {{S("\xF0\x9F\x98\x80"), S("a\xF0\x9F\x98\x80")}, "2"},
        {{Null(), S("abc")}, "<null>"},
        {{S("a"), Null()}, "<null>"},
        {{S("a"), S("abc"), Null()}, "<null>"},
        {{I(3), I(12345)}, "3"},
    };
    for (auto const& c : cases) {
        // The number of arguments varies by case, so the list is filled at run time and the
        // function made by name, then preprocessed before it is evaluated.
        smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
        for (auto const& a : c.args) list->AddItem(a);
        smart_ptr<ENode_Func> f = make_func("locate", list, Ex());
        f->Preprocess(env.get());
        EXPECT_EQ(TextOf(*f), c.expected) << TextOf(*c.args[0]) << " in " << TextOf(*c.args[1]);
    }
    ENode_Func_Locate position(S("c"), S("abc"));
    EXPECT_EQ(position.long_val(0), 3);
    EXPECT_EQ(position.get_FuncType(), 3u);
    EXPECT_EQ(position.get_Family(), 11u);
}

TEST_F(TextFunctions, LocateUnderACaseInsensitiveCollator) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* icu = ucol_open("en_US", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    // Primary strength compares base letters only, which drops both case and accents. That is why
    // "e" is found in the accented letter at 4 and not in the plain one at 6.
    ucol_setStrength(icu, UCOL_PRIMARY);
    Collator_ICU collator(icu);
    env->put_Collator(&collator);
    EXPECT_EQ(Eval("locate", {S("B"), S("abc")}), "2");
    EXPECT_EQ(Eval("locate", {S("e"), S("caf\xC3\xA9 e")}), "4");  // accents ignored too
    // The start still applies under a collator: the "b" at 2 would match, but the search begins at
    // 3 and finds the "B" at 4.
    EXPECT_EQ(Eval("locate", {S("B"), S("abcB"), I(3)}), "4");
    EXPECT_EQ(Eval("locate", {S("x"), S("abc")}), "0");
    smart_ptr<ENode_Func> f = Call("locate", {S("C"), S("abc")});
    smart_ptr<I_ENode> copy = f->CloneORX();
    // The original is released before the copy is used, so the copy must not lean on it;
    // preprocessing with the same environment gives it the collator again.
    f = nullptr;
    copy->Preprocess(env.get());
    EXPECT_EQ(copy->long_val(0), 3);
    // The environment belongs to the fixture while the collator is a local of this test, so the
    // pointer is taken back before the collator goes away.
    env->put_Collator(nullptr);
}

TEST_F(TextFunctions, SpansAndNormalization) {
    struct Case {
        // STRSPN counts the leading units found in the set, STRCSPN those before the first one
        // found in it. With an empty set the first gives 0 and the second the whole length.
        // Numbers are read as text: 11223 against "12" gives 4.
        char const* function;
        smart_ptr<I_ENode> a, b;
        char const* expected;
    } const cases[] = {
        {"strspn", S("aabbc"), S("ab"), "4"},
        {"strcspn", S("aabbc"), S("c"), "4"},
        {"strspn", S("abc"), S(""), "0"},
        {"strcspn", S("abc"), S(""), "3"},
        {"strspn", S(""), S("ab"), "0"},
        {"strspn", Null(), S("ab"), "<null>"},
        {"strcspn", S("ab"), Null(), "<null>"},
        {"strspn", I(11223), S("12"), "4"},
    };
    for (auto const& c : cases) EXPECT_EQ(Eval(c.function, {c.a, c.b}), c.expected) << c.function;
    EXPECT_EQ(Eval("isnormalized", {S("caf\xC3\xA9")}), "1");   // precomposed é
    EXPECT_EQ(Eval("isnormalized", {S("cafe\xCC\x81")}), "0");  // e and a combining acute
    EXPECT_EQ(Eval("isnormalized", {S("")}), "1");
    EXPECT_EQ(Eval("isnormalized", {Null()}), "<null>");
}

// A lookup that hides one entry point and finds the rest as usual, which leaves the function under
// test only its older way.
void* OlderNormalizationOnly(char const* name) {
    if (std::string(name) == "unorm2_isNormalized") return nullptr;
    // The hook is removed during the inner call, because FindIcuFunction would otherwise come back
    // here without end; it is set again afterwards so that later names pass through it too.
    SetIcuLookup(nullptr);
    void* found = FindIcuFunction(name);
    SetIcuLookup(&OlderNormalizationOnly);
    return found;
}

void* NoIcu(char const*) { return nullptr; }

TEST_F(TextFunctions, NormalizationTestFallsBackAndFailsCleanly) {
    // With the newer entry point hidden, both answers must stay the same as in the test above.
    SetIcuLookup(&OlderNormalizationOnly);
    EXPECT_EQ(Eval("isnormalized", {S("cafe\xCC\x81")}), "0");
    EXPECT_EQ(Eval("isnormalized", {S("caf\xC3\xA9")}), "1");
    // The evaluations just before succeeded, so the error shows that a changed lookup takes effect
    // at once and that functions found earlier are not kept past it.
    SetIcuLookup(&NoIcu);
    EXPECT_EQ(Eval("isnormalized", {S("a")}),
              "error 0xA000 Your version of OS X contains ICU library that doesn't support IsNormalized().");
    // The lookup outlives the test, so it is put back to the default for the tests that follow.
    SetIcuLookup(nullptr);
}

TEST_F(TextFunctions, ListItemCount) {
    struct Case {
        // The count is the number of delimiters found plus one, so an empty text is one item and
        // "a,,b" has three. Delimiters are matched from the left without overlap: "a:::b" splits
        // at the first two colons into "a" and ":b". A NULL text counts 0 items.
        std::vector<smart_ptr<I_ENode>> args;
        char const* expected;
    };
    std::vector<Case> const cases = {
        {{S("a,b,c")}, "3"},
        {{S("a;b"), S(";")}, "2"},
        {{S("")}, "1"},
        {{S("a,,b")}, "3"},
        {{S("a::b"), S("::")}, "2"},
        {{S("a:::b"), S("::")}, "2"},
        {{S("abc"), S("")}, "1"},   // an empty delimiter splits nothing (and ends)
        {{S("a,b"), Null()}, "2"},  // a NULL delimiter keeps ","
        {{Null()}, "0"},
        {{Null(), S(";")}, "0"},
    };
    for (auto const& c : cases) {
        smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
        for (auto const& a : c.args) list->AddItem(a);
        smart_ptr<ENode_Func> f = make_func("list_itemcount", list, Ex());
        f->Preprocess(env.get());
        EXPECT_EQ(TextOf(*f), c.expected) << TextOf(*c.args[0]);
        EXPECT_EQ(f->get_Family(), 6u);
    }
    // Over a column: counted per record.
    smart_ptr<Probe> column(new Probe(I_ENode::kString));
    column->text = String("x|y|z");
    smart_ptr<ENode_Func> f = Call("list_itemcount", {smart_ptr<I_ENode>(column.get()), S("|")});
    EXPECT_EQ(f->llong_val(0), 3);
    column->text = String("x");
    EXPECT_EQ(f->llong_val(0), 1);
    // A NULL list is an answer of 0 and not NULL, so the flag must be off after this read.
    column->null = true;
    EXPECT_EQ(f->llong_val(0), 0);
    EXPECT_FALSE(f->is_null());
}

// ---- record and database functions --------------------------------------------------

class RecordFunctions : public FunctionTest {};

TEST_F(RecordFunctions, LastRecIdsAndTheirErrors) {
    smart_ptr<I_TableEx> t = db->CreateTable(String("t"));
    smart_ptr<I_TableEx> u = db->CreateTable(String("u"));
    ASSERT_TRUE(t && u);
    AddField(t.get(), "a", kTypeLong);
    AddField(u.get(), "a", kTypeLong);
    // Three records in "t" and then one in "u" make the two ids differ, so LAST_RECID has to
    // follow the latest insertion and not the highest id.
    for (int i = 0; i < 3; ++i) {
        Put(t.get(), "a", std::to_string(i));
        t->AddRecord();
    }
    Put(u.get(), "a", "1");
    u->AddRecord();
    EXPECT_EQ(Eval("last_recid_of_table", {S("t")}), "3");
    EXPECT_EQ(Eval("last_recid_of_table", {S("u")}), "1");
    EXPECT_EQ(Eval("last_recid", {}), "1");  // u's record came last
    // The database name is an optional first argument; naming the current database must give the
    // same answers as leaving it out.
    std::string name = db->get_Name().toUtf8();
    EXPECT_EQ(Eval("last_recid", {S(name.c_str())}), "1");
    EXPECT_EQ(Eval("last_recid_of_table", {S(name.c_str()), S("t")}), "3");
    EXPECT_EQ(Eval("last_recid", {S("nodb")}), "error 0x51504 nodb");
    // A NULL name raises the same error as an unknown one, with the word NULL in place of the
    // name.
    EXPECT_EQ(Eval("last_recid", {Null()}), "error 0x51504 NULL");
    EXPECT_EQ(Eval("last_recid_of_table", {S("nodb"), S("t")}), "error 0x51504 nodb");
    EXPECT_EQ(Eval("last_recid_of_table", {S("notable")}), "error 0x70503 notable");
    EXPECT_EQ(Eval("last_recid_of_table", {Null()}), "error 0x70503 NULL");
    EXPECT_TRUE(Call("last_recid")->is_volatile());
    EXPECT_EQ(Call("last_recid")->get_Family(), 10u);

    // A table name from a column names each record's own table.
    smart_ptr<Probe> column(new Probe(I_ENode::kString));
    column->text = String("t");
    smart_ptr<ENode_Func> f = Call("last_recid_of_table", {smart_ptr<I_ENode>(column.get())});
    EXPECT_EQ(f->llong_val(1), 3);
    column->text = String("u");
    EXPECT_EQ(f->llong_val(2), 1);
    // The name is looked up at each evaluation, so an unknown table fails only when the record
    // that names it is read.
    column->text = String("gone");
    EXPECT_EQ(test::ThrownBy([&] { f->llong_val(3); }).code, 0x70503u);
}

TEST_F(RecordFunctions, ValueTypeGivesTheTypeCodeOfTheFieldRead) {
    smart_ptr<I_TableEx> t = db->CreateTable(String("typed"));
    AddField(t.get(), "n", kTypeLong);
    AddField(t.get(), "d", kTypeDouble);
    // Only "n" gets a value; "d" must still answer its type code and not NULL, since the code
    // belongs to the field and not to what the record holds.
    Put(t.get(), "n", "5");
    t->AddRecord();
    for (auto [name, code] : {std::pair{"n", kTypeLong}, std::pair{"d", kTypeDouble}}) {
        smart_ptr<I_ENode> field(ENode_Field::Factory(nullptr, t->get_Field(String(name)), kTriggerRefNone));
        smart_ptr<ENode_Func> f = Call("value_type", {field});
        EXPECT_EQ(f->llong_val(1), static_cast<long long>(code)) << name;
        EXPECT_FALSE(f->is_null());
    }
    // No field under a constant or an expression.
    EXPECT_EQ(Eval("value_type", {I(3)}), "<null>");
    EXPECT_EQ(Eval("value_type", {smart_ptr<I_ENode>(Call("abs", {I(3)}).get())}), "<null>");
    EXPECT_EQ(Eval("value_type"), "error 0x9050C value_type 1");
    EXPECT_TRUE(Call("value_type", {I(3)})->is_immutable());
}

TEST_F(RecordFunctions, CurrentUserAndDiagnose) {
    EXPECT_EQ(Eval("current_user_id"), "<null>");
    {
        // The client key is set for this block alone; outside it no user is known, and the
        // function gives NULL as checked just above.
        test::ClientKeyScope client(4242);
        EXPECT_EQ(Eval("current_user_id"), "4242");
    }
    EXPECT_TRUE(Call("current_user_id")->is_stable());
    EXPECT_EQ(Eval("diagnose_db"), "1");
    EXPECT_EQ(Eval("diagnose_db", {S(db->get_Name().toUtf8().c_str())}), "1");
    EXPECT_EQ(Eval("diagnose_db", {S("nodb")}), "error 0x51504 nodb");
    EXPECT_EQ(Eval("current_user_id", {I(1)}), "error 0x9050D current_user_id 0");
}

}  // namespace
}  // namespace orx
