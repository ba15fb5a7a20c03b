// SQL dumps of a database and of a table: the file's encoding and mark, the
// statements the writer makes, the loader's reading of chunks, encodings and
// long statements, and a dump of every stored value type loaded back into a
// new database across a close and reopen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>

#include "database/i_database.h"
#include "database/dump_result.h"
#include "features/dumper_sql.h"
#include "features/loader_sql.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_blob.h"
#include "kernel/process/client_context.h"
#include "kernel/logs/logs.h"
#include "kernel/process/process_settings.h"
#include "sql/dump_replay_grammar.h"
#include "sql/sql_database.h"
#include "sql/sql_test_support.h"
#include "support/error_of.h"
#include "support/temp_folder.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/dt_format.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/system/property_container.h"
#include "links/i_link.h"
#include "database/i_database_ex.h"
#include "schema/i_key_value_ex.h"
#include "zshared/values/value_string.h"
#include "support/converted_value.h"

namespace orx::zsql::test {
namespace {

using orx::test::ErrorOf;
using orx::test::TempFolder;

// The path goes over as UTF-8 text, and the file names the tests make up are all ASCII, so they
// read the same in any narrow encoding.
smart_ptr<I_Location> At(std::filesystem::path const& p) {
    return smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(p.string())).get());
}

// Binary mode keeps line ends and byte order marks as they are on disk, which the tests on '\r'
// and on the first bytes need. A file that cannot be opened reads as an empty string, so checks
// that a text is absent mean something only beside one that finds a text.
std::string ReadFile(std::filesystem::path const& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// For values of binary fields only: the interface asked for is used at once, without a test for
// null.
I_ValueBinary& Binary(I_Value const& v) {
    return *static_cast<I_ValueBinary*>(v.QueryInterface(IID_I_ValueBinary));
}

// The UTF-16 little-endian bytes of ASCII text.
std::string Utf16Le(std::string const& ascii) {
    // The high byte of an ASCII character is zero and comes second, so "--" becomes 2D 00 2D 00. A
    // character past 0x7F would come out wrong, so only plain ASCII may be passed.
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Adds to the SQL test base a folder for the dump files and a sample table. The tests dump through
// the base database of the inherited db and compare the file's raw bytes, so they pin the exact
// spelling of the statements, spaces and line ends included.
class SqlDumpTest : public SqlTest {
protected:
    // A table of a few kinds of values and three records, the second deleted.
    void FillSample(I_Database& base) {
        smart_ptr<I_TableEx> t = base.CreateTable(String("People"));
        I_FieldEx* name = t->CreateField(String("name"), kTypeVarChar, kFieldNullable, nullptr).get();
        I_FieldEx* ok = t->CreateField(String("ok"), kTypeBoolean, 0, nullptr).get();
        I_FieldEx* data = t->CreateField(String("data"), kTypeVarBinary, kFieldNullable, nullptr).get();
        // The length is part of what is dumped: the column is expected as VARBINARY (8).
        data->put_MaxLength(8);
        // Makes one record: the new-record values are blanked first so that nothing is carried
        // over from the record before, then filled, then added. A null n stores NULL as the name,
        // while the bytes are stored as a value even when len is 0.
        auto add = [&](char const* n, bool b, char const* bytes, std::uint32_t len) {
            t->SetBlank(kValueAccessNew);
            if (n) name->get_Value(kValueAccessNew)->put_String(String::fromUtf8(n));
            else name->put_IsNull(true, kValueAccessNew);
            ok->get_Value(kValueAccessNew)->put_Boolean(b);
            smart_ptr<I_Value> v = data->get_Value(kValueAccessNew);
            Binary(*v).put_Data(reinterpret_cast<std::uint8_t const*>(bytes), len);
            // The null state is cleared apart from the data, so a binary of no bytes is an empty
            // value and not NULL.
            v->put_IsNull(false);
            t->AddRecord();
        };
        add("O'Brien \\ x", true, "\x01\xFF", 2);
        add("gone", false, "", 0);
        add(nullptr, false, "\xAB", 1);
        // Leaves RecIDs 1 and 3, so the dump has a gap to step over.
        t->DeleteRecord(2);
    }

    TempFolder folder;
};

TEST_F(SqlDumpTest, TheEncodingDecidesTheMarkAndTheTextForm) {
    struct Case {
        char const* encoding;
        std::string head;  // the file's first bytes
    };
    // An empty encoding name gives the same as "UTF-16": little-endian with the mark FF FE.
    // "UTF-8" gets its mark too, but "utf-16le" names the byte order itself and gets none, and a
    // single-byte encoding has no mark to write.
    Case const cases[] = {
        {"", "\xFF\xFE" + Utf16Le("-- Zephrine 8 SQL dump --\n")},
        {"UTF-16", "\xFF\xFE" + Utf16Le("-- Zephrine")},
        {"UTF-8", "\xEF\xBB\xBF-- Zephrine 8 SQL dump --\n" + std::string(52, '-') + "\n;\n\n"},
        {"utf-16le", Utf16Le("-- Zephrine 8 SQL dump --")},
        {"ISO-8859-1", "-- Zephrine 8 SQL dump --\n"},
    };
    for (Case const& c : cases) {
        std::filesystem::path file = folder.path() / (std::string("d_") + c.encoding + ".sql");
        // Windows is asked for because its usual line end is CR LF: a writer that followed the
        // request would leave a '\r' for the check below to find.
        db->get_BaseDatabase()->Dump(At(file), kDumpKindSql, kDumpStructure, true, kOsWindows, c.encoding);
        std::string bytes = ReadFile(file);
        // substr shortens itself to the file's length, so a file that is too short fails the
        // comparison instead of throwing.
        EXPECT_EQ(bytes.substr(0, c.head.size()), c.head) << c.encoding;
        // Every line ends with LF alone, whatever line end was asked for.
        EXPECT_EQ(bytes.find('\r'), std::string::npos) << c.encoding;
    }
}

TEST_F(SqlDumpTest, RecordsAreWrittenAsTypedLiteralsInRecIDOrder) {
    FillSample(*db->get_BaseDatabase());
    std::filesystem::path file = folder.path() / "all.sql";
    db->get_BaseDatabase()->Dump(At(file), kDumpKindSql, kDumpStructureAndRecords, false, kOsDefault, "UTF-8");
    std::string text = ReadFile(file);
    // The literals follow from FillSample: the quote in O'Brien is doubled, its one backslash is
    // doubled, and the bytes 01 FF become the hex text '01FF'. The null name is a bare NULL, while
    // booleans and binaries carry their type's name before the quoted text.
    for (char const* expected : {
             "CREATE DATABASE IF NOT EXISTS \"main\" WITH \n",
             "of DATABASE  TO \n",
             "USE \"main\";\n",
             "-- Dump for 'People' table\n",
             "CREATE TABLE \"People\" (\n\t\"name\" VARCHAR (",
             "\t\"ok\" BOOLEAN  NOT NULL",
             "\t\"data\" VARBINARY (8) ",
             "-- Dump for 'People' table data\n",
             "\nINSERT INTO \"People\" (\"name\", \"ok\", \"data\") VALUES (" "'O''Brien \\\\ x', BOOLEAN'true', VARBINARY'01FF'); ",
             "\nINSERT INTO \"People\" (\"name\", \"ok\", \"data\") VALUES (NULL, BOOLEAN'false', VARBINARY'AB'); ",
             "-- Field indexes --\n",
             "-- Compound indexes --\n",
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n---\n" << text;
    EXPECT_EQ(text.find("gone"), std::string::npos);  // the deleted record
    // Structure first, then records, then the late structure.
    EXPECT_LT(text.find("CREATE TABLE \"People\""), text.find("INSERT INTO \"People\""));
    // In a dump of the whole database the indexes come after the records. A table dump has them
    // the other way round, as its own test shows.
    EXPECT_LT(text.find("INSERT INTO \"People\""), text.find("-- Field indexes --"));
}

// A dump loads its dates, times and date-times by the database's format,
// which it sets first: it writes them in that format.
TEST_F(SqlDumpTest, DatesAndTimesAreWrittenInTheFormatTheDumpSets) {
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    // The format is held by reference, so the two assignments change the database's own settings.
    // The time separator is not touched and is still expected as ':' in the dump.
    DTFormat& format = static_cast<I_DatabaseEx*>(base->QueryInterface(I_DatabaseEx::kIID))->get_DTFormat();
    format.mDateFormat = kDMY;
    format.mDateSep = u'.';
    smart_ptr<I_TableEx> t = base->CreateTable(String("Dates"));
    // The texts are given year first although the database's format is day first by now: putting a
    // text and dumping a value are separate matters. 2024-02-29 goes in and 29.02.2024 is expected
    // in the file.
    for (auto [name, type, text] : {std::tuple{"d", kTypeDate, "2024-02-29"}, std::tuple{"t", kTypeTime, "23:59:58"},
                                    std::tuple{"dt", kTypeDateTime, "1999-12-31 23:59:59"}}) {
        t->CreateField(String(name), type, kFieldNullable, nullptr);
        // Each value is put into the new record as soon as its field exists, so it must survive
        // the creation of the fields after it. The single AddRecord after the loop then stores all
        // three.
        t->get_Field(String(name))->get_Value(kValueAccessNew)->put_String(String(text));
    }
    t->AddRecord();
    std::filesystem::path file = folder.path() / "dates.sql";
    base->Dump(At(file), kDumpKindSql, kDumpStructureAndRecords, false, kOsDefault, "UTF-8");
    std::string const text = ReadFile(file);
    EXPECT_NE(text.find("'DMY', \n\t'.', \n\t':', "), std::string::npos) << text;
    // The records use the day order and the dot that the settings before them announce. If the two
    // differed, the loader would read the literals by the wrong format.
    EXPECT_NE(text.find("VALUES (DATE'29.02.2024', TIME'23:59:58', DATETIME'31.12.1999 23:59:59'); "),
              std::string::npos)
        << text;
}

TEST_F(SqlDumpTest, ARecordsOnlyDumpCreatesNothing) {
    FillSample(*db->get_BaseDatabase());
    std::filesystem::path file = folder.path() / "records.sql";
    db->get_BaseDatabase()->Dump(At(file), kDumpKindSql, kDumpRecords, false, kOsDefault, "UTF-8");
    std::string text = ReadFile(file);
    // The whole text is searched, so not even a CREATE DATABASE may appear. That an INSERT is
    // there shows the dump is not simply empty.
    EXPECT_EQ(text.find("CREATE"), std::string::npos) << text;
    EXPECT_NE(text.find("INSERT INTO \"People\""), std::string::npos);
}

TEST_F(SqlDumpTest, ATableDumpSavesAndRestoresTheDatabaseSettings) {
    FillSample(*db->get_BaseDatabase());
    smart_ptr<I_TableEx> t = db->get_BaseDatabase()->get_Table(String("People"));
    std::filesystem::path file = folder.path() / "table.sql";
    db->get_BaseDatabase()->DumpTable(t, At(file), kDumpKindSql, kDumpStructureAndRecords, false, kOsDefault, "UTF-8");
    std::string text = ReadFile(file);
    std::size_t create = text.find("CREATE TABLE \"People\"");
    std::size_t indexes = text.find("-- Field indexes --");
    // A table dump may be loaded into a database with settings of its own. It therefore keeps them
    // in variables before the records and puts them back afterwards; one setting is looked for on
    // the way in and another on the way out.
    std::size_t save = text.find("SET @__DateTimeFormat = GET PROPERTY DateTimeFormat OF DATABASE;\n");
    std::size_t insert = text.find("INSERT INTO \"People\"");
    std::size_t restore = text.find("SET PROPERTY KeyDelimiter OF DATABASE TO @__KeyDelimiter;\n");
    ASSERT_NE(create, std::string::npos);
    // npos is the largest size_t, so a missing restore would pass "insert < restore". Once restore
    // is known to be there, the chain of comparisons below also proves that the index, save and
    // insert texts were found.
    ASSERT_NE(restore, std::string::npos);
    // In a table dump the indexes follow the table at once.
    EXPECT_LT(create, indexes);
    EXPECT_LT(indexes, save);
    EXPECT_LT(save, insert);
    EXPECT_LT(insert, restore);
    // The target database must exist already when a table dump is loaded: the dump has no
    // statement that makes one.
    EXPECT_EQ(text.find("CREATE DATABASE"), std::string::npos);
}

TEST_F(SqlDumpTest, OtherKindsAndBadArgumentsAreRefusedWithCodes) {
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    std::filesystem::path file = folder.path() / "x.xml";
    // 7 is no dump kind. The refusal has to come before the file is opened, which the next check
    // shows.
    EXPECT_EQ(ErrorOf([&] { base->Dump(At(file), 7, kDumpStructure, true, kOsDefault, ""); }), 0xA502u);
    EXPECT_FALSE(std::filesystem::exists(file));
    // A load answering a result is the SQL dump's alone.
    EXPECT_EQ(ErrorOf([&] { db->LoadDump(0, At(file), nullptr, kDumpKindXml, ""); }), 0xA000u);
    // A null table has an error code of its own, unlike the bad encoding below, which shares its
    // code with the refused load above.
    EXPECT_EQ(ErrorOf([&] { base->DumpTable(nullptr, At(file), kDumpKindSql, kDumpStructure, true, kOsDefault, ""); }),
              0x99513u);
    EXPECT_EQ(ErrorOf([&] { base->Dump(At(file), kDumpKindSql, kDumpStructure, true, kOsDefault, "no-such-encoding"); }),
              0xA000u);
    // A file that cannot be made is a coded error.
    EXPECT_NE(ErrorOf([&] {
                  // The parent folders do not exist, so the file cannot be created. Only a nonzero
                  // code is asked for, not a particular one.
                  base->Dump(At(folder.path() / "no" / "such" / "x.sql"), kDumpKindSql, kDumpStructure, true,
                             kOsDefault, "");
              }),
              0u);
    // A missing dump file fails before anything runs.
    EXPECT_NE(ErrorOf([&] { db->LoadDump(0, At(folder.path() / "missing.sql"), nullptr, kDumpKindSql, ""); }), 0u);
}

// References are written as ranks among the existing records: the records
// get those RecIDs when the dump is loaded into empty tables.
TEST_F(SqlDumpTest, ReferencesAreWrittenAsPositionsAndLinkRecordsInChunks) {
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    smart_ptr<I_TableEx> a = base->CreateTable(String("A"));
    a->CreateField(String("v"), kTypeLong, kFieldNullable, nullptr);
    for (int i = 1; i <= 7; ++i) {
        a->SetBlank(kValueAccessNew);
        a->get_Field(String("v"))->get_Value(kValueAccessNew)->put_Long(i);
        a->AddRecord();
    }
    // The survivors 1, 3 and 7 stand at positions 1, 2 and 3. Only record 1 has a position equal
    // to its RecID, so a dump that wrote RecIDs would be noticed.
    for (RecID gone : {2u, 4u, 5u, 6u}) a->DeleteRecord(gone);  // left: 1, 3, 7
    smart_ptr<I_TableEx> b = base->CreateTable(String("B"));
    smart_ptr<PropertyContainer> target(new PropertyContainer);
    target->Add(smart_ptr<I_Property>(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(a.get()))));
    target->Add(smart_ptr<I_Property>(new Prop_Simple(String("OnDeletion"), 1LL)));
    // This name, not the field's, becomes the constraint's name in the dump: CONSTRAINT "ptr" on
    // column p.
    target->Add(smart_ptr<I_Property>(new Prop_Simple(String("LINK_NAME"), String("ptr"))));
    I_FieldEx* ptr = b->CreateField(String("p"), kTypeObjectPtr, kFieldNullable, target).get();
    // Zero stands for no reference and is stored as NULL. The three records of B should therefore
    // be dumped as 3, NULL and 2.
    for (RecID to : {7u, 0u, 3u}) {
        b->SetBlank(kValueAccessNew);
        if (to) ptr->get_Value(kValueAccessNew)->put_ULong(to);
        else ptr->put_IsNull(true, kValueAccessNew);
        b->AddRecord();
    }
    // 250 pairs of a binary link: every record of A with 250 / 3 records of C.
    smart_ptr<I_TableEx> c = base->CreateTable(String("C"));
    c->CreateField(String("w"), kTypeLong, kFieldNullable, nullptr);
    // Ninety blank records with none deleted, so in C the RecID and the position are the same
    // number.
    for (int i = 0; i < 90; ++i) {
        c->SetBlank(kValueAccessNew);
        c->AddRecord();
    }
    smart_ptr<PropertyContainer> sides(new PropertyContainer);
    sides->Add(smart_ptr<I_Property>(new Prop_Simple(String("LeftTable"), smart_ptr<I_Unknown>(a.get()))));
    sides->Add(smart_ptr<I_Property>(new Prop_Simple(String("RightTable"), smart_ptr<I_Unknown>(c.get()))));
    sides->Add(smart_ptr<I_Property>(new Prop_Simple(String("LeftType"), 0LL)));
    sides->Add(smart_ptr<I_Property>(new Prop_Simple(String("RightType"), 0LL)));
    sides->Add(smart_ptr<I_Property>(new Prop_Simple(String("StorageType"), static_cast<long long>(kStorage_RAM))));
    smart_ptr<I_Link> link = base->CreateLink(String("AC"), kLink_Binary, smart_ptr<I_PropertyContainer const>(sides.get()),
                                              false, true);
    // The link is used right below, so the test has to stop here if none was made.
    ASSERT_TRUE(link);
    int pairs = 0;
    // The inner loop ends at 90 or when 250 pairs are made: records 1 and 3 of A get 90 partners
    // each and record 7 gets the remaining 70.
    for (RecID from : {1u, 3u, 7u})
        for (RecID to = 1; to <= 90 && pairs < 250; ++to, ++pairs) {
            RecID pair[2] = {from, to};
            link->LinkRecords(pair);
        }
    std::filesystem::path file = folder.path() / "refs.sql";
    base->Dump(At(file), kDumpKindSql, kDumpStructureAndRecords, false, kOsDefault, "UTF-8");
    std::string text = ReadFile(file);
    // The pointer column is first made as a plain ULONG, which takes the positions as numbers, and
    // an ALTER TABLE turns it into a reference to A. RecID 7 is written as 3 and RecID 3 as 2.
    for (char const* expected : {"INSERT INTO \"B\" (\"p\") VALUES (3); ", "INSERT INTO \"B\" (\"p\") VALUES (NULL); ",
                                 "INSERT INTO \"B\" (\"p\") VALUES (2); ", "\t\"p\" ULONG ",
                                 "ALTER TABLE \"B\" MODIFY p OBJECTPTR CONSTRAINT \"ptr\" REFERENCES \"A\" ON DELETE SET NULL",
                                 "CREATE BINARY LINK \"AC\" ON TABLES (\"A\", \"C\") AS 0 TO 0 ON DELETE "})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // 100, 100 and 50 pairs; A's records at positions 1, 2 and 3.
    std::vector<std::size_t> counts;
    // Walks over every LINK RECORDS statement, starting each search one character past the last
    // hit. The second list of a statement opens with "WITH RECORDS(", which does not match, so
    // each statement is counted once.
    for (std::size_t at = text.find("LINK RECORDS("); at != std::string::npos; at = text.find("LINK RECORDS(", at + 1)) {
        std::size_t close = text.find(')', at);
        // "LINK RECORDS(" has 13 characters: the list starts that far after the hit and runs up to
        // the closing bracket.
        std::string list = text.substr(at + 13, close - at - 13);
        // A list of n numbers has n - 1 commas, hence the one added.
        counts.push_back(static_cast<std::size_t>(std::count(list.begin(), list.end(), ',')) + 1);
        // The left side holds positions in A, so only 1, 2 and 3 may occur. A RecID written as it
        // is would show up as a 7.
        EXPECT_EQ(list.find_first_not_of("123,"), std::string::npos) << list;
        EXPECT_NE(text.find(" OF A WITH RECORDS(", close), std::string::npos);
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{100, 100, 50}));
    // The link records come last, after the link is made.
    EXPECT_LT(text.find("CREATE BINARY LINK"), text.find("LINK RECORDS("));
}

TEST_F(SqlDumpTest, StoresAndSequencesOfTheDatabaseAreWritten) {
    // Stores of a database in memory are temporary: this one is on disk.
    smart_ptr<I_SqlDatabase> disk = CreateSqlDatabase(kStorage_Default, false);
    smart_ptr<I_Database> base = disk->get_BaseDatabase();
    // The location comes before Create, which makes the database there.
    base->put_Location(At(folder.path() / "kv.zdb"));
    base->Create();
    auto* ex = static_cast<I_DatabaseEx*>(base->QueryInterface(I_DatabaseEx::kIID));
    smart_ptr<I_KeyValue> kv = base->CreateKeyValue(String("kv"), kKeyValueFlag_Compressed);
    smart_ptr<I_Value> v(new Value_string(kTypeVarChar, 16, nullptr, true));
    // The quote checks that values of stores are escaped like those of records: the dump holds
    // 'it''s'.
    v->put_String(String("it's"));
    static_cast<I_KeyValueEx*>(kv->QueryInterface(I_KeyValueEx::kIID))->Insert(String("k1"), v);
    // This store must leave no trace in the dump, neither a CREATE nor a data section; its name
    // occurs nowhere else, so one search is enough.
    base->CreateKeyValue(String("gone"), kKeyValueFlag_Temporary);
    // The numbers appear in the expected statement as MINVALUE 1, MAXVALUE 100, INCREMENT 2 and
    // START 5, and the flag between the last two as CYCLE.
    ex->CreateSequence(String("seq"), false, false, 1, 100, 2, true, 5);
    std::filesystem::path file = folder.path() / "db.sql";
    base->Dump(At(file), kDumpKindSql, kDumpStructureAndRecords, false, kOsDefault, "UTF-8");
    std::string text = ReadFile(file);
    // The sequence is written twice: once as a definition and once as a setval call that brings
    // its current value over. The value itself is left out of the expected text.
    for (char const* expected : {
             "-- Create KeyValues\nCREATE COMPRESSED KEYVALUE kv;\n",
             "-- Create types\nCREATE SEQUENCE seq INCREMENT 2 MINVALUE 1 MAXVALUE 100 START 5 CYCLE ;\n",
             "SELECT setval( 'seq', ",
             "-- Dump for 'kv' KeyValue data\n",
             "KEYVALUE \"kv\" INSERT ( 'k1': 'it''s' );\n",
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n---\n" << text.substr(0, 3000);
    EXPECT_EQ(text.find("gone"), std::string::npos);  // temporary stores are not written
    base->Close();
}

// A key of several parts is written whole, and the RecIDs that lead the
// keys of a table's store are written as positions, as references are: the
// records get those RecIDs when the dump is loaded.
TEST_F(SqlDumpTest, KeysOfSeveralPartsAndOfTableStoresAreWrittenWhole) {
    smart_ptr<I_SqlDatabase> disk = CreateSqlDatabase(kStorage_Default, false);
    smart_ptr<I_Database> base = disk->get_BaseDatabase();
    base->put_Location(At(folder.path() / "keys.zdb"));
    base->Create();
    smart_ptr<I_Value> v(new Value_string(kTypeVarChar, 16, nullptr, true));
    v->put_String(String("v"));
    auto* pairs = static_cast<I_KeyValueEx*>(
        base->CreateKeyValueWithKey(String("pairs"), String("Long,VarChar"), 0)->QueryInterface(I_KeyValueEx::kIID));
    // The key type has two parts, a Long and a VarChar, so the key text is the number, a dot and
    // the word. The 7 is no RecID here and must be dumped unchanged.
    pairs->Upsert(String("7.seven"), v);
    smart_ptr<I_TableEx> t = base->CreateTable(String("T"));
    t->CreateField(String("a"), kTypeLong, kFieldNullable, nullptr);
    for (int i = 0; i < 3; ++i) {
        t->SetBlank(kValueAccessNew);
        t->AddRecord();
    }
    // Moves the third record to position 2, so that the key of the table's store has to change in
    // the dump.
    t->DeleteRecord(2);
    auto* notes = static_cast<I_KeyValueEx*>(t->CreateKeyValue(String("notes"), 0)->QueryInterface(I_KeyValueEx::kIID));
    // The first part of this key is the RecID 3. With record 2 gone it is written as '2.third',
    // since the record gets RecID 2 when the dump is loaded into an empty table.
    notes->Upsert(String("3.third"), v);
    std::filesystem::path file = folder.path() / "keys.sql";
    base->Dump(At(file), kDumpKindSql, kDumpStructureAndRecords, false, kOsDefault, "UTF-8");
    std::string const text = ReadFile(file);
    for (char const* expected : {"KEYVALUE \"pairs\" INSERT ( '7.seven': 'v' );\n",
                                 "KEYVALUE \"notes\" OF TABLE \"T\" INSERT ( '2.third': 'v' );\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n---\n" << text;
    base->Close();
}

// A foreign key is refused while its key column is not unique: the dump
// makes the key's UNIQUE constraint before the foreign key over it.
TEST_F(SqlDumpTest, AForeignKeyIsWrittenAfterTheUniqueConstraintOfItsKey) {
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    smart_ptr<I_TableEx> p = base->CreateTable(String("P"));
    p->CreateField(String("k"), kTypeLong, kFieldUnique | kFieldIndexed, nullptr);
    smart_ptr<I_TableEx> c = base->CreateTable(String("C"));
    c->CreateField(String("pk"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
    smart_ptr<PropertyContainer> pair(new PropertyContainer);
    // The two sides are given as fields, not tables: Key is the unique column of P and Ptr the
    // column of C that refers to it.
    pair->Add(smart_ptr<I_Property>(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(p->get_Field(String("k"))))));
    pair->Add(smart_ptr<I_Property>(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(c->get_Field(String("pk"))))));
    pair->Add(smart_ptr<I_Property>(new Prop_Simple(String("OnDeletion"), 1LL)));
    ASSERT_TRUE(base->CreateLink(String("fk"), kLink_OnValues, smart_ptr<I_PropertyContainer const>(pair.get()), false, true));
    std::filesystem::path file = folder.path() / "fk.sql";
    base->Dump(At(file), kDumpKindSql, kDumpStructureAndRecords, false, kOsDefault, "UTF-8");
    std::string const text = ReadFile(file);
    // Both texts are asserted before they are compared, as a missing foreign key would give npos
    // and pass as the later one.
    std::size_t const unique = text.find("ALTER TABLE \"P\" ADD CONSTRAINT \"U_P_k\" UNIQUE");
    std::size_t const key = text.find("ALTER TABLE \"C\" ADD CONSTRAINT fk FOREIGN KEY");
    ASSERT_NE(unique, std::string::npos) << text;
    ASSERT_NE(key, std::string::npos) << text;
    EXPECT_LT(unique, key);
}

TEST_F(SqlDumpTest, TheDumpOrderAndATableWithoutFields) {
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    // Zeta is made before Alpha and z2 before z1, so creation order and name order differ for the
    // tables as well as for the fields.
    smart_ptr<I_TableEx> zeta = base->CreateTable(String("Zeta"));
    zeta->CreateField(String("z2"), kTypeLong, kFieldNullable, nullptr);
    zeta->CreateField(String("z1"), kTypeLong, kFieldNullable, nullptr);
    base->CreateTable(String("Alpha"));  // no fields
    struct Case {
        EDumpSortOrder order;
        char const* first;
        char const* second;
    } const cases[] = {
        {kDumpSortOrder_Creation, "CREATE TABLE \"Zeta\"", "CREATE TABLE \"Alpha\""},
        {kDumpSortOrder_Name, "CREATE TABLE \"Alpha\"", "CREATE TABLE \"Zeta\""},
        {kDumpSortOrder_Creation, "\"z2\" LONG", "\"z1\" LONG"},
        {kDumpSortOrder_Name, "\"z1\" LONG", "\"z2\" LONG"},
    };
    for (Case const& c : cases) {
        // The sort order is a global setting that Dump reads, not an argument. It is set anew for
        // each case and returned to creation order after the loop, since later dumps in the
        // process would follow it.
        gDumpSortOrder = c.order;
        std::filesystem::path file = folder.path() / "order.sql";
        base->Dump(At(file), kDumpKindSql, kDumpStructure, false, kOsDefault, "UTF-8");
        std::string text = ReadFile(file);
        ASSERT_NE(text.find(c.first), std::string::npos) << c.first;
        // One comparison serves both levels: the first two cases compare tables, the last two
        // compare columns inside Zeta.
        EXPECT_LT(text.find(c.first), text.find(c.second)) << c.order << " " << c.first;
        // A table without fields is made with a column the next statement drops.
        EXPECT_NE(text.find("CREATE TABLE \"Alpha\" (\n \"dumb\" boolean NOT NULL); "), std::string::npos);
        // CREATE TABLE needs at least one column, so the placeholder is made and then dropped,
        // which leaves the table empty again.
        EXPECT_NE(text.find("ALTER TABLE \"Alpha\" DROP \"dumb\"; "), std::string::npos);
    }
    gDumpSortOrder = kDumpSortOrder_Creation;
}

// ---- the loader, with the grammar double of the engine's tests ----

class DumpLoaderTest : public SqlDumpTest {
protected:
    // Loads the bytes as a dump file; the statements logged by the double.
    smart_ptr<DumpResult> LoadBytes(std::string const& bytes, char const* encoding = "") {
        // No target location is passed, so the statements run in the fixture's open database. With
        // an empty encoding the loader goes by the file's mark, and a file without one is read as
        // UTF-8.
        std::filesystem::path file = folder.Write("dump.sql", bytes);
        return db->LoadDump(0, At(file), nullptr, kDumpKindSql, encoding);
    }
};

TEST_F(DumpLoaderTest, StatementsRunInOrderAcrossChunksAndEncodings) {
    // Texts of 1- to 4-byte UTF-8 characters, long enough that chunks of
    // 4096 bytes end inside characters and inside statements.
    std::vector<std::string> words;
    std::string script;
    for (int i = 0; i < 400; ++i) {
        // The run of zero to six 'a's changes the length from word to word, so the chunk ends fall
        // at many different places. The tail adds characters of two, three and four bytes; the
        // last one is a surrogate pair in UTF-16 and can be split there too.
        std::string w = "w" + std::to_string(i) + std::string(i % 7, 'a') + "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
        words.push_back(w);
        script += "LOG " + w + ";\n";
    }
    struct Case {
        std::string bytes;
        char const* encoding;
    };
    // UTF-16 little-endian with its mark, from the UTF-8 text.
    std::u16string u16 = String::fromUtf8(script).c_str();
    std::string le = "\xFF\xFE";
    // Works on code units, so a surrogate pair is simply two units in turn. U+00E9 gives E9 00
    // here and 00 E9 in the big-endian copy below.
    for (char16_t c : u16) {
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
    }
    std::string be = "\xFE\xFF";
    for (char16_t c : u16) {
        be += static_cast<char>(c >> 8);
        be += static_cast<char>(c & 0xFF);
    }
    // Drops the two bytes of the mark. Nothing in the file tells its encoding any more, so this
    // case has to name it.
    std::string leNoMark = le.substr(2);
    Case const cases[] = {{script, ""}, {"\xEF\xBB\xBF" + script, ""}, {le, ""}, {be, ""}, {leNoMark, "utf-16le"}};
    for (Case const& c : cases) {
        // The log is shared between the loads: without clearing it, a case would also see the
        // words of the cases before.
        Log().clear();
        smart_ptr<DumpResult> r = LoadBytes(c.bytes, c.encoding);
        EXPECT_EQ(Log(), words) << c.encoding << " " << c.bytes.size();
        EXPECT_EQ(r->get_SuccessfulCount(), 400u);
        EXPECT_EQ(r->get_FailedCount(), 0u);
    }
}

TEST_F(DumpLoaderTest, ASingleByteEncodingNamedByTheCallerIsConverted) {
    Log().clear();
    // A lone E9 or EF is not valid UTF-8, so the text is right only if the named encoding is used:
    // E9 becomes C3 A9 and EF becomes C3 AF. The second statement also ends the file without a
    // line end.
    LoadBytes("LOG caf\xE9;\nLOG na\xEFve;", "ISO-8859-1");
    EXPECT_EQ(Log(), (std::vector<std::string>{"caf\xC3\xA9", "na\xC3\xAFve"}));
}

TEST_F(DumpLoaderTest, AStatementLongerThanTheBufferLoadsAfterItGrows) {
    // Nearly five chunks of 4096 bytes, so no single read can hold the statement.
    std::string big(20000, 'x');
    Log().clear();
    std::filesystem::path file = folder.Write("big.sql", "LOG a;\nLOG " + big + ";\nLOG b;\n");
    // The loader is used directly here, as its capacity cannot be seen through LoadDump. The short
    // statements on both sides show that growing the buffer loses neither what was read before nor
    // what follows.
    smart_ptr<Loader_SQL> loader(new Loader_SQL(At(file), db, String()));
    EXPECT_EQ(loader->Load(), 3u);
    EXPECT_EQ(Log(), (std::vector<std::string>{"a", big, "b"}));
    EXPECT_GE(loader->get_Capacity(), 20000u);
}

TEST_F(DumpLoaderTest, AStatementThatIsNoSqlEndsTheLoadThereAndCountsAsFailed) {
    Log().clear();
    // BAD is not in the grammar, so the loader cannot tell where the next statement begins and
    // stops there. LOG 6 is never run, and the failed count is 1, not one for each statement left.
    smart_ptr<DumpResult> r = LoadBytes("LOG 1; LOG 2; LOG 3; LOG 4; BAD 5; LOG 6;");
    EXPECT_EQ(Log(), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(r->get_SuccessfulCount(), 4u);
    // The two statements left behind are not a success.
    EXPECT_EQ(r->get_FailedCount(), 1u);
}

TEST_F(DumpLoaderTest, WhatEndsAFileAfterItsLastStatementIsNoFailure) {
    // Each tail holds only blanks or a comment. The loader must not take such a rest for a
    // statement it could not read, not even a line comment that the end of the file cuts off.
    for (char const* tail : {"", "\n", "\n\n  \t\n", " -- end of dump\n", " /* end */\n", " -- no line end"}) {
        Log().clear();
        smart_ptr<DumpResult> r = LoadBytes(std::string("LOG 1; LOG 2;") + tail);
        EXPECT_EQ(Log(), (std::vector<std::string>{"1", "2"})) << "tail [" << tail << "]";
        EXPECT_EQ(r->get_FailedCount(), 0u) << "tail [" << tail << "]";
    }
}

TEST_F(DumpLoaderTest, AFailingStatementIsAWarningAndCountsAsHandled) {
    // Unlike BAD in the test above, this statement can be read and fails only when it runs. The
    // load goes on to LOG b, and all three count as handled, so the failed statement shows only in
    // the warnings.
    smart_ptr<DumpResult> r = LoadBytes("LOG a; ADD Missing; LOG b;");
    EXPECT_EQ(Log(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(r->get_SuccessfulCount(), 3u);
    bool found = false;
    // Warnings are numbered from 1. Each is expected to hold the statement's text, then " :: ", so
    // the search covers both the statement and the separator.
    for (std::uint32_t i = 1; i <= r->get_Warnings()->get_Count(); ++i)
        found |= r->get_Warnings()->get_ItemAt(i).toUtf8().find(" ADD Missing; :: ") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST_F(DumpLoaderTest, AnEmptyFileRunsNothingAndTheSettingComesBack) {
    gOnChangeTypeZeroedObjectPtr = true;
    smart_ptr<DumpResult> r = LoadBytes("");
    EXPECT_EQ(r->get_SuccessfulCount(), 0u);
    EXPECT_TRUE(gOnChangeTypeZeroedObjectPtr.load());
    {
        // The loader turns the setting off for as long as it lives: off after the constructor,
        // back to its former value once the inner block destroys it. The value is set to true
        // beforehand, as false would not show the difference.
        smart_ptr<Loader_SQL> loader(new Loader_SQL(At(folder.path() / "dump.sql"), db, String()));
        EXPECT_FALSE(gOnChangeTypeZeroedObjectPtr.load());
    }
    EXPECT_TRUE(gOnChangeTypeZeroedObjectPtr.load());
}

TEST_F(DumpLoaderTest, TriggersAreOnAgainAfterAFailedLoad) {
    // The missing file fails; a later load still runs its statements.
    EXPECT_NE(ErrorOf([&] { db->LoadDump(0, At(folder.path() / "none.sql"), nullptr, kDumpKindSql, ""); }), 0u);
    Log().clear();
    // The load before ended in an error, so whatever it switched off must have been switched on
    // again on that path too.
    LoadBytes("LOG again;");
    EXPECT_EQ(Log(), (std::vector<std::string>{"again"}));
}

// ---- a round trip of every stored value type ----

class DumpRoundTrip : public ::testing::Test {
protected:
    // This fixture starts the engine itself instead of using the SQL test base, because its tests
    // open and close several databases on disk. TearDown shuts the engine down before it removes
    // the grammar, so the grammar is still in place while the engine stops.
    void SetUp() override {
        ZephrineInit(8 << 20);
        mGrammar.emplace(&MakeDumpReplayGrammar);
    }
    void TearDown() override {
        ZephrineShutDown();
        mGrammar.reset();
    }
    // Optional so that the scoped grammar can begin in SetUp and end in TearDown, not with the
    // fixture object.
    std::optional<ScopedSqlGrammar> mGrammar;

    // The location has to be set before either call, as both work on the file there. The caller
    // closes the database, and must do so before the same file is opened again.
    smart_ptr<I_SqlDatabase> Open(std::filesystem::path const& p, bool create) {
        smart_ptr<I_SqlDatabase> d = CreateSqlDatabase(kStorage_Default, false);
        d->get_BaseDatabase()->put_Location(At(p));
        if (create) d->get_BaseDatabase()->Create();
        else d->get_BaseDatabase()->Open();
        return d;
    }

    TempFolder folder;
};

struct Column {
    char const* name;
    std::uint32_t type;
};

// The one list behind the table's fields, the filling of records and the comparison, so its order
// is the order of columns in every snapshot. A type added here falls into the integer branch when
// filled, and is read as text, unless it gets branches of its own.
constexpr Column kColumns[] = {
    {"b", kTypeBoolean},   {"i8", kTypeByte},     {"i16", kTypeShort},        {"u16", kTypeUShort},
    {"i24", kTypeMedium},  {"u24", kTypeUMedium}, {"i32", kTypeLong},         {"u32", kTypeULong},
    {"i64", kTypeLLong},   {"u64", kTypeULLong},  {"f", kTypeFloat},          {"d", kTypeDouble},
    {"day", kTypeDate},    {"t", kTypeTime},      {"dt", kTypeDateTime},      {"s", kTypeString},
    {"vc", kTypeVarChar},  {"txt", kTypeText},    {"fb", kTypeFixedBinary},   {"vb", kTypeVarBinary},
    {"blob", kTypeBLOB},   {"m", kTypeMoney},
};

// Texts at and past the lengths where the stored form of a text changes.
std::string LongText(std::size_t n) {
    std::string s;
    char const* pieces[] = {"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "'", "\\"};
    // Adds whole characters until at least n bytes are reached, so no character is cut. A round of
    // the six pieces has 12 bytes: 1500 is 125 rounds, 2040 is 170, and 255 is 21 rounds plus "a"
    // and a two-byte character, all exact.
    for (std::size_t i = 0; s.size() < n; ++i) s += pieces[i % 6];
    return s;
}

TEST_F(DumpRoundTrip, EveryValueTypeLoadsBackUnchangedAfterCloseAndReopen) {
    std::filesystem::path source = folder.path() / "source.zdb";
    std::vector<std::vector<std::string>> expected;  // per record, per column; "<null>" for NULL
    {
        smart_ptr<I_SqlDatabase> d = Open(source, true);
        smart_ptr<I_TableEx> t = d->get_BaseDatabase()->CreateTable(String("All"));
        for (Column const& c : kColumns) {
            smart_ptr<I_FieldEx> f = t->CreateField(String(c.name), c.type, kFieldNullable, nullptr);
            // 2040 is the size in bytes of the longest text below, so the largest value fills the
            // field without being cut.
            if (c.type == kTypeVarChar || c.type == kTypeString) f->put_MaxLength(2040);
            if (c.type == kTypeFixedBinary || c.type == kTypeVarBinary) f->put_MaxLength(16);
        }
        std::vector<std::string> texts = {"", "O'Neil \\ back", "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80",
                                          LongText(255), LongText(1500), LongText(2040)};
        // Goes one past the last text: the extra record has NULL in every column, which makes
        // seven records from six texts.
        for (std::size_t r = 0; r < texts.size() + 1; ++r) {
            t->SetBlank(kValueAccessNew);
            bool nulls = r == texts.size();
            for (Column const& c : kColumns) {
                I_FieldEx* f = t->get_Field(String(c.name));
                if (nulls) {
                    f->put_IsNull(true, kValueAccessNew);
                    continue;
                }
                std::string const& text = texts[r];
                if (c.type == kTypeBLOB) {
                    // The BLOB grows with the record: empty for r = 0 and 2040 + 5 * 700 = 5540
                    // bytes for r = 5. It is written through the field's own interface, not
                    // through a value.
                    std::string bytes = text + std::string(r * 700, '\x07');
                    static_cast<I_FldBlob*>(f->QueryInterface(I_FldBlob::kIID))
                        ->WriteData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
                    continue;
                }
                smart_ptr<I_Value> v = f->get_Value(kValueAccessNew);
                if (c.type == kTypeFixedBinary || c.type == kTypeVarBinary) {
                    // The length is given because the first byte is zero and would end a C string.
                    // For r = 3 the bytes are 00 FF 33.
                    std::string bytes = std::string("\x00\xFF", 2) + std::to_string(r);
                    Binary(*v).put_Data(reinterpret_cast<std::uint8_t const*>(bytes.data()),
                                        static_cast<std::uint32_t>(bytes.size()));
                    v->put_IsNull(false);
                } else if (c.type == kTypeString || c.type == kTypeVarChar || c.type == kTypeText) {
                    v->put_String(String::fromUtf8(text));
                } else if (c.type == kTypeDate) {
                    v->put_String(String("2024-02-29"));
                } else if (c.type == kTypeTime) {
                    v->put_String(String("23:59:58"));
                } else if (c.type == kTypeDateTime) {
                    v->put_String(String("1999-12-31 23:59:59"));
                } else if (c.type == kTypeBoolean) {
                    v->put_Boolean(r % 2 == 1);
                } else if (c.type == kTypeFloat || c.type == kTypeDouble || c.type == kTypeMoney) {
                    // Halves and quarters are exact in binary, so float, double and money have no
                    // rounding to hide a loss: r = 1 gives -1234.5, r = 3 gives -3703.5.
                    v->put_Double(r % 2 ? -1234.5 * static_cast<double>(r) : 0.25);
                } else {
                    // Wrapped into each integer width, as the value converts it.
                    long long const n = r % 2 ? -static_cast<long long>(r) * 100 : static_cast<long long>(r) * 1000;
                    // r = 1 gives -100, out of range for the unsigned columns, and r = 2 gives
                    // 2000, too large for a byte. The check later is against what the source
                    // stored, not against these numbers.
                    orx::test::PutConverted(*v, [n](I_Value& x) { x.put_LLong(n); });
                }
            }
            t->AddRecord();
        }
        d->get_BaseDatabase()->Close();
    }
    // Reads the whole table into text, record by record in the table's own order, and moves its
    // current record while doing so. Databases are compared only through this form, so a
    // difference it does not show would go unnoticed.
    auto snapshot = [](I_TableEx& t) {
        std::vector<std::vector<std::string>> rows;
        for (bool more = t.FirstRecord(); more; more = t.NextRecord()) {
            std::vector<std::string> row;
            for (Column const& c : kColumns) {
                I_FieldEx* f = t.get_Field(String(c.name));
                smart_ptr<I_Value> v = f->get_Value();
                // NULL is tested first and gets a mark of its own, which keeps it apart from an
                // empty text or an empty BLOB. None of the test texts equals the mark.
                if (f->get_IsNull()) {
                    row.push_back("<null>");
                } else if (c.type == kTypeBLOB) {
                    auto* b = static_cast<I_FldBlob*>(f->QueryInterface(I_FldBlob::kIID));
                    // The buffer is made as large as the field says and then cut to what was
                    // really read, so a short read shows as a difference.
                    std::string bytes(b->get_DataSize(), '\0');
                    bytes.resize(b->ReadData(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
                    row.push_back(bytes);
                } else if (c.type == kTypeFixedBinary || c.type == kTypeVarBinary) {
                    // 64 bytes are more than enough, as both binary fields were limited to 16.
                    std::string bytes(64, '\0');
                    bytes.resize(Binary(*v).get_Data(reinterpret_cast<std::uint8_t*>(bytes.data()), 64));
                    row.push_back(bytes);
                } else {
                    row.push_back(v->get_String().toUtf8());
                }
            }
            rows.push_back(row);
        }
        return rows;
    };
    std::filesystem::path dump = folder.path() / "dump.sql";
    {
        smart_ptr<I_SqlDatabase> d = Open(source, false);
        smart_ptr<I_TableEx> t = d->get_BaseDatabase()->get_Table(String("All"));
        // The expected values are read from the reopened source and not taken from the input.
        // Whatever the fields did on storing, such as wrapping an integer, is therefore part of
        // both sides, and only the dump and the load are tested.
        expected = snapshot(*t);
        // Six texts and the NULL record. Without this check two empty snapshots would compare as
        // equal.
        ASSERT_EQ(expected.size(), 7u);
        d->get_BaseDatabase()->Dump(At(dump), kDumpKindSql, kDumpStructureAndRecords, false, kOsDefault, "");
        d->get_BaseDatabase()->Close();
    }
    std::filesystem::path target = folder.path() / "target.zdb";
    {
        smart_ptr<I_SqlDatabase> d = CreateSqlDatabase(kStorage_Default, false);
        // The new database is given neither a location nor a Create here: the load receives the
        // target's location and makes it.
        smart_ptr<DumpResult> r = d->LoadDump(1, At(dump), At(target), kDumpKindSql, "");
        EXPECT_EQ(r->get_FailedCount(), 0u);
        // A statement that fails when run is counted as handled and leaves only a warning, so a
        // failed count of 0 is not enough to show a clean load.
        for (std::uint32_t i = 1; i <= r->get_Warnings()->get_Count(); ++i)
            ADD_FAILURE() << r->get_Warnings()->get_ItemAt(i).toUtf8();
        d->get_BaseDatabase()->Close();
    }
    // Opened anew from disk, so the comparison sees what was saved and not what the load left in
    // memory.
    smart_ptr<I_SqlDatabase> d = Open(target, false);
    smart_ptr<I_TableEx> t = d->get_BaseDatabase()->get_Table(String("All"));
    ASSERT_TRUE(t);
    std::vector<std::vector<std::string>> got = snapshot(*t);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t r = 0; r < got.size(); ++r)
        for (std::size_t c = 0; c < std::size(kColumns); ++c)
            EXPECT_EQ(got[r][c], expected[r][c]) << "record " << r + 1 << " column " << kColumns[c].name;
    d->get_BaseDatabase()->Close();

    // The same values from the source as an XML dump, then as an SQL dump
    // of what that loaded, then as an XML dump again, each loaded into a
    // new database.
    auto load = [&](std::filesystem::path const& file, std::uint8_t kind, char const* name) {
        std::filesystem::path at = folder.path() / name;
        smart_ptr<I_SqlDatabase> x = CreateSqlDatabase(kStorage_Default, false);
        if (kind == kDumpKindSql) x->LoadDump(1, At(file), At(at), kind, "");
        else x->get_BaseDatabase()->LoadDump(At(file), At(at), kind, "");
        x->get_BaseDatabase()->Close();
        return at;
    };
    // Opens the database at the given path, dumps it and closes it again before returning, so the
    // next step finds the file free.
    auto dumpOf = [&](std::filesystem::path const& db, std::uint8_t kind, char const* name) {
        std::filesystem::path file = folder.path() / name;
        smart_ptr<I_SqlDatabase> x = Open(db, false);
        x->get_BaseDatabase()->Dump(At(file), kind, kDumpStructureAndRecords, true, kOsDefault, "UTF-8");
        x->get_BaseDatabase()->Close();
        return file;
    };
    // The inner call runs first, so the chain is source, first.xml, x1, second.sql, x2, third.xml,
    // x3. Each step starts from the result of the one before.
    std::filesystem::path viaXml = load(dumpOf(source, kDumpKindXml, "first.xml"), kDumpKindXml, "x1.zdb");
    std::filesystem::path viaSql = load(dumpOf(viaXml, kDumpKindSql, "second.sql"), kDumpKindSql, "x2.zdb");
    std::filesystem::path last = load(dumpOf(viaSql, kDumpKindXml, "third.xml"), kDumpKindXml, "x3.zdb");
    smart_ptr<I_SqlDatabase> x = Open(last, false);
    smart_ptr<I_TableEx> xt = x->get_BaseDatabase()->get_Table(String("All"));
    ASSERT_TRUE(xt);
    // Compared with the same expected rows as before: a value changed at any step of the chain
    // shows up here.
    got = snapshot(*xt);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t r = 0; r < got.size(); ++r)
        for (std::size_t c = 0; c < std::size(kColumns); ++c)
            EXPECT_EQ(got[r][c], expected[r][c]) << "XML, SQL, XML: record " << r + 1 << " column " << kColumns[c].name;
    x->get_BaseDatabase()->Close();
}

// Names are the database's contents: whatever they hold, the dump reads
// back as the same names and runs no statement hidden in one.
TEST_F(DumpRoundTrip, NamesWithQuotesAndLineEndsLoadBackAsThemselves) {
    // The name holds a double quote, a line end that could close a comment line with the name in
    // it, and a DROP TABLE. The field's name has a backquote and an apostrophe. Neither name has
    // both the double quote and the backquote, so each can still be enclosed in the other.
    std::string const table = "we\"ird\n-- name); DROP TABLE x; --";
    std::string const field = "a`b'c";
    std::filesystem::path dump = folder.path() / "names.sql";
    {
        smart_ptr<I_SqlDatabase> d = Open(folder.path() / "a.zdb", true);
        smart_ptr<I_TableEx> t = d->get_BaseDatabase()->CreateTable(String::fromUtf8(table));
        I_FieldEx* f = t->CreateField(String::fromUtf8(field), kTypeLong, kFieldNullable, nullptr).get();
        t->SetBlank(kValueAccessNew);
        f->get_Value(kValueAccessNew)->put_Long(42);
        t->AddRecord();
        // This dump is made before the table with both quotes exists, as that table would make the
        // dump of the whole database fail.
        d->get_BaseDatabase()->Dump(At(dump), kDumpKindSql, kDumpStructureAndRecords, false, kOsDefault, "UTF-8");
        // A name with both quote characters has no form that reads back.
        smart_ptr<I_TableEx> both = d->get_BaseDatabase()->CreateTable(String("q\"`q"));
        EXPECT_EQ(orx::test::ErrorOf([&] {
                      d->get_BaseDatabase()->Dump(At(folder.path() / "both.sql"), kDumpKindSql, kDumpStructure, false,
                                                  kOsDefault, "UTF-8");
                  }),
                  0xA000u);
        d->get_BaseDatabase()->Close();
    }
    smart_ptr<I_SqlDatabase> d = CreateSqlDatabase(kStorage_Default, false);
    smart_ptr<DumpResult> r = d->LoadDump(1, At(dump), At(folder.path() / "b.zdb"), kDumpKindSql, "");
    for (std::uint32_t i = 1; i <= r->get_Warnings()->get_Count(); ++i)
        ADD_FAILURE() << r->get_Warnings()->get_ItemAt(i).toUtf8();
    smart_ptr<I_TableEx> t = d->get_BaseDatabase()->get_Table(String::fromUtf8(table));
    ASSERT_TRUE(t);
    // One table only: the name was not split into pieces that made something else. The database is
    // still open from the load, so it is read without an Open.
    EXPECT_EQ(d->get_BaseDatabase()->get_TableCount(), 1u);
    ASSERT_TRUE(t->FirstRecord());
    EXPECT_EQ(t->get_Field(String::fromUtf8(field))->get_Value()->get_Long(), 42);
    d->get_BaseDatabase()->Close();
}

TEST_F(DumpRoundTrip, ATableDumpLoadsIntoAnotherDatabase) {
    std::filesystem::path dump = folder.path() / "table.sql";
    {
        smart_ptr<I_SqlDatabase> d = Open(folder.path() / "a.zdb", true);
        smart_ptr<I_TableEx> t = d->get_BaseDatabase()->CreateTable(String("Notes"));
        I_FieldEx* text = t->CreateField(String("text"), kTypeText, kFieldNullable, nullptr).get();
        for (char const* v : {"first", "sec'ond", "\xF0\x9F\x98\x80 third"}) {
            t->SetBlank(kValueAccessNew);
            text->get_Value(kValueAccessNew)->put_String(String::fromUtf8(v));
            t->AddRecord();
        }
        d->get_BaseDatabase()->DumpTable(t, At(dump), kDumpKindSql, kDumpStructureAndRecords, false, kOsDefault,
                                         "UTF-8");
        d->get_BaseDatabase()->Close();
    }
    smart_ptr<I_SqlDatabase> d = Open(folder.path() / "b.zdb", true);
    // No table is passed, as b.zdb has none yet: the dump's own CREATE TABLE makes it.
    d->get_BaseDatabase()->LoadDumpTable(nullptr, At(dump), kDumpKindSql, "");
    // Closing and opening again makes the checks below read the records from disk.
    d->get_BaseDatabase()->Close();
    d->get_BaseDatabase()->Open();
    smart_ptr<I_TableEx> t = d->get_BaseDatabase()->get_Table(String("Notes"));
    ASSERT_TRUE(t);
    std::vector<std::string> got;
    for (bool more = t->FirstRecord(); more; more = t->NextRecord())
        got.push_back(t->get_Field(String("text"))->get_Value()->get_String().toUtf8());
    EXPECT_EQ(got, (std::vector<std::string>{"first", "sec'ond", "\xF0\x9F\x98\x80 third"}));
    d->get_BaseDatabase()->Close();
}

// Half of a surrogate pair has no form in SQL text: a dump of a database
// or of a table that holds one, in either encoding, is refused naming
// where it is, before any file is made; a whole pair loads back.
TEST_F(DumpRoundTrip, ALoneSurrogateIsRefusedBeforeTheFileIsMadeAndAPairLoadsBack) {
    std::string const pair = "\xF0\x9F\x98\x80 pair";
    smart_ptr<I_SqlDatabase> d = Open(folder.path() / "a.zdb", true);
    smart_ptr<I_TableEx> t = d->get_BaseDatabase()->CreateTable(String("Notes"));
    I_FieldEx* n = t->CreateField(String("n"), kTypeLong, 0, nullptr).get();
    I_FieldEx* text = t->CreateField(String("text"), kTypeVarChar, kFieldNullable, nullptr).get();
    text->put_MaxLength(40);
    // Given as code units, since valid UTF-8 has no form for DC00 on its own. It stands between
    // two letters, so it can pair with neither neighbour.
    char16_t const lone[] = {u'a', 0xDC00, u'b'};
    // The whole pair becomes record 1 and the lone half record 2, which is the number the message
    // must name.
    for (String const& v : {String::fromUtf8(pair), String(lone, 3)}) {
        t->SetBlank(kValueAccessNew);
        n->get_Value(kValueAccessNew)->put_Long(7);
        text->get_Value(kValueAccessNew)->put_String(v);
        t->AddRecord();
    }
    struct Case {
        bool table;
        char const* encoding;
    };
    // Both ways of dumping, each in UTF-16 and in UTF-8; the empty name is UTF-16 as well.
    Case const cases[] = {{false, ""}, {false, "UTF-8"}, {true, "UTF-16"}, {true, "UTF-8"}};
    auto dumpTo = [&](Case const& c, std::filesystem::path const& file) {
        if (c.table)
            d->get_BaseDatabase()->DumpTable(t, At(file), kDumpKindSql, kDumpStructureAndRecords, false, kOsDefault,
                                             c.encoding);
        else
            d->get_BaseDatabase()->Dump(At(file), kDumpKindSql, kDumpStructureAndRecords, false, kOsDefault,
                                        c.encoding);
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.table ? "table " : "database ") + c.encoding);
        // All cases can share this name, because no case may leave a file behind.
        std::filesystem::path const file = folder.path() / "refused.sql";
        // Stays empty if nothing is thrown, so the two searches below fail as well when a dump is
        // not refused.
        std::string message;
        try {
            dumpTo(c, file);
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
            message = e.get_ErrorString().toUtf8();
        }
        // The message has to lead to the value: table, field and record number, and then the code
        // unit itself.
        EXPECT_NE(message.find("\"Notes\", field \"text\", record 2"), std::string::npos) << message;
        EXPECT_NE(message.find("U+DC00"), std::string::npos) << message;
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    // Only the lone one is refused: without it each dump loads back whole.
    t->DeleteRecord(2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::filesystem::path const file = folder.path() / ("whole" + std::to_string(i) + ".sql");
        dumpTo(cases[i], file);
        std::filesystem::path const copy = folder.path() / ("copy" + std::to_string(i) + ".zdb");
        smart_ptr<I_SqlDatabase> x;
        // A table dump does not make a database, so one is created for it first. A database dump
        // makes its own at the location it is given.
        if (cases[i].table) {
            x = Open(copy, true);
            x->get_BaseDatabase()->LoadDumpTable(nullptr, At(file), kDumpKindSql, "");
        } else {
            x = CreateSqlDatabase(kStorage_Default, false);
            EXPECT_EQ(x->LoadDump(1, At(file), At(copy), kDumpKindSql, "")->get_FailedCount(), 0u);
        }
        x->get_BaseDatabase()->Close();
        x->get_BaseDatabase()->Open();
        smart_ptr<I_TableEx> back = x->get_BaseDatabase()->get_Table(String("Notes"));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->get_RecordCount(), 1u);
        ASSERT_TRUE(back->FirstRecord());
        // The four-byte character comes back whole, whichever encoding carried it.
        EXPECT_EQ(back->get_Field(String("text"))->get_Value()->get_String().toUtf8(), pair) << i;
        x->get_BaseDatabase()->Close();
    }
    d->get_BaseDatabase()->Close();
}

}  // namespace
}  // namespace orx::zsql::test
