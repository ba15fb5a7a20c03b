// SET PROPERTY, GET PROPERTY and SHOW PROPERTIES by SQL text, scope by
// scope: every settable name set and read back by GET, by SHOW and through
// the kernel's own objects (also after the database is closed and opened
// again where the property is stored), the read-only names refused with
// their code and nothing changed, a refused list changing none of its
// properties, the errors of unknown objects and names, and the rows SHOW
// lists.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "database/lifecycle/database_file_info.h"
#include "database/database_imp.h"
#include "database/dump_kinds.h"
#include "database/dump_result.h"
#include "database/i_schema_storable.h"
#include "database/i_view.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/objects/i_trigger.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs_folder.h"
#include "kernel/process/fake_client_handler.h"
#include "kernel/process/global_properties.h"
#include "kernel/process/process_settings.h"
#include "schema/custom_properties.h"
#include "schema/i_sequence.h"
#include "schema/i_stored_procedure.h"
#include "sql/properties/procedure_properties.h"
#include "schema/i_type.h"
#include "sql/create_sql_database.h"
#include "sql/i_cursor.h"
#include "sql/sql_database.h"
#include "sql/sql_differential.h"
#include "tables/i_table_ex.h"
#include "support/file_bytes.h"
#include "zshared/streams/app_location.h"
#include "zshared/system/i_index_style.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

// Builds the one table the tests run on. They count on its shape: five rows, a maximum length of
// 20 on s, a numeric d, and a text field x whose property names differ from those of s. Row 3, for
// instance, is 3, 's3', 1.5, 'long'. Changing a row or a column here moves expected counts and
// name lists in many tests.
TableSpec People() {
    TableSpec spec;
    spec.name = "t";
    spec.columns = {{"a", kTypeLong, 0, true, "INTEGER"},
                    {"s", kTypeVarChar, 20, false, "TEXT"},
                    {"d", kTypeDouble, 0, false, "REAL"},
                    {"x", kTypeText, 0, false, "TEXT"}};
    // Starts at 1 so that a runs from 1 to 5. PropertyResultsAreReadAsQueries relies on this:
    // RecordCount is 5, and exactly one row has a equal to 5.
    for (int i = 1; i <= 5; ++i)
        spec.rows.push_back(
            {Cell::Int(i), Cell::Text("s" + std::to_string(i)), Cell::Real(i / 2.0), Cell::Text("long")});
    return spec;
}

// The cast to unsigned char comes first because std::tolower has undefined behaviour for a
// negative char value.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Turns a statement's code into text, so that a failed comparison prints it as hexadecimal. The
// digits come out in upper case and without padding: 0 gives "0x0" and 0xA000 gives "0xA000".
// Expected strings have to be spelled the same way. The buffer has room for the prefix, eight
// digits and the terminator.
std::string Hex(std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", code);
    return text;
}

// Fixture for the SQL property tests. Statements go in as text through the inherited helpers:
// ExecOurs yields a code, RunOursText yields rows, TextFails yields the code of a statement
// expected to fail. Db, T and Custom look at the kernel's own objects, so a test can compare what
// SQL answers with what is actually held there.
class PropertyStatements : public SqlDifferential {
protected:
    // The base class has to set up the databases before the table can be loaded into them, so the
    // inherited SetUp runs first.
    void SetUp() override {
        SqlDifferential::SetUp();
        Load(People());
    }

    // Looks the database up anew on each call, so a call made after Reopen works on the database
    // open then. The result is a plain reference that owns nothing: fetch it where it is used and
    // do not carry it across Reopen. The database must be a Database_imp, because the cast's
    // result is dereferenced directly.
    Database_imp& Db() const { return *dynamic_cast<Database_imp*>(Ours()->get_BaseDatabaseEx().get()); }
    // Requires that t exists, since the table found is dereferenced at once. As with Db, ask again
    // after a Reopen and do not keep the reference.
    I_TableEx& T() const { return *Db().get_Table(String("t")); }
    // Custom properties are looked up through the storable interface, so this asks the object for
    // it by its interface id. Use it just for objects that implement that interface; the result is
    // dereferenced directly.
    I_SchemaStorable& Storable(I_Unknown const& object) const {
        return *static_cast<I_SchemaStorable*>(object.QueryInterface(I_SchemaStorable::kIID));
    }
    std::string Custom(I_Unknown const& object, char const* name) const {
        smart_ptr<StoredProperty> p = GetCustomProperty(Storable(object), String(name));
        return p ? p->get_String().toUtf8() : std::string("<none>");
    }

    // The one row of a GET PROPERTY.
    Row Get(std::string const& text) {
        // The row count is checked with EXPECT, so the helper goes on and returns an empty row
        // when the statement gave none. Callers that index several columns therefore assert on
        // row.size() first.
        Rows rows = RunOursText(text);
        EXPECT_EQ(rows.size(), 1u) << text;
        return rows.empty() ? Row() : rows.front();
    }
    // Gives the first column of the row, or a NULL cell if there was no row. A comparison with
    // kNull could match such a stand-alone NULL, but the failed expectation in Get has already
    // marked the test by then.
    Cell GetOne(std::string const& text) {
        Row row = Get(text);
        return row.empty() ? Cell::Null() : row.front();
    }
    // SHOW PROPERTIES: the names in order, and name -> value.
    std::vector<std::string> ShowNames(std::string const& text, std::map<std::string, Row>* byName = nullptr) {
        // Collects names in the order of the rows, duplicates included, and fills byName on
        // request. A name can appear twice, as CompoundIndexCount does once a custom property of
        // that name is set on a table: the vector then keeps both while the map keeps the later
        // row.
        std::vector<std::string> names;
        for (Row const& row : RunOursText(text)) {
            // A SHOW row has six columns: the name, the value, and four flags, of which index 3 is
            // isReadOnly and index 4 isTemporary. A row of another width is reported and skipped,
            // so the callers can index up to 5 on the rows they get.
            if (row.size() != 6) {
                ADD_FAILURE() << "a SHOW row of " << row.size() << " columns";
                continue;
            }
            names.push_back(row[0].text);
            if (byName) (*byName)[row[0].text] = row;
        }
        return names;
    }
    // Returns the value column of the named row as text, numbers too, so "2" and not 2 is what to
    // compare with. "<no row>" keeps a name that is not listed apart from one listed with an empty
    // value. With a duplicated name the value is that of the later row.
    std::string ShowValue(std::string const& text, std::string const& name) {
        std::map<std::string, Row> rows;
        ShowNames(text, &rows);
        auto it = rows.find(name);
        return it == rows.end() ? std::string("<no row>") : it->second[1].text;
    }
};

// ---- the database ------------------------------------------------------------------

struct SettableCase {
    char const* name;        // as SET writes it
    char const* value;       // SQL text of the value
    // Differs from name where SET accepts another spelling: DateSep is set, but DateSeparator is
    // the name read back.
    char const* readAs;      // the name GET reads
    // The kind counts as well as the value. For a text the test also compares SHOW's value column
    // with it; for a number that step is skipped, since the expected text would not be filled in.
    Cell expected;           // what GET gives
    bool stored;             // kept in the files: the same after a reopen
    // May be nullptr, as it is for the query pool settings and two of the collation settings,
    // where just GET and SHOW are compared. Both loops test it before the call.
    std::function<bool(Database_imp const&)> kernel;  // the database object says so
};

// Each case is set and checked at once, so a later case may overwrite an earlier one: DateSep puts
// '.' where DateSeparator had put '/'. The stored cases are checked a second time after the
// reopen, when the last value written is the one found. A stored setting can therefore have one
// case in this table, not two.
TEST_F(PropertyStatements, EveryDatabaseSettingIsSetAndReadBackAlsoAfterAReopen) {
    // The date settings belong to the open database, not to its files (a
    // reopen starts from the process's defaults); the rest is stored.
    std::vector<SettableCase> const cases = {
        {"CenturyBound", "30", "CenturyBound", Cell::Int(30), false,
         [](Database_imp const& d) { return d.get_CenturyBound() == 30; }},
        {"Century1", "1800", "Century1", Cell::Int(1800), false,
         [](Database_imp const& d) { return d.get_Century1() == 1800; }},
        {"Century2", "2100", "Century2", Cell::Int(2100), false,
         [](Database_imp const& d) { return d.get_Century2() == 2100; }},
        {"DateTimeFormat", "'dmy'", "DateTimeFormat", Cell::Text("DMY"), false,
         [](Database_imp const& d) { return d.get_DateFormat() == kDMY; }},
        {"DateSeparator", "'/'", "DateSeparator", Cell::Text("/"), false,
         [](Database_imp const& d) { return d.get_DateSep() == u'/'; }},
        {"DateSep", "'.'", "DateSeparator", Cell::Text("."), false,
         [](Database_imp const& d) { return d.get_DateSep() == u'.'; }},
        {"TimeSeparator", "'-'", "TimeSeparator", Cell::Text("-"), false,
         [](Database_imp const& d) { return d.get_TimeSep() == u'-'; }},
        {"KeyDelimiter", "':'", "KeyDelimiter", Cell::Text(":"), true,
         [](Database_imp const& d) { return d.get_KeyDelimiter() == u':'; }},
        {"SchemaVersion", "7", "SchemaVersion", Cell::Int(7), true,
         [](Database_imp const& d) { return d.get_SchemaVersion() == 7; }},
        {"IdentsCaseSensitive", "1", "IdentsCaseSensitive", Cell::Int(1), true,
         [](Database_imp const& d) { return d.get_IdentsCaseSensitive(); }},
        {"EnableQueryPool", "0", "EnableQueryPool", Cell::Int(0), false, nullptr},
        {"QueryPoolMaxSize", "50", "QueryPoolMaxSize", Cell::Int(50), false, nullptr},
        {"ReindexMTFlag", "0", "ReindexMTFlag", Cell::Int(0), false,
         [](Database_imp const& d) { return !d.get_ReindexMTFlag(); }},
        {"DiagnoseMTFlag", "false", "DiagnoseMTFlag", Cell::Int(0), false,
         [](Database_imp const& d) { return !d.get_DiagnoseMTFlag(); }},
        {"IsMonitored", "true", "IsMonitored", Cell::Int(1), false,
         [](Database_imp const& d) { return d.get_IsMonitored(); }},
        {"Journaled", "0", "Journaled", Cell::Int(0), false, [](Database_imp const& d) { return !d.get_Journaled(); }},
        {"LocaleName", "'de_DE'", "LocaleName", Cell::Text("de_DE"), true,
         [](Database_imp const& d) { return d.get_LocaleName() == String("de_DE"); }},
        {"Strength", "'primary'", "Strength", Cell::Text("primary"), true, nullptr},
        {"numericcollation", "'on'", "NumericCollation", Cell::Text("on"), true, nullptr},
        {"Owner", "'me'", "Owner", Cell::Text("me"), true,
         [this](Database_imp const& d) { return Custom(static_cast<I_DatabaseEx const&>(d), "Owner") == "me"; }},
        // The count of temporary tables is no SET name: a custom property.
        {"TmpTableCount", "'x'", "TmpTableCount", Cell::Int(0), true,
         [this](Database_imp const& d) { return Custom(static_cast<I_DatabaseEx const&>(d), "TmpTableCount") == "x"; }},
    };
    // The SET is asserted and not just expected: without it the read back would compare an old
    // value and bury the real failure under further ones.
    for (SettableCase const& c : cases) {
        std::string const set = std::string("SET PROPERTY ") + c.name + " OF DATABASE TO " + c.value;
        ASSERT_EQ(Hex(ExecOurs(set)), "0x0") << set;
        std::string const get = std::string("GET PROPERTY ") + c.readAs + " OF DATABASE";
        EXPECT_TRUE(SameCell(GetOne(get), c.expected)) << set << ": " << orx::zsql::test::Show(GetOne(get));
        if (c.kernel) {
            EXPECT_TRUE(c.kernel(Db())) << set;
        }
        // TmpTableCount is one of the cases that skip this step. Its GET gives the number 0, the
        // count of temporary tables, while the custom property of the same name holds 'x'; the
        // kernel check in its case is what looks at the custom one.
        if (c.expected.kind == Cell::kText) {
            EXPECT_EQ(ShowValue("SHOW PROPERTIES OF DATABASE", c.readAs), c.expected.text) << set;
        }
    }
    // From here values come from the files and not from the open database's memory. The date
    // settings and the other cases marked as not stored are passed over, because they start again
    // from defaults.
    Reopen();
    for (SettableCase const& c : cases) {
        if (!c.stored) continue;
        std::string const get = std::string("GET PROPERTY ") + c.readAs + " OF DATABASE";
        EXPECT_TRUE(SameCell(GetOne(get), c.expected)) << "after a reopen: " << get << ": "
                                                       << orx::zsql::test::Show(GetOne(get));
        if (c.kernel) {
            EXPECT_TRUE(c.kernel(Db())) << "after a reopen: " << c.name;
        }
    }
}

// Each refused list has two valid changes in front of the read-only name. If names were applied
// one after another as they are reached, CenturyBound would be 41 and Owner 'a' when the refusal
// comes; the checks after the loop show that the names are looked at before the first change.
TEST_F(PropertyStatements, ReadOnlyDatabaseNamesAreRefusedBeforeAnythingChanges) {
    // Gives CenturyBound a known value that differs from the 41 in the refused lists, so a change
    // that slipped through would be visible.
    ASSERT_EQ(ExecOurs("SET PROPERTY CenturyBound OF DATABASE TO 40"), 0u);
    for (char const* name : {"ID", "Path", "StorageType", "Size", "EventCount", "SchemaChangesCounter", "TableCount",
                             "UserTableCount", "IndexCount", "LinkCount", "KeyValueCount", "ViewCount",
                             "TriggerCount", "TypeCount", "UserTypeCount", "ProcedureCount", "SequenceCount",
                             "PropertyCount", "Encrypted", "structureencrypted", "RequiresEncryptionKey"}) {
        // Three names go with three values, so a wrong count of values cannot be the reason for
        // the refusal. The lower-case "structureencrypted" in the table of names shows that case
        // does not matter.
        std::string const set = std::string("SET PROPERTY CenturyBound, Owner, ") + name + " OF DATABASE TO 41, 'a', 1";
        EXPECT_EQ(Hex(ExecOurs(set)), "0x55502") << set;
    }
    EXPECT_EQ(Db().get_CenturyBound(), 40);
    EXPECT_EQ(Custom(static_cast<I_DatabaseEx&>(Db()), "Owner"), "<none>");
}

// Counts that include the system tables are compared with the kernel's getters and not with fixed
// numbers, since those depend on what the kernel creates for itself. Fixed numbers are used just
// where the fixture determines them, as with the one user table.
TEST_F(PropertyStatements, DatabaseCountsAndTextsReadTheDatabase) {
    Row row = Get("GET PROPERTY TableCount, TmpTableCount, UserTableCount, LinkCount, Size, SchemaChangesCounter, "
                  "StorageType, Mode, Path, ID, EventCount, ACL OF DATABASE");
    // Stops the test before the indexes 0 to 11 are used on a shorter row. They follow the order
    // of the names in the statement, so inserting a name means renumbering the checks after it.
    ASSERT_EQ(row.size(), 12u);
    EXPECT_EQ(row[0].i, Db().get_TableCount());
    EXPECT_EQ(row[1].i, 0);
    EXPECT_EQ(row[2].i, 1);  // t; the system tables are not the user's
    EXPECT_EQ(row[3].i, Db().get_LinkCount());
    EXPECT_EQ(row[4].kind, Cell::kInt);
    EXPECT_EQ(row[5].kind, Cell::kInt);
    EXPECT_EQ(row[6].text, "Disk");
    // Mode is answered as text, not as a number, so the kernel's value is turned into text for the
    // comparison.
    EXPECT_EQ(row[7].text, std::to_string(Db().get_Mode()));
    EXPECT_NE(row[8].text.find("ours"), std::string::npos) << row[8].text;
    EXPECT_EQ(row[9].text, Db().get_ID().toUtf8());
    EXPECT_EQ(row[10].i, 0);  // no host server, no events
    EXPECT_EQ(row[11].text, "");
}

// The mode and the segment size are made with the files: an open database
// refuses another value as read-only, with the list around it, and takes
// the value it has (a dump sets both on the database it loads into).
TEST_F(PropertyStatements, ModeAndSegmentSizeOfAnOpenDatabaseAreNotChanged) {
    std::string const mode = std::to_string(Db().get_Mode());
    // Picks a mode that is certain to differ from the present one: a database in mode 1 is asked
    // for 2, one in any other mode is asked for 1.
    std::string const other = mode == "1" ? "2" : "1";
    std::uint32_t const size = Db().get_SegmentSize();
    ASSERT_EQ(ExecOurs("SET PROPERTY CenturyBound OF DATABASE TO 40"), 0u);
    // Both lists ask for CenturyBound 41 before the name that is refused. It must still be 40
    // afterwards, which shows that the refusal covers the whole list.
    for (std::string const& text : {"SET PROPERTY CenturyBound, Mode OF DATABASE TO 41, '" + other + "'",
                                    "SET PROPERTY CenturyBound, SegmentSize OF DATABASE TO 41, " +
                                        std::to_string(size * 2)})
        EXPECT_EQ(Hex(ExecOurs(text)), "0x55502") << text;
    EXPECT_EQ(Db().get_CenturyBound(), 40);
    // The same two names pass when they are given the values the database already has.
    // CenturyBound 42 at the end of the list proves that the statement really ran and was not
    // silently ignored.
    EXPECT_EQ(ExecOurs("SET PROPERTY Mode, SegmentSize, CenturyBound OF DATABASE TO '" + mode + "', " +
                       std::to_string(size) + ", 42"),
              0u);
    EXPECT_EQ(Db().get_CenturyBound(), 42);
    // The reopen shows that naming the mode and the segment size in a SET left the stored values
    // as they were.
    Reopen();
    EXPECT_EQ(GetOne("GET PROPERTY Mode OF DATABASE").text, mode);
    EXPECT_EQ(GetOne("GET PROPERTY SegmentSize OF DATABASE").i, size);
    std::map<std::string, Row> rows;
    ShowNames("SHOW PROPERTIES OF DATABASE", &rows);
    EXPECT_EQ(rows["SegmentSize"][1].text, std::to_string(size));
    EXPECT_EQ(rows["SegmentSize"][3].i, 1);  // isReadOnly
    EXPECT_EQ(rows["Mode"][3].i, 1);
}

// A read-only database takes no change of its data or schema, and can be
// made writable again by the same statement.
TEST_F(PropertyStatements, ADatabaseSetReadOnlyRefusesChangesUntilItIsSetBack) {
    // Everything up to the SET back to 0 runs on a read-only database. ReadOnly has to stay
    // settable in that state, or the database could not be made writable again from SQL.
    ASSERT_EQ(Hex(ExecOurs("SET PROPERTY ReadOnly OF DATABASE TO 1")), "0x0");
    EXPECT_TRUE(Db().get_IsReadOnly());
    EXPECT_EQ(GetOne("GET PROPERTY ReadOnly OF DATABASE").i, 1);
    EXPECT_EQ(ShowValue("SHOW PROPERTIES OF DATABASE", "ReadOnly"), "1");
    // The refused statements cover data, schema and a stored property. All of them give the same
    // code, so the read-only state is what stops them and not something particular to each
    // statement.
    struct Case {
        char const* text;
        char const* code;
    } const refused[] = {
        {"INSERT INTO t (a) VALUES (9)", "0x51503"},
        {"UPDATE t SET s = 'z'", "0x51503"},
        {"DELETE FROM t", "0x51503"},
        {"CREATE TABLE more (a INTEGER)", "0x51503"},
        {"SET PROPERTY KeyDelimiter OF DATABASE TO ':'", "0x51503"},
    };
    for (Case const& c : refused) EXPECT_EQ(Hex(ExecOurs(c.text)), c.code) << c.text;
    // Asks the kernel whether the refused statements left anything behind: still five records, and
    // no table called more. A returned code alone would not show a change made before the refusal.
    EXPECT_EQ(T().get_RecordCount(), 5u);
    EXPECT_FALSE(Db().get_Table(String("more")));
    EXPECT_EQ(RunOursText("SELECT a FROM t").size(), 5u) << "reading goes on";
    ASSERT_EQ(Hex(ExecOurs("SET PROPERTY ReadOnly OF DATABASE TO 0")), "0x0");
    EXPECT_FALSE(Db().get_IsReadOnly());
    // The same INSERT that was refused above now succeeds and takes the count from 5 to 6, so the
    // refusal came from the read-only state and not from the statement itself.
    EXPECT_EQ(Hex(ExecOurs("INSERT INTO t (a) VALUES (9)")), "0x0");
    EXPECT_EQ(T().get_RecordCount(), 6u);
}

// Pairs each value that is refused with a good one in the same list and then looks at the whole
// state. The checks run after every case, so all cases start from the same baseline, and the first
// case that leaves something behind is named in the output.
TEST_F(PropertyStatements, ValuesAPropertyCannotTakeAreRefusedAndTheListChangesNothing) {
    // Sets the baseline that the loop compares with: CenturyBound 40 and KeyDelimiter '.'. The
    // refused lists use 41 for CenturyBound, so a change that stayed would show.
    ASSERT_EQ(ExecOurs("SET PROPERTY CenturyBound, KeyDelimiter OF DATABASE TO 40, '.'"), 0u);
    struct Case {
        char const* text;
        std::uint32_t code;
    };
    // The first two cases have fewer values than names and then more values than names, each with
    // a code of its own. The following ones have matching counts but a value the property does not
    // take: out of range, an unknown word, an empty separator or NULL. In most of them the good
    // change comes first, so applying names one by one would leave it behind.
    std::vector<Case> const cases = {
        {"SET PROPERTY CenturyBound, Owner OF DATABASE TO 41", 0x21501},
        {"SET PROPERTY CenturyBound OF DATABASE TO 41, 'x'", 0x21502},
        {"SET PROPERTY CenturyBound, QueryPoolMaxSize OF DATABASE TO 41, 0", 0x22023},
        {"SET PROPERTY CenturyBound, QueryPoolMaxSize OF DATABASE TO 41, -1", 0x22023},
        {"SET PROPERTY Owner, CenturyBound OF DATABASE TO 'x', 70000", 0x22023},
        {"SET PROPERTY Owner, SchemaVersion OF DATABASE TO 'x', -1", 0x22023},
        {"SET PROPERTY Owner, DateTimeFormat OF DATABASE TO 'x', 'XYZ'", 0x22023},
        {"SET PROPERTY Owner, KeyDelimiter OF DATABASE TO 'x', ''", 0x22023},
        {"SET PROPERTY Owner, DateSeparator OF DATABASE TO 'x', ''", 0x22023},
        {"SET PROPERTY Owner, Mode OF DATABASE TO 'x', '99'", 0x22023},
        {"SET PROPERTY Owner, Strength OF DATABASE TO 'x', 'very'", 0x22023},
        {"SET PROPERTY Owner, CenturyBound OF DATABASE TO 'x', NULL", 0x22023},
        {"SET PROPERTY Owner, ReadOnly OF DATABASE TO 'x', NULL", 0x22023},
        {"SET PROPERTY Owner, LocaleName OF DATABASE TO 'x', NULL", 0x22023},
        // A variable that holds NULL is refused when the statement runs.
        {"SET PROPERTY Owner, KeyDelimiter OF DATABASE TO 'x', @nothing", 0x22023},
        // Only the current database: another's name is not read as this one.
        {"SET PROPERTY Owner OF DATABASE other TO 'x'", 0xA000},
        // The access-control text is the host server's; there is none.
        {"SET PROPERTY Owner, ACL OF DATABASE TO 'x', 'all'", 0x82519},
        // A change refused by the database itself puts back what the list
        // changed before it: the database is read-only for the custom one.
        {"SET PROPERTY CenturyBound, ReadOnly, Owner OF DATABASE TO 41, 1, 'x'", 0x51503},
    };
    // The last case is the hardest for this loop. CenturyBound and ReadOnly are changed before
    // Owner is refused, because the database has just become read-only. Undoing must then bring
    // back CenturyBound 40 and also clear ReadOnly; if the flag stayed set, the checks below would
    // catch it.
    for (Case const& c : cases) {
        EXPECT_EQ(Hex(ExecOurs(c.text)), Hex(c.code)) << c.text;
        EXPECT_EQ(Db().get_CenturyBound(), 40) << c.text;
        EXPECT_EQ(Db().get_KeyDelimiter(), u'.') << c.text;
        EXPECT_FALSE(Db().get_IsReadOnly()) << c.text;
        EXPECT_EQ(Custom(static_cast<I_DatabaseEx&>(Db()), "Owner"), "<none>") << c.text;
    }
}

// Fixes the complete list and its order: first the database's own rows, then the localizable
// group, the encryption flags, PropertyCount and the custom properties. A new database property
// has to be entered here at the place where SHOW lists it.
TEST_F(PropertyStatements, ShowPropertiesOfTheDatabaseListsItsRowsThenTheGroups) {
    // Sets b before a on purpose. The custom properties are expected as "b", "a", in the order
    // they were given, so a list sorted by name would fail.
    ASSERT_EQ(ExecOurs("SET PROPERTY b, a OF DATABASE TO 'two', 'one'"), 0u);
    std::map<std::string, Row> rows;
    std::vector<std::string> const names = ShowNames("SHOW PROPERTIES OF DATABASE", &rows);
    std::vector<std::string> const expected = {
        "ACL", "CenturyBound", "Century1", "Century2", "DateTimeFormat", "DateSeparator", "Mode", "IndexCount",
        "LinkCount", "Path", "ProcedureCount", "SegmentSize", "SchemaVersion", "SchemaChangesCounter", "Size",
        "StorageType", "TableCount", "TmpTableCount", "UserTableCount", "KeyValueCount", "TimeSeparator",
        "TriggerCount", "ViewCount", "EnableQueryPool", "QueryPoolMaxSize", "EventCount", "Journaled", "IsMonitored",
        "TypeCount", "UserTypeCount", "SequenceCount", "ID", "IdentsCaseSensitive", "ReadOnly", "KeyDelimiter",
        "ReindexMTFlag", "DiagnoseMTFlag",
        // the localizable group, the encryption flags, the custom properties
        "AlternateHandling", "CaseFirst", "CaseLevel", "FrenchCollation", "HiraganaQuaternaryMode", "IOEncoding",
        "LocaleName", "NormalizationMode", "NumericCollation", "StorageEncoding", "Strength", "Encrypted",
        "StructureEncrypted", "RequiresEncryptionKey", "PropertyCount", "b", "a"};
    // Compares the whole vector, so an additional row, a row left out and two rows in swapped
    // places all fail.
    EXPECT_EQ(names, expected);
    // Joins the four flag columns, index 2 to 5, into one string. "1100" on Mode has the second
    // digit set, which is isReadOnly; "1010" on QueryPoolMaxSize has the third set, isTemporary,
    // and can be written. A custom property such as b has none of the four.
    auto flags = [&](char const* name) {
        Row const& r = rows[name];
        return std::to_string(r[2].i) + std::to_string(r[3].i) + std::to_string(r[4].i) + std::to_string(r[5].i);
    };
    EXPECT_EQ(flags("Mode"), "1100");
    EXPECT_EQ(flags("CenturyBound"), "1000");
    EXPECT_EQ(flags("QueryPoolMaxSize"), "1010");
    // Just the first three flags are compared for the two encodings; the fourth is left open here.
    // StorageEncoding is read-only, while IOEncoding can be set but is temporary.
    EXPECT_EQ(flags("StorageEncoding").substr(0, 3), "110");
    EXPECT_EQ(flags("IOEncoding").substr(0, 3), "101");
    EXPECT_EQ(flags("PropertyCount"), "1100");
    EXPECT_EQ(flags("b"), "0000");
    EXPECT_EQ(rows["PropertyCount"][1].text, "2");
    EXPECT_EQ(rows["a"][1].text, "one");
    EXPECT_EQ(rows["Encrypted"][1].text, "0");
}

// ---- custom properties -------------------------------------------------------------

TEST_F(PropertyStatements, CustomPropertiesAreMadeReplacedAndDroppedOnEachSchemaObject) {
    // Supplies the link ab for the LINK scope. The other scopes work on the database and on the
    // table t from the fixture.
    LoadJoinTables();
    struct Scope {
        char const* of;
        // A function and not a pointer, because the same scopes are used again after Reopen, when
        // the schema objects have to be fetched anew.
        std::function<I_Unknown const*()> object;
    };
    std::vector<Scope> const scopes = {
        {"DATABASE", [this] { return static_cast<I_DatabaseEx const*>(&Db()); }},
        {"TABLE t", [this] { return &T(); }},
        {"FIELD t.s", [this] { return T().get_Field(String("s")); }},
        {"LINK ab", [this] { return Db().get_Link(String("ab")).get(); }},
    };
    // Takes each object through the same life of a property: two are made, one of them is
    // replaced, a third is made and then dropped. What remains is Author = 'me' and "my note" =
    // 'second', so PropertyCount must be 2; a replacement that added a second entry would give 3.
    for (Scope const& s : scopes) {
        std::string const of = std::string(" OF ") + s.of;
        ASSERT_EQ(Hex(ExecOurs("SET PROPERTY Author, \"my note\" " + of + " TO 'me', 'first'")), "0x0") << of;
        ASSERT_EQ(Hex(ExecOurs("SET PROPERTY \"my note\" " + of + " TO 'second'")), "0x0") << of;
        ASSERT_EQ(Hex(ExecOurs("SET PROPERTY gone " + of + " TO 'x'")), "0x0") << of;
        // Setting NULL drops a custom property. The list also names "never", which was not set
        // before, to show that dropping something that does not exist is accepted and not an
        // error.
        ASSERT_EQ(Hex(ExecOurs("SET PROPERTY gone, never " + of + " TO NULL, NULL")), "0x0") << of;
        // Asks for "author" in lower case although it was set as "Author": custom names are found
        // without regard to case.
        Row row = Get("GET PROPERTY author, \"my note\", gone, PropertyCount" + of);
        ASSERT_EQ(row.size(), 4u) << of;
        EXPECT_EQ(row[0].text, "me") << of;
        EXPECT_EQ(row[1].text, "second") << of;
        EXPECT_EQ(row[2].text, "") << of;
        EXPECT_EQ(Custom(*s.object(), "Author"), "me") << of;
        // GET gave an empty text for "gone", which would also fit a property that still exists
        // with an empty value. Looking at the object itself settles that it was dropped.
        EXPECT_EQ(Custom(*s.object(), "gone"), "<none>") << of;
        EXPECT_EQ(ShowValue("SHOW PROPERTIES" + of, "PropertyCount"), "2") << of;
    }
    // The same state is expected from the files: the replaced value and not the first one, and no
    // trace of the dropped property.
    Reopen();
    for (Scope const& s : scopes) {
        std::string const of = std::string(" OF ") + s.of;
        Row row = Get("GET PROPERTY Author, \"my note\", gone" + of);
        ASSERT_EQ(row.size(), 3u) << of;
        EXPECT_EQ(row[0].text, "me") << "after a reopen" << of;
        EXPECT_EQ(row[1].text, "second") << "after a reopen" << of;
        EXPECT_EQ(Custom(*s.object(), "gone"), "<none>") << "after a reopen" << of;
        std::vector<std::string> names = ShowNames("SHOW PROPERTIES" + of);
        // Guards the step back of three from the end of the vector. Only the tail is compared,
        // since the rows in front of it differ from one scope to the next.
        ASSERT_GE(names.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
                  (std::vector<std::string>{"PropertyCount", "Author", "my note"}))
            << of;
    }
}

// ---- tables ------------------------------------------------------------------------

TEST_F(PropertyStatements, TablePropertiesReadTheTableAndOnlyIndexChangesIsSet) {
    // The ten columns are read by index in the order of the names. Where a number depends on how
    // the kernel builds the table, as with the ID or the index count, the expected value comes
    // from the table object.
    Row row = Get("GET PROPERTY RecordCount, FieldCount, ID, PrimaryKey, TableKind, StorageType, IndexCount, "
                  "Encrypted, PropertyCount, IndexChanges OF TABLE t");
    ASSERT_EQ(row.size(), 10u);
    EXPECT_EQ(row[0].i, 5);
    EXPECT_EQ(row[1].i, T().get_FieldCount());
    EXPECT_EQ(row[2].i, static_cast<std::int32_t>(T().get_ID()));
    EXPECT_EQ(row[3].text, "");
    EXPECT_EQ(row[4].text, "Default");
    EXPECT_EQ(row[5].text, "Disk");
    EXPECT_EQ(row[6].i, T().get_IndexCount());
    EXPECT_EQ(row[7].i, 0);
    EXPECT_EQ(row[8].i, 0);
    // IndexChanges is switched on and off again, checked through the table object both times. It
    // ends as 0, which the loop of refused names below depends on.
    EXPECT_EQ(ExecOurs("SET PROPERTY IndexChanges OF TABLE t TO 1"), 0u);
    EXPECT_TRUE(T().get_IndexChanges());
    EXPECT_EQ(GetOne("GET PROPERTY IndexChanges OF TABLE t").i, 1);
    EXPECT_EQ(ExecOurs("SET PROPERTY IndexChanges OF TABLE t TO 0"), 0u);
    EXPECT_FALSE(T().get_IndexChanges());
    // Every list begins with IndexChanges set to 1, a change that is valid by itself. After the
    // loop the flag must still be off, so none of these lists was carried out in part.
    for (char const* name : {"RecordCount", "FieldCount", "ID", "IndexCount", "IndexSize", "KeyValueCount",
                             "LinkCount", "MethodCount", "PhysicalRecordCount", "PrimaryKey", "PrimaryKeyConstraint",
                             "PropertyCount", "Size", "StorageType", "TableKind", "TriggerCount", "ENCRYPTED"})
        EXPECT_EQ(Hex(ExecOurs(std::string("SET PROPERTY IndexChanges, ") + name + " OF TABLE t TO 1, 1")), "0x55502")
            << name;
    EXPECT_FALSE(T().get_IndexChanges());
    // Not a SET name: a custom property, while GET still reads the count.
    EXPECT_EQ(ExecOurs("SET PROPERTY CompoundIndexCount OF TABLE t TO 'n'"), 0u);
    // From now on the name CompoundIndexCount stands for two things: GET answers the table's own
    // count, 0, while the custom property holds "n". SHOW lists both, which is why the name
    // appears twice in the expected list below.
    EXPECT_EQ(Custom(T(), "CompoundIndexCount"), "n");
    EXPECT_EQ(GetOne("GET PROPERTY CompoundIndexCount OF TABLE t").i, 0);
    // Tables keep no locale settings of their own here: nothing to set.
    EXPECT_EQ(Hex(ExecOurs("SET PROPERTY LocaleName OF TABLE t TO 'de_DE'")), "0x55502");
    // The answer is NULL and not an empty text. Compare a custom property that nobody set, which
    // reads as an empty text: LocaleName is a known name that has no value on this table.
    EXPECT_EQ(GetOne("GET PROPERTY LocaleName OF TABLE t").kind, Cell::kNull);
    EXPECT_EQ(Hex(TextFails("GET PROPERTY RecordCount OF TABLE nope")), "0x70503");
    EXPECT_EQ(Hex(ExecOurs("SET PROPERTY a OF TABLE nope TO 1")), "0x70503");

    // The second CompoundIndexCount, after PropertyCount, is the custom property set above.
    // Without it the list has 21 rows, the number PropertyResultsAreReadAsQueries expects.
    std::vector<std::string> const names = ShowNames("SHOW PROPERTIES OF TABLE t");
    EXPECT_EQ(names, (std::vector<std::string>{"ID", "TableKind", "StorageType", "FieldCount", "IndexCount",
                                               "LinkCount", "MethodCount", "PhysicalRecordCount", "RecordCount",
                                               "Size", "TriggerCount", "PrimaryKey", "PrimaryKeyConstraint",
                                               "IndexChanges", "CompoundIndexCount", "IndexSize", "KeyValueCount",
                                               "Encrypted", "StructureEncrypted", "RequiresEncryptionKey",
                                               "PropertyCount", "CompoundIndexCount"}));
}

// ---- GET PROPERTY's result ---------------------------------------------------------

TEST_F(PropertyStatements, GetPropertyGivesOneRowOfAColumnPerNameAsWritten) {
    // Asks for the same count twice in different case, with a name between them that needs quotes.
    // The row must keep all four columns in the order written and must not merge the repeated one.
    Row row = Get("GET PROPERTY recordcount, \"9 lives\", RecordCount, Type OF TABLE t");
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0].i, 5);
    EXPECT_EQ(row[1].text, "");  // a custom property nobody set
    EXPECT_EQ(row[2].i, 5);
    // Runs the statement once more through a cursor, since the rows from RunOursText carry values
    // and the column names are what is wanted here.
    smart_ptr<I_Cursor> cursor = Ours()->SqlSelect(String("GET PROPERTY recordcount, \"9 lives\", RecordCount, Type OF TABLE t"));
    ASSERT_TRUE(cursor);
    smart_ptr<I_TableEx> result = cursor->get_Table();
    std::vector<std::string> names;
    // Fields are numbered from 1 and the last one is included. The test of result in the condition
    // leaves names empty when the cursor has no table, so the comparison fails instead of the
    // program.
    for (std::uint16_t i = 1; result && i <= result->get_FieldCount(); ++i)
        names.push_back(result->get_FieldEx(i)->get_Name().toUtf8());
    // The quoted "9 lives" and the second RecordCount do not keep their names in the result table.
    // They come back as No_name2 and No_name3, numbered by their position in the list.
    EXPECT_EQ(names, (std::vector<std::string>{"recordcount", "No_name2", "No_name3", "Type"}));
    // A GET stands where a query stands: its row is read by a SELECT's rules.
    EXPECT_EQ(GetOne("GET PROPERTY CenturyBound OF DATABASE").kind, Cell::kInt);
}

// ---- fields ------------------------------------------------------------------------

TEST_F(PropertyStatements, FieldPropertiesFollowTheFieldsKind) {
    Row row = Get("GET PROPERTY Type, MaxLength, Nullable, Indexed, IndexByWords, IndexHashed, ID OF FIELD t.s");
    ASSERT_EQ(row.size(), 7u);
    // This pointer is used up to the Reopen below; after it the field is fetched again through
    // T(), since it belongs to the table of the database that was open before.
    I_FieldEx* s = T().get_Field(String("s"));
    EXPECT_EQ(row[0].text, s->get_TypeString("en_US").toUtf8());
    EXPECT_EQ(row[1].i, 20);
    EXPECT_EQ(row[2].i, s->get_Nullable() ? 1 : 0);
    EXPECT_EQ(row[5].i, 0);
    EXPECT_EQ(row[6].i, s->get_ID());
    // Three fields are asked for names that fit their kind: Scale on the number d, SegmentSize on
    // the text x. The table of refusals that follows asks for the same sort of names where the
    // kind does not have them.
    EXPECT_EQ(GetOne("GET PROPERTY Indexed OF FIELD t.a").i, 1);
    EXPECT_EQ(GetOne("GET PROPERTY Scale OF FIELD t.d").kind, Cell::kInt);
    EXPECT_EQ(GetOne("GET PROPERTY SegmentSize OF FIELD t.x").kind, Cell::kInt);
    struct Case {
        char const* text;
        std::uint32_t code;
    };
    // The first five cases are names that exist for other kinds of field and are refused for this
    // one, for example Scale on the string s. The last three are about finding the field: an
    // unknown field of a known table has one code, and an unknown table has another, which a field
    // written without its table gets too.
    for (Case const& c : std::vector<Case>{
             {"GET PROPERTY Scale OF FIELD t.s", 0x55502},
             {"GET PROPERTY Precision OF FIELD t.a", 0x55502},
             {"GET PROPERTY MaxLength OF FIELD t.x", 0x55502},
             {"GET PROPERTY Compressed OF FIELD t.s", 0x55502},
             {"GET PROPERTY IndexByWords OF FIELD t.d", 0x55502},
             {"GET PROPERTY Type OF FIELD t.nope", 0x8050B},
             {"GET PROPERTY Type OF FIELD nope.s", 0x51500},
             {"GET PROPERTY Type OF FIELD s", 0x51500},
         })
        EXPECT_EQ(Hex(TextFails(c.text)), Hex(c.code)) << c.text;
    // Includes names a string field does not have, such as Scale and Compressed. SET refuses them
    // like its read-only names, so they do not turn into custom properties. The note set in front
    // of them must not stay, which the check after the loop confirms on the field itself.
    for (char const* name : {"ID", "Type", "IndexByWords", "Scale", "Precision", "MaxLength", "Compressed",
                             "SegmentSize", "Nullable", "Indexed", "Unique", "Identity", "MethodText", "Size",
                             "LinkName", "PropertyCount", "Encrypted"})
        EXPECT_EQ(Hex(ExecOurs(std::string("SET PROPERTY note, ") + name + " OF FIELD t.s TO 'x', 1")), "0x55502")
            << name;
    EXPECT_EQ(Custom(*s, "note"), "<none>");
    // "IndexHashed" is no SET name: a custom property, while GET reads the flag.
    EXPECT_EQ(ExecOurs("SET PROPERTY IndexHashed OF FIELD t.s TO 'yes'"), 0u);
    // The custom property just set to 'yes' does not hide the flag: GET still reads 0. "Hashed" on
    // the next line goes the other way: GET answers it with an empty text, like a custom name
    // nobody set, although SHOW uses Hashed as the name of a row.
    EXPECT_EQ(GetOne("GET PROPERTY IndexHashed OF FIELD t.s").i, 0);
    EXPECT_EQ(GetOne("GET PROPERTY Hashed OF FIELD t.s").text, "");
    // A string field has locale settings of its own; a number has none.
    EXPECT_EQ(ExecOurs("SET PROPERTY LocaleName, Strength OF FIELD t.s TO 'de_DE', 'secondary'"), 0u);
    // Reads back the two locale settings made on the field. The statement after these checks tries
    // the same on the number t.a and is refused as read-only.
    Row locale = Get("GET PROPERTY LocaleName, Strength OF FIELD t.s");
    ASSERT_EQ(locale.size(), 2u);
    EXPECT_EQ(locale[0].text, "de_DE");
    EXPECT_EQ(locale[1].text, "secondary");
    EXPECT_EQ(Hex(ExecOurs("SET PROPERTY LocaleName OF FIELD t.a TO 'de_DE'")), "0x55502");
    // The collation attributes under the names an SQL dump writes for a
    // field or a table, "Collation" before each: the settings, no custom
    // properties.
    EXPECT_EQ(ExecOurs("SET PROPERTY CollationAlternateHandling, CollationNumericCollation OF FIELD t.s TO "
                       "'shifted', 'on'"),
              0u);
    // Set under the names with "Collation" in front, read under the plain ones. The check on the
    // field object afterwards makes sure that the longer name was understood as the setting and
    // was not stored as a custom property.
    Row attributes = Get("GET PROPERTY AlternateHandling, NumericCollation OF FIELD t.s");
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0].text, "shifted");
    EXPECT_EQ(attributes[1].text, "on");
    EXPECT_EQ(Custom(*s, "CollationAlternateHandling"), "<none>");
    // After this, s points into the table of the closed database, so the field is looked up again.
    // The locale and the custom IndexHashed come from the files, and GET still prefers the flag to
    // the custom property.
    Reopen();
    EXPECT_EQ(GetOne("GET PROPERTY LocaleName OF FIELD t.s").text, "de_DE");
    EXPECT_EQ(GetOne("GET PROPERTY IndexHashed OF FIELD t.s").i, 0);
    EXPECT_EQ(Custom(*T().get_Field(String("s")), "IndexHashed"), "yes");

    // The lists for a, d and x show how the rows follow the field's kind: the number d has Scale
    // and Precision, which the integer a does not, and x begins with IndexByWords, Compressed and
    // SegmentSize.
    EXPECT_EQ(ShowNames("SHOW PROPERTIES OF FIELD t.a"),
              (std::vector<std::string>{"ID", "Type", "MaxLength", "Nullable", "Indexed", "Unique", "Hashed",
                                        "Identity", "Size", "Encrypted", "StructureEncrypted",
                                        "RequiresEncryptionKey", "PropertyCount"}));
    EXPECT_EQ(ShowNames("SHOW PROPERTIES OF FIELD t.d"),
              (std::vector<std::string>{"ID", "Type", "Scale", "Precision", "MaxLength", "Nullable", "Indexed",
                                        "Unique", "Hashed", "Identity", "Size", "Encrypted", "StructureEncrypted",
                                        "RequiresEncryptionKey", "PropertyCount"}));
    std::vector<std::string> text = ShowNames("SHOW PROPERTIES OF FIELD t.x");
    // Makes sure there are enough names before the first five are cut out of the vector.
    ASSERT_GE(text.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(text.begin(), text.begin() + 5),
              (std::vector<std::string>{"ID", "Type", "IndexByWords", "Compressed", "SegmentSize"}));
    std::vector<std::string> str = ShowNames("SHOW PROPERTIES OF FIELD t.s");
    // The sum is 26. The 11 localizable rows are the same group the database lists, from
    // AlternateHandling to Strength. The last two are PropertyCount and the custom property
    // IndexHashed, the one this test leaves on the field.
    EXPECT_EQ(str.size(), 10u + 11u + 3u + 2u);  // own, localizable, encryption, custom
}

// ---- links -------------------------------------------------------------------------

TEST_F(PropertyStatements, LinkPropertiesAreReadOnlyAndDependOnTheLinksKind) {
    // Brings in the three links used here, each of another kind: ab joins on values, b_op is a
    // pointer link, and ac is a link that has types for its sides but no key fields.
    LoadJoinTables();
    Row onValues = Get("GET PROPERTY Kind, Keys, Ptrs, LinkedTables, BranchCount, Count, OnDelete, Owner OF LINK ab");
    ASSERT_EQ(onValues.size(), 8u);
    EXPECT_EQ(onValues[0].text, "OnValues");
    // In these lists each name is followed by a space, the last one too, so one key field reads
    // "id " and the two tables read "a b ". The expected texts need that trailing space.
    EXPECT_EQ(onValues[1].text, "id ");
    EXPECT_EQ(onValues[2].text, "ak ");
    EXPECT_EQ(onValues[3].text, "a b ");
    EXPECT_EQ(onValues[4].i, 2);
    // A link may have no owner table. The property is then expected to be an empty text, so the
    // pointer is tested before its name is taken.
    I_TableEx* owner = Db().get_Link(String("ab"))->get_Owner();
    EXPECT_EQ(onValues[7].text, owner ? owner->get_Name().toUtf8() : std::string());
    // A pointer link has no key field on one side. Keys answers RecID and Ptrs gives the pointer
    // field op, both without the trailing space seen for ab.
    Row pointer = Get("GET PROPERTY Keys, Ptrs OF LINK b_op");
    ASSERT_EQ(pointer.size(), 2u);
    EXPECT_EQ(pointer[0].text, "RecID");
    EXPECT_EQ(pointer[1].text, "op");
    EXPECT_EQ(GetOne("GET PROPERTY LeftType OF LINK ac").kind, Cell::kText);
    // On ac the names of key fields are refused with a code of their own, since that link is not
    // made of fields. The SHOW list for ac, checked at the end, accordingly goes from Kind
    // straight to LeftType.
    EXPECT_EQ(Hex(TextFails("GET PROPERTY Keys OF LINK ac")), "0x81521");
    EXPECT_EQ(Hex(TextFails("GET PROPERTY Kind OF LINK nope")), "0x81502");
    // The encryption flags: a link has none.
    EXPECT_EQ(GetOne("GET PROPERTY Encrypted OF LINK ab").kind, Cell::kNull);
    // The custom note stands before the read-only name in each list. The exact SHOW list further
    // down has no note in it, so none of these statements stored it.
    for (char const* name : {"ID", "Kind", "Keys", "Ptrs", "LeftType", "RightType", "BranchCount", "Count", "OnDelete",
                             "OnUpdate", "Owner", "LinkedTables", "Size", "KeyValueCount", "PropertyCount"})
        EXPECT_EQ(Hex(ExecOurs(std::string("SET PROPERTY note, ") + name + " OF LINK ab TO 'x', 1")), "0x55502")
            << name;
    // SET takes the encryption names of a link as custom ones.
    EXPECT_EQ(ExecOurs("SET PROPERTY Encrypted OF LINK ab TO 'no'"), 0u);
    // Encrypted stands last, after PropertyCount, because it is the custom property set just
    // above. A link has no group of encryption rows; for a table or a field that name would come
    // before PropertyCount.
    EXPECT_EQ(ShowNames("SHOW PROPERTIES OF LINK ab"),
              (std::vector<std::string>{"ID", "Kind", "Keys", "Ptrs", "LeftType", "RightType", "BranchCount",
                                        "OnDelete", "OnUpdate", "Owner", "LinkedTables", "Size", "KeyValueCount",
                                        "PropertyCount", "Encrypted"}));
    std::vector<std::string> binary = ShowNames("SHOW PROPERTIES OF LINK ac");
    EXPECT_EQ(std::vector<std::string>(binary.begin(), binary.begin() + 4),
              (std::vector<std::string>{"ID", "Kind", "LeftType", "RightType"}));
}

// ---- indexes and index styles ------------------------------------------------------

TEST_F(PropertyStatements, AnIndexAnswersItsIdAndKeepsNoCustomProperties) {
    // The index was made along with the field, so its name is taken from the field and not written
    // out. The statements below put it in quotes.
    std::string const name = T().get_Field(String("a"))->get_IndexName().toUtf8();
    smart_ptr<I_Index> index = Db().get_Index(String::fromUtf8(name));
    ASSERT_TRUE(index) << name;
    std::string upper = name;
    // An upper-case copy of the name is used for the first GET, to show that an index is found
    // without regard to case even when its name is quoted.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(GetOne("GET PROPERTY ID OF INDEX \"" + upper + "\"").i, index->get_ID());
    EXPECT_EQ(ShowNames("SHOW PROPERTIES OF INDEX \"" + name + "\""), (std::vector<std::string>{"ID"}));
    EXPECT_EQ(Hex(ExecOurs("SET PROPERTY ID OF INDEX \"" + name + "\" TO 1")), "0x55502");
    // An index has its ID and nothing else. Another name is refused with a different code than the
    // read-only ID, in SET and in GET alike, where the other kinds of object would take it as a
    // custom property.
    EXPECT_EQ(Hex(ExecOurs("SET PROPERTY note OF INDEX \"" + name + "\" TO 1")), "0xA000");
    EXPECT_EQ(Hex(TextFails("GET PROPERTY note OF INDEX \"" + name + "\"")), "0xA000");
    EXPECT_EQ(Hex(TextFails("GET PROPERTY ID OF INDEX nope")), "0x83507");
    EXPECT_EQ(Hex(TextFails("GET PROPERTY ID OF INDEX STYLE nope")), "0x83507");
}

// Runs the same checks twice with a reopen between them. In the first round the style is new and
// has no Note; in the second it comes from the files, with the Note of the first round.
TEST_F(PropertyStatements, AnIndexStyleAnswersItsFactsAndKeepsCustomProperties) {
    smart_ptr<I_IndexStyle> style = Db().CreateIndexStyle(String("loose"), false);
    ASSERT_TRUE(style);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Fetched by name in each round, since the Reopen at the end of the round before has
        // replaced the open database.
        style = Db().get_IndexStyle(String("loose"));
        ASSERT_TRUE(style);
        // Just the Note differs between the rounds: empty in the first, 'wide' in the second.
        // PropertyCount reads as an empty text even when a Note exists, because GET takes it for a
        // custom name here; the count itself is answered by SHOW.
        EXPECT_EQ(Show(Get("GET PROPERTY id, Temporary, Note, PropertyCount OF INDEX STYLE loose")),
                  "(" + std::to_string(style->get_ID()) + ", 0, '" + (round == 0 ? "" : "wide") + "', '')");
        for (char const* name : {"ID", "temporary"})
            EXPECT_EQ(Hex(ExecOurs(std::string("SET PROPERTY Note, ") + name + " OF INDEX STYLE loose TO 'x', 1")),
                      "0x55502")
                << name;
        // In the second round this replaces a Note that is already there. PropertyCount must still
        // be "1" afterwards, so the value was replaced and not stored a second time.
        ASSERT_EQ(Hex(ExecOurs("SET PROPERTY Note OF INDEX STYLE loose TO 'wide'")), "0x0");
        EXPECT_EQ(Custom(*style, "Note"), "wide");
        EXPECT_EQ(GetOne("GET PROPERTY Note OF INDEX STYLE loose").text, "wide");
        std::map<std::string, Row> rows;
        EXPECT_EQ(ShowNames("SHOW PROPERTIES OF INDEX STYLE loose", &rows),
                  (std::vector<std::string>{"ID", "Temporary", "PropertyCount", "Note"}));
        EXPECT_EQ(rows["ID"][1].text, std::to_string(style->get_ID()));
        EXPECT_EQ(rows["ID"][3].i, 1);  // isReadOnly
        EXPECT_EQ(rows["PropertyCount"][1].text, "1");
        // Comes last in the loop, so the second round reads what the first has stored. The second
        // reopen leaves the Note in the files for the drop that follows.
        Reopen();
    }
    // Its properties go with it.
    Db().DropIndexStyle(Db().get_IndexStyle(String("loose")));
    // Reopening after the drop checks that the style has gone from the files and not just from
    // memory. A new style under the same name then starts with no Note, which it would not if the
    // old properties had stayed behind.
    Reopen();
    EXPECT_FALSE(Db().get_IndexStyle(String("loose")));
    EXPECT_EQ(Hex(TextFails("GET PROPERTY Note OF INDEX STYLE loose")), "0x83507");
    ASSERT_TRUE(Db().CreateIndexStyle(String("loose"), false));
    EXPECT_EQ(GetOne("GET PROPERTY Note OF INDEX STYLE loose").text, "");
}

// ---- CREATE DATABASE ... WITH SET PROPERTY ---------------------------------------

TEST_F(PropertyStatements, CreateDatabaseSetsItsPropertiesOnTheDatabaseItMakes) {
    // CREATE DATABASE gives a name and no path, so the application's location is pointed at the
    // test's folder, where the new files are then created. The setting belongs to the process and
    // is put back at the end of the test.
    SetAppLocationPath(folder->str());
    ASSERT_EQ(Hex(ExecOurs("CREATE DATABASE made WITH SET PROPERTY KeyDelimiter, Author OF DATABASE TO ':', 'me'")),
              "0x0");
    // Looks the new database up by name through the kernel. It is a second database beside the
    // fixture's own, so Db() cannot be used for it.
    smart_ptr<I_Database> made = get_Database(String("made"));
    ASSERT_TRUE(made);
    auto* imp = dynamic_cast<Database_imp*>(made.get());
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->get_KeyDelimiter(), u':');
    EXPECT_EQ(Custom(static_cast<I_DatabaseEx&>(*imp), "Author"), "me");
    // The clause says OF DATABASE without a name. It must mean the database being made and not the
    // one the statement runs on, whose delimiter and custom properties are checked to be
    // untouched.
    EXPECT_NE(Db().get_KeyDelimiter(), u':') << "the statement's own database is left alone";
    EXPECT_EQ(Custom(static_cast<I_DatabaseEx&>(Db()), "Author"), "<none>");
    // Again under IF NOT EXISTS: the clause runs on the existing database
    // (a dump loads this way); a refused value changes nothing there.
    EXPECT_EQ(Hex(ExecOurs("CREATE DATABASE IF NOT EXISTS made WITH SET PROPERTY Author OF DATABASE TO 'you'")), "0x0");
    EXPECT_EQ(Custom(static_cast<I_DatabaseEx&>(*imp), "Author"), "you");
    // QueryPoolMaxSize is a name SET PROPERTY takes on an open database, but this clause refuses
    // it with another code. Author is named before it and must keep 'you', so here too the list
    // works as a whole.
    EXPECT_EQ(Hex(ExecOurs("CREATE DATABASE IF NOT EXISTS made WITH SET PROPERTY Author, QueryPoolMaxSize "
                           "OF DATABASE TO 'x', 5")),
              "0xA000");
    EXPECT_EQ(Custom(static_cast<I_DatabaseEx&>(*imp), "Author"), "you");
    // Closing and opening the same object shows that the value set by the second CREATE was
    // stored. The database is closed again before the location is reset, because the fixture does
    // not manage it.
    made->Close();
    made->Open();
    EXPECT_EQ(Custom(static_cast<I_DatabaseEx&>(*imp), "Author"), "you");
    made->Close();
    SetAppLocationPath(std::string());
}

// A property the clause refuses leaves no database behind: the files made
// by the statement go, and the name is free for the next CREATE.
TEST_F(PropertyStatements, CreateDatabaseWhosePropertyIsRefusedMakesNoDatabase) {
    // As in the test before, the location decides where the files go. Here it also gives the path
    // that is checked for leftovers on disk.
    SetAppLocationPath(folder->str());
    std::string const path = folder->str() + "/refused";
    EXPECT_EQ(Hex(ExecOurs("CREATE DATABASE refused WITH SET PROPERTY Author, QueryPoolMaxSize "
                           "OF DATABASE TO 'x', 5")),
              "0xA000");
    EXPECT_FALSE(std::filesystem::exists(path));
    smart_ptr<I_Database> left = get_Database(String("refused"));
    // Two outcomes count as nothing left: the name is not known at all, or it is known but the
    // database is neither open nor present on disk.
    EXPECT_TRUE(!left || (!left->get_IsOpen() && !left->get_Exists()));
    // Uses the same name without IF NOT EXISTS, so it would fail if any part of the refused
    // database were still in the way.
    ASSERT_EQ(Hex(ExecOurs("CREATE DATABASE refused WITH SET PROPERTY Author OF DATABASE TO 'me'")), "0x0");
    EXPECT_TRUE(std::filesystem::exists(path));
    smart_ptr<I_Database> made = get_Database(String("refused"));
    ASSERT_TRUE(made);
    auto* imp = dynamic_cast<Database_imp*>(made.get());
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(Custom(static_cast<I_DatabaseEx&>(*imp), "Author"), "me");
    made->Close();
    SetAppLocationPath(std::string());
}

// ---- the process ------------------------------------------------------------------

TEST_F(PropertyStatements, ProcessSettingsAreSetAndReadWithoutAnOfClause) {
    // These settings belong to the process and outlive the fixture, so the present values are kept
    // and put back before the test ends. Otherwise tests that run later in the same process would
    // see the changes.
    unsigned short const warnings = gWarningsMode.get_value();
    bool const lazy = gLazySQLCompilation.load();
    std::string const logs = GetLogsCatalogLocation();
    // The value 6 has its lowest bit clear and two others set. Switching the mode on must give 7
    // and switching it off must give 6 again; a plain assignment of 1 and 0 would lose the other
    // bits.
    gWarningsMode.set_value(6);
    EXPECT_EQ(ExecOurs("SET PROPERTY WarningMode TO 1"), 0u);
    EXPECT_EQ(gWarningsMode.get_value(), 7);
    EXPECT_EQ(GetOne("GET PROPERTY warningmode").text, "ON");
    EXPECT_EQ(ExecOurs("SET PROPERTY WarningMode TO 0"), 0u);
    EXPECT_EQ(gWarningsMode.get_value(), 6);  // the other bits are kept
    EXPECT_EQ(GetOne("GET PROPERTY WarningMode").text, "OFF");
    gWarningsMode.set_value(warnings);

    EXPECT_EQ(ExecOurs("SET PROPERTY LazySQLCompilation, DumpSortOrder TO 1, 'name'"), 0u);
    EXPECT_TRUE(gLazySQLCompilation.load());
    Row row = Get("GET PROPERTY LazySQLCompilation, DumpSortOrder, ReportLogMode, TuneMode");
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0].i, 1);
    // The order was set as 'name' and reads back as "Name": input is taken without regard to case
    // and the answer uses the fixed spelling.
    EXPECT_EQ(row[1].text, "Name");
    EXPECT_EQ(row[2].kind, Cell::kText);
    EXPECT_EQ(row[3].kind, Cell::kText);
    // Unknown names and orders are refused, and the list changes nothing.
    for (char const* text : {"SET PROPERTY LazySQLCompilation, Foo TO 0, 2", "SET PROPERTY LazySQLCompilation, "
                             "DumpSortOrder TO 0, 'sideways'", "GET PROPERTY Foo", "SET PROPERTY Owner TO 'x'",
                             "SET PROPERTY LazySQLCompilation TO NULL"})
        EXPECT_EQ(Hex(ExecOurs(text)), "0x22023") << text;
    EXPECT_TRUE(gLazySQLCompilation.load());
    EXPECT_EQ(ExecOurs("SET PROPERTY LazySQLCompilation, DumpSortOrder TO 0, 'Creation'"), 0u);

    // The local name hides the fixture's folder, hence the this-> on the right-hand side.
    std::string const folder = this->folder->str() + "/logs";
    EXPECT_EQ(ExecOurs("SET PROPERTY LogFilesLocation TO '" + folder + "'"), 0u);
    EXPECT_EQ(GetOne("GET PROPERTY LogFilesLocation").text, folder);
    // The logs location is put back before the list is read. The order of the eight names below is
    // the order in which SHOW gives them without a host server.
    SetLogsCatalogLocation(String::fromUtf8(logs));
    EXPECT_EQ(ShowNames("SHOW PROPERTIES"),
              (std::vector<std::string>{"WarningMode", "TuneMode", "OnChangeTypeZeroPtr", "ReportLogMode", "Language",
                                        "DumpSortOrder", "LogFilesLocation", "LazySQLCompilation"}));
    gLazySQLCompilation = lazy;
}

// The process's switches and its language: each set on and off by SQL,
// read by GET and SHOW, a NULL refused; under a host server the switches
// need the right to administer it and the language is the client's.
TEST_F(PropertyStatements, EveryProcessSwitchAndTheLanguageAreSetByName) {
    unsigned short const tunes = gTunesMode.get_value();
    unsigned short const reports = gReportsMode.get_value();
    bool const zeroPtr = gOnChangeTypeZeroedObjectPtr.load();
    String const language = GetGlobalProperties()->get_Language();
    std::string const logs = GetLogsCatalogLocation();
    // Points the logs catalog at the test's own folder before the log switches are turned on. The
    // former location is kept in logs and restored at the end.
    SetLogsCatalogLocation(String::fromUtf8(folder->str()));
    struct Switch {
        char const* name;
        // Reads the switch where the kernel keeps it. The two log modes hold several bits and the
        // switch is the lowest one, so the others are masked out.
        std::function<bool()> on;
    } const switches[] = {
        {"TuneMode", [] { return (gTunesMode.get_value() & 1) != 0; }},
        {"ReportLogMode", [] { return (gReportsMode.get_value() & 1) != 0; }},
        {"OnChangeTypeZeroPtr", [] { return gOnChangeTypeZeroedObjectPtr.load(); }},
    };
    for (Switch const& s : switches) {
        SCOPED_TRACE(s.name);
        // On comes first and off second, so each switch is off when the loop ends. The NULL tried
        // next must leave it off, and the client part below relies on all three being off.
        for (bool on : {true, false}) {
            ASSERT_EQ(ExecOurs(std::string("SET PROPERTY ") + s.name + " TO " + (on ? "1" : "0")), 0u);
            EXPECT_EQ(s.on(), on);
            EXPECT_EQ(GetOne(std::string("GET PROPERTY ") + s.name).text, on ? "ON" : "OFF");
            EXPECT_EQ(ShowValue("SHOW PROPERTIES", s.name), on ? "ON" : "OFF");
        }
        EXPECT_EQ(Hex(ExecOurs(std::string("SET PROPERTY ") + s.name + " TO NULL")), "0x22023");
        EXPECT_FALSE(s.on());
    }
    // The process knows the languages of its resources ("en" here).
    ASSERT_EQ(ExecOurs("SET PROPERTY Language TO 'EN'"), 0u);
    EXPECT_EQ(GetGlobalProperties()->get_Language().toUtf8(), "en");
    EXPECT_EQ(GetOne("GET PROPERTY language").text, "en");
    EXPECT_EQ(ShowValue("SHOW PROPERTIES", "Language"), "en");
    EXPECT_EQ(Hex(ExecOurs("SET PROPERTY Language TO NULL")), "0x22023");
    EXPECT_EQ(Hex(ExecOurs("SET PROPERTY Language TO 'xx'")), "0x59502");
    EXPECT_EQ(GetGlobalProperties()->get_Language().toUtf8(), "en");
    {
        // The client gets no server here, so it counts as one that may not administer it. The same
        // statements that worked a moment ago are now refused and the switches stay off. The scope
        // object attaches the client for this block alone.
        orx::test::FakeClientHandler client;
        orx::test::ClientScope scope(&client);
        for (Switch const& s : switches)
            EXPECT_EQ(Hex(ExecOurs(std::string("SET PROPERTY ") + s.name + " TO 1")), "0x82519") << s.name;
        for (Switch const& s : switches) EXPECT_FALSE(s.on()) << s.name;
        // The client's language is the server's to check.
        ASSERT_EQ(ExecOurs("SET PROPERTY Language TO 'fr'"), 0u);
        // The language goes to the client's handler and GET reads it from there. 'fr' is accepted
        // although the process itself would check it against its own languages; after the block
        // the process must still have "en".
        EXPECT_EQ(client.mLanguage.toUtf8(), "fr");
        EXPECT_EQ(GetOne("GET PROPERTY Language").text, "fr");
    }
    EXPECT_EQ(GetGlobalProperties()->get_Language().toUtf8(), "en");
    // Puts back every process-wide value changed above, the logs location last.
    GetGlobalProperties()->put_Language(language);
    gTunesMode.set_value(tunes);
    gReportsMode.set_value(reports);
    gOnChangeTypeZeroedObjectPtr = zeroPtr;
    SetLogsCatalogLocation(String::fromUtf8(logs));
}

// Sets the client handler by hand instead of through ClientScope. The former handler has to be put
// back on the last line, as client and server are local objects that end with the test.
TEST_F(PropertyStatements, UnderAHostServerTheClientsOwnSettingsGoToItsHandler) {
    orx::test::FakeClientHandler client;
    orx::test::FakeServer server;
    I_ClientHandler* before = GetClientContext()->mClientHandler;
    GetClientContext()->mClientHandler = &client;
    EXPECT_EQ(ExecOurs("SET PROPERTY DumpSortOrder, LazySQLCompilation TO 'Name', 1"), 0u);
    // Both settings of the list arrive at the handler, so under a host server they are the
    // client's own and not the process's.
    EXPECT_EQ(client.mDumpSortOrder, kDumpSortOrder_Name);
    EXPECT_TRUE(client.mLazy);
    EXPECT_EQ(GetOne("GET PROPERTY DumpSortOrder").text, "Name");
    // The logs folder is the server's; the shared log modes need the right
    // to administer it.
    EXPECT_EQ(Hex(ExecOurs("SET PROPERTY LogFilesLocation TO '/tmp'")), "0x22023");
    EXPECT_EQ(Hex(ExecOurs("SET PROPERTY WarningMode TO 1")), "0x82519");
    EXPECT_EQ(Hex(ExecOurs("SET PROPERTY ACL OF DATABASE TO 'all'")), "0x82519");
    // Giving the client a server is what grants the right to administer in these fakes.
    // WarningMode was refused a few statements earlier and passes now.
    client.mServer = &server;
    // The statement clears a bit of the process-wide mode, so the old value is kept just around
    // it.
    unsigned short const warnings = gWarningsMode.get_value();
    EXPECT_EQ(ExecOurs("SET PROPERTY WarningMode TO 0"), 0u);
    gWarningsMode.set_value(warnings);
    // One row fewer than the eight listed without a host server.
    EXPECT_EQ(ShowNames("SHOW PROPERTIES").size(), 7u);
    GetClientContext()->mClientHandler = before;
}

// ---- sequences and user types ------------------------------------------------------

TEST_F(PropertyStatements, SequencesAndTypesAnswerTheirFactsAndKeepCustomProperties) {
    // Makes the sequence and the type through the kernel, so that this test depends on the
    // property statements alone and their answers can be compared with the objects returned.
    smart_ptr<I_Sequence> sequence = Db().CreateSequence(String("s"), false, false, 1, 1000, 1, false, 1);
    smart_ptr<I_Type> type = Db().CreateType(String("colour"), tcEnumeratedType);
    ASSERT_TRUE(sequence);
    ASSERT_TRUE(type);
    Row seq = Get("GET PROPERTY ID, Temporary, Note, PropertyCount OF SEQUENCE s");
    ASSERT_EQ(seq.size(), 4u);
    EXPECT_EQ(seq[0].i, sequence->get_ID());
    EXPECT_EQ(seq[1].i, 0);
    EXPECT_EQ(seq[2].text, "");
    EXPECT_EQ(seq[3].text, "") << "PropertyCount is a custom name here";
    Row typ = Get("GET PROPERTY ID, Name, Internal, Category OF TYPE colour");
    ASSERT_EQ(typ.size(), 4u);
    EXPECT_EQ(typ[0].i, type->get_ID());
    EXPECT_EQ(typ[1].text, "colour");
    EXPECT_EQ(typ[2].i, 0);
    EXPECT_EQ(typ[3].kind, Cell::kText);
    // In each list the custom Note comes first and the read-only fact second. The SHOW lists below
    // are taken after Note has been set properly, so they contain it once.
    for (char const* text : {"SET PROPERTY Note, temporary OF SEQUENCE s TO 'x', 1", "SET PROPERTY Note, ID OF SEQUENCE s TO 'x', 1",
                             "SET PROPERTY Note, name OF TYPE colour TO 'x', 'y'", "SET PROPERTY Note, Category OF TYPE colour TO 'x', 'y'",
                             "SET PROPERTY Note, Internal OF TYPE colour TO 'x', 1"})
        EXPECT_EQ(Hex(ExecOurs(text)), "0x55502") << text;
    EXPECT_EQ(Hex(TextFails("GET PROPERTY ID OF SEQUENCE nope")), "0x52501");
    EXPECT_EQ(Hex(TextFails("GET PROPERTY ID OF TYPE nope")), "0x96501");
    ASSERT_EQ(ExecOurs("SET PROPERTY Note OF SEQUENCE s TO 'counts'"), 0u);
    ASSERT_EQ(ExecOurs("SET PROPERTY Note OF TYPE colour TO 'paints'"), 0u);
    // PropertyCount is a row of SHOW here although GET treats it as a custom name, the same
    // difference as for an index style.
    EXPECT_EQ(ShowNames("SHOW PROPERTIES OF SEQUENCE s"),
              (std::vector<std::string>{"ID", "Temporary", "PropertyCount", "Note"}));
    EXPECT_EQ(ShowNames("SHOW PROPERTIES OF TYPE colour"),
              (std::vector<std::string>{"ID", "Name", "Internal", "Category", "PropertyCount", "Note"}));
    Reopen();
    EXPECT_EQ(GetOne("GET PROPERTY Note OF SEQUENCE s").text, "counts");
    EXPECT_EQ(GetOne("GET PROPERTY Note OF TYPE colour").text, "paints");
    // NULL removes the property that was just read from the files after the reopen.
    ASSERT_EQ(ExecOurs("SET PROPERTY Note OF SEQUENCE s TO NULL"), 0u);
    EXPECT_EQ(GetOne("GET PROPERTY Note OF SEQUENCE s").text, "");
}

// A view has no scope of its own in these statements: OF TABLE finds it by name and answers a
// view's facts. As with the index style, two rounds with a reopen between them compare a new view
// with one read from the files.
TEST_F(PropertyStatements, AViewAnswersItsFactsThroughTheTableScopeAndKeepsCustomProperties) {
    // One view names its columns and the other does not. FieldCount must be 2 for the first,
    // counted from the list (x, y).
    ASSERT_EQ(ExecOurs("CREATE VIEW named (x, y) AS SELECT a, s FROM t WHERE a > 2"), 0u);
    ASSERT_EQ(ExecOurs("CREATE VIEW plain AS SELECT a, s, d FROM t"), 0u);
    smart_ptr<I_View> named = Db().get_View(String("named"));
    ASSERT_TRUE(named);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Row facts = Get("GET PROPERTY FieldCount, ID, Text, TriggerCount OF TABLE named");
        ASSERT_EQ(facts.size(), 4u);
        EXPECT_EQ(facts[0].i, 2) << "the names written after the view's name";
        // The view is looked up again for its ID, because the pointer fetched before the loop
        // belongs to the database as it was before the first Reopen.
        EXPECT_EQ(facts[1].i, Db().get_View(String("named"))->get_ID());
        EXPECT_EQ(facts[2].text, "CREATE VIEW named (x, y) AS SELECT a, s FROM t WHERE a > 2");
        EXPECT_EQ(facts[3].i, 0);
        EXPECT_EQ(GetOne("GET PROPERTY TriggerCount OF TABLE plain").i, 0);
        // Every read-only fact refuses a SET, the custom one beside it too.
        for (char const* name : {"FieldCount", "ID", "Text", "TriggerCount"})
            EXPECT_EQ(Hex(ExecOurs(std::string("SET PROPERTY Note, ") + name + " OF TABLE named TO 'x', 1")),
                      "0x55502")
                << name;
        // Empty in the first round even after the four refused lists that would have set it to
        // 'x', and 'kept' in the second, when it comes from the files.
        EXPECT_EQ(GetOne("GET PROPERTY Note OF TABLE named").text, round == 0 ? "" : "kept");
        // A view has no locale: the name is one of its own custom properties.
        ASSERT_EQ(ExecOurs("SET PROPERTY Note, LocaleName OF TABLE named TO 'kept', 'fr'"), 0u);
        EXPECT_EQ(ShowNames("SHOW PROPERTIES OF TABLE named"),
                  (std::vector<std::string>{"ID", "FieldCount", "Text", "TriggerCount", "PropertyCount", "Note",
                                            "LocaleName"}));
        EXPECT_EQ(ShowValue("SHOW PROPERTIES OF TABLE named", "FieldCount"), "2");
        EXPECT_EQ(Hex(TextFails("GET PROPERTY ID OF TABLE nope")), "0x70503");
        Reopen();
    }
}

// ---- stored procedures -------------------------------------------------------------

TEST(ProcedureTexts, APasswordLiteralIsNeverShown) {
    // Plain inputs and outputs of WithoutPasswords; no database is needed, so this test does not
    // use the fixture.
    struct Case {
        char const* text;
        char const* shown;
    };
    // The whole literal becomes '***' whatever its length, so the length is not shown either. A
    // doubled quote belongs to the literal: 'it''s' is replaced as one piece. A literal without
    // its closing quote is replaced to the end of the text. Variables such as @pw stay, since they
    // are names and not values, and everything around the literal, line breaks and tabs included,
    // is kept as written.
    for (Case const& c : std::vector<Case>{
             {"__mail __to 'a@b' __password 'hunter2' __body 'x'", "__mail __to 'a@b' __password '***' __body 'x'"},
             {"__PASSWORD\n  'it''s'", "__PASSWORD\n  '***'"},
             {"__password @pw", "__password @pw"},
             {"__password 'unclosed", "__password '***'"},
             {"select 'password' from t", "select 'password' from t"},
             {"", ""},
             // CREATE USER's passwords, with and without the word PASSWORD.
             {"CREATE USER a IDENTIFIED BY 'pa' WITH ADMIN OPTION, b identified  by\tpassword 'p''b', c",
              "CREATE USER a IDENTIFIED BY '***' WITH ADMIN OPTION, b identified  by\tpassword '***', c"},
             {"create user x identified by @v", "create user x identified by @v"},
             {"select identified_by 'a'", "select identified_by 'a'"},
             // Words inside a literal are no clause.
             {"print 'identified by' 'a'", "print 'identified by' 'a'"},
             {"print 'x __password' 'a', '__password' 'b'", "print 'x __password' 'a', '__password' 'b'"},
         })
        EXPECT_EQ(WithoutPasswords(String::fromUtf8(c.text)).toUtf8(), c.shown) << c.text;
}

// The body is given to the kernel directly with a password literal in it. GET and SHOW must both
// mask the literal, as each of them returns the text to the caller.
TEST_F(PropertyStatements, AProceduresFactsAreReadOnlyAndItsTextKeepsNoPassword) {
    String const text("CREATE PROCEDURE p() BEGIN __mail __to 'a@b' __password 'hunter2'; END");
    smart_ptr<I_StoredProcedure> procedure = Db().CreateStoredProcedure(String("p"), text, nullptr);
    ASSERT_TRUE(procedure);
    Row row = Get("GET PROPERTY ID, Text, UDF, PropertyCount OF PROCEDURE p");
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0].i, procedure->get_ID());
    // Two checks belong together: the password is not in the text, and the masked clause is. The
    // first alone would also pass for an empty text.
    EXPECT_EQ(row[1].text.find("hunter2"), std::string::npos) << row[1].text;
    EXPECT_NE(row[1].text.find("__password '***'"), std::string::npos) << row[1].text;
    EXPECT_EQ(row[2].i, 0);
    EXPECT_EQ(row[3].i, 0);
    EXPECT_EQ(ShowValue("SHOW PROPERTIES OF PROCEDURE p", "Text").find("hunter2"), std::string::npos);
    // Note is refused along with each read-only fact. It is then set by itself, and the SHOW list
    // has it as the one custom property.
    for (char const* name : {"ID", "Text", "UDF", "PropertyCount"})
        EXPECT_EQ(Hex(ExecOurs(std::string("SET PROPERTY Note, ") + name + " OF PROCEDURE p TO 'x', 1")), "0x55502");
    EXPECT_EQ(Hex(TextFails("GET PROPERTY ID OF PROCEDURE nope")), "0x92501");
    ASSERT_EQ(ExecOurs("SET PROPERTY Note OF PROCEDURE p TO 'mails'"), 0u);
    EXPECT_EQ(ShowNames("SHOW PROPERTIES OF PROCEDURE p"),
              (std::vector<std::string>{"ID", "Text", "UDF", "PropertyCount", "Note"}));
    Reopen();
    EXPECT_EQ(GetOne("GET PROPERTY Note OF PROCEDURE p").text, "mails");
}

// ---- scopes not reached yet --------------------------------------------------------

// Every scope has its properties: a missing object is named by its own code.
TEST_F(PropertyStatements, EveryScopeAnswersOrNamesWhatIsMissing) {
    struct Case {
        char const* text;
        char const* code;
    } const cases[] = {
        {"GET PROPERTY PORT OF SERVER", "0x0"},
        {"SHOW PROPERTIES OF CONNECTION 2", "0x0"},
        {"GET PROPERTY ID OF TRIGGER tr", "0x91501"},
        {"SET PROPERTY a OF CONSTRAINT t.c TO 1", "0x2350C"},
    };
    // ExecOurs runs queries as well as commands, so GET and SHOW can stand in the same table as
    // SET, and "0x0" means that they were answered.
    for (Case const& c : cases) EXPECT_EQ(Hex(ExecOurs(c.text)), c.code) << c.text;
}

}  // namespace
}  // namespace orx::zsql::test

namespace orx::zsql::test {
namespace {

// The results stand where queries stand: in a subquery, a set operation,
// ordered and limited.
TEST_F(PropertyStatements, PropertyResultsAreReadAsQueries) {
    // RecordCount is 5 and a runs from 1 to 5, so exactly one row matches.
    EXPECT_EQ(RunOursText("SELECT a FROM t WHERE a IN (GET PROPERTY RecordCount OF TABLE t)").size(), 1u);
    // Gives two rows because 5 and 1 differ. UNION drops equal rows, so a table with one record
    // would give a single row here.
    EXPECT_EQ(RunOursText("GET PROPERTY RecordCount OF TABLE t UNION SELECT 1").size(), 2u);
    EXPECT_EQ(RunOursText("SELECT 'a' UNION SELECT 'b' ORDER BY 1 LIMIT 2").size(), 2u);
    // All rows of a table without custom properties.
    // TablePropertiesReadTheTableAndOnlyIndexChangesIsSet lists 22, one of which is the custom
    // property it sets.
    EXPECT_EQ(RunOursText("SHOW PROPERTIES OF TABLE t ORDER BY 1").size(), 21u);
    EXPECT_EQ(RunOursText("SHOW PROPERTIES OF TABLE t LIMIT 2").size(), 2u);
    // Checks that the rows are ordered before they are limited. By name the first two are
    // CompoundIndexCount and Encrypted; in SHOW's own order they would be ID and TableKind.
    Rows two = RunOursText("SHOW PROPERTIES OF TABLE t ORDER BY 1 LIMIT 2");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0][0].text, "CompoundIndexCount");
    EXPECT_EQ(two[1][0].text, "Encrypted");
    // Rows computed by a statement, ordered and limited: they are there
    // (this answered no row, and crashed at the cursor's end).
    Rows one = RunOursText("SELECT 'a' ORDER BY 1 LIMIT 2");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0][0].text, "a");
    EXPECT_EQ(RunOursText("GET PROPERTY PrimaryKey, RecordCount OF TABLE t ORDER BY 2").size(), 1u);
}

}  // namespace
}  // namespace orx::zsql::test

namespace orx::zsql::test {
namespace {

// ---- the host server's settings -----------------------------------------------------

// The operating system this build is for, as OF SERVER answers it.
std::string BuildSystem() {
#if defined(__APPLE__)
    return "MacOS";
#elif defined(__linux__)
    return "Linux";
#else
    return "Windows";
#endif
}

// Goes through three situations in turn: no host server, a client that may not administer it, and
// a client that may. The order matters, since the server's record of calls must still be empty
// when the second part ends.
TEST_F(PropertyStatements, ServerSettingsGoToTheHostServerAsText) {
    // Without a host server: nothing to change, nothing to read.
    struct Case {
        char const* text;
        char const* code;
    } const local[] = {
        {"SET PROPERTY PORT OF SERVER TO 15432", "0x82519"},
        {"SET PROPERTY OS OF SERVER TO 'x'", "0x55502"},
        {"SET PROPERTY os_arch OF SERVER TO 'x'", "0x55502"},
        {"SET PROPERTY VERSION OF SERVER TO 'x'", "0x22023"},
        {"SET PROPERTY SYSTEMPROJECTSCATALOG OF SERVER TO 'x'", "0x22023"},
        {"SET PROPERTY nosuch OF SERVER TO 'x'", "0x22023"},
        {"SET PROPERTY PORT OF SERVER TO NULL", "0x22023"},
        {"GET PROPERTY nosuch OF SERVER", "0x22023"},
    };
    // The codes fall into three groups. A setting the server would take is refused for want of a
    // server; the kernel's own OS and os_arch are read-only; a name SET does not know, or a NULL
    // value, gets the third code. VERSION is in the last group, since it can be read but is no
    // name for SET.
    for (Case const& c : local) EXPECT_EQ(Hex(ExecOurs(c.text)), c.code) << c.text;
    // These queries succeed and give no row, which is why they are run without Get: that helper
    // expects exactly one.
    EXPECT_TRUE(RunOursText("GET PROPERTY PORT OF SERVER").empty());
    EXPECT_TRUE(RunOursText("GET PROPERTY OS OF SERVER").empty());
    EXPECT_TRUE(RunOursText("SHOW PROPERTIES OF SERVER").empty());

    orx::test::FakeServer server;
    orx::test::FakeClientHandler client;
    orx::test::ClientScope scope(&client);
    // A client that may not administer the server: the kernel's own three.
    EXPECT_EQ(ShowNames("SHOW PROPERTIES OF SERVER"), (std::vector<std::string>{"OS", "OS_ARCH", "zKernel_TYPE"}));
    // Here the row exists, unlike without a server. PORT is NULL since this client may not see it,
    // while OS is answered by the kernel. The empty list of calls checked below proves that the
    // server was not asked at all.
    Row row = Get("GET PROPERTY PORT, OS OF SERVER");
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0].kind, Cell::kNull);
    EXPECT_EQ(row[1].text, BuildSystem());
    EXPECT_EQ(Hex(ExecOurs("SET PROPERTY PORT OF SERVER TO 15432")), "0x82519");
    EXPECT_TRUE(server.mCalls.empty());

    client.mServer = &server;
    // Filled in directly under the names the server uses, to have values that did not come from a
    // SET. MAXIDLECLIENTTIMEOUT is read below under its other spelling.
    server.mProperties = {{"MAXIDLECLIENTTIMEOUT", "300"}, {"VERSION", "7.1"}, {"SYSTEMPROJECTCATALOG", "/p"}};
    ASSERT_EQ(Hex(ExecOurs("SET PROPERTY PORT, Threads OF SERVER TO 15432, 8")), "0x0");
    EXPECT_EQ(server.mProperties["PORT"], "15432");
    // Written as Threads and kept as THREADS: the server receives the name in upper case. The
    // number 8 arrives as text.
    EXPECT_EQ(server.mProperties["THREADS"], "8");
    row = Get("GET PROPERTY port, OS, os_arch, zKernel_TYPE, maxclienttimeout, Version OF SERVER");
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[0].text, "15432");
    EXPECT_EQ(row[1].text, BuildSystem());
    // The architecture is answered as the text "64", so this expectation belongs to a 64-bit
    // build.
    EXPECT_EQ(row[2].text, "64");
    EXPECT_EQ(row[3].text, "externally-synched type (ST)");
    // maxclienttimeout is another spelling of MAXIDLECLIENTTIMEOUT, so it reads the "300" filled
    // in above.
    EXPECT_EQ(row[4].text, "300");
    EXPECT_EQ(row[5].text, "7.1");
    // The columns keep the spelling of the statement, even where the server was asked under
    // another name.
    EXPECT_EQ(columns, (std::vector<std::string>{"port", "OS", "os_arch", "zKernel_TYPE", "maxclienttimeout", "Version"}));
    // The projects' catalog: SET hands the server its own spelling.
    server.mCalls.clear();
    ASSERT_EQ(Hex(ExecOurs("SET PROPERTY SystemProjectCatalog OF SERVER TO 'x'")), "0x0");
    EXPECT_EQ(server.mCalls.back(), "put_Property SYSTEMPROJECTSCATALOG x");
    ASSERT_EQ(Hex(ExecOurs("SET PROPERTY MaxClientTimeout OF SERVER TO 60")), "0x0");
    EXPECT_EQ(server.mProperties["MAXIDLECLIENTTIMEOUT"], "60");
    // Whole or not at all: a failing setting puts back the one before it.
    server.mFailing = "put_Property BACKLOG";
    // PORT is set to 1 first and BACKLOG then fails. The value 15432 must be back afterwards, and
    // BACKLOG must not have been created.
    EXPECT_EQ(Hex(ExecOurs("SET PROPERTY PORT, BACKLOG OF SERVER TO 1, 2")), "0x82500");
    EXPECT_EQ(server.mProperties["PORT"], "15432");
    EXPECT_EQ(server.mProperties.count("BACKLOG"), 0u);
    server.mFailing.clear();
    // Every setting, in the server's order; read-only ones flagged.
    std::map<std::string, Row> rows;
    std::vector<std::string> names = ShowNames("SHOW PROPERTIES OF SERVER", &rows);
    // The 58 rows are the kernel's three, the 47 settings and the 7 answered names listed in the
    // next test, and the projects' catalog. A new server setting changes this number.
    ASSERT_EQ(names.size(), 58u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
              (std::vector<std::string>{"OS", "OS_ARCH", "zKernel_TYPE", "HOSTINGMODE", "ACCESSCONTROLLIST"}));
    EXPECT_EQ(names.back(), "PORT_SQLITE_SSL");
    EXPECT_EQ(rows.count("MAXCLIENTTIMEOUT"), 0u);
    // The row has the spelling with the additional S, but its value is the "/p" filled in under
    // SYSTEMPROJECTCATALOG, not the 'x' set above. Reading asks the server for one spelling and
    // setting uses the other.
    EXPECT_EQ(rows["SYSTEMPROJECTSCATALOG"][1].text, "/p");
    EXPECT_EQ(rows["PORT"][1].text, "15432");
    EXPECT_EQ(rows["PORT"][3].i, 0);     // isReadOnly
    EXPECT_EQ(rows["VERSION"][3].i, 1);
    EXPECT_EQ(rows["OS"][3].i, 1);
    EXPECT_EQ(rows["OS_ARCH"][1].text, "64");
}

// Every name the server takes: SET hands the value to the server under the
// name, GET and SHOW read it back from there; the names the server only
// answers are read and refused by SET as unknown.
TEST_F(PropertyStatements, EveryServerSettingTravelsUnderItsOwnName) {
    orx::test::FakeServer server;
    orx::test::FakeClientHandler client;
    orx::test::ClientScope scope(&client);
    client.mServer = &server;
    // All names that behave alike: set and read under the same upper-case name. The projects'
    // catalog and the second spelling of the idle timeout are handled separately after the loop
    // because their names change on the way.
    char const* const settable[] = {
        "BACKLOG", "BONJOURENABLE", "BONJOURPROTOCOLNAME", "BONJOURSERVICENAME", "CACHESIZE", "MAILENABLE",
        "DISABLEDNS", "FLUSHEACHDATACHANGES", "HOSTINGMODE", "ACCESSCONTROLLIST", "SINGLECONNECTIONPERLOGIN",
        "LOGTOCONSOLE", "LOGTOFILE", "LOGFILESLOCATION", "LOGTOSYSLOG", "LOGCONNECTIONTRAFFIC", "MAXCONNECTIONTIMEOUT",
        "MAXIDLECLIENTTIMEOUT", "MAXTRANSFERTIMEOUT", "PORT", "PORT_HTTP", "PORT_HTTPS", "PORT_REST", "PORT_REST_SSL",
        "PORT_SSL", "PORT_SNMP", "PORT_NOTIFICATION", "PRIVILEGESENABLE", "SCHEDULEENABLE", "SYSTEMCATALOG",
        "SYSTEMBACKUPCATALOG", "SSL_CERTIFICATE", "SSL_PRIVATEKEY", "HTTPS_CERTIFICATE", "REST_SSL_CERTIFICATE",
        "THREADS", "USEOLDPASSWORDS", "VERBOSELEVEL", "CRASH_REPORTER_SEND", "CRASH_REPORTER_OWNER_NAME",
        "CRASH_REPORTER_OWNER_EMAIL", "CRASH_REPORTER_LAST_CRASH", "SLAVEMODE", "EARLYOPENINGDATABASES",
        "SQLITESYSTEMCATALOG", "PORT_SQLITE", "PORT_SQLITE_SSL"};
    for (char const* name : settable) {
        SCOPED_TRACE(name);
        std::string const lower = Lower(name);
        // Made from the name, so each setting has a value of its own: PORT gets "v-port" and
        // PORT_SSL gets "v-port_ssl". If two names were mixed up on the way, the values would not
        // match.
        std::string const value = "v-" + lower;
        server.mCalls.clear();
        ASSERT_EQ(Hex(ExecOurs("SET PROPERTY " + lower + " OF SERVER TO '" + value + "'")), "0x0");
        EXPECT_EQ(server.mCalls.back(), std::string("put_Property ") + name + " " + value);
        EXPECT_EQ(server.mProperties[name], value);
        // Cleared before the GET so that the calls looked at next come from reading alone. The
        // statement may ask the server more than once, so the loop accepts a repeated call but no
        // call for another name.
        server.mCalls.clear();
        EXPECT_EQ(GetOne(std::string("GET PROPERTY ") + name + " OF SERVER").text, value);
        ASSERT_FALSE(server.mCalls.empty());
        for (std::string const& call : server.mCalls) EXPECT_EQ(call, std::string("get_Property ") + name);
        // NULL does not delete a server setting, unlike a custom property. It is refused and the
        // server keeps the value.
        EXPECT_EQ(Hex(ExecOurs(std::string("SET PROPERTY ") + name + " OF SERVER TO NULL")), "0x22023");
        EXPECT_EQ(server.mProperties[name], value);
    }
    // The projects' catalog (the server's spelling has an S more) and the
    // other spelling of the idle timeout.
    ASSERT_EQ(Hex(ExecOurs("SET PROPERTY SYSTEMPROJECTCATALOG, MAXCLIENTTIMEOUT OF SERVER TO '/projects', 9")), "0x0");
    // Both names were written in their other spelling, and the server holds the values under its
    // own. The 9 also replaces the "v-maxidleclienttimeout" left by the loop, which the final
    // comparison has to allow for.
    EXPECT_EQ(server.mProperties["SYSTEMPROJECTSCATALOG"], "/projects");
    EXPECT_EQ(server.mProperties["MAXIDLECLIENTTIMEOUT"], "9");
    // GET asks the server for the spelling without the additional S, so the answer is put there by
    // hand. It differs from the "/projects" stored by SET, to show which of the two is read.
    server.mProperties["SYSTEMPROJECTCATALOG"] = "/asked";
    EXPECT_EQ(Show(Get("GET PROPERTY SYSTEMPROJECTCATALOG, maxclienttimeout OF SERVER")), "('/asked', '9')");
    EXPECT_EQ(Hex(ExecOurs("SET PROPERTY SYSTEMPROJECTSCATALOG OF SERVER TO 'x'")), "0x22023");
    // Asked of the server, never set through it.
    char const* const answered[] = {"CONNECTIONSAVAILABLE", "CONNECTIONSMAX", "SQLITECONNECTIONSAVAILABLE",
                                    "SQLITECONNECTIONSMAX", "RESTCONNECTIONSAVAILABLE", "RESTCONNECTIONSMAX",
                                    "VERSION"};
    for (char const* name : answered) {
        SCOPED_TRACE(name);
        // Puts the value into the fake server directly, as SET does not take these names. The
        // empty list of calls after the refused SET shows that the server was not even asked.
        server.mProperties[name] = std::string("n-") + name;
        server.mCalls.clear();
        EXPECT_EQ(Hex(ExecOurs(std::string("SET PROPERTY ") + name + " OF SERVER TO '1'")), "0x22023");
        EXPECT_TRUE(server.mCalls.empty());
        EXPECT_EQ(GetOne(std::string("GET PROPERTY ") + name + " OF SERVER").text, std::string("n-") + name);
    }
    // Reads all values once more from a single SHOW, after every SET is done. This also shows that
    // no later setting overwrote an earlier one.
    std::map<std::string, Row> rows;
    ShowNames("SHOW PROPERTIES OF SERVER", &rows);
    for (char const* name : settable) {
        ASSERT_EQ(rows.count(name), 1u) << name;
        // MAXIDLECLIENTTIMEOUT is the one exception: it was set again to 9 through its other
        // spelling. All the others still have the value made from their name, such as "v-port".
        EXPECT_EQ(rows[name][1].text, std::string(name) == "MAXIDLECLIENTTIMEOUT" ? "9" : "v-" + Lower(name)) << name;
        EXPECT_EQ(rows[name][3].i, 0) << name;  // isReadOnly
    }
    for (char const* name : answered) {
        ASSERT_EQ(rows.count(name), 1u) << name;
        EXPECT_EQ(rows[name][1].text, std::string("n-") + name);
        EXPECT_EQ(rows[name][3].i, 1) << name;
    }
    EXPECT_EQ(rows["SYSTEMPROJECTSCATALOG"][1].text, "/asked");
}

// ---- the connection ----------------------------------------------------------------

TEST_F(PropertyStatements, ConnectionFactsComeFromTheServerAndOtherNamesAreVariables) {
    // With a client but no SSL each of these is NULL, not 0 or an empty text; Connection_SSL
    // itself is 0.
    char const* const ssl[] = {"Connection_SSL_cipherBits", "Connection_SSL_compression", "Connection_SSL_cipher",
                               "Connection_SSL_version", "Connection_SSL_cipher_version",
                               "Connection_SSL_client_X509_name"};
    // Without a host server: nothing known, and no SSL.
    EXPECT_EQ(GetOne("GET PROPERTY Connection_Login OF CONNECTION").kind, Cell::kNull);
    Cell none = GetOne("GET PROPERTY Connection_SSL OF CONNECTION");
    EXPECT_EQ(Show(none), "0");
    // The facts of a connection are read-only in any spelling, even without a server. The second
    // statement also names an ordinary variable v, which does not save the list.
    for (char const* text : {"SET PROPERTY connection_login OF CONNECTION TO 'x'",
                             "SET PROPERTY CONNECTION_SSL, v OF CONNECTION TO 1, 2"})
        EXPECT_EQ(Hex(ExecOurs(text)), "0x55502") << text;

    orx::test::FakeClientHandler client;
    client.mConnection.id = 42;
    client.mConnection.login = String("ann");
    client.mConnection.address = String("10.1.2.3");
    client.mConnection.port = 15432;
    client.mConnection.loginTime = 1500;
    client.mConnection.database = String("sales");
    client.mConnection.cursorCount = 2;
    {
        // Limits the client to this block. The variables set further down are then made without a
        // host server, as variables of the process.
        orx::test::ClientScope scope(&client);
        Row row = Get("GET PROPERTY Connection_ClientID, Connection_Login, Connection_Address, Connection_Port, "
                      "Connection_ActiveDatabase, Connection_CursorCount, Connection_SSL, Connection_LoginTime "
                      "OF CONNECTION");
        ASSERT_EQ(row.size(), 8u);
        // Compares seven of the eight columns as one text. The login time is left out because its
        // text depends on the time zone of the machine.
        EXPECT_EQ(Show(Row(row.begin(), row.begin() + 7)), "(42, 'ann', '10.1.2.3', 15432, 'sales', 2, 0)");
        // The login time 1500 is in milliseconds, so the whole second is 1.
        time_t const second = 1;
        tm local{};
        // The expected text is worked out in local time, so the test gives the same result in
        // every time zone.
        localtime_r(&second, &local);
        char expected[80];
        std::snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        // The first 19 characters are the date and the time to the second, as in "YYYY-MM-DD
        // HH:MM:SS". Whatever follows them is not compared.
        EXPECT_EQ(row[7].text.substr(0, 19), expected);
        // The record is asked once for the whole row, in each of the three runs.
        EXPECT_EQ(client.mCalls,
                  (std::vector<std::string>{"get_ConnectionInfo", "get_ConnectionInfo", "get_ConnectionInfo"}));
        for (char const* name : ssl)
            EXPECT_EQ(GetOne(std::string("GET PROPERTY ") + name + " OF CONNECTION").kind, Cell::kNull) << name;
        // With SSL switched on in the record the same names have values. The change is seen by the
        // next statement, so the record is read anew for each one.
        client.mConnection.ssl = true;
        client.mConnection.cipherBits = 128;
        client.mConnection.cipher = String("AES128");
        row = Get("GET PROPERTY Connection_SSL, Connection_SSL_cipherBits, Connection_SSL_cipher OF CONNECTION");
        EXPECT_EQ(Show(row), "(1, 128, 'AES128')");
    }
    // Every other name is a variable of the process.
    ASSERT_EQ(Hex(ExecOurs("SET PROPERTY conn_note, conn_count OF CONNECTION TO 'hello', 5")), "0x0");
    Row row = Get("GET PROPERTY conn_count, never_set, conn_note OF CONNECTION");
    // The number 5 was set without quotes and comes back as the text '5': variables are kept as
    // text. One that was not set reads as an empty text.
    EXPECT_EQ(Show(row), "('5', '', 'hello')");
    ASSERT_EQ(Hex(ExecOurs("SET PROPERTY conn_note OF CONNECTION TO NULL")), "0x0");
    EXPECT_EQ(GetOne("GET PROPERTY conn_note OF CONNECTION").text, "");
    std::map<std::string, Row> rows;
    std::vector<std::string> names = ShowNames("SHOW PROPERTIES OF CONNECTION", &rows);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "PropertyCount");
    // The count leaves out its own row. It is compared with the rows received and not with a fixed
    // number, since the variables belong to the process and other tests may have left some.
    EXPECT_EQ(rows["PropertyCount"][1].text, std::to_string(names.size() - 1));
    ASSERT_EQ(rows.count("conn_count"), 1u);
    EXPECT_EQ(rows["conn_count"][1].text, "5");
    EXPECT_EQ(rows["conn_count"][4].i, 1);  // isTemporary
    // rfind with position 0 finds the prefix at the very start or not at all, so this says that no
    // name begins with "Connection_". SHOW lists variables, not the facts GET answers.
    for (std::string const& name : names) EXPECT_NE(name.rfind("Connection_", 0), 0u) << name;
    // Without a host server a connection number makes no difference to the list.
    EXPECT_EQ(names, ShowNames("SHOW PROPERTIES OF CONNECTION 3"));
}

// Under a host server, SHOW lists the variables of the connection its
// number names only to a client that may administer the server; its own
// number, or none, needs no right. GET reads the connection that runs it,
// whatever number follows CONNECTION (a number past 32 bits is refused).
TEST_F(PropertyStatements, AnotherConnectionsVariablesNeedTheRightToAdminister) {
    // Set before the client is attached. The cases below then read it under a host server, with
    // and without a connection number.
    ASSERT_EQ(Hex(ExecOurs("SET PROPERTY conn_secret OF CONNECTION TO 'hush'")), "0x0");
    orx::test::FakeServer server;
    orx::test::FakeClientHandler client;
    orx::test::ClientScope scope(&client);
    // The context's key is changed to 5 to play connection 5, and the old key is put back at the
    // end of the test.
    std::uintptr_t const ownKey = GetClientContext()->mClientKey;
    GetClientContext()->mClientKey = 5;
    // Covers the edge of the number range. 4294967295 is the largest value of 32 bits and is
    // accepted as a number. 4294967301 is 5 more than 2 to the power of 32: cut to 32 bits it
    // would be 5, this client's own connection, and would be let through without the right, so it
    // must be refused as it stands.
    struct Case {
        char const* text;
        char const* plainClient;    // the code for a client that may not administer
        char const* administrator;  // and for one that may
    } const cases[] = {
        {"SHOW PROPERTIES OF CONNECTION 9", "0x82519", "0x0"},
        {"SHOW PROPERTIES OF CONNECTION 4294967295", "0x82519", "0x0"},
        {"SHOW PROPERTIES OF CONNECTION 5", "0x0", "0x0"},
        {"SHOW PROPERTIES OF CONNECTION", "0x0", "0x0"},
        {"GET PROPERTY conn_secret OF CONNECTION 9", "0x0", "0x0"},
        {"GET PROPERTY conn_secret OF CONNECTION 5", "0x0", "0x0"},
        {"GET PROPERTY conn_secret OF CONNECTION", "0x0", "0x0"},
        {"GET PROPERTY conn_secret OF CONNECTION 4294967295", "0x0", "0x0"},
        {"GET PROPERTY Connection_Login OF CONNECTION 9", "0x0", "0x0"},
        {"GET PROPERTY conn_secret, Connection_ClientID OF CONNECTION 9", "0x0", "0x0"},
        {"GET PROPERTY Connection_Login, Connection_ClientID OF CONNECTION 5", "0x0", "0x0"},
        // A number past 32 bits is no connection (it was read as 1).
        {"GET PROPERTY conn_secret OF CONNECTION 4294967297", "0x55502", "0x55502"},
        {"SHOW PROPERTIES OF CONNECTION 4294967301", "0x55502", "0x55502"},
        {"GET PROPERTY Connection_Login OF CONNECTION 99999999999999999999999", "0x55502", "0x55502"},
    };
    for (bool administrator : {false, true}) {
        // The server pointer is the one difference between the two runs: with it the client may
        // administer, without it not.
        client.mServer = administrator ? &server : nullptr;
        for (Case const& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(Hex(ExecOurs(c.text)), administrator ? c.administrator : c.plainClient);
            // The thread's own key is back after each, refused or not.
            EXPECT_EQ(GetClientContext()->mClientKey, 5u);
        }
    }
    client.mServer = &server;
    EXPECT_EQ(GetOne("GET PROPERTY conn_secret OF CONNECTION 9").text, "hush");
    client.mServer = nullptr;
    // The same row has to come back with the number 9 and with none, even for a client without the
    // right: it reads its own connection in both cases.
    EXPECT_EQ(Show(Get("GET PROPERTY conn_secret, Connection_ClientID, Connection_SSL OF CONNECTION 9")),
              Show(Get("GET PROPERTY conn_secret, Connection_ClientID, Connection_SSL OF CONNECTION")));
    GetClientContext()->mClientKey = ownKey;
}

// ---- constraints and triggers ------------------------------------------------------

TEST_F(PropertyStatements, EveryNameOfAConstraintIsItsOwnCustomProperty) {
    // One table with the kinds of constraint the test needs: a UNIQUE, a CHECK and a PRIMARY KEY
    // on one field or condition, which can keep properties, and ct_ab over two fields, which
    // cannot.
    ASSERT_EQ(ExecOurs("CREATE TABLE ct (a INTEGER, b INTEGER, CONSTRAINT ct_ab UNIQUE (a, b), "
                       "CONSTRAINT ct_pos CHECK (a > 0), CONSTRAINT ct_a UNIQUE (a), CONSTRAINT ct_pk PRIMARY KEY (b))"),
              0u);
    EXPECT_EQ(ShowNames("SHOW PROPERTIES OF CONSTRAINT ct.ct_a"), (std::vector<std::string>{"PropertyCount"}));
    // Read before a custom property of the same name exists. Once that is set, ShowValue would
    // give the custom one, because the later row wins.
    EXPECT_EQ(ShowValue("SHOW PROPERTIES OF CONSTRAINT ct.ct_a", "PropertyCount"), "0");
    // ID and PropertyCount are read-only facts on other objects. A constraint has no such facts,
    // so both are stored like any other name.
    ASSERT_EQ(Hex(ExecOurs("SET PROPERTY ID, PropertyCount OF CONSTRAINT ct.ct_a TO 'x', 'y'")), "0x0");
    ASSERT_EQ(Hex(ExecOurs("SET PROPERTY Note OF CONSTRAINT ct.ct_pos TO 'positive'")), "0x0");
    ASSERT_EQ(Hex(ExecOurs("SET PROPERTY Note OF CONSTRAINT ct.ct_pk TO 'key'")), "0x0");
    EXPECT_EQ(Show(Get("GET PROPERTY id, propertycount, never OF CONSTRAINT ct.ct_a")), "('x', 'y', '')");
    Reopen();
    EXPECT_EQ(Show(Get("GET PROPERTY ID, PropertyCount OF CONSTRAINT ct.ct_a")), "('x', 'y')");
    EXPECT_EQ(GetOne("GET PROPERTY Note OF CONSTRAINT ct.ct_pos").text, "positive");
    EXPECT_EQ(GetOne("GET PROPERTY Note OF CONSTRAINT ct.ct_pk").text, "key");
    // The first PropertyCount is SHOW's own row; ID and the second PropertyCount are the custom
    // properties set above, read after the reopen.
    EXPECT_EQ(ShowNames("SHOW PROPERTIES OF CONSTRAINT ct.ct_a"),
              (std::vector<std::string>{"PropertyCount", "ID", "PropertyCount"}));
    EXPECT_EQ(ShowValue("SHOW PROPERTIES OF CONSTRAINT ct.ct_pos", "Note"), "positive");
    // An unknown constraint of a known table and an unknown table have different codes. The
    // compound ct_ab does exist but is refused by all three statements with a third code, so even
    // SHOW gives no empty list for it.
    struct Case {
        char const* text;
        char const* code;
    } const refused[] = {
        {"GET PROPERTY a OF CONSTRAINT ct.nosuch", "0x2350C"},
        {"SET PROPERTY a OF CONSTRAINT ct.nosuch TO 1", "0x2350C"},
        {"SHOW PROPERTIES OF CONSTRAINT ct.nosuch", "0x2350C"},
        {"GET PROPERTY a OF CONSTRAINT nosuch.ct_ab", "0x70503"},
        {"SHOW PROPERTIES OF CONSTRAINT nosuch.ct_ab", "0x70503"},
        // A compound constraint has no item of its own to keep them under.
        {"SET PROPERTY Note OF CONSTRAINT ct.ct_ab TO 'x'", "0xA000"},
        {"GET PROPERTY Note OF CONSTRAINT ct.ct_ab", "0xA000"},
        {"SHOW PROPERTIES OF CONSTRAINT ct.ct_ab", "0xA000"},
    };
    for (Case const& c : refused) EXPECT_EQ(Hex(ExecOurs(c.text)), c.code) << c.text;
    // A refused name of a list changes nothing of the names before it.
    EXPECT_EQ(GetOne("GET PROPERTY Note OF CONSTRAINT ct.ct_pos").text, "positive");
}

// Makes its two triggers through the kernel, one on a table and one on the database, since the
// facts ObjectType and ObjectName depend on that.
TEST_F(PropertyStatements, ATriggersFactsAreReadOnlyAndItKeepsCustomProperties) {
    I_Database& base = *db->get_BaseDatabase();
    smart_ptr<I_TableEx> table = base.get_Table(String("t"));
    // The facts read below follow from these arguments: the two events joined in the mask become
    // the single text 'InsertDelete'. The second trigger is made switched off and on the database,
    // so it answers 0, 'Database' and the name of the database itself.
    ASSERT_TRUE(base.CreateTrigger(String("tr_t"), table, true, String("BEGIN END"), true, kTriggerBefore,
                                   kTriggerInsert | kTriggerDelete));
    ASSERT_TRUE(base.CreateTrigger(String("tr_db"), String("BEGIN END"), false, kTriggerAfter, kTriggerDB_StartUp));
    Row row = Get("GET PROPERTY Enabled, Time, ObjectType, objectname, EVENTS, ForEachRow, Text OF TRIGGER tr_t");
    EXPECT_EQ(Show(row), "(1, 'Before', 'Table', 't', 'InsertDelete', 1, 'BEGIN END')");
    row = Get("GET PROPERTY enabled, time, objecttype, objectname, events OF TRIGGER tr_db");
    EXPECT_EQ(Show(row), "(0, 'After', 'Database', '" + base.get_Name().toUtf8() + "', 'DB_StartUp')");
    // Here each name stands alone in its statement, so the refusal concerns that fact and not a
    // list. TIME and time are both tried to cover the spelling. Enabled must still be 1
    // afterwards: SET PROPERTY does not switch a trigger off.
    for (char const* name : {"Enabled", "time", "TIME", "Events", "ForEachRow", "ID", "ObjectName", "ObjectType",
                             "PropertyCount", "Text"})
        EXPECT_EQ(Hex(ExecOurs(std::string("SET PROPERTY ") + name + " OF TRIGGER tr_t TO 0")), "0x55502") << name;
    EXPECT_EQ(GetOne("GET PROPERTY Enabled OF TRIGGER tr_t").i, 1);
    ASSERT_EQ(Hex(ExecOurs("SET PROPERTY Note OF TRIGGER tr_t TO 'x'")), "0x0");
    EXPECT_EQ(GetOne("GET PROPERTY Note OF TRIGGER tr_t").text, "x");
    std::vector<std::string> names = ShowNames("SHOW PROPERTIES OF TRIGGER tr_t");
    EXPECT_EQ(names, (std::vector<std::string>{"Enabled", "Events", "ForEachRow", "ID", "ObjectName", "ObjectType",
                                               "Text", "Time", "PropertyCount", "Note"}));
    // The custom Note has to be stored with the trigger. The three statements after it show that
    // an unknown trigger gives one code for GET, SET and SHOW.
    Reopen();
    EXPECT_EQ(GetOne("GET PROPERTY Note OF TRIGGER tr_t").text, "x");
    for (char const* text : {"GET PROPERTY ID OF TRIGGER nosuch", "SET PROPERTY a OF TRIGGER nosuch TO 1",
                             "SHOW PROPERTIES OF TRIGGER nosuch"})
        EXPECT_EQ(Hex(ExecOurs(text)), "0x91501") << text;
}

// A trigger's text is shown without the literal of a password clause, as a
// procedure's is. The dumps write the text whole: the loaded trigger must
// run the body it had, so its password goes with it.
TEST_F(PropertyStatements, ATriggersTextKeepsNoPasswordButItsDumpsCarryTheBody) {
    std::string const body =
        "CREATE TRIGGER mailer AFTER DELETE ON t FOR EACH ROW BEGIN __mail __from 'f@b' __to 'a@b' __subject 's' __body 'gone' "
        "__smtp 'mail.b' __port 25 __user 'u' __password 'hunter2'; END";
    ASSERT_EQ(Hex(ExecOurs(body)), "0x0");
    // Checks GET and SHOW on whichever database db holds when it is called, and so serves for the
    // original and for both loaded copies. It looks for the masked clause together with the text
    // around it, to be sure that nothing else was cut away.
    auto shown = [this] {
        std::string const got = GetOne("GET PROPERTY Text OF TRIGGER mailer").text;
        EXPECT_EQ(got.find("hunter2"), std::string::npos) << got;
        EXPECT_NE(got.find("__user 'u' __password '***'; END"), std::string::npos) << got;
        std::string const listed = ShowValue("SHOW PROPERTIES OF TRIGGER mailer", "Text");
        EXPECT_EQ(listed, got);
    };
    shown();
    // Holds the original while db is pointed at a loaded copy, so it stays open and can be dumped
    // a second time.
    smart_ptr<I_SqlDatabase> const source = db;
    for (std::uint8_t kind : {kDumpKindSql, kDumpKindXml}) {
        SCOPED_TRACE(kind == kDumpKindSql ? "SQL" : "XML");
        std::string const name = kind == kDumpKindSql ? "mailer-sql" : "mailer-xml";
        std::filesystem::path const dump = folder->path() / (name + ".dump");
        source->get_BaseDatabase()->Dump(orx::test::At(dump), kind, kDumpStructureAndRecords, false, kOsDefault,
                                         "UTF-8");
        // Read as bytes, without translation of line ends, since the search is for a piece of the
        // file as it was written.
        std::ifstream in(dump, std::ios::binary);
        std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("hunter2"), std::string::npos) << "the body is written whole";
        std::filesystem::path const target = folder->path() / (name + ".zdb");
        smart_ptr<I_SqlDatabase> loaded = CreateSqlDatabase(kStorage_Default, false);
        // The two kinds are loaded by different objects: an SQL dump by the SQL database, which
        // reports how many statements failed, an XML dump by the kernel's database. A trigger lost
        // in loading would show in the failed count or in the lookup below.
        if (kind == kDumpKindSql) {
            smart_ptr<DumpResult> r = loaded->LoadDump(1, orx::test::At(dump), orx::test::At(target), kind, "");
            EXPECT_EQ(r->get_FailedCount(), 0u);
        } else {
            loaded->get_BaseDatabase()->LoadDump(orx::test::At(dump), orx::test::At(target), kind, "");
        }
        smart_ptr<I_Trigger> copy = loaded->get_BaseDatabase()->get_Trigger(String("mailer"));
        ASSERT_TRUE(copy);
        // The kernel's own text of the loaded trigger has the password, as it needs it to run. The
        // masking belongs to the answers of the SQL statements, which shown() checks on the same
        // copy right after.
        EXPECT_NE(copy->get_Text().toUtf8().find("__password 'hunter2'"), std::string::npos) << "the body it runs";
        db = loaded;
        shown();
        // The original is put back before the copy is closed, so that neither the next round nor
        // the fixture works on a closed database.
        db = source;
        loaded->get_BaseDatabase()->Close();
    }
}

}  // namespace
}  // namespace orx::zsql::test
