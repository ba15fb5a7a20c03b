// Table_Indirect: walking the result, reading its rows, changing records
// through it, and its locks.
#include <algorithm>

#include "fields/field_imp.h"
#include "fields/i_field_ex.h"
#include "kernel/encryption/encryptable_imp.h"
#include "kernel/errors/exceptions.h"
#include "storage/tables/table_or_alias.h"
#include "tables/derived/table_indirect.h"
#include "zshared/containers/set_algebra.h"

namespace orx {

HoldCellRunsFn pHoldCellRuns = nullptr;
MakeColumnCopyFn pMakeColumnCopy = nullptr;
MakeValueRunFn pMakeValueRun = nullptr;
MakeJoinRowsRunFn pMakeJoinRowsRun = nullptr;

// ---- record id and position ---------------------------------------------------------------

RecID Table_Indirect::get_RecID() const {
    StDatabaseSerial serial(mSerial);
    if (mIsJoin || !mSelection) return mRecord ? mRecord->get_RecID() : 0;
    RecID position = mSelection->GetPosition();
    return position ? mSelection->GetOriginalRecID(position) : 0;
}

bool Table_Indirect::put_RecID_ex(RecID position, FieldArray const* fields) {
    StDatabaseSerial serial(mSerial);
    RecID target = position;
    if (IsSortedJoin() && position != 0) {
        target = SortedRow(position);
        if (target == 0) return false;
        mSortedPos = position;
    }
    return Table::put_RecID_ex(target, fields);
}

RecID Table_Indirect::get_Position() const {
    if (!mIsJoin) return mSelection ? mSelection->GetPosition() : 0;
    if (IsSortedJoin()) return mSortedPos;
    return mRecord ? mRecord->get_RecID() : 0;
}

bool Table_Indirect::put_Position(RecID position) {
    StDatabaseSerial serial(mSerial);
    if (!mRecord || !mStorage) return false;
    if (position == 0) {
        mRecord->put_RecID(0);
        return false;
    }
    RecID previous = mSortedPos;
    RecID target = position;
    if (IsSortedJoin()) {
        if (position > mSortedRows->get_Count()) return false;
        mSortedPos = position;
        target = SortedRow(position);
    }
    RecID reached = mStorage->GoTo(target);
    if (reached == 0) {
        mSortedPos = previous;
        return false;
    }
    CheckRecordExistsEx(reached);
    mRecord->put_RecID(reached);
    ReadRecord(nullptr);
    return true;
}

// ---- walking ----------------------------------------------------------------------------------

namespace {

// A chunk read costs about as much as reading a few dozen records one by
// one: runs and copies are for many records not too far apart.
constexpr RecID kFewestForRuns = 64, kRunSpread = 32;

}  // namespace

void Table_Indirect::PrepareWalk() {
    mCellRuns.clear();
    mValueRuns.clear();
    mFieldsBesideRuns.clear();
    mUncopiedBesideRuns.clear();
    mWalkHeld.reset();
    mColumnCopies.clear();
    mCopiedFields.clear();
    mUncopiedFields.clear();
    mCopyRows = nullptr;
    mRunsAhead.Clear();
    mRunIds.clear();
    ForgetWalkExisting();
    // Over a join or another result the record ids asked for are not the
    // original's own records.
    if (mIsJoin || !mSelection || !mOriginal || mOriginal->get_IsIndirectTable()) return;
    smart_ptr<ArraySet> rows = mSelection->GetSelectionAsArraySet();
    if (!rows || rows->get_Count() < kFewestForRuns) return;
    if (!rows->get_IsSorted()) {
        mCopyRows = rows;
        PrepareColumnCopies(*rows, false);
        return;
    }
    // In record order the stored columns come from copies of a chunk at a
    // time too, the calculated ones from their trees over runs of cells.
    PrepareColumnCopies(*rows, true);
    HoldCellRunsFn const hold = pHoldCellRuns;
    if (!hold || mOwnTrees.empty()) return;
    RecID const count = rows->get_Count();
    if ((rows->get_ItemAt(count) - rows->get_ItemAt(1) + 1) / kRunSpread > count) return;
    for (auto const& own : mOwnTrees) {
        I_FieldEx* const column = own.first;
        // A column taken away since keeps its tree out of the walk.
        if (std::none_of(mMethods.begin(), mMethods.end(), [column](smart_ptr<I_FieldEx> const& m) { return m.get() == column; }))
            continue;
        mCellRuns.emplace_back(own.second, hold(own.second.get()));
        smart_ptr<I_Value> value = column->get_Value();
        if (MakeValueRunFn const make = pMakeValueRun; make && value)
            if (std::unique_ptr<ValueRun> run = make(own.second.get(), value.get()))
                mValueRuns.push_back({column, value, std::move(run)});
    }
    FieldArray const* fields = mRecord ? mRecord->get_FieldsEx() : nullptr;
    if (mValueRuns.empty() || !fields) {
        mValueRuns.clear();
        return;
    }
    auto const computed = [this](smart_ptr<I_FieldEx> const& field) {
        return std::any_of(mValueRuns.begin(), mValueRuns.end(), [&field](auto const& run) { return run.column == field.get(); });
    };
    for (smart_ptr<I_FieldEx> const& field : *fields)
        if (!computed(field)) mFieldsBesideRuns.push_back(field);
    for (smart_ptr<I_FieldEx> const& field : mUncopiedFields)
        if (!computed(field)) mUncopiedBesideRuns.push_back(field);
}

void Table_Indirect::PrepareColumnCopies(ArraySet const& rows, bool inOrder) {
    MakeColumnCopyFn const make = pMakeColumnCopy;
    FieldArray const* fields = mRecord ? mRecord->get_FieldsEx() : nullptr;
    if (!make || !fields || fields->empty()) return;
    // Ascending rows have their least and greatest at their ends.
    RecID lowest = rows.get_ItemAt(1), highest = rows.get_ItemAt(rows.get_Count());
    if (!rows.get_IsSorted()) {
        auto const [least, most] = std::minmax_element(rows.begin(), rows.end());
        lowest = *least;
        highest = *most;
    }
    if ((highest - lowest + 1) / kRunSpread > rows.get_Count()) return;
    bool any = false;
    for (smart_ptr<I_FieldEx> const& field : *fields) {
        // Calculated columns evaluate their trees over the record as usual.
        std::unique_ptr<ColumnCopy> copy = field && !field->get_IsMethod() ? make(field.get(), inOrder) : nullptr;
        if (!copy) mUncopiedFields.push_back(field);
        any = any || copy;
        mCopiedFields.push_back({field, copy ? dynamic_cast<Field_Imp*>(field.get()) : nullptr});
        mColumnCopies.push_back(std::move(copy));
    }
    if (any) return;
    mCopyRows = nullptr;
    mColumnCopies.clear();
    mCopiedFields.clear();
    mUncopiedFields.clear();
}

bool Table_Indirect::ReadFromColumnCopies() {
    FieldArray const* fields = mRecord->get_FieldsEx();
    if (!fields || fields->size() != mColumnCopies.size()) {
        mColumnCopies.clear();
        return false;
    }
    RecID const id = mRecord->get_RecID();
    RecID const position = mSelection ? mSelection->GetPosition() : 0;
    // In an order of its own the rows of a stretch are read column by
    // column into runs first: the reads at random places of one column go
    // out together, where row by row each waited for its own.
    std::size_t const inRun = FillCopyRuns(id, position);
    auto const fill = [&](ColumnCopy& copy, I_Value& value) {
        if (inRun != kNoRun ? copy.ReadFromRun(inRun, value) : copy.Read(id, value)) return true;
        mColumnCopies.clear();
        mRunIds.clear();
        return false;
    };
    for (std::size_t i = 0; i < mColumnCopies.size(); ++i) {
        ColumnCopy* copy = mColumnCopies[i].get();
        I_FieldEx& field = *(*fields)[i];
        if (!copy) continue;
        // A value put into the field since its last read is read over.
        if (i < mCopiedFields.size() && mCopiedFields[i].field.get() == &field && mCopiedFields[i].own) {
            // The walk holds the serialisation: the field's own buffer.
            Field_Imp& own = *mCopiedFields[i].own;
            I_Value* value = own.BufferAsRead_();
            if (!value) return false;
            if (!fill(*copy, *value)) return false;
            own.MarkRead_();
            continue;
        }
        if (field.get_ValueMode() != kValueAccessNone) return false;
        if (!fill(*copy, *field.get_Value())) return false;
        field.put_IsDirty(false);
    }
    // The calculated columns from their runs where they answer.
    if (!mValueRuns.empty() && ValueRunsAnswer())
        ReadValueRunsBeside(mUncopiedBesideRuns);
    else if (!mUncopiedFields.empty())
        Table::ReadRecord(&mUncopiedFields);
    return true;
}

std::size_t Table_Indirect::FillCopyRuns(RecID id, RecID position) {
    if (!mCopyRows || position == 0 || position > mCopyRows->get_Count()) return kNoRun;
    // The run holds the rows [mRunFirst, mRunFirst + size) of the selection
    // as they were when it was filled: a row moved since is filled again.
    if (position >= mRunFirst && position - mRunFirst < mRunIds.size() && mRunIds[position - mRunFirst] == id)
        return position - mRunFirst;
    // A walk going on from the run, either way, fills one twice as long as
    // the last, up to kRunRows; after a jump a short one, so that reading a
    // row here and there costs about a row each.
    constexpr RecID kRunRows = 256, kFirstRunRows = 16;
    RecID const held = static_cast<RecID>(mRunIds.size());
    bool const onward = held != 0 && position == mRunFirst + held;
    bool const back = held != 0 && position + 1 == mRunFirst;
    RecID const size = onward || back ? std::min(kRunRows, held * 2) : kFirstRunRows;
    RecID const first = back ? (position > size ? position - size + 1 : 1) : position;
    RecID const count = std::min<RecID>(size, mCopyRows->get_Count() - first + 1);
    // A walk going on past its first run takes the records' map once, where
    // each row's read looked its record up in the map on its own.
    if ((onward || back) && !mWalkExisting && mOriginal) {
        mWalkExistingHeld = std::make_unique<cell_copies::StHeld>();
        mWalkExistingEpoch = cell_copies::Epoch();
        mWalkExisting = mOriginal->SelectAllRecords();
    }
    RecID const* ids = mCopyRows->begin() + (first - 1);
    mRunIds.assign(ids, ids + count);
    mRunFirst = first;
    if (mRunIds[position - first] != id) {
        mRunIds.clear();
        return kNoRun;
    }
    for (auto const& copy : mColumnCopies)
        if (copy && !copy->FillRun(mRunIds.data(), mRunIds.size())) {
            // Read record by record from here: each copy answers or not.
            mRunIds.clear();
            mCopyRows = nullptr;
            return kNoRun;
        }
    return position - first;
}

namespace {

// The run's first `count` cells only.
void KeepFirstCells(ColumnRun& run, std::size_t count) {
    if (run.size() <= count) return;
    run.bytes.resize(run.Begin(count));
    run.ends.resize(count);
    run.nulls.resize(count);
}

}  // namespace

std::uint32_t Table_Indirect::ReadCopiedRun(std::uint32_t most, std::vector<ColumnRun>& runs) {
    StDatabaseSerial serial(mSerial);
    if (mIsJoin || !mSelection || !mRecord || most == 0 || (mColumnCopies.empty() && mValueRuns.empty())) return 0;
    FieldArray const* fields = mRecord->get_FieldsEx();
    if (!fields || (!mColumnCopies.empty() && fields->size() != mColumnCopies.size())) return 0;
    // Each column from its copy or, calculated, from its run of values;
    // none holds a value put since its read.
    std::vector<ComputedColumn*> computed(fields->size(), nullptr);
    for (std::size_t i = 0; i < fields->size(); ++i) {
        I_FieldEx* const field = (*fields)[i].get();
        if (!field || field->get_ValueMode() != kValueAccessNone) return 0;
        if (!mColumnCopies.empty() && mColumnCopies[i]) continue;
        for (ComputedColumn& c : mValueRuns)
            if (c.column == field) computed[i] = &c;
        if (!computed[i]) return 0;
    }
    RecID const position = mSelection->GetPosition();
    RecID const total = mSelection->get_RecordCount();
    if (position == 0 || position > total || mRecord->get_RecID() == 0) return 0;
    RecID count = std::min<RecID>(most, total - position + 1);
    // What ReadRecord checks of each record.
    if (mOriginalKey) mOriginalKey->CheckEncryptionKey_();
    mGone.Check();
    CheckEncryptionKey_();
    std::vector<RecID> ids(count);
    // The stretch of a selection kept as an array is copied out of it.
    smart_ptr<ArraySet> const held = mSelection->GetSelectionAsArraySet();
    if (held && position - 1 + count <= held->get_Count())
        std::copy(held->begin() + (position - 1), held->begin() + (position - 1 + count), ids.begin());
    else
        for (RecID k = 0; k < count; ++k) ids[k] = mSelection->GetOriginalRecID(position + k);
    CheckRecordsExistEx(ids.data(), count);
    // In an order of its own with every column copied, the run and those
    // after it are gathered on the workers.
    bool const allCopied = !mColumnCopies.empty() && std::none_of(computed.begin(), computed.end(), [](auto* c) { return c; });
    if (mCopyRows && held && allCopied && mRunsAhead.Take(mColumnCopies, *held, position, ids.data(), count, runs)) {
        if (count > 1 && !put_Position(position + count - 1)) return 0;
        return static_cast<std::uint32_t>(count);
    }
    runs.resize(fields->size());
    for (ColumnRun& run : runs) run.Clear();
    // The calculated columns first: a record a run leaves to the row path
    // (an overflow its own read refuses) ends the run before it, so the
    // row walk meets it next.
    for (std::size_t i = 0; i < fields->size(); ++i) {
        if (!computed[i]) continue;
        ColumnRun& run = runs[i];
        run.ends.reserve(count);
        run.nulls.reserve(count);
        auto const& [column, value, values] = *computed[i];
        count = static_cast<RecID>(values->AppendCells(ids.data(), count, *value, run));
        column->put_IsDirty(false);
        run.kept = true;
    }
    if (count == 0) return 0;
    for (std::size_t i = 0; i < fields->size(); ++i) {
        ColumnRun& run = runs[i];
        if (computed[i]) {
            KeepFirstCells(run, count);
            continue;
        }
        if (!mColumnCopies[i]->AppendCells(ids.data(), count, run)) {
            // Read record by record from here, as ReadFromColumnCopies goes on.
            mColumnCopies.clear();
            mRunIds.clear();
            return 0;
        }
        run.kept = true;
    }
    // On the last row read, its values in the fields, as the walk leaves it.
    if (count > 1 && !put_Position(position + count - 1)) return 0;
    return static_cast<std::uint32_t>(count);
}

bool Table_Indirect::ValueRunsAnswer() const {
    return std::all_of(mValueRuns.begin(), mValueRuns.end(),
                       [](auto const& run) { return run.column->get_ValueMode() == kValueAccessNone; });
}

void Table_Indirect::ReadValueRunsBeside(FieldArray const& beside) {
    RecID const id = mRecord->get_RecID();
    // Records a run leaves to the row path (an overflow its own read
    // refuses) read their columns as usual, beside the rest.
    FieldArray withLeft;
    for (auto const& [column, value, run] : mValueRuns) {
        if (run->Read(id, *value)) {
            column->put_IsDirty(false);
            continue;
        }
        if (withLeft.empty()) withLeft = beside;
        withLeft.emplace_back(column);
    }
    Table::ReadRecord(withLeft.empty() ? &beside : &withLeft);
}

bool Table_Indirect::ReadWithValueRuns() {
    // A field added since the walk began is read as usual, with the rest.
    FieldArray const* fields = mRecord->get_FieldsEx();
    if (!fields || fields->size() != mFieldsBesideRuns.size() + mValueRuns.size()) {
        mValueRuns.clear();
        mFieldsBesideRuns.clear();
        return false;
    }
    if (!ValueRunsAnswer()) return false;
    ReadValueRunsBeside(mFieldsBesideRuns);
    return true;
}

RecID Table_Indirect::WalkPhysicalCount() {
    // Without runs the walk is read record by record: the count is too.
    if (mCellRuns.empty() && mColumnCopies.empty()) return get_PhysicalRecordCount();
    // Held before the epoch is noted, so a write after the read moves it.
    if (!mWalkHeld) {
        mWalkHeld = std::make_unique<cell_copies::StHeld>();
    } else if (cell_copies::Epoch() == mWalkEpoch) {
        return mWalkPhysical;
    }
    mWalkEpoch = cell_copies::Epoch();
    mWalkPhysical = get_PhysicalRecordCount();
    return mWalkPhysical;
}

bool Table_Indirect::FirstRecord_ex(FieldArray const* fields) {
    StDatabaseSerial serial(mSerial);
    PrepareWalk();
    if (!IsSortedJoin()) return Table::FirstRecord_ex(fields);
    if (mSortedRows->get_IsEmpty()) {
        mSortedPos = 0;
        return false;
    }
    mSortedPos = 1;
    mRecord->put_RecID(SortedRow(1));
    ReadRecord(fields);
    return true;
}

bool Table_Indirect::LastRecord_ex(FieldArray const* fields) {
    StDatabaseSerial serial(mSerial);
    if (!IsSortedJoin()) return Table::LastRecord_ex(fields);
    if (mSortedRows->get_IsEmpty()) {
        mSortedPos = 0;
        return false;
    }
    mSortedPos = mSortedRows->get_Count();
    mRecord->put_RecID(SortedRow(mSortedPos));
    ReadRecord(fields);
    return true;
}

bool Table_Indirect::NextRecord_ex(FieldArray const* fields) {
    StDatabaseSerial serial(mSerial);
    if (IsSortedJoin()) {
        if (mSortedPos + 1 > mSortedRows->get_Count()) return false;
        ++mSortedPos;
        mRecord->put_RecID(SortedRow(mSortedPos));
        ReadRecord(fields);
        return true;
    }
    if (mIsJoin) return Table::NextRecord_ex(fields);
    RecID current = mRecord ? mRecord->get_RecID() : 0;
    if (current == 0 || current > WalkPhysicalCount() || !mStorage) return false;
    RecID r = mStorage->Next();
    if (r == 0) return false;
    mRecord->put_RecID(r);
    ReadRecord(fields);
    return true;
}

bool Table_Indirect::PrevRecord_ex(FieldArray const* fields) {
    StDatabaseSerial serial(mSerial);
    if (IsSortedJoin()) {
        if (mSortedPos <= 1) {
            mSortedPos = 1;
            return false;
        }
        --mSortedPos;
        mRecord->put_RecID(SortedRow(mSortedPos));
        ReadRecord(fields);
        return true;
    }
    if (mIsJoin) return Table::PrevRecord_ex(fields);
    RecID current = mRecord ? mRecord->get_RecID() : 0;
    if (current == 0 || !mStorage) return false;
    RecID r = mStorage->Prev();
    if (r == 0) return false;
    mRecord->put_RecID(r);
    ReadRecord(fields);
    return true;
}

bool Table_Indirect::ExistsByCopiedMap() const {
    if (!mWalkExisting || cell_copies::Epoch() != mWalkExistingEpoch) return false;
    mOriginal->CheckUsable();
    return mWalkExisting->Contains(get_RecID());
}

void Table_Indirect::ForgetWalkExisting() {
    mWalkExisting = nullptr;
    mWalkExistingHeld.reset();
}

void Table_Indirect::ReadRecord(FieldArray const* fields) {
    if (mOriginalKey) mOriginalKey->CheckEncryptionKey_();
    if (!ExistsByCopiedMap()) CheckRecordExistsEx(get_RecID());
    if (!fields && !mColumnCopies.empty() && mRecord) {
        mGone.Check();
        CheckEncryptionKey_();
        if (ReadFromColumnCopies()) return;
    }
    if (!fields && !mValueRuns.empty() && mRecord) {
        mGone.Check();
        CheckEncryptionKey_();
        if (ReadWithValueRuns()) return;
    }
    Table::ReadRecord(fields);
}

void Table_Indirect::CheckRecordExistsEx(RecID id) const {
    if (mOriginal)
        mOriginal->CheckRecordExistsEx(id);
    else
        throw xTableError(0x70504, String() << id, mName);
}

void Table_Indirect::CheckRecordsExistEx(RecID const* ids, std::size_t count) const {
    if (mOriginal)
        mOriginal->CheckRecordsExistEx(ids, count);
    else if (count != 0)
        throw xTableError(0x70504, String() << ids[0], mName);
}

// ---- the rows of a join result -------------------------------------------------------------

RecID Table_Indirect::CurrentJoinRow() const {
    if (IsSortedJoin()) return SortedRow(mSortedPos);
    return mRecord ? mRecord->get_RecID() : 0;
}

RecID Table_Indirect::JoinRowColumn(RecID row, std::uint32_t table) const {
    if (!mJoin || row == 0 || table == 0 || table > mJoin->get_ColumnCount() || row > mJoin->get_RecordCount())
        return 0;
    return mJoin->GetRowColumn(row - 1, table - 1);
}

std::uint32_t Table_Indirect::get_OriginalTablesCount() const {
    return mIsJoin && mJoin ? mJoin->get_OriginalTablesCount() : 1;
}

String Table_Indirect::get_OriginalTableName(std::uint32_t table) const {
    if (!mIsJoin) return get_Name();
    TableOrAlias* original = mJoin ? mJoin->get_OriginalTable(table) : nullptr;
    return original ? original->get_VisibleName() : String();
}

RecID Table_Indirect::get_OriginalTableRecID(std::uint32_t table) const {
    if (!mIsJoin) return get_RecID();
    return JoinRowColumn(CurrentJoinRow(), table);
}

RecID Table_Indirect::get_OriginalNextTableRecID(std::uint32_t table) const {
    if (!mIsJoin) return 0;
    RecID next = IsSortedJoin() ? SortedRow(mSortedPos + 1) : CurrentJoinRow() + 1;
    return next ? JoinRowColumn(next, table) : 0;
}

RecID Table_Indirect::get_OriginalPrevTableRecID(std::uint32_t table) const {
    if (!mIsJoin) return 0;
    RecID previous = IsSortedJoin() ? (mSortedPos > 1 ? SortedRow(mSortedPos - 1) : 0)
                                    : (CurrentJoinRow() > 1 ? CurrentJoinRow() - 1 : 0);
    return previous ? JoinRowColumn(previous, table) : 0;
}

// ---- moving values between the result and the original ------------------------------------------

void Table_Indirect::CheckWritable() const {
    if (!mStorage || mStorage->get_IsReadOnly()) throw xDBError(0x51503);
}

void Table_Indirect::SetBlank(std::uint32_t access) {
    if (mRecord) mRecord->SetBlank(access);
}

void Table_Indirect::CopyValuesPrepareForInserts() {
    mCopyPairs.clear();
    for (std::uint16_t i = 1; i <= get_FieldCount(); ++i) {
        I_FieldEx* column = get_FieldEx(i);
        I_FieldEx* target = column && !column->get_IsMethod() ? OriginalColumn(column) : nullptr;
        if (!target || target == column) continue;
        mCopyPairs.emplace_back(column->get_Value(), target->get_Value(kValueAccessNew));
    }
}

void Table_Indirect::CopyValuesForInsert() {
    if (mCopyPairs.empty()) CopyValuesPrepareForInserts();
    for (auto const& [from, to] : mCopyPairs)
        if (from && to) to->Assign(*from);
}

void Table_Indirect::CopyValues(bool onlyDirty, RecID id) {
    for (std::uint16_t i = 1; i <= get_FieldCount(); ++i) {
        I_FieldEx* column = get_FieldEx(i);
        if (!column || column->get_IsMethod() || (onlyDirty && !column->get_IsDirty())) continue;
        I_FieldEx* target = OriginalColumn(column);
        if (!target || target == column) continue;
        if (onlyDirty) {
            target->ReadValue(id);
            target->put_IsDirty(false);
        }
        target->put_Value(*column->get_Value());
        if (!onlyDirty) target->put_IsDirty(true);
    }
}

void Table_Indirect::CopyValues_Join(bool onlyDirty, RecID row) {
    std::vector<RecID>* dirty = mJoin ? mJoin->GetDirtyTablesRecID() : nullptr;
    for (std::uint16_t i = 1; i <= get_FieldCount(); ++i) {
        I_FieldEx* column = get_FieldEx(i);
        if (!column || column->get_IsMethod() || (onlyDirty && !column->get_IsDirty())) continue;
        std::uint32_t t = column->get_JoinColumnIndex();
        RecID id = JoinRowColumn(row, t);
        I_FieldEx* target = column->get_Brother();
        // A missing side of an outer row has no record to change.
        if (id == 0 || !target || target == column || !dirty || t > dirty->size()) continue;
        (*dirty)[t - 1] = id;
        if (onlyDirty) {
            target->ReadValue(id);
            target->put_IsDirty(false);
        }
        target->put_Value(*column->get_Value());
        if (!onlyDirty) target->put_IsDirty(true);
    }
}

void Table_Indirect::AssignRecID(RecID id) {
    for (I_FieldEx* f : mRecIDColumns) f->get_Value(kValueAccessNew)->put_ULong(id);
}

void Table_Indirect::ClearIndirectDirtyFlags() {
    for (I_FieldEx* f : mCopiedColumns) f->put_IsDirty(false);
}

void Table_Indirect::ClearOriginalDirtyFlags() {
    for (std::uint16_t i = 1; i <= get_FieldCount(); ++i) {
        I_FieldEx* column = get_FieldEx(i);
        if (!column || column->get_IsMethod()) continue;
        if (I_FieldEx* target = OriginalColumn(column); target && target != column) target->put_IsDirty(false);
    }
}

void Table_Indirect::ClearAllDirtyFlags() {
    for (std::uint16_t i = 1; i <= get_FieldCount(); ++i)
        if (I_FieldEx* f = get_FieldEx(i)) f->put_IsDirty(false);
}

void Table_Indirect::ReEvaluateIndirectMethods(RecID id) {
    for (auto const& m : mMethods) m->ReadValue(id);
}

void Table_Indirect::ReEvaluateIndirectMethods_Join(RecID row) {
    if (mMethods.empty() || !mJoin || !mRecord) return;
    mJoin->GoTo(row);
    mCursorMoved = true;
    FieldArray methods(mMethods.begin(), mMethods.end());
    mRecord->ReadRecord(&methods);
}

void Table_Indirect::ClearJoinDirtyIds() {
    // The next update of a row names its own records.
    if (std::vector<RecID>* dirty = mJoin ? mJoin->GetDirtyTablesRecID() : nullptr)
        std::fill(dirty->begin(), dirty->end(), 0);
}

RecID Table_Indirect::ResolvePosition(RecID position) {
    RecID id = 0;
    if (position == 0)
        id = mRecord ? mRecord->get_RecID() : 0;
    else if (mSelection)
        id = mSelection->GoTo(position);
    if (id == 0) throw xTableError(0x70504, String("0"), get_Name());
    return id;
}

// ---- changes ------------------------------------------------------------------------------------

RecID Table_Indirect::AddRecord() {
    StDatabaseSerial serial(mSerial);
    if (mIsJoin || !mOriginal) return 0;
    CheckWritable();
    mOriginal->SetBlank(kValueAccessNew);
    CopyValuesForInsert();
    RecID id = 0;
    try {
        id = mOriginal->AddRecord();
    } catch (xException const&) {
        ClearOriginalDirtyFlags();
        throw;
    }
    mStorage->OnAddRecord(id);
    mRecord->put_RecID(id);
    AssignRecID(id);
    ClearIndirectDirtyFlags();
    ReEvaluateIndirectMethods(id);
    return id;
}

void Table_Indirect::UpdateRecord(RecID position) {
    StDatabaseSerial serial(mSerial);
    CheckWritable();
    if (!mOriginal) return;
    if (!mIsJoin) {
        RecID id = ResolvePosition(position);
        CopyValues(true, id);
        mOriginal->UpdateRecord(id);
        ReEvaluateIndirectMethods(id);
    } else {
        RecID row = position ? position : CurrentJoinRow();
        CopyValues_Join(true, row);
        mOriginal->UpdateRecord(row);
        ClearJoinDirtyIds();
        ReEvaluateIndirectMethods_Join(row);
    }
    ClearAllDirtyFlags();
}

void Table_Indirect::DeleteRecord(RecID position) {
    StDatabaseSerial serial(mSerial);
    CheckWritable();
    RecID id = mIsJoin ? (mRecord ? mRecord->get_RecID() : 0) : ResolvePosition(position);
    if (id == 0) throw xTableError(0x70504, String("0"), get_Name());
    if (mOriginal) mOriginal->DeleteRecord(id);
    DropRecord(0);
}

void Table_Indirect::DropRecord(std::uint16_t lockOwner) {
    StDatabaseSerial serial(mSerial);
    if (!mStorage || !mRecord) return;
    RecID id = get_RecID();
    if (IsSortedJoin()) {
        // The sorted order becomes the join storage's own.
        RecID place = mSortedRows->FindIndex(id);
        mJoin->ReduceSelection(mSortedRows);
        mSortedRows = nullptr;
        mSortedPos = 0;
        ReinstallJoinStorage();
        Table::put_RecID_ex(place, nullptr);
        id = place;
    }
    if (lockOwner != 0 && mOriginal) mOriginal->UnlockRecord(id, lockOwner);
    RecID next = 0;
    if (mIsJoin) {
        next = mStorage->OnDeleteRecord(id);
    } else {
        RecID position = mSelection->OnDeleteRecord(mSelection->GetPosition());
        next = position ? mSelection->GetOriginalRecID(position) : 0;
    }
    mCursorMoved = true;
    mRecord->put_RecID(next);
    if (next) ReadRecord(nullptr);
}

smart_ptr<BitSet> Table_Indirect::SelectionBits() const {
    return mStorage ? mStorage->SelectAllRecords() : nullptr;
}

void Table_Indirect::UpdateAllRecords() {
    StDatabaseSerial serial(mSerial);
    CheckWritable();
    if (!mOriginal) return;
    if (mIsJoin) {
        RecID count = get_RecordCount();
        for (RecID row = 1; row <= count; ++row) {
            CopyValues_Join(true, row);
            mOriginal->UpdateRecord(row);
            ClearJoinDirtyIds();
        }
        ClearAllDirtyFlags();
        return;
    }
    smart_ptr<BitSet> selection = SelectionBits();
    if (!selection || selection->get_IsEmpty()) {
        ClearAllDirtyFlags();
        return;
    }
    // The original changes its records its own way: its checks, triggers,
    // indexes and link rules all apply.
    CopyValues(false, 0);
    try {
        mOriginal->UpdateAllRecords(smart_ptr<Set>(selection.get()));
    } catch (...) {
        ClearOriginalDirtyFlags();
        throw;
    }
    ClearAllDirtyFlags();
}

void Table_Indirect::UpdateAllRecords(smart_ptr<Set> positions) {
    if (!positions) {
        UpdateAllRecords();
        return;
    }
    StDatabaseSerial serial(mSerial);
    CheckWritable();
    if (!mOriginal) return;
    smart_ptr<ArraySet> ordered = orx::ToArraySet(*positions);
    ordered->Sort(true);
    for (RecID position : *ordered) {
        RecID target = mIsJoin ? position : (mSelection ? mSelection->GoTo(position) : 0);
        if (target == 0) continue;
        if (mIsJoin) {
            CopyValues_Join(true, target);
            mOriginal->UpdateRecord(target);
            ClearJoinDirtyIds();
        } else {
            CopyValues(true, target);
            mOriginal->UpdateRecord(target);
        }
    }
    ClearAllDirtyFlags();
}

void Table_Indirect::DeleteAllRecords() {
    StDatabaseSerial serial(mSerial);
    CheckWritable();
    smart_ptr<BitSet> selection = SelectionBits();
    if (!selection || selection->get_IsEmpty() || !mOriginal) return;
    mOriginal->DeleteAllRecords(smart_ptr<Set>(selection.get()));
    if (mSelection) mSelection->SetSelection(smart_ptr<ArraySet>(new ArraySet));
    mRecord->put_RecID(0);
}

void Table_Indirect::DeleteAllRecords(smart_ptr<Set> records) {
    if (!records) {
        DeleteAllRecords();
        return;
    }
    StDatabaseSerial serial(mSerial);
    CheckWritable();
    if (records->get_IsEmpty() || !mOriginal) return;
    // Only records of the result go.
    smart_ptr<BitSet> bits = AdoptSet(records);
    if (!bits || bits->get_IsEmpty()) return;
    mOriginal->DeleteAllRecords(smart_ptr<Set>(bits.get()));
    if (mSelection) {
        smart_ptr<ArraySet> kept = ToArraySet();
        if (kept) kept->Difference(*bits);
        mSelection->SetSelection(kept ? kept : smart_ptr<ArraySet>(new ArraySet));
    }
    RecID position = mSelection ? mSelection->GetPosition() : 0;
    RecID id = position ? mSelection->GetOriginalRecID(position) : 0;
    mRecord->put_RecID(id);
    if (id) ReadRecord(nullptr);
}

void Table_Indirect::Truncate() { throw xFeatureError(0xA000, String("Truncate for indirect table")); }

// ---- locks ----------------------------------------------------------------------------------------

std::uint8_t Table_Indirect::get_LockType(RecID id) { return mOriginal ? mOriginal->get_LockType(id) : 0; }

bool Table_Indirect::CanModifyRecord(RecID id) { return mOriginal && mOriginal->CanModifyRecord(id); }

LockResult Table_Indirect::LockRecord(RecID id, std::uint8_t kind, std::uint16_t owner) {
    return mOriginal ? mOriginal->LockRecord(id, kind, owner) : nullptr;
}

bool Table_Indirect::UnlockRecord(RecID id, std::uint16_t owner) {
    return mOriginal && mOriginal->UnlockRecord(id, owner);
}

smart_ptr<Set> Table_Indirect::get_Locked_Set(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner) {
    if (!mOriginal) return nullptr;
    if (!set && !mIsJoin) set = smart_ptr<Set>(SelectionBits().get());
    return mOriginal->get_Locked_Set(set, kind, owner);
}

LockResult Table_Indirect::LockSet(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner, bool) {
    // No set means the result's rows, not every record of the original.
    if (!set && !mIsJoin) set = smart_ptr<Set>(SelectionBits().get());
    // The calculated columns lock what they reach in other tables first.
    if (LockResult failure = Lock_PointedSet(set, kind, owner)) return failure;
    LockResult failure = mOriginal ? mOriginal->LockSet(set, kind, owner, false) : MakeLockFailure(this, 0);
    // A refusal of the original's records gives back what the columns took.
    if (failure) Unlock_PointedSet(set, owner);
    return failure;
}

bool Table_Indirect::UnlockSet(smart_ptr<Set> set, std::uint16_t owner, bool) {
    if (!set && !mIsJoin) set = smart_ptr<Set>(SelectionBits().get());
    if (!Unlock_PointedSet(set, owner) || !mOriginal) return false;
    return mOriginal->UnlockSet(set, owner, false);
}

}  // namespace orx
