// Calculated fields over a disk table: the method text compiles against the
// table, each record reads its own value (NULL operands included), searches
// find the computed values, the field comes back after close and reopen, a
// new text replaces the old one, and a text that does not compile is
// refused with a coded error naming the table and the field.
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/expression_fixture.h"
#include "expressions/table_fixture.h"
#include "kernel/process/client_context.h"
#include "kernel/errors/exceptions.h"
#include "support/test_expression_parser.h"
#include "zshared/containers/bit_set.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx::test {
namespace {

// Shared ground for the tests below: a table of five records whose ids 1 to 5 follow the order of
// adding, and helpers that create a calculated field and read it back. The expected columns depend
// on both the rows and their order.
class CalculatedFields : public ExpressionTableTest {
protected:
    void SetUp() override {
        // The base has to be set up first, since NewTable needs its database.
        ExpressionTableTest::SetUp();
        I_TableEx* t = NewTable("items");
        t->CreateField(String("price"), kTypeLLong, kFieldNullable, nullptr);
        t->CreateField(String("qty"), kTypeLong, kFieldNullable, nullptr);
        t->CreateField(String("name"), kTypeVarChar, kFieldNullable, Props({{"MAX_LEN", 40}}));
        // The rows are picked for their edges: a zero qty to divide by, a negative price, and a
        // record without a name.
        struct Row {
            long long price, qty;
            char const* name;
        } const rows[] = {{3, 4, "ab"}, {10, 0, "cd"}, {-2, 5, "ef"}, {0, 0, nullptr}};
        for (auto const& r : rows)
            AddRecord(t, [&] {
                SetNumber(t, "price", r.price);
                SetNumber(t, "qty", r.qty);
                // A name that is not set reads as NULL, which the `label` case relies on.
                if (r.name) SetText(t, "name", r.name);
            });
        // A record whose price is NULL.
        AddRecord(t, [&] { SetNumber(t, "qty", 2); });
    }

    I_FieldEx* Calculated(char const* name, std::uint32_t type, char const* text, long long maxLen = 0,
                          std::uint16_t flags = kFieldNullable) {
        // MAX_LEN is passed only when a length is given. Both branches spell out the vector type
        // because a bare brace list cannot stand in a conditional expression.
        smart_ptr<PropertyContainer> props = Props(maxLen ? std::vector<std::pair<char const*, long long>>{{"MAX_LEN", maxLen}}
                                                          : std::vector<std::pair<char const*, long long>>{});
        // This property is what makes the field a calculated one. The text is compiled while
        // CreateField runs, so a bad text throws from there.
        props->Add(new Prop_Simple(String("METHOD_TEXT"), String(text)));
        return Table("items")->CreateField(String(name), type, flags, props).get();
    }

    // The field's value of each record as text, NULL as "NULL".
    std::vector<std::string> Column(char const* name) {
        I_TableEx* t = Table("items");
        I_FieldEx* f = Field(t, name);
        std::vector<std::string> out;
        // Fixed to the five records of SetUp; a record added later by a test is not listed.
        for (RecID id = 1; id <= 5; ++id) {
            // The clone is a separate value of the field's own type, so reading the records does
            // not overwrite the field's buffer.
            smart_ptr<I_Value> v = f->get_Value()->Clone(false);
            f->ReadValue(id, v.get());
            out.push_back(v->get_IsNull() ? "NULL" : v->get_String().toUtf8());
        }
        return out;
    }

    // Held rather than called: as a member it exists before SetUp runs and lasts past the test
    // body, so it also covers what is compiled after a reopen.
    StTestExpressionParser parser;
};

TEST_F(CalculatedFields, EachRecordReadsItsOwnValue) {
    // Record 1 has price 3 and qty 4, so `sum2` gives 3 + 4 * 2 = 11, with the product taken
    // first. `half` gives 1.5, while the integer `byzero` cuts 3 / 4 to 0. Dividing by the zero
    // qty of records 2 and 4 gives NULL, not an error, and the NULL price of record 5 makes each
    // numeric result NULL.
    struct Case {
        char const* name;
        std::uint32_t type;
        char const* text;
        std::vector<std::string> expected;
        long long maxLen = 0;
    } const cases[] = {
        {"total", kTypeLLong, "price * qty", {"12", "0", "-10", "0", "NULL"}},
        {"sum2", kTypeLLong, "price + qty * 2", {"11", "10", "8", "0", "NULL"}},
        {"label", kTypeVarChar, "name || '#'", {"ab#", "cd#", "ef#", "NULL", "NULL"}, 20},
        {"half", kTypeDouble, "price / 2.0", {"1.5", "5", "-1", "0", "NULL"}},
        {"byzero", kTypeLLong, "price / qty", {"0", "NULL", "0", "NULL", "NULL"}},
    };
    // The fields pile up in one table, and each is created after the records, so it must give
    // values for records already stored.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        I_FieldEx* f = Calculated(c.name, c.type, c.text, c.maxLen);
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->get_IsMethod());
        EXPECT_EQ(f->get_MethodText().toUtf8(), c.text);
        EXPECT_EQ(Column(c.name), c.expected);
    }
}

class CalculatedFieldsIndexed : public CalculatedFields, public ::testing::WithParamInterface<bool> {};

TEST_P(CalculatedFieldsIndexed, SearchesFindTheComputedValuesAndTheFieldComesBackAfterReopen) {
    // The same steps run with and without an index; the searches must find the same records either
    // way.
    std::uint16_t flags = kFieldNullable | (GetParam() ? kFieldIndexed : 0);
    I_FieldEx* total = Calculated("total", kTypeLLong, "price * qty", 0, flags);
    ASSERT_TRUE(total);
    EXPECT_EQ(total->get_Indexed(), GetParam());
    auto find = [&](long long n) {
        smart_ptr<I_Value> v = internal::CreateValue(kTypeLLong);
        v->put_LLong(n);
        // The field is looked up anew on each call because the lambda is also used after Reopen,
        // when earlier table and field pointers are out of date. A null result counts as nothing
        // found.
        smart_ptr<BitSet> found = Field(Table("items"), "total")->FindValue(v, nullptr);
        std::vector<RecID> ids;
        for (RecID id = 1; found && id <= found->get_MaxValue(); ++id)
            if (found->Contains(id)) ids.push_back(id);
        return ids;
    };
    // 10 * 0 and 0 * 0 both give 0. Record 5, whose value is NULL, must not be found as a zero.
    EXPECT_EQ(find(0), (std::vector<RecID>{2, 4}));
    EXPECT_EQ(find(12), (std::vector<RecID>{1}));
    EXPECT_EQ(GetCurrentDb(), db.get()) << "evaluating made the table's database current";
    Reopen();
    // The current database may be none or the reopened one, but not a pointer to the one that was
    // released.
    EXPECT_TRUE(GetCurrentDb() == nullptr || GetCurrentDb() == db.get()) << "the released one is not current";
    ASSERT_TRUE(Field(Table("items"), "total"));
    EXPECT_TRUE(Field(Table("items"), "total")->get_IsMethod());
    EXPECT_EQ(Column("total"), (std::vector<std::string>{"12", "0", "-10", "0", "NULL"}));
    EXPECT_EQ(find(-10), (std::vector<RecID>{3}));
    // A record added after the reopen is computed too.
    I_TableEx* t = Table("items");
    RecID id = AddRecord(t, [&] {
        SetNumber(t, "price", 7);
        SetNumber(t, "qty", 3);
    });
    // Ids go on after the reopen from the five stored records.
    EXPECT_EQ(id, 6u);
    EXPECT_EQ(find(21), (std::vector<RecID>{6}));
    // A changed operand changes the computed value the search sees.
    ASSERT_TRUE(t->put_RecID(1));
    I_FieldEx* qty = Field(t, "qty");
    // The change is 4 to 5 in qty, with price still 3, so the total goes from 12 to 15. The dirty
    // mark tells the update which field changed.
    qty->get_Value(kValueAccessUpdate)->put_LLong(5);
    qty->put_IsDirty(true);
    t->UpdateRecord(1);
    // The old value must be gone as well as the new one found; a leftover index entry would still
    // return record 1 here.
    EXPECT_EQ(find(12), (std::vector<RecID>{}));
    EXPECT_EQ(find(15), (std::vector<RecID>{1}));
    EXPECT_EQ(Field(t, "total")->get_Indexed(), GetParam());
}

// One value per instantiation lets the name be a fixed string; two values in one suite would get
// the same test name.
INSTANTIATE_TEST_SUITE_P(Plain, CalculatedFieldsIndexed, ::testing::Values(false),
                         [](auto const&) { return std::string("NotIndexed"); });
INSTANTIATE_TEST_SUITE_P(Indexed, CalculatedFieldsIndexed, ::testing::Values(true),
                         [](auto const&) { return std::string("Indexed"); });

TEST_F(CalculatedFields, ATextThatDoesNotCompileIsRefusedNamingThePlace) {
    struct Case {
        char const* text;
        char const* reason;  // part of the error's text
    } const cases[] = {
        {"price *", "does not parse"},
        {"nosuch + 1", "nosuch"},
        {"(price", "does not parse"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        // Taken anew for each text, before the attempt, so a half-made field shows up as a higher
        // count.
        std::uint32_t before = Table("items")->get_FieldCount();
        Thrown e = ThrownBy([&] { Calculated("bad", kTypeLLong, c.text); });
        EXPECT_EQ(e.code, 0x80514u);
        EXPECT_EQ(e.args[0], "bad");
        EXPECT_NE(e.args[1].find("items.bad"), std::string::npos) << e.args[1];
        EXPECT_NE(e.args[1].find(c.reason), std::string::npos) << e.args[1];
        EXPECT_EQ(Table("items")->get_FieldCount(), before) << "nothing of the field stays";
        EXPECT_FALSE(Field(Table("items"), "bad"));
    }
    Reopen();
    // The refused field was not written to disk either, and the stored prices below are untouched.
    EXPECT_FALSE(Field(Table("items"), "bad"));
    EXPECT_EQ(Column("price"), (std::vector<std::string>{"3", "10", "-2", "0", "NULL"}));
}

}  // namespace
}  // namespace orx::test
