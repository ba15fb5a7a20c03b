// The SHOW listings run as SQL text: each form's result columns (names,
// types, nullability, order), its rows for a fixture schema made by SQL
// compared with the schema read through the host API, the refusals with
// their codes, the life of the result table, and SHOW TABLES, COLUMNS and
// INDEXES against what SQLite's schema table and pragmas give for the same
// random schemas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "schema/i_constraint.h"
#include "schema/i_key_value.h"
#include "schema/i_sequence.h"
#include "kernel/objects/i_trigger.h"
#include "storage/fields/i_fld_storage.h"
#include "kernel/process/fake_client_handler.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "sql_differential.h"
#include "tables/constraints/i_constrainable.h"
#include "zshared/system/kernel_mode.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

// The expected form of one result column. `type` is a kernel type code and `nullable` is what the
// result's metadata says of the column, not whether a row holds NULL in it. Tests compare by
// position, so the order of entries in a Shape is the order the listing must give its columns in.
struct ColumnShape {
    char const* name;
    std::uint32_t type;
    bool nullable;
};

using Shape = std::vector<ColumnShape>;

// The 21 entries here are also counted by the rows test: it reads fld_field_count of the listing's
// own result table and expects 21. A column added to or taken from SHOW TABLES has to be changed
// in both places.
Shape const kTables = {
    {"fld_type", kTypeString, false},          {"fld_name", kTypeVarChar, false},
    {"fld_id", kTypeLong, false},              {"fld_locale", kTypeString, false},
    {"fld_encoding", kTypeString, false},      {"fld_field_count", kTypeULong, false},
    {"fld_link_count", kTypeULong, false},     {"fld_record_count", kTypeULong, false},
    // Text columns are nullable whatever their flags say.
    {"fld_physicalrecord_count", kTypeULong, false}, {"fld_text", kTypeText, true},
    {"fld_kind", kTypeShort, false},           {"fld_kind_str", kTypeString, false},
    {"fld_storage_type", kTypeString, false},  {"fld_encrypted", kTypeBoolean, true},
    {"fld_structure_encrypted", kTypeBoolean, true}, {"fld_requires_encryption_key", kTypeBoolean, true},
    {"fld_custom_property_count", kTypeULong, true}, {"fld_trigger_count", kTypeULong, false},
    {"fld_method_count", kTypeULong, false},   {"fld_unique_count", kTypeULong, false},
    {"fld_check_count", kTypeULong, false},
};

// Serves SHOW COLUMNS and SHOW FIELDS alike. Several nullable entries are those that do not apply
// to every field: the rows test finds fld_scale and fld_precision NULL for all types but DOUBLE,
// fld_default_value NULL where no default was declared, and the array columns NULL throughout the
// fixture's table.
Shape const kColumns = {
    {"fld_name", kTypeVarChar, false},         {"fld_type", kTypeString, false},
    {"fld_id", kTypeULong, false},             {"fld_nullable", kTypeBoolean, false},
    {"fld_indexed", kTypeBoolean, false},      {"fld_index_by_words", kTypeBoolean, false},
    {"fld_is_method", kTypeBoolean, false},    {"fld_unique", kTypeBoolean, false},
    {"fld_indexhashed", kTypeBoolean, false},  {"fld_identity", kTypeBoolean, false},
    {"fld_method_text", kTypeVarChar, false},  {"fld_max_length", kTypeULong, false},
    {"fld_segment_size", kTypeULong, false},   {"fld_default_value", kTypeVarChar, true},
    {"fld_numeric_type", kTypeULong, false},   {"fld_encrypted", kTypeBoolean, true},
    {"fld_structure_encrypted", kTypeBoolean, true}, {"fld_requires_encryption_key", kTypeBoolean, true},
    {"fld_custom_property_count", kTypeULong, true}, {"fld_method_valid", kTypeBoolean, true},
    {"fld_compressed", kTypeBoolean, false},   {"fld_scale", kTypeUShort, true},
    {"fld_precision", kTypeUShort, true},      {"fld_default_expression", kTypeVarChar, true},
    {"fld_array_type", kTypeString, true},     {"fld_array_numeric_type", kTypeULong, true},
    {"fld_array_item_count", kTypeULong, true},
};

// One shape for two kinds of row: the index of a single field, whose fld_field_name is the plain
// name, and a compound index, whose fld_field_name is a list such as "b","c" with the names
// quoted.
Shape const kIndexes = {
    {"fld_name", kTypeVarChar, false},         {"fld_field_name", kTypeVarChar, false},
    {"fld_unique", kTypeBoolean, false},       {"fld_index_type", kTypeVarChar, false},
    {"fld_valid", kTypeBoolean, false},        {"fld_distinct_values_count", kTypeULong, false},
    {"fld_index_by_words", kTypeBoolean, false}, {"fld_force_indexed", kTypeBoolean, false},
    {"fld_constraint_name", kTypeVarChar, false}, {"fld_size", kTypeULLong, false},
};

// fld_index_name is not nullable, so a constraint without an index shows the empty text there and
// not NULL; the rows test relies on that.
Shape const kConstraints = {
    {"fld_name", kTypeVarChar, false},    {"fld_kind", kTypeVarChar, false},  {"fld_field_names", kTypeVarChar, false},
    {"fld_enabled", kTypeBoolean, false}, {"fld_table_level", kTypeBoolean, false},
    {"fld_tmp", kTypeBoolean, false},     {"fld_index_name", kTypeVarChar, false},
};

// Here fld_text is a VARCHAR and not nullable, unlike the fld_text of SHOW TABLES and SHOW
// TRIGGERS, which is a TEXT column and so nullable.
Shape const kChecks = {
    {"fld_name", kTypeVarChar, false},        {"fld_enabled", kTypeBoolean, false},
    {"fld_table_level", kTypeBoolean, false}, {"fld_tmp", kTypeBoolean, false},
    {"fld_text", kTypeVarChar, false},
};

// Shared by SHOW DATABASES and SHOW PROJECTS. What has to be read from an open database is
// nullable, because a database the host server merely knows of has no such values: its fld_locale
// and fld_table_count come out NULL. fld_ACL stays not nullable and is the empty text where no
// access text exists.
Shape const kDatabases = {
    {"fld_name", kTypeVarChar, false},   {"fld_locale", kTypeString, true},
    {"fld_encoding", kTypeString, true}, {"fld_table_count", kTypeULong, true},
    {"fld_link_count", kTypeULong, true}, {"fld_idents_case_sensitive", kTypeBoolean, true},
    {"fld_registered", kTypeBoolean, true}, {"fld_exists", kTypeBoolean, true},
    {"fld_ACL", kTypeVarChar, false},
};

// Fixture of the tests below. RunOursListing returns the rows and leaves the result's description
// in `columns`, `columnTypes` and `columnNullable`, overwritten by the next run. At, Text, Int and
// IsNull find a cell by its name in that latest description, so the rows of a listing must be read
// through them before a listing with other columns is run; values needed later are copied out as
// text first.
class ShowStatements : public SqlDifferential {
protected:
    // The fixture schema: tables with every constraint kind, defaults, an
    // index made by CREATE INDEX and a compound one, an empty table, a view.
    void MakeFixture() {
        // The order matters: an index needs its table, and the rows come last. The inserts leave
        // out price, memo, ok and big. Both rows of parts have qty 3, which is what gives the
        // index on qty one distinct value while id and name have two. The tests count on exactly
        // three tables, on the field order, and on one UNIQUE and one CHECK for parts.
        char const* const script[] = {
            "CREATE TABLE parts (id INTEGER PRIMARY KEY, name VARCHAR(30) NOT NULL UNIQUE, "
            "price DOUBLE DEFAULT 1.5, memo TEXT, ok BOOLEAN, qty SMALLINT CHECK (qty IS NULL OR qty > 0), "
            "big BIGINT DEFAULT 7)",
            "CREATE INDEX parts_qty ON parts (qty)",
            "CREATE TABLE pairs (a INTEGER, b VARCHAR(8), c INTEGER, CONSTRAINT pairs_ab UNIQUE (a, b))",
            "CREATE INDEX pairs_bc ON pairs (b, c)",
            "CREATE TABLE empty_one (x INTEGER)",
            "INSERT INTO parts (id, name, qty) VALUES (1, 'bolt', 3)",
            "INSERT INTO parts (id, name, qty) VALUES (2, 'nut', 3)",
            "INSERT INTO pairs (a, b, c) VALUES (1, 'x', 2)",
        };
        // Runs on our engine alone, since the expected values come from the host API and from the
        // script itself. The first statement that fails ends the script, with its text in the
        // message.
        for (char const* text : script) ASSERT_EQ(ExecOurs(text), 0u) << text;
    }

    // Position of a column by exact name, or -1 if the result has none. Case counts: "fld_Name" of
    // SHOW USERS is not "fld_name".
    static int ColumnOf(std::vector<std::string> const& names, char const* name) {
        auto at = std::find(names.begin(), names.end(), name);
        return at == names.end() ? -1 : static_cast<int>(at - names.begin());
    }
    // A name the latest listing lacks is recorded as a failure and read as a NULL cell, so the
    // test goes on with its other checks instead of indexing the row with -1.
    Cell At(Row const& row, char const* name) const {
        int const i = ColumnOf(columns, name);
        EXPECT_GE(i, 0) << name;
        return i < 0 ? Cell::Null() : row[static_cast<std::size_t>(i)];
    }
    // Gives a text cell without quotes and any other cell as Show spells it, so a number can be
    // compared as text: fld_max_length of a VARCHAR(30) reads "30". Where NULL has to be told from
    // a text, the tests ask IsNull.
    std::string Text(Row const& row, char const* name) const {
        Cell c = At(row, name);
        return c.kind == Cell::kText ? c.text : Show(c);
    }
    // Insists on an integer cell, so a NULL or a text in a numeric column fails with its content
    // shown and does not pass as 0. BOOLEAN columns arrive as integers too, which is why the tests
    // compare them with 1 and 0.
    long long Int(Row const& row, char const* name) const {
        Cell c = At(row, name);
        EXPECT_EQ(c.kind, Cell::kInt) << name << " " << Show(c);
        return c.i;
    }
    bool IsNull(Row const& row, char const* name) const { return At(row, name).kind == Cell::kNull; }

    // Looked up through `db` at each call. Reopen closes and opens the database, so a reference
    // taken before it must not be used afterwards; tests that go on after a Reopen call Base()
    // again.
    I_Database& Base() const { return *db->get_BaseDatabase(); }
};

TEST_F(ShowStatements, EachFormHasTheColumnsOfItsListing) {
    MakeFixture();
    // Written as a quoted identifier, because the name is given by the harness and need not be a
    // plain SQL word.
    std::string const name = "\"" + Base().get_Name().toUtf8() + "\"";
    // The cases mix the spellings the grammar takes as equal: upper and lower case, FROM and OF,
    // COLUMNS and FIELDS, with and without the database's name. Equal forms point at the same
    // Shape, so a spelling that led to another listing would differ in its columns.
    struct Case {
        std::string text;
        Shape const* shape;
    } const cases[] = {
        {"SHOW TABLES", &kTables},
        {"show tables from " + name, &kTables},
        {"SHOW COLUMNS OF parts", &kColumns},
        {"SHOW FIELDS FROM parts", &kColumns},
        {"SHOW COLUMNS FROM empty_one OF " + name, &kColumns},
        {"SHOW INDEXES OF parts", &kIndexes},
        {"SHOW CONSTRAINTS FROM parts", &kConstraints},
        {"SHOW CHECKS OF parts", &kChecks},
        {"SHOW DATABASES", &kDatabases},
        {"SHOW PROJECTS", &kDatabases},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        // An error thrown by one form is reported with its code in hex and the loop goes on, so
        // one run shows all the forms that fail.
        try {
            RunOursListing(c.text);
        } catch (xException const& e) {
            ADD_FAILURE() << "error 0x" << std::hex << e.get_ErrorCode();
            continue;
        }
        // Must hold before the loop below, which uses one index for the result's columns and for
        // the expected shape. A difference here ends the test rather than reading past the shorter
        // of the two.
        ASSERT_EQ(columns.size(), c.shape->size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i], (*c.shape)[i].name) << "column " << i + 1;
            EXPECT_EQ(columnTypes[i], (*c.shape)[i].type) << columns[i];
            EXPECT_EQ(columnNullable[i], (*c.shape)[i].nullable) << columns[i];
        }
    }
}


// The rows of each listing of the fixture, against the schema as the host
// API reads it.
TEST_F(ShowStatements, RowsAreTheSchemaAsTheHostApiReadsIt) {
    MakeFixture();
    I_Database& base = Base();

    // SHOW TABLES: every table in the database's order (the listing's own
    // result table last), then the views.
    Rows tables = RunOursListing("SHOW TABLES");
    // The listing counts its own result table, which exists while the rows are made but has gone
    // with its cursor when get_TableCount is asked here. With the fixture's 3 tables the listing
    // has 4 rows.
    ASSERT_EQ(tables.size(), base.get_TableCount() + 1);
    // The host API numbers tables from 1 and the rows start at 0, hence row i - 1. The comparison
    // by position also checks that the listing keeps the database's order.
    for (std::uint32_t i = 1; i <= base.get_TableCount(); ++i) {
        smart_ptr<I_TableEx> table = base.get_TableEx(i);
        Row const& row = tables[i - 1];
        SCOPED_TRACE(table->get_Name().toUtf8());
        EXPECT_EQ(Text(row, "fld_type"), "TABLE");
        EXPECT_EQ(Text(row, "fld_name"), table->get_Name().toUtf8());
        EXPECT_EQ(Int(row, "fld_id"), static_cast<int>(table->get_ID()));
        EXPECT_EQ(Int(row, "fld_field_count"), table->get_FieldCount());
        EXPECT_EQ(Int(row, "fld_record_count"), static_cast<long long>(table->get_RecordCount()));
        EXPECT_EQ(Int(row, "fld_kind"), 0);
        EXPECT_EQ(Text(row, "fld_kind_str"), "USER");
        EXPECT_EQ(Text(row, "fld_storage_type"), "DISK");
        EXPECT_EQ(Int(row, "fld_method_count"), 0);
        // A table has no text. For a view the same column holds its query, as
        // ViewsAndRoutinesMadeBySql checks.
        EXPECT_TRUE(IsNull(row, "fld_text"));
    }
    // The last row describes the listing's result table itself: a generated name with the prefix
    // "tmp_table_" (rfind at position 0 tests the prefix), a negative id, and RAM as its storage.
    Row const& own = tables.back();
    EXPECT_EQ(Text(own, "fld_name").rfind("tmp_table_", 0), 0u) << Text(own, "fld_name");
    EXPECT_LT(Int(own, "fld_id"), 0);
    EXPECT_EQ(Int(own, "fld_field_count"), 21);
    // The result table's own row is written after those of the other tables, so the count it shows
    // is that of the rows before it: 3 for the fixture, not 4.
    EXPECT_EQ(Int(own, "fld_record_count"), base.get_TableCount());
    EXPECT_EQ(Int(own, "fld_kind"), 3);
    EXPECT_EQ(Text(own, "fld_kind_str"), "INTERNAL_TMP");
    EXPECT_EQ(Text(own, "fld_storage_type"), "RAM");
    // parts: one UNIQUE (name) and one CHECK (qty); pairs: one compound UNIQUE.
    std::map<std::string, std::pair<long long, long long>> counts;
    // Gathers both counts by table name so that they can be checked without relying on the order.
    // The PRIMARY KEY of parts does not count as a UNIQUE, nor does the NOT NULL of name count as
    // a CHECK: the table shows 1 and 1.
    for (Row const& row : tables) counts[Text(row, "fld_name")] = {Int(row, "fld_unique_count"), Int(row, "fld_check_count")};
    EXPECT_EQ(counts["parts"], std::make_pair(1LL, 1LL));
    EXPECT_EQ(counts["pairs"], std::make_pair(1LL, 0LL));
    EXPECT_EQ(counts["empty_one"], std::make_pair(0LL, 0LL));

    // SHOW COLUMNS: one row per field, in field order.
    smart_ptr<I_TableEx> parts = base.get_Table(String("parts"));
    Rows fields = RunOursListing("SHOW COLUMNS OF parts");
    ASSERT_EQ(fields.size(), parts->get_FieldCount());
    // The names SHOW COLUMNS gives the SQL types of the script, such as SHORT for SMALLINT and
    // LLONG for BIGINT. They are looked up with at(), which throws for a field missing here, so a
    // column added to parts needs an entry.
    std::map<std::string, std::string> const types = {{"id", "LONG"},     {"name", "VARCHAR"}, {"price", "DOUBLE"},
                                                      {"memo", "TEXT"},   {"ok", "BOOLEAN"},   {"qty", "SHORT"},
                                                      {"big", "LLONG"}};
    for (std::uint16_t i = 1; i <= parts->get_FieldCount(); ++i) {
        I_FieldEx* field = parts->get_FieldEx(i);
        Row const& row = fields[i - 1u];
        std::string const name = field->get_Name().toUtf8();
        SCOPED_TRACE(name);
        EXPECT_EQ(Text(row, "fld_name"), name);
        EXPECT_EQ(Text(row, "fld_type"), types.at(name));
        EXPECT_EQ(Int(row, "fld_id"), field->get_ID());
        EXPECT_EQ(Int(row, "fld_numeric_type"), field->get_Type());
        EXPECT_EQ(Int(row, "fld_nullable"), field->get_Nullable() ? 1 : 0);
        EXPECT_EQ(Int(row, "fld_indexed"), field->get_Indexed() ? 1 : 0);
        EXPECT_EQ(Int(row, "fld_unique"), field->get_Unique() ? 1 : 0);
        // A TEXT field and the others fill opposite columns: memo shows maximum length 0 and a
        // segment size other than 0, while name shows its 30 and segment size 0.
        bool const blob = field->get_Type() == kTypeText;
        EXPECT_EQ(Int(row, "fld_max_length"), blob ? 0 : field->get_MaxLength());
        EXPECT_EQ(Int(row, "fld_segment_size") != 0, blob);
        // Among the types of parts, DOUBLE alone has a scale and a precision. For price both cells
        // hold a value, for id and the rest both are NULL.
        bool const real = field->get_Type() == kTypeDouble;
        EXPECT_EQ(IsNull(row, "fld_scale"), !real);
        EXPECT_EQ(IsNull(row, "fld_precision"), !real);
        EXPECT_TRUE(IsNull(row, "fld_method_valid"));
        EXPECT_TRUE(IsNull(row, "fld_array_type"));
        EXPECT_TRUE(IsNull(row, "fld_array_item_count"));
        // A null pointer means the field has no default, which the listing must show as NULL.
        // Otherwise the cell is the default's own text form, so the comparison does not depend on
        // how 1.5 was written in the script.
        smart_ptr<I_Value> def = field->get_DefaultValue();
        if (def)
            EXPECT_EQ(Text(row, "fld_default_value"), def->get_String().toUtf8());
        else
            EXPECT_TRUE(IsNull(row, "fld_default_value"));
    }
    // Values known from the script itself, so that a mistake the listing shares with the host API
    // still shows. fields[1] is name, a VARCHAR(30) NOT NULL UNIQUE, and fields[2] is price with
    // its default.
    EXPECT_EQ(Text(fields[1], "fld_max_length"), "30");
    EXPECT_EQ(Int(fields[1], "fld_nullable"), 0);
    EXPECT_EQ(Int(fields[1], "fld_unique"), 1);
    EXPECT_FALSE(IsNull(fields[2], "fld_default_value"));
    EXPECT_TRUE(RunOursListing("SHOW COLUMNS OF empty_one").size() == 1);

    // SHOW INDEXES: the indexed fields, then the compound indexes.
    Rows indexes = RunOursListing("SHOW INDEXES OF parts");
    // The expected names: fields that are flagged as indexed and also have an index file. Either
    // condition alone is not enough for a row in the listing. Comparing sets leaves the order of
    // the rows open.
    std::set<std::string> indexed;
    for (std::uint16_t i = 1; i <= parts->get_FieldCount(); ++i)
        if (I_FieldEx* field = parts->get_FieldEx(i); field->get_Indexed() && field->get_Storage()->get_IndexFile(false))
            indexed.insert(field->get_Name().toUtf8());
    std::set<std::string> listed;
    for (Row const& row : indexes) listed.insert(Text(row, "fld_field_name"));
    EXPECT_EQ(listed, indexed);
    // The three ways parts comes by an index: id through PRIMARY KEY, name through UNIQUE, and qty
    // through CREATE INDEX. Naming them keeps the comparison above from passing with two empty
    // sets.
    EXPECT_TRUE(listed.count("qty") && listed.count("name") && listed.count("id"));
    for (Row const& row : indexes) {
        SCOPED_TRACE(Text(row, "fld_field_name"));
        EXPECT_EQ(Text(row, "fld_index_type"), "Normal");
        EXPECT_EQ(Int(row, "fld_valid"), 1);
        EXPECT_EQ(Int(row, "fld_force_indexed"), 0);
        // Of the three indexes only that of qty was made by a plain CREATE INDEX; the other two
        // serve a key or a UNIQUE and must show as unique.
        bool const unique = Text(row, "fld_field_name") != "qty";
        EXPECT_EQ(Int(row, "fld_unique"), unique ? 1 : 0);
        // Two records: "bolt" and "nut" are two names, 3 one quantity.
        EXPECT_EQ(Int(row, "fld_distinct_values_count"), Text(row, "fld_field_name") == "qty" ? 1 : 2);
    }
    // A compound index is known by the comma in fld_field_name. The index on b and c must appear
    // as the quoted names joined by a comma without a space; any row with a comma must also show 0
    // for words and for forced indexing.
    Rows compound = RunOursListing("SHOW INDEXES FROM pairs");
    bool sawCompound = false;
    for (Row const& row : compound) {
        if (Text(row, "fld_field_name") == "\"b\",\"c\"") sawCompound = true;
        if (Text(row, "fld_field_name").find(',') != std::string::npos) {
            EXPECT_EQ(Int(row, "fld_index_by_words"), 0);
            EXPECT_EQ(Int(row, "fld_force_indexed"), 0);
        }
    }
    EXPECT_TRUE(sawCompound) << compound.size();
    // A table without an index gives an empty result, not an error; the refusal is kept for a
    // table that does not exist.
    EXPECT_TRUE(RunOursListing("SHOW INDEXES OF empty_one").empty());

    // SHOW CONSTRAINTS and SHOW CHECKS: the table's constraints in order.
    auto* owner = static_cast<I_Constrainable*>(parts->QueryInterface(I_Constrainable::kIID));
    Rows constraints = RunOursListing("SHOW CONSTRAINTS OF parts");
    // Has to hold before the loop, which pairs the constraint numbered i with row i - 1.
    ASSERT_EQ(constraints.size(), owner->get_ConstraintCount());
    // Indexed by the value of get_Kind(), so the order must follow the constraint kinds' numbers,
    // and a kind beyond the fifth needs its name added here before a constraint of it is listed.
    char const* const kinds[] = {"Primary Key", "Unique", "Check", "Foreign Key", "Index"};
    std::size_t checkCount = 0;
    for (std::uint16_t i = 1; i <= owner->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> constraint = owner->get_Constraint(i);
        Row const& row = constraints[i - 1u];
        SCOPED_TRACE(constraint->get_Name().toUtf8());
        EXPECT_EQ(Text(row, "fld_name"), constraint->get_Name().toUtf8());
        EXPECT_EQ(Text(row, "fld_kind"), kinds[constraint->get_Kind()]);
        EXPECT_EQ(Int(row, "fld_enabled"), constraint->get_Enabled() ? 1 : 0);
        // Level 1 is a constraint of the table as a whole. An example is pairs_ab, written after
        // the columns of pairs, whose row is expected to show 1 further down.
        EXPECT_EQ(Int(row, "fld_table_level"), constraint->get_Level() == 1 ? 1 : 0);
        smart_ptr<I_Index> index = constraint->get_Index();
        EXPECT_EQ(Text(row, "fld_index_name"), index ? index->get_Name().toUtf8() : "");
        // Counted here to show that SHOW CHECKS lists just the Check constraints of the same
        // table. The fixed 1 after it makes sure the CHECK on qty was there to be counted.
        if (constraint->get_Kind() == kConstraint_Check) ++checkCount;
    }
    Rows checks = RunOursListing("SHOW CHECKS OF parts");
    ASSERT_EQ(checks.size(), checkCount);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_NE(Text(checks[0], "fld_text").find("qty"), std::string::npos) << Text(checks[0], "fld_text");
    // Here the fields are joined as "a, b", with a space and without quotes, while SHOW INDEXES
    // writes its names quoted and without the space. The two formats are separate and must not be
    // unified in one of the listings alone.
    Rows pairs = RunOursListing("SHOW CONSTRAINTS OF pairs");
    bool sawPair = false;
    for (Row const& row : pairs)
        if (Text(row, "fld_name") == "pairs_ab") {
            sawPair = true;
            EXPECT_EQ(Text(row, "fld_field_names"), "a, b");
            EXPECT_EQ(Text(row, "fld_kind"), "Unique");
            EXPECT_EQ(Int(row, "fld_table_level"), 1);
        }
    EXPECT_TRUE(sawPair);
    EXPECT_TRUE(RunOursListing("SHOW CHECKS OF pairs").empty());

    // SHOW DATABASES: ours is open in the process, with its permanent tables.
    Rows databases = RunOursListing("SHOW DATABASES");
    // Searched by name because other databases may be open in the same process. The flag is
    // needed: without a matching row none of the checks in the loop would run.
    bool sawOurs = false;
    for (Row const& row : databases)
        if (Text(row, "fld_name") == base.get_Name().toUtf8()) {
            sawOurs = true;
            // The three tables of the fixture. The listing's temporary result table is not among
            // those counted, although SHOW TABLES lists its own.
            EXPECT_EQ(Int(row, "fld_table_count"), 3);
            EXPECT_EQ(Int(row, "fld_registered"), 1);
            EXPECT_EQ(Int(row, "fld_exists"), 1);
            EXPECT_EQ(Text(row, "fld_ACL"), "");
        }
    EXPECT_TRUE(sawOurs);
    // SHOW PROJECTS has the columns of SHOW DATABASES, but a database must not turn up in its
    // rows.
    for (Row const& row : RunOursListing("SHOW PROJECTS")) EXPECT_NE(Text(row, "fld_name"), base.get_Name().toUtf8());
}

// What each refusal answers, and that a refused listing leaves no table.
TEST_F(ShowStatements, RefusalsAnswerTheirCodes) {
    MakeFixture();
    // Taken once, before any refusal, as the number of tables to which the database must return
    // after each of them.
    std::uint32_t const before = Base().get_TableCount();
    // The code tells how a name was understood. A single name after COLUMNS or INDEXES is a table,
    // so "nosuch" answers 0x70503; a single name after LINKS or SEQUENCES is the database and
    // answers 0x51504. In a form with two names the second is the database, and an unknown one is
    // refused even where the table, such as parts, exists.
    struct Case {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        {"SHOW COLUMNS OF nosuch", 0x70503},
        {"SHOW FIELDS FROM nosuch", 0x70503},
        {"SHOW INDEXES OF nosuch", 0x70503},
        {"SHOW CONSTRAINTS OF nosuch", 0x70503},
        {"SHOW CHECKS OF nosuch", 0x70503},
        {"SHOW TABLES FROM nodb", 0x51504},
        {"SHOW COLUMNS OF parts FROM nodb", 0x51504},
        {"SHOW INDEXES OF parts OF nodb", 0x51504},
        // Listings without a node yet.
        {"SHOW SEQUENCES FROM nodb", 0x51504},
        {"SHOW KEYVALUES FROM t OF nodb", 0x51504},
        {"SHOW LINKS OF nosuch", 0x51504},
        {"SHOW EVENTS FROM nodb", 0x51504},
        {"SHOW CONNECTIONS", 0xA000},
        {"SHOW USERS", 0x70503},
        {"SHOW STATUS FOR TABLE nosuch", 0x70503},
        {"SHOW GRANTS FOR CURRENT_USER", 0x70503},
        {"SHOW PROPERTIES OF TRIGGER tr", 0x91501},
    };
    // The count is checked after each statement and not once at the end, so a result table left
    // behind is reported with the listing that left it.
    for (Case const& c : cases) {
        EXPECT_EQ(TextFails(c.text), c.code) << c.text;
        EXPECT_EQ(Base().get_TableCount(), before) << c.text;
    }
    // Malformed forms fail in the parser, at the word that does not fit.
    for (char const* text : {"SHOW COLUMNS parts", "SHOW TABLES IN x", "SHOW STYLES", "SHOW PROPERTY",
                             "SHOW INDEX parts", "SHOW INDEXES", "SHOW LOG", "SHOW GRANTS OF x",
                             "SHOW TABLES FROM", "SHOW STATUS FOR TABLE 'x'", "SHOW"}) {
        // Two values are excluded: 0, which would mean that the text ran, and 0xA000, which is the
        // answer for a listing that was understood but is not supported. What remains is a refusal
        // of the text itself; the exact code is left open.
        std::uint32_t const code = TextFails(text);
        EXPECT_NE(code, 0u) << text;
        EXPECT_NE(code, 0xA000u) << text;
    }
    // SHOW INDEX STYLES parses, but no listing exists for it.
    EXPECT_NE(TextFails("SHOW INDEX STYLES"), 0u);
    EXPECT_EQ(Base().get_TableCount(), before);
}

// A prepared listing run again after what it names went answers a coded
// error; each run makes its own result table, which goes with its cursor.
TEST_F(ShowStatements, EachRunHasItsOwnResultTable) {
    MakeFixture();
    I_Database& base = Base();
    std::uint32_t const before = base.get_TableCount();
    // One prepared statement serves the whole test: it is run twice with both cursors open, and
    // once more after its table was dropped.
    smart_ptr<I_SqlStatement> statement = db->CreateStatement(String("SHOW COLUMNS OF pairs"));
    smart_ptr<I_Cursor> first = statement->SqlSelect();
    smart_ptr<I_Cursor> second = statement->SqlSelect();
    ASSERT_TRUE(first && second);
    // Both result tables exist at once, since both cursors are held. Each has 3 records, one for
    // each of the fields a, b and c of pairs.
    EXPECT_EQ(base.get_TableCount(), before + 2);
    EXPECT_EQ(first->get_RecordCount(), 3u);
    EXPECT_EQ(second->get_RecordCount(), 3u);
    // Temporary tables follow the permanent ones in the database's order, so the two made last are
    // at before + 1 and before + 2. The names are read now because a table can no longer be asked
    // for its name once its cursor is released.
    String const firstName = base.get_TableEx(before + 1)->get_Name();
    String const secondName = base.get_TableEx(before + 2)->get_Name();
    EXPECT_NE(firstName.toUtf8(), secondName.toUtf8());
    // Releasing the last reference to a cursor drops its result table. The first goes while the
    // second stays, and the second cursor can still be read, which shows that the runs share no
    // table.
    first = nullptr;
    EXPECT_EQ(base.get_TableCount(), before + 1);
    EXPECT_FALSE(base.get_Table(firstName));
    EXPECT_TRUE(base.get_Table(secondName));
    EXPECT_TRUE(second->FirstRecord());
    second = nullptr;
    EXPECT_EQ(base.get_TableCount(), before);

    // The statement stays prepared across the drop. Its next run has to look the name up again and
    // answer 0x70503 as a new statement would, without using what the earlier runs had found.
    ASSERT_EQ(ExecOurs("DROP TABLE pairs"), 0u);
    try {
        statement->SqlSelect();
        ADD_FAILURE() << "a listing of a dropped table ran";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x70503u);
    }
    // The statement is given back before the Reopen below closes the database it was made from.
    db->RemoveStatement(*statement);
    // One less than at the start: pairs is gone, and the failed run left no result table.
    EXPECT_EQ(base.get_TableCount(), before - 1);
    // A listing of the database survives a reopen of it.
    Reopen();
    Rows tables = RunOursListing("SHOW TABLES");
    EXPECT_EQ(tables.size(), Base().get_TableCount() + 1);
}

// A listing is a query: it stands where a query stands.
TEST_F(ShowStatements, AListingIsAQuery) {
    MakeFixture();
    // UNION ALL keeps equal rows, so the single CHECK of parts comes out twice.
    Rows rows = RunOursListing("SHOW CHECKS OF parts UNION ALL SHOW CHECKS OF parts");
    EXPECT_EQ(rows.size(), 2u);
    // As a derived table the listing can be filtered by its own columns. In pairs the INTEGER
    // fields a and c are listed as LONG and b as VARCHAR, so two rows remain, with a first as in
    // the table.
    rows = RunOursListing("SELECT fld_name FROM (SHOW COLUMNS OF pairs) AS c WHERE fld_type = 'LONG'");
    ASSERT_EQ(rows.size(), 2u) << (rows.empty() ? "" : Show(rows[0]));
    EXPECT_EQ(Show(rows[0]), "('a')");
}


// The numbers of a sequence are 64-bit here, while its id is a LONG as in the listings of tables,
// links and triggers.
Shape const kSequences = {
    {"fld_name", kTypeVarChar, false},        {"fld_id", kTypeLong, false},
    {"fld_is_temporary", kTypeBoolean, false}, {"fld_current_value", kTypeLLong, false},
    {"fld_start_value", kTypeLLong, false},   {"fld_inc_value", kTypeLLong, false},
    {"fld_min_value", kTypeLLong, false},     {"fld_max_value", kTypeLLong, false},
    {"fld_do_cycle", kTypeBoolean, false},    {"fld_auto_dropped", kTypeBoolean, false},
};

// fld_keystructure is nullable because a store without a declared key has none; for such a store
// the test expects NULL.
Shape const kKeyValues = {
    {"fld_name", kTypeVarChar, false},       {"fld_id", kTypeLong, false},
    {"fld_type", kTypeString, false},        {"fld_owner_name", kTypeVarChar, false},
    {"fld_keystructure", kTypeVarChar, true}, {"fld_compressed", kTypeBoolean, false},
};

// fld_keys, fld_ptrs and fld_linked_tables hold lists written into one text. They are not
// nullable: a binary link, which has no keys, shows the empty text.
Shape const kLinks = {
    {"fld_id", kTypeLong, false},           {"fld_name", kTypeVarChar, false},
    {"fld_kind", kTypeString, false},       {"fld_keys", kTypeVarChar, false},
    {"fld_ptrs", kTypeVarChar, false},      {"fld_left_type", kTypeString, false},
    {"fld_right_type", kTypeString, false}, {"fld_branch_count", kTypeUShort, false},
    {"fld_temporary", kTypeBoolean, false}, {"fld_ondelete", kTypeString, false},
    {"fld_onupdate", kTypeString, false},   {"fld_link_owner", kTypeVarChar, false},
    {"fld_linked_tables", kTypeVarChar, false}, {"fld_count", kTypeULong, false},
};

// Compares the description the latest listing left with a Shape. The sizes are asserted first
// because the loop uses one index for all four vectors; on a difference the helper returns before
// it reads any of them.
void ExpectShape(std::vector<std::string> const& names, std::vector<std::uint32_t> const& types,
                 std::vector<bool> const& nullable, Shape const& shape) {
    ASSERT_EQ(names.size(), shape.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], shape[i].name) << "column " << i + 1;
        EXPECT_EQ(types[i], shape[i].type) << names[i];
        EXPECT_EQ(nullable[i], shape[i].nullable) << names[i];
    }
}

// Sequences and key-value stores made through the host API, links by the
// harness's join tables; each listing against the registries.
TEST_F(ShowStatements, RegistriesAreListedInTheirOrder) {
    // Sequences belong to the wider interface I_DatabaseEx, which is reached by a cast from the
    // base database. The cast gives null if the object lacks it, so it is asserted before use.
    auto* dbex = dynamic_cast<I_DatabaseEx*>(db->get_BaseDatabase().get());
    ASSERT_TRUE(dbex);
    // Empty registries: the columns and no rows.
    EXPECT_TRUE(RunOursListing("SHOW SEQUENCES").empty());
    // Checked right after a listing without rows: names, types and nullability must come from the
    // listing itself and not from its first row. It has to stand before the next listing, which
    // overwrites the three vectors.
    ExpectShape(columns, columnTypes, columnNullable, kSequences);
    EXPECT_TRUE(RunOursListing("SHOW KEYVALUES").empty());
    ExpectShape(columns, columnTypes, columnNullable, kKeyValues);
    EXPECT_TRUE(RunOursListing("SHOW LINKS").empty());
    ExpectShape(columns, columnTypes, columnNullable, kLinks);

    // Two sequences that differ in their flags: seq_a steps by 5 and is permanent, seq_t is
    // temporary and dropped automatically. The difference matters at the end of the test, where
    // one sequence is left after the reopen.
    dbex->CreateSequence(String("seq_a"), false, false, 1, 1000, 5, true, 10);
    dbex->CreateSequence(String("seq_t"), true, true, -50, 50, 1, false, 0);
    smart_ptr<I_Sequence> a = dbex->get_Sequence(String("seq_a"));
    ASSERT_TRUE(a);
    // Two values are drawn so that the current value is compared on a sequence in use. The
    // expected value is then read from the sequence object itself and not worked out here.
    a->get_NextValue();
    a->get_NextValue();
    Rows sequences = RunOursListing("SHOW SEQUENCES");
    ASSERT_EQ(sequences.size(), dbex->get_SequenceCount());
    for (std::uint32_t i = 1; i <= dbex->get_SequenceCount(); ++i) {
        smart_ptr<I_Sequence> s = dbex->get_Sequence(i);
        Row const& row = sequences[i - 1];
        SCOPED_TRACE(s->get_Name().toUtf8());
        EXPECT_EQ(Text(row, "fld_name"), s->get_Name().toUtf8());
        EXPECT_EQ(Int(row, "fld_id"), s->get_ID());
        EXPECT_EQ(Int(row, "fld_is_temporary"), s->get_IsTemporary() ? 1 : 0);
        EXPECT_EQ(Int(row, "fld_current_value"), s->get_CurrentValue_Simple());
        EXPECT_EQ(Int(row, "fld_start_value"), s->get_StartValue());
        EXPECT_EQ(Int(row, "fld_inc_value"), s->get_IncrementValue());
        EXPECT_EQ(Int(row, "fld_min_value"), s->get_MinValue());
        EXPECT_EQ(Int(row, "fld_max_value"), s->get_MaxValue());
        EXPECT_EQ(Int(row, "fld_do_cycle"), s->get_IsCycled() ? 1 : 0);
        EXPECT_EQ(Int(row, "fld_auto_dropped"), s->get_IsAutoDropped() ? 1 : 0);
    }
    EXPECT_EQ(Int(sequences[0], "fld_inc_value"), 5);
    EXPECT_EQ(Int(sequences[1], "fld_is_temporary"), 1);
    EXPECT_EQ(Int(sequences[1], "fld_auto_dropped"), 1);

    // Loaded only now, because the check above needs a database without links. It brings the
    // tables a, b and c and the links between them that the rest of the test names.
    LoadJoinTables();
    I_Database& base = Base();
    // Three kinds of store: a plain one, one with a declared key that is also compressed, and one
    // owned by table b. The listing must give the database's own stores first, in the order they
    // were made, and then the table's.
    base.CreateKeyValue(String("kv_plain"), 0);
    base.CreateKeyValueWithKey(String("kv_keyed"), String("ULong, VarChar"), kKeyValueFlag_Compressed);
    smart_ptr<I_TableEx> b = base.get_Table(String("b"));
    b->CreateKeyValue(String("kv_of_b"), 0);
    Rows stores = RunOursListing("SHOW KEYVALUES");
    ASSERT_EQ(stores.size(), 3u);
    EXPECT_EQ(Text(stores[0], "fld_name"), "kv_plain");
    EXPECT_EQ(Text(stores[0], "fld_type"), "kKeyValueDefault");
    EXPECT_EQ(Text(stores[0], "fld_owner_name"), base.get_Name().toUtf8());
    EXPECT_TRUE(IsNull(stores[0], "fld_keystructure"));
    EXPECT_EQ(Int(stores[0], "fld_compressed"), 0);
    EXPECT_EQ(Text(stores[1], "fld_name"), "kv_keyed");
    EXPECT_EQ(Text(stores[1], "fld_type"), "kKeyValueWithKey");
    // The key was declared as "ULong, VarChar" with a space, and the listing must show it without
    // one, though still with the comma between its parts.
    EXPECT_EQ(Text(stores[1], "fld_keystructure").find(' '), std::string::npos);
    EXPECT_NE(Text(stores[1], "fld_keystructure").find(','), std::string::npos) << Text(stores[1], "fld_keystructure");
    EXPECT_EQ(Int(stores[1], "fld_compressed"), 1);
    EXPECT_EQ(Text(stores[2], "fld_name"), "kv_of_b");
    EXPECT_EQ(Text(stores[2], "fld_type"), "kKeyValueForTable");
    EXPECT_EQ(Text(stores[2], "fld_owner_name"), "b");
    // The owner's name restricts nothing; one name is the database.
    EXPECT_EQ(RunOursListing("SHOW KEYVALUES FROM a OF \"" + base.get_Name().toUtf8() + "\"").size(), 3u);
    // With a single name that name is the database, so the existing table "a" is refused here as
    // an unknown database, while the form with two names above takes it as an owner.
    EXPECT_EQ(TextFails("SHOW KEYVALUES FROM a"), 0x51504u);

    // The join tables' links: "ab" on values, the ObjectPtr "b_op", the binary "ac".
    Rows links = RunOursListing("SHOW LINKS");
    ASSERT_EQ(links.size(), base.get_LinkCount());
    // The rows are copied under their link names, since the checks below pick out three links
    // whatever their positions.
    std::map<std::string, Row> byName;
    for (std::uint32_t i = 1; i <= base.get_LinkCount(); ++i) {
        smart_ptr<I_Link> link = base.get_Link(i);
        Row const& row = links[i - 1];
        SCOPED_TRACE(link->get_LinkName().toUtf8());
        EXPECT_EQ(Text(row, "fld_name"), link->get_LinkName().toUtf8());
        EXPECT_EQ(Int(row, "fld_id"), link->get_ID());
        EXPECT_EQ(Int(row, "fld_branch_count"), link->get_BranchCount());
        EXPECT_EQ(Int(row, "fld_count"), link->get_Count());
        byName[Text(row, "fld_name")] = row;
    }
    // Needed before the lookups below: operator[] on a map makes an empty Row for a missing name,
    // and reading a cell of that row would go past its end.
    ASSERT_TRUE(byName.count("ab") && byName.count("b_op") && byName.count("ac"));
    EXPECT_EQ(Text(byName["ac"], "fld_kind"), "BinaryLink");
    // In this list each name is followed by a space, the last one included, so two tables give "a
    // c ". The keys of the value link "ab" are written the same way, "id ", while the ObjectPtr's
    // "RecID" and "op" have no space after them.
    EXPECT_EQ(Text(byName["ac"], "fld_linked_tables"), "a c ");
    EXPECT_EQ(Text(byName["ac"], "fld_keys"), "");
    EXPECT_EQ(Text(byName["b_op"], "fld_kind"), "ObjectPtr");
    EXPECT_EQ(Text(byName["b_op"], "fld_keys"), "RecID");
    EXPECT_EQ(Text(byName["b_op"], "fld_ptrs"), "op");
    EXPECT_EQ(Text(byName["ab"], "fld_kind"), "RdbLink");
    EXPECT_EQ(Text(byName["ab"], "fld_keys"), "id ");
    EXPECT_EQ(Text(byName["ab"], "fld_ptrs"), "ak ");
    // Two names: the links the table takes part in.
    std::set<std::string> ofC;
    for (Row const& row : RunOursListing("SHOW LINKS OF c FROM \"" + base.get_Name().toUtf8() + "\""))
        ofC.insert(Text(row, "fld_name"));
    EXPECT_EQ(ofC, std::set<std::string>{"ac"});
    // With two names the first is a table, so the unknown one answers the table's code 0x70503.
    // The same word as the only name is taken for a database and answers 0x51504.
    EXPECT_EQ(TextFails("SHOW LINKS OF nosuch FROM \"" + base.get_Name().toUtf8() + "\""), 0x70503u);
    EXPECT_EQ(TextFails("SHOW LINKS FROM nodb"), 0x51504u);

    // What was listed is listed alike after a reopen.
    Reopen();
    EXPECT_EQ(RunOursListing("SHOW LINKS").size(), links.size());
    EXPECT_EQ(RunOursListing("SHOW KEYVALUES").size(), 3u);
    // The temporary sequence lives in memory only.
    EXPECT_EQ(RunOursListing("SHOW SEQUENCES").size(), 1u);
}


// fld_object_name is not nullable because a trigger of the database has a name to show as well:
// that of the database.
Shape const kTriggers = {
    {"fld_name", kTypeVarChar, false},     {"fld_text", kTypeText, true},
    {"fld_enabled", kTypeBoolean, false},  {"fld_foreachrow", kTypeBoolean, false},
    {"fld_time", kTypeString, false},      {"fld_events", kTypeString, false},
    {"fld_object_type", kTypeString, false}, {"fld_object_name", kTypeVarChar, false},
    {"fld_custom_property_count", kTypeULong, true}, {"fld_id", kTypeLong, false},
};

TEST_F(ShowStatements, TriggersOfTheDatabaseAndOfATable) {
    MakeFixture();
    EXPECT_TRUE(RunOursListing("SHOW TRIGGERS").empty());
    ExpectShape(columns, columnTypes, columnNullable, kTriggers);
    I_Database& base = Base();
    smart_ptr<I_TableEx> parts = base.get_Table(String("parts"));
    smart_ptr<I_TableEx> pairs = base.get_Table(String("pairs"));
    // Two triggers on tables with opposite settings and one of the database itself, made by the
    // overload without a table. The event flags are joined with |, and the listing writes their
    // names one after the other without a separator: kTriggerInsert | kTriggerUpdate shows as
    // "InsertUpdate".
    ASSERT_TRUE(base.CreateTrigger(String("on_parts"), parts, true, String("BEGIN END"), true, kTriggerAfter,
                                   kTriggerInsert | kTriggerUpdate));
    ASSERT_TRUE(base.CreateTrigger(String("on_pairs"), pairs, false, String("BEGIN END"), false, kTriggerBefore,
                                   kTriggerDelete));
    ASSERT_TRUE(base.CreateTrigger(String("at_start"), String("BEGIN END"), true, kTriggerAfter, kTriggerDB_StartUp));
    Rows all = RunOursListing("SHOW TRIGGERS");
    ASSERT_EQ(all.size(), base.get_TriggerCount());
    std::map<std::string, Row> byName;
    for (Row const& row : all) byName[Text(row, "fld_name")] = row;
    ASSERT_EQ(byName.size(), 3u);
    // References into the map stay valid while the later lookups run, as std::map does not move
    // its elements. They must be read before the next listing replaces the column names.
    Row const& p = byName["on_parts"];
    EXPECT_EQ(Text(p, "fld_events"), "InsertUpdate");
    EXPECT_EQ(Text(p, "fld_time"), "After");
    EXPECT_EQ(Text(p, "fld_object_type"), "Table");
    EXPECT_EQ(Text(p, "fld_object_name"), "parts");
    EXPECT_EQ(Int(p, "fld_foreachrow"), 1);
    EXPECT_EQ(Int(p, "fld_enabled"), 1);
    EXPECT_EQ(Text(p, "fld_text"), "BEGIN END");
    Row const& q = byName["on_pairs"];
    EXPECT_EQ(Text(q, "fld_events"), "Delete");
    EXPECT_EQ(Text(q, "fld_time"), "Before");
    EXPECT_EQ(Int(q, "fld_enabled"), 0);
    Row const& d = byName["at_start"];
    EXPECT_EQ(Text(d, "fld_object_type"), "Database");
    EXPECT_EQ(Text(d, "fld_object_name"), base.get_Name().toUtf8());
    EXPECT_EQ(Text(d, "fld_events"), "DB_StartUp");
    // Two names: the table's triggers only.
    std::string const ofDb = " FROM \"" + base.get_Name().toUtf8() + "\"";
    Rows ofParts = RunOursListing("SHOW TRIGGERS OF parts" + ofDb);
    ASSERT_EQ(ofParts.size(), 1u);
    EXPECT_EQ(Text(ofParts[0], "fld_name"), "on_parts");
    // FROM and OF read alike, in either place.
    std::string const db = " OF \"" + base.get_Name().toUtf8() + "\"";
    // The four spellings must give the same single row as the first, compared as a whole through
    // Show. From the line above to the end of this test `db` is this local text and hides the
    // fixture's handle of that name, so calls to the database go through `base`.
    for (std::string const& text : {"SHOW TRIGGERS FROM parts" + ofDb, "SHOW TRIGGERS FROM parts" + db,
                                    "SHOW TRIGGERS OF parts" + db}) {
        Rows same = RunOursListing(text);
        ASSERT_EQ(same.size(), 1u) << text;
        EXPECT_EQ(Show(same[0]), Show(ofParts[0])) << text;
    }
    // A table without triggers gives no rows, while an unknown one is refused, here with 0x51500
    // and not with the 0x70503 that the column and index listings answer.
    EXPECT_TRUE(RunOursListing("SHOW TRIGGERS OF empty_one" + ofDb).empty());
    EXPECT_EQ(TextFails("SHOW TRIGGERS OF nosuch" + ofDb), 0x51500u);
    EXPECT_EQ(TextFails("SHOW TRIGGERS FROM nodb"), 0x51504u);
}

TEST_F(ShowStatements, VariablesAndKeywords) {
    // The user variables the process has seen, each with its value as text.
    ASSERT_EQ(ExecOurs("SELECT 42, 'text', NULL INTO @show_a, @show_b, @show_n"), 0u);
    Rows variables = RunOursListing("SHOW VARIABLES");
    EXPECT_EQ(columns, (std::vector<std::string>{"fld_name", "fld_value"}));
    // Kept by name, because the listing covers the variables of the whole process and others may
    // be among them.
    std::map<std::string, std::string> values;
    for (Row const& row : variables) values[Text(row, "fld_name")] = Text(row, "fld_value");
    EXPECT_EQ(values["@show_a"], "42");
    EXPECT_EQ(values["@show_b"], "text");
    // Tested before the value is read: operator[] below would itself add the name with an empty
    // text, and a variable missing from the listing would then pass. A variable set to NULL has to
    // be listed, with an empty value.
    EXPECT_EQ(values.count("@show_n"), 1u);
    EXPECT_EQ(values["@show_n"], "");

    Rows keywords = RunOursListing("SHOW ZKEYWORDS");
    EXPECT_EQ(columns, std::vector<std::string>{"fld_keyword"});
    std::vector<std::string> words;
    for (Row const& row : keywords) words.push_back(Text(row, "fld_keyword"));
    // Also the precondition of the binary_search below, whose answer means nothing on an unsorted
    // list. The order is that of bytes, which suits words that the last loop shows to be free of
    // capitals.
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
    EXPECT_GT(words.size(), 400u);
    for (char const* word : {"select", "zidents", "zkeywords", "zerrors", "show", "diagnose"})
        EXPECT_TRUE(std::binary_search(words.begin(), words.end(), word)) << word;
    for (std::string const& word : words) {
        // The words must be bare: no quotes carried over from a grammar or a table of tokens, and
        // no capital letters.
        EXPECT_EQ(word.find_first_of("\"'ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << word;
        EXPECT_FALSE(word.empty());
    }
}


TEST_F(ShowStatements, IdentifiersOfTheSchemaSorted) {
    MakeFixture();
    Rows idents = RunOursListing("SHOW ZIDENTS");
    EXPECT_EQ(columns, (std::vector<std::string>{"fld_ident", "fld_KindString", "fld_Kind"}));
    // Holds one kind for each name, the last one listed. That is enough for names used once;
    // pairs_bc is both an index and a constraint, so its two rows are looked for in the set of
    // pairs further down.
    std::map<std::string, std::pair<std::string, long long>> byIdent;
    std::vector<std::string> order;
    for (Row const& row : idents) {
        byIdent[Text(row, "fld_ident")] = {Text(row, "fld_KindString"), Int(row, "fld_Kind")};
        order.push_back(Text(row, "fld_ident"));
        // Unlike SHOW TABLES, this listing must leave out its own result table.
        EXPECT_NE(Text(row, "fld_ident").rfind("tmp_table_", 0), 0u) << "an internal table is listed";
    }
    // Sorted without regard to case, by the same comparison the strings of the engine use; a
    // comparison of bytes would put RecID before parts. Neighbours that are equal, such as the two
    // rows of pairs_bc, are in order, since the predicate is a strict less-than.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), [](std::string const& a, std::string const& b) {
        return String::fromUtf8(a).caseCompare(String::fromUtf8(b)) < 0;
    }));
    EXPECT_EQ(byIdent["parts"], std::make_pair(std::string("TABLE"), 1LL));
    // A field is listed under its table's name, "parts.qty". RecID and OID belong to no single
    // table and stand alone, which is why the count below starts at 2.
    EXPECT_EQ(byIdent["parts.qty"], std::make_pair(std::string("FIELD"), 3LL));
    EXPECT_EQ(byIdent["RecID"], std::make_pair(std::string("FIELD"), 3LL));
    EXPECT_EQ(byIdent["OID"], std::make_pair(std::string("FIELD"), 3LL));
    EXPECT_EQ(byIdent["pairs_ab"], std::make_pair(std::string("CONSTRAINT"), 12LL));
    // CREATE INDEX makes an index and the index constraint of that name.
    std::set<std::pair<std::string, std::string>> kinds;
    for (Row const& row : idents) kinds.insert({Text(row, "fld_ident"), Text(row, "fld_KindString")});
    EXPECT_TRUE(kinds.count({"pairs_bc", "INDEX"}));
    EXPECT_TRUE(kinds.count({"pairs_bc", "CONSTRAINT"}));
    // One row per table, field, constraint and index of the fixture, and RecID and OID.
    std::size_t expected = 2;
    I_Database& base = Base();
    // Rebuilds the number of rows from the host API. Each table adds itself, its fields, its
    // compound indexes, its constraints, and one for each field with an index file. For example,
    // empty_one, with one field and neither index nor constraint, adds 2.
    for (std::uint32_t i = 1; i <= base.get_TableCount(); ++i) {
        smart_ptr<I_TableEx> table = base.get_TableEx(i);
        expected += 1 + table->get_FieldCount() + table->get_CompoundIndexCount();
        for (std::uint16_t f = 1; f <= table->get_FieldCount(); ++f)
            if (table->get_FieldEx(f)->get_Indexed() && table->get_FieldEx(f)->get_Storage()->get_IndexFile(false)) ++expected;
        expected += static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kIID))->get_ConstraintCount();
    }
    EXPECT_EQ(idents.size(), expected);
    EXPECT_EQ(TextFails("SHOW ZIDENTS FROM nodb"), 0x51504u);
}

TEST_F(ShowStatements, ErrorsTypesAndProcedures) {
    Rows errors = RunOursListing("SHOW ZERRORS");
    EXPECT_EQ(columns, (std::vector<std::string>{"fld_ErrorCode", "fld_ErrorCodeHex", "fld_ErrorName", "fld_ErrorText"}));
    EXPECT_GT(errors.size(), 100u);
    bool sawUnknownDb = false;
    for (Row const& row : errors)
        if (Int(row, "fld_ErrorCode") == 0x51504) {
            sawUnknownDb = true;
            EXPECT_EQ(Text(row, "fld_ErrorCodeHex"), "51504");
            EXPECT_FALSE(IsNull(row, "fld_ErrorText"));
        }
    EXPECT_TRUE(sawUnknownDb);
    // Each code names the exception class a host catches it as.
    struct Named {
        long long code;
        char const* name;
    } const named[] = {
        {0x0A000, "xFeatureError"},        {0x51504, "xDBError"},
        {0x70503, "xTableError"},          {0x83507, "xIndexStyleError"},
        {0x99513, "xLinkError"},           {0x21502, "zsql::xCardinalitySQLError"},
        {0x42508, "zsql::xSyntaxOrAccessSQLError"}, {0x71000, "zsql::xZSQLException"},
    };
    for (Named const& n : named) {
        // The flag makes a code without a row a failure; the comparison inside the loop would
        // otherwise not run at all. If a code has several rows, each of them must carry the class
        // name.
        bool seen = false;
        for (Row const& row : errors)
            if (Int(row, "fld_ErrorCode") == n.code) {
                seen = true;
                EXPECT_EQ(Text(row, "fld_ErrorName"), n.name) << std::hex << n.code;
            }
        EXPECT_TRUE(seen) << std::hex << n.code;
    }
    // No row may fall back to the common base class, so a newly listed error code needs an
    // exception class of its own kind assigned.
    for (Row const& row : errors) EXPECT_NE(Text(row, "fld_ErrorName"), "xException") << Int(row, "fld_ErrorCode");

    Rows types = RunOursListing("SHOW TYPES");
    // The listing follows the database's registry of types. The fixed minimum and the categories
    // below keep the test from passing on a registry that is nearly empty.
    ASSERT_EQ(types.size(), Base().get_TypeCount());
    EXPECT_GE(types.size(), 9u);
    std::set<std::string> categories;
    for (Row const& row : types) {
        categories.insert(Text(row, "fld_category"));
        EXPECT_FALSE(Text(row, "fld_name").empty());
    }
    for (char const* c : {"vcIntegerType", "vcRealType", "vcStringType", "vcDateType", "vcMoneyType"})
        EXPECT_TRUE(categories.count(c)) << c;
    EXPECT_EQ(TextFails("SHOW TYPES OF nodb"), 0x51504u);

    // The short form has just the routines made by users, so it is empty here. With ALL the
    // built-in functions are listed as well, under other columns and marked by fld_System.
    EXPECT_TRUE(RunOursListing("SHOW PROCEDURES").empty());
    EXPECT_EQ(columns, (std::vector<std::string>{"fld_Procedure", "fld_Create_Procedure"}));
    Rows all = RunOursListing("SHOW PROCEDURES ALL");
    EXPECT_EQ(columns.size(), 11u);
    std::map<std::string, Row> byName;
    for (Row const& row : all) byName[Text(row, "fld_Procedure")] = row;
    ASSERT_TRUE(byName.count("abs") && byName.count("count"));
    EXPECT_EQ(Text(byName["abs"], "fld_Category"), "Numeric functions");
    EXPECT_EQ(Int(byName["abs"], "fld_System"), 1);
    EXPECT_EQ(Text(byName["count"], "fld_Category"), "Aggregation functions");
    EXPECT_EQ(TextFails("SHOW PROCEDURES ALL FROM nodb"), 0x51504u);
}

TEST_F(ShowStatements, CountersOfEachObjectKind) {
    MakeFixture();
    // Keeps the prepared statements alive over the DROP TABLE, so that each can be run a second
    // time.
    std::vector<smart_ptr<I_SqlStatement>> statements;
    // The row count and the first name fix each set of counters and where it starts; the values
    // are not compared, since they depend on what has run before. STATUS and STATISTIC, FOR and
    // OF, COLUMN and FIELD are taken as the same words.
    struct Case {
        char const* text;
        std::size_t rows;
        char const* first;
    } const cases[] = {
        {"SHOW STATUS", 11, "CACHE DIRTY PAGES"},
        {"SHOW STATISTIC FOR SERVER", 2, "CONNECT"},
        {"SHOW STATUS FOR DATABASE", 28, "COMMIT"},
        {"SHOW STATUS OF TABLE parts", 15, "ADD RECORD"},
        {"SHOW STATUS FOR COLUMN parts.qty", 5, "FIND INDEXED"},
        {"SHOW STATUS OF FIELD pairs.a", 5, "FIND INDEXED"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        Rows rows = RunOursListing(c.text);
        EXPECT_EQ(columns, (std::vector<std::string>{"fld_name", "fld_value", "fld_level"}));
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(Text(rows[0], "fld_name"), c.first);
    }
    // Each kind of object answers with its own code. An unknown database gives 0x51500 here, where
    // it is the object asked about, and not the 0x51504 of the listings that name it after FROM.
    struct Refusal {
        char const* text;
        std::uint32_t code;
    } const refusals[] = {
        {"SHOW STATUS FOR TABLE nosuch", 0x70503},
        {"SHOW STATUS FOR LINK nosuch", 0x81502},
        {"SHOW STATUS FOR INDEX nosuch", 0x83507},
        {"SHOW STATUS FOR COLUMN parts.nosuch", 0x8050B},
        {"SHOW STATUS FOR DATABASE nodb", 0x51500},
    };
    for (Refusal const& r : refusals) EXPECT_EQ(TextFails(r.text), r.code) << r.text;
    // A prepared listing finds its object again at each run: after the
    // table and the field went, it answers their codes (no stale counters).
    for (char const* text : {"SHOW STATUS FOR TABLE pairs", "SHOW STATUS FOR COLUMN pairs.c", "SHOW INDEXES OF pairs",
                             "SHOW CONSTRAINTS OF pairs"}) {
        // Run once while pairs still exists, to show that the statement is good and that the later
        // error comes from the drop. The cursor is not kept.
        smart_ptr<I_SqlStatement> statement = db->CreateStatement(String(text));
        EXPECT_TRUE(statement->SqlSelect()) << text;
        statements.push_back(statement);
    }
    ASSERT_EQ(ExecOurs("DROP TABLE pairs"), 0u);
    // In the order of the texts above. The second, on the column pairs.c, answers the field's code
    // 0x8050B although the whole table is gone; the other three answer the table's code.
    std::uint32_t const codes[] = {0x70503, 0x8050B, 0x70503, 0x70503};
    for (std::size_t i = 0; i < statements.size(); ++i) {
        try {
            statements[i]->SqlSelect();
            ADD_FAILURE() << "statement " << i << " ran after its table went";
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), codes[i]) << i;
        }
        db->RemoveStatement(*statements[i]);
    }
}

TEST_F(ShowStatements, ServerListingsWithoutAServer) {
    // Without a host server: the log listings are empty, the connections refused.
    EXPECT_TRUE(RunOursListing("SHOW LOGS").empty());
    // A listing without rows still has its columns, so a host can read the result in the same way
    // with or without a server.
    EXPECT_EQ(columns, (std::vector<std::string>{"fld_log_name", "fld_log_size"}));
    EXPECT_TRUE(RunOursListing("SHOW SERVER LOG 100, 20 FROM START FOR 'x'").empty());
    EXPECT_EQ(columns, (std::vector<std::string>{"fld_log", "fld_log_offset", "fld_chunk_size", "fld_log_size"}));
    EXPECT_EQ(TextFails("SHOW CONNECTIONS"), 0xA000u);
    EXPECT_TRUE(RunOursListing("SHOW CHANNELS").empty());
    EXPECT_EQ(columns, (std::vector<std::string>{"fld_channels", "fld_subscribed"}));
    // The users are those of the database's "sysuser" table.
    EXPECT_EQ(TextFails("SHOW USERS"), 0x70503u);
    // With the table present the same statement that was just refused must work: the users are
    // looked up at the time of the run.
    ASSERT_EQ(ExecOurs("CREATE TABLE sysuser (fld_name VARCHAR(64), fld_is_admin BOOLEAN)"), 0u);
    ASSERT_EQ(ExecOurs("INSERT INTO sysuser (fld_name, fld_is_admin) VALUES ('ann', TRUE)"), 0u);
    ASSERT_EQ(ExecOurs("INSERT INTO sysuser (fld_name, fld_is_admin) VALUES ('bob', FALSE)"), 0u);
    Rows users = RunOursListing("SHOW USERS");
    // The listing's columns have names of their own, fld_Name and fld_IsAdmin, not those of the
    // table it reads. The BOOLEAN shows as 1 and 0.
    EXPECT_EQ(columns, (std::vector<std::string>{"fld_Name", "fld_IsAdmin"}));
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(Show(users[0]), "('ann', 1)");
    EXPECT_EQ(Show(users[1]), "('bob', 0)");
    ASSERT_EQ(ExecOurs("DROP TABLE sysuser"), 0u);
    // A table of that name without fld_is_admin leads to the code of a missing field, 0x8050B,
    // which tells this state from that of no table at all, 0x70503.
    ASSERT_EQ(ExecOurs("CREATE TABLE sysuser (fld_name VARCHAR(64))"), 0u);
    EXPECT_EQ(TextFails("SHOW USERS"), 0x8050Bu);
}


// Under a host server (the strict fake): the listings that need its
// operations answer empty or refuse with their codes, the names of open
// databases are in lower case, and nothing is asked of the server.
TEST_F(ShowStatements, UnderAHostServer) {
    MakeFixture();
    // Both fakes are declared outside the block, so that they outlive the client's scope and the
    // calls they recorded can be read after it.
    orx::test::FakeServer server;
    orx::test::FakeClientHandler client;
    {
        // While this object lives, statements run on behalf of `client`. Until mServer is set
        // further down, the client has no right to administer: the connections are refused with a
        // code, while the log listings just answer empty.
        orx::test::ClientScope scope(&client);
        // A client that may not administer the server.
        EXPECT_EQ(TextFails("SHOW CONNECTIONS"), 0x82519u);
        EXPECT_TRUE(RunOursListing("SHOW LOGS").empty());
        EXPECT_TRUE(RunOursListing("SHOW LOG 10").empty());
        // The database's folder exists, yet diagnosing a database by its path is refused with
        // 0xA000 while a host server's client is asking.
        EXPECT_EQ(TextFails("DIAGNOSE DATABASE '" + folder->str() + "'"), 0xA000u);
        Rows databases = RunOursListing("SHOW DATABASES");
        ASSERT_FALSE(databases.empty());
        for (Row const& row : databases) {
            std::string name = Text(row, "fld_name");
            std::string lower = name;
            // The characters go through unsigned char because tolower is not defined for negative
            // values, which a plain char can hold for bytes above 127.
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            EXPECT_EQ(name, lower);
        }
        // The client's language: past the languages loaded, the first one's texts.
        client.mLanguageID = 7;
        Rows errors = RunOursListing("SHOW ZERRORS");
        std::size_t texts = 0;
        // Counts the rows that have a text. Language 7 is beyond those loaded, so without the
        // fallback to the first language the count would stay near 0.
        for (Row const& row : errors) texts += IsNull(row, "fld_ErrorText") ? 0 : 1;
        EXPECT_GT(texts, 100u);
        // From here on the client has a server, which is what gives it the right: SHOW
        // CONNECTIONS, refused above, now answers, though without rows.
        client.mServer = &server;
        // With the right: a server that keeps no logs and lists no clients.
        client.mHasClients = false;
        EXPECT_TRUE(RunOursListing("SHOW CONNECTIONS").empty());
        EXPECT_TRUE(RunOursListing("SHOW LOGS").empty());
    }
    EXPECT_TRUE(server.mCalls.empty());
    // The full list of requests that reached the client's handler. The log listings made before
    // the right was given are absent, so they were answered without asking; the two entries come
    // from the last two listings.
    EXPECT_EQ(client.mCalls, (std::vector<std::string>{"get_ClientInfos", "get_Logs sizes"}));
}

// The columns from fld_ssl_cipherBits on are nullable because they are meaningful for an encrypted
// connection only; fld_ssl itself is set in both cases.
Shape const kConnections = {
    {"fld_id", kTypeULLong, false},           {"fld_address", kTypeString, false},
    {"fld_login", kTypeString, false},        {"fld_database", kTypeVarChar, false},
    {"fld_login_time", kTypeDateTime, false}, {"fld_last_activity", kTypeDateTime, false},
    {"fld_cursor_count", kTypeULong, false},  {"fld_ssl", kTypeBoolean, false},
    {"fld_ssl_cipherBits", kTypeLong, true},  {"fld_ssl_compression", kTypeBoolean, true},
    {"fld_ssl_version", kTypeVarChar, true},  {"fld_ssl_cipher", kTypeVarChar, true},
    {"fld_ssl_cipher_version", kTypeVarChar, true}, {"fld_ssl_client_X509_name", kTypeVarChar, true},
};

// The local calendar text of a moment, as a date-time cell shows it.
std::string LocalText(std::uint64_t milliseconds) {
    // Whole seconds: the division drops the milliseconds, so 1500 becomes second 1.
    time_t const seconds = static_cast<time_t>(milliseconds / 1000);
    tm local{};
    // Uses the time zone of the process, as the cell does, so the expected text fits whatever zone
    // the test runs in. tm counts years from 1900 and months from 0, hence the additions below.
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// The server's logs, one chunk of a log, and its clients, for a client that
// may administer the server.
TEST_F(ShowStatements, LogsAndConnectionsOfTheHostServer) {
    orx::test::FakeServer server;
    orx::test::FakeClientHandler client;
    client.mServer = &server;
    client.mLogs = {{"server.log", "0123456789"}, {"empty.log", ""}, {"sql.log", "abc"}};
    // Declared after the fakes and so ended before them: the client is no longer the current one
    // when it is destroyed.
    orx::test::ClientScope scope(&client);
    Rows logs = RunOursListing("SHOW LOGS");
    ASSERT_EQ(logs.size(), 3u);
    // The second column is the length of the log's content: 10 for "0123456789", and 0 for the
    // empty log, which is listed all the same.
    EXPECT_EQ(Show(logs[0]), "('server.log', 10)");
    EXPECT_EQ(Show(logs[1]), "('empty.log', 0)");
    EXPECT_EQ(Show(logs[2]), "('sql.log', 3)");
    // SHOW LOG chunk, offset [FROM START] FOR name: one row, the numbers as
    // the server leaves them; a second run asks for the same chunk.
    struct LogCase {
        char const* text;
        char const* row;
        char const* call;
    } const reads[] = {
        {"SHOW SERVER LOG 4, 2 FROM START FOR 'server.log'", "('2345', 6, 4, 10)", "ReadLogFromStart server.log 4 2"},
        {"SHOW SERVER LOG 4, 3 FOR 'server.log'", "('789', 10, 3, 10)", "ReadLog server.log 4 3"},
        {"SHOW SERVER LOG 100, 0 FROM START FOR 'sql.log'", "('abc', 3, 3, 3)", "ReadLogFromStart sql.log 100 0"},
        {"SHOW SERVER LOG 10, 0 FROM START FOR 'empty.log'", "('', 0, 0, 0)", "ReadLogFromStart empty.log 10 0"},
    };
    // Traced on "0123456789": 4 characters at offset 2 from the start give "2345" and the next
    // offset 6. Without FROM START the offset counts from the end: 3 back is position 7, where
    // just "789" is left, so the chunk size comes back as 3 and the offset as 10. A chunk larger
    // than the log is cut in the same way, 100 to 3 for "abc".
    for (LogCase const& c : reads) {
        SCOPED_TRACE(c.text);
        // Cleared for each case, so that the comparison below sees the calls of this text alone.
        client.mCalls.clear();
        Rows rows = RunOursText(c.text);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(Show(rows[0]), c.row);
        // Once a run: two of the prepared statement, one through SqlSelect.
        EXPECT_EQ(client.mCalls, (std::vector<std::string>{c.call, c.call, c.call}));
    }
    EXPECT_EQ(columns, (std::vector<std::string>{"fld_log", "fld_log_offset", "fld_chunk_size", "fld_log_size"}));
    // A log the server does not keep: its error.
    EXPECT_EQ(TextFails("SHOW SERVER LOG 10, 0 FOR 'none.log'"), 0x82502u);
    // A log is named, never reached by a path: nothing goes to the server.
    client.mCalls.clear();
    // Refused by its form with 0x55502, although a log named server.log exists; a plain name the
    // server does not keep answers 0x82502 instead.
    EXPECT_EQ(TextFails("SHOW SERVER LOG 10, 0 FOR '../server.log'"), 0x55502u);
    EXPECT_EQ(TextFails("SHOW SERVER LOG 10, 0 FROM START FOR '/etc/passwd'"), 0x55502u);
    EXPECT_TRUE(client.mCalls.empty());

    orx::ClientInfo plain;
    plain.id = 7;
    plain.login = String("ann");
    plain.address = String("10.0.0.7");
    plain.loginTime = 1500;
    // 365 days and 61,250 milliseconds after the epoch: second 31,536,061, which is 00:01:01 on
    // the first day of 1971 in UTC. The ull suffix keeps the product, about 31.5 thousand million,
    // from overflowing an int.
    plain.lastActivity = 86'400'000ull * 365 + 61'250;
    plain.database = String("Sales");
    plain.cursorCount = 3;
    // Starts as a copy of the plain connection, so that address, database, times and cursor count
    // are equal and the rows differ in id, login and the encryption data.
    orx::ClientInfo secure = plain;
    secure.id = 8;
    secure.login = String("bob");
    secure.ssl = true;
    secure.cipherBits = 256;
    secure.compression = true;
    secure.sslVersion = String("TLSv1.3");
    secure.cipher = String("TLS_AES_256_GCM_SHA384");
    secure.cipherVersion = String("TLSv1.3");
    secure.clientX509Name = String("CN=bob");
    // The higher id is put first on purpose of the check below: the rows must keep the order in
    // which the server gives its clients and not be sorted by id.
    client.mClients = {secure, plain};
    Rows connections = RunOursListing("SHOW CONNECTIONS");
    ASSERT_EQ(columns.size(), kConnections.size());
    // Read before any other listing runs, since the three vectors describe the latest one.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i], kConnections[i].name);
        EXPECT_EQ(columnTypes[i], kConnections[i].type) << columns[i];
        EXPECT_EQ(columnNullable[i], kConnections[i].nullable) << columns[i];
    }
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_EQ(Int(connections[0], "fld_id"), 8);
    EXPECT_EQ(Text(connections[0], "fld_login"), "bob");
    EXPECT_EQ(Int(connections[0], "fld_ssl"), 1);
    EXPECT_EQ(Int(connections[0], "fld_ssl_cipherBits"), 256);
    EXPECT_EQ(Int(connections[0], "fld_ssl_compression"), 1);
    EXPECT_EQ(Text(connections[0], "fld_ssl_cipher"), "TLS_AES_256_GCM_SHA384");
    EXPECT_EQ(Text(connections[0], "fld_ssl_client_X509_name"), "CN=bob");
    Row const& row = connections[1];
    EXPECT_EQ(Int(row, "fld_id"), 7);
    EXPECT_EQ(Text(row, "fld_address"), "10.0.0.7");
    // The name is shown as the server gave it, capital included, whereas SHOW DATABASES puts the
    // names of open databases in lower case.
    EXPECT_EQ(Text(row, "fld_database"), "Sales");
    EXPECT_EQ(Int(row, "fld_cursor_count"), 3);
    // Second 1 of the epoch in local time, without its milliseconds.
    EXPECT_EQ(Text(row, "fld_login_time").substr(0, 19), LocalText(1500));
    // The first 19 characters are the date and time down to the second; what a cell may show after
    // them is not compared.
    EXPECT_EQ(Text(row, "fld_last_activity").substr(0, 19), LocalText(plain.lastActivity));
    EXPECT_EQ(Int(row, "fld_ssl"), 0);
    // With fld_ssl at 0 the details must be NULL and not the zeros and empty texts of an unset
    // ClientInfo.
    for (char const* ssl : {"fld_ssl_cipherBits", "fld_ssl_compression", "fld_ssl_version", "fld_ssl_cipher",
                            "fld_ssl_cipher_version", "fld_ssl_client_X509_name"})
        EXPECT_TRUE(IsNull(row, ssl)) << ssl;
    EXPECT_TRUE(server.mCalls.empty());
}

// The channels the notification centre knows: in the application's own
// process every one is subscribed; under a host server a channel only
// another client took shows FALSE for the caller.
TEST_F(ShowStatements, ChannelsOfTheNotificationCentre) {
    EXPECT_TRUE(RunOursListing("SHOW CHANNELS").empty());
    ASSERT_EQ(ExecOurs("SUBSCRIBE CHANNEL 'alpha'"), 0u);
    ASSERT_EQ(ExecOurs("SUBSCRIBE CHANNEL 'beta'"), 0u);
    Rows local = RunOursListing("SHOW CHANNELS");
    ASSERT_EQ(local.size(), 2u);
    // A set, so the order in which the channels are listed is left open; the size check above
    // rules out a channel listed twice.
    std::set<std::string> seen;
    for (Row const& r : local) {
        seen.insert(Text(r, "fld_channels"));
        EXPECT_EQ(Int(r, "fld_subscribed"), 1);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"alpha", "beta"}));
    ASSERT_EQ(ExecOurs("UNSUBSCRIBE CHANNEL 'alpha'"), 0u);
    ASSERT_EQ(ExecOurs("UNSUBSCRIBE CHANNEL 'beta'"), 0u);
    // A channel is gone from the listing once its last subscriber has left. This also leaves none
    // behind for the part below, which counts rows exactly.
    EXPECT_TRUE(RunOursListing("SHOW CHANNELS").empty());

    // The process serves clients: subscriptions are theirs.
    struct ServerMode {
        // The mode is a global of the process. The destructor puts it back to false on any way
        // out, including the return of a failed ASSERT; otherwise the tests that follow would run
        // in server mode.
        ServerMode() { gKernelInServerMode = true; }
        ~ServerMode() { gKernelInServerMode = false; }
    } serverMode;
    // Declared after `serverMode`, so both clients are destroyed while the mode is still on.
    orx::test::FakeClientHandler first, second;
    {
        // The subscription belongs to the client and outlasts this scope, which merely says who is
        // asking. The second client therefore finds the channel in the next block.
        orx::test::ClientScope scope(&first);
        ASSERT_EQ(ExecOurs("SUBSCRIBE CHANNEL 'gamma'"), 0u);
    }
    {
        orx::test::ClientScope scope(&second);
        // The second client sees the channel with 0, as it is not its own. After its own SUBSCRIBE
        // there is still one row for "gamma", now with 1: the listing has one row for a channel,
        // not one for each subscriber.
        Rows rows = RunOursListing("SHOW CHANNELS");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(Show(rows[0]), "('gamma', 0)");
        ASSERT_EQ(ExecOurs("SUBSCRIBE CHANNEL 'gamma'"), 0u);
        rows = RunOursListing("SHOW CHANNELS");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(Show(rows[0]), "('gamma', 1)");
        ASSERT_EQ(ExecOurs("UNSUBSCRIBE CHANNEL 'gamma'"), 0u);
    }
    // The second client has left, but the first still holds the channel. When it leaves as well,
    // the listing is empty.
    orx::test::ClientScope scope(&first);
    ASSERT_EQ(ExecOurs("UNSUBSCRIBE CHANNEL 'gamma'"), 0u);
    EXPECT_TRUE(RunOursListing("SHOW CHANNELS").empty());
}

// Under a host server: the open databases (lower case, existence and
// access text from the server), then the registered ones not open here by
// their paths, then the further ones the server knows of.
TEST_F(ShowStatements, DatabasesAndProjectsOfTheHostServer) {
    orx::test::FakeClientHandler client;
    std::string const open = Base().get_Name().toUtf8();
    // Listed names of open databases are in lower case, so both the expected row and the key of
    // the access text are built from this form.
    std::string lower = open;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The open database is registered under its path, next to two that are not open here.
    // Other.zdb is put in the unregistered list below as well and is expected as a registered one.
    client.mRegisteredDatabases = {String::fromUtf8("/srv/dbs/" + open), String("/srv/dbs/Other.zdb"),
                                   String("/srv/dbs/gone.zdb")};
    client.mUnregisteredDatabases = {String("/srv/dbs/Other.zdb"), String("loose.zdb"), String("spare.zdb")};
    client.mRegisteredProjects = {String("/srv/projects/rep.zsp")};
    client.mUnregisteredProjects = {String("draft.zsp")};
    // The access text is asked for by the name the row shows: the bare lower-case name for the
    // open database and the full path for a registered one. A name without an entry shows the
    // empty text.
    client.mACL = {{"DB " + lower, "rw:ann"}, {"DB /srv/dbs/Other.zdb", "r:bob"}};
    orx::test::ClientScope scope(&client);
    Rows rows = RunOursListing("SHOW DATABASES");
    std::vector<std::string> shown;
    for (Row const& r : rows)
        shown.push_back(Text(r, "fld_name") + " " + Show(At(r, "fld_registered")) + " " +
                        Show(At(r, "fld_exists")) + " '" + Text(r, "fld_ACL") + "'");
    // The form is name, registered, exists and access text. Whole lines are compared, so a wrong
    // flag makes a line drop out of `mine` below and the comparison fail.
    std::vector<std::string> const expected = {
        lower + " 1 0 'rw:ann'",                 // open: the server knows it by its path only
        "/srv/dbs/Other.zdb 1 1 'r:bob'",        // registered, not open
        "/srv/dbs/gone.zdb 1 1 ''",
        "loose.zdb 0 1 ''",                      // known beyond the listed ones
        "spare.zdb 0 1 ''",
    };
    // Other tests' databases may be open in the process too: ours are in order.
    std::vector<std::string> mine;
    // Keeps the lines that are expected, in the order shown. A missing line, a changed order or an
    // expected line shown twice makes the vectors differ, while the lines of foreign databases are
    // passed over.
    for (std::string const& line : shown)
        if (std::find(expected.begin(), expected.end(), line) != expected.end()) mine.push_back(line);
    EXPECT_EQ(mine, expected);
    // A name beginning with '/' or a row not registered is a database that is not open here, so
    // what would have to be read from it must be NULL.
    for (Row const& r : rows)
        if (Text(r, "fld_name")[0] == '/' || Int(r, "fld_registered") == 0) {
            EXPECT_TRUE(IsNull(r, "fld_locale"));
            EXPECT_TRUE(IsNull(r, "fld_table_count"));
        }
    // SHOW PROJECTS asks the projects' operations: no database is a project.
    Rows projects = RunOursListing("SHOW PROJECTS");
    // An exact count, unlike for the databases: the projects come from the fake alone. The
    // registered one is listed by its path before the unregistered one.
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(Text(projects[0], "fld_name"), "/srv/projects/rep.zsp");
    EXPECT_EQ(Int(projects[0], "fld_registered"), 1);
    EXPECT_EQ(Text(projects[1], "fld_name"), "draft.zsp");
    EXPECT_EQ(Int(projects[1], "fld_registered"), 0);
}


// The privileges of the database's tables, through the link to their users.
TEST_F(ShowStatements, GrantsOfTheUsersTables) {
    // Without the tables of users and privileges the listing is refused with the code of a missing
    // table.
    EXPECT_EQ(TextFails("SHOW GRANTS"), 0x70503u);
    // The LINK statements name records by number, so the order of the inserts matters: ann is 1
    // and bob is 2, and the privileges are 1 to 3. RECORDS (1, 1) with (1, 2) pairs them one by
    // one, which gives ann the first two privileges; bob gets the third.
    char const* const script[] = {
        "CREATE TABLE sysuser (fld_name VARCHAR(64), fld_is_admin BOOLEAN)",
        "INSERT INTO sysuser (fld_name, fld_is_admin) VALUES ('ann', TRUE)",
        "INSERT INTO sysuser (fld_name, fld_is_admin) VALUES ('bob', FALSE)",
        ("CREATE TABLE sysprivilege (fld_privilege_flag INTEGER, fld_privilege_option BOOLEAN, "
         "fld_object_type INTEGER, fld_object_name VARCHAR(500))"),
        "INSERT INTO sysprivilege VALUES (5, TRUE, 1, 'db1')",
        "INSERT INTO sysprivilege VALUES (31, FALSE, 0, NULL)",
        "INSERT INTO sysprivilege VALUES (1, FALSE, 1, NULL)",
        "CREATE BINARY LINK Lnk_sysprivilege_sysuser ON TABLES (sysuser, sysprivilege) AS ONE TO MANY",
        "LINK RECORDS (1, 1) OF sysuser WITH RECORDS (1, 2) OF sysprivilege",
        "LINK RECORD (2) OF sysuser WITH RECORD (3) OF sysprivilege",
    };
    for (char const* text : script) ASSERT_EQ(ExecOurs(text), 0u) << text;
    // The users' link alone is not enough: the link of the privileges to themselves must exist
    // too, even though no records are linked by it in this test.
    EXPECT_EQ(TextFails("SHOW GRANTS"), 0x81502u);  // the second link is missing
    ASSERT_EQ(ExecOurs("CREATE BINARY LINK Lnk_sysprivilege_sysprivilege ON TABLES (sysprivilege, sysprivilege) AS "
                       "MANY TO MANY"),
              0u);
    Rows all = RunOursListing("SHOW GRANTS");
    EXPECT_EQ(columns, (std::vector<std::string>{"userName", "privilegeName", "privilegeOption", "privilegeObjectType",
                                                 "privilegeObjectName"}));
    ASSERT_EQ(all.size(), 3u);
    // Flag 5 shows as 'Read Update ' and flag 1 as 'Read ', each name followed by a space. Object
    // type 1 is a database and 0 the server; the latter shows no privilege names even for flag 31.
    // A NULL object name is written as '*'.
    EXPECT_EQ(Show(all[0]), "('ann', 'Read Update ', 1, 'Database', 'db1')");
    EXPECT_EQ(Show(all[1]), "('ann', '', 0, 'Server', '*')");
    EXPECT_EQ(Show(all[2]), "('bob', 'Read ', 0, 'Database', '*')");
    Rows bob = RunOursListing("SHOW GRANTS FOR 'bob'");
    ASSERT_EQ(bob.size(), 1u);
    EXPECT_EQ(Show(bob[0]), "('bob', 'Read ', 0, 'Database', '*')");
    // A filter by name keeps all the privileges of that user, here the two linked to record 1.
    EXPECT_EQ(RunOursListing("SHOW GRANTS OF 'ann'").size(), 2u);
    // Adjacent literals are one name.
    Rows joined = RunOursListing("SHOW GRANTS FOR 'b' 'ob'");
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(Show(joined[0]), Show(bob[0]));
    EXPECT_TRUE(RunOursListing("SHOW GRANTS FOR 'nobody'").empty());
    // Object type 9 has no name to show, and the whole listing is refused with 0xA000. The new
    // privilege is linked to no user and still has this effect.
    ASSERT_EQ(ExecOurs("INSERT INTO sysprivilege VALUES (1, FALSE, 9, NULL)"), 0u);
    EXPECT_EQ(TextFails("SHOW GRANTS"), 0xA000u);
}


// Views and routines made by SQL, as the listings show them.
TEST_F(ShowStatements, ViewsAndRoutinesMadeBySql) {
    MakeFixture();
    char const* const script[] = {
        "CREATE VIEW v_named (x, y) AS SELECT a, b FROM pairs",
        "CREATE VIEW v_plain AS SELECT id, name, price FROM parts WHERE qty > 0",
        "CREATE PROCEDURE sp_add(a INTEGER, b INTEGER, OUT c INTEGER) BEGIN SET c = a + b; END",
        "CREATE FUNCTION sf_sq(x INTEGER) RETURNS INTEGER BEGIN RETURN x * x + 1; END",
    };
    for (char const* text : script) ASSERT_EQ(ExecOurs(text), 0u) << text;
    std::map<std::string, Row> rows;
    // Copied by name, so the two views can be read without knowing their place after the tables.
    for (Row const& row : RunOursListing("SHOW TABLES")) rows[Text(row, "fld_name")] = row;
    ASSERT_TRUE(rows.count("v_named") && rows.count("v_plain"));
    EXPECT_EQ(Text(rows["v_named"], "fld_type"), "VIEW");
    // Counts the names in the view's own column list: v_named declares x and y and shows 2,
    // v_plain declares none and shows 0, although its query has three columns.
    EXPECT_EQ(Int(rows["v_named"], "fld_field_count"), 2);
    EXPECT_EQ(Int(rows["v_plain"], "fld_field_count"), 0);
    EXPECT_NE(Text(rows["v_plain"], "fld_text").find("WHERE qty > 0"), std::string::npos);
    EXPECT_TRUE(IsNull(rows["v_plain"], "fld_encrypted"));
    EXPECT_TRUE(IsNull(rows["v_plain"], "fld_kind_str") || Text(rows["v_plain"], "fld_kind_str").empty());
    EXPECT_EQ(Int(rows["v_plain"], "fld_method_count"), 0);
    // A view's columns are its result's, under the names its list gives.
    Rows named = RunOursListing("SHOW COLUMNS OF v_named");
    // The names come from the view's list, x and y, and not from a and b of the query. For
    // v_plain, which has no list, they are those of the query, and price keeps its type DOUBLE.
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(Text(named[0], "fld_name"), "x");
    EXPECT_EQ(Text(named[1], "fld_name"), "y");
    Rows plain = RunOursListing("SHOW COLUMNS FROM v_plain");
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(Text(plain[1], "fld_name"), "name");
    EXPECT_EQ(Text(plain[2], "fld_type"), "DOUBLE");
    // Procedures and functions, short and long.
    std::map<std::string, std::string> texts;
    // Stored as text and not as rows, because the listing with ALL that follows has other columns.
    // The count of 2 shows that the short form leaves out the built-in functions.
    for (Row const& row : RunOursListing("SHOW PROCEDURES")) texts[Text(row, "fld_Procedure")] = Text(row, "fld_Create_Procedure");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts["sp_add"].find("SET c = a + b"), std::string::npos) << texts["sp_add"];
    EXPECT_NE(texts["sf_sq"].find("RETURN x * x + 1"), std::string::npos) << texts["sf_sq"];
    std::map<std::string, Row> all;
    for (Row const& row : RunOursListing("SHOW PROCEDURES ALL")) all[Text(row, "fld_Procedure")] = row;
    ASSERT_TRUE(all.count("sp_add") && all.count("sf_sq"));
    // The category tells a procedure from a function made by a user; fld_System is 0 for the
    // procedure, where the built-in abs shows 1.
    EXPECT_EQ(Text(all["sp_add"], "fld_Category"), "User Stored Procedures");
    EXPECT_EQ(Text(all["sf_sq"], "fld_Category"), "User Defined Functions");
    EXPECT_EQ(Int(all["sp_add"], "fld_System"), 0);
    // The listings survive a reopen: the routines and views read back.
    Reopen();
    EXPECT_EQ(RunOursListing("SHOW PROCEDURES").size(), 2u);
    EXPECT_EQ(RunOursListing("SHOW COLUMNS OF v_named").size(), 2u);
    // Dropped: a re-run answers the code.
    ASSERT_EQ(ExecOurs("DROP VIEW v_named"), 0u);
    // A view that is gone answers the same code as a table that is gone, since SHOW COLUMNS takes
    // either name.
    EXPECT_EQ(TextFails("SHOW COLUMNS OF v_named"), 0x70503u);
}


// Stores and sequences made by SQL, as SHOW KEYVALUES and SHOW SEQUENCES
// read them from the registries, before and after a reopen.
TEST_F(ShowStatements, StoresAndSequencesMadeBySql) {
    MakeFixture();
    char const* const script[] = {
        "CREATE KEYVALUE kv_sql",
        "CREATE KEYVALUE kv_keyed WITH KEY (ULONG, VARCHAR)",
        "CREATE KEYVALUE kv_parts FOR TABLE parts",
        "CREATE SEQUENCE seq_sql INCREMENT BY 5 START WITH 10",
    };
    for (char const* text : script) ASSERT_EQ(ExecOurs(text), 0u) << text;
    // Two draws from the sequence, so that what must survive the reopen is a used sequence and not
    // a fresh one.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(ExecOurs("SELECT nextval('seq_sql')"), 0u);
    // The same checks run twice, on the objects as made and again after the Reopen at the end of
    // the loop. Nothing in the body may change the schema, or the second round would see other
    // counts.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "after a reopen" : "as made");
        std::map<std::string, Row> stores;
        for (Row const& row : RunOursListing("SHOW KEYVALUES")) stores[Text(row, "fld_name")] = row;
        ASSERT_EQ(stores.size(), 3u);
        EXPECT_EQ(Text(stores["kv_sql"], "fld_type"), "kKeyValueDefault");
        EXPECT_EQ(Text(stores["kv_keyed"], "fld_type"), "kKeyValueWithKey");
        // Declared WITH KEY, so the structure must be there in both rounds; that of a store
        // without a key is NULL.
        EXPECT_FALSE(IsNull(stores["kv_keyed"], "fld_keystructure"));
        EXPECT_EQ(Text(stores["kv_parts"], "fld_type"), "kKeyValueForTable");
        EXPECT_EQ(Text(stores["kv_parts"], "fld_owner_name"), "parts");
        Rows sequences = RunOursListing("SHOW SEQUENCES");
        ASSERT_EQ(sequences.size(), 1u);
        EXPECT_EQ(Text(sequences[0], "fld_name"), "seq_sql");
        EXPECT_EQ(Int(sequences[0], "fld_start_value"), 10);
        EXPECT_EQ(Int(sequences[0], "fld_inc_value"), 5);
        // The expected value is asked of the registry in each round, through a fresh Base(),
        // because the Reopen has replaced the database of the round before.
        EXPECT_EQ(Int(sequences[0], "fld_current_value"),
                  dynamic_cast<I_DatabaseEx*>(&Base())->get_Sequence(String("seq_sql"))->get_CurrentValue_Simple());
        // The identifiers list the stores too.
        std::set<std::string> idents;
        for (Row const& row : RunOursListing("SHOW ZIDENTS")) idents.insert(Text(row, "fld_ident"));
        // A store of the database is listed under its own name, and one that belongs to a table
        // under the table's name as well: "parts.kv_parts", as fields are.
        EXPECT_TRUE(idents.count("kv_sql") && idents.count("parts.kv_parts"));
        Reopen();
    }
}

}  // namespace
}  // namespace orx::zsql::test
