// Helpers over tables: primary keys as text, permanent fields, finding a
// table by name or alias, and unique store names.
#include "kernel/process/client_context.h"
#include "schema/i_key_value.h"
#include "storage/tables/table_or_alias.h"
#include "storage/tables/table_scope.h"
#include "tables/result_fixture.h"
#include "tables/table_helpers.h"
#include "zshared/system/property_container.h"

namespace orx::test {
namespace {

// Adds nothing to ResultTest, which supplies the table t with its fields a and b and the database
// db that the tests below use.
class TableHelpersTest : public ResultTest {};

TEST_F(TableHelpersTest, PrimaryKeysAsText) {
    // Without a primary key both text helpers give the empty string; they do not throw.
    EXPECT_EQ(TablePrimaryKeyFields2String(*t), String());
    EXPECT_EQ(TablePrimaryKeyConstraint2String(*t), String());
    EXPECT_FALSE(IsPrimaryKey(a));
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    // The key column reaches CreateConstraint as a property, so the container has to be filled
    // first. Only b goes in, which lets the checks below tell a key field from an ordinary one.
    props->Add(new Prop_PrimaryKey(smart_ptr<I_Unknown>(b)));
    smart_ptr<I_Constraint> key =
        t->CreateConstraint(String("pk"), kConstraint_PrimaryKey, false, smart_ptr<I_PropertyContainer const>(props.get()));
    ASSERT_TRUE(key);
    EXPECT_EQ(TablePrimaryKeyFields2String(*t), String("b"));
    EXPECT_EQ(TablePrimaryKeyConstraint2String(*t), String("pk"));
    EXPECT_TRUE(IsPrimaryKey(b));
    EXPECT_FALSE(IsPrimaryKey(a));
}

TEST_F(TableHelpersTest, PermanentFieldsInFieldOrder) {
    AddField(t.get(), "tmp", kTypeLong, kFieldNullable | kFieldTemporary);
    AddField(t.get(), "c", kTypeLong, kFieldNullable);
    std::vector<I_FieldEx*> fields = GetPermanentFieldPointers(*t);
    // tmp was added before c and is left out, so the list is a, b, c and c sits at index 2, with
    // no gap where tmp would have been.
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0], a);
    EXPECT_EQ(fields[2]->get_Name(), String("c"));
}

TEST_F(TableHelpersTest, TablesAreFoundByNameOrAlias) {
    smart_ptr<I_TableEx> u = db->CreateTable(String("U"));
    // Names compare without case here: "u" finds the table U. An unknown name and an empty one
    // both give null.
    EXPECT_EQ(FindTableEx(std::vector<smart_ptr<I_TableEx>>{t, u}, String("u")), u);
    EXPECT_EQ(FindTableEx(std::vector<smart_ptr<I_TableEx>>{t, u}, String("V")), nullptr);
    EXPECT_EQ(FindTableEx(std::vector<smart_ptr<I_TableEx>>{t, u}, String()), nullptr);

    // The first item's table is called U but goes by its alias.
    TableScope named(10, kOwnItems);
    named.AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(u, String("x"))));
    named.AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(t, String("U"))));
    // No item has position 9, so the checks below fail unless the call writes the position itself.
    std::uint32_t position = 9;
    // Item 1 is passed over although its table is named U, because its alias x hides that name.
    // Item 2 matches by alias, and positions count from 1, hence 2.
    EXPECT_EQ(FindTableEx(named, String("U"), position), t);
    EXPECT_EQ(position, 2u);
    EXPECT_EQ(FindTableEx(named, String("X"), position), u);
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(FindTableEx(named, String("T"), position), nullptr);
    // A miss sets the position to 0; it does not leave the 1 from the lookup before.
    EXPECT_EQ(position, 0u);
}

TEST_F(TableHelpersTest, StoreNamesAreUniqueInTheirTable) {
    // ErrorOf gives the code of the error thrown, or 0 when there is none.
    EXPECT_EQ(ErrorOf([&] { CheckKeyValueNameIsUnique(*t, String("kv")); }), 0u);
    t->CreateKeyValue(String("kv"), kKeyValueFlag_InMemory);
    EXPECT_EQ(ErrorOf([&] { CheckKeyValueNameIsUnique(*t, String("kv")); }), 0x69506u);
    int count = 0;
    ForEachFieldEx(*t, [&](I_FieldEx&) { ++count; });
    // A key-value store is no field: the visitor still meets just a and b.
    EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace orx::test
