// An update writes every field whose value (or NULL state) differs from the
// one stored in the record, whatever was put into the field between the
// updates: the value it held when first put may be stale, and a value put
// back to it must not pass for unchanged. Checked on plain and indexed
// fields of three types, with and without a read of the record between the
// updates, before and after a reopen, with the index agreeing with a scan.
#include <string>
#include <vector>

#include "database/database_fixture.h"

namespace orx::test {
namespace {

struct PutsCase {
    char const* name;
    std::vector<std::vector<char const*>> updates;  // the texts put before each UpdateRecord
    std::vector<char const*> stored;                // what the record holds after each
};

std::ostream& operator<<(std::ostream& out, PutsCase const& c) { return out << c.name; }

// The record starts with "1".
PutsCase const kPuts[] = {
    {"NullThenBackToTheOldValue", {{"<null>"}, {"<null>", "1"}}, {"<null>", "1"}},
    {"NullThenTheOldValue", {{"<null>"}, {"1"}}, {"<null>", "1"}},
    {"NullThenAnotherValue", {{"<null>"}, {"<null>", "2"}}, {"<null>", "2"}},
    {"ValueThenBackAndForth", {{"2"}, {"1", "2", "1"}}, {"2", "1"}},
    {"ValueThenThePreviousValue", {{"2"}, {"2", "1"}}, {"2", "1"}},
    {"ValueThenNullThroughAnother", {{"2"}, {"3", "<null>"}}, {"2", "<null>"}},
    {"BackToWhatIsStored", {{"2", "1"}, {"<null>", "1"}}, {"1", "1"}},
    {"ThreeUpdates", {{"<null>"}, {"2"}, {"<null>", "2", "1"}}, {"<null>", "2", "1"}},
};

struct FieldKind {
    char const* name;
    std::uint32_t type;
    std::uint16_t flags;
    bool reread;  // the record is read again between the updates
};

class UpdateAgainstStored : public DatabaseTest,
                            public ::testing::WithParamInterface<std::tuple<PutsCase, FieldKind>> {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase();
        db->Create();
    }
    void TearDown() override {
        if (db && db->get_IsOpen()) db->Close();
        db = nullptr;
        DatabaseTest::TearDown();
    }
    I_TableEx* T() const { return db->get_Table(String("T")).get(); }
    std::string Stored(RecID r) {
        I_FieldEx* f = T()->get_Field(String("a"));
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        f->ReadValue(r, v.get());
        return v->get_IsNull() ? "<null>" : v->get_String().toUtf8();
    }
    // The records the field's search finds for the text.
    std::string Found(char const* text) {
        I_FieldEx* f = T()->get_Field(String("a"));
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        v->put_String(String(text));
        smart_ptr<BitSet> found = f->FindValue(smart_ptr<I_Value const>(v.get()), nullptr);
        std::string out;
        if (found) found->ForEach([&](RecID r) { out += (out.empty() ? "" : ",") + std::to_string(r); });
        return out;
    }
    smart_ptr<I_Database> db;
};

TEST_P(UpdateAgainstStored, WritesWhatDiffersFromTheRecord) {
    auto const& [c, kind] = GetParam();
    smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
    AddField(t.get(), "a", kind.type, kind.flags);
    AddField(t.get(), "b", kTypeLong, kFieldNullable);
    for (char const* a : {"1", "5"}) {
        t->SetBlank(kValueAccessNew);
        Put(t.get(), "a", a);
        t->AddRecord();
    }
    for (std::size_t u = 0; u < c.updates.size(); ++u) {
        t->put_RecID(kind.reread ? 2 : 1);
        t->put_RecID(1);
        for (char const* text : c.updates[u]) Put(t.get(), "a", text);
        t->UpdateRecord(1);
        EXPECT_EQ(Stored(1), c.stored[u]) << "update " << u + 1;
    }
    std::string last = c.stored.back();
    auto indexAgrees = [&](char const* when) {
        for (char const* v : {"1", "2", "3"}) EXPECT_EQ(Found(v), v == last ? "1" : "") << v << " " << when;
    };
    indexAgrees("");
    db->Close();
    db = NewDatabase();
    db->Open();
    EXPECT_EQ(Stored(1), last) << "after reopening";
    EXPECT_EQ(Stored(2), "5");
    indexAgrees("after reopening");
}

FieldKind const kKinds[] = {
    {"Long", kTypeLong, kFieldNullable, false},
    {"LongIndexed", kTypeLong, kFieldNullable | kFieldIndexed, false},
    {"LongIndexedReread", kTypeLong, kFieldNullable | kFieldIndexed, true},
    {"Double", kTypeDouble, kFieldNullable | kFieldIndexed, false},
    {"Text", kTypeString, kFieldNullable | kFieldIndexed, true},
};

INSTANTIATE_TEST_SUITE_P(Puts, UpdateAgainstStored, ::testing::Combine(::testing::ValuesIn(kPuts), ::testing::ValuesIn(kKinds)),
                         [](auto const& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace orx::test
