// Tables read at their first use: an open reads each stored table's own
// item, and its fields, constraints and files when the table is first asked
// for. Each case makes the same database twice, opens one copy so and the
// other with every table read at open, makes the same first use of it,
// closes and reopens both, and expects the same answers and the same
// structure and data on both sides; seeds vary the data and which table a
// case touches first.
#include <atomic>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "database/database_fixture.h"
#include "links/i_link.h"
#include "storage/tables/table_storage_separate.h"
#include "zshared/containers/array_set.h"

namespace orx::test {
namespace {

constexpr int kTables = 12;

std::string TableName(int t) { return "t" + std::to_string(t); }

// Every table with its ID, fields (ID, type, flags) and records.
std::string Listing(I_Database& db) {
    std::ostringstream out;
    for (std::uint32_t i = 1; i <= db.get_TableCount(); ++i) {
        smart_ptr<I_TableEx> t = db.get_TableEx(i);
        if (!t) {
            out << "<no table " << i << ">\n";
            continue;
        }
        out << t->get_Name().toUtf8() << " #" << t->get_ID() << " records " << t->get_RecordCount() << "\n";
        for (std::uint16_t f = 1; f <= t->get_FieldCount(); ++f) {
            I_FieldEx* field = t->get_FieldEx(f);
            out << "  " << field->get_Name().toUtf8() << " #" << field->get_ID() << " type " << field->get_Type()
                << (field->get_Indexed() ? " indexed" : "") << (field->get_Unique() ? " unique" : "") << "\n";
        }
        for (RecID r = 1; r <= t->get_PhysicalRecordCount(); ++r) {
            if (!t->put_RecID(r)) continue;
            out << "  " << r << ":";
            for (std::uint16_t f = 1; f <= t->get_FieldCount(); ++f) {
                I_FieldEx* field = t->get_FieldEx(f);
                out << " " << (field->get_IsNull() ? std::string("<null>") : field->get_Value()->get_String().toUtf8());
            }
            out << "\n";
        }
    }
    return out.str();
}

std::string CodeOf(std::function<void()> const& run) {
    try {
        run();
        return "ok";
    } catch (xException const& e) {
        return "error " + std::to_string(e.get_ErrorCode());
    }
}

struct FirstUse {
    char const* name;
    // What the use answers, as text; `pick` is a seeded table number.
    std::function<std::string(I_Database& db, int pick)> run;
};

class DeferredTables : public DatabaseTest, public ::testing::WithParamInterface<unsigned> {
protected:
    // Tables t1..t12 of a Long (indexed, unique in t1), a VarChar (indexed
    // in even tables) and a Double; t1 and t2 joined by a binary link "L12"
    // with pairs; records from the seed.
    void Make(char const* name, unsigned seed) {
        std::mt19937 random(seed);
        smart_ptr<I_Database> db = NewDatabase(name);
        db->Create();
        for (int t = 1; t <= kTables; ++t) {
            smart_ptr<I_TableEx> table = db->CreateTable(String(TableName(t).c_str()));
            AddField(table.get(), "n", kTypeLong, (t == 1 ? kFieldUnique : 0) | kFieldIndexed | kFieldNullable);
            smart_ptr<PropertyContainer> length = new PropertyContainer;
            length->Add(new Prop_Simple(String("MaxLength"), 24LL));
            AddField(table.get(), "s", kTypeVarChar, (t % 2 ? 0 : kFieldIndexed) | kFieldNullable, length);
            AddField(table.get(), "d", kTypeDouble, kFieldNullable);
            int records = static_cast<int>(random() % 5) + (t == 1 ? 3 : 0);
            for (int r = 1; r <= records; ++r) {
                Put(table.get(), "n", std::to_string(t == 1 ? r : static_cast<int>(random() % 7)));
                Put(table.get(), "s", random() % 4 ? "s" + std::to_string(random() % 100) : "<null>");
                Put(table.get(), "d", std::to_string(static_cast<int>(random() % 50)) + ".5");
                table->AddRecord();
            }
        }
        smart_ptr<I_Link> link = db->CreateLink(String("L12"), kLink_Binary,
                                                BinaryLink(db->get_Table(String("t1")).get(),
                                                           db->get_Table(String("t2")).get()),
                                                false, true);
        smart_ptr<I_TableEx> t2 = db->get_Table(String("t2"));
        for (RecID r = 1; r <= t2->get_RecordCount() && r <= 3; ++r) {
            RecID pair[2] = {r, r};
            link->LinkRecords(pair);
        }
        db->Close();
    }

    smart_ptr<I_Database> Open(char const* name, bool deferred) {
        smart_ptr<I_Database> db = NewDatabase(name);
        Imp(db).put_DefersTableReads(deferred);
        db->Open();
        return db;
    }

    static std::vector<FirstUse> Uses() {
        return {
            {"nothing: close and open",
             [](I_Database&, int) { return std::string(); }},
            {"name lookup",
             [](I_Database& db, int pick) {
                 smart_ptr<I_TableEx> t = db.get_Table(String(TableName(pick).c_str()));
                 std::string out = t ? std::to_string(t->get_FieldCount()) + " fields " + std::to_string(t->get_RecordCount())
                                     : "none";
                 smart_ptr<I_TableEx> missing = db.get_Table(String("no_such"));
                 return out + (missing ? " found" : " missing");
             }},
            {"by position",
             [](I_Database& db, int pick) {
                 smart_ptr<I_TableEx> t = db.get_TableEx(static_cast<std::uint32_t>(pick));
                 return t ? t->get_Name().toUtf8() + " " + std::to_string(t->get_FieldCount()) : std::string("none");
             }},
            {"by ID",
             [](I_Database& db, int pick) {
                 smart_ptr<I_TableEx> t = db.GetTableByID(pick + 2);
                 return t ? t->get_Name().toUtf8() + " " + std::to_string(t->get_FieldCount()) : std::string("none");
             }},
            {"field search",
             [](I_Database& db, int pick) {
                 smart_ptr<I_TableEx> t = db.get_Table(String(TableName(pick).c_str()));
                 I_FieldEx* n = t->get_Field(String("n"));
                 smart_ptr<I_Value> key = n->get_Value()->Clone(false);
                 key->put_Long(3);
                 smart_ptr<ArraySet> found = n->FindValueAsArraySet(smart_ptr<I_Value const>(key.get()), nullptr, 0xFFFFFFFF);
                 return std::to_string(found ? found->get_Count() : 0);
             }},
            {"add a record",
             [](I_Database& db, int pick) {
                 smart_ptr<I_TableEx> t = db.get_Table(String(TableName(pick).c_str()));
                 Put(t.get(), "n", "77");
                 Put(t.get(), "s", "added");
                 return std::to_string(t->AddRecord());
             }},
            {"add a field",
             [](I_Database& db, int pick) {
                 smart_ptr<I_TableEx> t = db.get_Table(String(TableName(pick).c_str()));
                 return CodeOf([&] { AddField(t.get(), "extra", kTypeLong, kFieldIndexed | kFieldNullable); });
             }},
            {"drop",
             [](I_Database& db, int pick) {
                 return CodeOf([&] { db.DropTable(db.get_Table(String(TableName(pick).c_str()))); });
             }},
            {"rename",
             [](I_Database& db, int pick) {
                 smart_ptr<I_TableEx> t = db.get_Table(String(TableName(pick).c_str()));
                 std::string code = CodeOf([&] { t->put_Name(String("renamed")); });
                 smart_ptr<I_TableEx> again = db.get_Table(String("renamed"));
                 return code + (again ? " " + std::to_string(again->get_FieldCount()) : std::string(" gone"));
             }},
            {"a new table under a taken name",
             [](I_Database& db, int pick) {
                 return CodeOf([&] { db.CreateTable(String(TableName(pick).c_str())); });
             }},
            {"link walk",
             [](I_Database& db, int) {
                 smart_ptr<I_Link> link = db.get_Link(String("L12"));
                 if (!link) return std::string("no link");
                 std::string out;
                 for (RecID r = 1; r <= 3; ++r) {
                     smart_ptr<ArraySet> found = link->FindLinked(r, link->get_Table(1), link->get_Table(2), kFromParentToChild);
                     out += std::to_string(found ? found->get_Count() : 0);
                 }
                 return out;
             }},
            {"diagnose",
             [](I_Database& db, int) { return std::string(db.Diagnose(nullptr, kVerbose_None) ? "sound" : "damaged"); }},
            {"case rule switch",
             [](I_Database& db, int) {
                 return CodeOf([&] { dynamic_cast<Database_imp&>(db).put_IdentsCaseSensitive(true); });
             }},
            {"index count",
             [](I_Database& db, int) {
                 return std::to_string(dynamic_cast<Database_imp&>(db).get_IndexCount());
             }},
            {"reindex and compact",
             [](I_Database& db, int) {
                 return CodeOf([&] {
                     dynamic_cast<Database_imp&>(db).Reindex();
                     dynamic_cast<Database_imp&>(db).Compact();
                 });
             }},
        };
    }
};


TEST_P(DeferredTables, EachFirstUseAnswersAsAWholeRead) {
    unsigned seed = GetParam();
    // One database, copied for each use and side.
    std::filesystem::create_directories(folder.path() / "made");
    Make("made/db", seed);
    int round = 0;
    for (FirstUse const& use : Uses()) {
        SCOPED_TRACE(use.name);
        ++round;
        std::string lazy = "lazy" + std::to_string(round) + "/db", whole = "whole" + std::to_string(round) + "/db";
        int pick = 1 + static_cast<int>((seed * 7 + static_cast<unsigned>(round) * 5) % kTables);
        for (std::string const& copy : {lazy, whole})
            std::filesystem::copy(folder.path() / "made", std::filesystem::path(Path(copy.c_str())).parent_path(),
                                  std::filesystem::copy_options::recursive);
        std::string answers[2], listings[2];
        char const* names[2] = {lazy.c_str(), whole.c_str()};
        for (int side = 0; side < 2; ++side) {
            smart_ptr<I_Database> db = Open(names[side], side == 0);
            // Only the link's tables are read at open.
            EXPECT_EQ(Imp(db).get_DeferredTableIDs().size(), side == 0 ? kTables - 2u : 0u);
            answers[side] = use.run(*db, pick);
            db->Close();
            db = Open(names[side], side == 0);
            listings[side] = Listing(*db);
            EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
            db->Close();
        }
        EXPECT_EQ(answers[0], answers[1]);
        EXPECT_EQ(listings[0], listings[1]);
    }
}

// The count is the schema's list, told without reading a table; a table
// whose first read fails (here its delete map's header says more records
// than it has slots) leaves the list then, and the next one takes its
// position: a walk by position meets every readable table once, the last
// position then holds none, and the count afterwards leaves the table out.
TEST_P(DeferredTables, TheCountReadsNoTableAndADamagedOneLeavesAtItsFirstUse) {
    Make("db", GetParam());
    int const damaged = 1 + static_cast<int>(GetParam() % 8) + 2;  // not a link's table
    {
        smart_ptr<I_Database> db = Open("db", true);
        smart_ptr<I_TableEx> victim = db->get_Table(String(TableName(damaged).c_str()));
        auto* storage = dynamic_cast<TableStorage_Separate*>(victim->get_Storage().get());
        ASSERT_TRUE(storage && storage->get_DeleteMap());
        storage->get_DeleteMap()->Write_ulong(0, 5);
        storage->get_DeleteMap()->Write_ulong(4, 3);
        victim = nullptr;
        db->Close();
    }
    smart_ptr<I_Database> db = Open("db", true);
    EXPECT_EQ(db->get_TableCount(), static_cast<std::uint32_t>(kTables));
    EXPECT_EQ(Imp(db).get_DeferredTableIDs().size(), kTables - 2u);
    std::vector<std::string> walked;
    for (std::uint32_t i = 1; i <= static_cast<std::uint32_t>(kTables); ++i)
        if (smart_ptr<I_TableEx> t = db->get_TableEx(i)) walked.push_back(t->get_Name().toUtf8());
    std::vector<std::string> expected;
    for (int t = 1; t <= kTables; ++t)
        if (t != damaged) expected.push_back(TableName(t));
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(db->get_TableCount(), static_cast<std::uint32_t>(kTables - 1));
    EXPECT_FALSE(db->get_Table(String(TableName(damaged).c_str())));
    // The others answer as before; the damaged table's items and files stay.
    EXPECT_EQ(db->get_Table(String("t1"))->get_FieldCount(), 3);
    db->Close();
    db = Open("db", false);
    EXPECT_EQ(db->get_TableCount(), static_cast<std::uint32_t>(kTables - 1));
    db->Close();
}

// An open that leaves its tables for their first use finds the schema's
// items through the indexes of the pointer columns: it passes over no
// item's pointer columns, most of whose items belong to the tables' fields
// and are not needed yet, and reads the parent pointers of the tables' own
// properties alone (a handful for each table). An open that reads every
// table reads both columns of every item in one pass.
TEST_P(DeferredTables, AnOpenThatDefersReadsNoItemsParentPointer) {
    Make("db", GetParam());
    for (bool deferred : {true, false}) {
        SCOPED_TRACE(deferred ? "deferred" : "every table read");
        smart_ptr<I_Database> db = Open("db", deferred);
        smart_ptr<I_TableEx> items = Imp(db).get_SysTable(2);
        ASSERT_TRUE(items);
        ASSERT_EQ(items->get_Name(), String("sysItem"));
        auto reads = [&](char const* name) {
            auto* field = dynamic_cast<I_FieldEx*>(items->get_Field(String(name)));
            return field ? field->get_Statistics().counters[Field_Statistics::kReads] : ~std::uint64_t(0);
        };
        std::uint64_t const records = items->get_RecordCount();
        ASSERT_GT(records, static_cast<std::uint64_t>(kTables * 10));
        if (deferred) {
            EXPECT_LE(reads("ParentPtr"), 5u * kTables);
            EXPECT_LT(reads("ItemDescrPtr"), records);
        } else {
            EXPECT_GE(reads("ParentPtr"), records);
        }
        EXPECT_EQ(db->get_Table(String("t3"))->get_FieldCount(), 3);
        db->Close();
    }
}

// A table left for its first use is its name, ID and kind alone: an open
// makes no storage, record buffer or RecID / OID field for it (the open of
// a thousand tables spent most of its time making and letting go of
// them); its first use makes them and reads the rest, and a close of a
// database whose tables were never used lets go of nothing more.
TEST_P(DeferredTables, AnOpenMakesNoPartsOfATableUntilItsFirstUse) {
    Make("db", GetParam());
    int const pick = 3 + static_cast<int>(GetParam() % (kTables - 2));  // not a link's table
    smart_ptr<I_Database> db = Open("db", true);
    // The tables not handed out yet: only the link's two were read.
    auto unread = [&] {
        std::uint32_t count = 0;
        for (std::uint32_t i = 1; i <= Imp(db).get_ListedTableCount(); ++i)
            if (!Imp(db).get_TableExIfRead(i)) ++count;
        return count;
    };
    ASSERT_EQ(unread(), kTables - 2u);
    EXPECT_EQ(Imp(db).get_TablesWithPartsWaiting(), kTables - 2u);
    smart_ptr<I_TableEx> t = db->get_Table(String(TableName(pick).c_str()));
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->get_Storage());
    EXPECT_EQ(t->get_FieldCount(), 3);
    EXPECT_EQ(Imp(db).get_TablesWithPartsWaiting(), kTables - 3u);
    EXPECT_EQ(unread(), kTables - 3u);
    t = nullptr;
    db->Close();
    db = Open("db", false);
    EXPECT_EQ(Imp(db).get_TablesWithPartsWaiting(), 0u);
    db->Close();
}

// Threads that ask for the same table at once, none of them the first to
// have read it: each finds it whole (its fields, its records, an indexed
// search), by name or by position, and it is read once.
TEST_P(DeferredTables, ThreadsAskingForOneUnreadTableAtOnceFindItWhole) {
    Make("db", GetParam());
    std::string expected;
    {
        smart_ptr<I_Database> db = Open("db", false);
        for (int t = 3; t <= kTables; ++t) {
            smart_ptr<I_TableEx> table = db->get_Table(String(TableName(t).c_str()));
            expected += std::to_string(table->get_FieldCount()) + "/" + std::to_string(table->get_RecordCount()) + " ";
        }
        db->Close();
    }
    unsigned const threads = 4;
    smart_ptr<I_Database> db = Open("db", true);
    std::vector<std::string> seen(threads);
    std::atomic<unsigned> ready{0};
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < threads; ++w)
        workers.emplace_back([&, w] {
            ++ready;
            while (ready.load() < threads) std::this_thread::yield();
            for (int t = 3; t <= kTables; ++t) {
                smart_ptr<I_TableEx> table = w % 2 ? db->get_TableEx(static_cast<std::uint32_t>(t))
                                                   : db->get_Table(String(TableName(t).c_str()));
                if (!table) {
                    seen[w] += "none ";
                    continue;
                }
                I_FieldEx* n = table->get_Field(String("n"));
                smart_ptr<I_Value> key = n->get_Value()->Clone(false);
                key->put_Long(3);
                smart_ptr<ArraySet> found = n->FindValueAsArraySet(smart_ptr<I_Value const>(key.get()), nullptr, 0xFFFFFFFF);
                (void)found;
                seen[w] += std::to_string(table->get_FieldCount()) + "/" + std::to_string(table->get_RecordCount()) + " ";
            }
        });
    for (std::thread& w : workers) w.join();
    for (unsigned w = 0; w < threads; ++w) EXPECT_EQ(seen[w], expected) << "thread " << w;
    EXPECT_TRUE(Imp(db).get_DeferredTableIDs().empty());
    EXPECT_EQ(Imp(db).get_TablesWithPartsWaiting(), 0u);
    db->Close();
}

// What one open keeps of the items it read (a table's fields and their
// properties, found together at the table's first use) belongs to that
// open: a database object closed, the file's schema changed through another
// object, and the first one opened again reads the changed tables as a
// fresh object does.
TEST_P(DeferredTables, AReopenSeesTheSchemaAnotherOpenChanged) {
    unsigned const seed = GetParam();
    Make("db", seed);
    int const pick = 3 + static_cast<int>(seed % (kTables - 2));
    int const other = pick == kTables ? 3 : pick + 1;
    smart_ptr<I_Database> first = Open("db", true);
    std::string const before = Listing(*first);
    first->Close();
    {
        smart_ptr<I_Database> second = Open("db", true);
        smart_ptr<I_TableEx> t = second->get_Table(String(TableName(pick).c_str()));
        AddField(t.get(), "extra", kTypeVarChar, kFieldIndexed | kFieldNullable);
        t->DropField(t->get_Field(String("d")));
        smart_ptr<I_TableEx> o = second->get_Table(String(TableName(other).c_str()));
        o->get_Field(String("s"))->put_Name(String("renamed"));
        second->Close();
    }
    first->Open();
    // The changed tables first, each at its first use, then the whole list.
    smart_ptr<I_TableEx> t = first->get_Table(String(TableName(pick).c_str()));
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->get_Field(String("extra")));
    EXPECT_FALSE(t->get_Field(String("d")));
    smart_ptr<I_TableEx> o = first->get_Table(String(TableName(other).c_str()));
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->get_Field(String("renamed")));
    EXPECT_FALSE(o->get_Field(String("s")));
    std::string const after = Listing(*first);
    first->Close();
    smart_ptr<I_Database> fresh = Open("db", false);
    EXPECT_EQ(after, Listing(*fresh));
    EXPECT_NE(after, before);
    EXPECT_TRUE(fresh->Diagnose(nullptr, kVerbose_None));
    fresh->Close();
}

INSTANTIATE_TEST_SUITE_P(Seeds, DeferredTables, ::testing::Values(1u, 2u, 3u, 17u, 99u),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace orx::test
