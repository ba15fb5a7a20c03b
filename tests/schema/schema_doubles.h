// Doubles for the dependency notices: a consumer of any kind that records
// what its goods asked of it (a view's query reset, a trigger's tree erased),
// and a plain goods of any kind.
#pragma once

#include <string>

#include "kernel/objects/consumer_imp.h"
#include "kernel/objects/goods_imp.h"
#include "kernel/objects/i_trigger.h"
#include "database/i_view.h"
#include "kernel/logs/statistics.h"
#include "tables/i_table_ex.h"

namespace orx::test {

// Lets a test play either end of a dependency and then count the notices that arrived.
// ConsumerDouble takes its kind as an argument and answers interface queries to match, so code
// that asks a consumer for its view or trigger side finds one only on a double of that kind. Both
// sides raise the same counter: a null query put on the view face, or EraseTree on the double
// itself. GoodsDouble is the other end and counts ConsumerChanged calls. Both classes are
// reference counted.
class ConsumerDouble : public Consumer_Imp, public I_Trigger {
    ORX_IMPLEMENT_REFCOUNT
public:
    ConsumerDouble(EObjectKind kind, std::string name) : mKind(kind), mName(std::move(name)), mView(*this) {}
    // Leaves all goods while the object is still whole, so that none of them goes on listing a
    // consumer that is gone.
    ~ConsumerDouble() override { UnregisterFromAllGoods(); }

    void* QueryInterface(unsigned int iid) const override {
        // The method is const but hands out mutable interfaces, hence the cast. Each result is
        // cast to the exact interface first, because the bases sit at different addresses in the
        // object and the caller receives a bare void pointer. No reference is added for the
        // caller.
        auto* self = const_cast<ConsumerDouble*>(this);
        if (iid == I_Consumer::kIID) return static_cast<I_Consumer*>(self);
        // A view is answered with the member mView, as the double itself does not derive from
        // I_View. A double of kind kObjectKind_Check gets null for both the view and the trigger
        // interface.
        if (iid == I_View::kIID && mKind == kObjectKind_View) return static_cast<I_View*>(&self->mView);
        if (iid == I_Trigger::kIID && mKind == kObjectKind_Trigger) return static_cast<I_Trigger*>(self);
        return nullptr;
    }
    EObjectKind get_ObjectKind() const override { return mKind; }
    String DescribeSelf() const override { return String::fromUtf8(mName); }

    // I_Trigger
    String get_Name() const override { return String::fromUtf8(mName); }
    std::uint16_t get_TriggerEvents() const override { return 0; }
    ETriggerActionTime get_TriggerTime() const override { return kTriggerTimeNone; }
    bool get_ForEachRow() const override { return true; }
    void put_CurrentSession_Enabled(bool) override {}
    void Prepare() override {}
    void Execute(RecID) override {}
    void EraseTree() override { ++mResets; }

    // Query resets of a view, tree erasures of a trigger.
    int mResets = 0;

private:
    // The view side: it lives and counts with the double.
    class ViewFace final : public I_View {
    public:
        explicit ViewFace(ConsumerDouble& owner) : mOwner(owner) {}
        // The owner keeps the count, so a pointer to the face keeps the whole double alive. The
        // face is a member and is never freed by itself.
        std::uint32_t AddRef() const override { return mOwner.AddRef(); }
        std::uint32_t Release() const override { return mOwner.Release(); }
        void* QueryInterface(unsigned int iid) const override { return mOwner.QueryInterface(iid); }

        void put_Query(smart_ptr<I_Node> query) override {
            // Only a null query counts as a reset; a real one is neither counted nor kept.
            if (!query) ++mOwner.mResets;
        }
        std::int32_t get_ID() const override { return 0; }
        String get_Name() const override { return mOwner.get_Name(); }
        void put_Name(String const&) override {}
        String get_Text() const override { return String(); }
        void put_Text(String const&) override {}
        bool get_IsTemporary() const override { return false; }
        std::uint32_t get_TriggerCount() const override { return 0; }
        I_Trigger* get_Trigger(std::uint16_t) const override { return nullptr; }
        void CheckTrigger(I_Trigger*) const override {}
        void RegisterTrigger(I_Trigger*) override {}
        void UnRegisterTrigger(I_Trigger*) override {}
        smart_ptr<I_Node> get_Query() override { return nullptr; }
        smart_ptr<I_Node> get_PreprocessedQuery() const override { return nullptr; }
        void put_PreprocessedQuery(smart_ptr<I_Node>) override {}
        smart_ptr<I_Node> get_ColumnNameList() const override { return nullptr; }
        void put_ColumnNameList(smart_ptr<I_Node>) override {}
        View_Statistics const& get_Statistics() const override { return mStatistics; }
        I_TableEx* get_MaterialView() const override { return nullptr; }
        void put_MaterialView(smart_ptr<I_TableEx>) override {}

    private:
        ConsumerDouble& mOwner;
        View_Statistics mStatistics;
    };

    EObjectKind mKind;
    std::string mName;
    ViewFace mView;
};

class GoodsDouble : public Goods_Imp {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit GoodsDouble(EObjectKind kind) : mKind(kind) {}
    void* QueryInterface(unsigned int iid) const override {
        return iid == I_Goods::kIID ? static_cast<I_Goods*>(const_cast<GoodsDouble*>(this)) : nullptr;
    }
    EObjectKind get_ObjectKind() const override { return mKind; }
    String DescribeSelf() const override { return String("goods"); }
    void ConsumerChanged(I_Consumer*) override { ++mChanges; }
    int mChanges = 0;

private:
    EObjectKind mKind;
};

}  // namespace orx::test
