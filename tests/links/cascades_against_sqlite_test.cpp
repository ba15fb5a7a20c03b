// Cascades of two to four tables against SQLite with foreign keys on. A
// chain T1 <- T2 <- ... <- Tn cascades (each edge a foreign key, a
// one-to-many binary link or an ObjectPtr field, chosen by the seed); a
// restricting rule is met at every depth, as a table S hanging on Tj or as
// the chain's own edge j; a table N hangs on some Tk with set null. Seeded
// deletions of one record, of subsets and of whole tables, and key changes,
// run on both sides: each is refused by both or by neither, and after every
// batch, and a reopen of ours, every table holds the same rows, its indexes
// agree with a scan and its links with themselves. The changes are the
// host's own, which judge a restricting rule at the record: RESTRICT and
// NO ACTION are one stored rule here, and at the record it refuses as
// SQLite's RESTRICT does (before any cascade), which is why SQLite's side
// writes RESTRICT. An SQL UPDATE or DELETE judges the same rule where the
// statement ends instead, as SQLite's NO ACTION (the SQL tests' cases).
#include <algorithm>
#include <functional>
#include <memory>
#include <random>

#include "links/database_state.h"
#include "links/link_fixture.h"
#include "support/file_system_faults.h"
#include "support/sqlite_peer.h"

namespace orx::test {
namespace {

using Rows = std::vector<std::string>;

std::string SqlText(std::string const& text) { return text == "<null>" ? "NULL" : text; }

enum EdgeKind { kForeign, kBinary, kPointer };

char const* const kKindNames[] = {"fk", "binary", "objectptr"};

struct Edge {
    std::string child;   // the table that holds the pointer
    std::string parent;  // the table pointed to
    EdgeKind kind;
    long long rule;      // on deletion (and on update for a foreign key)
};

class Peer : public SqlitePeer {
public:
    explicit Peer(std::string const& path) : SqlitePeer(path) { Exec("PRAGMA foreign_keys = ON; PRAGMA synchronous = OFF"); }
};

char const* SqlRule(long long rule) { return rule == 1 ? "SET NULL" : rule == 2 ? "CASCADE" : "RESTRICT"; }

struct GraphCase {
    int tables;    // the chain's length, 2 to 4
    int restrict;  // 1..tables: S restricts that table; tables+j: the chain's edge j restricts
};

std::ostream& operator<<(std::ostream& out, GraphCase const& c) { return out << c.tables << "_" << c.restrict; }

class CascadesAgainstSqlite : public DatabaseTest, public ::testing::WithParamInterface<GraphCase> {
protected:
    // The reopens check what the files hold, not what the medium keeps:
    // syncs are counted, not waited for.
    void SetUp() override {
        DatabaseTest::SetUp();
        FaultPlan plan;
        plan.fakeSync = true;
        InstallFaultInjection(plan);
    }
    void TearDown() override {
        peer.reset();
        if (db && db->get_IsOpen()) db->Close();
        db = nullptr;
        RemoveFaultInjection();
        DatabaseTest::TearDown();
    }

    I_TableEx* T(std::string const& name) const { return db->get_Table(String(name.c_str())).get(); }
    Edge const* ParentEdge(std::string const& child) const {
        for (Edge const& e : edges)
            if (e.child == child) return &e;
        return nullptr;
    }

    void MakeGraph(unsigned seed) {
        std::mt19937 random(seed);
        GraphCase const& c = GetParam();
        edges.clear();
        names.clear();
        for (int i = 1; i <= c.tables; ++i) names.push_back("T" + std::to_string(i));
        auto kind = [&] { return static_cast<EdgeKind>(random() % 3); };
        for (int i = 2; i <= c.tables; ++i)
            edges.push_back({names[i - 1], names[i - 2], kind(), c.restrict == c.tables + i - 1 ? 3LL : 2LL});
        if (c.restrict <= c.tables) {
            names.push_back("S");
            edges.push_back({"S", names[c.restrict - 1], kind(), 3});
        }
        names.push_back("N");
        edges.push_back({"N", names[random() % c.tables], kind(), 1});

        db = NewDatabase(("db" + std::to_string(seed)).c_str());
        db->Create();
        peer = std::make_unique<Peer>(Path(("peer" + std::to_string(seed)).c_str()));
        for (std::string const& name : names) {
            smart_ptr<I_TableEx> t = db->CreateTable(String(name.c_str()));
            AddField(t.get(), "id", kTypeLong, kFieldNullable | kFieldIndexed | kFieldUnique);
            std::string sql = "CREATE TABLE " + name + "(rid INTEGER PRIMARY KEY, id INTEGER UNIQUE";
            if (Edge const* e = ParentEdge(name)) {
                sql += ", up INTEGER REFERENCES " + e->parent + (e->kind == kForeign ? "(id)" : "(rid)") +
                       " ON DELETE " + SqlRule(e->rule) + " ON UPDATE " + SqlRule(e->rule);
                if (e->kind == kForeign) {
                    I_FieldEx* up = AddField(t.get(), "up", kTypeLong, kFieldNullable);
                    smart_ptr<PropertyContainer> p = new PropertyContainer;
                    p->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(T(e->parent)->get_Field(String("id")))));
                    p->Add(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(up)));
                    p->Add(new Prop_Simple(String("OnDeletion"), e->rule));
                    p->Add(new Prop_Simple(String("OnUpdate"), e->rule));
                    t->CreateConstraint(String(("fk_" + name).c_str()), kConstraint_ForeignKey, false,
                                        smart_ptr<I_PropertyContainer const>(p.get()));
                } else if (e->kind == kPointer) {
                    smart_ptr<PropertyContainer> p = new PropertyContainer;
                    p->Add(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(T(e->parent))));
                    p->Add(new Prop_Simple(String("OnDeletion"), e->rule));
                    p->Add(new Prop_Simple(String("LINK_NAME"), String(("op_" + name).c_str())));
                    AddField(t.get(), "up", kTypeObjectPtr, kFieldNullable, smart_ptr<I_PropertyContainer>(p.get()));
                } else {
                    smart_ptr<PropertyContainer> p = new PropertyContainer;
                    p->Add(new Prop_Simple(String("LeftTable"), smart_ptr<I_Unknown>(T(e->parent))));
                    p->Add(new Prop_Simple(String("RightTable"), smart_ptr<I_Unknown>(t.get())));
                    p->Add(new Prop_Simple(String("LeftType"), 1LL));
                    p->Add(new Prop_Simple(String("RightType"), 0LL));
                    p->Add(new Prop_Simple(String("OnDeletion"), e->rule));
                    p->Add(new Prop_Simple(String("StorageType"), static_cast<long long>(kStorage_Disk)));
                    db->CreateLink(String(("bl_" + name).c_str()), kLink_Binary,
                                   smart_ptr<I_PropertyContainer const>(p.get()), false, true);
                }
            }
            if (!ParentEdge(name)) sql += ", up INTEGER";
            ASSERT_TRUE(peer->Exec(sql + ")")) << sql;
        }
        // The records, parents first: RecIDs and rowids count alike.
        for (std::string const& name : names) {
            Edge const* e = ParentEdge(name);
            I_TableEx* t = T(name);
            RecID parents = e ? T(e->parent)->get_RecordCount() : 0;
            for (int i = 1; i <= kRecords; ++i) {
                std::string id = std::to_string(nextKey++);
                std::string up = "<null>";
                if (e && random() % 5 != 0) {
                    RecID p = 1 + random() % parents;
                    up = e->kind == kForeign ? Key(e->parent, p) : std::to_string(p);
                }
                t->SetBlank(kValueAccessNew);
                Put(t, "id", id);
                if (e && e->kind != kBinary) Put(t, "up", up);
                RecID r = t->AddRecord();
                ASSERT_EQ(r, static_cast<RecID>(i));
                if (e && e->kind == kBinary && up != "<null>") {
                    RecID pair[2] = {static_cast<RecID>(std::stoul(up)), r};
                    db->get_Link(String(("bl_" + name).c_str()))->LinkRecords(pair);
                }
                ASSERT_TRUE(peer->Exec("INSERT INTO " + name + " VALUES(" + std::to_string(r) + ", " + id + ", " +
                                       (e ? SqlText(up) : std::string("NULL")) + ")"))
                    << name;
            }
        }
    }

    std::string Key(std::string const& table, RecID r) {
        I_FieldEx* f = T(table)->get_Field(String("id"));
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        f->ReadValue(r, v.get());
        return v->get_IsNull() ? "<null>" : v->get_String().toUtf8();
    }

    // "rid|id|up" of every record, up as SQLite holds it.
    Rows Ours(std::string const& name) {
        Rows rows;
        I_TableEx* t = T(name);
        Edge const* e = ParentEdge(name);
        smart_ptr<I_Link> link = e && e->kind == kBinary ? db->get_Link(String(("bl_" + name).c_str())) : nullptr;
        if (smart_ptr<BitSet> all = t->SelectAllRecords())
            all->ForEach([&](RecID r) {
                std::string row = std::to_string(r) + "|" + Key(name, r);
                if (!e) {
                    rows.push_back(row + "|<null>");
                    return;
                }
                std::string up = "<null>";
                if (link) {
                    auto* two = static_cast<I_Link2*>(link->QueryInterface(I_Link2::kIID));
                    if (smart_ptr<ArraySet> found = two->FindLinkedFromManyTo1(r)) up = std::to_string(found->get_ItemAt(1));
                } else {
                    I_FieldEx* f = t->get_Field(String("up"));
                    smart_ptr<I_Value> v = f->get_Value()->Clone(false);
                    f->ReadValue(r, v.get());
                    // An ObjectPtr that names no record holds 0 or NULL.
                    if (!v->get_IsNull() && !(e->kind == kPointer && v->get_ULong() == 0)) up = v->get_String().toUtf8();
                }
                rows.push_back(row + "|" + up);
            });
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    void Compare(std::string const& when) {
        for (std::string const& name : names)
            EXPECT_EQ(Ours(name), peer->Select("SELECT rid, id, up FROM " + name)) << name << " " << when;
        std::string state = DatabaseState(*db);
        for (char const* fault : {"holds", "misses", "disagrees"})
            EXPECT_EQ(state.find(fault), std::string::npos) << when << "\n" << state;
    }

    // A table may be emptied at once unless a binary cascade hangs it on its
    // parent: emptying such a right table deletes the linked parents.
    bool MayEmpty(std::string const& name) const {
        Edge const* e = ParentEdge(name);
        return !(e && e->kind == kBinary && e->rule == 2);
    }
    // A key may become NULL unless a foreign key cascades the change: a NULL
    // key is carried into no pointer here, into every one there.
    bool MayNullKey(std::string const& name) const {
        for (Edge const& e : edges)
            if (e.parent == name && e.kind == kForeign && e.rule == 2) return false;
        return true;
    }

    // One seeded change on both sides; false when it names no record.
    bool Step(std::mt19937& random, bool& refusedOurs, bool& refusedTheirs, std::string& what) {
        GraphCase const& c = GetParam();
        // The chain's tables, the upper ones more often.
        std::string name = names[std::min<std::size_t>(random() % (c.tables + 1), c.tables - 1)];
        if (random() % 8 == 0) name = names[random() % names.size()];
        I_TableEx* t = T(name);
        RecID count = t->get_PhysicalRecordCount();
        if (count == 0) return false;
        RecID r = 1 + random() % count;
        // Emptying a table is rare: it leaves the rest little to meet.
        int kind = random() % 20;
        std::string sql;
        std::function<void()> ours;
        if (kind < 10) {
            if (!t->get_RecordExists(r)) return false;
            sql = "DELETE FROM " + name + " WHERE rid = " + std::to_string(r);
            ours = [&, r] { t->DeleteRecord(r); };
        } else if (kind < 14) {
            if (!t->get_RecordExists(r)) return false;
            std::string key = random() % 4 == 0 && MayNullKey(name) ? "<null>" : std::to_string(nextKey++);
            sql = "UPDATE " + name + " SET id = " + SqlText(key) + " WHERE rid = " + std::to_string(r);
            ours = [&, r, key] {
                t->put_RecID(r);
                Put(t, "id", key);
                t->UpdateRecord(r);
            };
        } else if (kind < 19) {
            smart_ptr<BitSet> set = t->SelectNoneRecords();
            std::string list;
            for (int i = 0; i < 3; ++i) {
                RecID s = 1 + random() % count;
                if (!t->get_RecordExists(s) || set->Contains(s)) continue;
                set->Include(s);
                list += (list.empty() ? "" : ", ") + std::to_string(s);
            }
            if (list.empty() || (set->get_Count() == t->get_RecordCount() && !MayEmpty(name))) return false;
            sql = "DELETE FROM " + name + " WHERE rid IN (" + list + ")";
            ours = [&, set] { t->DeleteAllRecords(smart_ptr<Set>(set.get())); };
        } else {
            if (!MayEmpty(name)) return false;
            sql = "DELETE FROM " + name;
            ours = [&] { t->DeleteAllRecords(nullptr); };
        }
        refusedOurs = ErrorOf(ours) != 0;
        refusedTheirs = !peer->Exec(sql);
        what = sql;
        return true;
    }

    static constexpr int kRecords = 8;
    smart_ptr<I_Database> db;
    std::unique_ptr<Peer> peer;
    std::vector<std::string> names;
    std::vector<Edge> edges;
    int nextKey = 100;
};

TEST_P(CascadesAgainstSqlite, SameRefusalsAndSameRows) {
#ifdef ZK_SANITIZED
    constexpr unsigned kSeeds = 3;
#else
    constexpr unsigned kSeeds = 5;
#endif
    int refusals = 0, changes = 0;
    for (unsigned seed = 1; seed <= kSeeds; ++seed) {
        unsigned salt = static_cast<unsigned>(GetParam().tables * 100 + GetParam().restrict);
        MakeGraph(seed * 7919 + salt);
        if (HasFatalFailure()) return;
        std::string graph;
        for (Edge const& e : edges)
            graph += e.child + "->" + e.parent + " " + kKindNames[e.kind] + " " + SqlRule(e.rule) + "; ";
        std::mt19937 random(seed + salt);
        for (int batch = 0; batch < 3; ++batch) {
            for (int step = 0; step < 8; ++step) {
                bool ours = false, theirs = false;
                std::string what;
                if (!Step(random, ours, theirs, what)) continue;
                ++changes;
                refusals += ours;
                ASSERT_EQ(ours, theirs) << graph << "seed " << seed << ": " << what;
            }
            db->Close();
            db = NewDatabase(("db" + std::to_string(seed * 7919 + salt)).c_str());
            db->Open();
            Compare(graph + "seed " + std::to_string(seed) + " batch " + std::to_string(batch));
            if (HasFailure()) return;
        }
        db->Close();
        db = nullptr;
        peer.reset();
    }
    // Both kinds of answer come up.
    EXPECT_GT(refusals, 0);
    EXPECT_LT(refusals, changes);
}

std::vector<GraphCase> Graphs() {
    std::vector<GraphCase> cases;
    for (int n = 2; n <= 4; ++n)
        for (int p = 1; p < 2 * n; ++p) cases.push_back({n, p});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RestrictAtEveryDepth, CascadesAgainstSqlite, ::testing::ValuesIn(Graphs()),
                         [](auto const& info) {
                             GraphCase const& c = info.param;
                             return std::to_string(c.tables) + "Tables_" +
                                    (c.restrict <= c.tables ? "SideOn" + std::to_string(c.restrict)
                                                            : "Edge" + std::to_string(c.restrict - c.tables));
                         });

}  // namespace
}  // namespace orx::test
