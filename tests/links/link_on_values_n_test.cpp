// The link on several key and pointer field pairs: its factory errors, its
// identity, its rules, and a differential against SQLite's compound foreign
// keys: seeded inserts (NULLs in some key and pointer fields, repeated
// pointer pairs), links and unlinks, deletions and key changes run on both
// sides, each refused by both or by neither; after each batch, and after a
// reopen of ours, both hold the same rows and our link answers the join on
// the two pairs.
#include <memory>
#include <random>
#include <set>

#include "indexes/i_index.h"
#include "links/i_link_on_values.h"
#include "links/link_fixture.h"
#include "support/sqlite_peer.h"
#include "values/array_forms.h"

namespace orx::test {
namespace {

using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>;

// Apart from the table linked to itself, the cases share fixed names: K holds the keys, P the
// pointers, and the link is L. The helpers look tables and fields up by name on each call because
// Reopen replaces the open database, so table, field and link pointers taken before it have to be
// fetched again. A test builds with MakeTables and Link, then reads the state back as sorted text
// through Rows and Pairs.
class LinkOnValuesN : public LinkTest {
protected:
    // K(a, b, t) with a and b unique and indexed; P(x, y, t) indexed; the
    // t fields tag the rows so both sides name them alike.
    void MakeTables() {
        smart_ptr<I_TableEx> k = db->CreateTable(String("K"));
        // Here a and b are each unique alone, which makes a pair of them unique without a compound
        // index. KeyFieldsUniqueTogetherServeAsTheKey builds its own K without these flags to
        // cover the other way.
        AddField(k.get(), "a", kTypeLong, kFieldNullable | kFieldIndexed | kFieldUnique);
        AddField(k.get(), "b", kTypeLong, kFieldNullable | kFieldIndexed | kFieldUnique);
        AddField(k.get(), "t", kTypeLong, kFieldIndexed);
        smart_ptr<I_TableEx> p = db->CreateTable(String("P"));
        AddField(p.get(), "x", kTypeLong, kFieldNullable | kFieldIndexed);
        AddField(p.get(), "y", kTypeLong, kFieldNullable | kFieldIndexed);
        AddField(p.get(), "t", kTypeLong, kFieldIndexed);
        // Only the case of a pair with different types uses s. It is indexed like x and y, so its
        // type is the one thing wrong with it.
        AddField(p.get(), "s", kTypeString, kFieldNullable | kFieldIndexed, MaxLength(20));
    }

    I_FieldEx* F(char const* table, char const* field) const { return Table(table)->get_Field(String(field)); }

    static smart_ptr<FieldArray> Array(std::vector<I_FieldEx*> const& fields) {
        // An empty list gives an empty array, not a null pointer, and this is what the "empty
        // lists" case hands to the link.
        smart_ptr<FieldArray> a(new FieldArray(4, kOwnItems));
        for (I_FieldEx* f : fields) a->AddItem(smart_ptr<I_FieldEx>(f));
        return a;
    }

    // Keys and pointers are matched by position, keys[0] with ptrs[0] and so on. Nothing is
    // checked here, so a bad list reaches CreateLink and its error code comes back through the
    // caller's ErrorOf.
    smart_ptr<I_Link> LinkN(char const* name, std::vector<I_FieldEx*> const& keys,
                            std::vector<I_FieldEx*> const& ptrs, long long onDelete, long long onUpdate) {
        smart_ptr<FieldArray> k = Array(keys), p = Array(ptrs);
        smart_ptr<PropertyContainer> c =
            Props({{"Keys", k.get()}, {"Ptrs", p.get()}}, {{"OnDeletion", onDelete}, {"OnUpdate", onUpdate}});
        return db->CreateLink(String(name), kLink_OnValues, smart_ptr<I_PropertyContainer const>(c.get()), false,
                              true);
    }

    smart_ptr<I_Link> Link(long long onDelete, long long onUpdate) {
        return LinkN("L", {F("K", "a"), F("K", "b")}, {F("P", "x"), F("P", "y")}, onDelete, onUpdate);
    }

    // The RecID of the record tagged t.
    RecID Tagged(char const* table, long long t) const {
        // Scans the whole table and gives 0 when no record holds the tag, which callers read as
        // "the record is gone". The scan moves the table's current record, so a caller that reads
        // fields afterwards has to call put_RecID itself first.
        I_TableEx* tab = Table(table).get();
        RecID found = 0;
        smart_ptr<BitSet> all = tab->SelectAllRecords();
        if (all)
            all->ForEach([&](RecID r) {
                tab->put_RecID(r);
                if (Get(tab, "t") == std::to_string(t)) found = r;
            });
        return found;
    }

    // "key tag|pointer tag" of every linked pair, asked of the link from
    // the key side and checked from the pointer side.
    std::vector<std::string> Pairs(I_Link* link) {
        I_TableEx* k = Table("K").get();
        I_TableEx* p = Table("P").get();
        std::vector<std::string> rows;
        std::set<std::pair<RecID, RecID>> fromKeys, fromPtrs;
        if (smart_ptr<BitSet> keys = k->SelectAllRecords())
            keys->ForEach([&](RecID kr) {
                smart_ptr<ArraySet> found = link->FindLinked(kr, k, p, kFromParentToChild);
                // A null result stands for no linked records. The return leaves only this
                // callback, so the loop goes on with the next key.
                if (!found) return;
                EXPECT_EQ(link->CountLinked(kr, k, p, kFromParentToChild), found->get_Count());
                for (RecID i = 1; i <= found->get_Count(); ++i) fromKeys.insert({kr, found->get_ItemAt(i)});
            });
        if (smart_ptr<BitSet> ptrs = p->SelectAllRecords())
            ptrs->ForEach([&](RecID pr) {
                // The direction stays the same and the tables are swapped: their order decides
                // which side the search starts from. The pairs are stored key first again, so the
                // two sets can be compared directly.
                smart_ptr<ArraySet> found = link->FindLinked(pr, p, k, kFromParentToChild);
                if (!found) return;
                for (RecID i = 1; i <= found->get_Count(); ++i) fromPtrs.insert({found->get_ItemAt(i), pr});
            });
        EXPECT_EQ(fromKeys, fromPtrs);
        for (auto const& [kr, pr] : fromKeys) {
            RecID pair[2] = {kr, pr};
            EXPECT_TRUE(link->get_IsLinked(pair));
            k->put_RecID(kr);
            p->put_RecID(pr);
            rows.push_back(Get(k, "t") + "|" + Get(p, "t"));
        }
        // The set is ordered by record number, which need not follow the tags. Sorting the text
        // lets a test compare against a fixed list.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    std::vector<std::string> Rows(char const* table, std::vector<char const*> const& fields) {
        I_TableEx* t = Table(table).get();
        std::vector<std::string> rows;
        if (smart_ptr<BitSet> all = t->SelectAllRecords())
            all->ForEach([&](RecID r) {
                t->put_RecID(r);
                std::string row;
                for (std::size_t i = 0; i < fields.size(); ++i) row += (i ? "|" : "") + Get(t, fields[i]);
                rows.push_back(row);
            });
        // Plain byte order decides, and digits come before '<', so "2|1|12" stands ahead of
        // "<null>|<null>|10". Expected lists have to be written in that order, not in the order of
        // insertion.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_F(LinkOnValuesN, BadPairListsGetCodedErrorsAndMakeNoLink) {
    MakeTables();
    smart_ptr<I_TableEx> other = db->CreateTable(String("O"));
    // Has the type and flags of a and b, so the two cases that use it fail for its table alone. In
    // the same way c lacks only the unique flag and z only the index: each case breaks one rule,
    // and its code shows which.
    I_FieldEx* o = AddField(other.get(), "o", kTypeLong, kFieldNullable | kFieldIndexed | kFieldUnique);
    I_FieldEx* notUnique = AddField(Table("K").get(), "c", kTypeLong, kFieldNullable | kFieldIndexed);
    I_FieldEx* notIndexed = AddField(Table("P").get(), "z", kTypeLong, kFieldNullable);
    struct Case {
        char const* what;
        std::vector<I_FieldEx*> keys, ptrs;
        std::uint32_t code;
    };
    std::vector<Case> cases = {
        {"pair of different types", {F("K", "a"), F("K", "b")}, {F("P", "x"), F("P", "s")}, 0x81508},
        {"key field of another table", {F("K", "a"), o}, {F("P", "x"), F("P", "y")}, 0x81503},
        {"pointer field of another table", {F("K", "a"), F("K", "b")}, {F("P", "x"), o}, 0x81503},
        {"key not unique", {F("K", "a"), notUnique}, {F("P", "x"), F("P", "y")}, 0x81511},
        {"pointer not indexed", {F("K", "a"), F("K", "b")}, {F("P", "x"), notIndexed}, 0x81513},
        {"empty lists", {}, {}, 0x23507},
        {"unequal lists", {F("K", "a"), F("K", "b")}, {F("P", "x")}, 0x23507},
    };
    // All attempts use the name L on the same tables, so a link left half made by one of them
    // would show in the two checks below and could also disturb the next attempt.
    for (Case const& c : cases) {
        EXPECT_EQ(ErrorOf([&] { LinkN("L", c.keys, c.ptrs, 2, 2); }), c.code) << c.what;
        EXPECT_EQ(db->get_Link(String("L")), nullptr) << c.what;
        EXPECT_EQ(Table("K")->get_LinkCount(), 0u) << c.what;
    }
}

TEST_F(LinkOnValuesN, StoredPointersAreCheckedAsWholePairs) {
    MakeTables();
    Add(Table("K").get(), {{"a", "1"}, {"b", "2"}, {"t", "1"}});
    Add(Table("K").get(), {{"a", "3"}, {"b", "4"}, {"t", "2"}});
    // Each value has a key field that holds it, the pair has no key.
    RecID orphan = Add(Table("P").get(), {{"x", "1"}, {"y", "4"}, {"t", "10"}});
    // Creating the link checks the rows already stored and reports 0x81524, while a row added
    // under an existing link gets 0x81521. The row stays in P after this failure, so it must be
    // changed before the second attempt.
    EXPECT_EQ(ErrorOf([&] { Link(2, 2); }), 0x81524u);
    EXPECT_EQ(db->get_Link(String("L")), nullptr);
    // A pointer with a NULL names no key, whatever its other value holds.
    Update(Table("P").get(), orphan, {{"x", "9"}, {"y", "<null>"}});
    ASSERT_NE(Link(2, 2), nullptr);
    Reopen();
    ASSERT_NE(db->get_Link(String("L")), nullptr);
    EXPECT_EQ(Pairs(db->get_Link(String("L")).get()), std::vector<std::string>{});
}

TEST_F(LinkOnValuesN, IdentityAndPairsSurviveReopen) {
    MakeTables();
    smart_ptr<I_Link> link = Link(kOnDelete_SetNull, kOnUpdate_Cascade);
    ASSERT_NE(link, nullptr);
    auto check = [&] {
        // Fetched by name inside the lambda because the second run comes after Reopen and has to
        // test the link read back from storage, not the object made above.
        I_Link* l = db->get_Link(String("L")).get();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->get_Kind(), 3u);
        // A link on two pairs does not offer I_Link2, so code that handles links of both sorts has
        // to expect null here and work through I_Link or I_LinkOnValues.
        EXPECT_EQ(l->QueryInterface(I_Link2::kIID), nullptr);
        auto* values = static_cast<I_LinkOnValues*>(l->QueryInterface(I_LinkOnValues::kIID));
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->get_FieldCount(), 2u);
        // Positions count from 1, so 2 is the last pair here. Positions 0 and 3 lie just outside
        // the range and give null, not an error.
        EXPECT_EQ(values->get_PrimaryKeyField(2), F("K", "b"));
        EXPECT_EQ(values->get_ForeignKeyField(1), F("P", "x"));
        EXPECT_EQ(values->get_PrimaryKeyField(3), nullptr);
        EXPECT_EQ(values->get_ForeignKeyField(0), nullptr);
        EXPECT_EQ(l->get_OnDelete(), kOnDelete_SetNull);
        EXPECT_EQ(l->get_OnUpdate(), kOnUpdate_Cascade);
        EXPECT_TRUE(l->get_IsBetween(Table("K").get(), Table("P").get()));
        EXPECT_EQ(Pairs(l), (std::vector<std::string>{"1|10", "1|11"}));
    };
    Add(Table("K").get(), {{"a", "1"}, {"b", "2"}, {"t", "1"}});
    // Holds the first key's values swapped. A link that ignored which field a value sits in would
    // also report 2|10 and 2|11.
    Add(Table("K").get(), {{"a", "2"}, {"b", "1"}, {"t", "2"}});
    Add(Table("P").get(), {{"x", "1"}, {"y", "2"}, {"t", "10"}});
    Add(Table("P").get(), {{"x", "1"}, {"y", "2"}, {"t", "11"}});
    Add(Table("P").get(), {{"x", "1"}, {"y", "<null>"}, {"t", "12"}});
    check();
    Reopen();
    check();
    // Still in force after the reopen: a pointer pair with no key is refused.
    EXPECT_EQ(ErrorOf([&] { Add(Table("P").get(), {{"x", "2"}, {"y", "2"}, {"t", "13"}}); }), 0x81521u);
    // The refused row leaves nothing behind. Its values 2 and 2 both occur in K, a = 2 in the
    // second record and b = 2 in the first, so only a check of the whole pair refuses it.
    EXPECT_EQ(Rows("P", {"t"}).size(), 3u);
}

// A compound key: the key fields repeat their values alone, and a unique
// compound index over them (in another order) makes each pair of values
// name one record. An index that is not unique, or over more fields than
// the key, leaves the key fields not unique.
TEST_F(LinkOnValuesN, KeyFieldsUniqueTogetherServeAsTheKey) {
    struct Case {
        char const* what;
        std::vector<char const*> indexed;  // the compound index's fields
        bool unique;
        std::uint32_t code;  // 0: the link is made
    } const cases[] = {
        {"unique over the key fields", {"b", "a"}, true, 0},
        {"not unique", {"a", "b"}, false, 0x81511},
        {"unique over more fields", {"a", "b", "t"}, true, 0x81511},
        {"no index", {}, true, 0x81511},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case creates K and P anew, so it needs an empty database. Calling the two in this
        // order keeps them balanced with the SetUp that ran before the body and the TearDown that
        // follows it.
        TearDown();
        SetUp();
        smart_ptr<I_TableEx> k = db->CreateTable(String("K"));
        AddField(k.get(), "a", kTypeLong, kFieldNullable | kFieldIndexed);
        AddField(k.get(), "b", kTypeLong, kFieldNullable | kFieldIndexed);
        AddField(k.get(), "t", kTypeLong, kFieldIndexed);
        smart_ptr<I_TableEx> p = db->CreateTable(String("P"));
        AddField(p.get(), "x", kTypeLong, kFieldNullable | kFieldIndexed);
        AddField(p.get(), "y", kTypeLong, kFieldNullable | kFieldIndexed);
        AddField(p.get(), "t", kTypeLong, kFieldIndexed);
        if (!c.indexed.empty()) {
            // Holds plain pointers and does not own them, since the fields belong to their table.
            smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields(new ArrayOfPtrs<I_FieldEx*>(3, kNotOwnItems));
            for (char const* f : c.indexed) fields->AddItem(F("K", f));
            ASSERT_NE(k->CreateCompoundIndex(String("ab"), fields, c.unique), nullptr);
        }
        // With a = 1, 1, 2 and b = 1, 2, 1 both fields repeat a value while the three pairs
        // differ, so the rows fit a unique compound index but would break a unique flag on either
        // field.
        Add(k.get(), {{"a", "1"}, {"b", "1"}, {"t", "1"}});
        Add(k.get(), {{"a", "1"}, {"b", "2"}, {"t", "2"}});
        Add(k.get(), {{"a", "2"}, {"b", "1"}, {"t", "3"}});
        Add(p.get(), {{"x", "1"}, {"y", "2"}, {"t", "10"}});
        Add(p.get(), {{"x", "2"}, {"y", "1"}, {"t", "11"}});
        Add(p.get(), {{"x", "1"}, {"y", "<null>"}, {"t", "12"}});
        EXPECT_EQ(ErrorOf([&] { Link(kOnDelete_Cascade, kOnUpdate_Restrict); }), c.code);
        if (c.code != 0) {
            EXPECT_EQ(db->get_Link(String("L")), nullptr);
            continue;
        }
        for (int round = 0; round < 2; ++round) {
            ASSERT_NE(db->get_Link(String("L")), nullptr);
            // The index is over (b, a) and the link over (a, b), so values have to be put in index
            // order before a search. For pointer (1, 2) the index entry is b = 2, a = 1, which is
            // key 2. Searching with (1, 2) as it stands would find key 3, and the result would
            // read 2|11 and 3|10.
            EXPECT_EQ(Pairs(db->get_Link(String("L")).get()), (std::vector<std::string>{"2|10", "3|11"}));
            Reopen();
        }
        // The rules act through the whole key: deleting (1, 2) takes its
        // pointer record only; a pointer pair without key is refused.
        EXPECT_EQ(ErrorOf([&] { Add(Table("P").get(), {{"x", "2"}, {"y", "2"}, {"t", "13"}}); }), 0x81521u);
        // Row 12 also has x = 1, but its NULL in y links it to no key, so the cascade passes it by
        // and takes row 10 alone. K is fetched again because k dates from before the reopens.
        Table("K")->DeleteRecord(Tagged("K", 2));
        EXPECT_EQ(Rows("P", {"t"}), (std::vector<std::string>{"11", "12"}));
        Reopen();
        EXPECT_EQ(Pairs(db->get_Link(String("L")).get()), (std::vector<std::string>{"3|11"}));
    }
}

TEST_F(LinkOnValuesN, LinkingAndUnlinkingCheckBeforeTheyWrite) {
    MakeTables();
    I_TableEx* k = Table("K").get();
    I_TableEx* p = Table("P").get();
    smart_ptr<I_Link> link = Link(kOnDelete_SetNull, kOnUpdate_Restrict);
    RecID k1 = Add(k, {{"a", "1"}, {"b", "2"}, {"t", "1"}});
    // Only b is NULL. Were the fields written one by one before the check, x would already hold 3
    // when the NULL is met, and the row would read "3|<null>|10".
    RecID k2 = Add(k, {{"a", "3"}, {"b", "<null>"}, {"t", "2"}});
    RecID p1 = Add(p, {{"x", "<null>"}, {"y", "<null>"}, {"t", "10"}});
    struct Case {
        char const* what;
        RecID key, ptr;
        std::uint32_t code;
    };
    for (Case const& c : std::vector<Case>{{"key with a NULL", k2, p1, 0x81520},
                                           {"missing key record", 99, p1, 0x70504},
                                           {"missing pointer record", k1, 99, 0x70504}}) {
        RecID pair[2] = {c.key, c.ptr};
        EXPECT_EQ(ErrorOf([&] { link->LinkRecords(pair); }), c.code) << c.what;
        EXPECT_EQ(Rows("P", {"x", "y", "t"}), (std::vector<std::string>{"<null>|<null>|10"})) << c.what;
    }
    RecID pair[2] = {k1, p1};
    // Linking copies the key's values into the pointer fields, and that is the whole record of the
    // link: get_IsLinked below follows from equal values.
    link->LinkRecords(pair);
    EXPECT_EQ(Rows("P", {"x", "y", "t"}), (std::vector<std::string>{"1|2|10"}));
    EXPECT_TRUE(link->get_IsLinked(pair));
    // Unlinking honours the pair under any update rule.
    link->UnlinkRecords(pair);
    EXPECT_EQ(Rows("P", {"x", "y", "t"}), (std::vector<std::string>{"<null>|<null>|10"}));
    // The first unlink set both pointer fields to NULL, so the pair is no longer linked and a
    // second unlink is an error, not a silent success.
    EXPECT_EQ(ErrorOf([&] { link->UnlinkRecords(pair); }), 0x81517u);
}

TEST_F(LinkOnValuesN, RulesActOnlyOnLinkedRecordsAndChangedKeys) {
    struct Case {
        long long onDelete, onUpdate;
        char const* afterKeyChange;  // P rows after key 1's "a" goes 1 -> 5
        char const* afterDelete;     // P rows after key 1 goes
    };
    // The expected strings are the sorted rows of P joined by spaces. Row 12 belongs to key 2 and
    // reads "2|1|12" in each allowed case, which shows that the rules leave other keys' pointers
    // alone.
    std::vector<Case> cases = {
        {kOnDelete_SetNull, kOnUpdate_SetNull, "2|1|12 <null>|<null>|10 <null>|<null>|11",
         "2|1|12 <null>|<null>|10 <null>|<null>|11"},
        {kOnDelete_Cascade, kOnUpdate_Cascade, "2|1|12 5|2|10 5|2|11", "2|1|12"},
        {kOnDelete_Restrict, kOnUpdate_Restrict, "refused", "refused"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.onDelete);
        TearDown();
        SetUp();
        MakeTables();
        I_TableEx* k = Table("K").get();
        I_TableEx* p = Table("P").get();
        smart_ptr<I_Link> link = Link(c.onDelete, c.onUpdate);
        RecID k1 = Add(k, {{"a", "1"}, {"b", "2"}, {"t", "1"}});
        RecID k2 = Add(k, {{"a", "2"}, {"b", "1"}, {"t", "2"}});
        // No pointer names (7, 8), so this key can be changed and deleted even under the restrict
        // rules.
        RecID k3 = Add(k, {{"a", "7"}, {"b", "8"}, {"t", "3"}});
        Add(p, {{"x", "1"}, {"y", "2"}, {"t", "10"}});
        Add(p, {{"x", "1"}, {"y", "2"}, {"t", "11"}});
        Add(p, {{"x", "2"}, {"y", "1"}, {"t", "12"}});
        // Goes through Rows, which looks P up by name, so the lambda stays usable after the Reopen
        // below while p does not.
        auto rows = [&] {
            std::string out;
            for (std::string const& r : Rows("P", {"x", "y", "t"})) out += (out.empty() ? "" : " ") + r;
            return out;
        };
        std::string before = rows();
        // No key field changes, and a record without links changes its key:
        // no rule acts, none refuses.
        Update(k, k1, {{"t", "1"}});
        Update(k, k3, {{"a", "9"}});
        EXPECT_EQ(rows(), before);
        k->DeleteRecord(k3);
        // Only half of the key changes, from (1, 2) to (5, 2). Cascade must therefore rewrite x
        // and keep y, but SET NULL clears both pointer fields.
        std::uint32_t code = ErrorOf([&] { Update(k, k1, {{"a", "5"}}); });
        if (std::string(c.afterKeyChange) == "refused") {
            EXPECT_NE(code, 0u);
            EXPECT_EQ(rows(), before);
            EXPECT_NE(ErrorOf([&] { k->DeleteRecord(k1); }), 0u);
            EXPECT_EQ(rows(), before);
            // A refusal has to leave the key side whole as well: key 1 still reads 1|2 after both
            // the failed change and the failed deletion. Key 3 is absent because it was deleted
            // before.
            EXPECT_EQ(Rows("K", {"a", "b", "t"}), (std::vector<std::string>{"1|2|1", "2|1|2"}));
            continue;
        }
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(rows(), c.afterKeyChange);
        Reopen();
        k = Table("K").get();
        // Back to the key the pointer records hold.
        if (c.onUpdate == kOnUpdate_Cascade) Update(k, k1, {{"a", "1"}});
        else {
            // SET NULL emptied the pointers on the first key change, so restoring the key brings
            // no link back. The two records are linked again by hand, or the deletion below would
            // have nothing to act on. Under cascade the pointers follow the key back to (1, 2) by
            // themselves.
            Update(k, k1, {{"a", "1"}});
            RecID pairs[2][2] = {{k1, Tagged("P", 10)}, {k1, Tagged("P", 11)}};
            for (auto& pair : pairs) db->get_Link(String("L"))->LinkRecords(pair);
        }
        k->DeleteRecord(k1);
        EXPECT_EQ(rows(), c.afterDelete);
        // What remains is key 2 with row 12, in both cases that get this far.
        EXPECT_EQ(Pairs(db->get_Link(String("L")).get()).size(), 1u);
        (void)k2;
    }
}

TEST_F(LinkOnValuesN, TableLinkedToItselfCascadesAndMayPointToItself) {
    for (long long rule : {kOnDelete_Cascade, kOnDelete_Restrict}) {
        SCOPED_TRACE(rule);
        TearDown();
        SetUp();
        smart_ptr<I_TableEx> e = db->CreateTable(String("E"));
        AddField(e.get(), "a", kTypeLong, kFieldNullable | kFieldIndexed | kFieldUnique);
        AddField(e.get(), "b", kTypeLong, kFieldNullable | kFieldIndexed | kFieldUnique);
        AddField(e.get(), "x", kTypeLong, kFieldNullable | kFieldIndexed);
        AddField(e.get(), "y", kTypeLong, kFieldNullable | kFieldIndexed);
        AddField(e.get(), "t", kTypeLong, kFieldIndexed);
        ASSERT_NE(LinkN("L", {F("E", "a"), F("E", "b")}, {F("E", "x"), F("E", "y")}, rule, kOnUpdate_Cascade),
                  nullptr);
        // The rows form a chain, 3 pointing to 2 and 2 to 1, and the root is given no pointer.
        // Deleting the root therefore has to reach row 3 by way of row 2.
        RecID root = Add(e.get(), {{"a", "1"}, {"b", "1"}, {"t", "1"}});
        Add(e.get(), {{"a", "2"}, {"b", "2"}, {"x", "1"}, {"y", "1"}, {"t", "2"}});
        Add(e.get(), {{"a", "3"}, {"b", "3"}, {"x", "2"}, {"y", "2"}, {"t", "3"}});
        // The key (4, 4) is stored by the same insert that points to it, so the pointer check has
        // to count the new record itself among the keys.
        RecID self = Add(e.get(), {{"a", "4"}, {"b", "4"}, {"x", "4"}, {"y", "4"}, {"t", "4"}});
        // A pointer to no key of its own table is refused.
        EXPECT_EQ(ErrorOf([&] { Add(e.get(), {{"a", "5"}, {"b", "5"}, {"x", "5"}, {"y", "6"}, {"t", "5"}}); }),
                  0x81521u);
        // Pointing only to itself restricts nothing.
        EXPECT_EQ(ErrorOf([&] { e->DeleteRecord(self); }), 0u);
        Reopen();
        e = Table("E");
        std::uint32_t code = ErrorOf([&] { e->DeleteRecord(root); });
        if (rule == kOnDelete_Cascade) {
            EXPECT_EQ(code, 0u);
            // Cascade follows the chain to its end. Row 4 went before the reopen and row 5 was
            // refused, so nothing is left.
            EXPECT_EQ(Rows("E", {"t"}), std::vector<std::string>{});
        } else {
            EXPECT_NE(code, 0u);
            // Row 2 still points to the root, so the deletion is refused and the whole chain
            // stays.
            EXPECT_EQ(Rows("E", {"t"}), (std::vector<std::string>{"1", "2", "3"}));
        }
    }
}

// ---- against SQLite ----------------------------------------------------------------------

char const* SqlRule(long long rule) { return rule == 1 ? "SET NULL" : rule == 2 ? "CASCADE" : "RESTRICT"; }

class LinkOnValuesNAgainstSqlite : public LinkOnValuesN, public ::testing::WithParamInterface<unsigned> {
protected:
    // Releases the peer first, while the fixture that supplied the path of its file is still up.
    void TearDown() override {
        peer.reset();
        LinkOnValuesN::TearDown();
    }

    std::unique_ptr<SqlitePeer> peer;
};

// Values are whole numbers or the NULL mark, so they go into the statement without quotes. Text
// values would need quoting.
std::string Sql(std::string const& v) { return v == "<null>" ? "NULL" : v; }

TEST_P(LinkOnValuesNAgainstSqlite, SameRowsAndJoinAfterEveryBatchAndReopen) {
    unsigned const seed = GetParam();
    // The standard fixes the sequence of mt19937, and the draws are reduced with % instead of a
    // library distribution, so a seed replays the same run on any platform. A draw added or moved
    // changes all that follow it.
    std::mt19937 random(seed);
    long long const onDelete = 1 + random() % 3, onUpdate = 1 + random() % 3;
    SCOPED_TRACE("seed " + std::to_string(seed) + " rules " + SqlRule(onDelete) + "/" + SqlRule(onUpdate));
    MakeTables();
    ASSERT_NE(Link(onDelete, onUpdate), nullptr);
    peer = std::make_unique<SqlitePeer>(Path("peer"));
    // SQLite leaves foreign keys unenforced unless a connection asks for them. Without this the
    // peer would accept orphans and the two sides would part at once.
    ASSERT_TRUE(peer->Exec("PRAGMA foreign_keys = ON"));
    // UNIQUE(a, b) looks redundant beside the two single ones, but SQLite needs a unique index
    // over exactly the referenced columns before it accepts a compound foreign key.
    ASSERT_TRUE(peer->Exec("CREATE TABLE K(a INTEGER UNIQUE, b INTEGER UNIQUE, t INTEGER, UNIQUE(a, b))"));
    ASSERT_TRUE(peer->Exec(std::string("CREATE TABLE P(x INTEGER, y INTEGER, t INTEGER, FOREIGN KEY(x, y) "
                                       "REFERENCES K(a, b) ON DELETE ") +
                           SqlRule(onDelete) + " ON UPDATE " + SqlRule(onUpdate) + ")"));
    // Small pools, so keys repeat, pointers meet keys and refusals happen.
    auto value = [&](int pool, int nullOneIn) -> std::string {
        if (random() % nullOneIn == 0) return "<null>";
        return std::to_string(random() % pool);
    };
    long long nextTag = 1;
    // Tags are added when an insert succeeds and not removed when a record goes. A tag picked
    // later may thus name a deleted record, for which Tagged gives 0 and most steps are skipped.
    std::vector<long long> keyTags, ptrTags;
    auto pick = [&](std::vector<long long> const& tags) { return tags[random() % tags.size()]; };
    for (int batch = 0; batch < 8; ++batch) {
        for (int step = 0; step < 25; ++step) {
            int op = static_cast<int>(random() % 10);
            I_TableEx* k = Table("K").get();
            I_TableEx* p = Table("P").get();
            I_Link* link = db->get_Link(String("L")).get();
            // Also taken while no key insert has succeeded yet, because pick on an empty list
            // would divide by zero. The branches that pick a pointer tag check ptrTags for the
            // same reason.
            if (op <= 2 || keyTags.empty()) {
                std::string a = value(6, 8), b = value(6, 8);
                // The tag is used up even if the insert is refused, so a tag names at most one
                // record during a run.
                long long t = nextTag++;
                bool theirs = peer->Exec("INSERT INTO K VALUES(" + Sql(a) + "," + Sql(b) + "," + std::to_string(t) + ")");
                bool ours = ErrorOf([&] { Add(k, {{"a", a}, {"b", b}, {"t", std::to_string(t)}}); }) == 0;
                ASSERT_EQ(ours, theirs) << "insert key " << a << "," << b;
                if (ours) keyTags.push_back(t);
            } else if (op <= 5) {
                std::string x = value(6, 5), y = value(6, 5);
                // Most pointers take an existing key, so links are many.
                if (random() % 2 == 0) {
                    // Copies a stored key, possibly with a NULL in it. What is read here goes to
                    // both sides alike, so the comparison holds whether or not the insert is
                    // accepted.
                    RecID kr = Tagged("K", pick(keyTags));
                    k->put_RecID(kr);
                    x = Get(k, "a");
                    y = Get(k, "b");
                }
                long long t = nextTag++;
                bool theirs = peer->Exec("INSERT INTO P VALUES(" + Sql(x) + "," + Sql(y) + "," + std::to_string(t) + ")");
                bool ours = ErrorOf([&] { Add(p, {{"x", x}, {"y", y}, {"t", std::to_string(t)}}); }) == 0;
                ASSERT_EQ(ours, theirs) << "insert pointer " << x << "," << y;
                if (ours) ptrTags.push_back(t);
            } else if (op == 6 && !ptrTags.empty()) {
                // Link a pointer record to a key record, or unlink it.
                long long kt = pick(keyTags), pt = pick(ptrTags);
                RecID pair[2] = {Tagged("K", kt), Tagged("P", pt)};
                if (!pair[0] || !pair[1]) continue;
                if (random() % 2 == 0) {
                    k->put_RecID(pair[0]);
                    bool nullKey = Get(k, "a") == "<null>" || Get(k, "b") == "<null>";
                    std::uint32_t code = ErrorOf([&] { link->LinkRecords(pair); });
                    ASSERT_EQ(code, nullKey ? 0x81520u : 0u);
                    if (!nullKey) {
                        // SQLite has no call to link two records, so the peer gets the effect as
                        // an update that copies both key values into the pointer row. It runs only
                        // when our side has accepted the link.
                        ASSERT_TRUE(peer->Exec("UPDATE P SET x = (SELECT a FROM K WHERE t = " + std::to_string(kt) +
                                               "), y = (SELECT b FROM K WHERE t = " + std::to_string(kt) +
                                               ") WHERE t = " + std::to_string(pt)));
                    }
                } else {
                    // Read before the call, since a successful unlink clears the pointer and the
                    // answer would then be false.
                    bool linked = link->get_IsLinked(pair);
                    std::uint32_t code = ErrorOf([&] { link->UnlinkRecords(pair); });
                    ASSERT_EQ(code, linked ? 0u : 0x81517u);
                    if (linked) {
                        ASSERT_TRUE(peer->Exec("UPDATE P SET x = NULL, y = NULL WHERE t = " + std::to_string(pt)));
                    }
                }
            } else if (op == 7) {
                // A key change, now and then to NULL: CASCADE carries the
                // key with its NULL part into the pointers.
                long long kt = pick(keyTags);
                RecID kr = Tagged("K", kt);
                if (!kr) continue;
                // One part of the key changes at a time, so the rules have to work with a key of
                // one old and one new value. A new value that another record holds is refused by
                // the unique field on both sides.
                char const* field = random() % 2 ? "a" : "b";
                std::string v = value(6, 5);
                bool theirs = peer->Exec(std::string("UPDATE K SET ") + field + " = " + Sql(v) + " WHERE t = " +
                                         std::to_string(kt));
                bool ours = ErrorOf([&] { Update(k, kr, {{field, v}}); }) == 0;
                ASSERT_EQ(ours, theirs) << "update key " << field << " " << v;
            } else if (op == 8) {
                long long kt = pick(keyTags);
                RecID kr = Tagged("K", kt);
                if (!kr) continue;
                bool theirs = peer->Exec("DELETE FROM K WHERE t = " + std::to_string(kt));
                bool ours = ErrorOf([&] { k->DeleteRecord(kr); }) == 0;
                ASSERT_EQ(ours, theirs) << "delete key " << kt;
            } else if (!ptrTags.empty()) {
                long long pt = pick(ptrTags);
                RecID pr = Tagged("P", pt);
                if (!pr) continue;
                ASSERT_TRUE(peer->Exec("DELETE FROM P WHERE t = " + std::to_string(pt)));
                // Deleting a pointer record must succeed under all rules, as nothing refers to P.
                // That is why the test asserts success here and does not compare two outcomes.
                ASSERT_EQ(ErrorOf([&] { p->DeleteRecord(pr); }), 0u);
            }
        }
        // A failed ASSERT inside the lambda leaves only the lambda. The failure is recorded, but
        // the batches after it still run.
        auto compare = [&](char const* when) {
            SCOPED_TRACE(when);
            // ifnull turns SQL NULLs into the same "<null>" text that our rows show, so the lists
            // can be compared as strings.
            ASSERT_EQ(Rows("K", {"a", "b", "t"}), peer->Select("SELECT ifnull(a, '<null>'), ifnull(b, '<null>'), t FROM K"));
            ASSERT_EQ(Rows("P", {"x", "y", "t"}), peer->Select("SELECT ifnull(x, '<null>'), ifnull(y, '<null>'), t FROM P"));
            I_Link* link = db->get_Link(String("L")).get();
            ASSERT_NE(link, nullptr);
            // In SQL a comparison with NULL is not true, so the join drops pointers and keys with
            // a NULL part. The link has to follow the same rule for the lists to agree.
            ASSERT_EQ(Pairs(link),
                      peer->Select("SELECT K.t, P.t FROM K JOIN P ON K.a = P.x AND K.b = P.y"));
        };
        compare("after the batch");
        // Reopens after batches 1, 3, 5 and 7, so later batches also run on a link read back from
        // storage. The peer stays open throughout.
        if (batch % 2 == 1) {
            Reopen();
            compare("after a reopen");
        }
    }
}

// The end of Range is exclusive: seeds 1 to 24 run, with 8 batches of 25 steps each. The seed is
// the test's name suffix, so a failing one can be run alone.
INSTANTIATE_TEST_SUITE_P(Seeds, LinkOnValuesNAgainstSqlite, ::testing::Range(1u, 25u),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace orx::test
