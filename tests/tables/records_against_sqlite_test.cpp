// The same seeded random adds, updates and deletes applied to our tables
// and to SQLite tables with the same constraints (foreign keys on): a parent
// with a primary key and a unique field, a child whose foreign key cascades
// and one whose foreign key restricts. After every batch, and after a close
// and reopen, every table holds the same rows, and each change was refused
// by both or by neither.
#include "support/sqlite_peer.h"
#include "tables/record_workload.h"

namespace orx::test {
namespace {

class Peer : public SqlitePeer {
public:
    explicit Peer(std::string const& path) : SqlitePeer(path) { Exec(RecordWorkload::SqliteSchema()); }
};

class RecordsAgainstSqlite : public DatabaseTest, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase();
        db->Create();
        RecordWorkload::MakeTables(*db);
        peer = std::make_unique<Peer>(Path("peer.sqlite"));
    }
    void TearDown() override {
        peer.reset();
        if (db && db->get_IsOpen()) db->Close();
        db = nullptr;
        DatabaseTest::TearDown();
    }

    void Compare(std::string const& when) {
        for (auto const& [table, fields] : RecordWorkload::Tables()) {
            std::string columns;
            for (char const* f : fields) columns += (columns.empty() ? "" : ", ") + std::string(f);
            EXPECT_EQ(RecordWorkload::Contents(*db, table, fields),
                      peer->Select("SELECT " + columns + " FROM " + table))
                << table << " " << when;
        }
    }

    smart_ptr<I_Database> db;
    std::unique_ptr<Peer> peer;
};

TEST_P(RecordsAgainstSqlite, SameRowsAndSameRefusals) {
    RecordWorkload work(GetParam());
    int refusals = 0;
    for (int batch = 0; batch < 8; ++batch) {
        for (int step = 0; step < 60; ++step) {
            RecordChange change = work.Next();
            bool refused = false;
            // A change that names no record changes nothing on either side.
            if (!RecordWorkload::Apply(*db, change, refused)) continue;
            bool theirs = peer->Exec(change.Sql());
            refusals += refused;
            ASSERT_EQ(!refused, theirs) << "batch " << batch << " step " << step << ": " << change.Sql();
        }
        Compare("after batch " + std::to_string(batch));
        if (HasFailure()) return;
    }
    // The workload meets refusals now and then.
    EXPECT_GT(refusals, 10);
    db->Close();
    db = NewDatabase();
    db->Open();
    Compare("after reopening");
}

INSTANTIATE_TEST_SUITE_P(Seeds, RecordsAgainstSqlite, ::testing::Values(1u, 7u, 2026u),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace orx::test
