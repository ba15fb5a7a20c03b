// Dependency notices between schema objects: the handshake of goods and
// consumers, the reactions a goods asks of each kind of consumer when it
// changes or goes, and the lists left behind when either side dies.
#include <gtest/gtest.h>

#include "database/database_fixture.h"
#include "kernel/objects/set_dependency.h"
#include "schema/expect_error.h"
#include "schema/schema_doubles.h"
#include "schema/sequence.h"
#include "schema/routines/stored_procedure.h"
#include "schema/types/type_enum.h"

namespace orx::test {
namespace {

smart_ptr<Sequence> NewSequence(char const* name) {
    return smart_ptr<Sequence>(new Sequence(nullptr, false, String(name), 1, true, 1, 100, 1, false, 1));
}

I_Consumer* ConsumerOf(I_Unknown* object) { return static_cast<I_Consumer*>(object->QueryInterface(I_Consumer::kIID)); }

TEST(DependencyNotices, AddGoodsLinksAPairOnce) {
    smart_ptr<ConsumerDouble> c(new ConsumerDouble(kObjectKind_View, "v"));
    smart_ptr<GoodsDouble> g(new GoodsDouble(kObjectKind_Table));
    c->AddGoods(g.get());
    c->AddGoods(g.get());
    EXPECT_EQ(c->get_GoodsCount(), 1u);
    EXPECT_EQ(g->get_ConsumerCount(), 1u);
    EXPECT_EQ(c->get_Goods(1), g.get());
    EXPECT_EQ(c->get_Goods(0), nullptr);
    EXPECT_EQ(c->get_Goods(2), nullptr);
    EXPECT_EQ(g->get_Consumer(0), nullptr);
    EXPECT_EQ(g->get_Consumer(2), nullptr);
}

TEST(DependencyNotices, SetDependencyRegistersEachGoodsOfTheListInOrder) {
    smart_ptr<ConsumerDouble> view(new ConsumerDouble(kObjectKind_View, "v"));
    smart_ptr<GoodsDouble> sequence(new GoodsDouble(kObjectKind_Sequence));
    smart_ptr<GoodsDouble> type(new GoodsDouble(kObjectKind_Type));
    ArrayOfPtrs<I_Goods*> goods(4, kNotOwnItems);
    goods.AddItem(nullptr);
    goods.AddItem(type.get());
    goods.AddItem(sequence.get());
    goods.AddItem(type.get());
    SetDependency(view.get(), &goods);
    ASSERT_EQ(view->get_GoodsCount(), 2u);
    EXPECT_EQ(view->get_Goods(1), type.get());
    EXPECT_EQ(view->get_Goods(2), sequence.get());
    EXPECT_EQ(type->get_ConsumerCount(), 1u);
    // The pair is live: a change of the goods resets the view's query.
    sequence->NotifyAllConsumers();
    EXPECT_EQ(view->mResets, 1);
    EXPECT_EQ(view->get_GoodsCount(), 1u);

    SetDependency(view.get(), nullptr);
    SetDependency(nullptr, &goods);
    EXPECT_EQ(view->get_GoodsCount(), 1u);
}

TEST(DependencyNotices, RemoveGoodsAlwaysTellsTheGoods) {
    smart_ptr<ConsumerDouble> c(new ConsumerDouble(kObjectKind_View, "v"));
    smart_ptr<GoodsDouble> g(new GoodsDouble(kObjectKind_Table));
    // A goods that lists the consumer without the consumer listing it.
    g->AddConsumer(c.get());
    c->RemoveGoods(g.get());
    EXPECT_EQ(g->get_ConsumerCount(), 0u);
}

TEST(DependencyNotices, RemoveAllGoodsOfOneKindKeepsTheOthers) {
    smart_ptr<ConsumerDouble> c(new ConsumerDouble(kObjectKind_Field, "f"));
    smart_ptr<GoodsDouble> s1(new GoodsDouble(kObjectKind_Sequence));
    smart_ptr<GoodsDouble> table(new GoodsDouble(kObjectKind_Table));
    smart_ptr<GoodsDouble> s2(new GoodsDouble(kObjectKind_Sequence));
    for (GoodsDouble* g : {s1.get(), table.get(), s2.get()}) c->AddGoods(g);
    c->RemoveAllGoods(kObjectKind_Sequence);
    ASSERT_EQ(c->get_GoodsCount(), 1u);
    EXPECT_EQ(c->get_Goods(1), table.get());
    EXPECT_EQ(s1->get_ConsumerCount(), 0u);
    EXPECT_EQ(s2->get_ConsumerCount(), 0u);
    EXPECT_EQ(table->get_ConsumerCount(), 1u);
}

TEST(DependencyNotices, UnregisterKeepsTheConsumersOwnList) {
    // The goods outlive the consumer, whose destructor walks its list again.
    smart_ptr<GoodsDouble> a(new GoodsDouble(kObjectKind_Table));
    smart_ptr<GoodsDouble> b(new GoodsDouble(kObjectKind_View));
    smart_ptr<ConsumerDouble> c(new ConsumerDouble(kObjectKind_View, "v"));
    c->AddGoods(a.get());
    c->AddGoods(b.get());
    c->UnregisterFromAllGoods();
    EXPECT_EQ(c->get_GoodsCount(), 2u);
    EXPECT_EQ(a->get_ConsumerCount(), 0u);
    EXPECT_EQ(b->get_ConsumerCount(), 0u);
}

TEST(DependencyNotices, NotifyAllGoodsTellsEachGoodsOnce) {
    smart_ptr<ConsumerDouble> c(new ConsumerDouble(kObjectKind_View, "v"));
    smart_ptr<GoodsDouble> a(new GoodsDouble(kObjectKind_Table));
    smart_ptr<GoodsDouble> b(new GoodsDouble(kObjectKind_View));
    c->AddGoods(a.get());
    c->AddGoods(b.get());
    c->NotifyAllGoods();
    EXPECT_EQ(a->mChanges, 1);
    EXPECT_EQ(b->mChanges, 1);
}

// What a goods asks of each kind of consumer when it notifies them.
struct NoticeCase {
    char const* name;
    EObjectKind goods;     // sequence, type or stored procedure
    EObjectKind consumer;  // view, trigger or CHECK
    int resets;            // query resets / tree erasures expected
    bool refused;          // 0x52509 and the consumer stays linked
};

class NotifyAllConsumers : public ::testing::TestWithParam<NoticeCase> {};

smart_ptr<I_Goods> MakeGoods(EObjectKind kind) {
    switch (kind) {
        case kObjectKind_Sequence: return smart_ptr<I_Goods>(static_cast<I_Goods*>(NewSequence("s").get()));
        case kObjectKind_Type: {
            smart_ptr<Type_Enum> t(new Type_Enum(20, nullptr));
            t->put_TypeName(String("colour"));
            return smart_ptr<I_Goods>(static_cast<I_Goods*>(t.get()));
        }
        default:
            return smart_ptr<I_Goods>(
                static_cast<I_Goods*>(new StoredProcedure(nullptr, 1, String("p"), String("text"), nullptr)));
    }
}

TEST_P(NotifyAllConsumers, ResetsOrRefusesByTheConsumersKind) {
    NoticeCase const& c = GetParam();
    smart_ptr<I_Goods> goods = MakeGoods(c.goods);
    smart_ptr<ConsumerDouble> consumer(new ConsumerDouble(c.consumer, "check 'positive'"));
    consumer->AddGoods(goods.get());
    if (c.refused) {
        EXPECT_RAISES(goods->NotifyAllConsumers(), 0x52509, "s", "check 'positive'");
        EXPECT_EQ(goods->get_ConsumerCount(), 1u);
        EXPECT_EQ(consumer->get_GoodsCount(), 1u);
    } else {
        goods->NotifyAllConsumers();
        EXPECT_EQ(goods->get_ConsumerCount(), 0u);
        EXPECT_EQ(consumer->get_GoodsCount(), 0u);
    }
    EXPECT_EQ(consumer->mResets, c.resets);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotifyAllConsumers,
    ::testing::Values(NoticeCase{"SequenceView", kObjectKind_Sequence, kObjectKind_View, 1, false},
                      NoticeCase{"SequenceTrigger", kObjectKind_Sequence, kObjectKind_Trigger, 1, false},
                      NoticeCase{"SequenceCheck", kObjectKind_Sequence, kObjectKind_Check, 0, true},
                      NoticeCase{"TypeView", kObjectKind_Type, kObjectKind_View, 1, false},
                      NoticeCase{"TypeCheck", kObjectKind_Type, kObjectKind_Check, 0, false},
                      NoticeCase{"ProcedureTrigger", kObjectKind_StoredProcedure, kObjectKind_Trigger, 1, false},
                      NoticeCase{"ProcedureCheck", kObjectKind_StoredProcedure, kObjectKind_Check, 0, false},
                      NoticeCase{"ProcedureOfTableKind", kObjectKind_StoredProcedure, kObjectKind_Table, 0, false}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(DependencyNotices, AProcedureConsumerDropsItsBody) {
    smart_ptr<Sequence> s = NewSequence("s");
    smart_ptr<StoredProcedure> p(new StoredProcedure(nullptr, 1, String("p"), String("select nextval('s')"), nullptr));
    struct Body : I_Node {
        ORX_IMPLEMENT_REFCOUNT
        void* QueryInterface(unsigned int) const override { return nullptr; }
        void Dump(I_OStream&) override {}
        smart_ptr<I_Node> Clone() override { return nullptr; }
    };
    p->put_Query(smart_ptr<I_Node>(new Body));
    p->AddGoods(s.get());
    s->NotifyAllConsumers();
    EXPECT_EQ(p->get_Query(), nullptr);
    EXPECT_EQ(p->get_GoodsCount(), 0u);
}

TEST(DependencyNotices, ACheckStopsTheWalkAfterTheConsumersBeforeIt) {
    smart_ptr<Sequence> s = NewSequence("s");
    smart_ptr<ConsumerDouble> view(new ConsumerDouble(kObjectKind_View, "v"));
    smart_ptr<ConsumerDouble> check(new ConsumerDouble(kObjectKind_Check, "check"));
    smart_ptr<ConsumerDouble> later(new ConsumerDouble(kObjectKind_View, "w"));
    for (ConsumerDouble* c : {view.get(), check.get(), later.get()}) c->AddGoods(s.get());
    EXPECT_THROW(s->NotifyAllConsumers(), xSequenceError);
    EXPECT_EQ(view->mResets, 1);
    EXPECT_EQ(view->get_GoodsCount(), 0u);
    EXPECT_EQ(later->mResets, 0);
    ASSERT_EQ(s->get_ConsumerCount(), 2u);
    EXPECT_EQ(s->get_Consumer(1), static_cast<I_Consumer*>(check.get()));
}

TEST(DependencyNotices, ObjectsThatUseEachOtherEndTheirNotices) {
    smart_ptr<StoredProcedure> a(new StoredProcedure(nullptr, 1, String("a"), String(), nullptr));
    smart_ptr<StoredProcedure> b(new StoredProcedure(nullptr, 2, String("b"), String(), nullptr));
    a->AddGoods(b.get());
    b->AddGoods(a.get());
    a->put_Query(nullptr);  // notifies b, whose reset notifies a again
    EXPECT_EQ(a->get_ConsumerCount(), 0u);
    EXPECT_EQ(b->get_GoodsCount(), 0u);
}

TEST(DependencyNotices, AGoodsThatGoesMarksItsConsumersOutOfDate) {
    smart_ptr<ConsumerDouble> c(new ConsumerDouble(kObjectKind_Field, "f"));
    smart_ptr<GoodsDouble> keep(new GoodsDouble(kObjectKind_Table));
    c->AddGoods(keep.get());
    {
        smart_ptr<Sequence> s = NewSequence("s");
        c->AddGoods(s.get());
        EXPECT_FALSE(c->get_OutOfDate());
    }
    EXPECT_TRUE(c->get_OutOfDate());
    ASSERT_EQ(c->get_GoodsCount(), 1u);
    EXPECT_EQ(c->get_Goods(1), keep.get());
}

TEST(DependencyNotices, AConsumerThatGoesLeavesNoPointerInItsGoods) {
    smart_ptr<Sequence> s = NewSequence("s");
    {
        smart_ptr<ConsumerDouble> c(new ConsumerDouble(kObjectKind_View, "v"));
        c->AddGoods(s.get());
        EXPECT_EQ(s->get_ConsumerCount(), 1u);
    }
    EXPECT_EQ(s->get_ConsumerCount(), 0u);
    // Under AddressSanitizer a dangling pointer would be read here.
    s->NotifyAllConsumers();
}

// Fields are consumers: of sequences their default expressions name, and of
// the enumeration types they take their identifiers from.
class FieldConsumer : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase("db");
        db->Create();
        table = db->CreateTable(String("T"));
        field = AddField(table.get(), "f", kTypeLong);
        consumer = ConsumerOf(field);
        ASSERT_NE(consumer, nullptr);
    }
    void TearDown() override {
        table = nullptr;
        db = nullptr;
        DatabaseTest::TearDown();
    }
    smart_ptr<I_Database> db;
    smart_ptr<I_TableEx> table;
    I_FieldEx* field = nullptr;
    I_Consumer* consumer = nullptr;
};

TEST_F(FieldConsumer, AFieldIsAConsumerOfKindField) {
    EXPECT_EQ(consumer->get_ObjectKind(), kObjectKind_Field);
    EXPECT_EQ(consumer->DescribeSelf(), String("field 'T.f'"));
}

TEST_F(FieldConsumer, ASequencesNoticeUnlinksTheFieldFromEverySequence) {
    smart_ptr<Sequence> s1 = NewSequence("s1");
    smart_ptr<Sequence> s2 = NewSequence("s2");
    smart_ptr<GoodsDouble> type(new GoodsDouble(kObjectKind_Type));
    for (I_Goods* g : std::initializer_list<I_Goods*>{s1.get(), s2.get(), type.get()}) consumer->AddGoods(g);
    s1->NotifyAllConsumers();
    EXPECT_EQ(s1->get_ConsumerCount(), 0u);
    EXPECT_EQ(s2->get_ConsumerCount(), 0u);
    ASSERT_EQ(consumer->get_GoodsCount(), 1u);
    EXPECT_EQ(consumer->get_Goods(1), static_cast<I_Goods*>(type.get()));
}

TEST_F(FieldConsumer, ADroppedFieldLeavesNoPointerInItsGoods) {
    smart_ptr<Sequence> s = NewSequence("s");
    consumer->AddGoods(s.get());
    table->DropField(field);
    field = nullptr;
    EXPECT_EQ(s->get_ConsumerCount(), 0u);
    s->NotifyAllConsumers();
}

TEST_F(FieldConsumer, AFieldsChangeReachesItsGoods) {
    smart_ptr<GoodsDouble> g(new GoodsDouble(kObjectKind_Type));
    consumer->AddGoods(g.get());
    consumer->NotifyAllGoods();
    EXPECT_EQ(g->mChanges, 1);
}

}  // namespace
}  // namespace orx::test
