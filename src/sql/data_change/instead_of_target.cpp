#include "sql/data_change/instead_of_target.h"

#include <atomic>

#include "database/i_view.h"
#include "kernel/errors/exceptions.h"
#include "sql/query/node_table_ref.h"
#include "storage/tables/table_or_alias.h"
#include "sql/sql_trigger.h"

namespace orx::zsql {

namespace {

// Every material table of a target gets a number of its own, so a trigger
// never mistakes a new table for the one it was compiled against.
std::atomic<std::uint64_t> gNextTarget{1};

}  // namespace

// The view's trigger as a BEFORE row trigger of the material table, on it
// only while the change runs (the copy of the view's rows into the table
// is no change of the view).
class InsteadOfTarget::StandIn : public I_Trigger {
    ORX_IMPLEMENT_REFCOUNT
public:
    StandIn(I_Trigger& trigger, ETriggerEvent event, I_TableEx& material)
        : mTrigger(&trigger), mEvent(event), mMaterial(&material), mNumber(gNextTarget++) {}

    void* QueryInterface(unsigned int iid) const override {
        return iid == I_Trigger::kIID ? static_cast<I_Trigger*>(const_cast<StandIn*>(this)) : nullptr;
    }
    String get_Name() const override { return mTrigger->get_Name(); }
    std::uint16_t get_TriggerEvents() const override { return mEvent; }
    ETriggerActionTime get_TriggerTime() const override { return kTriggerBefore; }
    bool get_ForEachRow() const override { return true; }
    void put_CurrentSession_Enabled(bool) override {}
    void Prepare() override {}
    void Execute(RecID id) override {
        if (auto* sql = dynamic_cast<SqlTrigger*>(mTrigger.get()))
            sql->ExecuteOver(*mMaterial, mNumber, id);
        else
            mTrigger->Execute(id);
    }

private:
    smart_ptr<I_Trigger> mTrigger;
    ETriggerEvent mEvent;
    I_TableEx* mMaterial;  // the target's, which outlives the stand-in's slot
    std::uint64_t mNumber;
};

InsteadOfTarget::InsteadOfTarget(SqlEnvironment& env, I_View& view, I_Trigger& trigger, ETriggerEvent event)
    : mSource(new Node_Table_NonJoin(view.get_Name(), String())) {
    mSource->PreprocessSql(env);
    if (event == kTriggerInsert) {
        smart_ptr<Environment::TableList> const& tables = env.get_Tables();
        if (tables && tables->get_Count() != 0) tables->RemoveItemAt(tables->get_Count(), false);
    }
    I_TableEx* table = get_Table();
    if (!table) throw xTableError(0x70503, view.get_Name());
    mStandIn = smart_ptr<StandIn>(new StandIn(trigger, event, *table));
}

InsteadOfTarget::~InsteadOfTarget() = default;

I_TableEx* InsteadOfTarget::get_Table() const { return mSource ? mSource->get_Table().get() : nullptr; }

InsteadOfTarget::StRun::StRun(InsteadOfTarget* target, SqlEnvironment& env) : mTarget(target) {
    if (!mTarget) return;
    mTarget->mSource->ExecuteSql(env, nullptr);
    if (I_TableEx* table = mTarget->get_Table()) table->RegisterTrigger(mTarget->mStandIn.get());
}

InsteadOfTarget::StRun::~StRun() {
    if (!mTarget) return;
    if (I_TableEx* table = mTarget->get_Table()) table->UnRegisterTrigger(mTarget->mStandIn.get());
}

I_TableEx* ResolveTargetOrView(SqlEnvironment& env, String const& name, ETriggerEvent event,
                               std::shared_ptr<InsteadOfTarget>* insteadOf) {
    if (insteadOf) insteadOf->reset();
    I_TableEx* table = nullptr;
    I_View* view = nullptr;
    GetTableOrView(env, name, &table, &view);
    if (view) {
        I_Trigger* trigger = insteadOf ? view->get_Trigger(event) : nullptr;
        if (!trigger) throw xViewError(0x88506, name);
        *insteadOf = std::make_shared<InsteadOfTarget>(env, *view, *trigger, event);
        return (*insteadOf)->get_Table();
    }
    if (!table) throw xTableError(0x70503, name);
    return table;
}

}  // namespace orx::zsql
