// The schema's own records after many CREATE TABLEs mixed with the other
// statements that add, change and remove schema records: DROP TABLE, ALTER
// TABLE, CREATE INDEX, and CREATE TABLE inside a transaction rolled back.
// The records of each kind of property form groups of many index pages, so
// that the pages of one kind split while another's are added to. Both
// pointer indexes of "sysItem" must answer every value as a scan of the
// column does, before and after a reopen, the database's diagnose must
// pass, and every table must read back as it stood.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/database_fixture.h"
#include "database/database_imp.h"
#include "sql/sql_on_disk.h"

namespace orx::test {
namespace {

std::string Describe(I_TableEx& t) {
    std::ostringstream out;
    out << t.get_Name().toUtf8() << ":";
    for (std::uint16_t k = 1; k <= t.get_FieldCount(); ++k) {
        I_FieldEx* f = t.get_FieldEx(k);
        smart_ptr<I_Value> d = f->get_DefaultValue();
        out << " " << f->get_Name().toUtf8() << "/" << f->get_Type() << "/" << f->get_MaxLength() << "/"
            << f->get_Nullable() << f->get_Unique() << f->get_Indexed() << "/"
            << (d && !d->get_IsNull() ? d->get_String().toUtf8() : std::string("-"));
    }
    return out.str();
}

// Every table of the database by name.
std::map<std::string, std::string> Tables(I_Database& db) {
    std::map<std::string, std::string> all;
    for (std::uint32_t i = 1; i <= db.get_TableCount(); ++i) {
        smart_ptr<I_TableEx> t = db.get_TableEx(i);
        all[t->get_Name().toUtf8()] = Describe(*t);
    }
    return all;
}

// Each value of the pointer column found through its index gives the
// records a scan of the column gives.
void ExpectIndexAnswersAsTheScan(I_TableEx& items, char const* column) {
    I_FieldEx* f = items.get_Field(String(column));
    ASSERT_TRUE(f) << column;
    ASSERT_TRUE(f->get_Indexed()) << column;
    std::set<unsigned long long> values;
    smart_ptr<BitSet> all = items.SelectAllRecords();
    ASSERT_TRUE(all);
    all->ForEach([&](RecID id) {
        f->ReadValue(id);
        values.insert(f->get_Value()->get_ULLong());
    });
    smart_ptr<I_Value> key = f->get_Value()->Clone(false);
    for (unsigned long long v : values) {
        key->put_ULLong(v);
        smart_ptr<BitSet> byIndex = f->FindValue(smart_ptr<I_Value const>(key.get()), nullptr, kSearchUseIndex);
        smart_ptr<BitSet> byScan = f->FindValue(smart_ptr<I_Value const>(key.get()), nullptr, kSearchScan);
        ASSERT_TRUE(byIndex && byScan) << column << " " << v;
        ASSERT_EQ(byIndex->get_Count(), byScan->get_Count()) << column << " " << v;
        byScan->Difference(*byIndex);
        ASSERT_EQ(byScan->get_Count(), 0u) << column << " " << v;
    }
}

void ExpectSound(smart_ptr<I_Database> const& db) {
    I_TableEx* items = dynamic_cast<Database_imp*>(db.get())->get_SysTable(2).get();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->get_Name(), String("sysItem"));
    ASSERT_NO_FATAL_FAILURE(ExpectIndexAnswersAsTheScan(*items, "ItemDescrPtr"));
    ASSERT_NO_FATAL_FAILURE(ExpectIndexAnswersAsTheScan(*items, "ParentPtr"));
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
}

std::string CreateText(int i) {
    std::string const n = std::to_string(i);
    return "CREATE TABLE t" + n +
           " (id INTEGER PRIMARY KEY, a INTEGER NOT NULL, b BIGINT DEFAULT " + n +
           ", c SMALLINT, d DOUBLE CHECK (d >= 0), e VARCHAR(20) UNIQUE, f VARCHAR(200), g TEXT, h DATE, "
           "k BOOLEAN)";
}

class CreateTableSchemaRecords : public DatabaseTest {};

TEST_F(CreateTableSchemaRecords, ManyStatementsBetweenCommitsLeaveBothIndexesAsTheScan) {
    constexpr int kTables = 240;
    std::map<std::string, std::string> made;
    {
        smart_ptr<zsql::I_SqlDatabase> sql = OpenSqlOnDisk(Path(), true);
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        for (int i = 0; i < kTables; ++i) {
            std::string const n = std::to_string(i);
            sql->SqlExecute(String::fromUtf8(CreateText(i)));
            // Statements that write schema records of other kinds between
            // two CREATE TABLEs, and take some away.
            switch (i % 6) {
                case 1: sql->SqlExecute(String::fromUtf8("ALTER TABLE t" + n + " ADD COLUMN z" + n + " VARCHAR(30) DEFAULT 'z'")); break;
                case 2: sql->SqlExecute(String::fromUtf8("CREATE INDEX i" + n + " ON t" + n + " (a)")); break;
                case 3: sql->SqlExecute(String::fromUtf8("DROP TABLE t" + std::to_string(i - 2))); break;
                case 4: {
                    // A CREATE TABLE rolled back leaves no record of it.
                    sql->SqlExecute(String("BEGIN TRANSACTION"));
                    sql->SqlExecute(String::fromUtf8("CREATE TABLE gone" + n + " (x INTEGER, y VARCHAR(10) UNIQUE)"));
                    sql->SqlExecute(String::fromUtf8("ALTER TABLE t" + n + " ADD COLUMN w INTEGER"));
                    sql->SqlExecute(String("ROLLBACK"));
                    break;
                }
                default: break;
            }
            if (i % 50 == 49) db->Flush();
        }
        db->Flush();
        made = Tables(*db);
        for (auto const& [name, text] : made) ASSERT_EQ(name.rfind("gone", 0), std::string::npos) << name;
        ASSERT_NO_FATAL_FAILURE(ExpectSound(db));
        db->Close();
    }
    {
        smart_ptr<zsql::I_SqlDatabase> sql = OpenSqlOnDisk(Path(), false);
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        EXPECT_EQ(Tables(*db), made);
        ASSERT_NO_FATAL_FAILURE(ExpectSound(db));
        // Changes after the reopen go on from the records read back.
        sql->SqlExecute(String("ALTER TABLE t0 ADD COLUMN after_reopen INTEGER DEFAULT 3"));
        sql->SqlExecute(String::fromUtf8(CreateText(kTables)));
        sql->SqlExecute(String("DROP TABLE t5"));
        db->Flush();
        made = Tables(*db);
        ASSERT_NO_FATAL_FAILURE(ExpectSound(db));
        db->Close();
    }
    smart_ptr<zsql::I_SqlDatabase> sql = OpenSqlOnDisk(Path(), false);
    smart_ptr<I_Database> db = sql->get_BaseDatabase();
    EXPECT_EQ(Tables(*db), made);
    ASSERT_NO_FATAL_FAILURE(ExpectSound(db));
    db->Close();
}

}  // namespace
}  // namespace orx::test
