// Constraints and compound indexes in the schema: they survive a close and
// reopen with the same structure and keep refusing what they refused;
// drops persist; the files of compound indexes stay each index's own across
// drops, new indexes and rebuilds; a key turned off stays off.
#include <sstream>

#include "database/database_fixture.h"
#include "support/error_of.h"
#include "tables/compound_index_check.h"
#include "indexes/i_index.h"
#include "tables/constraints/i_constrainable.h"
#include "zshared/system/property_container.h"

namespace orx::test {
namespace {

// The table itself answers for the interface. The reference is good only as long as the table is
// held, and a table without the interface would give a null one.
I_Constrainable& Constraints(I_TableEx* t) {
    return *static_cast<I_Constrainable*>(t->QueryInterface(I_Constrainable::kIID));
}

// The constraints and compound indexes of every table, and the index
// flags of their fields, as text.
std::string Structure(I_Database& db) {
    // Turning the structure into text lets one comparison cover it all, and a failure shows both
    // versions. Tables, constraints, indexes and fields are written by position, so a changed
    // order counts as a difference too.
    std::ostringstream out;
    // Positions of tables, constraints, indexes and fields start at 1, so the loops include the
    // count.
    for (std::uint32_t i = 1; i <= db.get_TableCount(); ++i) {
        smart_ptr<I_TableEx> t = db.get_TableEx(i);
        out << t->get_Name().toUtf8() << "\n";
        I_Constrainable& owner = Constraints(t.get());
        for (std::uint16_t c = 1; c <= owner.get_ConstraintCount(); ++c) {
            smart_ptr<I_Constraint> k = owner.get_Constraint(c);
            out << "  constraint " << k->get_Name().toUtf8() << " kind " << k->get_Kind() << " level "
                << k->get_Level() << (k->get_Enabled() ? "" : " off") << (k->get_IsCompound() ? " compound" : "")
                << " over";
            for (std::uint16_t f = 1; f <= k->get_FieldCount(); ++f) out << " " << k->get_FieldEx(f)->get_Name().toUtf8();
            out << "\n";
        }
        for (std::uint32_t c = 1; c <= t->get_CompoundIndexCount(); ++c) {
            I_Index* index = t->get_CompoundIndex(c);
            out << "  index " << index->get_Name().toUtf8() << (index->get_IsUnique() ? " unique" : "") << " over";
            for (std::uint32_t f = 1; f <= index->get_FieldCount(); ++f)
                out << " " << index->get_FieldEx(f)->get_Name().toUtf8();
            // The number of entries ties the text to the rows: two texts can be compared only when
            // no row was added or removed in between, unless the table has no compound index.
            out << " pairs " << index->get_RecordCount() << "\n";
        }
        for (std::uint16_t f = 1; f <= t->get_FieldCount(); ++f) {
            I_FieldEx* field = t->get_FieldEx(f);
            out << "  field " << field->get_Name().toUtf8() << (field->get_Nullable() ? " nullable" : "")
                << (field->get_Indexed() ? " indexed" : "") << (field->get_Unique() ? " unique" : "") << "\n";
        }
    }
    return out.str();
}

smart_ptr<I_PropertyContainer const> FieldProps(char const* name, I_FieldEx* field) {
    // Filled through a pointer that is not const, then handed out as const, the form
    // CreateConstraint takes.
    smart_ptr<PropertyContainer> c = new PropertyContainer;
    c->Add(new Prop_Simple(String(name), smart_ptr<I_Unknown>(field)));
    return smart_ptr<I_PropertyContainer const>(c.get());
}

class ConstraintsReopen : public DatabaseTest {
protected:
    I_Index* Compound(I_TableEx* t, char const* name, std::vector<char const*> fields, bool unique) {
        // The list does not own its items, because the fields belong to the table.
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> list = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
        for (char const* f : fields) list->AddItem(t->get_Field(String(f)));
        // The table keeps the index, so the plain pointer stays good until the index is dropped or
        // the table goes. A refusal leaves here as an exception.
        return t->CreateCompoundIndex(String(name), list, unique).get();
    }
    // Adds one record and returns the error code, 0 when it is accepted, so callers can compare
    // refusals as numbers.
    std::uint32_t AddRow(I_TableEx* t, char const* id, char const* n, char const* s, std::string const& k) {
        // Starts from a blank new record, so no value of the previous row is carried over.
        t->SetBlank(kValueAccessNew);
        Put(t, "k", k);
        Put(t, "id", id);
        Put(t, "n", n);
        Put(t, "s", s);
        return ErrorOf([&] { t->AddRecord(); });
    }
    // Compares the name with its case, unlike the database's own lookups, and gives null when
    // there is no such index.
    static I_Index* FindCompound(I_TableEx* t, char const* name) {
        for (std::uint32_t i = 1; i <= t->get_CompoundIndexCount(); ++i)
            if (t->get_CompoundIndex(i)->get_Name().toUtf8() == name) return t->get_CompoundIndex(i);
        return nullptr;
    }
    // Every compound index of the table finds each record under its key.
    static void CheckCompound(I_TableEx* t, char const* when) {
        for (std::uint32_t i = 1; i <= t->get_CompoundIndexCount(); ++i)
            ExpectEveryRecordUnderItsKey(*t, *t->get_CompoundIndex(i), when);
    }
    // Builds the table that most tests here start from: a primary key on id, a unique k, a plain
    // index on s, a unique compound index on (n, s) and one on (s, id) that is not unique.
    void MakeTable(I_Database& db) {
        smart_ptr<I_TableEx> t = db.CreateTable(String("T"));
        AddField(t.get(), "id", kTypeLong);
        AddField(t.get(), "n", kTypeLong, kFieldNullable);
        AddField(t.get(), "s", kTypeVarChar, kFieldNullable);
        AddField(t.get(), "k", kTypeLong, kFieldUnique);  // its flags make its constraint
        // An empty name asks for a generated one, which comes out as PK_T_id.
        t->CreateConstraint(String(), kConstraint_PrimaryKey, false, FieldProps("PrimaryKey", t->get_Field(String("id"))));
        t->get_Field(String("s"))->put_Indexed(true);
        // A unique compound index also shows up as a constraint of the same name, so it can be
        // dropped from that side as well.
        Compound(t.get(), "ns", {"n", "s"}, true);
        Compound(t.get(), "sid", {"s", "id"}, false);
        // The pairs (n, s) are (1, odd), (2, even), (0, odd), (1, even) and (2, odd), all
        // different, so the unique index accepts the five rows.
        for (int i = 1; i <= 5; ++i) {
            // A failed assertion returns from this method only; the calling test goes on.
            ASSERT_EQ(AddRow(t.get(), std::to_string(i).c_str(), std::to_string(i % 3).c_str(), i % 2 ? "odd" : "even", std::to_string(i)), 0u);
        }
    }
};

TEST_F(ConstraintsReopen, TheStructureSurvivesAndKeepsRefusing) {
    // Declared outside the block, because the first database object must be gone before a second
    // one opens the same files.
    std::string before;
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        MakeTable(*db);
        before = Structure(*db);
        db->Close();
    }
    // These look for known lines in the text, since two texts that both lack the constraints would
    // still compare equal.
    EXPECT_NE(before.find("constraint PK_T_id kind 0 level 1 over id"), std::string::npos) << before;
    EXPECT_NE(before.find("constraint U_T_k kind 1 level 0 over k"), std::string::npos) << before;
    EXPECT_NE(before.find("constraint ns kind 1 level 1 compound over n s"), std::string::npos) << before;
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    EXPECT_EQ(Structure(*db), before);
    smart_ptr<I_TableEx> t = db->get_Table(String("T"));
    CheckCompound(t.get(), "reopened");
    // Each refused row breaks one key only, so its code shows which key refused it. The last row
    // reuses the 9s of the refused ones and is accepted only if they left no entries behind.
    struct Case {
        char const* id;
        char const* n;
        char const* s;
        char const* k;
        std::uint32_t error;
    } const cases[] = {{"1", "9", "x", "9", 0x23508},   // primary key
                       {"9", "1", "odd", "9", 0x23503},  // the pair (n, s)
                       {"9", "9", "x", "3", 0x23503},    // the unique field
                       {"9", "9", "x", "9", 0}};
    for (auto const& c : cases) {
        EXPECT_EQ(AddRow(t.get(), c.id, c.n, c.s, c.k), c.error) << c.id << " " << c.n << " " << c.s << " " << c.k;
    }
    CheckCompound(t.get(), "after adds");
}

TEST_F(ConstraintsReopen, DropsPersist) {
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        MakeTable(*db);
        smart_ptr<I_TableEx> t = db->get_Table(String("T"));
        // Dropping the constraint must also remove the compound index that carries it.
        Constraints(t.get()).DropConstraint(String("ns"));
        Constraints(t.get()).DropConstraint(String("PK_T_id"));
        t->get_Field(String("s"))->put_Indexed(false);
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    smart_ptr<I_TableEx> t = db->get_Table(String("T"));
    std::string s = Structure(*db);
    // With its blanks the pattern matches the name in a constraint line or an index line, but not
    // the field list, which reads n s.
    EXPECT_EQ(s.find(" ns "), std::string::npos) << s;
    EXPECT_EQ(s.find("PK_T_id"), std::string::npos) << s;
    EXPECT_EQ(s.find("I_T_s"), std::string::npos) << s;
    // The index that was not dropped still has its five entries.
    EXPECT_NE(s.find("index sid over s id pairs 5"), std::string::npos) << s;
    CheckCompound(t.get(), "after the drops");
    // The dropped ones refuse nothing now.
    EXPECT_EQ(AddRow(t.get(), "1", "1", "odd", "77"), 0u);
}

// Drop the first of two, make a third, rebuild all, reopen, and again: each
// reopened index opens its own file, whatever order its item comes in.
TEST_F(ConstraintsReopen, CompoundFilesStayTheirIndexesOwn) {
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        MakeTable(*db);
        smart_ptr<I_TableEx> t = db->get_Table(String("T"));
        // The first of the two indexes goes, so the one made next could be confused with what ns
        // left behind.
        t->DropCompoundIndex(FindCompound(t.get(), "ns"));
        Compound(t.get(), "kn", {"k", "n"}, true);
        // All four rows have the same pair (7, tail), which the unique index ns would have refused
        // from the second on. For the new index the pairs (k, n) differ.
        for (int i = 6; i <= 9; ++i) {
            ASSERT_EQ(AddRow(t.get(), std::to_string(i).c_str(), "7", "tail", std::to_string(i)), 0u);
        }
        // The rebuild writes the remaining indexes again, just before the reopen has to find the
        // files of each.
        t->ReindexCompoundIndexes();
        db->Close();
        db->Open();
        // The table is fetched again, as the old pointer is to the object from before the reopen.
        t = db->get_Table(String("T"));
        CheckCompound(t.get(), "first reopen");
        t->DropCompoundIndex(FindCompound(t.get(), "sid"));
        Compound(t.get(), "nk", {"n", "k"}, false);
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    smart_ptr<I_TableEx> t = db->get_Table(String("T"));
    ASSERT_EQ(t->get_CompoundIndexCount(), 2u);
    ASSERT_TRUE(FindCompound(t.get(), "kn") && FindCompound(t.get(), "nk"));
    // Uniqueness tells the two apart by name, and the check after it reads their entries: mixed-up
    // files would show there.
    EXPECT_TRUE(FindCompound(t.get(), "kn")->get_IsUnique());
    EXPECT_FALSE(FindCompound(t.get(), "nk")->get_IsUnique());
    CheckCompound(t.get(), "second reopen");
    EXPECT_EQ(AddRow(t.get(), "50", "7", "x", "6"), 0x23503u);  // (k, n) = (6, 7) is taken
}

TEST_F(ConstraintsReopen, AKeyTurnedOffStaysOff) {
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        MakeTable(*db);
        smart_ptr<I_TableEx> t = db->get_Table(String("T"));
        Constraints(t.get()).get_Constraint(String("U_T_k"))->put_Enabled(false);
        // Row 1 already has 1 in k, so this row goes in only because the key is off. It also
        // leaves the duplicate needed below.
        ASSERT_EQ(AddRow(t.get(), "6", "6", "six", "1"), 0u);
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    smart_ptr<I_TableEx> t = db->get_Table(String("T"));
    smart_ptr<I_Constraint> k = Constraints(t.get()).get_Constraint(String("U_T_k"));
    ASSERT_TRUE(k);
    EXPECT_FALSE(k->get_Enabled());
    // Turning the key on checks the rows that are there, and k has the value 1 twice.
    EXPECT_EQ(ErrorOf([&] { k->put_Enabled(true); }), 0x23503u);
    // Moves to the sixth record and changes its k from 1 to 60, which removes the duplicate, so
    // the key can be turned on.
    t->put_RecID(6);
    Put(t.get(), "k", "60");
    t->UpdateRecord(6);
    k->put_Enabled(true);
    // The flag of the field follows the state of its constraint.
    EXPECT_TRUE(t->get_Field(String("k"))->get_Unique());
    EXPECT_EQ(AddRow(t.get(), "7", "7", "seven", "2"), 0x23503u);
}

// Constraints of a table declared in code before its database is made
// are stored with it, and the declared table takes them back by name.
TEST_F(ConstraintsReopen, DeclaredConstraintsAreStoredAndMatched) {
    std::string before;
    // The same declaration runs twice: the first round creates the files and the second opens them
    // with the constraints already stored.
    for (int round = 0; round < 2; ++round) {
        smart_ptr<I_Database> db = NewDatabase();
        smart_ptr<I_TableEx> t = db->CreateTable(String("D"));  // before Create or Open: declared
        I_FieldEx* a = AddField(t.get(), "a", kTypeLong);
        I_FieldEx* b = AddField(t.get(), "b", kTypeLong, kFieldUnique);
        a->put_Indexed(true);
        t->CreateConstraint(String("pk"), kConstraint_PrimaryKey, false, FieldProps("PrimaryKey", b));
        if (round == 0) {
            db->Create();
        } else {
            db->Open();
            // Compares with the text from the end of the first round, so a stored constraint that
            // was not matched to its declaration would show.
            EXPECT_EQ(Structure(*db), before);
        }
        EXPECT_TRUE(a->get_Indexed());
        EXPECT_TRUE(b->get_Unique());
        // Three in both rounds: in the second, a declared constraint has to take back its stored
        // one instead of adding another.
        EXPECT_EQ(Constraints(t.get()).get_ConstraintCount(), 3);
        for (int i = 1; i <= 3; ++i) {
            t->SetBlank(kValueAccessNew);
            Put(t.get(), "a", "1");
            // Gives 1 to 3 in the first round and 11 to 13 in the second, so the new keys do not
            // meet the stored ones.
            Put(t.get(), "b", std::to_string(round * 10 + i));
            t->AddRecord();
        }
        t->SetBlank(kValueAccessNew);
        // The value 1 in b is stored since the first round. The field has a unique constraint as
        // well, but the code expected is the primary key's.
        Put(t.get(), "b", "1");
        EXPECT_EQ(ErrorOf([&] { t->AddRecord(); }), 0x23508u);
        // A clone of the field's own value has the right type for the search; the text is then
        // converted into it.
        smart_ptr<I_Value> one = a->get_Value()->Clone(false);
        one->put_String(String("1"));
        smart_ptr<BitSet> found = a->FindValue(smart_ptr<I_Value const>(one.get()), nullptr);
        // The rows all have 1 in a, so the index finds 3 in the first round and 6 in the second,
        // the stored ones included.
        EXPECT_TRUE(found && found->get_Count() == static_cast<RecID>(3 * (round + 1)));
        before = Structure(*db);
        db->Close();
    }
}

// Index names are the database's: a compound index cannot take the name of
// another table's index.
TEST_F(ConstraintsReopen, IndexNamesAreUniqueInTheDatabase) {
    smart_ptr<I_Database> db = NewDatabase();
    db->Create();
    MakeTable(*db);
    smart_ptr<I_TableEx> u = db->CreateTable(String("U"));
    AddField(u.get(), "x", kTypeLong, kFieldIndexed);
    AddField(u.get(), "y", kTypeLong);
    // Differs from T's compound index ns only in case.
    EXPECT_EQ(ErrorOf([&] { Compound(u.get(), "NS", {"x", "y"}, false); }), 0x2350Au);
    // This name belongs to the index on field s of T, so the indexes of single fields share the
    // name space too.
    EXPECT_EQ(ErrorOf([&] { Compound(u.get(), "t_s_idx", {"x", "y"}, false); }), 0x2350Au);
    // The same fields with a free name are accepted, which shows that the name alone was refused
    // above.
    EXPECT_EQ(ErrorOf([&] { Compound(u.get(), "xy", {"x", "y"}, false); }), 0u);
    EXPECT_EQ(u->get_CompoundIndexCount(), 1u);
}

// "FORCE_INDEXED" stands below a field indexed only because it was forced,
// across reopens, until its index setting is written again.
TEST_F(ConstraintsReopen, AForcedIndexIsRememberedUntilTheSettingIsWritten) {
    // Looks at the property items stored below the field: 0 for none, 1 for FORCE_INDEXED alone,
    // -1 for one other property, and the count when there are several.
    auto forced = [](I_Database& db, I_FieldEx* f) {
        I_Schema* schema = Imp(smart_ptr<I_Database>(&db)).get_Schema();
        auto* s = static_cast<I_SchemaStorable*>(f->QueryInterface(I_SchemaStorable::kIID));
        smart_ptr<ArraySet> items = schema->FindSubItems(s->get_SchemaObjectID(), kSysItem_Property);
        // The search may give null instead of an empty set; both count as nothing stored.
        if (!items || items->get_Count() != 1) return items ? static_cast<int>(items->get_Count()) : 0;
        return schema->GetProperty(items->get_ItemAt(1), kProp_PropertyName).toUtf8() == "FORCE_INDEXED" ? 1 : -1;
    };
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("F"));
        I_FieldEx* a = AddField(t.get(), "a", kTypeLong);
        I_FieldEx* b = AddField(t.get(), "b", kTypeLong, kFieldIndexed);
        a->put_ForceIndexed(true);
        b->put_ForceIndexed(true);  // indexed already: nothing is stored
        EXPECT_TRUE(a->get_Indexed());
        EXPECT_EQ(forced(*db, a), 1);
        EXPECT_EQ(forced(*db, b), 0);
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    I_FieldEx* a = db->get_Table(String("F"))->get_Field(String("a"));
    EXPECT_TRUE(a->get_Indexed());
    EXPECT_EQ(forced(*db, a), 1);
    // Writing the setting, even to false, makes it explicit: the index goes and the stored mark
    // with it.
    a->put_Indexed(false);
    EXPECT_EQ(forced(*db, a), 0);
    db->Close();
    db->Open();
    // Fetched again after the reopen, since the earlier field pointer belonged to the closed
    // table.
    a = db->get_Table(String("F"))->get_Field(String("a"));
    EXPECT_FALSE(a->get_Indexed());
    EXPECT_EQ(forced(*db, a), 0);
}

}  // namespace
}  // namespace orx::test
