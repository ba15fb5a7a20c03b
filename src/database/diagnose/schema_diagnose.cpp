// Database_imp: the diagnose of the schema as a whole, after the storage's
// and before the tables': every file of the volumes has an owner in the
// schema read at open (a lost item leaves its object's files behind), and
// every item of "sysItem" hangs under a live item (only the database's own
// item, the first, has none) and has a live description. Damage there reads
// as a smaller or an empty schema, which no table's own check can see.
#include "database/database_imp.h"
#include "database/schema/schema_file_owners.h"
#include "fields/i_field_ex.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/bit_set.h"

namespace orx {

namespace {

constexpr RecID kDatabaseItem = 1;

void Report(smart_ptr<I_OStream> const& stream, String const& line) {
    if (!stream) return;
    String text("(!) ");
    text << line << "\n";
    stream->put(text.c_str(), static_cast<int>(text.length()));
}

// The live records of a table, or an empty set.
smart_ptr<BitSet> LiveRecords(I_TableEx& table) {
    smart_ptr<BitSet> all = table.SelectAllRecords();
    return all ? all : smart_ptr<BitSet>(new BitSet(0));
}

}  // namespace

bool Database_imp::DiagnoseSchema_(smart_ptr<I_OStream> const& stream) {
    bool ok = true;
    for (UnownedFile const& f : FindUnownedFiles(*this)) {
        ok = false;
        if (!stream) return false;
        Report(stream, DescribeUnownedFile(f));
    }
    smart_ptr<I_TableEx> descriptions = get_SysTable(1), items = get_SysTable(2);
    if (!descriptions || !items) return ok;
    I_FieldEx* kindPtr = items->get_Field(String("ItemDescrPtr"));
    I_FieldEx* parentPtr = items->get_Field(String("ParentPtr"));
    if (!kindPtr || !parentPtr) return ok;
    smart_ptr<BitSet> liveItems = LiveRecords(*items), liveDescriptions = LiveRecords(*descriptions);
    smart_ptr<I_Value> kind = kindPtr->get_Value()->Clone(false), parent = parentPtr->get_Value()->Clone(false);
    bool bad = false;
    liveItems->ForEach([&](RecID id) {
        if (bad && !stream) return;
        kindPtr->ReadValue(id, kind.get());
        parentPtr->ReadValue(id, parent.get());
        RecID k = kind->get_ULong(), p = parent->get_ULong();
        bool parentOk = id == kDatabaseItem ? p == 0 : p != 0 && p != id && liveItems->Contains(p);
        bool kindOk = k != 0 && liveDescriptions->Contains(k);
        if (parentOk && kindOk) return;
        bad = true;
        String line("Schema item ");
        line << id;
        if (!parentOk) line << " hangs under item " << p << ", which is not an item of the schema.";
        if (!kindOk) line << (parentOk ? "" : " It") << " has description " << k << ", which is not a description of the schema.";
        Report(stream, line);
    });
    return ok && !bad;
}

}  // namespace orx
