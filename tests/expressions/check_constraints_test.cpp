// Check constraints over a disk table, side by side with SQLite's CHECK on
// the same table: random adds, updates and bulk updates over many seeds,
// each refused or taken as SQLite does (a NULL condition lets the record
// pass on both sides),
// with the whole table compared after every step and after a reopen; the
// refusals' codes and names, stored records verified when a check is added,
// and texts that do not compile.
#include <random>
#include <string>
#include <vector>

#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/expression_fixture.h"
#include "expressions/table_fixture.h"
#include "support/sqlite_peer.h"
#include "support/test_expression_parser.h"
#include "schema/i_consumer.h"
#include "tables/constraints/i_constrainable.h"
#include "zshared/containers/bit_set.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/field_types.h"

namespace orx::test {
namespace {

// The conditions, in the words both sides read.
char const* const kConditions[] = {
    "a > 0",
    "a + b < 10",
    "a > 0 AND b > 0",
    "a IS NOT NULL",
    "NOT (a = b)",
    "a * 2 <> b OR b IS NULL",
    "s <> 'x'",
    "a >= -3 AND (b <= 4 OR s = 'y')",
};

// A table of three nullable columns and helpers that make one change each. The helpers turn a
// thrown refusal into false plus its code, so the outcome can be set directly against SQLite's
// answer.
class CheckConstraints : public ExpressionTableTest {
protected:
    void SetUp() override {
        ExpressionTableTest::SetUp();
        I_TableEx* t = NewTable("t");
        t->CreateField(String("a"), kTypeLLong, kFieldNullable, nullptr);
        t->CreateField(String("b"), kTypeLLong, kFieldNullable, nullptr);
        t->CreateField(String("s"), kTypeVarChar, kFieldNullable, Props({{"MAX_LEN", 10}}));
    }

    I_Constrainable* Owner() const {
        // Asked for anew on each call, so it stays right after a reopen has replaced the table.
        // The cast from the untyped result is only valid because it names the same interface as
        // the id.
        return static_cast<I_Constrainable*>(Table("t")->QueryInterface(I_Constrainable::kIID));
    }
    // Errors are not caught here: callers that expect a refusal wrap the call in ThrownBy.
    smart_ptr<I_Constraint> AddCheck(char const* name, char const* text) {
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        props->Add(new Prop_Simple(String("METHOD_TEXT"), String(text)));
        return Table("t")->CreateConstraint(String(name), kConstraint_Check, false,
                                            smart_ptr<I_PropertyContainer const>(props.get()));
    }

    struct Row {
        int a, b;  // kNull for NULL
        char const* s;
    };
    // Marks NULL inside a plain int. The random values run from -4 to 8 and no table below uses
    // 1000, so it cannot be mistaken for data.
    static constexpr int kNull = 1000;

    static std::string Sql(int v) { return v == kNull ? "NULL" : std::to_string(v); }
    // The text goes between the quotes as it is, so the test texts must not contain a quote.
    static std::string Sql(char const* s) { return s ? "'" + std::string(s) + "'" : "NULL"; }

    void Put(I_TableEx* t, char const* field, int v) {
        if (v == kNull)
            SetNull(t, field);
        else
            SetNumber(t, field, v);
    }
    // Our add; true when it was taken, the code of a refusal in `code`.
    bool Add(Row const& r, std::uint32_t& code) {
        I_TableEx* t = Table("t");
        // The code is set on each call, to 0 when nothing was thrown, so a value left from an
        // earlier step cannot linger.
        code = ThrownBy([&] {
                   AddRecord(t, [&] {
                       Put(t, "a", r.a);
                       Put(t, "b", r.b);
                       // A missing text is simply not set and is stored as NULL, matching the NULL
                       // that Sql writes for the peer.
                       if (r.s) SetText(t, "s", r.s);
                   });
               }).code;
        Clean();
        return code == 0;
    }
    // A refused change leaves its values marked in the buffer, for the host to
    // mend and try again; the next step starts afresh.
    void Clean() {
        // Only the marks are cleared. All three fields are covered because an add may have set
        // each of them.
        for (char const* name : {"a", "b", "s"}) Field(Table("t"), name)->put_IsDirty(false);
    }
    // Our update of one field of record id.
    bool Update(RecID id, char const* field, int v, std::uint32_t& code) {
        I_TableEx* t = Table("t");
        code = ThrownBy([&] {
                   // The record is made current before its update buffer is changed; the condition
                   // may also read the fields that this update leaves alone.
                   t->put_RecID(id);
                   I_FieldEx* f = Field(t, field);
                   if (v == kNull) {
                       f->put_IsNull(true, kValueAccessUpdate);
                   } else {
                       f->get_Value(kValueAccessUpdate)->put_LLong(v);
                       // The stored value may have been NULL, so the null state is cleared
                       // explicitly after the number is put.
                       f->put_IsNull(false, kValueAccessUpdate);
                   }
                   // Marks the field as changed for the update that follows.
                   f->put_IsDirty(true);
                   t->UpdateRecord(id);
               }).code;
        Clean();
        return code == 0;
    }
    // Our bulk update of one field of every record.
    bool UpdateAll(char const* field, int v, std::uint32_t& code) {
        I_TableEx* t = Table("t");
        // No record is made current: the one value in the update buffer is applied to every record
        // in the set. If the condition fails for one of them the whole update is refused, as with
        // SQLite's UPDATE without WHERE, and the row comparison shows whether anything was left
        // behind.
        code = ThrownBy([&] {
                   I_FieldEx* f = Field(t, field);
                   if (v == kNull) {
                       f->put_IsNull(true, kValueAccessUpdate);
                   } else {
                       f->get_Value(kValueAccessUpdate)->put_LLong(v);
                       f->put_IsNull(false, kValueAccessUpdate);
                   }
                   f->put_IsDirty(true);
                   t->UpdateAllRecords(smart_ptr<orx::Set>(t->SelectAllRecords().get()));
               }).code;
        Clean();
        return code == 0;
    }

    // Our records as SQLite's Select gives them: rowid|a|b|s, sorted.
    std::vector<std::string> Rows() {
        I_TableEx* t = Table("t");
        std::vector<std::string> rows;
        smart_ptr<BitSet> all = t->SelectAllRecords();
        // An empty table may give no set at all, which here means no rows.
        if (!all) return rows;
        all->ForEach([&](RecID id) {
            std::string row = std::to_string(id);
            for (char const* name : {"a", "b", "s"}) {
                I_FieldEx* f = Field(t, name);
                // Read into a separate value, so that listing the rows leaves the field buffers
                // alone for the next step.
                smart_ptr<I_Value> v = f->get_Value()->Clone(false);
                f->ReadValue(id, v.get());
                // The word for NULL has to match what the peer's Select prints.
                row += "|" + (v->get_IsNull() ? std::string("<null>") : v->get_String().toUtf8());
            }
            rows.push_back(row);
        });
        // Sorted as text, so the row of id 10 comes before that of id 2. The peer's rows must be
        // in the same order, since the two lists are compared item by item.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    StTestExpressionParser parser;
};

// The parameter is the seed; it fixes both the conditions chosen and the whole run of changes.
class CheckConstraintsAgainstSqlite : public CheckConstraints, public ::testing::WithParamInterface<unsigned> {};

TEST_P(CheckConstraintsAgainstSqlite, EveryChangeIsTakenOrRefusedAsSqliteDoes) {
    unsigned seed = GetParam();
    // The engine's sequence for a seed is fixed by the C++ standard. Values are taken from it with
    // % and not through the library's distributions, whose results may differ between
    // implementations, so a failing seed can be run again anywhere.
    std::mt19937 rng(seed);
    // One or two conditions a seed, the same on both sides.
    std::vector<char const*> chosen{kConditions[seed % std::size(kConditions)]};
    // Every third seed gets a second condition. Seed 6 takes entry 6, "s <> 'x'", and entry 6 / 3
    // = 2, "a > 0 AND b > 0". Seeds 12 and 24 pick the same entry twice, which is allowed because
    // the checks are named ck0 and ck1.
    if (seed % 3 == 0) chosen.push_back(kConditions[(seed / 3) % std::size(kConditions)]);
    SqlitePeer peer(":memory:");
    std::string create = "CREATE TABLE t(a INTEGER, b INTEGER, s TEXT";
    for (std::size_t i = 0; i < chosen.size(); ++i) create += std::string(", CHECK (") + chosen[i] + ")";
    ASSERT_TRUE(peer.Exec(create + ")"));
    for (std::size_t i = 0; i < chosen.size(); ++i)
        ASSERT_TRUE(AddCheck(("ck" + std::to_string(i)).c_str(), chosen[i])) << chosen[i];

    // One draw in six is NULL; the rest fall in -4 to 8, around the bounds used in the conditions.
    // The cast comes before the subtraction because the engine's numbers are unsigned and would
    // wrap below zero.
    auto number = [&] { return rng() % 6 == 0 ? kNull : static_cast<int>(rng() % 13) - 4; };
    char const* const texts[] = {nullptr, "x", "y", "z"};
    // The id the next taken record should get. It is written into SQLite's rowid, so a refused add
    // must not use up an id on our side, or the row lists would differ.
    RecID next = 1;
    int refused = 0;
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE(step);
        std::uint32_t code = 0;
        unsigned what = rng() % 10;
        // Six steps in ten add a record, three update one and one updates all. While the table is
        // empty an add is forced: there is nothing to update, and `next - 1` would be a zero
        // divisor below.
        if (what < 6 || next == 1) {
            // Braces make the three draws happen from left to right; as function arguments their
            // order would be open and a seed could give different rows.
            Row r{number(), number(), texts[rng() % 4]};
            bool theirs = peer.Exec("INSERT INTO t(rowid, a, b, s) VALUES(" + std::to_string(next) + "," + Sql(r.a) +
                                    "," + Sql(r.b) + "," + Sql(r.s) + ")");
            bool ours = Add(r, code);
            ASSERT_EQ(ours, theirs) << Sql(r.a) << " " << Sql(r.b) << " " << Sql(r.s);
            // Agreement on the outcome is not enough: our refusal must be the check's own error
            // and not some other failure.
            if (!ours) { ASSERT_EQ(code, 0x23504u); }
            if (ours) ++next;
        } else if (what < 9) {
            // Nothing is deleted in this run, so every id from 1 to next - 1 exists.
            RecID id = 1 + rng() % (next - 1);
            char const* field = rng() % 2 ? "a" : "b";
            int v = number();
            bool theirs = peer.Exec(std::string("UPDATE t SET ") + field + " = " + Sql(v) +
                                    " WHERE rowid = " + std::to_string(id));
            bool ours = Update(id, field, v, code);
            ASSERT_EQ(ours, theirs) << id << " " << field << " " << Sql(v);
        } else {
            char const* field = rng() % 2 ? "a" : "b";
            int v = number();
            bool theirs = peer.Exec(std::string("UPDATE t SET ") + field + " = " + Sql(v));
            bool ours = UpdateAll(field, v, code);
            ASSERT_EQ(ours, theirs) << "all " << field << " " << Sql(v);
        }
        if (code != 0) ++refused;
        // Compared after each step, refused or not, so a difference is caught at the step that
        // made it.
        ASSERT_EQ(Rows(), peer.Select("SELECT rowid, a, b, s FROM t")) << "a refused change leaves nothing";
    }
    // A run without a single refusal would agree with SQLite without having tested the checks.
    EXPECT_GT(refused, 0) << "the run met the condition";
    Reopen();
    EXPECT_EQ(Owner()->get_ConstraintCount(), chosen.size()) << "the checks are read back";
    EXPECT_EQ(Rows(), peer.Select("SELECT rowid, a, b, s FROM t"));
    // After the reopen the checks still refuse.
    Row bad{kNull, kNull, "x"};
    // The expected answer comes from SQLite because it depends on the seed: for this row "a IS NOT
    // NULL" and "s <> 'x'" are false and refuse it, while "a > 0" is NULL and lets it pass.
    bool theirs = peer.Exec("INSERT INTO t(rowid, a, b, s) VALUES(" + std::to_string(next) + ",NULL,NULL,'x')");
    std::uint32_t code = 0;
    EXPECT_EQ(Add(bad, code), theirs);
}

// The end of Range is not included, so the seeds are 1 to 24 and each of the eight conditions
// comes first in three of them.
INSTANTIATE_TEST_SUITE_P(Seeds, CheckConstraintsAgainstSqlite, ::testing::Range(1u, 25u),
    ::testing::PrintToStringParamName());

TEST_F(CheckConstraints, ARefusalNamesTheTableAndTheConstraint) {
    ASSERT_TRUE(AddCheck("positive", "a > 0"));
    std::uint32_t code = 0;
    EXPECT_TRUE(Add({1, 1, nullptr}, code));
    Thrown e = ThrownBy([&] {
        I_TableEx* t = Table("t");
        AddRecord(t, [&] { SetNumber(t, "a", -1); });
    });
    EXPECT_EQ(e.code, 0x23504u);
    EXPECT_EQ(e.args[0], "t");
    EXPECT_EQ(e.args[1], "positive");
    smart_ptr<I_Constraint> c = Owner()->get_Constraint(String("positive"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->get_Kind(), kConstraint_Check);
    // Only the fields the condition reads are counted, here `a` alone out of three.
    EXPECT_EQ(c->get_FieldCount(), 1u);
    // Positions of the constraint's fields start at 1.
    EXPECT_EQ(c->get_FieldEx(1), Field(Table("t"), "a"));
    // A change to a field the condition does not read need not ask the check.
    EXPECT_FALSE(c->get_DependOn(Field(Table("t"), "b")));
    auto* consumer = static_cast<I_Consumer*>(c->QueryInterface(I_Consumer::kIID));
    ASSERT_TRUE(consumer);
    EXPECT_EQ(consumer->DescribeSelf().toUtf8(), "constraint 'positive'");
    // A disabled check still refuses; a dropped one no longer does.
    c->put_Enabled(false);
    EXPECT_FALSE(Add({-1, 0, nullptr}, code));
    Owner()->DropConstraint(String("positive"));
    // The same row that was refused a moment ago is taken now, so the drop has effect at once; the
    // reopen below shows that it is also stored.
    EXPECT_TRUE(Add({-1, 0, nullptr}, code));
    Reopen();
    EXPECT_FALSE(Owner()->get_Constraint(String("positive")));
}

// Only a false condition refuses a record: one that is NULL (unknown) lets
// it pass on an add and on an update, and a stored record it is NULL for
// does not refuse the check itself; NULL under AND, OR and NOT keeps the
// three-valued answers.
TEST_F(CheckConstraints, AConditionThatIsNullLetsTheRecordPass) {
    // `taken` serves twice: for adding the row under the check, and for adding the check over the
    // stored row. Two rows show how NULL combines: NULL OR false stays NULL, so {NULL, -1} passes
    // "a > 0 OR b > 0", whereas NULL AND false is false, so the same row is refused by "a > 0 AND
    // b > 0". Where `updated` is null the update half is skipped and `updateTaken` is not read.
    struct Case {
        char const* condition;
        Row row;
        bool taken;
        char const* updated;  // a field set to NULL from {2, 1, "y"}, or null
        bool updateTaken;
    } const cases[] = {
        {"a > 0", {kNull, 1, "x"}, true, "a", true},
        {"a > 0", {1, kNull, nullptr}, true, "b", true},
        {"a > 0", {-1, kNull, nullptr}, false, nullptr, false},
        {"a > 0 OR b > 0", {kNull, -1, "x"}, true, nullptr, false},
        {"a > 0 OR b > 0", {kNull, 1, "x"}, true, "a", true},
        {"a > 0 OR b > 0", {-1, -1, "x"}, false, nullptr, false},
        {"a > 0 AND b > 0", {kNull, -1, "x"}, false, "b", true},
        {"a > 0 AND b > 0", {kNull, 1, "x"}, true, "a", true},
        {"a < 0 AND b > 0", {kNull, 1, "x"}, true, nullptr, false},
        {"NOT (a = b)", {1, kNull, "x"}, true, "b", true},
        {"NOT (a = b)", {1, 1, "x"}, false, nullptr, false},
        {"s <> 'x'", {1, 1, nullptr}, true, nullptr, false},
        {"s <> 'x'", {1, 1, "x"}, false, nullptr, false},
        {"a IS NULL OR a > 0", {kNull, 1, "x"}, true, "a", true},
        {"a IS NOT NULL", {kNull, 1, "x"}, false, "a", false},
    };
    I_TableEx* t = Table("t");
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " over " + Sql(c.row.a) + ", " + Sql(c.row.b) + ", " + Sql(c.row.s));
        // Emptied before the check is added, because AddCheck verifies the stored records and the
        // row of the previous case could refuse it.
        t->Truncate();
        ASSERT_TRUE(AddCheck("ck", c.condition));
        std::uint32_t code = 0;
        EXPECT_EQ(Add(c.row, code), c.taken);
        if (!c.taken) {
            EXPECT_EQ(code, 0x23504u);
        }
        if (c.updated) {
            t->Truncate();
            // The starting row has to satisfy the condition itself. "a < 0 AND b > 0" is false for
            // a = 2, so that case has no update half.
            ASSERT_TRUE(Add({2, 1, "y"}, code));
            RecID id = 0;
            // The id is looked up and not taken to be 1, so the test does not depend on how ids
            // run after Truncate.
            t->SelectAllRecords()->ForEach([&](RecID r) { id = r; });
            // Setting b to NULL under "a > 0 AND b > 0" gives true AND NULL, which is NULL and
            // passes; setting a to NULL under "a IS NOT NULL" gives false and is refused.
            EXPECT_EQ(Update(id, c.updated, kNull, code), c.updateTaken) << c.updated;
        }
        // Stored before the check: the check is refused only over a record
        // it is false for.
        Owner()->DropConstraint(String("ck"));
        t->Truncate();
        // The check was dropped above, so even a row it is false for can be stored.
        ASSERT_TRUE(Add(c.row, code));
        Thrown e = ThrownBy([&] { AddCheck("ck", c.condition); });
        EXPECT_EQ(e.code, c.taken ? 0u : 0x23504u);
        // A refused check left nothing to drop. One that was accepted has to go, because the next
        // case adds its own under the same name.
        if (c.taken) Owner()->DropConstraint(String("ck"));
    }
}

TEST_F(CheckConstraints, AddingACheckVerifiesTheStoredRecords) {
    std::uint32_t code = 0;
    // Only the third record breaks "a > 0", so the verification has to go past the first ones to
    // find it.
    for (int a : {5, 6, -7, 8}) ASSERT_TRUE(Add({a, 0, nullptr}, code));
    Thrown e = ThrownBy([&] { AddCheck("ck", "a > 0"); });
    EXPECT_EQ(e.code, 0x23504u);
    EXPECT_EQ(e.args[0], "t");
    EXPECT_EQ(Owner()->get_ConstraintCount(), 0u) << "the refused check leaves the list";
    // -9 would fail "a > 0"; that it is taken shows that the refused check no longer acts on new
    // records.
    EXPECT_TRUE(Add({-9, 0, nullptr}, code));
    // Over several fields: a Constraint_Check_N that reads both.
    smart_ptr<I_Constraint> two = AddCheck("two", "a + b > -100");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->get_FieldCount(), 2u);
    // Over no field: tested once, on the buffer, and every field's change
    // asks it.
    smart_ptr<I_Constraint> none = AddCheck("none", "1 = 1");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->get_FieldCount(), 0u);
    // The condition names no field, so there is none to tie it to; even `s`, which it does not
    // mention, counts as one it depends on.
    EXPECT_TRUE(none->get_DependOn(Field(Table("t"), "s")));
    Thrown never = ThrownBy([&] { AddCheck("never", "1 = 0"); });
    // A condition that is false for everything is refused when it is added, although it reads no
    // field of any record.
    EXPECT_EQ(never.code, 0x23504u);
    EXPECT_EQ(never.args[1], "never");
    Reopen();
    ASSERT_TRUE(Owner()->get_Constraint(String("two")));
    EXPECT_EQ(Owner()->get_Constraint(String("two"))->get_FieldCount(), 2u) << "the fields are found again";
    // -200 + 0 is not above -100, so the check read back from disk still computes over both
    // fields.
    EXPECT_FALSE(Add({-200, 0, nullptr}, code));
}

TEST_F(CheckConstraints, AClonedDatabaseKeepsItsChecks) {
    ASSERT_TRUE(AddCheck("positive", "a > 0"));
    ASSERT_TRUE(AddCheck("pair", "a + b < 10"));
    std::uint32_t code = 0;
    ASSERT_TRUE(Add({1, 2, "x"}, code));
    // The clone is made once with the records and once with the structure only; the checks must be
    // present and working in both.
    for (bool withData : {true, false}) {
        SCOPED_TRACE(withData);
        char const* name = withData ? "copy" : "shape";
        db->CloneDB(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(Path(name))).get()), withData);
        // The clone is opened as a database of its own, so its checks come from what was written
        // to disk and not from the objects of the source.
        smart_ptr<I_Database> copy = NewDatabase(name);
        copy->Open();
        I_TableEx* t = copy->get_Table(String("t")).get();
        ASSERT_TRUE(t);
        auto* owner = static_cast<I_Constrainable*>(t->QueryInterface(I_Constrainable::kIID));
        ASSERT_TRUE(owner->get_Constraint(String("positive")));
        ASSERT_TRUE(owner->get_Constraint(String("pair")));
        EXPECT_EQ(owner->get_Constraint(String("pair"))->get_FieldCount(), 2u);
        EXPECT_EQ(t->get_RecordCount(), withData ? 1u : 0u);
        // b is not set, so a + b is NULL and "pair" lets the record pass; only "positive" can be
        // the check that is named.
        Thrown refused = ThrownBy([&] { AddRecord(t, [&] { SetNumber(t, "a", -5); }); });
        EXPECT_EQ(refused.code, 0x23504u);
        EXPECT_EQ(refused.args[1], "positive");
        Thrown pair = ThrownBy([&] {
            AddRecord(t, [&] {
                // 5 + 5 = 10 is not below 10, while a > 0 holds, so this time the refusal has to
                // come from "pair".
                SetNumber(t, "a", 5);
                SetNumber(t, "b", 5);
            });
        });
        EXPECT_EQ(pair.args[1], "pair");
        copy->Close();
    }
}

TEST_F(CheckConstraints, TextsThatDoNotCompileAreRefused) {
    // An empty text and one that does not compile share a code and differ in the first argument.
    // The third text parses but names a field the table does not have.
    struct Case {
        char const* text;
        std::uint32_t code;
        char const* arg0;
    } const cases[] = {
        {"", 0x2350D, "Text"},
        {"a >", 0x2350D, "METHOD_TEXT"},
        {"nosuch > 1", 0x2350D, "METHOD_TEXT"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        Thrown e = ThrownBy([&] { AddCheck("bad", c.text); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.args[0], c.arg0);
        // Each refusal has to leave the list empty, which also frees the name "bad" for the next
        // text.
        EXPECT_EQ(Owner()->get_ConstraintCount(), 0u);
    }
    // Leaving the property out altogether is a different error from giving it an empty text:
    // 0x23507 here against 0x2350D above.
    smart_ptr<PropertyContainer> none(new PropertyContainer);
    EXPECT_EQ(ThrownBy([&] {
                  Table("t")->CreateConstraint(String("x"), kConstraint_Check, false,
                                               smart_ptr<I_PropertyContainer const>(none.get()));
              }).code,
              0x23507u);
}

}  // namespace
}  // namespace orx::test
