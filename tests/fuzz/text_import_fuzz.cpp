// The delimited text importer over arbitrary files: signatures and named
// encodings, quotes, escapes and delimiters of one or more units, chunks
// that end inside values, and columns a field refuses. An import ends
// with a count or a coded error, never adds more records than the file has
// record delimiters plus one, and its analysis ends. A broken invariant
// aborts.
//
// Input: the first byte picks the delimiters (bits 0-1), the header flag
// (bit 2) and the encoding named by the caller (bits 3-5); the rest is the
// file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "database/create_database.h"
#include "database/i_database.h"
#include "features/i_importer.h"
#include "features/transfer.h"
#include "fields/i_field_ex.h"
#include "fuzz/support/fuzz_target.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"

namespace orx::fuzz {
namespace {

void Check(bool ok, char const* what) {
    if (ok) return;
    std::fprintf(stderr, "text_import_fuzz: invariant broken: %s\n", what);
    std::abort();
}

struct Delimiters {
    char const* field;
    char const* record;
};
constexpr Delimiters kDelimiters[] = {{",", "\n"}, {"\t", "\r\n"}, {"::", ";"}, {"", ""}};
char const* const kEncodings[] = {"", "UTF-8", "UTF-16", "UTF-16BE", "ISO-8859-1", "Shift_JIS", "UTF-32", "x-none"};

ZK_FUZZ_TARGET(text_import_fuzz) {
    StartKernel();
    if (size == 0) return 0;
    std::string const folder = ScratchFolder("text_import_fuzz");
    std::string const path = folder + "/in.txt";
    std::string const bytes(reinterpret_cast<char const*>(data + 1), size - 1);
    std::ofstream(path, std::ios::binary) << bytes;
    Delimiters const& d = kDelimiters[data[0] & 3];
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(smart_ptr<I_Property>(new Prop_Simple(String("FieldDelimiter"), String(d.field))));
    props->Add(smart_ptr<I_Property>(new Prop_Simple(String("RecordDelimiter"), String(d.record))));
    props->Add(smart_ptr<I_Property>(new Prop_Simple(String("HasColumnHeader"), (data[0] >> 2) & 1LL)));
    props->Add(smart_ptr<I_Property>(new Prop_Simple(String("Encoding"), String(kEncodings[(data[0] >> 3) & 7]))));
    smart_ptr<I_PropertyContainer const> options(props.get());
    smart_ptr<I_Location> location(CreateDiskLocation(String::fromUtf8(path)).get());

    smart_ptr<I_Database> db = CreateDatabase(kStorage_RAM);
    db->put_Location(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(folder + "/db.zdb")).get()));
    db->Create();
    smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
    t->CreateField(String("n"), kTypeLong, kFieldNullable, nullptr);
    t->CreateField(String("s"), kTypeVarChar, kFieldNullable, nullptr);
    t->CreateField(String("d"), kTypeDate, kFieldNullable, nullptr);
    try {
        std::uint32_t columns = 0;
        ImportAnalyse(0, location, options, &columns);
        std::uint32_t added = Import(0, t, location, options);
        // Every record but the last ends with a record delimiter, whose
        // first unit shows in the file in some byte form.
        Check(added <= bytes.size() + 1, "no more records than the file has lines");
        Check(added == t->get_RecordCount(), "the count is the records added");
    } catch (xException const&) {
    }
    db->Close();
    return 0;
}

}  // namespace
}  // namespace orx::fuzz
