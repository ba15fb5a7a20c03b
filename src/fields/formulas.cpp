#include "fields/formulas.h"

#include "tables/i_table_ex.h"

namespace orx {

void Formula::StopTask_() {
    if (mTask) mTask->put_State(UseFormula::kStop);
}

UseFormula::UseFormula(I_FieldEx const* field, ConstFormula* formula, smart_ptr<Set> selection, std::uint32_t limit,
                       smart_ptr<I_Value> buffer)
    : mField(field), mFormula(formula), mLimit(limit), mBuffer(std::move(buffer)) {
    if (selection) {
        if (selection->get_Kind() == ESetKind::kBitSet) {
            mRecords = static_cast<BitSet*>(selection.get());
        } else {
            RecID n = field->get_TableEx() ? field->get_TableEx()->get_PhysicalRecordCount() : 0;
            mRecords = new BitSet(n, *selection);
        }
    }
    mFormula->put_Task(this);
    mToDo = (limit != 0 && mRecords) ? mRecords->get_Count() : 0;
}

void UseFormula::Run() {
    mState = kRunning;
    mFormula->CleanUp();
    if (mToDo == 0) return;
    smart_ptr<I_Value> buffer = mBuffer ? mBuffer : mField->get_Value()->Clone(false);
    std::uint32_t matches = 0;
    RecID id = mRecords->FindFirst();
    while (id != 0) {
        mField->ReadValue(id, buffer.get());
        if (mFormula->DoFormula(id, *buffer) && ++matches >= mLimit) break;
        if (mState == kStop || mState == kCancelled) break;
        id = mRecords->FindNext(id);
    }
    mFormula->put_Task(nullptr);
}

void ApplyFormula::Run() {
    if (!mRecords) return;
    smart_ptr<I_Value> value = mField->get_Value()->Clone(false);
    for (RecID id = mRecords->FindFirst(); id != 0; id = mRecords->FindNext(id)) {
        mField->ReadValue(id, value.get());
        mFormula->DoFormula(id, *value);
        mField->put_IsDirty(true);
        mField->WriteValue(id, value.get());
        mField->put_IsDirty(false);
    }
}

}  // namespace orx
