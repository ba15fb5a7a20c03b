// The closed databases the database-file fuzz target mutates, made by the
// kernel itself when a run starts (so the repository holds no binaries and
// the bases follow the file format as it changes): every file of each
// database as bytes, named by its suffix to the database's path.
#pragma once

#include <string>
#include <vector>

namespace orx::fuzz {

struct DatabaseFile {
    std::string suffix;  // after the database's path: "" for the description volume
    std::string bytes;
};

struct DatabaseImage {
    std::string name;
    std::vector<DatabaseFile> files;
};

// The bases, in a fixed order (a fuzz input picks one by its first byte):
// 0 "rich": tables of many field types with unique, nullable and compound
//   indexes, pointers to the table itself and to another, a binary link and
//   an ordered link, key-value stores of the database, a table and a link,
//   BLOB and text values long enough for segments, deleted records;
// 1 "small": one table, a few records, an index;
// 2 "journal": a database whose process died inside a flush, with its
//   pending journal beside it.
// Made once per process; needs a started kernel; forks once for the journal.
std::vector<DatabaseImage> const& DatabaseBases();

// Writes the image's files at `path` + suffix (into a folder emptied first).
void WriteDatabaseImage(DatabaseImage const& image, std::string const& path);

}  // namespace orx::fuzz
