// The cursor over rows a statement computes: it stands on its first row
// when made, walks the rows of its in-memory table, takes no locks, answers
// the fixed facts of a cursor without an indirect table, makes its table
// afresh from its rows when executed again, and outlives its database.
#include <gtest/gtest.h>

#include "database/i_database.h"
#include "expressions/make_enode_const.h"
#include "fields/i_field_ex.h"
#include "sql/cursor_on_values.h"
#include "sql/i_sql_database.h"
#include "sql/sql_test_support.h"
#include "support/error_of.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx::zsql::test {
namespace {

smart_ptr<I_Value> LongValue(long long v) {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeLong, internal::kValueNullable);
    value->put_LLong(v);
    value->put_IsNull(false);
    return value;
}

smart_ptr<I_Value> TextValue(char const* text) {
    smart_ptr<I_Value> value = internal::CreateValue_Text(internal::kValueNullable, nullptr, false);
    value->put_String(String::fromUtf8(text));
    return value;
}

class CursorOnValuesTest : public SqlTest {
protected:
    void SetUp() override {
        SqlTest::SetUp();
        ex = static_cast<I_SqlDatabaseEx*>(db->QueryInterface(I_SqlDatabaseEx::kIID));
    }

    // Rows of (n, name) for the numbers.
    static smart_ptr<CursorOnValues::ValueRows> ValueRows(std::vector<int> const& numbers) {
        smart_ptr<CursorOnValues::ValueRows> rows(new CursorOnValues::ValueRows(4, kOwnItems));
        for (int n : numbers) {
            smart_ptr<TableOnValues::Row> row(new TableOnValues::Row(2, kOwnItems));
            row->AddItem(LongValue(n));
            row->AddItem(TextValue(("v" + std::to_string(n)).c_str()));
            rows->AddItem(row);
        }
        return rows;
    }
    static smart_ptr<CursorOnValues::ColumnNames> Names() {
        smart_ptr<CursorOnValues::ColumnNames> names(new CursorOnValues::ColumnNames(2, kOwnItems));
        names->AddItem(new String("n"));
        names->AddItem(new String("name"));
        return names;
    }
    static std::string Shown(I_TableEx& t, char const* column) {
        I_FieldEx* f = t.get_Field(String(column));
        if (!f) return "<no column>";
        return f->get_IsNull() ? "<null>" : f->get_Value()->get_String().toUtf8();
    }

    I_SqlDatabaseEx* ex = nullptr;
};

TEST_F(CursorOnValuesTest, ValueRowsAreWalkedFromTheFirstRowWithoutLocks) {
    smart_ptr<CursorOnValues> c(new CursorOnValues(ex, ValueRows({10, 20, 30}), String("GET PROPERTY"), Names()));
    EXPECT_EQ(db->get_CursorCount(), 1u);
    EXPECT_NE(dynamic_cast<TableOnValues*>(c->get_Table().get()), nullptr);
    EXPECT_EQ(c->get_Query().toUtf8(), "GET PROPERTY");
    // Standing on the first row, loaded.
    EXPECT_EQ(c->get_RecID(), 1u);
    EXPECT_EQ(Shown(*c, "n"), "10");
    EXPECT_EQ(Shown(*c, "name"), "v10");
    EXPECT_EQ(c->get_RecordCount(), 3u);
    EXPECT_EQ(c->get_FieldCount(), 2);
    EXPECT_EQ(c->get_LockType(), kNoLocks);
    EXPECT_EQ(c->get_Location(), kClientSide);
    EXPECT_EQ(c->get_Direction(), kScrollable);

    std::vector<std::string> walked;
    for (bool on = c->FirstRecord_ODBC(); on; on = c->NextRecord_ODBC()) walked.push_back(Shown(*c, "name"));
    EXPECT_EQ(walked, (std::vector<std::string>{"v10", "v20", "v30"}));
    EXPECT_TRUE(c->get_EOF());
    ASSERT_TRUE(c->put_Position(2));
    EXPECT_EQ(c->get_Position(), 2u);
    EXPECT_EQ(Shown(*c, "n"), "20");
    EXPECT_FALSE(c->put_Position(4));

    // No locks and not read-only of its own accord: what a change does is
    // the in-memory table's answer, which takes none.
    EXPECT_FALSE(c->get_IsReadOnly());
    EXPECT_EQ(c->AddRecord(), 0u);
    c->UpdateRecord(1);
    c->DeleteRecord(1);
    EXPECT_EQ(c->get_RecordCount(), 3u);
    EXPECT_FALSE(c->get_Table()->HasLockedRecords());
    // One original table, the in-memory one, made without a name.
    EXPECT_EQ(c->get_OriginalTablesCount(), 1u);
    EXPECT_EQ(c->get_OriginalTableName(1).toUtf8(), "");
    EXPECT_EQ(orx::test::ErrorOf([&] { c->get_OriginalTableName(2); }), 0x54501u);
    EXPECT_EQ(c->ToArraySet(), nullptr);
    c->DropRecord();
    EXPECT_EQ(c->get_RecordCount(), 3u);
    EXPECT_EQ(c->get_Name().toUtf8(), "");
    c = nullptr;
    EXPECT_EQ(db->get_CursorCount(), 0u);
}

TEST_F(CursorOnValuesTest, NoRowsGiveACursorAtBothEnds) {
    for (auto rows : {ValueRows({}), smart_ptr<CursorOnValues::ValueRows>()}) {
        smart_ptr<CursorOnValues> c(new CursorOnValues(ex, rows, String("VALUES"), Names()));
        EXPECT_EQ(c->get_RecordCount(), 0u);
        EXPECT_TRUE(c->get_EOF());
        EXPECT_TRUE(c->get_BOF());
        EXPECT_FALSE(c->FirstRecord_ODBC());
        EXPECT_EQ(c->get_FieldCount(), 0);
    }
}

TEST_F(CursorOnValuesTest, ExpressionRowsAreEvaluatedAgainWhenTheCursorRunsAgain) {
    smart_ptr<I_Value> number = LongValue(1);
    smart_ptr<I_Value> text = TextValue("first");
    smart_ptr<CursorOnValues::ExpressionRows> rows(new CursorOnValues::ExpressionRows(2, kOwnItems));
    smart_ptr<TableOnENodes::Row> row(new TableOnENodes::Row(2, kOwnItems));
    row->AddItem(make_enode_const(smart_ptr<I_Value const>(number.get())));
    row->AddItem(make_enode_const(smart_ptr<I_Value const>(text.get())));
    rows->AddItem(row);
    smart_ptr<CursorOnValues> c(new CursorOnValues(ex, rows, String("SELECT 1, 'first'"), Names()));
    EXPECT_NE(dynamic_cast<TableOnENodes*>(c->get_Table().get()), nullptr);
    EXPECT_EQ(Shown(*c, "n"), "1");
    EXPECT_EQ(Shown(*c, "name"), "first");

    // Executing it again makes a new table over the same rows and stands
    // on its first row.
    I_TableEx* before = c->get_Table().get();
    EXPECT_EQ(c->Execute(), 0u);
    EXPECT_NE(c->get_Table().get(), before);
    EXPECT_EQ(c->get_RecordCount(), 1u);
    EXPECT_EQ(Shown(*c, "name"), "first");
}

TEST_F(CursorOnValuesTest, ACursorOutlivingItsDatabaseHasNoTable) {
    smart_ptr<CursorOnValues> c(new CursorOnValues(ex, ValueRows({1, 2}), String("SHOW"), Names()));
    smart_ptr<I_TableEx> table = c->get_Table();
    db->get_BaseDatabase()->Close();
    EXPECT_FALSE(c->get_Table());
    // Its rows went with the database: the cursor says so.
    EXPECT_EQ(orx::test::ErrorOf([&] { c->get_RecordCount(); }), 0x59505u);
    EXPECT_EQ(orx::test::ErrorOf([&] { c->FirstRecord_ODBC(); }), 0x59505u);
    // The table it had let go of the database and still reads its rows.
    EXPECT_EQ(table->get_DatabaseEx(), nullptr);
    ASSERT_TRUE(table->LastRecord());
    EXPECT_EQ(Shown(*table, "name"), "v2");
    c = nullptr;
}

}  // namespace
}  // namespace orx::zsql::test
