// What the database asks of the XML dumps above it: a database or one of its
// tables written to an XML file and read back. The features set these hooks
// while the library loads.
#pragma once

#include <cstdint>

#include "database/dump_kinds.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_DatabaseEx;
class I_Location;
class I_TableEx;

using DumpXmlDatabaseFn = void (*)(smart_ptr<I_Location> location, smart_ptr<I_DatabaseEx> database,
                                   EDumpData data, bool formatted, OS_Type os, String const& encoding);
using DumpXmlTableFn = void (*)(smart_ptr<I_Location> location, smart_ptr<I_TableEx> table, EDumpData data,
                                bool formatted, OS_Type os, String const& encoding);
using LoadXmlDatabaseFn = void (*)(smart_ptr<I_Location> dump, smart_ptr<I_DatabaseEx> database,
                                   String const& encoding);
using LoadXmlTableFn = void (*)(smart_ptr<I_Location> dump, smart_ptr<I_TableEx> table, String const& encoding);

extern DumpXmlDatabaseFn pDumpXmlDatabase;
extern DumpXmlTableFn pDumpXmlTable;
extern LoadXmlDatabaseFn pLoadXmlDatabase;
extern LoadXmlTableFn pLoadXmlTable;

}  // namespace orx
