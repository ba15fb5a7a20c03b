// The dump operations of the kernel database. Its own kind is the XML dump,
// written and read by the features through the hooks of xml_dump_hooks.h;
// the SQL database adds the SQL dump. Another kind is refused with a coded
// error before a file is touched.
#include <string>

#include "database/database_imp.h"
#include "database/xml_dump_hooks.h"
#include "kernel/errors/exceptions.h"

namespace orx {

DumpXmlDatabaseFn pDumpXmlDatabase = nullptr;
DumpXmlTableFn pDumpXmlTable = nullptr;
LoadXmlDatabaseFn pLoadXmlDatabase = nullptr;
LoadXmlTableFn pLoadXmlTable = nullptr;

namespace {

// An SQL dump belongs to the SQL database; any kind but the two is unknown.
void CheckDumpKind(std::uint8_t kind) {
    if (kind == kDumpKindXml) return;
    if (kind == kDumpKindSql) throw xFeatureError(0xA000, "SQL dump");
    throw xFeatureError(0xA502, std::to_string(kind).c_str());
}

template <class Fn>
Fn XmlHook(Fn fn) {
    if (!fn) throw xFeatureError(0xA000, "XML dump");
    return fn;
}

String EncodingName(char const* encoding) { return encoding ? String(encoding) : String(); }

// Session triggers off for a load, on again however it ends.
struct StTriggersOff {
    explicit StTriggersOff(I_Database& d) : db(d) { db.put_CurrentSession_TriggersEnabled(false); }
    ~StTriggersOff() {
        try {
            db.put_CurrentSession_TriggersEnabled(true);
        } catch (...) {
        }
    }
    I_Database& db;
};

}  // namespace

void Database_imp::Dump(smart_ptr<I_Location> location, std::uint8_t kind, EDumpData data, bool formatted,
                        OS_Type os, char const* encoding) {
    CheckDumpKind(kind);
    XmlHook(pDumpXmlDatabase)(std::move(location), smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(this)), data,
                              formatted, os, EncodingName(encoding));
}

void Database_imp::DumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> location, std::uint8_t kind,
                             EDumpData data, bool formatted, OS_Type os, char const* encoding) {
    CheckDumpKind(kind);
    if (!table) throw xInternalError(0x99513, "DumpTable");
    XmlHook(pDumpXmlTable)(std::move(location), std::move(table), data, formatted, os, EncodingName(encoding));
}

void Database_imp::LoadDump(smart_ptr<I_Location> dump, smart_ptr<I_Location> databaseLocation, std::uint8_t kind,
                            char const* encoding) {
    CheckDumpKind(kind);
    LoadXmlDatabaseFn load = XmlHook(pLoadXmlDatabase);
    StTriggersOff off(*this);
    if (!get_Location() && databaseLocation) put_Location(databaseLocation);
    load(std::move(dump), smart_ptr<I_DatabaseEx>(static_cast<I_DatabaseEx*>(this)), EncodingName(encoding));
    if (get_IsOpen()) Flush();
}

void Database_imp::LoadDumpTable(smart_ptr<I_TableEx> table, smart_ptr<I_Location> dump, std::uint8_t kind,
                                 char const* encoding) {
    CheckDumpKind(kind);
    if (!table) throw xInternalError(0x99513, "LoadDumpTable");
    LoadXmlTableFn load = XmlHook(pLoadXmlTable);
    StTriggersOff off(*this);
    load(std::move(dump), std::move(table), EncodingName(encoding));
    if (get_IsOpen()) Flush();
}

}  // namespace orx
