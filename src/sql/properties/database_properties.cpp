/*
 * Maps the names of database properties to codes and uses the codes to check, set, read and list
 * the values. SetCode, SetForm, CheckValue and Apply serve an assignment, GetCode and Read a
 * query, and AddRows a listing built on Read. Values are checked, applied and read on the database
 * that Resolve stored, so Resolve has to come first. A name found in no table gets kCustomProperty
 * instead of a code from here. The query pool and the ACL are not kept by the database object:
 * they are reached through the SQL database and the host's client handler.
 */
#include "sql/properties/database_properties.h"

#include "database/lifecycle/database_file_info.h"
#include "database/database_imp.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/locale/setting_words.h"
#include "kernel/process/client_context.h"
#include "kernel/process/i_host_client.h"
#include "sql/events/event_table.h"
#include "sql/i_sql_database.h"
#include "sql/properties/property_groups.h"
#include "sql/properties/property_texts.h"
#include "sql/sql_environment.h"
#include "sql/sql_plan_pool.h"
#include "storage/i_database_storage.h"
#include "tables/i_table_ex.h"

namespace orx::zsql {

namespace {

// The codes join the name tables to the switches below. Some are taken from shared kProp
// constants, so a new number must differ from those as well; two equal codes in one switch do not
// compile.
enum Code : int {
    kID = kPropID,
    kEnableQueryPool = 17,
    kQueryPoolMaxSize = 18,
    kMode = 19,
    kPath = 20,
    kSegmentSize = 21,
    kDateTimeFormat = 22,
    kDateSeparator = 23,
    kTimeSeparator = 24,
    kCenturyBound = 25,
    kSchemaVersion = 26,
    kCentury1 = 27,
    kCentury2 = 28,
    kStorageType = kPropStorageType,
    kSize = kPropSize,
    kIdentsCaseSensitive = 31,
    kEventCount = 32,
    kJournaled = 33,
    kACL = 34,
    kSchemaChangesCounter = 35,
    kReadOnlyDb = 36,
    kKeyDelimiter = 37,
    kIsMonitored = 38,
    kReindexMTFlag = 39,
    kDiagnoseMTFlag = 40,
    kTableCount = 41,
    kTmpTableCount = 42,
    kUserTableCount = 43,
    kIndexCount = kPropIndexCount,
    kLinkCount = kPropLinkCount,
    kKeyValueCount = kPropKeyValueCount,
    kViewCount = 50,
    kTriggerCount = kPropTriggerCount,
    kTypeCount = 54,
    kUserTypeCount = 55,
    kProcedureCount = 56,
    kSequenceCount = 57,
    kPropertyCount = kPropPropertyCount,
};

// Being listed here does not mean a value can be changed at any time: CheckValue refuses a new
// Mode or SegmentSize while the database is open. Two spellings lead to kDateSeparator, and
// GetCode treats the short one apart.
constexpr PropertyName kSettable[] = {
    {"EnableQueryPool", kEnableQueryPool}, {"QueryPoolMaxSize", kQueryPoolMaxSize},
    {"Mode", kMode},                       {"SegmentSize", kSegmentSize},
    {"DateTimeFormat", kDateTimeFormat},   {"DateSeparator", kDateSeparator},
    {"DateSep", kDateSeparator},           {"TimeSeparator", kTimeSeparator},
    {"CenturyBound", kCenturyBound},       {"SchemaVersion", kSchemaVersion},
    {"Century1", kCentury1},               {"Century2", kCentury2},
    {"IdentsCaseSensitive", kIdentsCaseSensitive}, {"Journaled", kJournaled},
    {"ACL", kACL},                         {"ReadOnly", kReadOnlyDb},
    {"KeyDelimiter", kKeyDelimiter},       {"IsMonitored", kIsMonitored},
    {"ReindexMTFlag", kReindexMTFlag},     {"DiagnoseMTFlag", kDiagnoseMTFlag},
};

// Read-only in SET; "TmpTableCount" is not among them: SET stores a custom
// property of that name.
constexpr PropertyName kReadOnlyNames[] = {
    {"ID", kID},
    {"Path", kPath},
    {"StorageType", kStorageType},
    {"Size", kSize},
    {"EventCount", kEventCount},
    {"SchemaChangesCounter", kSchemaChangesCounter},
    {"TableCount", kTableCount},
    {"UserTableCount", kUserTableCount},
    {"IndexCount", kIndexCount},
    {"LinkCount", kLinkCount},
    {"KeyValueCount", kKeyValueCount},
    {"ViewCount", kViewCount},
    {"TriggerCount", kTriggerCount},
    {"TypeCount", kTypeCount},
    {"UserTypeCount", kUserTypeCount},
    {"ProcedureCount", kProcedureCount},
    {"SequenceCount", kSequenceCount},
    {"PropertyCount", kPropertyCount},
};

// GET reads every name of both lists (without "DateSep") and "TmpTableCount".
constexpr PropertyName kGetOnly[] = {{"TmpTableCount", kTmpTableCount}};

// SHOW's rows in their order, with the flags read-only and temporary.
struct ShowEntry {
    char const* name;
    int code;
    bool readOnly;
    bool temporary;
};
// The flags only describe a row to its reader; SetCode does not consult them. That is why Mode and
// SegmentSize are marked read-only here and still stand among the settable names. A new property
// needs an entry here as well as in a name table to be shown.
constexpr ShowEntry kRows[] = {
    {"ACL", kACL, false, false},
    {"CenturyBound", kCenturyBound, false, false},
    {"Century1", kCentury1, false, false},
    {"Century2", kCentury2, false, false},
    {"DateTimeFormat", kDateTimeFormat, false, false},
    {"DateSeparator", kDateSeparator, false, false},
    {"Mode", kMode, true, false},
    {"IndexCount", kIndexCount, true, false},
    {"LinkCount", kLinkCount, true, false},
    {"Path", kPath, true, false},
    {"ProcedureCount", kProcedureCount, true, false},
    {"SegmentSize", kSegmentSize, true, false},
    {"SchemaVersion", kSchemaVersion, false, false},
    {"SchemaChangesCounter", kSchemaChangesCounter, true, false},
    {"Size", kSize, true, false},
    {"StorageType", kStorageType, true, false},
    {"TableCount", kTableCount, true, false},
    {"TmpTableCount", kTmpTableCount, true, false},
    {"UserTableCount", kUserTableCount, true, false},
    {"KeyValueCount", kKeyValueCount, true, false},
    {"TimeSeparator", kTimeSeparator, false, false},
    {"TriggerCount", kTriggerCount, true, false},
    {"ViewCount", kViewCount, true, false},
    {"EnableQueryPool", kEnableQueryPool, false, true},
    {"QueryPoolMaxSize", kQueryPoolMaxSize, false, true},
    {"EventCount", kEventCount, true, false},
    {"Journaled", kJournaled, false, false},
    {"IsMonitored", kIsMonitored, false, false},
    {"TypeCount", kTypeCount, true, false},
    {"UserTypeCount", kUserTypeCount, true, false},
    {"SequenceCount", kSequenceCount, true, false},
    {"ID", kID, true, false},
    {"IdentsCaseSensitive", kIdentsCaseSensitive, false, false},
    {"ReadOnly", kReadOnlyDb, false, false},
    {"KeyDelimiter", kKeyDelimiter, false, false},
    {"ReindexMTFlag", kReindexMTFlag, false, true},
    {"DiagnoseMTFlag", kDiagnoseMTFlag, false, true},
};

// A plan pool larger than this is taken for a mistake.
constexpr long long kLargestQueryPool = 1000000;

struct TableCounts {
    std::uint32_t all = 0;
    std::uint32_t temporary = 0;
    std::uint32_t user = 0;
};

// Walks all tables once. With 10 tables, 2 of them temporary and 3 others of the system, it gives
// all = 10, temporary = 2 and user = 5. A table that is both temporary and of the system counts as
// temporary only.
TableCounts CountTables(Database_imp const& db) {
    TableCounts counts;
    counts.all = db.get_TableCount();
    for (std::uint32_t i = 1; i <= counts.all; ++i) {
        smart_ptr<I_TableEx> table = db.get_TableEx(i);
        // An entry that yields no table is skipped, though it stays part of the total taken above.
        if (!table) continue;
        bool const temporary = table->get_IsTemporary();
        if (temporary) ++counts.temporary;
        if (!temporary && !table->get_IsSystem()) ++counts.user;
    }
    return counts;
}

// A zero character means that none is set and gives an empty text, not a text holding a zero.
String OneCharacter(char16_t c) { return c ? String(&c, 1) : String(); }

// The SQL database of the environment when it is the one whose properties
// are set (a database being made by CREATE DATABASE has none here).
I_SqlDatabaseEx* SqlFaceOf(SqlEnvironment& env, Database_imp const* db) {
    // Compares object identity, not names: the kernel database under the environment's SQL
    // database must be the very object passed in. Callers must expect null, which Read reports as
    // a disabled pool of size 0 and Apply refuses.
    I_SqlDatabaseEx* sql = env.get_SqlDatabase();
    smart_ptr<I_DatabaseEx> kernel = sql ? sql->get_BaseDatabaseEx() : nullptr;
    return kernel && dynamic_cast<Database_imp const*>(kernel.get()) == db ? sql : nullptr;
}

// The host server's client handler, null in local mode.
I_ClientHandler* HostClient() {
    ClientContext* context = GetClientContext();
    return context ? context->mClientHandler : nullptr;
}

}  // namespace

std::unique_ptr<PropertyScope> DatabasePropertyScope::CopyUnresolved() const {
    // The name alone is carried over; the copy has no database until its own Resolve.
    return std::make_unique<DatabasePropertyScope>(mName);
}

void DatabasePropertyScope::DumpOn(I_OStream& stream) const { DumpScope(stream, "Database", mName); }

void DatabasePropertyScope::DumpShow(I_OStream& stream) const {
    DumpShowScope(stream, "Show_Property_Database", mName);
}

void DatabasePropertyScope::Resolve(SqlEnvironment& env) {
    // The properties are read and set on the implementation class, so another kind of database
    // object is refused just like a missing one.
    mDatabase = dynamic_cast<Database_imp*>(env.get_Database());
    if (!mDatabase) throw xDBError(0x51505);
    // Without a name the statement's own database is meant. A name that is given must match that
    // database; it does not open or select another.
    if (!mName.isEmpty() && mName.caseCompare(mDatabase->get_Name()) != 0)
        throw xFeatureError(0xA000, String("properties of a database other than the statement's: ") << mName);
    TakeFaces(static_cast<I_DatabaseEx*>(mDatabase), true, true);
}

int DatabasePropertyScope::SetCode(String const& name) const {
    // Read-only names are tested first. "Path", for one, is not in kSettable, so without this test
    // it would pass as a custom property and hide behind the built-in one.
    if (FindPropertyCode(name, kReadOnlyNames) >= 0) RefuseAssignment();
    int const code = FindPropertyCode(name, kSettable);
    return code < 0 ? kCustomProperty : code;
}

// The form has to fit the member that CheckValue and Apply read: the number for truth values and
// integers, the text for code units and plain text. A new numeric property left to the default
// would be read from the wrong member.
EValueForm DatabasePropertyScope::SetForm(int code) const {
    switch (code) {
        case kEnableQueryPool:
        case kIdentsCaseSensitive:
        case kJournaled:
        case kReadOnlyDb:
        case kIsMonitored:
        case kReindexMTFlag:
        case kDiagnoseMTFlag: return EValueForm::kTruth;
        case kQueryPoolMaxSize:
        case kSegmentSize:
        case kCenturyBound:
        case kSchemaVersion:
        case kCentury1:
        case kCentury2: return EValueForm::kInteger;
        case kDateSeparator:
        case kTimeSeparator:
        case kKeyDelimiter: return EValueForm::kCodeUnit;
        // Mode, DateTimeFormat and ACL end here. Mode holds a number but travels as text, which
        // CheckValue and Apply each parse.
        default: return EValueForm::kText;
    }
}

// The mode and the segment size are fixed when the files are made: on an
// open database they are read-only, as SHOW flags them. The value the
// database already has asks for no change and is taken (a dump sets both
// on the database it loads into).
void DatabasePropertyScope::RefuseChangeWhileOpen(bool changes) const {
    // The caller works out whether the value differs, so setting the present value again passes
    // even on an open database.
    if (changes && mDatabase->get_IsOpen()) RefuseAssignment();
}

void DatabasePropertyScope::CheckValue(int code, PropertyValue const& value) const {
    // Both bounds are allowed values.
    auto range = [&](long long low, long long high) {
        if (value.number < low || value.number > high)
            throw xDataSQLError(0x22023, String() << value.number << " is outside " << low << " to " << high);
    };
    switch (code) {
        case kQueryPoolMaxSize: range(1, kLargestQueryPool); break;
        // Apply narrows these two to 16 bits, so the limit is 65535. Without it 70000 would be
        // stored as 70000 - 65536 = 4464.
        case kCenturyBound:
        case kSchemaVersion: range(0, 0xFFFF); break;
        case kCentury1:
        case kCentury2:
        case kSegmentSize:
            // The upper bound is the largest 32-bit number, since Apply narrows to that width and
            // 4294967296 would turn into 0. A segment size starts at 1, while the centuries may be
            // 0.
            range(code == kSegmentSize ? 1 : 0, 0xFFFFFFFFLL);
            if (code == kSegmentSize) RefuseChangeWhileOpen(value.number != mDatabase->get_SegmentSize());
            break;
        case kDateTimeFormat:
            // Apply dereferences the result of the same conversion without a test, so an unknown
            // format has to be stopped here.
            if (!String2DateFormat(value.text))
                throw xDataSQLError(0x22023, String("DateTimeFormat '") << value.text << "': MDY, DMY or YMD");
            break;
        case kMode: {
            // Compared at full width, before Apply narrows it to 16 bits, where 65537 would pass
            // as 1.
            long long const mode = value.text.parseLLong();
            if (mode < 1 || mode > 8)
                throw xDataSQLError(0x22023, String("DatabaseMode '") << value.text << "': 1 to 8");
            RefuseChangeWhileOpen(mode != mDatabase->get_Mode());
            break;
        }
        // A separator or delimiter of no character would break every date
        // and key text written with it.
        case kDateSeparator:
        case kTimeSeparator:
        case kKeyDelimiter:
            if (value.text.isEmpty()) throw xDataSQLError(0x22023, "an empty separator or delimiter");
            break;
        case kACL:
            // Setting the ACL needs a client handler with a server behind it, so in local mode the
            // assignment is refused. Reading it there gives an empty text instead.
            if (!HostClient() || !HostClient()->get_Server()) throw xConnectionError(0x82519, String("ADMIN"));
            break;
        default: break;
    }
}

// Relies on CheckValue having accepted the value: the narrowing casts and the format lookup below
// are not tested again.
void DatabasePropertyScope::Apply(int code, PropertyValue const& value, SqlEnvironment& env) {
    Database_imp& db = *mDatabase;
    // Both are worked out for every code but mean something only where SetForm asks for a truth
    // value or an integer. Text properties do not use them.
    bool const on = value.number != 0;
    auto const number = static_cast<std::uint32_t>(value.number);
    switch (code) {
        case kEnableQueryPool:
        case kQueryPoolMaxSize: {
            I_SqlDatabaseEx* sql = SqlFaceOf(env, mDatabase);
            // The pool belongs to the SQL database, not to the kernel one. When the statement does
            // not run in this database there is nothing to set, and the statement fails instead of
            // passing without effect.
            if (!sql) throw xFeatureError(0xA000, String("the query pool of a database the statement does not run in"));
            if (code == kEnableQueryPool)
                sql->put_PlansPoolEnabled(on);
            else
                sql->get_PlansPool().put_SQLPoolSize(number);
            break;
        }
        case kMode: db.put_Mode(static_cast<std::uint16_t>(value.text.parseLLong())); break;
        case kSegmentSize: db.put_SegmentSize(number); break;
        case kDateTimeFormat: db.put_DateFormat(*String2DateFormat(value.text)); break;
        // One code unit is kept: of the text "./" only the "." would be stored. The same holds for
        // the time separator and the key delimiter.
        case kDateSeparator: db.put_DateSep(value.text.isEmpty() ? 0 : value.text.c_str()[0]); break;
        case kTimeSeparator: db.put_TimeSep(value.text.isEmpty() ? 0 : value.text.c_str()[0]); break;
        case kKeyDelimiter: db.put_KeyDelimiter(value.text.isEmpty() ? 0 : value.text.c_str()[0]); break;
        case kCenturyBound: db.put_CenturyBound(static_cast<std::uint16_t>(value.number)); break;
        case kSchemaVersion: db.put_SchemaVersion(static_cast<std::uint16_t>(value.number)); break;
        case kCentury1: db.put_Century1(number); break;
        case kCentury2: db.put_Century2(number); break;
        case kIdentsCaseSensitive: db.put_IdentsCaseSensitive(on); break;
        case kJournaled: db.put_Journaled(on); break;
        case kReadOnlyDb: db.put_IsReadOnly(on); break;
        case kIsMonitored: db.put_IsMonitored(on); break;
        case kReindexMTFlag: db.put_ReindexMTFlag(on); break;
        case kDiagnoseMTFlag: db.put_DiagnoseMTFlag(on); break;
        case kACL:
            // The list is handed to the client handler under the name in the statement, or under
            // the database's own name when none was given. Read asks for it by the same rule.
            if (I_ClientHandler* client = HostClient())
                client->put_DatabaseACL(mName.isEmpty() ? db.get_Name() : mName, value.text);
            break;
        default: break;
    }
}

int DatabasePropertyScope::GetCode(String const& name) const {
    // "DateSep" is a SET spelling only: GET reads a custom property of that name.
    if (name.caseCompare(String("DateSep")) == 0) return kCustomProperty;
    // No name stands in two of these lists, so their order does not affect the result. The short
    // separator spelling has to be dealt with before the loop, because kSettable contains it.
    for (std::span<PropertyName const> names : {std::span<PropertyName const>(kSettable),
                                                std::span<PropertyName const>(kReadOnlyNames),
                                                std::span<PropertyName const>(kGetOnly)})
        if (int const code = FindPropertyCode(name, names); code >= 0) return code;
    return kCustomProperty;
}

PropertyValue DatabasePropertyScope::Read(int code, SqlEnvironment& env) {
    Database_imp& db = *mDatabase;
    // May be null, so the two pool properties test it. The other properties do not depend on it.
    I_SqlDatabaseEx* sql = SqlFaceOf(env, mDatabase);
    switch (code) {
        case kID: return PropertyValue::Text(db.get_ID());
        case kEnableQueryPool: return PropertyValue::Flag(sql && sql->get_PlansPoolEnabled());
        case kQueryPoolMaxSize: return PropertyValue::Integer(sql ? sql->get_PlansPool().get_SQLPoolSize() : 0);
        // Given as text to match SetForm, which takes the mode as text too.
        case kMode: return PropertyValue::Text(String() << static_cast<unsigned int>(db.get_Mode()));
        case kPath: return PropertyValue::Text(GetDatabaseName(smart_ptr<I_Database>(static_cast<I_Database*>(&db))));
        case kSegmentSize: return PropertyValue::Integer(db.get_SegmentSize());
        case kDateTimeFormat: {
            char const* text = DateFormat2String(db.get_DateFormat());
            // A stored format without a name is an error, not an empty value, and it ends a SHOW
            // as well, since AddRows reads through here.
            if (!text)
                throw xDataSQLError(0x22023, String("DateTimeFormat ") << static_cast<int>(db.get_DateFormat()));
            return PropertyValue::Text(String(text));
        }
        case kDateSeparator: return PropertyValue::Text(OneCharacter(db.get_DateSep()));
        case kTimeSeparator: return PropertyValue::Text(OneCharacter(db.get_TimeSep()));
        case kKeyDelimiter: return PropertyValue::Text(OneCharacter(db.get_KeyDelimiter()));
        case kCenturyBound: return PropertyValue::Integer(db.get_CenturyBound());
        case kSchemaVersion: return PropertyValue::Integer(db.get_SchemaVersion());
        case kCentury1: return PropertyValue::Integer(db.get_Century1());
        case kCentury2: return PropertyValue::Integer(db.get_Century2());
        case kStorageType: {
            I_DatabaseStorage* storage = db.get_Storage();
            // A database without a storage object reports the default type.
            return PropertyValue::Text(StorageType2String(storage ? storage->get_StorageType() : kStorage_Default));
        }
        case kSize: return PropertyValue::Unsigned(db.get_Size());
        case kIdentsCaseSensitive: return PropertyValue::Flag(db.get_IdentsCaseSensitive());
        // A database keeps its events in its own "sysevent" table (SHOW
        // EVENTS FROM it lists the same rows).
        case kEventCount: {
            smart_ptr<I_TableEx> events = EventTable::Find(db);
            // A database that has no event table yet counts 0 events.
            return PropertyValue::Unsigned(events ? events->get_RecordCount() : 0);
        }
        case kJournaled: return PropertyValue::Flag(db.get_Journaled());
        case kACL: {
            I_ClientHandler* client = HostClient();
            return PropertyValue::Text(client ? client->get_DatabaseACL(mName.isEmpty() ? db.get_Name() : mName)
                                              : String());
        }
        case kSchemaChangesCounter: return PropertyValue::Unsigned(db.get_SchemaChangesCounter(false));
        case kReadOnlyDb: return PropertyValue::Flag(db.get_IsReadOnly());
        case kIsMonitored: return PropertyValue::Flag(db.get_IsMonitored());
        case kReindexMTFlag: return PropertyValue::Flag(db.get_ReindexMTFlag());
        case kDiagnoseMTFlag: return PropertyValue::Flag(db.get_DiagnoseMTFlag());
        case kTableCount: {
            // Temporary tables are left out, so this differs from the database's own count: 10
            // tables with 2 temporary ones give 8. System tables are included. The subtraction
            // cannot wrap, as the temporary ones are part of the total.
            TableCounts const counts = CountTables(db);
            return PropertyValue::Integer(counts.all - counts.temporary);
        }
        // This count, the one above and the one below each walk all the tables again, so a SHOW
        // makes three walks.
        case kTmpTableCount: return PropertyValue::Integer(CountTables(db).temporary);
        case kUserTableCount: return PropertyValue::Integer(CountTables(db).user);
        case kIndexCount: return PropertyValue::Integer(db.get_IndexCount());
        case kLinkCount: return PropertyValue::Integer(db.get_LinkCount());
        case kKeyValueCount: return PropertyValue::Integer(db.get_KeyValueCount());
        case kViewCount: return PropertyValue::Integer(db.get_ViewCount());
        case kTriggerCount: return PropertyValue::Integer(db.get_TriggerCount());
        case kTypeCount: return PropertyValue::Integer(db.get_TypeCount());
        case kUserTypeCount:
            // What remains after the system's types are taken off: 30 types with 25 of the system
            // give 5.
            return PropertyValue::Integer(static_cast<long long>(db.get_TypeCount()) - db.getSysTypesCount());
        case kProcedureCount: return PropertyValue::Integer(db.get_StoredProcedureCount());
        case kSequenceCount: return PropertyValue::Integer(db.get_SequenceCount());
        // Counts the custom properties kept with the database, not the built-in names listed in
        // this file.
        case kPropertyCount: return PropertyValue::Integer(CustomCount(get_Storable()));
        default: return PropertyValue();
    }
}

// The values come from Read, so SHOW and GET agree on each of them. Rows are appended in the order
// of kRows, after whatever the caller already has in the list, and custom properties are not added
// here.
void DatabasePropertyScope::AddRows(PropertyRows& rows, SqlEnvironment& env) {
    for (ShowEntry const& entry : kRows) {
        PropertyRow row;
        row.name = String(entry.name);
        row.value = Read(entry.code, env).AsText();
        row.isReadOnly = entry.readOnly;
        row.isTemporary = entry.temporary;
        rows.push_back(std::move(row));
    }
}

}  // namespace orx::zsql
