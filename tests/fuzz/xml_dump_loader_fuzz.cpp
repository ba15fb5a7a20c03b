// The XML dump loader over arbitrary files: the signature and the named
// encodings, Expat's parse in chunks, the handler stack, and the readers of
// a table's description and records and of a database's description, data,
// links and references. A load ends or gives a coded error; the database it
// loaded into closes and opens again.
//
// Input: bit 0 of the first byte loads the file as one table's dump into
// an empty table, otherwise as a whole database's dump into a new database;
// its upper bits pick the encoding the caller names. The rest is the file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/support/fuzz_target.h"
#include "kernel/errors/exceptions.h"
#include "sql/i_sql_database.h"
#include "sql/sql_database.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/disk_location.h"

namespace orx::fuzz {
namespace {

char const* const kEncodings[] = {"", "UTF-8", "utf-16le", "UTF-16", "ISO-8859-1", "UTF-16BE", "x-none", "us-ascii"};

smart_ptr<I_Location> At(std::string const& path) {
    return smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(path)).get());
}

ZK_FUZZ_TARGET(xml_dump_loader_fuzz) {
    StartKernel();
    if (size == 0) return 0;
    std::string const folder = ScratchFolder("xml_dump_loader_fuzz");
    std::string const path = folder + "/dump.xml";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char const*>(data + 1),
                                                static_cast<std::streamsize>(size - 1));
    char const* encoding = kEncodings[(data[0] >> 1) % std::size(kEncodings)];
    smart_ptr<zsql::I_SqlDatabase> db = zsql::CreateSqlDatabase(kStorage_Default, false);
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    try {
        if (data[0] & 1) {
            base->put_Location(At(folder + "/db.zdb"));
            base->Create();
            smart_ptr<I_TableEx> t = base->CreateTable(String("T"));
            base->LoadDumpTable(t, At(path), kDumpKindXml, encoding);
        } else {
            base->LoadDump(At(path), At(folder + "/db.zdb"), kDumpKindXml, encoding);
        }
    } catch (xException const&) {
    }
    // What was made survives a close and an open.
    if (base->get_IsOpen()) {
        base->Close();
        base->Open();
        base->Close();
    }
    return 0;
}

}  // namespace
}  // namespace orx::fuzz
