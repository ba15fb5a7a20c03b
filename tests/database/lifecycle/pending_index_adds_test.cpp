// Adds to a text index and deletes from it are held back and placed in key
// order later: every read of the index, every commit and every walk must
// see each pair as if it had been placed at once. Random changes against a
// model across commits and reopens, changes of one record id before they
// are placed, a process that ends after a commit, and kills inside the
// commit that places them.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "database/database_fixture.h"
#include "storage/fields/i_fld_storage.h"
#include "indexes/i_index.h"
#include "indexes/i_index_iterator.h"
#include "support/child_process.h"
#include "support/crash_points.h"
#include "support/file_system_faults.h"
#include "zshared/streams/string_stream.h"
#include "zshared/values/value_string.h"

namespace orx::test {
namespace {

constexpr std::uint32_t kMaxChars = 160;
constexpr std::uint32_t kKeyUnits = Value_string::kIndexKeyMaxUnits;

using Model = std::map<RecID, std::optional<std::u16string>>;
using Pairs = std::vector<std::pair<std::u16string, RecID>>;

class PendingIndexAdds : public DatabaseTest {
protected:
    smart_ptr<I_Database> db;
    I_TableEx* t = nullptr;

    void Make() {
        db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> table = db->CreateTable(String("T"));
        AddField(table.get(), "n", kTypeLong);
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        props->Add(smart_ptr<I_Property>(new Prop_MaxLen(kMaxChars)));
        AddField(table.get(), "s", kTypeVarChar, kFieldNullable | kFieldIndexed, props);
        db->Flush();
        t = table.get();
    }
    void Reopen() {
        t = nullptr;
        db->Close();
        db = NewDatabase();
        db->Open();
        t = db->get_Table(String("T")).get();
    }
    I_FieldEx* S() const { return t->get_Field(String("s")); }
    I_Index* Index() const { return S()->get_Storage()->get_IndexFile(false).get(); }

    void PutText(std::optional<std::u16string> const& text, EValueAccess access) {
        I_FieldEx* f = S();
        if (!text) {
            f->put_IsNull(true, access);
        } else {
            f->get_Value(access)->put_String(text->data(), text->data() + text->size());
            f->put_IsNull(false, access);
        }
        f->put_IsDirty(true);
    }
    RecID Add(std::optional<std::u16string> const& text) {
        t->SetBlank(kValueAccessNew);
        PutText(text, kValueAccessNew);
        return t->AddRecord();
    }
    void Update(RecID r, std::optional<std::u16string> const& text) {
        t->put_RecID(r);
        PutText(text, kValueAccessUpdate);
        t->UpdateRecord(r);
    }

    // Every pair of the index in its order, walked.
    Pairs Walk() const {
        Pairs out;
        I_Index* index = Index();
        if (!index) {
            ADD_FAILURE() << "no index";
            return out;
        }
        smart_ptr<I_IndexIterator> it = index->MakeNewIndexIterator();
        if (!it) return out;
        smart_ptr<I_Value> v = Index()->get_BaseValue()->Clone(false);
        for (RecID r = it->FirstPair(); r != 0; r = it->NextPair()) {
            it->get_Value(*v);
            String s = v->get_String();
            out.emplace_back(std::u16string(s.c_str(), s.length()), r);
        }
        return out;
    }
    // What the index holds for the model: each text cut as its key is.
    static Pairs Expected(Model const& model) {
        Pairs out;
        for (auto const& [r, text] : model)
            if (text) out.emplace_back(text->substr(0, kKeyUnits), r);
        std::sort(out.begin(), out.end());
        return out;
    }
    bool Finds(std::u16string const& text, RecID r) const {
        smart_ptr<I_Value> v = S()->get_Value()->Clone(false);
        v->put_String(text.data(), text.data() + text.size());
        smart_ptr<BitSet> found = S()->FindValue(smart_ptr<I_Value const>(v.get()), nullptr);
        return found && found->Contains(r);
    }
    bool DiagnoseOk(std::string& report) const {
        smart_ptr<String_Stream> out(new String_Stream);
        bool ok = db->Diagnose(smart_ptr<I_OStream>(out.get()), kVerbose_High);
        report = out->get_String().toUtf8();
        return ok;
    }

    // Kills spread over the commit of `second`, made after `first` was
    // committed: each reopened database holds the records of before or of
    // after, whole, its index agreeing with them.
    void KillsInsideTheSecondCommit(std::function<void()> const& first, std::function<void()> const& second,
                                    Model const& before, Model const& after) {
        std::string counts = (folder.path() / "counts").string();
        auto work = [&](FaultPlan const& plan) {
            return RunInChild([&] {
                InstallFaultInjection(plan);
                Make();
                first();
                db->Flush();
                std::ofstream(counts) << GetFaultCallCount() << std::endl;
                second();
                db->Flush();
                std::ofstream(counts, std::ios::app) << GetFaultCallCount() << std::endl;
                ::_exit(0);
            });
        };
        auto clear = [&] {
            for (auto const& e : std::filesystem::directory_iterator(folder.path()))
                if (e.path().filename() != "counts") std::filesystem::remove_all(e);
        };
        clear();
        ASSERT_EQ(work(CountOnlyFaults()), 0);
        std::uint64_t from = 0, to = 0;
        std::ifstream(counts) >> from >> to;
        ASSERT_GT(to, from + 2);
        constexpr int kPoints = 8;
        for (int p = 0; p < kPoints; ++p) {
            std::uint64_t at = from + 1 + (to - from - 1) * static_cast<std::uint64_t>(p) / (kPoints - 1);
            SCOPED_TRACE("call " + std::to_string(at));
            clear();
            ASSERT_TRUE(IsCrashExit(work(CrashAtCall(at, false, 1)), at, to));
            db = NewDatabase();
            ASSERT_NO_THROW(db->Open());
            t = db->get_Table(String("T")).get();
            ASSERT_NE(t, nullptr);
            std::uint32_t n = t->get_RecordCount();
            ASSERT_TRUE(n == before.size() || n == after.size()) << n;
            Model const& model = n == before.size() ? before : after;
            EXPECT_EQ(Walk(), Expected(model));
            for (auto const& [r, text] : model)
                if (r % 97 == 1) {
                    EXPECT_TRUE(Finds(*text, r)) << r;
                }
            std::string report;
            EXPECT_TRUE(DiagnoseOk(report)) << report;
            t = nullptr;
            db->Close();
            db = nullptr;
        }
    }
};

// Texts of few letters repeat; their lengths sit at and past the key's
// cut; some units order above the leading word's plain range.
std::optional<std::u16string> RandomText(std::mt19937& random) {
    static constexpr std::uint32_t kLengths[] = {0, 1, 3, 9, 10, kKeyUnits - 1, kKeyUnits, kKeyUnits + 1, 140, kMaxChars};
    if (random() % 10 == 0) return std::nullopt;
    std::uint32_t n = kLengths[random() % std::size(kLengths)];
    static constexpr char16_t kUnits[] = {u'a', u'b', u'c', u'~', u'\u00e9', u'\u4e2d'};
    std::u16string text;
    for (std::uint32_t i = 0; i < n; ++i) text.push_back(kUnits[random() % (i < 8 ? 3 : std::size(kUnits))]);
    return text;
}

#ifdef ZK_SANITIZED
constexpr int kSeeds = 4, kRounds = 4, kOps = 120;
#else
constexpr int kSeeds = 16, kRounds = 6, kOps = 400;
#endif

TEST_F(PendingIndexAdds, RandomChangesMatchAModelAcrossCommitsAndReopens) {
    // Syncs are counted, not made: the reads after each commit are the test.
    InstallFaultInjection(CountOnlyFaults());
    struct Remove {
        ~Remove() { RemoveFaultInjection(); }
    } remove;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        for (auto const& e : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(e);
        std::mt19937 random(static_cast<unsigned>(seed));
        Make();
        Model model;
        auto anyRecord = [&] {
            auto it = model.begin();
            std::advance(it, static_cast<long>(random() % model.size()));
            return it->first;
        };
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            for (int op = 0; op < kOps; ++op) {
                unsigned kind = random() % 20;
                if (model.empty() || kind < 12) {
                    auto text = RandomText(random);
                    RecID r = Add(text);
                    model[r] = text;
                } else if (kind < 15) {
                    RecID r = anyRecord();
                    auto text = RandomText(random);
                    Update(r, text);
                    model[r] = text;
                } else if (kind < 18) {
                    RecID r = anyRecord();
                    t->DeleteRecord(r);
                    model.erase(r);
                } else if (kind == 18) {
                    RecID r = anyRecord();
                    if (model[r]) {
                        ASSERT_TRUE(Finds(*model[r], r)) << "record " << r;
                    }
                } else {
                    // Adds while a walk stands on the index go to the pages.
                    smart_ptr<I_IndexIterator> it = Index()->MakeNewIndexIterator();
                    if (it) it->FirstPair();
                    for (int k = 0; k < 5; ++k) {
                        auto text = RandomText(random);
                        model[Add(text)] = text;
                    }
                }
            }
            if (round % 3 == 1) db->Flush();
            if (round % 3 == 2) Reopen();
            ASSERT_EQ(Walk(), Expected(model));
            ASSERT_EQ(t->get_RecordCount(), model.size());
            std::string report;
            ASSERT_TRUE(DiagnoseOk(report)) << report;
        }
        Reopen();
        ASSERT_EQ(Walk(), Expected(model));
        db->Close();
        db = nullptr;
    }
}

// Changes of one record id's pairs made straight on the index before any
// is placed: each list ends as the same changes made one by one would.
TEST_F(PendingIndexAdds, ChangesOfOneRecordBeforeTheyArePlacedEndAsMadeInTurn) {
    struct Op {
        bool add;
        char const* text;
        RecID rec;
    };
    struct Case {
        char const* name;
        std::vector<Op> ops;
    };
    // Records 1 "a", 2..4 "x", 5 "b" are on the pages before each case.
    Case const cases[] = {
        {"a record id used again for its key", {{false, "a", 1}, {true, "a", 1}}},
        {"a record id used again for another key", {{false, "a", 1}, {true, "c", 1}}},
        {"added and deleted before placed", {{true, "c", 9}, {false, "c", 9}}},
        {"deleted, added, deleted again", {{false, "a", 1}, {true, "b", 1}, {false, "b", 1}}},
        {"two records of a shared key", {{false, "x", 3}, {false, "x", 2}, {true, "x", 8}}},
        {"every pair, then one", {{false, "a", 1}, {false, "x", 2}, {false, "x", 3}, {false, "x", 4},
                                 {false, "b", 5}, {true, "z", 7}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto const& e : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(e);
        Make();
        Pairs model;
        for (char const* text : {"a", "x", "x", "x", "b"}) {
            std::u16string u(text, text + std::strlen(text));
            model.emplace_back(u, Add(u));
        }
        db->Flush();
        smart_ptr<I_Value> v = Index()->get_BaseValue()->Clone(false);
        for (Op const& op : c.ops) {
            std::u16string u(op.text, op.text + std::strlen(op.text));
            v->put_String(u.data(), u.data() + u.size());
            if (op.add) {
                Index()->AddPair(v.get(), op.rec);
                model.emplace_back(u, op.rec);
            } else {
                Index()->DeletePair(v.get(), op.rec);
                model.erase(std::find(model.begin(), model.end(), std::make_pair(u, op.rec)));
            }
        }
        std::sort(model.begin(), model.end());
        ASSERT_EQ(Index()->get_RecordCount(), model.size());
        ASSERT_EQ(Walk(), model);
        // The index no longer follows the records: a reopen would rebuild it.
        db->Flush();
        ASSERT_EQ(Walk(), model);
        db->Close();
        db = nullptr;
    }
}

// A second delete of a pair fails at once, as it does when nothing is held
// back, and leaves the other pairs as they were.
TEST_F(PendingIndexAdds, ASecondDeleteOfAPairIsRefusedAtOnce) {
    Make();
    Pairs model;
    for (char const* text : {"a", "x", "x"}) {
        std::u16string u(text, text + std::strlen(text));
        model.emplace_back(u, Add(u));
    }
    db->Flush();
    smart_ptr<I_Value> v = Index()->get_BaseValue()->Clone(false);
    for (auto const& [text, rec] : {std::make_pair(std::u16string(u"a"), RecID(1)), std::make_pair(std::u16string(u"x"), RecID(2))}) {
        SCOPED_TRACE(rec);
        v->put_String(text.data(), text.data() + text.size());
        Index()->DeletePair(v.get(), rec);
        EXPECT_THROW(Index()->DeletePair(v.get(), rec), xException);
        model.erase(std::find(model.begin(), model.end(), std::make_pair(text, rec)));
        EXPECT_EQ(Walk(), model);
    }
    db->Flush();
    EXPECT_EQ(Walk(), model);
    db->Close();
}

std::u16string Numbered(int i) {
    std::string s = "text " + std::to_string((i * 7919) % 100003) + " of the batch";
    return std::u16string(s.begin(), s.end());
}

// A process that ends right after a commit, without a close: the commit
// placed every pair it held back.
TEST_F(PendingIndexAdds, ACommitPlacesThemBeforeTheProcessEnds) {
    constexpr int kRecords = 3000;
    int code = RunInChild([&] {
        Make();
        for (int i = 0; i < kRecords; ++i) Add(Numbered(i));
        db->Flush();
        ::_exit(0);
    });
    ASSERT_EQ(code, 0);
    db = NewDatabase();
    db->Open();
    t = db->get_Table(String("T")).get();
    ASSERT_EQ(t->get_RecordCount(), static_cast<std::uint32_t>(kRecords));
    Model model;
    for (int i = 0; i < kRecords; ++i) model[static_cast<RecID>(i + 1)] = Numbered(i);
    EXPECT_EQ(Walk(), Expected(model));
    for (RecID r : {RecID(1), RecID(kRecords / 2), RecID(kRecords)}) EXPECT_TRUE(Finds(*model[r], r)) << r;
    std::string report;
    EXPECT_TRUE(DiagnoseOk(report)) << report;
    db->Close();
}

// Kills spread over the commit that places a batch: the reopened database
// holds the batch whole or not at all, its index agreeing with its records.
TEST_F(PendingIndexAdds, AKillInsideTheCommitLeavesIndexAndRecordsAgreeing) {
    constexpr int kFirst = 500, kSecond = 1500;
    Model before, after;
    for (int i = 0; i < kFirst + kSecond; ++i) {
        if (i < kFirst) before[static_cast<RecID>(i + 1)] = Numbered(i);
        after[static_cast<RecID>(i + 1)] = Numbered(i);
    }
    KillsInsideTheSecondCommit(
        [&] {
            for (int i = 0; i < kFirst; ++i) Add(Numbered(i));
        },
        [&] {
            for (int i = kFirst; i < kFirst + kSecond; ++i) Add(Numbered(i));
        },
        before, after);
}

// The same for a commit that places held-back deletes and updates of
// committed records beside adds.
TEST_F(PendingIndexAdds, AKillInsideACommitOfDeletesAndUpdatesLeavesIndexAndRecordsAgreeing) {
    constexpr int kFirst = 1500, kSecond = 300;
    Model before, after;
    for (int i = 0; i < kFirst; ++i) before[static_cast<RecID>(i + 1)] = Numbered(i);
    after = before;
    for (int i = 0; i < kSecond; ++i) after[static_cast<RecID>(kFirst + i + 1)] = Numbered(kFirst + i);
    for (RecID r = 1; r <= kFirst; r += 3) after[r] = Numbered(static_cast<int>(r) + 50000);
    for (RecID r = 2; r <= kFirst; r += 4) after.erase(r);
    KillsInsideTheSecondCommit(
        [&] {
            for (int i = 0; i < kFirst; ++i) Add(Numbered(i));
        },
        [&] {
            for (int i = 0; i < kSecond; ++i) Add(Numbered(kFirst + i));
            for (RecID r = 1; r <= kFirst; r += 3) Update(r, Numbered(static_cast<int>(r) + 50000));
            for (RecID r = 2; r <= kFirst; r += 4) t->DeleteRecord(r);
        },
        before, after);
}

}  // namespace
}  // namespace orx::test
