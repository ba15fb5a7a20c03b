// Joins over a disk database: a chain of tables T1..Tn, each with a unique
// key `id`, a value `v` the selections test, a pointer `p` to the keys of
// the table before it and an ObjectPtr `op` to it, and between Ti and Ti+1
// one link of a chosen kind (on values id <- p, ObjectPtr, or a binary
// many-to-many link). A recording EXPLAIN node keeps what the steps report.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database/database_fixture.h"
#include "expressions/constants/enode_numbers.h"
#include "planner/joins/join.h"
#include "planner/joins/join_builder_2.h"
#include "zshared/system/property_container.h"

namespace orx::test {

class RecordingExplain : public Node_Explain {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    void put_UsesIndex(bool) override {}
    void Dump(I_OStream&) override {}
    void DumpChilds(I_OStream&) override {}
    Node_Explain* MakeNewChild() override {
        children.push_back(std::make_unique<RecordingExplain>());
        return children.back().get();
    }
    void put_Target(String const& text) override { target = text.toUtf8(); }
    void put_Detail(String const&) override {}
    void put_Action(String const& text) override { action = text.toUtf8(); }
    void put_StartTime(std::uint32_t) override { started = true; }
    void put_EndTime(std::uint32_t) override { ended = true; }
    void put_Rows(std::uint32_t n, bool print) override {
        rows = n;
        rowsKnown = print;
    }
    void put_RowsToScan(std::uint32_t, bool) override {}

    std::string target, action;
    bool started = false, ended = false, rowsKnown = false;
    std::uint32_t rows = 0;
    std::vector<std::unique_ptr<RecordingExplain>> children;
};

// The binary links: many-to-many (two indexes), many-to-one (a left column),
// one-to-one (two columns), and many-to-one keeping the caller's order.
enum EdgeKind {
    kOnValues = 0,
    kPointer = 1,
    kBinary = 2,
    kBinaryManyToOne = 3,
    kBinaryOneToOne = 4,
    kBinaryOrderedManyToOne = 5
};
inline bool IsBinary(EdgeKind kind) { return kind >= kBinary; }

class JoinTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase();
        db->Create();
    }
    void TearDown() override {
        put_ForcedJoinAlgorithm(EJoinAlgorithm::kChoose);
        tables.clear();
        links.clear();
        if (db && db->get_IsOpen()) db->Close();
        db = nullptr;
        DatabaseTest::TearDown();
    }
    void Reopen() {
        tables.clear();
        links.clear();
        db->Close();
        db = NewDatabase();
        db->Open();
        for (std::size_t i = 1; i <= kinds.size() + 1; ++i) tables.push_back(db->get_Table(Name("T", i)));
        for (std::size_t i = 1; i <= kinds.size(); ++i) links.push_back(db->get_Link(Name("L", i)));
    }
    static String Name(char const* prefix, std::size_t i) { return String((prefix + std::to_string(i)).c_str()); }

    // The tables T1..Tn+1 and the links between them, no records yet.
    void MakeChain(std::vector<EdgeKind> const& edgeKinds) {
        kinds = edgeKinds;
        for (std::size_t i = 1; i <= kinds.size() + 1; ++i) {
            smart_ptr<I_TableEx> t = db->CreateTable(Name("T", i));
            AddField(t.get(), "id", kTypeLong, kFieldNullable | kFieldIndexed | kFieldUnique);
            AddField(t.get(), "v", kTypeLong, kFieldNullable);
            AddField(t.get(), "p", kTypeLong, kFieldNullable | kFieldIndexed);
            if (i > 1 && kinds[i - 2] == kPointer) {
                smart_ptr<PropertyContainer> c = new PropertyContainer;
                c->Add(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(tables.back().get())));
                c->Add(new Prop_Simple(String("OnDeletion"), 1LL));
                c->Add(new Prop_Simple(String("LINK_NAME"), Name("L", i - 1)));
                AddField(t.get(), "op", kTypeObjectPtr, kFieldNullable, smart_ptr<I_PropertyContainer>(c.get()));
            } else {
                AddField(t.get(), "op", kTypeLong, kFieldNullable);
            }
            tables.push_back(t);
            if (i == 1) continue;
            I_TableEx* left = tables[i - 2].get();
            if (kinds[i - 2] == kOnValues) {
                smart_ptr<PropertyContainer> c = new PropertyContainer;
                c->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(left->get_Field(String("id")))));
                c->Add(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(t->get_Field(String("p")))));
                c->Add(new Prop_Simple(String("OnDeletion"), 1LL));
                c->Add(new Prop_Simple(String("OnUpdate"), 1LL));
                db->CreateLink(Name("L", i - 1), kLink_OnValues, smart_ptr<I_PropertyContainer const>(c.get()), false,
                               true);
            } else if (IsBinary(kinds[i - 2])) {
                smart_ptr<PropertyContainer> c = new PropertyContainer;
                c->Add(new Prop_Simple(String("LeftTable"), smart_ptr<I_Unknown>(left)));
                c->Add(new Prop_Simple(String("RightTable"), smart_ptr<I_Unknown>(t.get())));
                c->Add(new Prop_Simple(String("LeftType"), kinds[i - 2] == kBinaryOneToOne ? 1LL : 0LL));
                c->Add(new Prop_Simple(String("RightType"), kinds[i - 2] == kBinary ? 0LL : 1LL));
                c->Add(new Prop_Simple(String("OnDeletion"), 1LL));
                c->Add(new Prop_Simple(String("StorageType"), static_cast<long long>(kStorage_Disk)));
                ELinkKind kind = kinds[i - 2] == kBinaryOrderedManyToOne ? kLink_Binary2 : kLink_Binary;
                db->CreateLink(Name("L", i - 1), kind, smart_ptr<I_PropertyContainer const>(c.get()), false, true);
            }
            links.push_back(db->get_Link(Name("L", i - 1)));
        }
    }

    // A record of the table with the field texts ("<null>" for NULL).
    RecID AddRow(std::size_t table, std::vector<std::pair<char const*, std::string>> const& values) {
        I_TableEx* t = tables[table - 1].get();
        t->SetBlank(kValueAccessNew);
        for (auto const& [field, text] : values) Put(t, field, text);
        return t->AddRecord();
    }

    smart_ptr<JoinPair> Pair(std::size_t left, std::size_t right, EJoinType type, smart_ptr<Set> leftSet,
                             smart_ptr<Set> rightSet, std::size_t link) {
        return smart_ptr<JoinPair>(new JoinPair(new JoinOperand(Ref(left), std::move(leftSet)),
                                                new JoinOperand(Ref(right), std::move(rightSet)),
                                                link ? links[link - 1] : nullptr, type, kFromParentToChild));
    }
    // One reference per table for a run; a filtered table says so.
    smart_ptr<TableOrAlias> Ref(std::size_t table) {
        if (refs.size() < table) refs.resize(table);
        if (!refs[table - 1]) refs[table - 1] = new TableOrAlias(tables[table - 1]);
        return refs[table - 1];
    }
    void MarkFiltered(std::size_t table) { Ref(table)->put_NarrowingCondition(smart_ptr<I_ENode>(new ENode_Int(1))); }

    static smart_ptr<Set> Ids(std::vector<RecID> const& ids, RecID max = 64) {
        smart_ptr<BitSet> set(new BitSet(max));
        for (RecID r : ids) set->Include(r);
        return smart_ptr<Set>(set.get());
    }

    // The rows of a join table as "r1 r2 ..." (0 for no record), in row order.
    static std::vector<std::string> Rows(I_TableEx* join) {
        std::vector<std::string> out;
        auto* table = dynamic_cast<Table_Join*>(join);
        if (!table || !table->get_JoinStorage()) return out;
        I_TableStorage_Join* s = table->get_JoinStorage();
        RecID n = join->get_RecordCount();
        for (RecID i = 1; i <= n; ++i) {
            std::string text;
            for (std::uint32_t c = 1; c <= s->get_ColumnCount(); ++c)
                text += (c == 1 ? "" : " ") + std::to_string(s->GetRowColumn(i - 1, c - 1));
            out.push_back(text);
        }
        return out;
    }

    smart_ptr<I_Database> db;
    std::vector<EdgeKind> kinds;
    std::vector<smart_ptr<I_TableEx>> tables;
    std::vector<smart_ptr<I_Link>> links;
    std::vector<smart_ptr<TableOrAlias>> refs;
};

}  // namespace orx::test
