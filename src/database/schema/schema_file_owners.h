// The files that a database's schema does not account for. Every embedded
// file of the description, data, BLOB and index volumes belongs to an
// object the schema names: a table (a field's files to one of its fields,
// an index file to an indexed one),
// a link, or a key-value store of the database. A file without an owner is
// data whose schema item was lost; left unchecked such damage opens as a
// smaller or an empty database, and a new object would take its file names.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/strings/string.h"

namespace orx {

class Database_imp;

struct UnownedFile {
    std::uint32_t slot;  // the volume slot (EVolumeSlot)
    std::uint64_t name;  // the file's numeric name
};

// The files of the open database's volumes that no object owns, in volume
// and files-table order.
std::vector<UnownedFile> FindUnownedFiles(Database_imp const& db);

// "Files table of the data volume: file 0x... belongs to no table of the schema."
String DescribeUnownedFile(UnownedFile const& file);

}  // namespace orx
