// Pointed fields over ObjectPtr chains and links: values of every kind of
// target field through one and two steps after a close and open, broken
// chains as NULL, a record linked twice refused, pointer cycles followed
// record by record, record sets mapped along the chain both ways, and the
// pointed records locked and unlocked.
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/expression_fixture.h"
#include "expressions/node_builders.h"
#include "expressions/table_fixture.h"
#include "links/i_link2.h"
#include "tables/locks/lock_manager.h"
#include "zshared/containers/bit_set.h"

namespace orx::test {
namespace {

// Builds the list of names that follow the first pointer. The 4 is a starting size and no limit,
// as chains of several hundred names pass through here, and the list owns the Strings it is given.
smart_ptr<ArrayOfPtrs<String*>> Chain(std::vector<char const*> names) {
    smart_ptr<ArrayOfPtrs<String*>> chain(new ArrayOfPtrs<String*>(4, kOwnItems));
    for (char const* n : names) chain->AddItem(new String(n));
    return chain;
}

// Holds a small library whose links can be followed by hand: books 1 to 3 point at the author of
// the same number and book 4 at none, while authors 1 and 3 lead on to countries 1 and 2. The
// tests read this data after a reopen and fetch their tables by name.
class PointedFields : public ExpressionTableTest {
protected:
    void SetUp() override {
        ExpressionTableTest::SetUp();
        // Country <- Author <- Book; a Person points at a Person.
        I_TableEx* country = NewTable("Country");
        country->CreateField(String("name"), kTypeVarChar, kFieldNullable, Props({{"MaxLen", 40}}));
        country->CreateField(String("code"), kTypeShort, kFieldNullable, nullptr);
        // Tables are created from the far end of the chain backwards, because a pointer column
        // needs its target table as a property.
        I_TableEx* author = NewTable("Author");
        author->CreateField(String("name"), kTypeVarChar, kFieldNullable, Props({{"MaxLen", 40}}));
        author->CreateField(String("born"), kTypeDate, kFieldNullable, nullptr);
        author->CreateField(String("fee"), kTypeMoney, kFieldNullable, nullptr);
        author->CreateField(String("score"), kTypeDouble, kFieldNullable, nullptr);
        author->CreateField(String("country"), kTypeObjectPtr, kFieldNullable | kFieldIndexed,
                            Props({}, {{"Target", country}}));
        I_TableEx* book = NewTable("Book");
        book->CreateField(String("title"), kTypeVarChar, kFieldNullable, Props({{"MaxLen", 40}}));
        book->CreateField(String("author"), kTypeObjectPtr, kFieldNullable | kFieldIndexed,
                          Props({}, {{"Target", author}}));
        I_TableEx* person = NewTable("Person");
        person->CreateField(String("name"), kTypeVarChar, kFieldNullable, Props({{"MaxLen", 40}}));
        // The table points at itself, which works because the column is added after NewTable has
        // returned the table.
        person->CreateField(String("friend"), kTypeObjectPtr, kFieldNullable | kFieldIndexed,
                            Props({}, {{"Target", person}}));

        AddRecord(country, [&] {
            SetText(country, "name", "Norway");
            SetNumber(country, "code", 47);
        });
        // This country exists but has no name and no code. It separates a chain that arrives at a
        // NULL value from one that breaks on the way, and both must read as NULL.
        AddRecord(country, [&] { SetNull(country, "name"); });
        // Author 1 in Norway, 2 nowhere, 3 in the country with no name.
        AddRecord(author, [&] {
            SetText(author, "name", "Hamsun");
            Set(author, "born", [](I_Value& v) { v.put_Long((1859 << 9) | (8 << 5) | 4); });
            Set(author, "fee", [](I_Value& v) { v.put_Double(12.5); });
            Set(author, "score", [](I_Value& v) { v.put_Double(-0.25); });
            SetNumber(author, "country", 1);
        });
        AddRecord(author, [&] { SetText(author, "name", "Anon"); });
        AddRecord(author, [&] {
            SetText(author, "name", "Kin");
            SetNumber(author, "country", 2);
        });
        // The 0 stands for a book without an author: its pointer is left unset, and its title
        // becomes "b0".
        for (int a : {1, 2, 3, 0}) AddRecord(book, [&] {
                SetText(book, "title", "b" + std::to_string(a));
                if (a) SetNumber(book, "author", a);
            });
        // Persons 1 and 2 are each other's friend; 3 is their own.
        for (int f : {2, 1, 3}) AddRecord(person, [&] { SetText(person, "name", "p" + std::to_string(f)); });
        // The names above were made from these same numbers, so a name tells whom a person points
        // at and not who they are: record 1 is called "p2", record 2 "p1" and record 3 "p3".
        RecID friends[] = {2, 1, 3};
        // A second pass is needed because records 1 and 2 point at each other, and record 2 does
        // not exist yet while record 1 is being added.
        for (RecID r = 1; r <= 3; ++r) {
            ASSERT_TRUE(person->put_RecID(r));
            I_FieldEx* f = person->get_Field(String("friend"));
            f->get_Value(kValueAccessUpdate)->put_ULong(friends[r - 1]);
            // The new value, the null flag and the dirty mark are set separately, and all three
            // come before UpdateRecord writes the record.
            f->put_IsNull(false, kValueAccessUpdate);
            f->put_IsDirty(true);
            person->UpdateRecord(r);
        }
        Reopen();
    }

    // The first name is the pointer or link in the given table, and the last name in rest is the
    // field whose value is read; those between are further steps. The environment is released on
    // return, so the prepared node must not depend on it for later reads.
    smart_ptr<I_ENode> Pointed(char const* table, char const* first, std::vector<char const*> rest) {
        auto env = EnvOver({{table, nullptr}});
        return make_field_pointed(String(first), Chain(rest), 0)->Preprocess(env.get());
    }
    // Returns "<null>" when str_val gives no String. The read also sets the node's null flag,
    // which callers check directly afterwards.
    static std::string Text(I_ENode& n, RecID r) {
        std::unique_ptr<String> t = n.str_val(r, -1);
        return t ? t->toUtf8() : "<null>";
    }
};

TEST_F(PointedFields, OneAndTwoStepsReadTheTargetRecordOrNull) {
    smart_ptr<I_ENode> name = Pointed("Book", "author", {"name"});
    ASSERT_TRUE(name);
    EXPECT_EQ(name->get_FuncType(), 4u);
    EXPECT_EQ(name->get_Type(), I_ENode::kNodeFunc);
    EXPECT_EQ(name->get_ResultType(), I_ENode::kString);
    auto* pointed = dynamic_cast<ENode_Pointed_Field*>(name.get());
    ASSERT_TRUE(pointed);
    // The closing field name is not a step: "author" followed by "name" makes one, while "author",
    // "country", "name" makes two, as the end of this test checks.
    EXPECT_EQ(pointed->get_Steps()->get_Count(), 1u);
    EXPECT_EQ(pointed->get_JoinColumnIndex(), 1u);
    struct Case {
        std::vector<char const*> chain;
        std::vector<std::string> byBook;  // books 1..4
    } const cases[] = {
        {{"name"}, {"Hamsun", "Anon", "Kin", "<null>"}},
        {{"country", "name"}, {"Norway", "<null>", "<null>", "<null>"}},
        {{"country", "code"}, {"47", "<null>", "<null>", "<null>"}},
        {{"fee"}, {"12.5", "<null>", "<null>", "<null>"}},
        {{"score"}, {"-0.25", "<null>", "<null>", "<null>"}},
    };
    for (auto const& c : cases) {
        smart_ptr<I_ENode> node = Pointed("Book", "author", c.chain);
        ASSERT_TRUE(node);
        for (RecID b = 1; b <= 4; ++b) {
            SCOPED_TRACE(std::string(c.chain.back()) + " of book " + std::to_string(b));
            std::string text = Text(*node, b);
            EXPECT_EQ(text, c.byBook[b - 1]);
            // Has to follow the read in Text with no other read between, since is_null describes
            // the latest one.
            EXPECT_EQ(node->is_null(), c.byBook[b - 1] == "<null>");
            // Every accessor of a NULL gives its empty form.
            if (c.byBook[b - 1] == "<null>") {
                EXPECT_EQ(node->long_val(b), 0);
                EXPECT_TRUE(node->is_null());
                char16_t buffer[4] = {u'x'};
                EXPECT_EQ(node->str_val(b, buffer, 4), buffer);
                EXPECT_EQ(buffer[0], 0);
            }
        }
    }
    smart_ptr<I_ENode> born = Pointed("Book", "author", {"born"});
    EXPECT_EQ(born->get_ResultType(), I_ENode::kDate);
    // The packed date passes through the pointer unchanged: 1859 << 9 is 951808, 8 << 5 is 256,
    // and with the 4 that makes 952068.
    EXPECT_EQ(born->long_val(1), (1859 << 9) | (8 << 5) | 4);
    EXPECT_DOUBLE_EQ(Pointed("Book", "author", {"fee"})->double_val(1), 12.5);
    EXPECT_EQ(dynamic_cast<ENode_Pointed_Field*>(Pointed("Book", "author", {"country", "name"}).get())
                  ->get_Steps()
                  ->get_Count(),
              2u);
}

TEST_F(PointedFields, RecordZeroReadsTheCurrentRecordAndAJoinRowPositions) {
    smart_ptr<I_ENode> node = Pointed("Book", "author", {"name"});
    // Book 3 becomes the current record, so reading record 0 follows its pointer to author 3.
    node->put_CurrentRecID(3);
    EXPECT_EQ(Text(*node, 0), "Kin");
    MemPtr<unsigned int> row;
    row.Allocate(2);
    row.get()[0] = 5;
    // A joined row holds one record number per table. The index 2 set below counts from 1 and
    // picks this second entry, book 1, whose author is Hamsun. The 5 in the first entry names no
    // existing book, so taking the wrong column would not give that name.
    row.get()[1] = 1;
    dynamic_cast<ENode_Pointed_Field*>(node.get())->put_JoinColumnIndex(2);
    node->Set_JoinMixedFields_Values(&row);
    EXPECT_EQ(Text(*node, 0), "Hamsun");
}

TEST_F(PointedFields, ACycleOfPointersIsFollowedRecordByRecord) {
    // Three steps in all, counting the first "friend". From record 1 they end at record 2, whose
    // name is "p1".
    smart_ptr<I_ENode> node = Pointed("Person", "friend", {"friend", "friend", "name"});
    // 1 -> 2 -> 1 -> 2; 3 -> 3 -> 3 -> 3.
    EXPECT_EQ(Text(*node, 1), "p1");
    EXPECT_EQ(Text(*node, 2), "p2");
    EXPECT_EQ(Text(*node, 3), "p3");
    // A long chain round the cycle still ends.
    std::vector<char const*> longChain(200, "friend");
    longChain.push_back("name");
    // With the leading "friend" there are 201 steps. An odd number of steps from record 1 ends at
    // record 2, so the expected name is the same as for three.
    EXPECT_EQ(Text(*Pointed("Person", "friend", longChain), 1), "p1");
    // Beyond the depth of any tree a chain is refused.
    std::vector<char const*> tooLong(1000, "friend");
    tooLong.push_back("name");
    // The refusal comes from building or preparing the node inside Pointed; no record is read
    // here.
    EXPECT_EQ(ThrownBy([&] { Pointed("Person", "friend", tooLong); }).code, 0x54001u);
}

TEST_F(PointedFields, SetsMapForwardToTargetsAndBackwardToTheRecordsPointingAtThem) {
    smart_ptr<I_ENode> node = Pointed("Book", "author", {"country", "name"});
    auto* pointed = dynamic_cast<ENode_Pointed_Field*>(node.get());
    ASSERT_TRUE(pointed);
    smart_ptr<PointedSteps> steps = pointed->get_Steps();
    smart_ptr<BitSet> books(new BitSet(4));
    for (RecID r : {1, 2, 3, 4}) books->Include(r);
    // Going forward, books 1 and 3 reach countries 1 and 2 through authors 1 and 3, while books 2
    // and 4 drop out because their chains break. Four books thus give a set of two.
    smart_ptr<orx::Set> countries = GetOpposite_Set(smart_ptr<orx::Set>(books.get()), steps, kFromChildToParent);
    ASSERT_TRUE(countries);
    EXPECT_EQ(countries->get_Count(), 2u);
    EXPECT_TRUE(countries->Contains(1));
    EXPECT_TRUE(countries->Contains(2));
    // The set is sized for the two countries. Going backward, country 1 leads to author 1 and from
    // there to book 1, the sole result.
    smart_ptr<BitSet> norway(new BitSet(2));
    norway->Include(1);
    smart_ptr<orx::Set> back = GetOpposite_Set(smart_ptr<orx::Set>(norway.get()), steps, kFromParentToChild);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_Count(), 1u);
    EXPECT_TRUE(back->Contains(1));
    // Without steps there is nothing to map. The comparison is by address, so the very same set
    // object has to come back and not an equal copy.
    EXPECT_EQ(GetOpposite_Set(smart_ptr<orx::Set>(norway.get()), nullptr, kFromParentToChild).get(), norway.get());
}

TEST_F(PointedFields, ThePointedRecordsAreLockedAndUnlocked) {
    smart_ptr<I_ENode> node = Pointed("Book", "author", {"name"});
    I_TableEx* author = Table("Author");
    smart_ptr<BitSet> books(new BitSet(4));
    books->Include(1);
    books->Include(3);
    // A false result means that no lock was refused. The 7 names the owner, and the same number
    // has to be given when unlocking.
    EXPECT_FALSE(node->Lock_PointedTable(smart_ptr<orx::Set>(books.get()), kLockExclusive, 7));
    EXPECT_EQ(author->get_LockType(1), kLockExclusive);
    EXPECT_EQ(author->get_LockType(3), kLockExclusive);
    // Author 2 belongs to book 2, which is not in the set, so it must stay free although the
    // records on both sides of it are locked.
    EXPECT_EQ(author->get_LockType(2), kLockNone);
    EXPECT_TRUE(node->Unlock_PointedSet(smart_ptr<orx::Set>(books.get()), 7));
    EXPECT_EQ(author->get_LockType(1), kLockNone);
    // A book that points nowhere locks nothing and unlocks as done.
    smart_ptr<BitSet> none(new BitSet(4));
    none->Include(4);
    EXPECT_FALSE(node->Lock_PointedTable(smart_ptr<orx::Set>(none.get()), kLockExclusive, 7));
    EXPECT_FALSE(author->HasLockedRecords());
    EXPECT_TRUE(node->Unlock_PointedSet(smart_ptr<orx::Set>(none.get()), 7));
}

// A calculated field over a pointed field: a table locking its records
// with the pointed ones locks what the field reaches as well, and a refused
// request, where the field points or in the table's own records, leaves
// nothing of itself locked.
TEST_F(PointedFields, ACalculatedFieldLocksWhatItPointsToWithTheTablesRecords) {
    I_TableEx* book = Table("Book");
    I_TableEx* author = Table("Author");
    // The prepared tree is handed to the new column as its METHOD_TREE property. The column then
    // computes its value through the pointer, which get_IsMethod confirms before any lock is
    // tried.
    smart_ptr<I_ENode> tree = Pointed("Book", "author", {"name"});
    I_FieldEx* writer = book->CreateField(String("writer"), kTypeVarChar, kFieldNullable,
                                          Props({{"MaxLen", 40}}, {{"METHOD_TREE", static_cast<I_Unknown*>(tree.get())}}))
                            .get();
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(writer->get_IsMethod());
    smart_ptr<BitSet> books(new BitSet(4));
    books->Include(1);
    books->Include(3);
    smart_ptr<orx::Set> set(books.get());
    // Lists the lock kind of each record in order, so that one comparison also shows the records
    // that must not be locked. In these vectors 0 is unlocked and 2 is exclusive.
    auto kinds = [&](I_TableEx* t) {
        std::vector<int> out;
        for (RecID r = 1; r <= t->get_PhysicalRecordCount(); ++r) out.push_back(t->get_LockType(r));
        return out;
    };

    // With false as the last argument the calculated column is left out and the authors stay free.
    // A null result means the lock was granted, and the unlock repeats the same flag.
    EXPECT_EQ(book->LockSet(set, kLockExclusive, 7, false), nullptr);
    EXPECT_EQ(kinds(author), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(book->UnlockSet(set, 7, false));

    EXPECT_EQ(book->LockSet(set, kLockExclusive, 7, true), nullptr);
    // Books 1 and 3 were asked for, and through the column authors 1 and 3 are held too. Author 2
    // has no part in this.
    EXPECT_EQ(kinds(book), (std::vector<int>{2, 0, 2, 0}));
    EXPECT_EQ(kinds(author), (std::vector<int>{2, 0, 2}));
    EXPECT_TRUE(book->UnlockSet(set, 7, true));
    EXPECT_FALSE(book->HasLockedRecords());
    EXPECT_FALSE(author->HasLockedRecords());

    // Refused where the field points: the book records stay free.
    ASSERT_EQ(author->LockRecord(3, kLockExclusive, 8), nullptr);
    LockResult refused = book->LockSet(set, kLockExclusive, 7, true);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->table, author);
    EXPECT_EQ(refused->recID, 3u);
    EXPECT_EQ(kinds(book), (std::vector<int>{0, 0, 0, 0}));
    // The 2 that remains is the lock of owner 8 on author 3. Author 1 is free, so nothing taken on
    // the way to the refusal stays with owner 7.
    EXPECT_EQ(kinds(author), (std::vector<int>{0, 0, 2}));
    ASSERT_TRUE(author->UnlockRecord(3, 8));

    // Refused in the book's own records: the authors it took go back.
    ASSERT_EQ(book->LockRecord(3, kLockExclusive, 8), nullptr);
    refused = book->LockSet(set, kLockExclusive, 7, true);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->table, book);
    EXPECT_EQ(refused->recID, 3u);
    EXPECT_EQ(kinds(author), (std::vector<int>{0, 0, 0}));
    // Again the remaining 2 belongs to owner 8, this time on book 3, while the author records are
    // entirely free.
    EXPECT_EQ(kinds(book), (std::vector<int>{0, 0, 2, 0}));
    ASSERT_TRUE(book->UnlockRecord(3, 8));
}

// A table whose calculated field points into the table itself, through a
// cycle of pointers, locks each record through the field once and ends.
TEST_F(PointedFields, ACalculatedFieldPointingIntoItsOwnTableLocksAndEnds) {
    I_TableEx* person = Table("Person");
    smart_ptr<I_ENode> tree = Pointed("Person", "friend", {"name"});
    ASSERT_NE(person->CreateField(String("friend_name"), kTypeVarChar, kFieldNullable,
                                  Props({{"MaxLen", 40}}, {{"METHOD_TREE", static_cast<I_Unknown*>(tree.get())}})),
              nullptr);
    // A null set asks for the whole table. Each person is then wanted twice, once as a record of
    // the table and once as somebody's friend.
    EXPECT_EQ(person->LockSet(nullptr, kLockShared, 7, true), nullptr);
    for (RecID r = 1; r <= 3; ++r) EXPECT_EQ(person->get_LockType(r), kLockShared) << r;
    EXPECT_TRUE(person->UnlockSet(nullptr, 7, true));
    // A single unlock leaves nothing behind, so locks taken directly and through the column have
    // to balance for the same record.
    EXPECT_FALSE(person->HasLockedRecords());
    // An exclusive request of another owner on a record the field reaches.
    ASSERT_EQ(person->LockRecord(2, kLockExclusive, 8), nullptr);
    EXPECT_NE(person->LockSet(nullptr, kLockExclusive, 7, true), nullptr);
    // Record 2 is left out because owner 8 still holds it. Records 1 and 3 must be free after the
    // refused request.
    for (RecID r : {1u, 3u}) EXPECT_EQ(person->get_LockType(r), kLockNone) << r;
    EXPECT_TRUE(person->UnlockRecord(2, 8));
    EXPECT_FALSE(person->HasLockedRecords());
}

TEST_F(PointedFields, ARecordLinkedToTwoIsRefusedThroughALinkStep) {
    I_TableEx* book = Table("Book");
    I_TableEx* author = Table("Author");
    // The author table is on the left and the book table on the right, so LinkRecords2 takes the
    // author first and the book second.
    smart_ptr<PropertyContainer> props =
        Props({{"LeftType", 0}, {"RightType", 0}, {"StorageType", 0}, {"OnDeletion", kOnDelete_SetNull}},
              {{"LeftTable", author}, {"RightTable", book}});
    smart_ptr<I_Link> coauthors =
        db->CreateLink(String("coauthors"), kLink_Binary, smart_ptr<I_PropertyContainer const>(props.get()), false, true);
    ASSERT_TRUE(coauthors);
    auto* two = static_cast<I_Link2*>(coauthors->QueryInterface(I_Link2::kIID));
    two->LinkRecords2(1, 1);
    two->LinkRecords2(2, 1);
    two->LinkRecords2(3, 2);
    // The link's name stands where the other tests name a pointer column. Starting from Book, the
    // step goes to the author side of the link.
    smart_ptr<I_ENode> node = Pointed("Book", "coauthors", {"name"});
    ASSERT_TRUE(node);
    EXPECT_EQ(Text(*node, 2), "Kin");
    // Book 3 does have an author by its pointer column, but no record in this link, so the step
    // ends in NULL.
    EXPECT_EQ(Text(*node, 3), "<null>");
    Thrown e = ThrownBy([&] { node->long_val(1); });
    EXPECT_EQ(e.code, 0x90509u);
    EXPECT_EQ(e.args[0], "->");
    // Book 1 is linked to authors 1 and 2, so the read throws because there is no single target.
    // The flag must still say NULL afterwards, so that no earlier value appears to be valid.
    EXPECT_TRUE(node->is_null());
}

TEST_F(PointedFields, ACopyOfAPointedFieldReadsTheSameChain) {
    smart_ptr<I_ENode> node = Pointed("Book", "author", {"country", "name"});
    smart_ptr<I_ENode> copy = node->CloneORX();
    ASSERT_TRUE(copy);
    // The copy is read without being prepared again, so the steps of the chain have to be carried
    // over by the clone. Book 1 runs through both steps, while book 2 breaks at the second.
    EXPECT_EQ(Text(*copy, 1), "Norway");
    EXPECT_EQ(Text(*copy, 2), "<null>");
}

}  // namespace
}  // namespace orx::test

namespace orx::test {
namespace {

// A lock command over a table with a calculated field over a pointed field
// locks what the field reaches with the table's records and gives both back
// when released, or when a later item of the command is refused.
TEST_F(PointedFields, ALockCommandTakesAndGivesBackWhatCalculatedFieldsReach) {
    I_TableEx* book = Table("Book");
    I_TableEx* author = Table("Author");
    I_TableEx* country = Table("Country");
    smart_ptr<I_ENode> tree = Pointed("Book", "author", {"name"});
    ASSERT_NE(book->CreateField(String("writer"), kTypeVarChar, kFieldNullable,
                                Props({{"MaxLen", 40}}, {{"METHOD_TREE", static_cast<I_Unknown*>(tree.get())}})),
              nullptr);
    LockManager* manager = Ex()->get_LockManager();
    ASSERT_NE(manager, nullptr);
    // Gives the lock kind of each record in order. The kinds seen here are 0 for free and 1 for
    // shared.
    auto kinds = [](I_TableEx* t) {
        std::vector<int> out;
        for (RecID r = 1; r <= t->get_PhysicalRecordCount(); ++r) out.push_back(t->get_LockType(r));
        return out;
    };
    smart_ptr<BitSet> two(new BitSet(4));
    two->Include(1);
    two->Include(2);

    smart_ptr<Locking_Command> command(new Locking_Command(7));
    // The command carries the owner, 7, from its constructor, so Append names just the kind, the
    // table and the set of records.
    command->Append(kLockShared, book, smart_ptr<orx::Set>(two.get()));
    ASSERT_EQ(manager->Lock(command), nullptr);
    EXPECT_EQ(kinds(book), (std::vector<int>{1, 1, 0, 0}));
    // Books 1 and 2 reach authors 1 and 2, which are locked with the same shared kind as the books
    // themselves; author 3 stays free.
    EXPECT_EQ(kinds(author), (std::vector<int>{1, 1, 0}));
    manager->Unlock(command.get());
    EXPECT_FALSE(book->HasLockedRecords());
    EXPECT_FALSE(author->HasLockedRecords());

    // A later item refused: the books and the authors they reach go back.
    ASSERT_EQ(country->LockRecord(1, kLockExclusive, 8), nullptr);
    smart_ptr<Locking_Command> refused(new Locking_Command(7));
    refused->Append(kLockExclusive, book, nullptr);
    // The order of the items matters: Book comes first, so its records and their authors can be
    // taken before the lock of owner 8 on country 1 stops the command. Without that order there
    // would be nothing to give back.
    refused->Append(kLockExclusive, country, nullptr);
    LockResult failure = manager->Lock(refused);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->table, country);
    EXPECT_EQ(kinds(book), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(kinds(author), (std::vector<int>{0, 0, 0}));
    // The table's own records refused: what the field took goes back too.
    ASSERT_EQ(country->UnlockRecord(1, 8), true);
    // Book 4 points at no author. The refusal therefore arises in the table's own records, while
    // the authors of the other three books are the ones that have to be free again.
    ASSERT_EQ(book->LockRecord(4, kLockExclusive, 8), nullptr);
    smart_ptr<Locking_Command> own(new Locking_Command(7));
    own->Append(kLockExclusive, book, nullptr);
    failure = manager->Lock(own);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->recID, 4u);
    EXPECT_EQ(kinds(author), (std::vector<int>{0, 0, 0}));
    // Neither the released command nor the two refused ones may remain registered with the
    // manager.
    EXPECT_EQ(manager->get_CommandCount(), 0u);
    EXPECT_TRUE(book->UnlockRecord(4, 8));
}

}  // namespace
}  // namespace orx::test
