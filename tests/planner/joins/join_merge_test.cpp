// The two-table merges over index iterators against the nested loops, on
// the shapes where they differ from a plain walk: keys repeated on both
// sides, keys only one side has, NULL keys (no index holds them), an empty
// index; and the choice between the two.
#include "planner/joins/join_fixture.h"

namespace orx::test {
namespace {

class JoinMerge : public JoinTest {
protected:
    // K(k) -> P(p) over a link on values (the key is unique, the pointers repeat).
    void MakeValuesLink(std::vector<std::string> const& keys, std::vector<std::string> const& pointers, int n = 0) {
        smart_ptr<I_TableEx> k = db->CreateTable(Name("K", n));
        AddField(k.get(), "k", kTypeLong, kFieldNullable | kFieldIndexed | kFieldUnique);
        smart_ptr<I_TableEx> p = db->CreateTable(Name("P", n));
        AddField(p.get(), "p", kTypeLong, kFieldNullable | kFieldIndexed);
        smart_ptr<PropertyContainer> c = new PropertyContainer;
        c->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(k->get_Field(String("k")))));
        c->Add(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(p->get_Field(String("p")))));
        c->Add(new Prop_Simple(String("OnDeletion"), 1LL));
        c->Add(new Prop_Simple(String("OnUpdate"), 1LL));
        valuesLink = db->CreateLink(Name("KP", n), kLink_OnValues, smart_ptr<I_PropertyContainer const>(c.get()), false,
                                    true);
        for (auto const& v : keys) {
            k->SetBlank(kValueAccessNew);
            Put(k.get(), "k", v);
            k->AddRecord();
        }
        for (auto const& v : pointers) {
            p->SetBlank(kValueAccessNew);
            Put(p.get(), "p", v);
            p->AddRecord();
        }
        kTable = k;
        pTable = p;
    }
    std::vector<std::string> Run(EJoinType type, EJoinAlgorithm alg, std::vector<RecID> const& left,
                                 std::vector<RecID> const& right, std::string* action = nullptr) {
        put_ForcedJoinAlgorithm(alg);
        smart_ptr<TableOrAlias> kr(new TableOrAlias(kTable)), pr(new TableOrAlias(pTable));
        smart_ptr<JoinPair> pair(new JoinPair(new JoinOperand(kr, Ids(left)), new JoinOperand(pr, Ids(right)),
                                              valuesLink, type, kFromParentToChild));
        RecordingExplain explain;
        std::vector<std::string> rows = Rows(Join(pair, false, nullptr, nullptr, &explain).get());
        if (action && !explain.children.empty() && !explain.children[0]->children.empty())
            *action = explain.children[0]->children[0]->action;
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    smart_ptr<I_Link> valuesLink;
    smart_ptr<I_TableEx> kTable, pTable;
};

TEST_F(JoinMerge, MergesGiveTheRowsOfTheNestedLoops) {
    struct Case {
        char const* name;
        std::vector<std::string> keys, pointers;
        std::vector<RecID> left, right;
        std::size_t innerRows;
    };
    Case const cases[] = {
        // The key side drives (unique keys, repeated pointers) ...
        {"repeats", {"5", "7"}, {"5", "5", "5", "<null>"}, {1, 2}, {1, 2, 3, 4}, 3},
        // ... and the pointer side, when its selection is the smaller one.
        {"pointers drive", {"5", "7", "9", "11"}, {"9", "5", "9"}, {1, 2, 3, 4}, {1, 3}, 2},
                // Keys no pointer names, between and after the others.
        {"gaps", {"1", "3", "5", "7", "9"}, {"3", "7", "7", "3"}, {1, 2, 3, 4, 5}, {1, 2, 3}, 3},
        {"nulls", {"<null>", "4", "<null>"}, {"<null>", "4", "<null>", "4"}, {1, 2, 3}, {1, 2, 3, 4}, 2},
        {"outside the selections", {"5", "6"}, {"5", "6", "6"}, {2}, {1, 3}, 1},
        {"empty right", {"1", "2"}, {}, {1, 2}, {}, 0},
        {"empty left", {}, {"<null>", "<null>"}, {}, {1, 2}, 0},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        MakeValuesLink(c.keys, c.pointers, ++n);
        for (EJoinType type : {kJoin_Inner, kJoin_LeftOuter, kJoin_RightOuter}) {
            std::string action;
            std::vector<std::string> loops = Run(type, EJoinAlgorithm::kNestedLoops, c.left, c.right);
            std::vector<std::string> merged = Run(type, EJoinAlgorithm::kSortMerge, c.left, c.right, &action);
            EXPECT_EQ(merged, loops) << type;
            if (type == kJoin_Inner) {
                EXPECT_EQ(loops.size(), c.innerRows);
            }
            if (type == kJoin_Inner && !c.left.empty() && !c.right.empty()) {
                EXPECT_NE(action.find("(Sort Merge)"), std::string::npos) << action;
            }
        }
    }
}

// A left selection listed out of order: the merge over the ObjectPtr's
// index by record id meets every pointer all the same, whichever way the
// join is chosen.
TEST_F(JoinMerge, ALeftSelectionOutOfOrderMeetsEveryPointer) {
    MakeChain({kPointer});
    for (int i = 1; i <= 3; ++i) AddRow(1, {{"id", std::to_string(i)}, {"v", "0"}});
    for (int i = 1; i <= 3; ++i) AddRow(2, {{"id", std::to_string(10 + i)}, {"op", std::to_string(i)}});
    auto listed = [](std::vector<RecID> const& ids) {
        smart_ptr<ArraySet> set(new ArraySet);
        for (RecID id : ids) set->Append(id);
        return smart_ptr<Set>(set.get());
    };
    struct Case {
        std::vector<RecID> left;
        std::vector<std::string> inner, leftOuter, rightOuter;
    };
    Case const cases[] = {
        {{3, 2, 1}, {"1 1", "2 2", "3 3"}, {"1 1", "2 2", "3 3"}, {"1 1", "2 2", "3 3"}},
        {{2, 3, 1}, {"1 1", "2 2", "3 3"}, {"1 1", "2 2", "3 3"}, {"1 1", "2 2", "3 3"}},
        {{3, 1}, {"1 1", "3 3"}, {"1 1", "3 3"}, {"0 2", "1 1", "3 3"}},
        {{1, 2, 3}, {"1 1", "2 2", "3 3"}, {"1 1", "2 2", "3 3"}, {"1 1", "2 2", "3 3"}},
    };
    for (Case const& c : cases)
        for (EJoinAlgorithm alg : {EJoinAlgorithm::kChoose, EJoinAlgorithm::kSortMerge, EJoinAlgorithm::kNestedLoops})
            for (auto [type, want] : {std::pair{kJoin_Inner, &c.inner}, std::pair{kJoin_LeftOuter, &c.leftOuter},
                                      std::pair{kJoin_RightOuter, &c.rightOuter}}) {
                put_ForcedJoinAlgorithm(alg);
                refs.clear();
                smart_ptr<JoinPairArray> pairs(new JoinPairArray(1, kOwnItems));
                pairs->AddItem(Pair(1, 2, type, listed(c.left), Ids({1, 2, 3}), 1));
                std::vector<std::string> rows = Rows(Join(pairs, false, nullptr, nullptr, nullptr).get());
                std::sort(rows.begin(), rows.end());
                EXPECT_EQ(rows, *want) << "left " << ::testing::PrintToString(c.left) << " type " << type
                                       << " algorithm " << static_cast<int>(alg);
            }
}

// Texts a collation takes as equal are separate keys of a collated index:
// the merge still meets every pointer its key names through the collation.
TEST_F(JoinMerge, ACollatedTextKeyMeetsEveryPointerItsCollationTakesAsEqual) {
    static_cast<I_Localizable*>(db->QueryInterface(IID_I_Localizable))->put_LocaleName("en_US");
    smart_ptr<PropertyContainer> len = new PropertyContainer;
    len->Add(new Prop_Simple(String("MAX_LEN"), 20LL));
    smart_ptr<I_TableEx> k = db->CreateTable(String("CK"));
    AddField(k.get(), "k", kTypeVarChar, kFieldNullable | kFieldIndexed | kFieldUnique, len);
    smart_ptr<I_TableEx> p = db->CreateTable(String("CP"));
    AddField(p.get(), "p", kTypeVarChar, kFieldNullable | kFieldIndexed, len);
    smart_ptr<PropertyContainer> c = new PropertyContainer;
    c->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(k->get_Field(String("k")))));
    c->Add(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(p->get_Field(String("p")))));
    c->Add(new Prop_Simple(String("OnDeletion"), 1LL));
    c->Add(new Prop_Simple(String("OnUpdate"), 1LL));
    valuesLink = db->CreateLink(String("CKP"), kLink_OnValues, smart_ptr<I_PropertyContainer const>(c.get()), false, true);
    for (char const* v : {"\xc3\xa0" "bc", "abd", "b"}) {
        k->SetBlank(kValueAccessNew);
        Put(k.get(), "k", v);
        k->AddRecord();
    }
    for (char const* v : {"a\xcc\x80" "bc", "abd", "\xc3\xa0" "bc", "a\xcc\x80" "bc", "b", "abd"}) {
        p->SetBlank(kValueAccessNew);
        Put(p.get(), "p", v);
        p->AddRecord();
    }
    kTable = k;
    pTable = p;
    for (EJoinType type : {kJoin_Inner, kJoin_LeftOuter, kJoin_RightOuter}) {
        for (std::vector<RecID> const& left : {std::vector<RecID>{1, 2, 3}, std::vector<RecID>{1}}) {
            std::vector<std::string> loops = Run(type, EJoinAlgorithm::kNestedLoops, left, {1, 2, 3, 4, 5, 6});
            std::vector<std::string> merged = Run(type, EJoinAlgorithm::kSortMerge, left, {1, 2, 3, 4, 5, 6});
            EXPECT_EQ(merged, loops) << type << " left " << left.size();
        }
    }
}

TEST_F(JoinMerge, TheChoiceWeighsTheIndexAgainstTheDrivingSelection) {
    MakeValuesLink({"1", "2", "3"}, {"1", "2", "3"});
    std::string action;
    // Small indexes against selections of several records: the merge.
    Run(kJoin_Inner, EJoinAlgorithm::kChoose, {1, 2, 3}, {1, 2, 3}, &action);
    EXPECT_NE(action.find("(Sort Merge)"), std::string::npos) << action;

    // A link of a table with itself always takes the loops.
    refs.clear();
    put_ForcedJoinAlgorithm(EJoinAlgorithm::kSortMerge);
    {
        smart_ptr<TableOrAlias> a(new TableOrAlias(kTable, u"a")), b(new TableOrAlias(kTable, u"b"));
        RecordingExplain explain;
        smart_ptr<JoinPair> pair(new JoinPair(new JoinOperand(a, Ids({1, 2})), new JoinOperand(b, Ids({1, 2})),
                                              valuesLink, kJoin_Inner, kFromParentToChild));
        Join(pair, false, nullptr, nullptr, &explain);
        EXPECT_NE(explain.children[0]->children[0]->action.find("(Nested Loops)"), std::string::npos);
    }

    // A binary link merges from its own pairs: a many-to-many one its left
    // index with the left table's records, one with a left column (one
    // partner a left record) that column alone; from either side (the
    // smaller selection drives), with partners outside the selections.
    struct BinaryCase {
        char const* name;
        ELinkKind kind;
        long long leftType, rightType;
        std::vector<std::pair<RecID, RecID>> pairs;
    };
    BinaryCase const binaryCases[] = {
        {"many-to-many", kLink_Binary, 0, 0, {{1, 1}, {1, 3}, {3, 1}, {3, 2}, {3, 3}}},
        {"many-to-one", kLink_Binary, 0, 1, {{1, 3}, {2, 1}, {3, 3}}},
        {"one-to-many", kLink_Binary, 1, 0, {{1, 3}, {1, 1}, {3, 2}}},
        {"one-to-one", kLink_Binary, 1, 1, {{1, 2}, {3, 1}, {2, 3}}},
        {"ordered many-to-many", kLink_Binary2, 0, 0, {{3, 3}, {1, 3}, {3, 1}, {1, 1}, {3, 2}}},
        {"ordered many-to-one", kLink_Binary2, 0, 1, {{3, 3}, {2, 1}, {1, 3}}},
        {"ordered one-to-many", kLink_Binary2, 1, 0, {{1, 3}, {3, 2}, {1, 1}}},
    };
    int linkNo = 0;
    for (BinaryCase const& bc : binaryCases) {
        SCOPED_TRACE(bc.name);
        smart_ptr<PropertyContainer> c = new PropertyContainer;
        c->Add(new Prop_Simple(String("LeftTable"), smart_ptr<I_Unknown>(kTable.get())));
        c->Add(new Prop_Simple(String("RightTable"), smart_ptr<I_Unknown>(pTable.get())));
        c->Add(new Prop_Simple(String("LeftType"), bc.leftType));
        c->Add(new Prop_Simple(String("RightType"), bc.rightType));
        c->Add(new Prop_Simple(String("OnDeletion"), 1LL));
        c->Add(new Prop_Simple(String("StorageType"), static_cast<long long>(kStorage_Disk)));
        valuesLink = db->CreateLink(Name("KPB", linkNo++), bc.kind, smart_ptr<I_PropertyContainer const>(c.get()),
                                    false, true);
        ASSERT_TRUE(valuesLink);
        for (auto [k, p] : bc.pairs) {
            RecID pair[2] = {k, p};
            valuesLink->LinkRecords(pair);
        }
        std::size_t rows = 0;
        for (auto const& [left, right] : std::vector<std::pair<std::vector<RecID>, std::vector<RecID>>>{
                 {{1, 3}, {1, 2, 3}}, {{1, 2, 3}, {1, 3}}, {{2}, {1, 2, 3}}, {{1, 2, 3}, {2}}}) {
            std::string merged;
            std::vector<std::string> loops = Run(kJoin_Inner, EJoinAlgorithm::kNestedLoops, left, right);
            EXPECT_EQ(Run(kJoin_Inner, EJoinAlgorithm::kSortMerge, left, right, &merged), loops);
            EXPECT_NE(merged.find("(Sort Merge)"), std::string::npos) << merged;
            rows += loops.size();
        }
        EXPECT_GT(rows, bc.pairs.size());
    }
}

}  // namespace
}  // namespace orx::test
