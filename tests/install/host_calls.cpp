// A host program built against the installed package alone: it calls the
// entry points the README and the examples name that the examples do not
// reach (SQL with prepared statements and typed binds, a transaction, query
// results, dumps, delimited text, SQLite files and their conversion,
// notifications, events, the serialisation, the warnings log), so that a
// symbol the library does not export, or a header it does not install,
// fails its build. It runs built plain and with -fsanitize=undefined.
//
//   host_calls <folder for its files>
#include <cstdio>
#include <filesystem>
#include <string>

#include "database/create_database.h"
#include "database/dump_result.h"
#include "database/i_database.h"
#include "features/transfer.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_array.h"
#include "fields/i_fld_blob.h"
#include "fields/i_fld_object_ptr.h"
#include "fields/i_fld_picture.h"
#include "fields/i_fld_string.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/process/startup.h"
#include "links/i_link.h"
#include "links/i_link2.h"
#include "sql/create_sql_database.h"
#include "sql/events/effective_start_time.h"
#include "sql/i_sql_statement.h"
#include "sql/query_result.h"
#include "sql/sqlite/i_sqlite.h"
#include "sql/sqlite/sqlite_conversion.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/range.h"
#include "zshared/errors/exception.h"
#include "zshared/streams/disk_location.h"
#include "zshared/system/notifications.h"
#include "zshared/system/property_container.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

using namespace orx;

namespace {

std::string Folder;

smart_ptr<I_Disk_Location> At(char const* name) {
    return CreateDiskLocation(String::fromUtf8(Folder + "/" + name));
}

// A value of a cursor's column as text, NULL as "NULL".
std::string Text(I_FieldEx* column) {
    smart_ptr<I_Value> v = column->get_Value();
    return v->get_IsNull() ? std::string("NULL") : v->get_String().toUtf8();
}

// Every row of a cursor, its columns joined by ",", rows by " ".
std::string Rows(zsql::I_Cursor& rows) {
    std::string out;
    for (bool more = rows.FirstRecord(); more; more = rows.NextRecord()) {
        if (!out.empty()) out += " ";
        for (std::uint16_t i = 1; i <= rows.get_FieldCount(); ++i) out += (i > 1 ? "," : "") + Text(rows.get_FieldEx(i));
    }
    return out;
}

smart_ptr<zsql::I_SqlDatabase> NewSqlDatabase(char const* name) {
    smart_ptr<zsql::I_SqlDatabase> db = zsql::CreateSqlDatabase(kStorage_Disk, false);
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    base->put_Location(At(name));
    if (base->get_Exists()) base->ThrowOut();
    base->Create();
    return db;
}

// SQL text, a prepared statement with typed binds, a transaction, a query
// read column by name and by type, and what SqlQuery and SqlQueryEx answer.
void Sql(zsql::I_SqlDatabase& db) {
    db.SqlExecute(String("CREATE TABLE item (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, "
                         "price DOUBLE, stock BIGINT, fresh BOOLEAN, note VARCHAR(20))"));
    smart_ptr<zsql::I_SqlStatement> add =
        db.CreateStatement(String("INSERT INTO item (id, name, price, stock, fresh, note) VALUES (?, ?, ?, ?, ?, ?)"));
    char const* names[] = {"pear", "fig", "plum"};
    for (int i = 0; i < 3; ++i) {
        add->Bind_int32(0, i + 1);  // the first ? is index 0
        add->Bind_string(1, String(names[i]));
        add->Bind_double(2, 0.5 * (i + 1));
        add->Bind_int64(3, 5000000000LL + i);
        add->Bind_bool(4, i != 1);
        if (i == 2) add->Bind_null(5);
        else add->Bind_string(5, String("n") << i);
        add->SqlExecute();
    }
    db.SqlExecute(String("BEGIN TRANSACTION"));
    db.SqlExecute(String("DELETE FROM item"));
    db.SqlExecute(String("ROLLBACK"));
    db.SqlExecute(String("BEGIN TRANSACTION"));
    db.SqlExecute(String("UPDATE item SET stock = stock + 1 WHERE id = 2"));
    db.SqlExecute(String("COMMIT"));

    smart_ptr<zsql::I_SqlStatement> cheap = db.CreateStatement(String("SELECT * FROM item WHERE price < ? ORDER BY id"));
    cheap->Bind_double(0, 1.2);
    smart_ptr<zsql::I_Cursor> rows = cheap->SqlSelect();
    for (bool more = rows->FirstRecord(); more; more = rows->NextRecord()) {
        I_FieldEx* stock = rows->get_Field(String("stock"));
        std::printf("item %d %s: %lld in stock, fresh %s, note %s\n", rows->get_Field(String("id"))->get_Value()->get_Long(),
                    Text(rows->get_Field(String("name"))).c_str(), stock->get_Value()->get_LLong(),
                    rows->get_Field(String("fresh"))->get_Value()->get_Boolean() ? "yes" : "no",
                    Text(rows->get_Field(String("note"))).c_str());
    }
    rows = nullptr;

    smart_ptr<zsql::QueryResult> changed = db.SqlQuery(String("UPDATE item SET price = price * 2 WHERE id > 1"));
    std::printf("SqlQuery of an UPDATE: %u records\n", changed->get_AsULong());
    smart_ptr<zsql::QueryResult> query = db.SqlQuery(String("SELECT name FROM item ORDER BY price DESC"));
    std::printf("SqlQuery of a SELECT: %s\n", Rows(*query->get_AsCursor()).c_str());
    smart_ptr<zsql::QueryResult> printed = db.SqlQueryEx(String("BEGIN PRINT 'hello'; END"), 7);
    std::printf("SqlQueryEx outputs: %u\n", printed->get_Outputs()->get_Count());
    try {
        db.SqlExecute(String("INSERT INTO item (id, name) VALUES (1, 'again')"));
    } catch (xConstraintError const& e) {
        std::printf("refused: 0x%05X, %u arguments\n", e.get_ErrorCode(), unsigned(e.get_ArgCount()));
    }
    std::printf("items: %s\n", Rows(*db.SqlSelect(String("SELECT id, name, price FROM item ORDER BY id"))).c_str());
}

// SQL and XML dumps, loaded into new databases; one table dumped alone.
void Dumps(zsql::I_SqlDatabase& db) {
    smart_ptr<I_Database> base = db.get_BaseDatabase();
    base->Dump(At("all.sql"), kDumpKindSql, kDumpStructureAndRecords, false, kOsDefault, "UTF-8");
    smart_ptr<zsql::I_SqlDatabase> fromSql = zsql::CreateSqlDatabase(kStorage_Disk, false);
    smart_ptr<DumpResult> loaded = fromSql->LoadDump(1, At("all.sql"), At("from_sql.zdb"), kDumpKindSql, "");
    std::printf("SQL dump loaded: %u failed; %s\n", loaded->get_FailedCount(),
                Rows(*fromSql->SqlSelect(String("SELECT name FROM item ORDER BY id"))).c_str());
    fromSql->get_BaseDatabase()->Close();

    base->Dump(At("all.xml"), kDumpKindXml, kDumpStructureAndRecords, true, kOsUnix, "UTF-8");
    smart_ptr<I_Database> fromXml = CreateDatabase(kStorage_Disk);
    fromXml->LoadDump(At("all.xml"), At("from_xml.zdb"), kDumpKindXml, "UTF-8");
    std::printf("XML dump loaded: %u records\n", fromXml->get_Table(String("item"))->get_RecordCount());
    fromXml->Close();

    base->DumpTable(base->get_Table(String("item")), At("item.xml"), kDumpKindXml, kDumpRecords, false, kOsUnix,
                    "UTF-8");
}

// Delimited text out of a table and back into another.
void Transfer(I_Database& db) {
    smart_ptr<I_TableEx> item = db.get_Table(String("item"));
    std::uint32_t out = Export(0, item, At("item.txt"), nullptr);
    std::uint32_t columns = 0;
    ImportAnalyse(0, At("item.txt"), nullptr, &columns);
    smart_ptr<I_TableEx> copy = db.CreateTable(String("copy"));
    for (std::uint16_t i = 1; i <= item->get_FieldCount(); ++i) {
        I_FieldEx* f = item->get_FieldEx(i);
        copy->CreateField(f->get_Name(), kTypeString, kFieldNullable, nullptr);
    }
    std::uint32_t in = Import(0, copy, At("item.txt"), nullptr);
    std::printf("exported %u records, %u columns, imported %u\n", out, columns, in);
}

// An SQLite file made and read through the SQLite interface, then converted.
void Sqlite() {
    smart_ptr<zsql::I_SqliteDatabase> lite = zsql::CreateSqliteDatabase(At("lite.sqlite"));
    lite->Create();
    lite->SqlExecute(String("CREATE TABLE city (name TEXT PRIMARY KEY, people INTEGER NOT NULL)"));
    smart_ptr<zsql::I_SqliteStatement> add = lite->CreateStatement(String("INSERT INTO city VALUES (?, ?)"));
    add->Prepare();
    char const* names[] = {"Bern", "Basel", "Brest"};
    int people[] = {134000, 178000, 139000};
    for (int i = 0; i < 3; ++i) {
        smart_ptr<zsql::ValueRow> row(new zsql::ValueRow(2, kOwnItems));
        row->AddItem(CreateValueString(String(names[i])));
        smart_ptr<I_Value> n = CreateValueOfType(kTypeLong);
        n->put_Long(people[i]);
        row->AddItem(n);
        add->SqlBind(row);
        add->SqlExecute();
    }
    smart_ptr<zsql::I_SqliteStatement> big = lite->CreateStatement(String("SELECT name FROM city WHERE people > ? ORDER BY name"));
    big->Prepare();
    smart_ptr<zsql::ValueRow> bound(new zsql::ValueRow(1, kOwnItems));
    smart_ptr<I_Value> floor = CreateValueOfType(kTypeLong);
    floor->put_Long(135000);
    bound->AddItem(floor);
    big->SqlBind(bound);
    smart_ptr<zsql::I_SqliteCursor> cursor = big->SqlSelect(zsql::kClientSide);
    std::string found;
    for (bool more = cursor->FirstRecord(); more; more = cursor->NextRecord())
        found += " " + cursor->get_Value(0)->get_String().toUtf8();
    std::printf("SQLite: %u rows,%s\n", cursor->get_RecordCount(), found.c_str());
    cursor = nullptr;
    big = add = nullptr;

    lite->Close();

    // The conversion fills an existing database, closed; it opens it itself.
    smart_ptr<zsql::I_SqlDatabase> target = NewSqlDatabase("converted.zdb");
    target->get_BaseDatabase()->Close();
    int told = 0;
    ConvertSQLiteToZDB(lite, target->get_BaseDatabase()->get_Location(), [&](std::int32_t, std::int32_t) { ++told; });
    target->get_BaseDatabase()->Open();
    std::printf("converted (%d tables told): %s\n", told,
                Rows(*target->SqlSelect(String("SELECT name, people FROM city ORDER BY people"))).c_str());
    target->get_BaseDatabase()->Close();
}

// A notification sent on a channel this process subscribed to.
void Notifications(zsql::I_SqlDatabase& db) {
    db.SqlExecute(String("SUBSCRIBE CHANNEL 'news'"));
    db.SqlExecute(String("NOTIFY CHANNEL 'news' WITH 'fresh figs'"));
    smart_ptr<Notification> n = GetLocalNotificationQueue().TakeNotification();
    std::printf("notification on %s: %s\n", n ? n->get_Channel().toUtf8().c_str() : "-",
                n ? n->get_Text().toUtf8().c_str() : "-");
    db.SqlExecute(String("UNSUBSCRIBE CHANNEL 'news'"));
}

// When an event is due next, as a host's own scheduler reads it.
void Events(zsql::I_SqlDatabase& db) {
    // Date texts are read in the database's format, which the system's
    // locale suggests; ISO order is set here.
    db.SqlExecute(String("SET PROPERTY DateTimeFormat OF DATABASE TO 'YMD'"));
    db.SqlExecute(String("SET PROPERTY DateSeparator OF DATABASE TO '-'"));
    db.SqlExecute(String("CREATE EVENT nightly ON SCHEDULE EVERY 1 DAY STARTS TIMESTAMP '2031-01-01 00:00:00' "
                         "DO DELETE FROM item WHERE id = 0"));
    smart_ptr<I_TableEx> events = db.get_BaseDatabase()->get_Table(String("sysevent"));
    events->FirstRecord();
    auto column = [&](char const* name) { return smart_ptr<I_FieldEx>(events->get_Field(String(name))); };
    CalendarFacilities calendar;
    std::uint16_t count = 0;
    ETimeIntervalType unit{};
    bool repeating = false;
    std::int64_t starts = 0, ends = 0;
    std::int64_t due = GetEffectiveStartTime(column("fld_interval_value"), column("fld_interval_unit"),
                                             column("fld_execute_at"), column("fld_starts"), column("fld_ends"),
                                             column("fld_last_executed"), 0, calendar, count, unit, repeating,
                                             starts, ends);
    std::printf("event: every %u, repeating %s, due at its start %s\n", count, repeating ? "yes" : "no",
                due == starts ? "yes" : "no");
}

// Object interface calls whose code is in the library, not in a vtable.
void Objects() {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_RAM);
    db->put_Location(At("memory.zdb"));
    db->Create();
    smart_ptr<I_TableEx> t = db->CreateTable(String("t"));
    smart_ptr<I_FieldEx> n = t->CreateField(String("n"), kTypeLong, kFieldIndexed, nullptr);
    {
        StDatabaseSerial hold;  // the record buffer is filled and added in one piece
        for (int i = 1; i <= 5; ++i) {
            t->SetBlank(kValueAccessNew);
            n->get_Value(kValueAccessUpdate)->put_Long(i * 10);
            n->put_IsNull(false, kValueAccessUpdate);
            n->put_IsDirty(true);
            t->AddRecord();
        }
    }
    smart_ptr<I_Value> low = CreateValueOfType(kTypeLong);
    low->put_Long(20);
    smart_ptr<Range const> from20(new Range(true, low, nullptr, false));
    smart_ptr<BitSet> found = n->FindRange(from20, nullptr);
    std::printf("n >= 20: %u records, the first %u\n", unsigned(found->get_Count()), unsigned(found->FindFirst()));
    t = nullptr;
    db->Close();
}

// The faces of the typed fields and of a binary link, each asked of its
// object by QueryInterface.
void Fields(I_Database& db) {
    smart_ptr<I_TableEx> docs = db.CreateTable(String("docs"));
    smart_ptr<I_FieldEx> body = docs->CreateField(String("body"), kTypeBLOB, kFieldNullable, nullptr);
    smart_ptr<I_FieldEx> picture = docs->CreateField(String("picture"), kTypePicture, kFieldNullable, nullptr);
    smart_ptr<PropertyContainer> four(new PropertyContainer);
    four->Add(new Prop_MaxLen(4));
    smart_ptr<I_FieldEx> tag = docs->CreateField(String("tag"), kTypeFixedBinary, kFieldNullable, four);
    smart_ptr<PropertyContainer> longs(new PropertyContainer);
    longs->Add(new Prop_ArrayItemType(kTypeLong));
    longs->Add(new Prop_ArrayItemCount(3));
    smart_ptr<I_FieldEx> marks = docs->CreateField(String("marks"), kTypeArray, kFieldNullable, longs);
    smart_ptr<I_FieldEx> title = docs->CreateField(String("title"), kTypeVarChar, kFieldIndexed, nullptr);

    docs->SetBlank(kValueAccessNew);
    static_cast<I_FldBlob*>(body->QueryInterface(I_FldBlob::kIID))->WriteData("0123456789", 10);
    smart_ptr<I_Value> bytes = tag->get_Value(kValueAccessUpdate);
    bytes->put_IsNull(false);
    std::uint8_t const abcd[] = {'a', 'b', 'c', 'd'};
    static_cast<I_ValueBinary*>(bytes->QueryInterface(IID_I_ValueBinary))->put_Data(abcd, 4);
    tag->put_IsDirty(true);
    title->get_Value(kValueAccessUpdate)->put_String(String("Report"));
    title->put_IsNull(false, kValueAccessUpdate);
    title->put_IsDirty(true);
    RecID report = docs->AddRecord();
    docs->put_RecID(report);
    auto* blob = static_cast<I_FldBlob*>(body->QueryInterface(I_FldBlob::kIID));
    std::uint32_t n = blob->get_DataSize();
    std::string read(n, ' ');
    blob->ReadData(read.data(), n);
    std::uint8_t back[4] = {};
    static_cast<I_ValueBinary*>(tag->get_Value()->QueryInterface(IID_I_ValueBinary))->get_Data(back, 4);
    auto* items = static_cast<I_FldArray*>(marks->QueryInterface(I_FldArray::kIID));
    auto* image = static_cast<I_FldPicture*>(picture->QueryInterface(I_FldPicture::kIID));
    smart_ptr<I_Value> prefix = title->get_Value()->Clone(false);
    prefix->put_String(String("Rep"));
    smart_ptr<BitSet> starts =
        static_cast<I_FldString*>(title->QueryInterface(I_FldString::kIID))->FindStartsWith(prefix, nullptr, kSearchUseIndex);
    std::printf("BLOB %u bytes %.3s…, tag %.4s, array of %u, picture field %s, prefix search %u\n", n, read.c_str(),
                reinterpret_cast<char const*>(back), items->get_DimSize(), image ? "yes" : "no",
                unsigned(starts ? starts->get_Count() : 0));

    // A one-to-many binary link, and an ObjectPtr field pointing back.
    smart_ptr<I_TableEx> notes = db.CreateTable(String("notes"));
    notes->CreateField(String("text"), kTypeVarChar, 0, nullptr);
    smart_ptr<PropertyContainer> onDoc(new PropertyContainer);
    onDoc->Add(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(docs.get())));
    onDoc->Add(new Prop_Simple(String("LINK_NAME"), String("NoteOf")));
    smart_ptr<I_FieldEx> of = notes->CreateField(String("doc"), kTypeObjectPtr, kFieldNullable, onDoc);
    smart_ptr<PropertyContainer> pair(new PropertyContainer);
    pair->Add(new Prop_Simple(String("LeftTable"), smart_ptr<I_Unknown>(docs.get())));
    pair->Add(new Prop_Simple(String("RightTable"), smart_ptr<I_Unknown>(notes.get())));
    pair->Add(new Prop_Simple(String("LeftType"), 1LL));
    pair->Add(new Prop_Simple(String("RightType"), 0LL));
    pair->Add(new Prop_Simple(String("StorageType"), static_cast<long long>(kStorage_RAM)));
    smart_ptr<I_Link> about = db.CreateLink(String("About"), kLink_Binary, pair, false, false);
    notes->SetBlank(kValueAccessNew);
    RecID note = notes->AddRecord();
    static_cast<I_Link2*>(about->QueryInterface(I_Link2::kIID))->LinkRecords2(report, note);
    smart_ptr<ArraySet> linked = about->FindLinked(report, docs.get(), notes.get(), kFromParentToChild);
    auto* pointer = static_cast<I_FldObjectPtr*>(of->QueryInterface(I_FldObjectPtr::kIID));
    std::printf("linked notes %u; the ObjectPtr targets %s\n", unsigned(linked ? linked->get_Count() : 0),
                pointer->get_Target()->get_Name().toUtf8().c_str());
}

void RunAll() {
    smart_ptr<zsql::I_SqlDatabase> db = NewSqlDatabase("shop.zdb");
    Sql(*db);
    Dumps(*db);
    Transfer(*db->get_BaseDatabase());
    Notifications(*db);
    Events(*db);
    db->get_BaseDatabase()->Close();
    Sqlite();
    Objects();
    smart_ptr<I_Database> typed = CreateDatabase(kStorage_RAM);
    typed->put_Location(At("typed.zdb"));
    typed->Create();
    Fields(*typed);
    typed->Close();
    try {
        smart_ptr<I_Database> none = CreateDatabase(kStorage_Disk);
        none->put_Location(At("nothing_here.zdb"));
        none->Open();
    } catch (xException const& e) {
        std::printf("what(): %s\n", e.get_ErrorCode() == kErrFileOpen ? "error 0x59504" : e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    Folder = argc > 1 ? argv[1] : "host_calls";
    std::filesystem::create_directories(Folder);
    gWarningsMode.set_value(0);  // the Warnings log stays off
    ZephrineInit(8 << 20);
    int failed = 0;
    try {
        RunAll();
    } catch (xException const& e) {
        std::printf("failed: %s\n", e.what());
        failed = 1;
    }
    ZephrineShutDown();
    return failed;
}
// Prints:
// item 1 pear: 5000000000 in stock, fresh yes, note n0
// item 2 fig: 5000000002 in stock, fresh no, note n1
// SqlQuery of an UPDATE: 2 records
// SqlQuery of a SELECT: plum fig pear
// SqlQueryEx outputs: 1
// refused: 0x23508, 2 arguments
// items: 1,pear,0.5 2,fig,2 3,plum,3
// SQL dump loaded: 0 failed; pear fig plum
// XML dump loaded: 3 records
// exported 3 records, 6 columns, imported 3
// notification on news: fresh figs
// event: every 1, repeating yes, due at its start yes
// SQLite: 2 rows, Basel Brest
// converted (1 tables told): Bern,134000 Brest,139000 Basel,178000
// n >= 20: 4 records, the first 2
// BLOB 10 bytes 012…, tag abcd, array of 3, picture field yes, prefix search 1
// linked notes 1; the ObjectPtr targets docs
// what(): error 0x59504
