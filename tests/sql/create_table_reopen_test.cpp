// Tables made by CREATE TABLE, many of them between two commits or each
// committed, read back after a reopen exactly as they were made: every
// column's kind, length, NULL rule, key, index and default, and a record
// written into each. The tables' files take enough segments that each
// volume grows many times before the commit sets its file's length.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "database/database_fixture.h"
#include "sql/sql_on_disk.h"

namespace orx::test {
namespace {

// One column of the CREATE TABLE text beside what the reopened field must report for it. The
// definition goes into the SQL verbatim; the other members are compared one by one, so a changed
// definition needs its expectations changed with it.
struct ColumnCase {
    char const* definition;
    char const* name;
    bool nullable;
    bool unique;
    std::uint32_t maxLength;  // 0: not checked
    char const* defaultText;  // null: no default
};

// One column of each kind the SQL makes, with the properties it stores.
constexpr ColumnCase kColumns[] = {
    {"id INTEGER PRIMARY KEY", "id", false, true, 0, nullptr},
    {"a INTEGER NOT NULL", "a", false, false, 0, nullptr},
    {"b BIGINT DEFAULT 7", "b", true, false, 0, "7"},
    {"c SMALLINT", "c", true, false, 0, nullptr},
    {"d DOUBLE CHECK (d >= 0)", "d", true, false, 0, nullptr},
    {"e VARCHAR(20) UNIQUE", "e", true, true, 20, nullptr},
    {"f VARCHAR(200) DEFAULT 'x'", "f", true, false, 200, "x"},
    {"g TEXT", "g", true, false, 0, nullptr},
    {"h DATE", "h", true, false, 0, nullptr},
    {"k BOOLEAN NOT NULL", "k", false, false, 0, nullptr},
    {"m FLOAT", "m", true, false, 0, nullptr},
    {"n VARCHAR(1) NOT NULL UNIQUE", "n", false, true, 1, nullptr},
};

constexpr int kTables = 40;

// Puts a table's name and its columns' properties on one line, so that the state before the close
// and after the reopen compare as strings. Fields count from 1. A missing default and a NULL one
// both give "-".
std::string Describe(I_TableEx& t) {
    std::ostringstream out;
    out << t.get_Name().toUtf8() << ":";
    for (std::uint16_t k = 1; k <= t.get_FieldCount(); ++k) {
        I_FieldEx* f = t.get_FieldEx(k);
        smart_ptr<I_Value> d = f->get_DefaultValue();
        out << " " << f->get_Name().toUtf8() << "/" << f->get_Type() << "/" << f->get_TypeString().toUtf8() << "/"
            << f->get_MaxLength() << "/" << f->get_Nullable() << f->get_Unique() << f->get_Indexed() << "/"
            << (d && !d->get_IsNull() ? d->get_String().toUtf8() : std::string("-"));
    }
    return out.str();
}

std::string CreateText(int table) {
    std::string text = "CREATE TABLE t" + std::to_string(table) + " (";
    // The address test finds the first element, which takes no comma before it; it works because c
    // is a reference into kColumns, and a copy would have another address.
    for (ColumnCase const& c : kColumns) text += std::string(&c == kColumns ? "" : ", ") + c.definition;
    return text + ")";
}

// Leaves out b and f so that their defaults fill them, and c and m, which may be NULL. The
// constant 'z' fits the UNIQUE column n only while each table gets one row.
std::string InsertText(int table) {
    std::string const n = std::to_string(table);
    return "INSERT INTO t" + n + " (id, a, d, e, g, h, k, n) VALUES (" + n + ", " + n + ", 1.5, 'e" + n + "', 'text " +
           n + "', '2026-12-31', TRUE, 'z')";
}

struct Shape {
    char const* what;
    // GoogleTest finds this by argument-dependent lookup and prints the words in place of the
    // object's bytes.
    friend void PrintTo(Shape const& s, std::ostream* os) { *os << s.what; }
    bool commitEach;
};

class CreateTableReopen : public DatabaseTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(CreateTableReopen, TheTablesReadBackAsTheyWereMade) {
    bool const each = GetParam().commitEach;
    std::vector<std::string> made;
    {
        smart_ptr<zsql::I_SqlDatabase> sql = OpenSqlOnDisk(Path(), true);
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        for (int i = 0; i < kTables; ++i) {
            sql->SqlExecute(String::fromUtf8(CreateText(i)));
            sql->SqlExecute(String::fromUtf8(InsertText(i)));
            // Without this flush all 40 tables and their rows wait for the one commit after the
            // loop.
            if (each) db->Flush();
        }
        // Taken from the open database once the last table is made, so it holds what the first
        // session itself reported.
        for (int i = 0; i < kTables; ++i) made.push_back(Describe(*db->get_Table(String::fromUtf8("t" + std::to_string(i)))));
        db->Flush();
        db->Close();
    }
    smart_ptr<zsql::I_SqlDatabase> sql = OpenSqlOnDisk(Path(), false);
    smart_ptr<I_Database> db = sql->get_BaseDatabase();
    ASSERT_EQ(db->get_TableCount(), static_cast<std::uint32_t>(kTables));
    for (int i = 0; i < kTables; ++i) {
        std::string const name = "t" + std::to_string(i);
        smart_ptr<I_TableEx> t = db->get_Table(String::fromUtf8(name));
        ASSERT_TRUE(t) << name;
        // Covers what kColumns has no expectation for, such as the type and the indexed flag; the
        // checks by column below catch a property that was already wrong before the close.
        EXPECT_EQ(Describe(*t), made[static_cast<std::size_t>(i)]);
        for (ColumnCase const& c : kColumns) {
            I_FieldEx* f = t->get_Field(String(c.name));
            ASSERT_TRUE(f) << name << "." << c.name;
            EXPECT_EQ(f->get_Nullable(), c.nullable) << name << "." << c.name;
            EXPECT_EQ(f->get_Unique(), c.unique) << name << "." << c.name;
            if (c.maxLength) {
                EXPECT_EQ(f->get_MaxLength(), c.maxLength) << name << "." << c.name;
            }
            smart_ptr<I_Value> d = f->get_DefaultValue();
            bool const hasDefault = d && !d->get_IsNull();
            EXPECT_EQ(hasDefault, c.defaultText != nullptr) << name << "." << c.name;
            // Both must be there: a null defaultText can't be compared with a string, and a
            // mismatch has already failed above.
            if (hasDefault && c.defaultText) {
                EXPECT_EQ(d->get_String().toUtf8(), c.defaultText) << name << "." << c.name;
            }
        }
        ASSERT_EQ(t->get_RecordCount(), 1u) << name;
        // The record's number is looked up, not assumed; the values read below are those of the
        // record set here.
        t->put_RecID(t->SelectAllRecords()->FindFirst());
        EXPECT_EQ(t->get_Field(String("g"))->get_Value()->get_String().toUtf8(), "text " + std::to_string(i));
        // The INSERT names neither b nor f, so 7 and x can only come from the column defaults.
        EXPECT_EQ(t->get_Field(String("b"))->get_Value()->get_String().toUtf8(), "7");
        EXPECT_EQ(t->get_Field(String("f"))->get_Value()->get_String().toUtf8(), "x");
    }
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    db->Close();
}

INSTANTIATE_TEST_SUITE_P(Shapes, CreateTableReopen,
                         ::testing::Values(Shape{"one commit at the end", false}, Shape{"a commit each", true}),
                         [](::testing::TestParamInfo<Shape> const& info) {
                             // Test names can't hold spaces, so they are made from the flag and
                             // not from the shape's words; each shape needs a name of its own.
                             return std::string(info.param.commitEach ? "CommitEach" : "OneCommit");
                         });

}  // namespace
}  // namespace orx::test
