// Facts about a database file read without opening the database (its
// format version, schema version, storage mode and whether its structure
// is encrypted), and the databases the process has registered.
#pragma once

#include <cstdint>

#include "database/i_database.h"
#include "zshared/streams/i_location.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class DatabaseHeader;

// The format version this engine writes (0x280).
std::uint16_t GetCurrentVersion();
// The format version of the description volume at the location. Files of
// the old formats (before the header record) answer their version and
// leave `header` as it was; others fill it.
std::uint16_t Read_DB_CustomHeader(smart_ptr<I_Location> location, DatabaseHeader* header);
// xOSFileError 0x59509 when the file is no database file.
std::uint16_t GetDatabaseVersion(smart_ptr<I_Location> location);
// These three need the header record: files of old formats give
// xDBError 0x51502 with their version and the current one.
std::uint16_t GetSchemaVersion(smart_ptr<I_Location> location);
std::uint16_t GetDatabaseMode(smart_ptr<I_Location> location);
bool GetIsStructureEncrypted(smart_ptr<I_Location> location);

// The registered database at that 1-based position, or of that name; null
// when there is none.
smart_ptr<I_Database> get_Database(std::uint32_t id);
smart_ptr<I_Database> get_Database(String const& name);
// The name of the database's location; empty without one.
String GetDatabaseName(smart_ptr<I_Database> database);
// Report projects belong to a product this system does not have: no
// database or file is one.
bool get_IsProject(smart_ptr<I_Database> database);
bool get_IsProject(String const& text);

}  // namespace orx
