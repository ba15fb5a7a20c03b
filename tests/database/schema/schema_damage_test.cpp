// Damage to the description volume (the system tables, the volume's files
// table) must never read as a sound database with less in it: 4 KiB of
// zeros over each page, and an all-ones word at many seeded places, either
// fail the open with a coded error, or leave a database whose diagnose
// fails, or one that holds exactly what was written.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "database/database_fixture.h"
#include "database/i_database_ex.h"
#include "database/schema/schema_file_owners.h"
#include "links/binary_link_imp.h"
#include "links/i_link.h"
#include "links/i_link2.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_key_value_iterator.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_string.h"

namespace orx::test {
namespace {

#ifdef ZK_SANITIZED
// Each round rewrites the saved files, then opens, diagnoses and reads the database. The
// generator's seed is fixed, so for a volume of equal size the 40 places here are the first 40 of
// the 100.
constexpr int kWordSeeds = 40;
#else
constexpr int kWordSeeds = 100;
#endif

// The value's second constructor argument is one more than the decoded string's length, not its
// UTF-8 byte count: "blue" gives 5.
smart_ptr<I_Value> Text(std::string const& text) {
    String s = String::fromUtf8(text);
    smart_ptr<I_Value> v(new Value_string(kTypeVarChar, static_cast<std::uint32_t>(s.length()) + 1, nullptr, true));
    v->put_String(s);
    return v;
}

// A null store gives null back, but the callers here dereference the result at once, so they need
// a real store.
I_KeyValueEx* Ex(I_KeyValue* store) {
    return store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
}

// MakeOriginal has to run first: it fills files and original, which WriteFiles and
// ExpectNoSilentLoss then use for each damaged copy.
class SchemaDamage : public DatabaseTest {
protected:
    void MakeOriginal() {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_KeyValue> kv = db->CreateKeyValue(String("Settings"), 0);
        Ex(kv.get())->Insert(String("colour"), Text("blue"));
        smart_ptr<I_TableEx> people = db->CreateTable(String("People"));
        smart_ptr<I_TableEx> pets = db->CreateTable(String("Pets"));
        AddField(people.get(), "id", kTypeLong, kFieldIndexed | kFieldUnique);
        AddField(people.get(), "name", kTypeVarChar, kFieldNullable | kFieldIndexed);
        AddField(pets.get(), "name", kTypeString, kFieldNullable);
        // The pointer field learns which table it refers to through this property, so People must
        // exist before the field is created.
        smart_ptr<PropertyContainer> ptr = new PropertyContainer;
        ptr->Add(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(people.get())));
        pets->CreateField(String("owner"), kTypeObjectPtr, kFieldNullable | kFieldIndexed,
                          smart_ptr<I_PropertyContainer>(ptr.get()));
        for (int i = 1; i <= 12; ++i) {
            people->SetBlank(kValueAccessNew);
            Put(people.get(), "id", std::to_string(i));
            Put(people.get(), "name", "person " + std::to_string(i));
            people->AddRecord();
        }
        for (int i = 1; i <= 12; ++i) {
            pets->SetBlank(kValueAccessNew);
            Put(pets.get(), "name", "pet " + std::to_string(i));
            // The owner is shifted by one and wraps: pet 1 gets person 2, pet 11 gets person 12,
            // pet 12 gets person 1. A row read from the wrong place therefore shows up in the
            // text.
            Put(pets.get(), "owner", std::to_string(1 + i % 12));
            pets->AddRecord();
        }
        smart_ptr<PropertyContainer> props = new PropertyContainer;
        for (auto [name, n] : {std::pair{"LeftType", 0}, {"RightType", 0}, {"StorageType", 0}, {"OnDeletion", 1}})
            props->Add(new Prop_Simple(String(name), static_cast<long long>(n)));
        props->Add(new Prop_Simple(String("LeftTable"), smart_ptr<I_Unknown>(people.get())));
        props->Add(new Prop_Simple(String("RightTable"), smart_ptr<I_Unknown>(pets.get())));
        smart_ptr<I_Link> friends =
            db->CreateLink(String("Friends"), kLink_Binary, smart_ptr<I_PropertyContainer const>(props.get()), false, true);
        auto* two = static_cast<I_Link2*>(friends->QueryInterface(I_Link2::kIID));
        // Pairs 1 with 12, 2 with 11, up to 6 with 7, so no record number occurs twice.
        for (RecID r = 1; r <= 6; ++r) two->LinkRecords2(r, 13 - r);
        // The text is taken while the database is open, the bytes below after Close, when the
        // volumes are written out.
        original = Contents(*db);
        db->Close();
        for (auto const& e : std::filesystem::directory_iterator(folder.path())) {
            std::ifstream in(e.path(), std::ios::binary);
            files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }

    // Everything a host reads back: tables, fields, values, links, stores.
    static std::string Contents(I_Database& db) {
        std::string out;
        for (std::uint32_t i = 1; i <= db.get_TableCount(); ++i) {
            smart_ptr<I_TableEx> t = db.get_TableEx(i);
            // One that fails its first read has left the list.
            if (!t) continue;
            out += "table " + t->get_Name().toUtf8() + ":";
            for (std::uint16_t f = 1; f <= t->get_FieldCount(); ++f) out += " " + t->get_FieldEx(f)->get_Name().toUtf8();
            out += "\n";
            // Record numbers that put_RecID rejects are skipped, so gaps leave no line. Record 1
            // of People reads "  1 1 person 1": record number, id, name.
            for (RecID r = 1; r <= t->get_PhysicalRecordCount(); ++r) {
                if (!t->put_RecID(r)) continue;
                out += "  " + std::to_string(r);
                for (std::uint16_t f = 1; f <= t->get_FieldCount(); ++f) {
                    I_FieldEx* field = t->get_FieldEx(f);
                    out += " " + (field->get_IsNull() ? std::string("<null>") : field->get_Value()->get_String().toUtf8());
                }
                out += "\n";
            }
        }
        for (std::uint32_t i = 1; i <= db.get_LinkCount(); ++i) {
            smart_ptr<I_Link> l = db.get_Link(i);
            // A link adds its name and count, not the pairs it joins.
            out += "link " + l->get_LinkName().toUtf8() + " " + std::to_string(l->get_Count()) + "\n";
        }
        for (std::uint32_t i = 1; i <= db.get_KeyValueCount(); ++i) {
            I_KeyValueEx* kv = Ex(db.get_KeyValue(i).get());
            out += "store " + kv->get_Name().toUtf8() + ":";
            smart_ptr<I_KeyValueIterator> it = kv->MakeNewIterator();
            I_Value* key = nullptr;
            I_Value* value = nullptr;
            for (bool more = it->First(key, value); more; more = it->Next(key, value))
                out += " " + kv->KeyToString(smart_ptr<I_Value const>(key)).toUtf8() + "=" +
                       (value ? value->get_String().toUtf8() : "?");
            out += "\n";
        }
        return out;
    }

    // All saved files are written back, not just the damaged one, because the previous round's
    // open may have changed any of them. Each temporary stream closes at the end of its statement,
    // before the next open, and streaming a std::string keeps its zero bytes.
    void WriteFiles(std::string const& description) {
        for (auto const& [name, bytes] : files)
            std::ofstream(folder.path() / name, std::ios::binary | std::ios::trunc) << (name == "db" ? description : bytes);
    }

    // The damaged files' open: a coded error, a failing diagnose, or the original contents.
    void ExpectNoSilentLoss(std::string const& what) {
        smart_ptr<I_Database> db = NewDatabase();
        try {
            db->Open();
        } catch (xException const&) {
            // Just xException counts as a refusal; any other exception escapes and fails the test.
            ++refused;
            return;
        }
        bool sound = false;
        std::string seen;
        try {
            sound = db->Diagnose(smart_ptr<I_OStream>(), kVerbose_None);
            seen = Contents(*db);
        } catch (xException const&) {
            // Diagnose may already have returned true when reading the contents throws, so the
            // verdict has to be reset here.
            sound = false;
        }
        // The verdict is settled by now, so an error while closing a damaged database does not
        // change it.
        try {
            db->Close();
        } catch (xException const&) {
        }
        if (!sound) {
            ++diagnosed;
            return;
        }
        EXPECT_EQ(seen, original) << what << ": opened as sound with other contents";
    }

    std::map<std::string, std::string> files;
    std::string original;
    // Rounds that open as sound with the original contents are counted in neither.
    int refused = 0, diagnosed = 0;
};

TEST_F(SchemaDamage, AZeroedPageOfTheDescriptionVolumeIsNeverASmallerSoundDatabase) {
    MakeOriginal();
    std::string const& description = files.at("db");
    for (std::size_t at = 0; at < description.size(); at += 4096) {
        std::string damaged = description;
        // The last page may be short: with 10000 bytes the pages start at 0, 4096 and 8192, and
        // the last fill covers 1808 bytes. The file's size stays the same.
        std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(at), std::min<std::size_t>(4096, damaged.size() - at), '\0');
        WriteFiles(damaged);
        ExpectNoSilentLoss("page at " + std::to_string(at));
    }
    // Without this check the test would also pass if no zeroed page had any effect, for instance
    // if the damage never reached the file being opened.
    EXPECT_GT(refused + diagnosed, 0);
}

TEST_F(SchemaDamage, AnAllOnesWordInTheDescriptionVolumeIsNeverASmallerSoundDatabase) {
    MakeOriginal();
    std::string const& description = files.at("db");
    std::mt19937 rng(7);
    for (int seed = 1; seed <= kWordSeeds; ++seed) {
        // Picks a word index, then scales it to bytes, so the four bytes lie aligned and inside
        // the file: 8192 bytes give offsets 0 to 8188. Places may repeat between rounds.
        std::size_t at = (rng() % (description.size() / 4)) * 4;
        std::string damaged = description;
        damaged.replace(at, 4, "\xFF\xFF\xFF\xFF");
        WriteFiles(damaged);
        ExpectNoSilentLoss("word at " + std::to_string(at));
    }
}

// The files of a store go with it, whoever owns it: a dropped store of a
// table, and the stores of a dropped link, leave nothing in the volumes.
TEST_F(SchemaDamage, DroppedStoresOfTablesAndLinksLeaveNoFilesBehind) {
    MakeOriginal();
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    smart_ptr<I_TableEx> people = db->get_Table(String("People"));
    smart_ptr<I_KeyValue> notes = people->CreateKeyValue(String("Notes"), 0);
    Ex(notes.get())->Insert(String("1.a"), Text("x"));
    smart_ptr<I_Link> friends = db->get_Link(String("Friends"));
    // The cast reaches CreateKeyValue on the implementation class; the store then belongs to the
    // link.
    smart_ptr<I_KeyValue> why = dynamic_cast<Binary_Link_Imp*>(friends.get())->CreateKeyValue(String("Why"), 0);
    Ex(why.get())->Insert(String("1.12.why"), Text("y"));
    db->Flush();
    people->DropKeyValue(notes.get());
    // The link's store is not dropped by name: it has to go with the link, unlike the table's
    // store above.
    db->DropLink(friends);
    db->Close();
    db->Open();
    // Searched after a close and reopen, so the result reflects what the volumes hold; each
    // leftover file is reported as its own failure.
    for (UnownedFile const& f : FindUnownedFiles(Imp(db))) ADD_FAILURE() << DescribeUnownedFile(f).toUtf8();
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    db->Close();
}

}  // namespace
}  // namespace orx::test
