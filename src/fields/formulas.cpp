#include "fields/formulas.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fields/i_cell_writer.h"
#include "fields/straight_cell_write.h"
#include "indexes/i_index.h"
#include "storage/fields/i_fld_storage.h"
#include "tables/i_table_ex.h"

namespace orx {

void Formula::StopTask_() {
    if (mTask) mTask->put_State(I_Task::kTaskCompleted);
}

namespace {

// The selection as a bit set of the field's table, so it is walked in
// ascending order.
smart_ptr<BitSet> AsBitSet(I_FieldEx const* field, smart_ptr<Set> const& selection) {
    if (!selection) return nullptr;
    if (selection->get_Kind() == ESetKind::kBitSet) return smart_ptr<BitSet>(static_cast<BitSet*>(selection.get()));
    RecID n = field->get_TableEx() ? field->get_TableEx()->get_PhysicalRecordCount() : 0;
    return smart_ptr<BitSet>(new BitSet(n, *selection));
}

double Quotient(std::uint32_t done, std::uint32_t total) { return total == 0 ? 1.0 : double(done / total); }

bool Ended(I_Task const& task) {
    I_Task::EState s = task.get_State();
    return s == I_Task::kTaskCompleted || s == I_Task::kTaskCancelled;
}

}  // namespace

UseFormula::UseFormula(I_FieldEx const* field, ConstFormula* formula, smart_ptr<Set> selection, std::uint32_t limit,
                       smart_ptr<I_Value> buffer, String const& name)
    : Task(name), mField(field), mFormula(formula), mLimit(limit), mBuffer(std::move(buffer)) {
    mFormula->put_Task(this);
    mRecords = AsBitSet(field, selection);
    mTotal = (limit != 0 && mRecords) ? mRecords->get_Count() : 0;
}

UseFormula::~UseFormula() { mFormula->put_Task(nullptr); }

double UseFormula::get_Completion() const { return Quotient(mDone, mTotal); }

void UseFormula::Run() {
    put_State(kTaskRunning);
    StTaskLock lock(this);
    mDone = 0;
    mFormula->CleanUp();
    if (mTotal == 0) return;
    smart_ptr<I_Value> buffer = mBuffer ? mBuffer : mField->get_Value()->Clone(false);
    std::uint32_t matches = 0;
    for (RecID id = mRecords->FindFirst(); id != 0; id = mRecords->FindNext(id)) {
        mField->ReadValue(id, buffer.get());
        bool hit = mFormula->DoFormula(id, *buffer);
        ++mDone;
        if (hit && ++matches >= mLimit) break;
        if (Ended(*this)) break;
    }
}

ApplyFormula::ApplyFormula(I_FieldEx* field, ModifyFormula* formula, smart_ptr<Set> selection, String const& name)
    : Task(name.isEmpty() ? String("ApplyFormula") : name), mField(field), mFormula(formula) {
    mFormula->put_Task(this);
    mRecords = AsBitSet(field, selection);
    mTotal = mRecords ? mRecords->get_Count() : 0;
}

ApplyFormula::~ApplyFormula() { mFormula->put_Task(nullptr); }

double ApplyFormula::get_Completion() const { return Quotient(mDone, mTotal); }

void ApplyFormula::Run() {
    put_State(kTaskRunning);
    StTaskLock lock(this);
    if (mField->get_IsMethod()) return;
    smart_ptr<I_FldStorage> storage = mField->get_Storage();
    smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : nullptr;
    StFieldIndexKept kept;
    RecID id = mRecords && mTotal ? mRecords->FindFirst() : 0;
    if (id == 0) {
        mField->put_IsDirty(false);
        return;
    }
    smart_ptr<I_Value> value = mField->get_Value()->Clone(false);
    if (!index) {
        if (I_CellWriter* cells = mField->get_CellWriter(); cells && cells->get_WritesCellBytes()) {
            RunInCellRuns_(*cells, *value, id);
            return;
        }
    }
    // The old value, to put the record back as it was when its new value
    // cannot be written or indexed: the index then still agrees with it.
    smart_ptr<I_Value> old = index ? mField->get_Value()->Clone(false) : nullptr;
    for (; id != 0; id = mRecords->FindNext(id)) {
        if (index || mFormula->ReadsStoredValue(id)) mField->ReadValue(id, value.get());
        if (index) {
            old->Assign(*value);
            index->DeletePair(value.get(), id);
        }
        mFormula->DoFormula(id, *value);
        mField->put_IsDirty(true);
        try {
            mField->WriteValue(id, value.get());
            if (index) index->AddPair(value.get(), id);
        } catch (...) {
            mField->put_IsDirty(false);
            if (index) {
                try {
                    mField->WriteValue(id, old.get());
                    index->AddPair(old.get(), id);
                } catch (...) {
                    // The first failure is the one to report.
                }
            }
            throw;
        }
        mField->put_IsDirty(false);
        ++mDone;
        if (Ended(*this)) break;
    }
}

void ApplyFormula::RunInCellRuns_(I_CellWriter& cells, I_Value& value, RecID id) {
    // A run of records' new cells is written at once, a page of cells at a
    // time; a failure writes the records done before it ends the walk.
    constexpr std::size_t kRun = 1024;
    // No more room than the records take: an update of one record by its
    // key zero-filled a whole run's room at each run.
    std::size_t const run = std::clamp<std::size_t>(mTotal, 1, kRun);
    std::uint32_t const width = value.get_StorageSize();
    std::vector<RecID> ids;
    // A run's cells and NULL flags, their room made once.
    std::vector<char> bytes(run * width);
    std::vector<std::uint8_t> nulls(run);
    ids.reserve(run);
    auto write = [&] {
        if (ids.empty()) return;
        if (!cells.WriteCellBytes(ids.data(), bytes.data(), nulls.data(), ids.size())) {
            for (std::size_t k = 0; k < ids.size(); ++k) {
                std::memcpy(value.begin(), bytes.data() + k * width, width);
                value.put_IsNull(nulls[k] != 0);
                mField->WriteValue(ids[k], &value);
            }
        }
        mDone += static_cast<std::uint32_t>(ids.size());
        ids.clear();
    };
    try {
        for (; id != 0; id = mRecords->FindNext(id)) {
            std::size_t const k = ids.size();
            char* const cell = bytes.data() + k * width;
            if (mFormula->CellBytes(id, cell, width)) {
                nulls[k] = 0;
            } else {
                if (mFormula->ReadsStoredValue(id)) mField->ReadValue(id, &value);
                mFormula->DoFormula(id, value);
                std::memcpy(cell, value.begin(), width);
                nulls[k] = value.get_IsNull() ? 1 : 0;
            }
            ids.push_back(id);
            if (ids.size() == run) write();
            if (Ended(*this)) break;
        }
    } catch (...) {
        try {
            write();
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    write();
    mField->put_IsDirty(false);
}

}  // namespace orx
