/*
 * Builds three databases in a temporary folder with the kernel's own calls and keeps the bytes of
 * their files in memory for the life of the process. DatabaseBases runs a maker and then Read for
 * each one; the maker has to finish first, as Read takes what lies on disk. The journal base comes
 * from child processes that repeat the same changes to a small database under injected faults
 * until one leaves a journal. Record numbers written as constants in the makers rely on the order
 * in which rows are added, so a row added or moved shifts what they point at.
 */
#include "fuzz/support/database_corpus.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "database/create_database.h"
#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_blob.h"
#include "links/i_link2.h"
#include "links/i_link2_with_order.h"
#include "links/binary_link_imp.h"
#include "schema/i_key_value_ex.h"
#include "support/child_process.h"
#include "support/file_system_faults.h"
#include "support/temp_folder.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/field_types.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_string.h"

namespace orx::fuzz {
namespace {

smart_ptr<PropertyContainer> Props(std::vector<std::pair<char const*, long long>> numbers,
                                   std::vector<std::pair<char const*, I_Unknown*>> objects = {}) {
    smart_ptr<PropertyContainer> c = new PropertyContainer;
    for (auto const& [name, n] : numbers) c->Add(new Prop_Simple(String(name), n));
    for (auto const& [name, o] : objects) c->Add(new Prop_Simple(String(name), smart_ptr<I_Unknown>(o)));
    return c;
}

smart_ptr<I_Value> Text(std::string const& text) {
    String s = String::fromUtf8(text);
    // The limit counts converted units, not UTF-8 bytes, and the extra one keeps it above zero for
    // an empty text.
    smart_ptr<I_Value> v(new Value_string(kTypeVarChar, static_cast<std::uint32_t>(s.length()) + 1, nullptr, true));
    v->put_String(s);
    return v;
}

I_KeyValueEx* Ex(I_KeyValue* store) {
    return store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
}

// Flags given by the caller replace the default, so kFieldIndexed alone leaves out kFieldNullable.
// The pointer returned comes from a temporary smart pointer, so something else has to hold the
// field while callers use it.
I_FieldEx* Field(I_TableEx* t, char const* name, std::uint32_t type, std::uint16_t flags = kFieldNullable,
                 smart_ptr<PropertyContainer> props = nullptr) {
    return t->CreateField(String(name), type, flags, smart_ptr<I_PropertyContainer>(props.get())).get();
}

using Row = std::vector<std::pair<char const*, std::string>>;

RecID Add(I_TableEx* t, Row const& row) {
    t->SetBlank(kValueAccessNew);
    for (auto const& [name, text] : row) {
        I_FieldEx* f = t->get_Field(String(name));
        // Localizable fields take the text path even if they also offer the blob interface, so
        // their text is converted from UTF-8 and not written as raw bytes.
        auto* bytes = f->QueryInterface(IID_I_Localizable) ? nullptr
                                                           : static_cast<I_FldBlobEx*>(f->QueryInterface(I_FldBlobEx::kIID));
        // The marker is compared whole, so a row cannot store this very text as a value.
        if (text == "<null>") {
            f->put_IsNull(true, kValueAccessUpdate);
        } else if (bytes) {
            bytes->WriteData(text.data(), static_cast<std::uint32_t>(text.size()));
        } else {
            f->get_Value(kValueAccessUpdate)->put_String(String::fromUtf8(text));
            f->put_IsNull(false, kValueAccessUpdate);
        }
        f->put_IsDirty(true);
    }
    return t->AddRecord();
}

// Sets the place only; the caller then creates the files or opens those already there.
smart_ptr<I_Database> NewDatabase(std::string const& path) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default);
    db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
    return db;
}

void MakeRich(std::string const& path) {
    smart_ptr<I_Database> db = NewDatabase(path);
    db->Create();
    smart_ptr<I_KeyValue> settings = db->CreateKeyValue(String("Settings"), kKeyValueFlag_Compressed);
    Ex(settings.get())->Insert(String("colour"), Text("blue"));
    Ex(settings.get())->Insert(String("long"), Text(std::string(5000, 'k')));
    // Keys here have two parts joined by a dot: 3.x is the number 3 and the text x.
    smart_ptr<I_KeyValue> counts = db->CreateKeyValueWithKey(String("Counts"), String("ULong, VarChar"), 0);
    Ex(counts.get())->Insert(String("3.x"), Text("three"));

    // Both tables are made before any field, since a pointer field of orders needs items as its
    // target.
    smart_ptr<I_TableEx> orders = db->CreateTable(String("Orders"));
    smart_ptr<I_TableEx> items = db->CreateTable(String("Items"));
    Field(items.get(), "flag", kTypeBoolean);
    Field(items.get(), "b", kTypeByte, kFieldIndexed);
    I_FieldEx* code = Field(items.get(), "code", kTypeLong, kFieldIndexed | kFieldUnique);
    Field(items.get(), "ll", kTypeLLong);
    Field(items.get(), "d", kTypeDouble, kFieldNullable | kFieldIndexed);
    // The days come from 10 + i % 18, so they run from 10 to 27: two digits each and valid in
    // December.
    Field(items.get(), "day", kTypeDate, kFieldIndexed);
    Field(items.get(), "stamp", kTypeDateTime);
    I_FieldEx* name = Field(items.get(), "name", kTypeString, kFieldNullable | kFieldIndexed, Props({{"MaxLen", 20}}));
    // The longest label has 24 * 4 = 96 characters, which fits; with more than 25 items the rows
    // would pass this limit.
    Field(items.get(), "label", kTypeVarChar, kFieldNullable | kFieldIndexed, Props({{"MaxLen", 100}}));
    Field(items.get(), "note", kTypeText);
    Field(items.get(), "bytes", kTypeVarBinary, kFieldNullable, Props({{"MaxLen", 16}}));
    Field(items.get(), "blob", kTypeBLOB);
    Field(items.get(), "packed", kTypeBLOB, kFieldNullable | kFieldCompressed);
    // The array only borrows the two fields and must not free them.
    smart_ptr<ArrayOfPtrs<I_FieldEx*>> both(new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems));
    both->AddItem(code);
    both->AddItem(name);
    items->CreateCompoundIndex(String("CodeName"), both, false);
    smart_ptr<I_KeyValue> notes = items->CreateKeyValue(String("Notes"), 0);

    Field(orders.get(), "no", kTypeLong, kFieldIndexed);
    // Targets are 3 + (i * 5) % 6, so order 1 points at item 8. They stay within 3 to 8, clear of
    // the deleted items 2 and 9.
    Field(orders.get(), "item", kTypeObjectPtr, kFieldNullable | kFieldIndexed,
          Props({{"OnDeletion", kOnDelete_SetNull}}, {{"Target", items.get()}}));
    // A parent is i / 2, as order 3 has parent 1, so it is always a record added earlier.
    Field(orders.get(), "parent", kTypeObjectPtr, kFieldNullable | kFieldIndexed,
          Props({{"OnDeletion", kOnDelete_Cascade}}, {{"Target", orders.get()}}));

    for (int i = 1; i <= 24; ++i)
        Add(items.get(), {{"flag", i % 2 ? "true" : "false"},
                          {"b", std::to_string(i % 7)},
                          {"code", std::to_string(100 + i)},
                          {"ll", std::to_string(-10000000000LL * i)},
                          {"d", i % 5 == 0 ? "<null>" : std::to_string(i) + ".25"},
                          {"day", "2026-12-" + std::to_string(10 + i % 18)},
                          {"stamp", "2026-12-01 10:00:0" + std::to_string(i % 10)},
                          {"name", i % 6 == 0 ? "<null>" : "item" + std::to_string(i)},
                          {"label", std::string(i * 4, 'x')},
                          {"note", i % 8 == 0 ? std::string(6000, 'n') : "a note of item " + std::to_string(i)},
                          {"bytes", "xyz"},
                          {"blob", std::string(i % 4 == 0 ? 9000 : 40, static_cast<char>('A' + i % 26))},
                          {"packed", i % 3 == 0 ? "<null>" : std::string(300, static_cast<char>('a' + i % 26))}});
    // Deleted before the orders point at items, so no rule runs.
    for (RecID r : {2u, 9u}) items->DeleteRecord(r);
    // The first part of each key, 7 or 3, is the number of an item that outlives the deletions
    // above.
    Ex(notes.get())->Insert(String("7.first"), Text("seven"));
    Ex(notes.get())->Insert(String("3.first"), Text(std::string(4500, 't')));

    for (int i = 1; i <= 12; ++i)
        Add(orders.get(), {{"no", std::to_string(i)},
                           {"item", i % 4 == 0 ? "<null>" : std::to_string(3 + (i * 5) % 6)},
                           {"parent", i > 2 ? std::to_string(i / 2) : "<null>"}});
    // Parents go no higher than 12 / 2 = 6, so no order has this one as its parent and the cascade
    // takes nothing else with it.
    orders->DeleteRecord(12);

    smart_ptr<PropertyContainer> tagProps =
        Props({{"LeftType", kLinkSide_Many}, {"RightType", kLinkSide_Many}, {"StorageType", kStorage_Default},
               {"OnDeletion", kOnDelete_SetNull}},
              {{"LeftTable", orders.get()}, {"RightTable", items.get()}});
    smart_ptr<I_Link> tags =
        db->CreateLink(String("Tags"), kLink_Binary, smart_ptr<I_PropertyContainer const>(tagProps.get()), false, true);
    // The pairs are an order and an item: order 4 has two items, item 6 has two orders, and none
    // names a deleted record.
    auto* two = static_cast<I_Link2*>(tags->QueryInterface(I_Link2::kIID));
    for (auto [l, r] : {std::pair{2u, 7u}, {4u, 3u}, {4u, 6u}, {5u, 6u}, {11u, 24u}}) two->LinkRecords2(l, r);
    smart_ptr<I_KeyValue> tagNotes = dynamic_cast<Binary_Link_Imp*>(tags.get())->CreateKeyValue(String("TagNotes"), 0);
    // The key names the linked pair of order 4 and item 6, so it depends on that pair staying in
    // the list above.
    Ex(tagNotes.get())->Insert(String("4.6.why"), Text("gift"));

    smart_ptr<PropertyContainer> rankProps =
        Props({{"LeftType", kLinkSide_Many}, {"RightType", kLinkSide_One}, {"StorageType", kStorage_Default},
               {"OnDeletion", kOnDelete_SetNull}},
              {{"LeftTable", items.get()}, {"RightTable", orders.get()}});
    smart_ptr<I_Link> ranks =
        db->CreateLink(String("Ranks"), kLink_Binary2, smart_ptr<I_PropertyContainer const>(rankProps.get()), false, true);
    auto* inOrder = static_cast<I_Link2_WithOrder*>(ranks->QueryInterface(I_Link2_WithOrder::kIID));
    // The numbers are deliberately not ascending, so the order given differs from the order by
    // record number.
    RecID ranked[] = {7, 3, 1};
    inOrder->LinkRecords2(3, smart_ptr<ArraySet>(new ArraySet(ranked, 3)));
    // Read copies the files from disk after this returns, so the database has to be closed by
    // then.
    db->Close();
}

void MakeSmall(std::string const& path) {
    smart_ptr<I_Database> db = NewDatabase(path);
    db->Create();
    smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
    // Values run from 3 to 18 here and WriteMore goes on from 21 to 120, so the unique index meets
    // no repeat.
    Field(t.get(), "n", kTypeLong, kFieldIndexed | kFieldUnique);
    // The longest text WriteMore adds has 40 characters, exactly this limit.
    Field(t.get(), "s", kTypeVarChar, kFieldNullable | kFieldIndexed, Props({{"MaxLen", 40}}));
    for (int i = 1; i <= 6; ++i) Add(t.get(), {{"n", std::to_string(i * 3)}, {"s", i == 4 ? "<null>" : "s" + std::to_string(i)}});
    db->Close();
}

// Changes of a flushed database that the journal must take back.
void WriteMore(I_Database& db) {
    smart_ptr<I_TableEx> t = db.get_Table(String("T"));
    for (int i = 7; i <= 40; ++i) Add(t.get(), {{"n", std::to_string(i * 3)}, {"s", std::string(i, 'j')}});
    // Record 1 has to be current before its value is edited; only s is then marked as changed.
    t->put_RecID(1);
    t->get_Field(String("s"))->get_Value(kValueAccessUpdate)->put_String(String("changed"));
    t->get_Field(String("s"))->put_IsDirty(true);
    t->UpdateRecord(1);
    t->DeleteRecord(2);
    db.Flush();
}

// A process that dies part-way through a flush leaves its journal behind;
// the first changing call that leaves one (counted from the flush's start)
// gives the base.
void MakeJournal(std::string const& path) {
    // The count passes through a file because a child's memory is gone when it ends.
    std::string counts = path + ".counts";
    auto work = [&](FaultPlan const& plan) {
        MakeSmall(path);
        smart_ptr<I_Database> db = NewDatabase(path);
        db->Open();
        // Installed after the database is built and opened, so the plan does not strike those
        // steps.
        InstallFaultInjection(plan);
        WriteMore(*db);
        // The temporary stream is flushed at the end of this statement, before _exit ends the
        // process without running destructors.
        std::ofstream(counts) << GetFaultCallCount();
        ::_exit(0);
    };
    FaultPlan count;
    count.fakeSync = true;
    if (test::RunInChild([&] { work(count); }) != 0) return;
    std::uint64_t total = 0;
    std::ifstream(counts) >> total;
    // Tries one crash point after another from the middle of the counted calls: a total of 40
    // gives 20 up to 39. A total of 0 tries none.
    for (std::uint64_t n = total / 2; n < total; ++n) {
        FaultPlan crash = count;
        crash.failAt = n;
        test::RunInChild([&] { work(crash); });
        // For a missing file file_size returns the largest value, which passes the test for more
        // than 0, so the error code must be checked as well.
        std::error_code ec;
        if (std::filesystem::file_size(path + ".journal", ec) > 0 && !ec) return;
    }
}

// Every file whose name starts with the database's: its volumes and journal.
DatabaseImage Read(std::string const& name, std::string const& path) {
    DatabaseImage image{name, {}};
    std::filesystem::path base(path);
    for (auto const& e : std::filesystem::directory_iterator(base.parent_path())) {
        // Files are matched by prefix in a folder the bases share, so no base's name may begin
        // with another's. For the base journal, the file journal.journal gets the suffix .journal.
        std::string file = e.path().filename().string(), stem = base.filename().string();
        if (!e.is_regular_file() || file.rfind(stem, 0) != 0 || file == stem + ".counts") continue;
        std::ifstream in(e.path(), std::ios::binary);
        image.files.push_back({file.substr(stem.size()), std::string(std::istreambuf_iterator<char>(in), {})});
    }
    // Directory order is unspecified; sorting gives each file a stable index, with the empty
    // suffix first.
    std::sort(image.files.begin(), image.files.end(),
              [](DatabaseFile const& a, DatabaseFile const& b) { return a.suffix < b.suffix; });
    return image;
}

}  // namespace

std::vector<DatabaseImage> const& DatabaseBases() {
    // The folder lives only as long as this initializer, which is enough because the images hold
    // the bytes themselves.
    static std::vector<DatabaseImage> const bases = [] {
        test::TempFolder folder;
        std::vector<DatabaseImage> made;
        std::string rich = (folder.path() / "rich").string(), small = (folder.path() / "small").string(),
                    journal = (folder.path() / "journal").string();
        MakeRich(rich);
        made.push_back(Read("rich", rich));
        MakeSmall(small);
        made.push_back(Read("small", small));
        MakeJournal(journal);
        made.push_back(Read("journal", journal));
        // For writing seeds by hand: which file has which index and size.
        if (std::getenv("ZK_FUZZ_SHOW_BASES"))
            for (std::size_t b = 0; b < made.size(); ++b)
                for (std::size_t f = 0; f < made[b].files.size(); ++f)
                    std::fprintf(stderr, "base %zu %s file %zu \"%s\": %zu bytes\n", b, made[b].name.c_str(), f,
                                 made[b].files[f].suffix.c_str(), made[b].files[f].bytes.size());
        return made;
    }();
    return bases;
}

// Files of the same name are overwritten but others stay, so a journal left from an earlier image
// would lie beside the new database.
void WriteDatabaseImage(DatabaseImage const& image, std::string const& path) {
    for (DatabaseFile const& f : image.files) std::ofstream(path + f.suffix, std::ios::binary) << f.bytes;
}

}  // namespace orx::fuzz
