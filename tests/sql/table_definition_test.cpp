// Tables made by SQL, read back through the host API: each type's field
// (type, length, precision, flags) before and after a reopen; the column
// settings and constraints; definitions that are refused, which leave no
// table, field, index, sequence or schema record behind; DROP TABLE,
// CREATE and DROP INDEX, and CREATE TABLE AS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "database/dump_kinds.h"
#include "database/dump_result.h"
#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "kernel/errors/exceptions.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_approximate.h"
#include "fields/i_fld_blob.h"
#include "fields/i_fld_object_ptr.h"
#include "indexes/i_index.h"
#include "schema/i_constraint.h"
#include "sql/create_sql_database.h"
#include "sql_differential.h"
#include "support/diagnose_report.h"
#include "tables/constraints/i_constrainable.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

class TableDefinition : public SqlDifferential {
protected:
    // Empty when the text runs; else the error's code and text.
    std::string FailureOf(std::string const& text) {
        try {
            db->SqlExecute(String::fromUtf8(text));
        } catch (xException const& e) {
            return std::to_string(e.get_ErrorCode()) + " " + e.get_ErrorString().toUtf8();
        }
        return "";
    }
    // Each change on both sides, every table compared after it: how many
    // both refused.
    template <std::size_t N>
    int ChangeBoth(char const* const (&changes)[N]) {
        int refused = 0;
        for (char const* change : changes) {
            EXPECT_EQ(DiffersAsChange(change), "") << change;
            refused += lastChangeRefused ? 1 : 0;
            EXPECT_EQ(DiffEveryTable(), "") << change;
        }
        return refused;
    }
    I_Database* Base() const { return db->get_BaseDatabase().get(); }
    // Empty when the database diagnoses sound; else its report.
    std::string DiagnoseReport() const { return orx::test::DiagnoseReport(*Base()); }
    I_TableEx* Table(char const* name) const { return Base()->get_Table(String(name)).get(); }
    I_FieldEx* Field(char const* table, char const* name) const {
        I_TableEx* t = Table(table);
        return t ? t->get_Field(String(name)) : nullptr;
    }
    // What the database holds of its tables, in one line: names, fields
    // with their types, sequences; a refused statement must not change it.
    std::string Schema() const {
        std::string s;
        I_Database* base = Base();
        for (std::uint32_t i = 1; i <= base->get_TableCount(); ++i) {
            smart_ptr<I_TableEx> t = base->get_TableEx(i);
            s += t->get_Name().toUtf8() + "(";
            for (std::uint16_t k = 1; k <= t->get_FieldCount(); ++k)
                s += t->get_FieldEx(k)->get_Name().toUtf8() + ":" + std::to_string(t->get_FieldEx(k)->get_Type()) + " ";
            auto* c = static_cast<I_Constrainable*>(t->QueryInterface(I_Constrainable::kIID));
            s += "constraints " + std::to_string(c ? c->get_ConstraintCount() : 0) + ") ";
        }
        auto* ex = Ours()->get_BaseDatabaseEx().get();
        s += "links " + std::to_string(ex->get_LinkCount()) + " sequences " + std::to_string(ex->get_SequenceCount());
        return s;
    }
};

struct TypeCase {
    char const* type;
    std::uint32_t code;
    std::uint32_t length;     // maximum length, or segment size for BLOB-like types
    std::uint16_t precision;  // floating point: precision and scale
    std::uint16_t scale;
    bool nullable = true;
    bool unique = false;
    bool indexed = false;
};

std::uint32_t LengthOf(I_FieldEx& f) {
    if (auto* b = static_cast<I_FldBlob*>(f.QueryInterface(I_FldBlob::kIID))) return b->get_SegmentSize();
    return f.get_MaxLength();
}

TEST_F(TableDefinition, EveryTypeRoundTripsThroughAReopen) {
    TypeCase const cases[] = {
        {"INTEGER", kTypeLong, 0, 0, 0},
        {"INT UNSIGNED", kTypeULong, 0, 0, 0},
        {"BIGINT", kTypeLLong, 0, 0, 0},
        {"BIGINT UNSIGNED", kTypeULLong, 0, 0, 0},
        {"SMALLINT", kTypeShort, 0, 0, 0},
        {"TINYINT", kTypeByte, 0, 0, 0},
        {"MEDIUMINT", kTypeMedium, 0, 0, 0},
        {"BOOLEAN", kTypeBoolean, 0, 0, 0, true, false, true},  // a boolean field is always indexed
        {"USHORT", kTypeUShort, 0, 0, 0},
        {"UMEDIUM", kTypeUMedium, 0, 0, 0},
        {"FLOAT", kTypeFloat, 0, 0, 0},
        {"FLOAT(7, 2)", kTypeFloat, 0, 7, 2},
        {"DOUBLE", kTypeDouble, 0, 0, 0},
        {"DOUBLE PRECISION (15, 3)", kTypeDouble, 0, 15, 3},
        {"DECIMAL(10,2)", kTypeDouble, 0, 10, 2},  // kept in the double field class
        {"MONEY", kTypeMoney, 0, 0, 0},
        {"VARIANT", kTypeVariant, 0, 0, 0},
        {"VARCHAR", kTypeVarChar, 2044, 0, 0},
        {"VARCHAR(10)", kTypeVarChar, 10, 0, 0},
        {"CHARACTER VARYING(600)", kTypeVarChar, 600, 0, 0},
        {"CHAR", kTypeString, 1, 0, 0},
        {"CHAR(30)", kTypeString, 30, 0, 0},
        {"STRING", kTypeString, 20, 0, 0},
        {"TEXT", kTypeText, 512, 0, 0},
        {"LONGTEXT(4096)", kTypeText, 4096, 0, 0},
        {"BLOB", kTypeBLOB, 512, 0, 0},
        {"BLOB(1024)", kTypeBLOB, 1024, 0, 0},
        {"PICTURE", kTypePicture, 512, 0, 0},
        {"FIXEDBINARY", kTypeFixedBinary, 20, 0, 0},
        {"VARBINARY(100)", kTypeVarBinary, 100, 0, 0},
        {"DATE", kTypeDate, 0, 0, 0},
        {"TIME", kTypeTime, 0, 0, 0},
        {"DATETIME", kTypeDateTime, 0, 0, 0},
        {"TIMESTAMP", kTypeDateTime, 0, 0, 0},
        {"SERIAL32", kTypeLong, 0, 0, 0},
        {"SERIAL64", kTypeLLong, 0, 0, 0},
        {"INT ARRAY[3]", kTypeArray, 0, 0, 0},
        {"INTEGER NOT NULL", kTypeLong, 0, 0, 0, false},
        {"VARCHAR(20) UNIQUE", kTypeVarChar, 20, 0, 0, true, true, true},
        {"DOUBLE NOT NULL INDEXED", kTypeDouble, 0, 0, 0, false, false, true},
        {"DATE INDEXED", kTypeDate, 0, 0, 0, true, false, true},
        {"BIGINT UNSIGNED NOT NULL UNIQUE", kTypeULLong, 0, 0, 0, false, true, true},
    };
    std::string columns;
    int n = 0;
    for (TypeCase const& c : cases) {
        ++n;
        columns += (n > 1 ? ", c" : "c") + std::to_string(n) + " " + c.type;
    }
    ASSERT_EQ(FailureOf("CREATE TABLE all_types (" + columns + ")"), "") << columns;
    auto check = [&](char const* when) {
        int k = 0;
        for (TypeCase const& c : cases) {
            std::string const name = "c" + std::to_string(++k);
            I_FieldEx* f = Field("all_types", name.c_str());
            ASSERT_TRUE(f) << c.type << " " << when;
            EXPECT_EQ(f->get_Type(), c.code) << c.type << " " << when;
            if (c.length) {
                EXPECT_EQ(LengthOf(*f), c.length) << c.type << " " << when;
            }
            if (c.precision) {
                auto* a = static_cast<I_FldApproximate*>(f->QueryInterface(I_FldApproximate::kIID));
                ASSERT_TRUE(a) << c.type << " " << when;
                EXPECT_EQ(a->get_Precision(), c.precision) << c.type << " " << when;
                EXPECT_EQ(a->get_Scale(), c.scale) << c.type << " " << when;
            }
            EXPECT_EQ(f->get_Nullable(), c.nullable) << c.type << " " << when;
            EXPECT_EQ(f->get_Unique(), c.unique) << c.type << " " << when;
            EXPECT_EQ(f->get_Indexed(), c.indexed) << c.type << " " << when;
        }
    };
    check("as made");
    Reopen();
    check("after a reopen");
    // The SQL dump's statements, loaded into a new database, make the same
    // fields; read again after that database is closed and opened.
    std::filesystem::path const dump = folder->path() / "types.sql";
    auto at = [](std::filesystem::path const& p) {
        return smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(p.string())).get());
    };
    Base()->Dump(at(dump), kDumpKindSql, kDumpStructureAndRecords, false, kOsDefault, "UTF-8");
    smart_ptr<I_SqlDatabase> loaded = CreateSqlDatabase(kStorage_Default, false);
    smart_ptr<DumpResult> r = loaded->LoadDump(1, at(dump), at(folder->path() / "loaded.zdb"), kDumpKindSql, "");
    EXPECT_EQ(r->get_FailedCount(), 0u);
    for (std::uint32_t i = 1; i <= r->get_Warnings()->get_Count(); ++i)
        ADD_FAILURE() << r->get_Warnings()->get_ItemAt(i).toUtf8();
    loaded->get_BaseDatabase()->Close();
    Base()->Close();
    db = loaded;
    Base()->Open();
    check("loaded from the SQL dump");
}

TEST_F(TableDefinition, ColumnSettingsAndConstraintsReachTheFields) {
    ASSERT_EQ(TextFails("CREATE TABLE p (id INTEGER PRIMARY KEY, code VARCHAR(8) NOT NULL UNIQUE, "
                        "n INT DEFAULT 7 INDEXED, d DOUBLE CHECK (d >= 0), w VARCHAR(40) WORDS, "
                        "twice INT METHOD ('n * 2'))"),
              0u);
    for (int round = 0; round < 2; ++round) {
        I_TableEx* t = Table("p");
        ASSERT_TRUE(t);
        smart_ptr<I_Constraint> pk = t->get_PrimaryKey();
        ASSERT_TRUE(pk);
        EXPECT_EQ(pk->get_FieldEx(1)->get_Name().toUtf8(), "id");
        EXPECT_FALSE(Field("p", "code")->get_Nullable());
        EXPECT_TRUE(Field("p", "code")->get_Unique());
        EXPECT_TRUE(Field("p", "n")->get_Indexed());
        EXPECT_FALSE(Field("p", "n")->get_Unique());
        ASSERT_TRUE(Field("p", "n")->get_DefaultValue());
        EXPECT_EQ(Field("p", "n")->get_DefaultValue()->get_String().toUtf8(), "7");
        EXPECT_TRUE(Field("p", "twice")->get_IsMethod());
        Reopen();
    }
    // The check holds; a default fills an omitted column.
    I_TableEx* t = Table("p");
    t->SetBlank(kValueAccessNew);
    Field("p", "id")->get_Value(kValueAccessNew)->put_String(String("1"));
    Field("p", "code")->get_Value(kValueAccessNew)->put_String(String("a"));
    Field("p", "d")->get_Value(kValueAccessNew)->put_String(String("-1"));
    EXPECT_THROW(t->AddRecord(), xException);
    Field("p", "d")->get_Value(kValueAccessNew)->put_String(String("2.5"));
    EXPECT_NE(t->AddRecord(), 0u);
    Rows rows = RunOursText("SELECT id, code, n, d, twice FROM p");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Show(rows[0]), "(1, 'a', 7, 2.5, 14)");
}

// A method is computed without a statement, so it has no query to run: a
// subquery in its text is refused when the field is made, and nothing of
// the field stays. The field's error carries the refusal's text. A CHECK's
// condition is such a text too: its constraint is refused the same way.
TEST_F(TableDefinition, AMethodTextRefusesSubqueries) {
    auto Refused = [&](std::string const& text, std::uint32_t code = 0x80514) {
        std::string const failure = FailureOf(text);
        EXPECT_EQ(failure.substr(0, failure.find(' ')), std::to_string(code)) << failure;
        EXPECT_NE(failure.find("Using subqueries in methods"), std::string::npos) << failure;
    };
    ASSERT_EQ(TextFails("CREATE TABLE q (id INTEGER, n INT)"), 0u);
    ASSERT_EQ(TextFails("INSERT INTO q VALUES (1, 2)"), 0u);
    for (char const* method : {"(SELECT 1)", "n + (SELECT MAX(n) FROM q)", "ARRAY(SELECT n FROM q)"}) {
        SCOPED_TRACE(method);
        std::string const text = std::string("ALTER TABLE q ADD m INT METHOD ('") + method + "')";
        Refused(text);
        EXPECT_EQ(Table("q")->get_FieldCount(), 2u);
        std::string const create = std::string("CREATE TABLE q2 (n INT, m INT METHOD ('") + method + "'))";
        Refused(create);
        EXPECT_FALSE(Table("q2"));
    }
    for (char const* check : {"n IN (SELECT 1)", "EXISTS (SELECT n FROM q)", "(n) MATCH (SELECT 1)"}) {
        SCOPED_TRACE(check);
        Refused(std::string("CREATE TABLE q3 (n INT, CHECK (") + check + "))", 0x2350D);
        EXPECT_FALSE(Table("q3"));
        Refused(std::string("ALTER TABLE q ADD CHECK (") + check + ")", 0x2350D);
    }
    Reopen();
    EXPECT_EQ(Table("q")->get_FieldCount(), 2u);
    auto* constraints = static_cast<I_Constrainable*>(Table("q")->QueryInterface(I_Constrainable::kIID));
    ASSERT_TRUE(constraints);
    EXPECT_EQ(constraints->get_ConstraintCount(), 0u);
}

// UNIQUE or INDEXED written twice on a column is the one constraint; a
// second one of another name is refused as an index on an indexed column.
TEST_F(TableDefinition, AKeyOptionWrittenTwiceIsOne) {
    ASSERT_EQ(TextFails("CREATE TABLE r (a INT INDEXED INDEXED, b INT UNIQUE NOT NULL UNIQUE, "
                        "c INT CONSTRAINT ci INDEXED INDEXED, d INT CONSTRAINT du UNIQUE CONSTRAINT du UNIQUE)"),
              0u);
    for (int round = 0; round < 2; ++round) {
        auto* c = static_cast<I_Constrainable*>(Table("r")->QueryInterface(I_Constrainable::kIID));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->get_ConstraintCount(), 4u);
        EXPECT_TRUE(Field("r", "a")->get_Indexed());
        EXPECT_TRUE(Field("r", "b")->get_Unique());
        EXPECT_TRUE(Field("r", "c")->get_Indexed());
        EXPECT_TRUE(Field("r", "d")->get_Unique());
        Reopen();
    }
    struct Refused {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        {"CREATE TABLE t (a INT CONSTRAINT i1 INDEXED CONSTRAINT i2 INDEXED)", 0x23510},
        {"CREATE TABLE t (a INT UNIQUE CONSTRAINT u2 UNIQUE)", 0x2350E},
    };
    std::string const before = Schema();
    for (Refused const& c : cases) {
        EXPECT_EQ(TextFails(c.text), c.code) << c.text;
        EXPECT_EQ(Schema(), before) << c.text;
    }
}

// A CHECK refuses a row only when its condition is false: a NULL in a
// nullable column makes it unknown and the row is taken, as in SQLite; the
// same changes on both sides, every table equal after each and after a
// reopen, and a refused change leaves the table as it was.
TEST_F(TableDefinition, ACheckRefusesOnlyAFalseCondition) {
    char const* const create =
        "CREATE TABLE c (id INTEGER PRIMARY KEY, a INTEGER CHECK (a > 0), b DOUBLE, s VARCHAR(8), "
        "CONSTRAINT pair CHECK (a < b OR s = 'x'), CHECK (s <> 'bad'))";
    ASSERT_EQ(ExecOurs(create), 0u);
    ASSERT_EQ(ExecSqlite(create), 0);
    char const* const changes[] = {
        "INSERT INTO c VALUES (1, NULL, NULL, NULL)",
        "INSERT INTO c VALUES (2, NULL, 5, 'y')",
        "INSERT INTO c VALUES (3, 1, NULL, 'y')",
        "INSERT INTO c VALUES (4, 2, 1, 'y')",
        "INSERT INTO c VALUES (5, 2, 1, 'x')",
        "INSERT INTO c VALUES (6, 0, NULL, NULL)",
        "INSERT INTO c VALUES (7, -1, 5, 'x')",
        "INSERT INTO c VALUES (8, 3, 4, 'bad')",
        "INSERT INTO c (id) VALUES (9)",
        "INSERT INTO c (id, a) VALUES (10, 4)",
        "UPDATE c SET a = NULL WHERE id = 5",
        "UPDATE c SET a = 0 WHERE id = 3",
        "UPDATE c SET s = 'bad' WHERE id = 1",
        "UPDATE c SET s = NULL, b = NULL WHERE id = 5",
        "UPDATE c SET b = 0 WHERE id = 10",
        "UPDATE c SET a = 7",
        "UPDATE c SET a = a - 1 WHERE a IS NOT NULL",
    };
    int const refused = ChangeBoth(changes);
    EXPECT_GT(refused, 3);
    Reopen();
    EXPECT_EQ(DiffEveryTable(), "");
    EXPECT_EQ(DiffersAsChange("INSERT INTO c VALUES (11, NULL, NULL, 'z')"), "");
    EXPECT_FALSE(lastChangeRefused);
    EXPECT_EQ(DiffersAsChange("INSERT INTO c VALUES (12, -3, NULL, 'z')"), "");
    EXPECT_TRUE(lastChangeRefused);
    EXPECT_EQ(DiffEveryTable(), "");
}

// A compound UNIQUE written without a name gets one, as a one-column
// constraint does ("U_", the table, the columns, a number while the name is
// taken): the table is made, takes and refuses what SQLite's does, and
// keeps its index through a reopen.
TEST_F(TableDefinition, AnUnnamedCompoundUniqueGetsAName) {
    char const* const create = "CREATE TABLE u (id INTEGER, n INTEGER, m INTEGER, UNIQUE (n, m))";
    ASSERT_EQ(ExecOurs(create), 0u);
    ASSERT_EQ(ExecSqlite(create), 0);
    char const* const changes[] = {
        "INSERT INTO u VALUES (1, 1, 1)", "INSERT INTO u VALUES (2, 1, 2)", "INSERT INTO u VALUES (3, 1, 1)",
        "INSERT INTO u VALUES (4, 2, 1)", "UPDATE u SET m = 1 WHERE id = 2", "UPDATE u SET n = 3 WHERE id = 2",
    };
    int const refused = ChangeBoth(changes);
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(ExecOurs("ALTER TABLE u ADD UNIQUE (m, n)"), 0u);
    Reopen();
    I_TableEx* t = Table("u");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->get_CompoundIndexCount(), 2u);
    EXPECT_EQ(t->get_CompoundIndex(1)->get_Name().toUtf8(), "U_u_n_m");
    EXPECT_EQ(t->get_CompoundIndex(2)->get_Name().toUtf8(), "U_u_m_n");
    EXPECT_EQ(DiffersAsChange("INSERT INTO u VALUES (5, 1, 1)"), "");
    EXPECT_TRUE(lastChangeRefused);
    EXPECT_EQ(DiffEveryTable(), "");
    // A name taken gets a number.
    ASSERT_EQ(ExecOurs("CREATE TABLE w (n INTEGER, m INTEGER, CONSTRAINT U_w_n_m CHECK (n > 0), UNIQUE (n, m))"), 0u);
    ASSERT_EQ(Table("w")->get_CompoundIndexCount(), 1u);
    EXPECT_EQ(Table("w")->get_CompoundIndex(1)->get_Name().toUtf8(), "U_w_n_m1");
}

// Each refused definition leaves the database as it was, also after a
// reopen: no table, field, constraint, link or sequence of it.
TEST_F(TableDefinition, ARefusedDefinitionLeavesNothingBehind) {
    ASSERT_EQ(TextFails("CREATE TABLE parent (id INTEGER PRIMARY KEY, name VARCHAR(10) UNIQUE)"), 0u);
    ASSERT_EQ(TextFails("CREATE VIEW v AS SELECT id FROM parent"), 0u);
    ASSERT_EQ(TextFails("CREATE TABLE pics (id INT, b BLOB DEFAULT NULL)"), 0u);
    struct Refused {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        {"CREATE TABLE parent (a INT)", 0x70506},
        {"CREATE TABLE t (a INT, b INT, a INT)", 0x80501},
        {"CREATE TABLE t (a INT, b INT, A INT)", 0x80501},
        {"CREATE TABLE t (a INT, UNIQUE u (nosuch))", 0x8050B},
        {"CREATE TABLE t (a INT, CONSTRAINT u UNIQUE (a, nosuch))", 0x8050B},
        {"CREATE TABLE t (a INT, UNIQUE (a, a))", 0x2350A},
        {"CREATE TABLE t (a INT, PRIMARY KEY (a, a))", 0xA000},
        {"CREATE TABLE t (a INT, b INT, PRIMARY KEY (a, b))", 0xA000},
        {"CREATE TABLE t (a INT NOT NULL REFERENCES parent (id) ON UPDATE SET NULL)", 0x81510},
        {"CREATE TABLE t (a INT ON UPDATE 1)", 0xA000},
        {"CREATE TABLE t (a VARCHAR(4) COLLATE nosuch)", 0xA000},
        {"CREATE INDEX pi ON parent (id)", 0x23510},
        {"CREATE TABLE t (a INT REFERENCES nosuch (id))", 0x70503},
        {"CREATE TABLE t (a INT REFERENCES parent (nosuch))", 0x8050B},
        {"CREATE TABLE t (a INT, FOREIGN KEY (nosuch) REFERENCES parent (id))", 0x8050B},
        {"CREATE TABLE t (a INT, FOREIGN KEY (a, a) REFERENCES parent (id))", 0xA000},
        // A default is a constant: a name is no default.
        {"CREATE TABLE t (s SERIAL32, a INT DEFAULT a)", 0x71000},
        {"CREATE TABLE t (s SERIAL32, a INT, CONSTRAINT k UNIQUE USING HASH (s, a))", 0xA000},
        {"CREATE TABLE t (s SERIAL64, v VARCHAR(10) IDENTITY)", 0x8050A},
        {"CREATE TABLE t (a INT, CHECK (nosuch > 1))", 0x2350D},
        {"CREATE TABLE t (a INT CHECK (a >))", 0x71000},
        {"CREATE TABLE t (\"1a\" INT)", 0x80502},
        {"CREATE TABLE t (a nosuchtype)", 0x96501},
        {"CREATE SYSTEM TABLE #t (a INT)", 0x70509},
        // Numbers past what a type keeps are refused, not wrapped.
        {"CREATE TABLE t (a VARCHAR(4294967297))", 0x55502},
        {"CREATE TABLE t (a DECIMAL(70000, 2))", 0x55502},
        {"CREATE TABLE t (a INT ARRAY[99999999999])", 0x55502},
        {"CREATE TABLE t (a VARCHAR(10), CONSTRAINT k UNIQUE (a (4294967296)))", 0x55502},
        // A collection type the kernel has no field for is refused, not
        // made as its element type.
        {"CREATE TABLE t (a INT MULTISET)", 0xA000},
        {"CREATE TABLE t (a INT, b DOUBLE MULTISET)", 0xA000},
        {"CREATE TABLE t (a VARCHAR(5) MULTISET)", 0xA000},
        {"CREATE TABLE t (a CHAR(3) MULTISET, b INT)", 0xA000},
        {"CREATE TABLE t (a DECIMAL(9, 2) MULTISET)", 0xA000},
        // A BLOB field keeps no default: one is refused, not dropped (DEFAULT NULL is none).
        {"CREATE TABLE t (a INT, b BLOB DEFAULT x'00')", 0xA000},
        {"CREATE TABLE t (a INT, b BLOB DEFAULT x'')", 0xA000},
        {"CREATE TABLE t (a INT, b PICTURE DEFAULT 'p')", 0xA000},
        {"ALTER TABLE parent ADD COLUMN b BLOB DEFAULT x'01'", 0xA000},
        {"ALTER TABLE pics ALTER COLUMN b SET DEFAULT x'01'", 0xA000},
    };
    std::string const before = Schema();
    for (Refused const& c : cases) {
        EXPECT_EQ(TextFails(c.text), c.code) << c.text;
        EXPECT_EQ(Schema(), before) << c.text;
    }
    Reopen();
    EXPECT_EQ(Schema(), before);
}

// A DROP TABLE the kernel refuses (a cursor holds the table) is refused
// before the foreign keys of the tables over it go: each key still acts.
TEST_F(TableDefinition, ARefusedDropTableKeepsTheKeysOverTheTable) {
    ASSERT_EQ(TextFails("CREATE TABLE parent (id INTEGER PRIMARY KEY, n INT)"), 0u);
    ASSERT_EQ(TextFails("CREATE TABLE child (id INT, p INT REFERENCES parent (id) ON DELETE CASCADE)"), 0u);
    ASSERT_EQ(TextFails("CREATE TABLE other (id INT, p INT, CONSTRAINT o_p FOREIGN KEY (p) REFERENCES parent (id) "
                        "ON DELETE SET NULL)"),
              0u);
    ASSERT_EQ(TextFails("INSERT INTO parent VALUES (1, 10), (2, 20)"), 0u);
    ASSERT_EQ(TextFails("INSERT INTO child VALUES (1, 1), (2, 2)"), 0u);
    ASSERT_EQ(TextFails("INSERT INTO other VALUES (1, 1), (2, 2)"), 0u);
    std::string const before = Schema();
    {
        smart_ptr<I_Cursor> held = db->SqlSelect(String("SELECT * FROM parent"));
        for (char const* drop : {"DROP TABLE parent", "DROP TABLE parent CASCADE"}) {
            EXPECT_EQ(TextFails(drop), 0x70508u) << drop;
            EXPECT_EQ(Schema(), before) << drop;
        }
    }
    Reopen();
    EXPECT_EQ(Schema(), before);
    EXPECT_EQ(TextFails("DELETE FROM parent WHERE id = 1"), 0u);
    EXPECT_EQ(DiffRows(RunOursText("SELECT id, p FROM child"), {{Cell::Int(2), Cell::Int(2)}}, Compare::kMultiset), "");
    EXPECT_EQ(DiffRows(RunOursText("SELECT id, p FROM other"),
                       {{Cell::Int(1), Cell::Null()}, {Cell::Int(2), Cell::Int(2)}}, Compare::kMultiset),
              "");
    EXPECT_NE(TextFails("INSERT INTO child VALUES (3, 9)"), 0u);
}

// A replacing definition that the kernel refuses leaves the old table
// whole: its rows, its index, its foreign key and its trigger.
TEST_F(TableDefinition, ARefusedReplaceKeepsTheOldTable) {
    ASSERT_EQ(TextFails("CREATE TABLE parent (id INTEGER PRIMARY KEY, n INT)"), 0u);
    ASSERT_EQ(TextFails("CREATE TABLE audit (x INT)"), 0u);
    ASSERT_EQ(TextFails("CREATE TABLE t (id INT, p INT REFERENCES parent (id) ON DELETE CASCADE, v VARCHAR(10))"), 0u);
    ASSERT_EQ(TextFails("CREATE INDEX tv ON t (v)"), 0u);
    ASSERT_EQ(TextFails("CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES (NEW.id); END"),
              0u);
    ASSERT_EQ(TextFails("INSERT INTO parent VALUES (1, 10), (2, 20)"), 0u);
    ASSERT_EQ(TextFails("INSERT INTO t VALUES (1, 1, 'a'), (2, 2, 'b')"), 0u);
    struct Refused {
        char const* text;
        std::uint32_t code;
    } const cases[] = {
        {"CREATE OR REPLACE TABLE t (a INT, CHECK (nosuch > 1))", 0x2350D},
        {"CREATE OR REPLACE TABLE t (a INT NOT NULL REFERENCES parent (id) ON DELETE SET NULL)", 0x81510},
        {"CREATE OR REPLACE TABLE t (a VARCHAR(10) REFERENCES parent (id))", 0x81508},
    };
    std::string const before = Schema();
    Rows const rows = RunOursText("SELECT id, p, v FROM t");
    for (int round = 0; round < 2; ++round) {
        for (Refused const& c : cases) {
            EXPECT_EQ(TextFails(c.text), c.code) << c.text;
            EXPECT_EQ(Schema(), before) << c.text;
            EXPECT_EQ(DiffRows(RunOursText("SELECT id, p, v FROM t"), rows, Compare::kMultiset), "") << c.text;
            EXPECT_TRUE(Field("t", "v") && Field("t", "v")->get_Indexed()) << c.text;
        }
        Reopen();
        EXPECT_EQ(Schema(), before);
    }
    ASSERT_EQ(TextFails("INSERT INTO t VALUES (3, 2, 'c')"), 0u);
    EXPECT_EQ(DiffRows(RunOursText("SELECT x FROM audit"), {{Cell::Int(1)}, {Cell::Int(2)}, {Cell::Int(3)}},
                       Compare::kMultiset),
              "");
    EXPECT_EQ(TextFails("DELETE FROM parent WHERE id = 2"), 0u);
    EXPECT_EQ(DiffRows(RunOursText("SELECT id FROM t"), {{Cell::Int(1)}}, Compare::kMultiset), "");
    // A replacing definition that refers to itself refers to the new table,
    // not to the old one it replaces.
    EXPECT_EQ(FailureOf("CREATE OR REPLACE TABLE t (k INT PRIMARY KEY, up INT REFERENCES t (k))"), "");
    Reopen();
    EXPECT_FALSE(Field("t", "v"));
    ASSERT_EQ(TextFails("INSERT INTO t VALUES (1, NULL), (2, 1)"), 0u);
    EXPECT_NE(TextFails("INSERT INTO t VALUES (3, 9)"), 0u);
}

// ON UPDATE and COLLATE are kept or refused, never dropped: a text column
// takes its collation as its locale, which lasts through a reopen; what no
// field keeps is refused naming the clause and where it stands.
TEST_F(TableDefinition, CollateIsATextColumnsLocaleAndOnUpdateIsRefused) {
    struct Refused {
        char const* text;
        char const* message;
    } const cases[] = {
        {"CREATE TABLE r (a INT ON UPDATE 0)", "ON UPDATE at line 1:23"},
        {"CREATE TABLE r (a INT,\n  b INT CONSTRAINT c ON UPDATE CURRENT_USER)", "ON UPDATE at line 2:22"},
        {"CREATE TABLE r (a VARCHAR(10) COLLATE nosuch)", "COLLATE nosuch at line 1:31: no such collation"},
        {"CREATE TABLE r (a INT COLLATE sv_SE)", "COLLATE sv_SE at line 1:23: the column holds no text"},
        {"ALTER TABLE t ADD COLUMN x VARCHAR(4) COLLATE nosuch", "COLLATE nosuch at line 1:39"},
    };
    ASSERT_EQ(TextFails("CREATE TABLE t (id INT)"), 0u);
    std::string const before = Schema();
    for (Refused const& c : cases) {
        std::string const failure = FailureOf(c.text);
        EXPECT_EQ(failure.rfind(std::to_string(0xA000) + " ", 0), 0u) << failure;
        EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
        EXPECT_EQ(Schema(), before) << c.text;
    }
    ASSERT_EQ(FailureOf("CREATE TABLE c (id INT, s VARCHAR(10) COLLATE SV_se, t TEXT COLLATE de, u VARCHAR(5))"), "");
    auto locale = [&](char const* column) {
        auto* l = static_cast<I_Localizable*>(Field("c", column)->QueryInterface(IID_I_Localizable));
        return l && l->get_HasOwnLocale() ? l->get_LocaleName().toUtf8() : std::string("(none)");
    };
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(locale("s"), "sv_SE") << "round " << round;
        EXPECT_EQ(locale("t"), "de") << "round " << round;
        Reopen();
    }
    // Swedish sorts ä after z.
    ASSERT_EQ(TextFails("INSERT INTO c (id, s) VALUES (1, 'z'), (2, '\xC3\xA4'), (3, 'a')"), 0u);
    EXPECT_EQ(DiffRows(RunOursText("SELECT id FROM c ORDER BY s"), {{Cell::Int(3)}, {Cell::Int(1)}, {Cell::Int(2)}},
                       Compare::kOrdered),
              "");
}

TEST_F(TableDefinition, IfNotExistsOrReplaceAndTemporaryTables) {
    ASSERT_EQ(TextFails("CREATE TABLE t (a INT)"), 0u);
    EXPECT_EQ(TextFails("CREATE TABLE IF NOT EXISTS t (b INT)"), 0u);
    EXPECT_TRUE(Field("t", "a"));
    EXPECT_EQ(TextFails("CREATE OR REPLACE TABLE t (b INT)"), 0u);
    EXPECT_FALSE(Field("t", "a"));
    EXPECT_TRUE(Field("t", "b"));
    // What can be known to fail is refused before the old table goes.
    EXPECT_EQ(TextFails("CREATE OR REPLACE TABLE t (c INT, UNIQUE u (nosuch))"), 0x8050Bu);
    EXPECT_TRUE(Field("t", "b"));
    EXPECT_EQ(TextFails("CREATE TEMPORARY TABLE tt (a INT)"), 0u);
    EXPECT_TRUE(Table("tt")->get_IsTemporary());
    EXPECT_EQ(TextFails("CREATE TABLE #h (a INT)"), 0u);
    EXPECT_TRUE(Table("#h")->get_IsTemporary());
    Reopen();
    EXPECT_FALSE(Table("tt"));
    EXPECT_TRUE(Field("t", "b"));
}

TEST_F(TableDefinition, DropTableAndIndexes) {
    ASSERT_EQ(TextFails("CREATE TABLE parent (id INTEGER PRIMARY KEY, n INT)"), 0u);
    ASSERT_EQ(TextFails("CREATE TABLE child (id INT, p INT REFERENCES parent (id) ON DELETE CASCADE)"), 0u);
    ASSERT_EQ(TextFails("CREATE INDEX pn ON parent (n)"), 0u);
    EXPECT_TRUE(Field("parent", "n")->get_Indexed());
    EXPECT_EQ(TextFails("CREATE UNIQUE INDEX cu ON child (id)"), 0u);
    EXPECT_TRUE(Field("child", "id")->get_Unique());
    EXPECT_EQ(TextFails("CREATE INDEX pn2 ON parent (nosuch)"), 0x8050Bu);
    EXPECT_EQ(TextFails("CREATE INDEX x ON nosuch (n)"), 0x70503u);
    EXPECT_EQ(TextFails("DROP INDEX nosuch ON parent"), 0x83507u);
    EXPECT_EQ(TextFails("DROP INDEX cu ON parent"), 0x83507u);
    // Rows, so that the indexes have keys and their files pages.
    for (int i = 1; i <= 50; ++i) {
        std::string const k = std::to_string(i);
        ASSERT_EQ(TextFails("INSERT INTO parent (id, n) VALUES (" + k + ", " + k + ")"), 0u);
        ASSERT_EQ(TextFails("INSERT INTO child (id, p) VALUES (" + k + ", " + k + ")"), 0u);
    }
    EXPECT_EQ(DiagnoseReport(), "");
    Reopen();
    EXPECT_EQ(TextFails("DROP INDEX pn ON parent"), 0u);
    EXPECT_FALSE(Field("parent", "n")->get_Indexed());
    // The dropped index leaves no file (the diagnose finds any index file
    // of a field without an index), also after a reopen.
    EXPECT_EQ(DiagnoseReport(), "") << "after DROP INDEX";
    Reopen();
    EXPECT_EQ(DiagnoseReport(), "") << "after DROP INDEX and a reopen";
    std::string const before = Schema();
    EXPECT_EQ(TextFails("DROP TABLE parent RESTRICT"), 0x23001u);
    EXPECT_EQ(Schema(), before);
    EXPECT_EQ(DiagnoseReport(), "") << "after a refused RESTRICT";
    EXPECT_EQ(TextFails("DROP TABLE nosuch"), 0x70503u);
    EXPECT_EQ(TextFails("DROP TABLE IF EXISTS nosuch"), 0u);
    EXPECT_EQ(Schema(), before);
    EXPECT_EQ(DiagnoseReport(), "") << "after refused drops";
    // CASCADE drops the child's foreign key first; the child stays.
    EXPECT_EQ(TextFails("DROP TABLE parent CASCADE"), 0u);
    EXPECT_FALSE(Table("parent"));
    EXPECT_TRUE(Field("child", "p"));
    EXPECT_EQ(DiagnoseReport(), "") << "after CASCADE";
    Reopen();
    EXPECT_FALSE(Table("parent"));
    ASSERT_TRUE(Table("child"));
    EXPECT_EQ(DiagnoseReport(), "") << "after CASCADE and a reopen";
    EXPECT_EQ(TextFails("DROP INDEX cu ON child"), 0u);
    EXPECT_EQ(DiagnoseReport(), "") << "after dropping a unique index";
    EXPECT_EQ(TextFails("DROP TABLE child RESTRICT"), 0u);
    EXPECT_EQ(DiagnoseReport(), "") << "after RESTRICT";
    Reopen();
    EXPECT_EQ(Base()->get_TableCount(), 0u);
    EXPECT_EQ(DiagnoseReport(), "") << "after the last drop and a reopen";
}

// REFERENCES on an ObjectPtr column makes the column point at the table,
// with the deletion rule: the link is the field, no constraint is made.
TEST_F(TableDefinition, AnObjectPtrColumnPointsWhereItsReferencesSay) {
    ASSERT_EQ(TextFails("CREATE TABLE author (id INTEGER PRIMARY KEY, name VARCHAR(20))"), 0u);
    ASSERT_EQ(FailureOf("CREATE TABLE book (title VARCHAR(20), writer OBJECTPTR REFERENCES author ON DELETE CASCADE, "
                        "sequel OBJECTPTR REFERENCES book)"),
              "");
    for (int round = 0; round < 2; ++round) {
        I_FieldEx* by = Field("book", "writer");
        ASSERT_TRUE(by);
        EXPECT_EQ(by->get_Type(), kTypeObjectPtr);
        auto* pointer = static_cast<I_FldObjectPtr*>(by->QueryInterface(I_FldObjectPtr::kIID));
        ASSERT_TRUE(pointer);
        ASSERT_TRUE(pointer->get_Target());
        EXPECT_EQ(pointer->get_Target()->get_Name().toUtf8(), "author");
        EXPECT_EQ(pointer->get_OnDelete(), kOnDelete_Cascade);
        auto* next = static_cast<I_FldObjectPtr*>(Field("book", "sequel")->QueryInterface(I_FldObjectPtr::kIID));
        ASSERT_TRUE(next && next->get_Target());
        EXPECT_EQ(next->get_Target()->get_Name().toUtf8(), "book");
        auto* c = static_cast<I_Constrainable*>(Table("book")->QueryInterface(I_Constrainable::kIID));
        for (std::uint16_t i = 1; i <= c->get_ConstraintCount(); ++i)
            EXPECT_NE(c->get_Constraint(i)->get_Kind(), kConstraint_ForeignKey);
        Reopen();
    }
    EXPECT_EQ(TextFails("CREATE TABLE b2 (writer OBJECTPTR REFERENCES author (id))"), 0x55501u);
}

// A text kept in BLOB segments keeps NULL whatever its flags: its NOT NULL
// is a check of its own, which holds.
TEST_F(TableDefinition, NotNullHoldsOnATextColumn) {
    ASSERT_EQ(TextFails("CREATE TABLE n (id INT, t TEXT NOT NULL, u TEXT)"), 0u);
    for (int round = 0; round < 2; ++round) {
        I_TableEx* t = Table("n");
        t->SetBlank(kValueAccessNew);
        Field("n", "id")->get_Value(kValueAccessNew)->put_String(String("1"));
        EXPECT_THROW(t->AddRecord(), xException) << "round " << round;
        for (char const* f : {"t", "u"}) {
            Field("n", f)->get_Value(kValueAccessNew)->put_String(String("a"));
            Field("n", f)->put_IsNull(false, kValueAccessNew);
        }
        EXPECT_NE(t->AddRecord(), 0u) << "round " << round;
        Reopen();
    }
    EXPECT_EQ(Table("n")->get_RecordCount(), 2u);
}

// The schema keeps a default as its text: an empty text must not come back
// as no default after a reopen.
TEST_F(TableDefinition, AnEmptyTextDefaultLastsThroughAReopen) {
    ASSERT_EQ(TextFails("CREATE TABLE d (id INT, t TEXT DEFAULT '', v VARCHAR(5) DEFAULT '', s STRING(4) DEFAULT '', "
                        "n INT DEFAULT NULL)"),
              0u);
    for (int round = 0; round < 2; ++round) {
        I_TableEx* t = Table("d");
        t->SetBlank(kValueAccessNew);
        Field("d", "id")->get_Value(kValueAccessNew)->put_String(String::fromUtf8(std::to_string(round)));
        ASSERT_NE(t->AddRecord(), 0u);
        Reopen();
    }
    Rows rows = RunOursText("SELECT id, t, v, s, n FROM d");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Show(rows[0]), "(0, '', '', '', NULL)");
    EXPECT_EQ(Show(rows[1]), "(1, '', '', '', NULL)");
}

// A bytes default is kept as its hex text: after a reopen it must give the
// bytes again, not the text's characters.
TEST_F(TableDefinition, ABytesDefaultLastsThroughAReopen) {
    ASSERT_EQ(TextFails("CREATE TABLE d (id INT, v VARBINARY(100) DEFAULT X'DEADBEEF', f FIXEDBINARY(3) DEFAULT X'00FF10')"),
              0u);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(TextFails("INSERT INTO d (id) VALUES (" + std::to_string(round) + ")"), 0u);
        Reopen();
    }
    Rows rows = RunOursText("SELECT id, v, f FROM d");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Show(rows[0]), "(0, 'x'DEADBEEF'', 'x'00FF10'')");
    EXPECT_EQ(Show(rows[1]), "(1, 'x'DEADBEEF'', 'x'00FF10'')");
}

TEST_F(TableDefinition, CreateTableAsQuery) {
    ASSERT_EQ(TextFails("CREATE TABLE s (a INT, b VARCHAR(12), c DOUBLE)"), 0u);
    I_TableEx* s = Table("s");
    for (int i = 1; i <= 5; ++i) {
        s->SetBlank(kValueAccessNew);
        Field("s", "a")->get_Value(kValueAccessNew)->put_String(String::fromUtf8(std::to_string(i)));
        Field("s", "b")->get_Value(kValueAccessNew)->put_String(String::fromUtf8("x" + std::to_string(i)));
        s->AddRecord();
    }
    EXPECT_EQ(TextFails("CREATE TABLE t AS SELECT a, b FROM s WHERE a > 2"), 0u);
    EXPECT_EQ(Table("t")->get_RecordCount(), 3u);
    EXPECT_EQ(Field("t", "b")->get_Type(), kTypeVarChar);
    EXPECT_EQ(TextFails("CREATE TABLE t AS SELECT a FROM s"), 0x70506u);
    EXPECT_EQ(TextFails("CREATE TABLE IF NOT EXISTS t AS SELECT a FROM s"), 0u);
    EXPECT_EQ(Table("t")->get_RecordCount(), 3u);
    EXPECT_EQ(TextFails("CREATE TABLE u AS SELECT nosuch FROM s"), 0x51500u);
    EXPECT_FALSE(Table("u"));
    EXPECT_EQ(TextFails("CREATE TEMPORARY TABLE e AS SELECT a FROM s WHERE a > 10"), 0u);
    EXPECT_EQ(Table("e")->get_RecordCount(), 0u);
    Reopen();
    EXPECT_EQ(Table("t")->get_RecordCount(), 3u);
    EXPECT_FALSE(Table("e"));
}

// A CREATE TABLE AS whose query fails part-way, after some rows were
// copied, leaves no table, also after a reopen; so does a failure in its
// first row.
TEST_F(TableDefinition, ACreateTableAsFailingPartWayLeavesNoTable) {
    ASSERT_EQ(TextFails("CREATE TABLE s (a INT, b VARCHAR(12))"), 0u);
    for (int i = 1; i <= 5; ++i) ASSERT_EQ(TextFails("INSERT INTO s VALUES (" + std::to_string(i) + ", 'x')"), 0u);
    std::string const before = Schema();
    // The scalar subquery gives one row or none up to a = 3, two at a = 4.
    for (char const* q : {"CREATE TABLE u AS SELECT a, (SELECT t.a FROM s t WHERE t.a >= s.a AND s.a > 3) AS d FROM s",
                          "CREATE TABLE u AS SELECT a, (SELECT a FROM s) AS d FROM s"}) {
        EXPECT_EQ(TextFails(q), 0x21000u) << q;
        EXPECT_FALSE(Table("u")) << q;
        EXPECT_EQ(Schema(), before) << q;
    }
    Reopen();
    EXPECT_FALSE(Table("u"));
    EXPECT_EQ(Schema(), before);
    EXPECT_EQ(DiagnoseReport(), "");
}

}  // namespace
}  // namespace orx::zsql::test
