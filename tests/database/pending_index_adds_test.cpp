// Adds to a text index are held back and placed in key order later: every
// read of the index, every commit and every walk must see each pair as if
// it had been placed at once. Random changes against a model across
// commits and reopens, a process that ends after a commit, and kills
// inside the commit that places them.
#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "database/database_fixture.h"
#include "storage/i_fld_storage.h"
#include "indexes/i_index.h"
#include "indexes/i_index_iterator.h"
#include "support/child_process.h"
#include "support/crash_points.h"
#include "support/file_system_faults.h"
#include "zshared/string_stream.h"
#include "zshared/value_string.h"

namespace orx::test {
namespace {

constexpr std::uint32_t kMaxChars = 160;
// The index keeps at most this many units of a text, so long texts that differ further on share
// one key; Expected cuts the model's texts at the same place.
constexpr std::uint32_t kKeyUnits = Value_string::kIndexKeyMaxUnits;

using Model = std::map<RecID, std::optional<std::u16string>>;
using Pairs = std::vector<std::pair<std::u16string, RecID>>;

// Each test changes the table through Add and Update, keeps a Model beside it and compares Walk
// with Expected, so the index is judged by its own pairs and not by the records.
class PendingIndexAdds : public DatabaseTest {
protected:
    smart_ptr<I_Database> db;
    // Not owned: the open database keeps the table alive, so the pointer is good up to the close
    // and has to be fetched again after each open.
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
        // Null and empty text are different cases: nullopt stores a null, which gets no pair in
        // the index, while a text of no units is a value with a pair of its own.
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
        // No iterator is taken as an index without pairs, which is what a model that is empty or
        // holds just nulls expects.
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
        // The model runs by record, the index by key and then by record: 2 with b, 5 with a and 9
        // with a become (a, 5), (a, 9), (b, 2). Units compare by their unsigned value.
        std::sort(out.begin(), out.end());
        return out;
    }
    bool Finds(std::u16string const& text, RecID r) const {
        smart_ptr<I_Value> v = S()->get_Value()->Clone(false);
        v->put_String(text.data(), text.data() + text.size());
        smart_ptr<BitSet> found = S()->FindValue(smart_ptr<I_Value const>(v.get()), nullptr);
        // Texts repeat, so the answer may hold other records as well; what counts is that r is
        // among them.
        return found && found->Contains(r);
    }
    bool DiagnoseOk(std::string& report) const {
        smart_ptr<String_Stream> out(new String_Stream);
        bool ok = db->Diagnose(smart_ptr<I_OStream>(out.get()), kVerbose_High);
        report = out->get_String().toUtf8();
        return ok;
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
    // The first eight units come from a, b and c, so many texts share their start; the other three
    // units can stand from the ninth place on, which in a text of 9 units is its last.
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
    // A failed ASSERT leaves the test by return, so the removal sits in a destructor; otherwise
    // the counting would stay installed for later tests in this process.
    struct Remove {
        ~Remove() { RemoveFaultInjection(); }
    } remove;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        for (auto const& e : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(e);
        std::mt19937 random(static_cast<unsigned>(seed));
        Make();
        Model model;
        // Needs a model that is not empty, since it divides by the size; the branch on
        // model.empty() below sees to that.
        auto anyRecord = [&] {
            auto it = model.begin();
            std::advance(it, static_cast<long>(random() % model.size()));
            return it->first;
        };
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            for (int op = 0; op < kOps; ++op) {
                // Of 20 draws, 12 add, 3 update, 3 delete, 1 searches and 1 adds under a walk, so
                // the table tends to grow, and the seed alone settles the sequence.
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
                    // This search comes in the middle of a round, when adds may still be held
                    // back, and has to find the pair without a commit. A null has no text to
                    // search for.
                    if (model[r]) {
                        ASSERT_TRUE(Finds(*model[r], r)) << "record " << r;
                    }
                } else {
                    // Adds while a walk stands on the index go to the pages.
                    smart_ptr<I_IndexIterator> it = Index()->MakeNewIndexIterator();
                    // The iterator lives to the end of this branch, so all five adds are made with
                    // the walk standing on the first pair.
                    if (it) it->FirstPair();
                    for (int k = 0; k < 5; ++k) {
                        auto text = RandomText(random);
                        model[Add(text)] = text;
                    }
                }
            }
            // Rounds 0 and 3 do neither, so the walk below reads changes that no Flush has
            // committed; 1 and 4 commit first, 2 and 5 read after a close and a new open.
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

// 7919 and 100003 are primes, so the numbers differ for every i below 100003 and jump about: 0,
// 7919, 15838, and at 13, 102947 - 100003 = 2944. Adds in record order therefore arrive out of key
// order.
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
        // The last thing the child does to the database: _exit runs no destructors, so no later
        // close can place what this left out.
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
    std::string counts = (folder.path() / "counts").string();
    auto work = [&](FaultPlan const& plan) {
        return RunInChild([&] {
            InstallFaultInjection(plan);
            Make();
            for (int i = 0; i < kFirst; ++i) Add(Numbered(i));
            db->Flush();
            std::ofstream(counts) << GetFaultCallCount() << std::endl;
            for (int i = kFirst; i < kFirst + kSecond; ++i) Add(Numbered(i));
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
        // Spread from the first call after the first commit to the last of the second: with from
        // 100 and to 171, the points are 101, 111 and so on up to 171. Dividing p by 7 first would
        // give 0 for all but the last.
        std::uint64_t at = from + 1 + (to - from - 1) * static_cast<std::uint64_t>(p) / (kPoints - 1);
        SCOPED_TRACE("call " + std::to_string(at));
        clear();
        ASSERT_TRUE(IsCrashExit(work(CrashAtCall(at, false, 1)), at, to));
        db = NewDatabase();
        ASSERT_NO_THROW(db->Open());
        t = db->get_Table(String("T")).get();
        ASSERT_NE(t, nullptr);
        std::uint32_t n = t->get_RecordCount();
        // 500 records if the second commit did not take, 2000 if it did; a number between is a
        // batch cut in two. The model is built from the count found, so the index is held to what
        // the records show.
        ASSERT_TRUE(n == kFirst || n == kFirst + kSecond) << n;
        Model model;
        for (std::uint32_t i = 0; i < n; ++i) model[static_cast<RecID>(i + 1)] = Numbered(static_cast<int>(i));
        EXPECT_EQ(Walk(), Expected(model));
        std::string report;
        EXPECT_TRUE(DiagnoseOk(report)) << report;
        t = nullptr;
        db->Close();
        db = nullptr;
    }
}

}  // namespace
}  // namespace orx::test
