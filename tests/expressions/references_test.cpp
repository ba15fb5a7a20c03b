// Field references resolving against the tables in scope: positions,
// aliases, the whole database, qualified parameters, variables, trigger
// rows, chains and array elements, with the table of resolution errors.
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/expression_fixture.h"
#include "expressions/node_builders.h"
#include "expressions/parameter_def.h"
#include "expressions/table_fixture.h"
#include "kernel/errors/error_codes.h"
#include "kernel/objects/i_trigger.h"
#include "zshared/system/property_container.h"

namespace orx::test {
namespace {

// Resolves written names into nodes against a scope of tables and checks either the node that
// results or the exact error. The fixture's three tables are laid out so that names are unique,
// ambiguous or clash with a link, depending on which tables EnvOver puts in scope. Builders such
// as make_field return an unresolved description, and Preprocess turns it into a field node, a
// parameter or a variable. TriggerOn stands in for a trigger: it answers with fixed events and
// kind and collects the columns that OLD and NEW references register with it.
class TriggerOn : public I_Trigger {
    ORX_IMPLEMENT_REFCOUNT
public:
    TriggerOn(I_TableEx* table, std::uint16_t events, bool row) : mTable(table), mEvents(events), mRow(row) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }
    String get_Name() const override { return String("trg"); }
    std::uint16_t get_TriggerEvents() const override { return mEvents; }
    ETriggerActionTime get_TriggerTime() const override { return kTriggerBefore; }
    bool get_ForEachRow() const override { return mRow; }
    void put_CurrentSession_Enabled(bool) override {}
    void Prepare() override {}
    void Execute(RecID) override {}
    std::uint32_t get_TriggeringObjectType() const override { return 1; }
    I_TableEx* get_TriggeringTable() const override { return mTable; }
    void RegisterDependedField(std::uint16_t column, std::uint32_t kind) override { depended.emplace_back(column, kind); }
    std::vector<std::pair<std::uint16_t, std::uint32_t>> depended;

private:
    I_TableEx* mTable;
    std::uint16_t mEvents;
    bool mRow;
};

class References : public ExpressionTableTest {
protected:
    void SetUp() override {
        ExpressionTableTest::SetUp();
        // A(id, a), B(id, b, p -> A), C(c, calc = a method), all with one record.
        I_TableEx* a = NewTable("A");
        // Both A and B have an "id", which makes the bare name ambiguous when the two are in
        // scope, while "a", "b" and "c" each belong to one table.
        a->CreateField(String("id"), kTypeLong, kFieldNullable, nullptr);
        a->CreateField(String("a"), kTypeLong, kFieldNullable, nullptr);
        I_TableEx* b = NewTable("B");
        b->CreateField(String("id"), kTypeLong, kFieldNullable, nullptr);
        b->CreateField(String("b"), kTypeLong, kFieldNullable, nullptr);
        // The Target property says which table the pointer leads to; chains through p continue in
        // A.
        b->CreateField(String("p"), kTypeObjectPtr, kFieldNullable | kFieldIndexed,
                       Props({}, {{"Target", a}}));
        I_TableEx* c = NewTable("C");
        c->CreateField(String("c"), kTypeLong, kFieldNullable, nullptr);
        smart_ptr<PropertyContainer> arr(new PropertyContainer);
        arr->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(kTypeLong)));
        arr->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(2)));
        c->CreateField(String("arr"), kTypeArray, kFieldNullable, arr);
        // A pointer of C whose link is named like A's field "id".
        smart_ptr<PropertyContainer> q = Props({}, {{"Target", a}});
        // The link name collides with a column only when A and C are in scope together, so the
        // other tests are not affected.
        q->Add(new Prop_Simple(String("LINK_NAME"), String("id")));
        c->CreateField(String("q"), kTypeObjectPtr, kFieldNullable | kFieldIndexed, q);
        AddRecord(a, [&] {
            SetNumber(a, "id", 1);
            SetNumber(a, "a", 10);
        });
        AddRecord(b, [&] {
            SetNumber(b, "id", 2);
            SetNumber(b, "b", 20);
            // The pointer holds a record number, here A's first record, which was added above.
            // Following p from B's record 1 therefore reaches a = 10.
            SetNumber(b, "p", 1);
        });
        AddRecord(c, [&] { SetNumber(c, "c", 30); });
    }
    // Gives null when the name resolved to something other than a field node, so the tests assert
    // on it before using the result.
    static ENode_Field* AsField(smart_ptr<I_ENode> const& n) { return dynamic_cast<ENode_Field*>(n.get()); }
};

TEST_F(References, UnqualifiedNamesTakeThePositionOfTheirTable) {
    auto env = EnvOver({{"A", nullptr}, {"B", nullptr}, {"C", nullptr}});
    smart_ptr<I_ENode> b = make_field(String("b"))->Preprocess(env.get());
    ASSERT_TRUE(AsField(b));
    // B is the second entry in the scope, and positions count from 1.
    EXPECT_EQ(b->get_JoinColumnIndex(), 2u);
    // The name was written without a table, so there is none to show; a qualified name shows the
    // qualifier it was written with.
    EXPECT_TRUE(AsField(b)->get_ShownTableName().isEmpty());
    EXPECT_EQ(b->long_val(1), 20);
    EXPECT_EQ(make_field(String("c"))->Preprocess(env.get())->get_JoinColumnIndex(), 3u);
    // Its description stays with it, and a second preparation resolves it again.
    ASSERT_TRUE(AsField(b)->get_Description());
    smart_ptr<I_ENode> again = b->Preprocess(env.get());
    ASSERT_TRUE(AsField(again));
    // Preparing again builds a new node from the kept description and leaves the first one as it
    // was.
    EXPECT_NE(again.get(), b.get());
    EXPECT_EQ(again->get_JoinColumnIndex(), 2u);
}

TEST_F(References, QualifiedNamesMatchAliasesOrTheWholeDatabase) {
    auto env = EnvOver({{"A", "x"}, {"B", nullptr}});
    smart_ptr<I_ENode> viaAlias = make_field(String("x"), String("a"))->Preprocess(env.get());
    ASSERT_TRUE(AsField(viaAlias));
    EXPECT_EQ(viaAlias->get_JoinColumnIndex(), 1u);
    EXPECT_EQ(AsField(viaAlias)->get_ShownTableName().toUtf8(), "x");
    // The table's own name does not match an entry that carries an alias.
    Thrown e = ThrownBy([&] { make_field(String("A"), String("a"))->Preprocess(env.get()); });
    EXPECT_EQ(e.code, 0x51500u);
    // The error names the reference as written, table and column joined by a dot.
    EXPECT_EQ(e.args[0], "A.a");
    // With no tables in scope the database's tables are searched.
    Environment all(Ex());
    smart_ptr<I_ENode> c = make_field(String("C"), String("c"))->Preprocess(&all);
    ASSERT_TRUE(AsField(c));
    // The table was found through the database and not through the scope's list, so the node has
    // no position and the index is 0.
    EXPECT_EQ(c->get_JoinColumnIndex(), 0u);
    EXPECT_EQ(c->long_val(1), 30);
    // A qualified name can be a parameter of the second list.
    smart_ptr<ParameterDefList> qualified(new ParameterDefList(2, kOwnItems));
    // The parameter's name is one string with the dot in it; the reference's two parts "new" and
    // "q" have to match it together.
    smart_ptr<ENode_ParameterDef> param(new ENode_ParameterDef(String("new.q")));
    param->Preprocess(&all);
    qualified->AddItem(param);
    all.put_QualifiedParams(qualified);
    // The pointers are compared: the reference resolves to the parameter's own node, so a value
    // set there is seen by each reference to it.
    EXPECT_EQ(make_field(String("new"), String("q"))->Preprocess(&all).get(), param->get_Param().get());
    EXPECT_EQ(all.get_QualifiedParamFlag(), 1u);
}

TEST_F(References, NamesThatAreNoColumnsResolveToVariablesAndParameters) {
    auto env = EnvOver({{"A", nullptr}});
    Environment parent(Ex());
    smart_ptr<ParameterDefList> params(new ParameterDefList(2, kOwnItems));
    smart_ptr<ENode_ParameterDef> p(new ENode_ParameterDef(String("limit")));
    p->Preprocess(&parent);
    params->AddItem(p);
    parent.put_Params(params);
    // The scope itself has neither a column nor a parameter called "limit"; the name is found only
    // by going on to the parent environment.
    env->put_Parent(&parent);
    EXPECT_EQ(make_field(String("limit"))->Preprocess(env.get()).get(), p->get_Param().get());
    smart_ptr<I_ENode> v = make_field(String("@v"))->Preprocess(env.get());
    // Nothing in this test declares "@v", and it still resolves, to a parameter definition node.
    EXPECT_TRUE(dynamic_cast<ENode_ParameterDef*>(v.get()));
}

TEST_F(References, ResolutionErrors) {
    auto env = EnvOver({{"A", nullptr}, {"B", nullptr}});
    smart_ptr<ArrayOfPtrs<String*>> noChain;
    // Builds the names that follow the first pointer field, in the order in which they are
    // followed.
    auto chain = [](std::vector<char const*> names) {
        smart_ptr<ArrayOfPtrs<String*>> c(new ArrayOfPtrs<String*>(4, kOwnItems));
        for (char const* n : names) c->AddItem(new String(n));
        return c;
    };
    // The argument is the part that failed, not the whole reference. In p -> zz -> a the unknown
    // "zz" is a step and gives 0x51500; in p -> zz it is the final name and gives 0x8050B.
    struct Case {
        char const* what;
        smart_ptr<ENode_Field_Desc> ref;
        std::uint32_t code;
        std::string arg;
    } const cases[] = {
        {"no such name", make_field(String("nothing")), 0x51500, "nothing"},
        {"in two tables", make_field(String("id")), 0x80501, "id"},
        {"no such qualified", make_field(String("A"), String("b")), 0x51500, "A.b"},
        {"chain name neither field nor link", make_field_pointed(String("p"), chain({"zz", "a"}), 0), 0x51500, "zz"},
        {"target not in the last table", make_field_pointed(String("p"), chain({"zz"}), 0), 0x8050B, "zz"},
        {"a step field that points nowhere", make_field_pointed(String("b"), chain({"a"}), 0), 0x81502, "->"},
        {"OLD outside a trigger", make_field_trigger(String("a"), false), kErrFeatureNotSupported,
         "NEW or OLD referencing outside trigger body"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Thrown e = ThrownBy([&] { c.ref->Preprocess(env.get()); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.args[0], c.arg);
    }
    // Here "id" is a column of A and also the link name of C's pointer q. This clash has a code of
    // its own, different from a column found in two tables, and its second argument names the
    // table with the column.
    auto withLink = EnvOver({{"A", nullptr}, {"C", nullptr}});
    Thrown both = ThrownBy([&] { make_field(String("id"))->Preprocess(withLink.get()); });
    EXPECT_EQ(both.code, 0x90510u);
    EXPECT_EQ(both.args[0], "id");
    EXPECT_EQ(both.args[1], "A");
}

TEST_F(References, OldAndNewFollowTheTriggersKindAndRegisterTheColumnsTheyRead) {
    I_TableEx* a = Table("A");
    // A code of 0 stands for a reference that must resolve without an error.
    struct Case {
        char const* what;
        std::uint16_t events;
        bool row;
        bool isNew;
        std::uint32_t code;
        std::string arg1, arg2;
    } const cases[] = {
        {"statement trigger", kTriggerUpdate, false, true, 0x91507, "NEW or OLD", "for each statement"},
        {"OLD on insert", kTriggerInsert | kTriggerDelete, true, false, 0x91507, "OLD", "on insert"},
        {"NEW on delete", kTriggerInsert | kTriggerDelete, true, true, 0x91507, "NEW", "on delete"},
        {"NEW on update", kTriggerUpdate, true, true, 0, "", ""},
        {"OLD on delete", kTriggerDelete, true, false, 0, "", ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        smart_ptr<TriggerOn> trigger(new TriggerOn(a, c.events, c.row));
        // Trigger and environment are made anew for each case, so the columns registered by one
        // case cannot be counted in the next.
        Environment env(Ex());
        env.put_Trigger(trigger.get());
        smart_ptr<ENode_Field_Desc> ref = make_field_trigger(String("a"), c.isNew);
        Thrown e = ThrownBy([&] { ref->Preprocess(&env); });
        EXPECT_EQ(e.code, c.code);
        if (c.code) {
            EXPECT_EQ(e.args[1], c.arg1);
            EXPECT_EQ(e.args[2], c.arg2);
            // A refused reference ends here; the checks below are for the two cases that resolve.
            continue;
        }
        // Of the two cases that get this far, the OLD one belongs to a delete trigger, so the flag
        // is simply the opposite of isNew.
        EXPECT_EQ(ref->get_OldOnDelete(), !c.isNew);
        ASSERT_EQ(trigger->depended.size(), 1u);
        EXPECT_EQ(trigger->depended[0].first, a->get_Field(String("a"))->get_ColumnIndex());
        // The second value tells the trigger which row is read: 1 for NEW and 2 for OLD.
        EXPECT_EQ(trigger->depended[0].second, c.isNew ? 1u : 2u);
    }
    // A calculated field is read but not registered.
    smart_ptr<TriggerOn> trigger(new TriggerOn(a, kTriggerUpdate, true));
    Environment env(Ex());
    env.put_Trigger(trigger.get());
    EXPECT_TRUE(make_field_trigger(String("RecID"), true)->Preprocess(&env));
    EXPECT_TRUE(trigger->depended.empty());
}

TEST_F(References, ChainsAsteriskStepsAndArrayElements) {
    auto env = EnvOver({{"B", nullptr}});
    // The list of further names is empty because the asterisk stands directly after p; p itself is
    // the one step counted below.
    smart_ptr<ArrayOfPtrs<String*>> star(new ArrayOfPtrs<String*>(1, kOwnItems));
    smart_ptr<ENode_Field_Desc> ref = make_field_pointed(String("p"), star, 1);
    smart_ptr<PointedSteps> steps = ref->PreprocessPointedAsterisk(env.get());
    ASSERT_TRUE(steps);
    EXPECT_EQ(steps->get_Count(), 1u);
    EXPECT_EQ(ref->get_JoinColumnIndex(), 1u);
    // The steps are resolved once and then combined with a field of the target table. On B's
    // record 1, p holds 1, so the value is A.a on record 1, which is 10.
    smart_ptr<I_ENode> a = ref->PreprocessPointedFld(steps, Table("A")->get_Field(String("a")));
    EXPECT_EQ(a->long_val(1), 10);

    I_TableEx* c = Table("C");
    smart_ptr<Probe> index(new Probe(I_ENode::kInt, 1));
    smart_ptr<ENode_Field_Desc> element = make_field(String("arr"), smart_ptr<I_ENode>(index.get()));
    EXPECT_TRUE(element->PreprocessLite(env.get(), c));
    EXPECT_TRUE(element->PreprocessLite(env.get(), c)) << "the index is prepared once";
    // An index on a column that is not an array is refused, and the error names the column.
    Thrown e = ThrownBy([&] { make_field(String("c"), smart_ptr<I_ENode>(index.get()))->PreprocessLite(env.get(), c); });
    EXPECT_EQ(e.code, 0x8050Au);
    EXPECT_EQ(e.args[0], "c");
    EXPECT_EQ(ThrownBy([&] { make_field(String("zz"))->PreprocessLite(env.get(), c); }).code, 0x51500u);
}

TEST_F(References, FieldListsResolveOnceAndRefuseAFieldTwice) {
    auto env = EnvOver({{"A", nullptr}});
    smart_ptr<FieldDescList> items(new FieldDescList(3, kOwnItems));
    // The list holds ENode_Field, the base of both unresolved descriptions and resolved nodes,
    // which lets preparation replace an entry in place.
    items->AddItem(smart_ptr<ENode_Field>(make_field(String("a")).get()));
    items->AddItem(smart_ptr<ENode_Field>(make_field(String("RecID")).get()));
    smart_ptr<FieldPlainList> fields = Preprocess_ArrayOfFieldDesc(env.get(), items);
    ASSERT_EQ(fields->get_Count(), 2u);
    // Items count from 1, and the fields come back in the order of the list.
    EXPECT_EQ(fields->get_ItemAt(1)->get_Name().toUtf8(), "a");
    EXPECT_FALSE(dynamic_cast<ENode_Field_Desc*>(items->get_ItemAt(1).get())) << "replaced by the field node";
    // A list prepared before resolves again; against one table too.
    EXPECT_EQ(Preprocess_ArrayOfFieldDesc(env.get(), items, Table("A"))->get_Count(), 2u);
    // The first entry is by now a resolved node and this one a fresh description. They are still
    // recognised as the same column, so the duplicate is found by the field and not by the kind of
    // node.
    items->AddItem(smart_ptr<ENode_Field>(make_field(String("a")).get()));
    Thrown e = ThrownBy([&] { Preprocess_ArrayOfFieldDesc(env.get(), items); });
    EXPECT_EQ(e.code, 0x57502u);
    EXPECT_EQ(e.args[0], "a");
}

}  // namespace
}  // namespace orx::test
