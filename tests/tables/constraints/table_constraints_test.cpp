// The constraints of a table: the list sorted by kind, naming and name
// rules, adding and dropping with the schema's read-only rule, the maps
// between fields and constraints against a brute-force map, and the checks
// the record changes run.
#include <random>

#include "kernel/errors/exceptions.h"
#include "tables/constraint_fixture.h"
#include "zshared/values/field_types.h"

namespace orx::test {
namespace {

// Checks how a table keeps its constraints, with FakeConstraint objects that note the calls they
// get. Each test starts with a table T that has the fields a and b, at positions 1 and 2.
// AppendConstraint names a constraint and puts it in the list by kind; AddConstraint follows for
// the same constraint, calls OnAddToOwner and counts the schema change, and takes the constraint
// off the list again when it fails. Drops, record changes and the queries between fields and
// constraints are then checked against that list.
class Constraints : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        t = MakeTable("T");
        a = t->CreateField(String("a"), kTypeLong, kFieldNullable, nullptr).get();
        b = t->CreateField(String("b"), kTypeLong, kFieldNullable, nullptr).get();
    }
    // Stops at AppendConstraint, so the constraint is listed and asked about records but has no
    // "on add" in its calls. The fake itself is returned, so that a test can read calls or set
    // refuseOnAdd and upsert later.
    smart_ptr<FakeConstraint> Append(char const* name, EConstraintKind kind, std::vector<I_FieldEx*> fields = {}) {
        smart_ptr<FakeConstraint> c = new FakeConstraint(name, kind, std::move(fields));
        t->AppendConstraint(smart_ptr<I_Constraint>(c.get()));
        return c;
    }

    smart_ptr<Table> t;
    I_FieldEx* a = nullptr;
    I_FieldEx* b = nullptr;
};

struct OrderCase {
    char const* what;
    std::vector<EConstraintKind> kinds;  // appended in this order, named c1, c2, ...
    char const* order;
};

class ConstraintOrder : public Constraints, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ConstraintOrder, KindsSortTheListAndAKindKeepsItsArrivals) {
    int n = 0;
    for (EConstraintKind k : GetParam().kinds) Append(("c" + std::to_string(++n)).c_str(), k);
    EXPECT_EQ(ConstraintNames(*t), GetParam().order);
    smart_ptr<I_Constraint> pk = t->get_PrimaryKey();
    bool hasPK = false;
    for (EConstraintKind k : GetParam().kinds) hasPK |= k == kConstraint_PrimaryKey;
    ASSERT_EQ(pk != nullptr, hasPK);
    if (pk) {
        EXPECT_EQ(t->get_Constraint(1), pk);
    }
}

// Together the cases fix the order primary key, unique, check, foreign key, index, with arrival
// order inside a kind. In the third case the checks c2 and c5 stand between the unique c4 and the
// foreign key c3.
INSTANTIATE_TEST_SUITE_P(
    Lists, ConstraintOrder,
    ::testing::Values(
        OrderCase{"pk last becomes first",
                  {kConstraint_Index, kConstraint_Unique, kConstraint_Check, kConstraint_PrimaryKey},
                  "c4 c2 c3 c1"},
        OrderCase{"one kind keeps arrival order", {kConstraint_Unique, kConstraint_Unique, kConstraint_Unique},
                  "c1 c2 c3"},
        OrderCase{"checks between uniques and foreign keys",
                  {kConstraint_Index, kConstraint_Check, kConstraint_ForeignKey, kConstraint_Unique,
                   kConstraint_Check},
                  "c4 c2 c5 c3 c1"},
        OrderCase{"no primary key", {kConstraint_Unique, kConstraint_Index}, "c1 c2"},
        OrderCase{"all kinds backwards",
                  {kConstraint_Index, kConstraint_ForeignKey, kConstraint_Check, kConstraint_Unique,
                   kConstraint_PrimaryKey},
                  "c5 c4 c3 c2 c1"}),
    [](auto const& info) {
        // Test names may hold letters, digits and underscores, so "no primary key" becomes
        // "no_primary_key". The texts must stay distinct after this, since the framework refuses
        // duplicate names. The cast below keeps negative char values away from isalnum, which is
        // undefined for them.
        std::string s = info.param.what;
        for (char& c : s)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return s;
    });

TEST_F(Constraints, EmptyNamesAreMadeFromKindTableAndFields) {
    struct Case {
        EConstraintKind kind;
        std::vector<I_FieldEx*> fields;
        char const* name;
    } const cases[] = {
        {kConstraint_PrimaryKey, {a}, "PK_T_a"},       {kConstraint_Unique, {b}, "U_T_b"},
        {kConstraint_Unique, {b}, "U_T_b1"},           {kConstraint_Unique, {b}, "U_T_b2"},
        {kConstraint_Check, {}, "CK_T_a_b"},           {kConstraint_ForeignKey, {a}, "FK_T_a"},
        {kConstraint_Index, {a, b}, "I_T_a_b"},        {kConstraint_Check, {b, a}, "CK_T_b_a"},
    };
    // The cases build on one another in a single table: the second takes U_T_b, so the next two
    // get the suffixes 1 and 2. A constraint without fields is named after all fields of the
    // table, CK_T_a_b, while {b, a} keeps its own order and gives CK_T_b_a.
    for (auto const& c : cases) {
        smart_ptr<FakeConstraint> made = Append("", c.kind, c.fields);
        EXPECT_EQ(made->get_Name().toUtf8(), c.name);
    }
}

TEST_F(Constraints, NameAndPrimaryKeyRulesRefuseBeforeTheListChanges) {
    Append("PK_Item_id", kConstraint_PrimaryKey, {a});
    Append("u1", kConstraint_Unique, {b});
    std::string before = ConstraintNames(*t);
    struct Case {
        char const* name;
        EConstraintKind kind;
        std::uint32_t error;
    } const cases[] = {
        {"pk_item_id", kConstraint_Unique, 0x2350A},  // names ignore letter case
        {"U1", kConstraint_Index, 0x2350A},
        {"pk2", kConstraint_PrimaryKey, 0x23509},  // a second primary key
    };
    for (auto const& c : cases) {
        // Names are shared across kinds, so "U1" as an index clashes with the unique u1. The name
        // pk2 is free, and its refusal comes from the kind alone.
        smart_ptr<FakeConstraint> x = new FakeConstraint(c.name, c.kind, {b});
        try {
            t->AppendConstraint(smart_ptr<I_Constraint>(x.get()));
            ADD_FAILURE() << c.name << " was taken";
        } catch (xConstraintError const& e) {
            EXPECT_EQ(e.get_ErrorCode(), c.error) << c.name;
            if (c.error == 0x23509) {
                EXPECT_EQ(String(e.get_Arg(0)).toUtf8(), "T");
                EXPECT_EQ(String(e.get_Arg(1)).toUtf8(), "pk2");
                EXPECT_EQ(String(e.get_Arg(2)).toUtf8(), "PK_Item_id");
            }
        }
        EXPECT_EQ(ConstraintNames(*t), before);
    }
    EXPECT_EQ(t->get_Constraint(String("pk_ITEM_id")), t->get_Constraint(1));
}

TEST_F(Constraints, LookupsAndDrops) {
    Append("u", kConstraint_Unique, {a});
    Append("i", kConstraint_Index, {b});
    EXPECT_EQ(t->get_PrimaryKey(), nullptr);  // constraint 1 is no primary key
    // Positions run from 1 to the count, here 2, so 0 and 3 give null instead of an error.
    EXPECT_EQ(t->get_Constraint(std::uint16_t(0)), nullptr);
    EXPECT_EQ(t->get_Constraint(std::uint16_t(3)), nullptr);
    EXPECT_NE(t->get_Constraint(std::uint16_t(2)), nullptr);

    // The light form passes over an unknown name; DropConstraint raises 0x2350C for it, and also
    // for a constraint object that was never in the list.
    t->DropConstraint_Light(String("none"));
    EXPECT_EQ(ConstraintNames(*t), "u i");
    try {
        t->DropConstraint(String("none"));
        ADD_FAILURE();
    } catch (xConstraintError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x2350Cu);
        EXPECT_EQ(String(e.get_Arg(0)).toUtf8(), "T");
        EXPECT_EQ(String(e.get_Arg(1)).toUtf8(), "none");
    }
    smart_ptr<FakeConstraint> stranger = new FakeConstraint("s", kConstraint_Index);
    EXPECT_EQ(ErrorOf([&] { t->DropConstraint(smart_ptr<I_Constraint>(stranger.get())); }), 0x2350Cu);

    // keep holds a reference, so u can still be read after the drop has taken the constraint out
    // of the table.
    smart_ptr<I_Constraint> keep = t->get_Constraint(std::uint16_t(1));
    auto* u = static_cast<FakeConstraint*>(keep.get());
    t->DropConstraint(String("U"));
    EXPECT_EQ(ConstraintNames(*t), "i");
    EXPECT_EQ(u->calls.back(), "on drop");
}

TEST_F(Constraints, AReadOnlySchemaRefusesStoredConstraintsAndTakesTemporaryOnes) {
    db->Schema().readOnly = true;
    int changes = db->Schema().changes;
    smart_ptr<FakeConstraint> stored = new FakeConstraint("s", kConstraint_Unique, {a});
    // Appending works on a read-only schema; the refusal comes from AddConstraint, before
    // OnAddToOwner is called.
    t->AppendConstraint(smart_ptr<I_Constraint>(stored.get()));
    EXPECT_EQ(ErrorOf([&] { t->AddConstraint(smart_ptr<I_Constraint>(stored.get())); }), 0x51503u);
    EXPECT_EQ(t->get_ConstraintCount(), 0);  // the refusal leaves no trace
    EXPECT_TRUE(stored->calls.empty());

    smart_ptr<FakeConstraint> temporary = new FakeConstraint("t", kConstraint_Unique, {a}, true);
    t->AppendConstraint(smart_ptr<I_Constraint>(temporary.get()));
    t->AddConstraint(smart_ptr<I_Constraint>(temporary.get()));
    EXPECT_EQ(ConstraintNames(*t), "t");
    // changes was read before the refused attempt, so a difference of 1 also shows that the
    // refusal was not counted.
    EXPECT_EQ(db->Schema().changes, changes + 1);  // counted, never written
    for (auto const& [key, value] : db->Schema().plain) EXPECT_NE(key.second, kProp_ConstraintName);
    t->DropConstraint(String("t"));
    EXPECT_EQ(t->get_ConstraintCount(), 0);
}

TEST_F(Constraints, AFailingAddToOwnerLeavesTheListAndTheMaps) {
    Append("first", kConstraint_Index, {b});
    smart_ptr<FakeConstraint> c = Append("bad", kConstraint_Unique, {a});
    // Can be set this late because Append does not call OnAddToOwner. As a unique constraint "bad"
    // sits at position 1 and pushes the index "first" to 2, so the failure has to bring the
    // positions in the maps back as well.
    c->refuseOnAdd = true;
    try {
        t->AddConstraint(smart_ptr<I_Constraint>(c.get()));
        ADD_FAILURE();
    } catch (xConstraintError const& e) {
        // Raised again as a constraint error with the same code.
        EXPECT_EQ(e.get_ErrorCode(), 0x83504u);
    }
    EXPECT_EQ(ConstraintNames(*t), "first");
    BitSet changed(2);
    changed.Include(1);
    // A field without constraints is answered with null, not with an empty set.
    EXPECT_EQ(t->get_DependentConstraints(&changed), nullptr);
    EXPECT_FALSE(t->IsAnyConstraintForField(1));
    EXPECT_TRUE(t->IsAnyConstraintForField(2));
}

// The maps against the constraints' own answers after inserts (a primary
// key in front of others), drops in the middle and new and dropped fields.
TEST_F(Constraints, DependentConstraintsStayExact) {
    // The fixed seed gives the same sequence of changes on each run, so a failing step can be
    // repeated.
    std::mt19937 rng(7);
    std::vector<I_FieldEx*> fields{a, b};
    int made = 0;
    // want asks each constraint, got asks the table, and both are written as positions: if
    // constraints 1 and 3 are over the field, want is "1 3 ". A null deps leaves got empty.
    auto check = [&](char const* when) {
        std::uint16_t count = t->get_FieldCount();
        for (std::uint16_t f = 1; f <= count; ++f) {
            I_FieldEx* field = t->get_FieldEx(f);
            BitSet changed(count);
            changed.Include(f);
            smart_ptr<BitSet> deps = t->get_DependentConstraints(&changed);
            std::string got, want;
            for (std::uint16_t c = 1; c <= t->get_ConstraintCount(); ++c) {
                if (t->get_Constraint(c)->get_DependOn(field)) want += std::to_string(c) + " ";
                if (deps && deps->Contains(c)) got += std::to_string(c) + " ";
            }
            EXPECT_EQ(got, want) << when << ", field " << f;
            EXPECT_EQ(t->IsAnyConstraintForField(f), !want.empty()) << when;
        }
    };
    for (int step = 0; step < 120; ++step) {
        int what = static_cast<int>(rng() % 10);
        // Draws 0 to 4 append, 5 to 7 drop a constraint, 8 adds a field while there are fewer than
        // 8, and the rest drop a field while more than one is left. An empty list appends whatever
        // was drawn, which also keeps the modulo by the count from dividing by 0.
        if (what < 5 || t->get_ConstraintCount() == 0) {
            std::vector<I_FieldEx*> over;
            for (I_FieldEx* f : fields)
                if (rng() % 2) over.push_back(f);
            auto kind = static_cast<EConstraintKind>(rng() % 5);
            // A second primary key would be refused with 0x23509 and end the run.
            if (kind == kConstraint_PrimaryKey && t->get_PrimaryKey()) kind = kConstraint_Unique;
            Append(("k" + std::to_string(++made)).c_str(), kind, over);
        } else if (what < 8) {
            std::uint16_t at = static_cast<std::uint16_t>(1 + rng() % t->get_ConstraintCount());
            t->DropConstraint(t->get_Constraint(at));
        } else if (what == 8 && fields.size() < 8) {
            fields.push_back(
                t->CreateField(String(("f" + std::to_string(step)).c_str()), kTypeLong, 0, nullptr).get());
        } else if (fields.size() > 1) {
            // A field goes with the constraints over it.
            std::size_t at = rng() % fields.size();
            I_FieldEx* gone = fields[at];
            // A primary key over the field is dropped by hand; the other constraints over it are
            // left to DropField, which the loop further down checks. A drop moves the later
            // positions down, so this loop passes over one constraint, which does not matter as
            // there is at most one primary key.
            for (std::uint16_t c = 1; c <= t->get_ConstraintCount(); ++c)
                if (t->get_Constraint(c)->get_Kind() == kConstraint_PrimaryKey && t->get_Constraint(c)->get_DependOn(gone))
                    t->DropConstraint(t->get_Constraint(c));
            t->DropField(gone);
            fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(at));
            // gone may point to a deleted field by now; the fake's get_DependOn compares the
            // pointer and does not read through it.
            for (std::uint16_t c = 1; c <= t->get_ConstraintCount(); ++c)
                EXPECT_FALSE(t->get_Constraint(c)->get_DependOn(gone));
        }
        check(("step " + std::to_string(step)).c_str());
    }
    std::uint16_t n = t->get_FieldCount();
    BitSet all(n);
    all.IncludeAll();
    smart_ptr<BitSet> deps = t->get_DependentConstraints(&all);
    // The way back, from constraints to fields: each field that some constraint is over must come
    // out again.
    smart_ptr<BitSet> fieldsOf = t->get_FieldsInConstraints(deps.get());
    for (std::uint16_t c = 1; c <= t->get_ConstraintCount(); ++c)
        for (std::uint16_t f = 1; f <= n; ++f)
            if (t->get_Constraint(c)->get_DependOn(t->get_FieldEx(f))) {
                EXPECT_TRUE(fieldsOf->Contains(f));
            }
}

TEST_F(Constraints, RecordChangesAskTheirConstraints) {
    smart_ptr<FakeConstraint> onA = Append("on_a", kConstraint_Unique, {a});
    smart_ptr<FakeConstraint> onB = Append("on_b", kConstraint_Check, {b});
    Put(a, "1");
    RecID r1 = t->AddRecord();
    Put(a, "2");
    RecID r2 = t->AddRecord();
    EXPECT_EQ(onA->calls, (std::vector<std::string>{"add", "add"}));
    // Only the constraints over a changed field are asked about an update.
    t->put_RecID(r1);
    Put(a, "5");
    t->UpdateRecord(0);
    EXPECT_EQ(onA->calls.back(), "update " + std::to_string(r1));
    // The 2 are the adds: onB was asked about both new records, though no value was put into b.
    EXPECT_EQ(onB->calls.size(), 2u);
    // A field set to the value it holds is no change.
    Put(a, "5");
    t->UpdateRecord(0);
    EXPECT_EQ(onA->calls.size(), 3u);
    t->DeleteRecord(r2);
    EXPECT_EQ(onA->calls.back(), "delete " + std::to_string(r2));
    EXPECT_EQ(onB->calls.back(), "delete " + std::to_string(r2));
    // An upsert takes the first record a constraint names.
    onB->upsert = 9;
    // onA stands first in the list but answers 0, which counts as no record, so the 9 of onB is
    // taken.
    EXPECT_EQ(t->Check_OnUpsertRecord(), 9u);
    onA->upsert = 4;
    // As a unique constraint onA comes ahead of the check onB, so its 4 wins although 9 is still
    // set.
    EXPECT_EQ(t->Check_OnUpsertRecord(), 4u);
}

}  // namespace
}  // namespace orx::test
