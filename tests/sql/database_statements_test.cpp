// The statements on whole databases by SQL text: CREATE, DROP and USE
// DATABASE against files in the application's folder, BACKUP DATABASE into
// time-stamped folders whose copies open and hold what the source holds,
// CLONE DATABASE into new files with or without the records; each refusal
// with its code and nothing changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "database/lifecycle/database_file_info.h"
#include "database/database_imp.h"
#include "database/i_schema_storable.h"
#include "kernel/process/fake_client_handler.h"
#include "schema/custom_properties.h"
#include "sql/query_result.h"
#include "sql/sql_database.h"
#include "zshared/streams/disk_location.h"
#include "sql/i_sql_connection.h"
#include "sql/local_connection.h"
#include "sql/sql_differential.h"
#include "support/error_of.h"
#include "zshared/streams/app_location.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

using orx::test::ErrorOf;
namespace fs = std::filesystem;

TableSpec Numbers(std::string name, int rows) {
    TableSpec spec;
    spec.name = std::move(name);
    spec.columns = {{"n", kTypeLong, 0, true, "INTEGER"}, {"s", kTypeVarChar, 40, false, "TEXT"}};
    for (int i = 1; i <= rows; ++i) spec.rows.push_back({Cell::Int(i), Cell::Text("v" + std::to_string(i))});
    return spec;
}

class DatabaseStatements : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        SetAppLocationPath(folder->str());
        Load(Numbers("t", 25));
    }
    void TearDown() override {
        for (smart_ptr<I_Database> const& d : made)
            if (d && d->get_IsOpen()) d->Close();
        made.clear();
        SetAppLocationPath(std::string());
        SqlDifferential::TearDown();
    }

    std::string In(std::string const& name) const { return folder->str() + "/" + name; }
    std::uint32_t Exec(std::string const& text) { return ExecOurs(text); }

    // A database of the files at the path, opened, closed at the end.
    smart_ptr<I_Database> OpenAt(std::string const& path) {
        smart_ptr<I_SqlDatabase> sql = CreateSqlDatabase(kStorage_Disk, false);
        smart_ptr<I_Database> d = sql->get_BaseDatabase();
        d->put_Location(CreateDiskLocation(String::fromUtf8(path)));
        d->Open();
        made.push_back(d);
        return d;
    }

    static std::uint32_t Records(I_Database& d, char const* table) {
        smart_ptr<I_TableEx> t = d.get_Table(String(table));
        return t ? t->get_RecordCount() : 0xFFFFFFFFu;
    }

    std::vector<smart_ptr<I_Database>> made;
};

TEST_F(DatabaseStatements, CreateUseAndDropADatabaseOfTheApplicationFolder) {
    ASSERT_EQ(Exec("CREATE DATABASE d1"), 0u);
    EXPECT_TRUE(fs::exists(In("d1")));
    EXPECT_EQ(Exec("CREATE DATABASE d1"), 0x51506u);
    EXPECT_EQ(Exec("CREATE DATABASE IF NOT EXISTS d1"), 0u);
    // USE makes it the active database for the rest of the text, and says so.
    smart_ptr<QueryResult> result = Ours()->SqlQuery(String("USE d1"), kServerSide, kNoLocks, kForwardOnly,
                                                     smart_ptr<BindValues>());
    EXPECT_EQ(result->get_Flags() & kQueryFlagActiveDbChanged, kQueryFlagActiveDbChanged);
    EXPECT_EQ(TextFails("SELECT * FROM t"), 0u);
    EXPECT_EQ(TextFails("USE d1; SELECT * FROM t"), 0x70503u) << "t is not in d1";
    EXPECT_FALSE(GetLocalConnection()->get_ActiveDatabase()) << "the run puts the active database back";
    EXPECT_EQ(Exec("USE DATABASE nope"), 0x51504u);
    // DROP closes it and removes its files.
    EXPECT_EQ(Exec("DROP DATABASE d1"), 0u);
    EXPECT_FALSE(fs::exists(In("d1")));
    EXPECT_EQ(Exec("DROP DATABASE d1"), 0x51504u);
    EXPECT_EQ(Exec("DROP DATABASE IF EXISTS d1"), 0u);
    // A database closed long ago is found by its files, relative to the folder.
    ASSERT_EQ(Exec("CREATE DATABASE d2"), 0u);
    smart_ptr<I_Database> d2 = get_Database(String("d2"));
    ASSERT_TRUE(d2);
    d2->Close();
    d2 = nullptr;
    EXPECT_TRUE(fs::exists(In("d2")));
    EXPECT_EQ(Exec("DROP DATABASE d2"), 0u);
    EXPECT_FALSE(fs::exists(In("d2")));
}

TEST_F(DatabaseStatements, CreateIfNotExistsOpensAClosedDatabase) {
    ASSERT_EQ(Exec("CREATE DATABASE d3"), 0u);
    smart_ptr<I_Database> d3 = get_Database(String("d3"));
    ASSERT_TRUE(d3);
    d3->Close();
    EXPECT_EQ(Exec("CREATE DATABASE IF NOT EXISTS d3"), 0u);
    smart_ptr<I_Database> again = get_Database(String("d3"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->get_IsOpen());
    EXPECT_EQ(Exec("DROP DATABASE d3"), 0u);
}

// Only the new database's own properties may follow WITH: any other scope
// is refused before the database is made.
TEST_F(DatabaseStatements, CreateAndCloneTakeOnlyDatabaseProperties) {
    struct Case {
        char const* name;
        char const* properties;
        std::uint32_t code;
    } const cases[] = {
        {"p1", "SET PROPERTY Note OF TABLE t TO 'x'", 0x55502},
        {"p2", "SET PROPERTY Note OF FIELD t.n TO 'x'", 0x55502},
        {"p3", "SET PROPERTY Note OF DATABASE TO 'x'", 0},
    };
    for (char const* statement : {"CREATE DATABASE ", "CLONE DATABASE TO "}) {
        bool const clone = statement[1] == 'L';
        for (Case const& c : cases) {
            std::string const name = clone ? "clone-" + std::string(c.name) : std::string(c.name);
            std::string const text = statement + (clone ? "'" + name + "'" : name) + " WITH " + c.properties;
            SCOPED_TRACE(text);
            EXPECT_EQ(Exec(text), c.code);
            EXPECT_EQ(fs::exists(In(name)), c.code == 0);
        }
    }
    EXPECT_EQ(Exec("DROP DATABASE p3"), 0u);
}

// CLONE's clause is run on the copy, opened for it; the source keeps its own
// settings, and a refused value fails the statement with no copy left.
TEST_F(DatabaseStatements, CloneSetsItsPropertiesOnTheCopy) {
    auto* source = dynamic_cast<Database_imp*>(Ours()->get_BaseDatabase().get());
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(Exec("CLONE DATABASE TO 'c3' WITH SET PROPERTY KeyDelimiter, Author OF DATABASE TO ':', 'me'"), 0u);
    EXPECT_EQ(Exec("CLONE DATABASE STRUCTURE TO 'c4' WITH SET PROPERTY Author, KeyDelimiter OF DATABASE TO 'x', ''"),
              0x22023u);
    EXPECT_NE(source->get_KeyDelimiter(), u':');
    auto author = [](I_Database& d) {
        auto* storable = static_cast<I_SchemaStorable*>(d.QueryInterface(I_SchemaStorable::kIID));
        smart_ptr<StoredProperty> p = storable ? GetCustomProperty(*storable, String("Author")) : nullptr;
        return p ? p->get_String().toUtf8() : std::string("<none>");
    };
    EXPECT_EQ(author(*source), "<none>");
    smart_ptr<I_Database> c3 = OpenAt(In("c3"));
    EXPECT_EQ(dynamic_cast<Database_imp&>(*c3).get_KeyDelimiter(), u':');
    EXPECT_EQ(author(*c3), "me");
    EXPECT_EQ(Records(*c3, "t"), 25u);
    EXPECT_FALSE(fs::exists(In("c4"))) << "a refused clause takes its copy back";
    ASSERT_EQ(Exec("CLONE DATABASE STRUCTURE TO 'c4'"), 0u);
    EXPECT_EQ(Records(*OpenAt(In("c4")), "t"), 0u);
}

TEST_F(DatabaseStatements, NamesThatClimbOutOfTheirFolderAreRefusedAndNothingIsTouched) {
    fs::create_directories(In("inner"));
    SetAppLocationPath(In("inner"));
    std::ofstream(In("outside")) << "keep";
    struct Case {
        char const* text;
        std::uint32_t code;
    };
    for (Case c : {Case{"DROP DATABASE \"../outside\"", 0x55502u}, Case{"CREATE DATABASE \"../made\"", 0x55502u},
                   Case{"CREATE DATABASE \"a/../../made\"", 0x55502u},
                   Case{"CLONE DATABASE TO '../outside'", 0x55502u}}) {
        EXPECT_EQ(Exec(c.text), c.code) << c.text;
    }
    EXPECT_TRUE(fs::exists(In("outside")));
    EXPECT_FALSE(fs::exists(In("made")));
    // The statement's own database stays.
    SetAppLocationPath(folder->str());
    EXPECT_EQ(Exec("DROP DATABASE \"ours.zdb\""), 0xA000u);
    EXPECT_TRUE(db->get_BaseDatabase()->get_IsOpen());
}

TEST_F(DatabaseStatements, ABackupOpensAndHoldsWhatItsSourceHeld) {
    ASSERT_EQ(Exec("BACKUP DATABASE"), 0u);
    fs::path const backups = In("Backup");
    ASSERT_TRUE(fs::is_directory(backups));
    std::vector<fs::path> made_;
    for (auto const& e : fs::directory_iterator(backups)) made_.push_back(e.path());
    ASSERT_EQ(made_.size(), 1u);
    EXPECT_EQ(made_[0].filename().string().size(), 15u) << "YYYYMMDD_HHMMSS";
    smart_ptr<I_Database> copy = OpenAt((made_[0] / "ours.zdb").string());
    EXPECT_EQ(Records(*copy, "t"), 25u);
    EXPECT_TRUE(copy->Diagnose(smart_ptr<I_OStream>(), kVerbose_Low));
    // A second one in the same second gets a folder of its own.
    ASSERT_EQ(Exec("BACKUP DATABASE WITH DIAGNOSE"), 0u);
    std::size_t folders = 0;
    for (auto const& e : fs::directory_iterator(backups)) folders += e.is_directory();
    EXPECT_EQ(folders, 2u);
    // Into a folder given: it must exist.
    EXPECT_EQ(Exec("BACKUP DATABASE TO '" + In("nowhere") + "'"), 0x59502u);
    EXPECT_FALSE(fs::exists(In("nowhere")));
    fs::create_directories(In("here"));
    ASSERT_EQ(Exec("BACKUP TO '" + In("here") + "'"), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(In("here")), fs::directory_iterator()), 1);
    // Not inside a transaction: it would copy what is not committed.
    ASSERT_EQ(Exec("BEGIN TRANSACTION"), 0u);
    EXPECT_EQ(Exec("BACKUP DATABASE TO '" + In("here") + "'"), 0xA000u);
    ASSERT_EQ(Exec("ROLLBACK"), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(In("here")), fs::directory_iterator()), 1);
}

TEST_F(DatabaseStatements, ABackupOfADatabaseInMemoryIsRefused) {
    smart_ptr<I_SqlDatabase> ram = CreateSqlDatabase(kStorage_RAM, false);
    ram->get_BaseDatabase()->put_Location(CreateDiskLocation(String::fromUtf8(In("ram"))));
    ram->get_BaseDatabase()->Create();
    EXPECT_EQ(ErrorOf([&] { ram->SqlExecute(String("BACKUP DATABASE"), smart_ptr<BindValues>()); }), 0x66502u);
    EXPECT_FALSE(fs::exists(In("Backup")));
    ram->get_BaseDatabase()->Close();
}

TEST_F(DatabaseStatements, ACloneOpensWithTheSourcesSchemaAndWithDataItsRecords) {
    ASSERT_EQ(Exec("CLONE DATABASE TO '" + In("c1") + "'"), 0u);
    ASSERT_EQ(Exec("CLONE DATABASE STRUCTURE TO 'c2'"), 0u);
    smart_ptr<I_Database> c1 = OpenAt(In("c1"));
    smart_ptr<I_Database> c2 = OpenAt(In("c2"));
    EXPECT_EQ(Records(*c1, "t"), 25u);
    EXPECT_EQ(Records(*c2, "t"), 0u);
    EXPECT_TRUE(c1->Diagnose(smart_ptr<I_OStream>(), kVerbose_Low));
    // Nothing is written over: a file there, or a database open there.
    std::ofstream(In("taken")) << "keep";
    EXPECT_EQ(Exec("CLONE DATABASE TO 'taken'"), 0xA000u);
    EXPECT_EQ(Exec("CLONE DATABASE DATA TO '" + In("c1") + "'"), 0xA000u);
    std::ifstream in(In("taken"));
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");
    EXPECT_EQ(Records(*c1, "t"), 25u);
}


// Under a host server the statements ask the server: its object for a
// name, its creating, opening and dropping, whether a database exists, is
// held open and may be used; names that would leave its folder are refused
// before anything is asked. The client here may administer the server,
// which DROP DATABASE asks first.
TEST_F(DatabaseStatements, UnderAHostServerTheServerKeepsTheDatabases) {
    fs::create_directories(In("server"));
    orx::test::FakeClientHandler client;
    client.mDatabasesFolder = String::fromUtf8(In("server"));
    orx::test::FakeServer server;
    client.mServer = &server;
    orx::test::ClientScope scope(&client);
    struct Case {
        char const* text;
        std::uint32_t code;
        std::vector<std::string> calls;
    } const cases[] = {
        {"CREATE DATABASE s1", 0, {"get_ServerSqlDatabase s1", "CreateDatabaseOnServer s1"}},
        {"CREATE DATABASE s1", 0x51506, {"get_ServerSqlDatabase s1"}},
        {"CREATE DATABASE IF NOT EXISTS s1", 0, {"get_ServerSqlDatabase s1"}},
        {"USE s1", 0x82522, {}},
        {"USE s9", 0x82522, {}},
        {"CREATE DATABASE \"../up\"", 0x55502, {}},
        {"CREATE DATABASE \"a/b\"", 0x55502, {}},
        {"DROP DATABASE \"../up\"", 0x55502, {}},
        {"DROP DATABASE s1", 0, {"DropDatabaseOnServer s1 open"}},
        {"DROP DATABASE s1", 0x51504, {}},
        {"DROP DATABASE IF EXISTS s1", 0, {}},
        {"CLONE DATABASE TO 'x/c'", 0x55502, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        client.mCalls.clear();
        EXPECT_EQ(Exec(c.text), c.code);
        EXPECT_EQ(client.mCalls, c.calls);
    }
    EXPECT_FALSE(fs::exists(In("server/s1")));
    EXPECT_FALSE(fs::exists(In("up")));
    EXPECT_FALSE(fs::exists(In("s1"))) << "made in the server's folder, never the application's";

    // USE: the client's right first, then the server holds it open.
    ASSERT_EQ(Exec("CREATE DATABASE s2"), 0u);
    EXPECT_TRUE(fs::exists(In("server/s2")));
    client.mUsableDatabases = {"s2", "s3"};
    EXPECT_EQ(Exec("USE s3"), 0x51504u);
    EXPECT_EQ(TextFails("USE s2; SELECT * FROM t"), 0x70503u) << "t is not in s2";
    // A closed database the server keeps is opened by it.
    smart_ptr<I_Database> s2 = get_Database(String("s2"));
    ASSERT_TRUE(s2);
    s2->Close();
    s2 = nullptr;
    client.mOpenDatabases.clear();
    client.mCalls.clear();
    EXPECT_EQ(Exec("CREATE DATABASE IF NOT EXISTS s2"), 0u);
    EXPECT_EQ(client.mCalls, (std::vector<std::string>{"get_ServerSqlDatabase s2", "OpenDatabaseOnServer s2"}));
    smart_ptr<I_Database> again = get_Database(String("s2"));
    ASSERT_TRUE(again && again->get_IsOpen());
    again = nullptr;
    // A client that may not administer the server drops nothing, and is not
    // told whether the database exists.
    client.mServer = nullptr;
    client.mCalls.clear();
    EXPECT_EQ(Exec("DROP DATABASE s2"), 0x82519u);
    EXPECT_EQ(Exec("DROP DATABASE IF EXISTS s2"), 0x82519u);
    EXPECT_EQ(Exec("DROP DATABASE s9"), 0x82519u);
    EXPECT_EQ(client.mCalls, std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(In("server/s2")));
    client.mServer = &server;
    EXPECT_EQ(Exec("DROP DATABASE s2"), 0u);
    EXPECT_FALSE(fs::exists(In("server/s2")));

    // CLONE makes an entry of the server's folder; one the server has is refused.
    ASSERT_EQ(Exec("CLONE DATABASE TO 'c1'"), 0u);
    smart_ptr<I_Database> c1 = OpenAt(In("server/c1"));
    EXPECT_EQ(Records(*c1, "t"), 25u);
    client.mExistingDatabases.push_back(In("server/c2"));
    EXPECT_EQ(Exec("CLONE DATABASE TO 'c2'"), 0xA000u);
    EXPECT_FALSE(fs::exists(In("server/c2")));

    // BACKUP goes to the server's backup folder when it keeps one.
    fs::create_directories(In("server-backups"));
    fs::create_directories(In("asked"));
    client.mBackupFolder = String::fromUtf8(In("server-backups"));
    ASSERT_EQ(Exec("BACKUP DATABASE TO '" + In("asked") + "'"), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(In("server-backups")), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(In("asked")), fs::directory_iterator()), 0);
    client.mBackupFolder = String();
    // Without one, the folder the statement names is a path of the server's
    // disk: only a client that may administer the server names it.
    client.mServer = nullptr;
    EXPECT_EQ(Exec("BACKUP DATABASE TO '" + In("asked") + "'"), 0x82519u);
    EXPECT_EQ(std::distance(fs::directory_iterator(In("asked")), fs::directory_iterator()), 0);
    client.mServer = &server;
    ASSERT_EQ(Exec("BACKUP DATABASE TO '" + In("asked") + "'"), 0u);
    client.mServer = nullptr;
    EXPECT_EQ(std::distance(fs::directory_iterator(In("asked")), fs::directory_iterator()), 1);

    // A server that keeps no databases refuses them, and nothing is made.
    client.mKeepsDatabases = false;
    EXPECT_EQ(Exec("CREATE DATABASE s4"), 0xA000u);
    EXPECT_FALSE(fs::exists(In("server/s4")));
    EXPECT_FALSE(fs::exists(In("s4")));
}

}  // namespace
}  // namespace orx::zsql::test
