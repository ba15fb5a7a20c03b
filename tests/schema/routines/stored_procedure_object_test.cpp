// A stored procedure object alone: its parsed body and the use counter.
#include <gtest/gtest.h>

#include "kernel/logs/statistics.h"
#include "schema/routines/stored_procedure.h"

namespace orx::test {
namespace {

struct Body : I_Node {
    ORX_IMPLEMENT_REFCOUNT
    void* QueryInterface(unsigned int) const override { return nullptr; }
    void Dump(I_OStream&) override {}
    smart_ptr<I_Node> Clone() override { return nullptr; }
};

TEST(StoredProcedureObject, EachUseOfTheBodyIsCounted) {
    smart_ptr<StoredProcedure> p(new StoredProcedure(nullptr, 1, String("p"), String("BEGIN END"), nullptr));
    EXPECT_EQ(p->get_Query(), nullptr);
    p->put_Query(smart_ptr<I_Node>(new Body));
    EXPECT_NE(p->get_Query(), nullptr);
    EXPECT_EQ(p->get_Statistics().Get(0), 2);
}

TEST(StoredProcedureObject, ANewTextDropsTheBodyEvenWhenItIsTheSame) {
    smart_ptr<StoredProcedure> p(new StoredProcedure(nullptr, 1, String("p"), String("BEGIN END"), nullptr));
    p->put_Query(smart_ptr<I_Node>(new Body));
    p->put_Text(String("BEGIN END"));
    EXPECT_EQ(p->get_Query(), nullptr);
    EXPECT_EQ(p->get_ObjectKind(), kObjectKind_StoredProcedure);
    for (unsigned iid : {I_StoredProcedure::kIID, I_Goods::kIID, I_Consumer::kIID, I_SchemaStorable::kIID})
        EXPECT_NE(p->QueryInterface(iid), nullptr) << iid;
}

}  // namespace
}  // namespace orx::test
