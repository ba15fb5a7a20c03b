// Objects a host still holds after they went: a field dropped, a table
// dropped, a database closed, a compound index or constraint dropped. Every
// call on such an object answers a coded error that says what went (and
// never reads freed memory: these run under the sanitizers); the database
// they came from opens again and passes diagnose with its other data whole.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "indexes/i_index.h"
#include "storage/i_fld_storage.h"
#include "links/link_fixture.h"
#include "tables/i_constrainable.h"
#include "values/array_forms.h"
#include "zshared/range.h"
#include "zshared/string_stream.h"
#include "zshared/value_factory.h"

namespace orx::test {
namespace {

// What the held object is.
enum class Held { kField, kTextField, kFieldIndex, kCompoundIndex, kConstraint, kTable };
// What happened to it (or to what owns it).
enum class Cause { kFieldDropped, kTableDropped, kTableDroppedAndReleased, kDatabaseClosed, kCompoundDropped,
                   kConstraintDropped, kDatabaseReleased };

// One row of the table: hold an object of kind held, let cause happen, then expect code from each
// call. Not every pairing works. kCompoundDropped needs kCompoundIndex and kConstraintDropped
// needs kConstraint, since other kinds leave the test with no compound index or constraint to
// drop.
struct GoneCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    char const* name;
    Held held;
    Cause cause;
    std::uint32_t code;  // what every call answers
};

// GoogleTest prints a parameter through this operator; without it a failing case would show as raw
// bytes.
std::ostream& operator<<(std::ostream& out, GoneCase const& c) { return out << c.name; }

// The code depends on the kind of object as well as on the cause. After a table drop a field
// answers kTableGone, the index of a field kIndexGone, and a compound index kNoConstraint, the
// same code a dropped constraint gives. A closed database gives kClosed for every kind.
constexpr std::uint32_t kFieldGone = 0x8050B, kTableGone = 0x70503, kClosed = 0x59505, kNoConstraint = 0x2350C,
                        kIndexGone = 0x83500;

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
std::vector<GoneCase> const& Cases() {
    static std::vector<GoneCase> const cases = {
        {"FieldOfDroppedField", Held::kField, Cause::kFieldDropped, kFieldGone},
        {"TextFieldOfDroppedField", Held::kTextField, Cause::kFieldDropped, kFieldGone},
        {"FieldOfDroppedTable", Held::kField, Cause::kTableDropped, kTableGone},
        {"FieldOfDroppedReleasedTable", Held::kField, Cause::kTableDroppedAndReleased, kTableGone},
        {"TextFieldOfDroppedTable", Held::kTextField, Cause::kTableDropped, kTableGone},
        {"FieldOfClosedDatabase", Held::kField, Cause::kDatabaseClosed, kClosed},
        {"FieldOfReleasedDatabase", Held::kField, Cause::kDatabaseReleased, kClosed},
        {"TextFieldOfClosedDatabase", Held::kTextField, Cause::kDatabaseClosed, kClosed},
        {"FieldIndexOfDroppedField", Held::kFieldIndex, Cause::kFieldDropped, kIndexGone},
        {"FieldIndexOfDroppedTable", Held::kFieldIndex, Cause::kTableDroppedAndReleased, kIndexGone},
        {"FieldIndexOfClosedDatabase", Held::kFieldIndex, Cause::kDatabaseClosed, kClosed},
        {"CompoundIndexDropped", Held::kCompoundIndex, Cause::kCompoundDropped, kNoConstraint},
        // A table's compound indexes are dropped with it.
        {"CompoundIndexOfDroppedTable", Held::kCompoundIndex, Cause::kTableDropped, kNoConstraint},
        {"CompoundIndexOfDroppedReleasedTable", Held::kCompoundIndex, Cause::kTableDroppedAndReleased, kNoConstraint},
        {"CompoundIndexOfClosedDatabase", Held::kCompoundIndex, Cause::kDatabaseClosed, kClosed},
        {"CompoundIndexOfReleasedDatabase", Held::kCompoundIndex, Cause::kDatabaseReleased, kClosed},
        {"ConstraintDropped", Held::kConstraint, Cause::kConstraintDropped, kNoConstraint},
        {"ConstraintOfDroppedField", Held::kConstraint, Cause::kFieldDropped, kNoConstraint},
        {"ConstraintOfDroppedTable", Held::kConstraint, Cause::kTableDroppedAndReleased, kTableGone},
        {"ConstraintOfClosedDatabase", Held::kConstraint, Cause::kDatabaseClosed, kClosed},
        {"TableDropped", Held::kTable, Cause::kTableDropped, kTableGone},
        {"TableOfClosedDatabase", Held::kTable, Cause::kDatabaseClosed, kClosed},
        {"TableOfReleasedDatabase", Held::kTable, Cause::kDatabaseReleased, kClosed},
    };
    return cases;
}

using Call = std::pair<char const*, std::function<void()>>;

// The fixture joins the database helpers of LinkTest with the case parameter. MakeTables fills the
// database, and the ...Calls methods each turn one held object into a list of named calls that run
// only when the test invokes them.
class GoneObjects : public LinkTest, public ::testing::WithParamInterface<GoneCase> {
protected:
    static smart_ptr<I_Value const> Long(long long v) {
        smart_ptr<I_Value> x = internal::CreateValue(kTypeLong);
        x->put_Long(v);
        return x;
    }
    // Returns a plain pointer to another interface of t, so use it only while the caller still
    // holds the table.
    static I_Constrainable* Constraints(I_TableEx* t) {
        return static_cast<I_Constrainable*>(t->QueryInterface(I_Constrainable::kIID));
    }

    // T(n indexed, u unique, s, txt) with records, and K (kept whole).
    void MakeTables() {
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "n", kTypeLong, kFieldNullable | kFieldIndexed);
        AddField(t.get(), "u", kTypeLong, kFieldNullable | kFieldUnique);
        AddField(t.get(), "s", kTypeVarChar, kFieldNullable);
        AddField(t.get(), "txt", kTypeText, kFieldNullable);
        // n takes 1, 2, 0, 1, 2, 0, so its index holds two records per value, while u takes 1 to 6
        // because its unique flag allows no repeats.
        for (int i = 1; i <= 6; ++i)
            Add(t.get(), {{"n", std::to_string(i % 3)}, {"u", std::to_string(i)}, {"s", "s" + std::to_string(i)},
                          {"txt", "text " + std::to_string(i)}});
        // The table keeps its fields; the list only points to them and must not delete them when
        // it goes.
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> over = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
        over->AddItem(t->get_Field(String("n")));
        over->AddItem(t->get_Field(String("s")));
        // The only compound index of T, which is why the test can fetch it as number 1.
        t->CreateCompoundIndex(String("ns"), over, false);
        smart_ptr<I_TableEx> k = db->CreateTable(String("K"));
        AddField(k.get(), "id", kTypeLong, kFieldNullable | kFieldIndexed);
        // K is touched by none of the causes. Its ids 10, 20, 30 and 40 are what the test compares
        // after reopening.
        for (int i = 1; i <= 4; ++i) Add(k.get(), {{"id", std::to_string(i * 10)}});
    }

    // The constraint of the unique field u.
    static smart_ptr<I_Constraint> UniqueOfU(I_TableEx* t) {
        I_Constrainable* c = Constraints(t);
        // Constraints count from 1, so the loop includes the count itself. The match is made by
        // the field the constraint depends on, because u got its constraint from a flag and no
        // name was given for it here. Without a match the result is null, which the test asserts
        // against.
        for (std::uint16_t i = 1; i <= c->get_ConstraintCount(); ++i)
            if (smart_ptr<I_Constraint> one = c->get_Constraint(i); one->get_DependOn(t->get_Field(String("u"))))
                return one;
        return nullptr;
    }

    // Each lambda copies the smart pointer, so the list itself keeps the field alive. Arguments
    // such as get_Value()->Clone are evaluated inside the lambda, so an error they raise counts as
    // the answer of that call and must carry the same code. put_Indexed asks for the opposite of
    // what get_Indexed returns, so that it requests a change and not the present state.
    std::vector<Call> FieldCalls(smart_ptr<I_FieldEx> f) {
        smart_ptr<Range const> range(new Range(true, Long(0), Long(2), true));
        return {
            {"ReadValue", [=] { f->ReadValue(1); }},
            {"ReadValue into", [=] { f->ReadValue(1, f->get_Value()->Clone(false).get()); }},
            {"WriteValue", [=] { f->WriteValue(1); }},
            {"FindValue", [=] { f->FindValue(Long(1), nullptr); }},
            {"FindRange", [=] { f->FindRange(range, nullptr); }},
            {"FindRangeAsArraySet", [=] { f->FindRangeAsArraySet(range, nullptr, 0); }},
            {"ValueExists", [=] { f->ValueExists(Long(1), nullptr, nullptr); }},
            {"FindNulls", [=] { f->FindNulls(nullptr); }},
            {"FindNotNulls", [=] { f->FindNotNulls(nullptr); }},
            {"FindDistinct", [=] { f->FindDistinct(nullptr); }},
            {"put_Nullable", [=] { f->put_Nullable(false); }},
            {"put_Indexed", [=] { f->put_Indexed(!f->get_Indexed()); }},
            {"put_Unique", [=] { f->put_Unique(true); }},
            {"put_Name", [=] { f->put_Name(String("renamed")); }},
            {"put_MaxLength", [=] { f->put_MaxLength(40); }},
            {"SetBlank", [=] { f->SetBlank(kValueAccessNew); }},
            {"get_Value for change", [=] { f->get_Value(kValueAccessUpdate); }},
            {"put_IsNull", [=] { f->put_IsNull(true); }},
            {"Reindex", [=] { f->Reindex(); }},
            {"Compact", [=] { f->Compact(); }},
            {"Diagnose", [=] { f->Diagnose(nullptr, kVerbose_None); }},
            {"OnDeleteRecord", [=] { f->OnDeleteRecord(1); }},
            {"LoadOldValue", [=] { f->LoadOldValue(1); }},
        };
    }

    // Serves the index of a field and a compound index alike. AddPair and DeletePair pass the
    // index's own base value, so the same list needs no knowledge of the key's type.
    std::vector<Call> IndexCalls(smart_ptr<I_Index> index) {
        smart_ptr<Range const> range(new Range(false, nullptr, nullptr, false));
        return {
            {"get_RecordCount", [=] { index->get_RecordCount(); }},
            {"get_DistinctValuesCount", [=] { index->get_DistinctValuesCount(); }},
            {"FindAsBitSet", [=] { index->FindAsBitSet(*range, 10); }},
            {"FindAsArraySet", [=] { index->FindAsArraySet(*range, 0); }},
            {"FindFirstN", [=] { index->FindFirstN(3, false); }},
            {"AddPair", [=] { index->AddPair(index->get_BaseValue(), 1); }},
            {"DeletePair", [=] { index->DeletePair(index->get_BaseValue(), 1); }},
            {"Diagnose", [=] { index->Diagnose(nullptr, 0); }},
            {"Open", [=] { index->Open(); }},
        };
    }

    std::vector<Call> ConstraintCalls(smart_ptr<I_Constraint> c) {
        return {
            {"Check_OnAddRecord", [=] { c->Check_OnAddRecord(); }},
            {"Check_OnUpdateRecord", [=] { c->Check_OnUpdateRecord(1); }},
            {"Check_OnUpsertRecord", [=] { c->Check_OnUpsertRecord(); }},
            {"put_Enabled", [=] { c->put_Enabled(!c->get_Enabled()); }},
            {"put_Name", [=] { c->put_Name(String("other")); }},
            {"OnAddToOwner", [=] { c->OnAddToOwner(); }},
        };
    }

    // The new names (z, kv, T2, other) are not taken by MakeTables, so a refusal over a duplicate
    // name cannot hide the expected code. DropField and CreateCompoundIndex look up their fields
    // on the gone table first, within the measured call.
    std::vector<Call> TableCalls(smart_ptr<I_TableEx> t) {
        return {
            {"AddRecord", [=] { t->AddRecord(); }},
            {"UpdateRecord", [=] { t->UpdateRecord(1); }},
            {"DeleteRecord", [=] { t->DeleteRecord(1); }},
            {"put_RecID", [=] { t->put_RecID(1); }},
            {"FirstRecord", [=] { t->FirstRecord(); }},
            {"NextRecord", [=] { t->NextRecord(); }},
            {"SetBlank", [=] { t->SetBlank(kValueAccessNew); }},
            {"SelectAllRecords", [=] { t->SelectAllRecords(); }},
            {"CreateField", [=] { t->CreateField(String("z"), kTypeLong, 0, nullptr); }},
            {"DropField", [=] { t->DropField(t->get_Field(String("s"))); }},
            {"DeleteAllRecords", [=] { t->DeleteAllRecords(nullptr); }},
            {"UpdateAllRecords", [=] { t->UpdateAllRecords(nullptr); }},
            {"Truncate", [=] { t->Truncate(); }},
            {"LockRecord", [=] { t->LockRecord(1, 1, 1); }},
            {"CreateKeyValue", [=] { t->CreateKeyValue(String("kv"), 0); }},
            {"put_Name", [=] { t->put_Name(String("T2")); }},
            {"CreateCompoundIndex", [=] {
                 smart_ptr<ArrayOfPtrs<I_FieldEx*>> over = new ArrayOfPtrs<I_FieldEx*>(1, kNotOwnItems);
                 over->AddItem(t->get_Field(String("n")));
                 t->CreateCompoundIndex(String("other"), over, false);
             }},
        };
    }
};

TEST_P(GoneObjects, EveryCallAnswersWhatWentAndTheDatabaseStaysWhole) {
    GoneCase const& c = GetParam();
    MakeTables();
    smart_ptr<I_TableEx> t = Table("T");
    char const* fieldName = c.held == Held::kTextField ? "txt" : "n";
    // Taken in every case, even when the case is about another object, and held until the test
    // ends.
    smart_ptr<I_FieldEx> field(t->get_Field(String(fieldName)));
    smart_ptr<I_Index> index;
    smart_ptr<I_Constraint> constraint;
    // The object must be fetched before the cause, while its owner can still hand it out.
    switch (c.held) {
        case Held::kFieldIndex: index = field->get_Storage()->get_IndexFile(true); break;
        case Held::kCompoundIndex: index = smart_ptr<I_Index>(t->get_CompoundIndex(1)); break;
        case Held::kConstraint: constraint = UniqueOfU(t.get()); break;
        default: break;
    }
    // Each assertion binds only its own kind: a missing object stops the test here instead of
    // being called through a null pointer further down.
    ASSERT_TRUE(c.held != Held::kFieldIndex || index);
    ASSERT_TRUE(c.held != Held::kCompoundIndex || index);
    ASSERT_TRUE(c.held != Held::kConstraint || constraint);

    switch (c.cause) {
        case Cause::kFieldDropped:
            // The unique constraint stands on u, so that case drops u. The others drop the field
            // they took: txt for kTextField, otherwise n, which is also part of the compound index
            // ns.
            t->DropField(c.held == Held::kConstraint ? t->get_Field(String("u")) : field.get());
            break;
        case Cause::kTableDropped: db->DropTable(t); break;
        case Cause::kTableDroppedAndReleased:
            db->DropTable(t);
            t = nullptr;
            break;
        case Cause::kDatabaseClosed: db->Close(); break;
        case Cause::kDatabaseReleased:
            db->Close();
            db = nullptr;
            break;
        case Cause::kCompoundDropped: t->DropCompoundIndex(index.get()); break;
        case Cause::kConstraintDropped: Constraints(t.get())->DropConstraint(constraint); break;
    }
    // Lets go of the table so that the test's handle does not keep it alive for the held object.
    // Two exceptions remain: the table is itself under test, or the cause is kTableDropped. Thus
    // FieldOfDroppedTable runs with the dropped table still held and FieldOfDroppedReleasedTable
    // without it, and both expect kTableGone.
    if (c.held != Held::kTable && c.cause != Cause::kTableDropped) t = nullptr;

    std::vector<Call> calls;
    switch (c.held) {
        case Held::kField:
        case Held::kTextField: calls = FieldCalls(field); break;
        case Held::kFieldIndex:
        case Held::kCompoundIndex: calls = IndexCalls(index); break;
        case Held::kConstraint: calls = ConstraintCalls(constraint); break;
        case Held::kTable: calls = TableCalls(t); break;
    }
    // ErrorOf gives 0 when nothing is thrown, so a call that goes through fails too. The calls run
    // in turn on the same object, so each also shows that the refusals before it left the object
    // able to answer.
    for (auto const& [name, call] : calls) EXPECT_EQ(ErrorOf(call), c.code) << name;

    // The database opens again and K is as it was.
    if (!db) db = NewDatabase();
    if (db->get_IsOpen()) db->Close();
    // A new object reads its state from the files, not from memory. The old one is let go here
    // while the held field, index or constraint still exists.
    db = NewDatabase();
    db->Open();
    {
        smart_ptr<String_Stream> report(new String_Stream);
        EXPECT_TRUE(db->Diagnose(smart_ptr<I_OStream>(report.get()), kVerbose_Low)) << report->get_String().toUtf8();
    }
    ASSERT_TRUE(Table("K"));
    EXPECT_EQ(Column(Table("K").get(), "id"), "1:10 2:20 3:30 4:40");
    // Only the two table drops remove T. After a dropped field, index or constraint, or a plain
    // close, T must still be found, and a dropped T must not come back from the files.
    bool tableLeft = c.cause != Cause::kTableDropped && c.cause != Cause::kTableDroppedAndReleased;
    EXPECT_EQ(static_cast<bool>(Table("T")), tableLeft);
    // What the held objects let go of goes after the database (freed memory
    // would show here under the sanitizers).
    db->Close();
    db = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, GoneObjects, ::testing::ValuesIn(Cases()),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx::test
