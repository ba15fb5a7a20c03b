// Everything a change of records may touch in a database, as one text: the
// records of every table with their values, the key-value pairs of the
// tables and links, and the pairs of every link seen from both of its
// tables. Each field index is compared with a scan of its field and each
// link's two views with each other; a disagreement shows in the text.
#pragma once

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "database/database_fixture.h"
#include "indexes/i_index.h"
#include "links/i_link.h"
#include "links/i_link2.h"
#include "schema/i_key_value.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_key_value_iterator.h"
#include "storage/fields/i_fld_storage.h"

namespace orx::test {

// Writes a database as one text, so that states can be compared as strings, and checks redundant
// data on the way. DatabaseState walks the tables and then the links by position from 1, and
// AppendTable and AppendLink write into the one stream it owns. Both end with AppendStores for the
// key-value pairs of their owner. A disagreement raises no error here: it only adds a line, so a
// caller sees it by comparing or reading the text. ValueText keeps a null value and an absent
// value object apart.
inline std::string ValueText(I_Value const* v) {
    if (!v) return "<none>";
    if (v->get_IsNull()) return "<null>";
    return v->get_String().toUtf8();
}

inline void AppendStores(std::ostringstream& out, std::string const& owner, std::uint32_t count,
                         std::function<I_KeyValue*(std::uint32_t)> const& store) {
    for (std::uint32_t i = 1; i <= count; ++i) {
        auto* kv = static_cast<I_KeyValueEx*>(store(i)->QueryInterface(I_KeyValueEx::kIID));
        // A store that does not offer I_KeyValueEx leaves no line at all.
        if (!kv) continue;
        out << owner << " store " << store(i)->get_Name().toUtf8() << ":";
        smart_ptr<I_KeyValueIterator> it = kv->MakeNewIterator();
        I_Value* key = nullptr;
        I_Value* value = nullptr;
        // A store with no iterator or no pairs still gets its line, with the name and nothing
        // after the colon.
        for (bool more = it && it->First(key, value); more; more = it->Next(key, value))
            out << " " << kv->KeyToString(smart_ptr<I_Value const>(key)).toUtf8() << "=" << ValueText(value);
        out << "\n";
    }
}

inline void AppendTable(std::ostringstream& out, I_TableEx& t) {
    std::string name = t.get_Name().toUtf8();
    smart_ptr<BitSet> all = t.SelectAllRecords();
    RecID count = t.get_RecordCount();
    out << name << " (" << count << ")\n";
    if (all)
        all->ForEach([&](RecID r) {
            out << "  " << r << ":";
            for (std::uint16_t i = 1; i <= t.get_FieldCount(); ++i) {
                I_FieldEx* f = t.get_FieldEx(i);
                // Records are read into a clone, not into the value object the field itself hands
                // out.
                smart_ptr<I_Value> v = f->get_Value()->Clone(false);
                f->ReadValue(r, v.get());
                out << " " << ValueText(v.get());
            }
            out << "\n";
        });
    // Each field index holds every record under its stored value, and no more.
    for (std::uint16_t i = 1; i <= t.get_FieldCount(); ++i) {
        I_FieldEx* f = t.get_FieldEx(i);
        smart_ptr<I_FldStorage> s = f->get_Storage();
        smart_ptr<I_Index> index = s && f->get_Indexed() ? s->get_IndexFile(true) : nullptr;
        // Fields with no storage, no index flag or no index file have nothing to compare and are
        // skipped.
        if (!index) continue;
        // The count is held against all records, those with a null value included, so an index is
        // expected to have an entry for nulls too.
        if (index->get_RecordCount() != count)
            out << "  index of " << f->get_Name().toUtf8() << " holds " << index->get_RecordCount() << "\n";
        if (all)
            all->ForEach([&](RecID r) {
                smart_ptr<I_Value> v = f->get_Value()->Clone(false);
                f->ReadValue(r, v.get());
                // Nulls are not looked up; a missing entry for one shows only in the count above.
                if (v->get_IsNull()) return;
                // The search is told to use the index, since a scan would find the record whatever
                // the index holds.
                smart_ptr<BitSet> found = f->FindValue(smart_ptr<I_Value const>(v.get()), nullptr, kSearchUseIndex);
                if (!found || !found->Contains(r))
                    out << "  index of " << f->get_Name().toUtf8() << " misses " << r << "\n";
            });
    }
    AppendStores(out, name, t.get_KeyValueCount(), [&](std::uint32_t i) { return t.get_KeyValue(i); });
}

inline void AppendLink(std::ostringstream& out, I_Link& link) {
    std::string name = link.get_LinkName().toUtf8();
    auto* two = static_cast<I_Link2*>(link.QueryInterface(I_Link2::kIID));
    I_TableEx* first = link.get_Table(1);
    I_TableEx* second = link.get_Table(2);
    // A link without I_Link2 or without one of its tables is left out, its name included.
    if (!two || !first || !second) return;
    // Both sets hold pairs as (first, second), so the walk from the second table swaps its finds:
    // link 1-2 enters down from record 1 and up from record 2, both times as {1, 2}. Being sets,
    // they compare equal whatever order the finds come in.
    std::set<std::pair<RecID, RecID>> down, up;
    if (smart_ptr<BitSet> all = first->SelectAllRecords())
        all->ForEach([&](RecID r) {
            if (smart_ptr<ArraySet> found = two->FindLinkedFrom1ToMany(r))
                for (RecID i = 1; i <= found->get_Count(); ++i) down.insert({r, found->get_ItemAt(i)});
        });
    if (smart_ptr<BitSet> all = second->SelectAllRecords())
        all->ForEach([&](RecID r) {
            if (smart_ptr<ArraySet> found = two->FindLinkedFromManyTo1(r))
                for (RecID i = 1; i <= found->get_Count(); ++i) up.insert({found->get_ItemAt(i), r});
        });
    out << "link " << name << ":";
    for (auto [a, b] : down) out << " " << a << "-" << b;
    out << "\n";
    // Only the pairs seen from the first table are printed; one seen from the second table alone
    // shows up just here.
    if (down != up) out << "  link " << name << " disagrees with itself\n";
    AppendStores(out, "link " + name, link.get_KeyValueCount(), [&](std::uint32_t i) { return link.get_KeyValue(i); });
}

inline std::string DatabaseState(I_Database& db) {
    std::ostringstream out;
    for (std::uint32_t i = 1; i <= db.get_TableCount(); ++i)
        if (smart_ptr<I_TableEx> t = db.get_TableEx(i)) AppendTable(out, *t);
    for (std::uint32_t i = 1; i <= db.get_LinkCount(); ++i)
        if (smart_ptr<I_Link> link = db.get_Link(i)) AppendLink(out, *link);
    return out.str();
}

}  // namespace orx::test
