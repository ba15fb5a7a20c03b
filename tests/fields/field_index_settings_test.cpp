// Index and constraint settings of a field: requests the field's kind
// forbids are ignored with their warnings; uniqueness builds a unique index
// or, over repeated values, is refused and leaves the field as it was; an
// index drop waits while the field is unique; nullability changes keep the
// index right; settings are written to the schema, and a read-only schema
// refuses them before anything changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "fields/field_index_model.h"
#include "fields/numeric/numeric_fields.h"
#include "indexes/index_factory.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/index_usability.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "kernel/logs/logs_folder.h"
#include "support/error_of.h"

namespace orx::test {
namespace {

// A long field whose kind always has, or never has, the given flags.
class MaskedField : public ZField_Numeric_imp {
public:
    // The masks are fixed for the life of the field. A flag in the first can't be dropped and a
    // flag in the second can't be set.
    MaskedField(std::uint16_t on, std::uint16_t off) : ZField_Numeric_imp(String("m")), mOn(on), mOff(off) {}
    std::uint16_t get_FlagsAlwaysON() const override { return mOn; }
    std::uint16_t get_FlagsAlwaysOFF() const override { return mOff; }

private:
    std::uint16_t mOn, mOff;
};

class FieldSettings : public FieldTest {
protected:
    void TearDown() override {
        // Takes away the warning log a test may have installed, also when an assertion ended that
        // test early, so the next test starts without it.
        InitQueryOptions(nullptr, nullptr, nullptr);
        FieldTest::TearDown();
    }

    I_FieldEx* NewMasked(std::uint16_t on, std::uint16_t off, std::uint16_t flags) {
        smart_ptr<I_FieldEx> f(static_cast<I_FieldEx*>(new MaskedField(on, off)));
        f->FinishCreate(table.get(), kTypeLong, flags, nullptr);
        f->get_Storage()->Create();
        // This list keeps the field alive after the local pointer goes, so the raw pointer
        // returned stays usable during the test.
        fields.push_back(f);
        return f.get();
    }
    // Records 1..n with the values of `value` (k of the model's domain).
    void Fill(IndexedFieldModel& m, RecID n, std::function<int(RecID)> value) {
        // The value is chosen from the loop's number, not from the id that Add returns.
        for (RecID r = 1; r <= n; ++r) m.Add(value(r));
    }
    std::uint16_t Flags(I_FieldEx* f) { return f->get_Storage()->get_Flags(); }
    // Null when the field has no index. The pointer isn't owned, and a change of settings can
    // replace or drop the index, so the tests ask again after each change instead of keeping it.
    I_Index* IndexOf(I_FieldEx* f) { return f->get_Storage()->get_IndexFile(false).get(); }

    // The log returned is the one just installed, so the caller sees each warning as soon as it is
    // added.
    LogArrayPtr StartWarnings() {
        LogArrayPtr w(new LogArray(0, kNotOwnItems));
        InitQueryOptions(w, nullptr, nullptr);
        return w;
    }
};

// One request a field must ignore: the flags its kind forces on and off, the flags it is created
// with, the call itself and the warning expected.
struct IgnoredCase {
    char const* what;
    std::uint16_t on, off, flags;
    std::function<void(I_FieldEx*)> request;
    char const* warning;  // the whole line logged
};

TEST_F(FieldSettings, ForbiddenRequestsAreIgnoredWithTheirWarning) {
    // In the first seven rows the field's kind forbids the request. In the last the kind forbids
    // nothing, and the field's own uniqueness holds the index. The rows that drop something create
    // the field with that flag, so the request would be a real change. Warnings are compared
    // whole, including the space that ends the last one.
    IgnoredCase const cases[] = {
        {"set nullable", 0, kFieldNullable, 0, [](I_FieldEx* f) { f->put_Nullable(true); },
         "Set nullable ignored : Field T.m can not be nullable."},
        {"drop nullable", kFieldNullable, 0, kFieldNullable, [](I_FieldEx* f) { f->put_Nullable(false); },
         "Drop nullable ignored : Field T.m must be always nullable."},
        {"set indexed", 0, kFieldIndexed, 0, [](I_FieldEx* f) { f->put_Indexed(true); },
         "Set indexed ignored : Field T.m can not be indexed."},
        {"drop indexed", kFieldIndexed, 0, kFieldIndexed, [](I_FieldEx* f) { f->put_Indexed(false); },
         "Drop indexed ignored : Field T.m must be always indexed."},
        {"set unique", 0, kFieldUnique, 0, [](I_FieldEx* f) { f->put_Unique(true); },
         "Set unique ignored : Field T.m can not be unique."},
        {"drop unique", kFieldUnique, 0, kFieldUnique, [](I_FieldEx* f) { f->put_Unique(false); },
         "Drop unique ignored : Field T.m must be always unique."},
        {"set hash index", 0, kFieldIndexHashed, 0, [](I_FieldEx* f) { f->put_IndexHashed(true); },
         "Set hash-index ignored : Field T.m can not be indexed with hash-index."},
        {"drop indexed of a unique field", 0, 0, kFieldUnique, [](I_FieldEx* f) { f->put_Indexed(false); },
         "Drop indexed suspended : Field T.m is still indexed because of Unique or PK constraint. "},
    };
    for (IgnoredCase const& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case also runs with no log installed, as ignoring the request must not depend on
        // anyone listening. A new field for each run keeps one run from affecting the next.
        for (bool warningsOn : {true, false}) {
            LogArrayPtr w = warningsOn ? StartWarnings() : nullptr;
            I_FieldEx* f = NewMasked(c.on, c.off, c.flags);
            // Read back after creation instead of taken from the case, so the check doesn't depend
            // on creation keeping exactly the flags it was given.
            std::uint16_t before = Flags(f);
            c.request(f);
            EXPECT_EQ(Flags(f), before);
            if (warningsOn) {
                ASSERT_EQ(w->get_Count(), 1u);
                EXPECT_EQ(w->get_ItemAt(1).toUtf8(), c.warning);
            }
            // The round without warnings relies on this: it installs nothing itself, so the log of
            // the round before would still be in use.
            InitQueryOptions(nullptr, nullptr, nullptr);
        }
    }
}

TEST_F(FieldSettings, UniqueOverRepeatedValuesIsRefusedAndChangesNothing) {
    I_FieldEx* f = NewField("v", kTypeLong);
    IndexedFieldModel m(*table, *f, 3);
    // 200 records over 25 values put each value in eight records, so uniqueness can't hold.
    Fill(m, 200, [](RecID r) { return static_cast<int>(r % 25); });
    // Caught by hand, since EXPECT_THROW would check the type but not the code or the name the
    // error carries.
    try {
        f->put_Unique(true);
        FAIL() << "repeated values became unique";
    } catch (xConstraintError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x23503u);
        EXPECT_EQ(String(e.get_Arg(0)), String("T.v"));
    }
    EXPECT_FALSE(f->get_Unique());
    // Uniqueness brings an index with it, so a refusal has to take back both the flag and the
    // index file, not just the unique setting.
    EXPECT_FALSE(f->get_Indexed());
    EXPECT_EQ(IndexOf(f), nullptr);

    // Indexed first, the refused uniqueness keeps the plain index.
    f->put_Indexed(true);
    EXPECT_THROW(f->put_Unique(true), xConstraintError);
    EXPECT_FALSE(f->get_Unique());
    ASSERT_TRUE(IndexOf(f));
    EXPECT_FALSE(IndexOf(f)->get_IsUnique());
    // The searches compare the index with a scan, so an index damaged by the refused rebuild would
    // show here. The wrapper is needed because a failed ASSERT inside the model returns only from
    // the model's method.
    ASSERT_NO_FATAL_FAILURE(m.VerifySearches(10));
}

TEST_F(FieldSettings, UniqueIndexOverDistinctValuesRefusesARepeatedOne) {
    I_FieldEx* f = NewField("v", kTypeLong);
    IndexedFieldModel m(*table, *f, 4);
    // The numbers 1 to 20 give 20 different values; 5, for example, becomes (5 - 12) * 1000003 =
    // -7000021. With no repeats the unique index can be built.
    Fill(m, 20, [](RecID r) { return static_cast<int>(r); });
    f->put_Unique(true);
    EXPECT_TRUE(f->get_Unique());
    EXPECT_TRUE(f->get_Indexed());
    ASSERT_TRUE(IndexOf(f));
    EXPECT_TRUE(IndexOf(f)->get_IsUnique());
    // The same unique field answers with either kind of index, depending only on the argument.
    EXPECT_EQ(f->DefineIndexType(false), kIndexKindUnique);
    EXPECT_EQ(f->DefineIndexType(true), kIndexKindNotUnique);
    ASSERT_NO_FATAL_FAILURE(m.VerifySearches(10));
    try {
        // Record 5 already has this value. The exception leaves Add before the model notes the new
        // record, so the model knows nothing of it and isn't used again afterwards.
        m.Add(5);
        FAIL() << "a repeated value entered a unique index";
    } catch (xIndexError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x83504u);
    }
}

TEST_F(FieldSettings, IndexDropWaitsForUniquenessToGo) {
    I_FieldEx* f = NewField("v", kTypeLong, kFieldUnique);
    // Created with only the unique flag, the field reports itself as indexed too.
    EXPECT_TRUE(f->get_Indexed());
    // The request isn't lost. It has no effect while the field is unique, and is carried out when
    // uniqueness goes a few lines below.
    f->put_Indexed(false);
    EXPECT_TRUE(f->get_Indexed());
    EXPECT_TRUE(f->get_Unique());
    ASSERT_TRUE(IndexOf(f));
    f->put_Unique(false);
    EXPECT_FALSE(f->get_Unique());
    EXPECT_FALSE(f->get_Indexed());
    EXPECT_EQ(IndexOf(f), nullptr);

    // Without a waiting drop the field keeps a plain index.
    I_FieldEx* g = NewField("w", kTypeLong);
    // The same steps without a drop request in between: the index outlives uniqueness but must be
    // exchanged for one that accepts repeated values.
    g->put_Unique(true);
    ASSERT_TRUE(IndexOf(g) && IndexOf(g)->get_IsUnique());
    g->put_Unique(false);
    EXPECT_TRUE(g->get_Indexed());
    ASSERT_TRUE(IndexOf(g));
    EXPECT_FALSE(IndexOf(g)->get_IsUnique());
}

TEST_F(FieldSettings, NullabilityChangesKeepTheIndexRight) {
    I_FieldEx* f = NewField("v", kTypeLong);
    IndexedFieldModel m(*table, *f, 6);
    Fill(m, 300, [](RecID r) { return static_cast<int>(r % 25); });
    // Indexed first, so that both nullability changes below meet an index already full of records.
    f->put_Indexed(true);
    f->put_Nullable(true);
    EXPECT_TRUE(f->get_Nullable());
    // Records stored before stay not NULL.
    EXPECT_EQ(f->FindNulls(nullptr), nullptr);
    // The model asks the field whether it is nullable at each draw, so NULLs start to appear only
    // now. It draws from -2 to 24 and turns both negative numbers into NULL, about two draws in
    // 27.
    m.RandomBatch(300);  // now with NULLs
    smart_ptr<BitSet> nulls = f->FindNulls(nullptr);
    // Must stop the test on failure, since the set is dereferenced further down.
    ASSERT_NE(nulls, nullptr);
    ASSERT_NO_FATAL_FAILURE(m.VerifySearches(15));
    // While a record holds NULL the field does not stop taking it, and the
    // refusal changes nothing.
    EXPECT_EQ(ErrorOf([&] { f->put_Nullable(false); }), 0x23504u);
    EXPECT_TRUE(f->get_Nullable());
    ASSERT_NO_FATAL_FAILURE(m.VerifySearches(15));
    // Gives every NULL record a value, the set having been taken before. Once none is left, the
    // same request that was refused above goes through.
    nulls->ForEach([&](RecID r) { m.Update(r, 7); });
    f->put_Nullable(false);
    EXPECT_FALSE(f->get_Nullable());
    EXPECT_TRUE(f->get_Indexed());
    ASSERT_NO_FATAL_FAILURE(m.VerifySearches(15));
}

TEST_F(FieldSettings, SettingsReachTheSchemaAndAReadOnlySchemaRefusesThem) {
    smart_ptr<TestSchema> schema(new TestSchema);
    // The schema setters used below are called on Field_Imp, hence the cast from the interface.
    auto* f = dynamic_cast<Field_Imp*>(NewField("v", kTypeLong));
    f->put_Schema(schema.get());
    f->put_SchemaObjectID(40);
    IndexedFieldModel m(*table, *f, 7);
    // All 30 values differ, so the request for uniqueness further down can succeed. Numbers past
    // the model's domain of 25 are fine here, as each one still gives a value of its own.
    Fill(m, 30, [](RecID r) { return static_cast<int>(r); });
    // Reads from the schema under the field's object ID, so the checks see what was stored and not
    // what the field remembers.
    auto stored = [&](SysItemKind kind) { return schema->GetPropertyAsLong(40, kind, nullptr); };

    f->put_Indexed(true);
    EXPECT_EQ(stored(kProp_Indexed), 1);
    f->put_Unique(true);
    EXPECT_EQ(stored(kProp_Unique), 1);
    f->put_Nullable(true);
    EXPECT_EQ(stored(kProp_Nullable), 1);
    f->put_Unique(false);
    EXPECT_EQ(stored(kProp_Unique), 0);
    EXPECT_EQ(stored(kProp_Indexed), 1);  // still indexed, and so stored

    // Switched on only after the changes above. The field is now indexed and nullable but not
    // unique, so three of the requests below ask for what already holds: indexed on, unique off
    // and nullable on.
    schema->readOnly = true;
    std::uint16_t before = Flags(f);
    // Refused even when nothing would change.
    std::function<void()> const requests[] = {
        [&] { f->put_Indexed(true); },  [&] { f->put_Indexed(false); }, [&] { f->put_Unique(false); },
        [&] { f->put_Unique(true); },   [&] { f->put_Nullable(true); }, [&] { f->put_Nullable(false); },
        [&] { f->put_StorageIndexed(false); },
    };
    for (auto const& request : requests) {
        try {
            request();
            // Records the failure without leaving the test, so the remaining requests are still
            // tried.
            ADD_FAILURE() << "a read-only schema let a setting change";
        } catch (xDBError const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x51503u);
        }
    }
    // Compared once after all the requests: a single one that changed a flag before it was refused
    // would be seen here, unless a later one put it back.
    EXPECT_EQ(Flags(f), before);
    ASSERT_NO_FATAL_FAILURE(m.VerifySearches(5));
}

TEST_F(FieldSettings, ATableOutsideTheSchemaGetsATemporaryIndex) {
    // Replaced before the field is made, so that the field, the model and its records all belong
    // to the new table.
    table = new TestTable(0, folder.str(), &cache);
    smart_ptr<TestSchema> schema(new TestSchema);
    auto* f = dynamic_cast<Field_Imp*>(NewField("v", kTypeLong));
    f->put_Schema(schema.get());
    IndexedFieldModel m(*table, *f, 8);
    Fill(m, 40, [](RecID r) { return static_cast<int>(r % 7); });
    f->put_Indexed(true);
    ASSERT_TRUE(IndexOf(f));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the name open.
    EXPECT_TRUE(IndexOf(f)->get_Name().toUtf8().rfind("tmp_index_", 0) == 0) << IndexOf(f)->get_Name().toUtf8();
    // The field does have a schema, so an empty one shows that the index was made without
    // recording anything there. The same must hold after the drop.
    EXPECT_TRUE(schema->plain.empty());
    ASSERT_NO_FATAL_FAILURE(m.VerifySearches(10));
    f->put_Indexed(false);
    EXPECT_EQ(IndexOf(f), nullptr);
    EXPECT_TRUE(schema->plain.empty());
}

TEST_F(FieldSettings, ANewFieldIDRenamesTheIndexAndKeepsItRight) {
    smart_ptr<TestSchema> schema(new TestSchema);
    // Indexed from creation, so an index already exists under the old ID when the ID changes.
    auto* f = dynamic_cast<Field_Imp*>(NewField("v", kTypeLong, kFieldIndexed));
    f->put_Schema(schema.get());
    f->put_SchemaObjectID(40);
    IndexedFieldModel m(*table, *f, 10);
    Fill(m, 60, [](RecID r) { return static_cast<int>(r % 9); });
    std::uint16_t old = f->get_ID();
    // The sum is an int and is cast back to the width of the ID.
    f->put_ID_Ex(static_cast<std::uint16_t>(old + 20));
    EXPECT_EQ(f->get_ID(), old + 20);
    EXPECT_EQ(schema->GetPropertyAsLong(40, kProp_FieldID, nullptr), old + 20);
    ASSERT_TRUE(IndexOf(f));
    // The flag and the pointer alone wouldn't show an index that lost its contents in the rename;
    // comparing its answers with a scan does.
    ASSERT_NO_FATAL_FAILURE(m.VerifySearches(5));
    f->put_IndexName(String("by_v"));
    EXPECT_EQ(schema->GetProperty(40, kProp_IndexName), String("by_v"));
}

TEST_F(FieldSettings, ClearingAllIndexFlagsDropsUniquenessAndIndex) {
    I_FieldEx* f = NewField("v", kTypeLong, kFieldUnique | kFieldNullable);
    IndexedFieldModel m(*table, *f, 9);
    // Records 4, 8, 12, 16 and 20 are NULL and the other 15 values differ. Filling them in without
    // an error also shows that a unique index accepts more than one NULL.
    Fill(m, 20, [](RecID r) { return r % 4 == 0 ? -1 : static_cast<int>(r); });
    ASSERT_TRUE(IndexOf(f));
    // One call removes both, with no need to drop uniqueness first as with a plain index drop.
    // Nullability isn't an index setting and has to survive.
    f->ClearAllIndexedFlags();
    EXPECT_FALSE(f->get_Unique());
    EXPECT_FALSE(f->get_Indexed());
    EXPECT_EQ(IndexOf(f), nullptr);
    EXPECT_TRUE(f->get_Nullable());
}

// A search's temporary index: made and dropped on a field that can be
// indexed; on one that cannot, a warning that is on disk at once, since the
// search that asked goes on without the index.
TEST_F(FieldSettings, TemporaryIndexOrItsWarning) {
    I_FieldEx* f = NewField("v", kTypeLong);
    // Goes through the field's ordinary indexed setting, so the flag is on for as long as the
    // temporary index exists.
    CreateTemporaryIndex(f);
    EXPECT_TRUE(f->get_Indexed());
    EXPECT_NE(IndexOf(f), nullptr);
    DropTemporaryIndex(f);
    EXPECT_FALSE(f->get_Indexed());

    TempFolder logs;
    // The folder is set before logging to a file is turned on, so that the warning lands in the
    // temporary folder.
    SetLogsCatalogLocation(String(logs.str().c_str()));
    gWarningsMode.set_global_value(kLogModeToFile);
    I_FieldEx* m = NewMasked(0, kFieldIndexed, 0);
    CreateTemporaryIndex(m);
    EXPECT_FALSE(m->get_Indexed());
    std::string text;
    for (auto const& e : std::filesystem::directory_iterator(logs.path())) {
        // Only the start of the file name is relied on, and other files in the folder are passed
        // over.
        if (e.path().filename().string().rfind("Warnings", 0) != 0) continue;
        // Read while logging is still on and before the cleanup below. Moved after the cleanup,
        // this would no longer prove that the warning was on disk at once.
        std::ifstream in(e.path());
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    gWarningsMode.set_global_value(0);
    // Runs while the temporary folder still exists, since that goes only when the test's scope
    // ends.
    GlobalsEx_Cleanup();
    // Looks for the sentence inside the text, because the file may hold more than the message
    // itself.
    EXPECT_NE(text.find("Set indexed ignored : Field T.m can not be indexed."), std::string::npos) << text;
}

}  // namespace
}  // namespace orx::test
