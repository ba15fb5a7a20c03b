/*
 * Keeps the ordered field list of a record and moves the fields' values between storage and
 * memory. Record_Imp holds the list, a name index filed at the first lookup by name, and a stamp
 * renewed with each change of the list. Record_Separate reads and writes field by field,
 * Record_Solid moves a whole row through one buffer, and Record_Join finds for the current row
 * which record of each joined table a field reads. CreateRecord picks among them. The record id
 * must be set before a read or write, since these take no id of their own.
 */
#include "tables/record_imp.h"

#include <algorithm>
#include <atomic>

#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "schema/routines/i_method_sql.h"
#include "storage/tables/i_table_storage_join.h"
#include "storage/volume/i_file_iterator.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

// Stamps of field lists: each taken once in the process.
std::uint64_t NewFieldsStamp() {
    static std::atomic<std::uint64_t> last{0};
    // Relaxed order is enough: stamps need only differ from each other, and they guard no other
    // data. The first is 1.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

// ---- Record_Imp ---------------------------------------------------------------

Record_Imp::Record_Imp(I_TableEx* table) : mTable(table), mFieldsStamp(NewFieldsStamp()) {
    mFields.reserve(10);
    if (I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr) mNames.mCaseSensitive = db->get_IdentsCaseSensitive();
}

Record_Imp::~Record_Imp() = default;

void* Record_Imp::QueryInterface(unsigned int iid) const {
    // The pointer is handed out without adding a reference.
    if (iid == I_Record::kIID) return static_cast<I_Record*>(const_cast<Record_Imp*>(this));
    return nullptr;
}

void Record_Imp::put_IdentsCaseSensitive(bool caseSensitive) {
    if (caseSensitive == mNames.mCaseSensitive) return;
    // Entries keep the hash they were filed with: file them again.
    mNames.mCaseSensitive = caseSensitive;
    if (mNamesFiled) {
        // Cleared first, because FileNames returns at once while the flag is set.
        mNamesFiled = false;
        FileNames();
    }
}

// Files all names on the first lookup. From then on AddField, InsertField, RemoveField and
// ReplaceField keep the index in step themselves; before it they leave it alone.
void Record_Imp::FileNames() const {
    if (mNamesFiled) return;
    mNames.DisposeItems();
    for (auto const& f : mFields) mNames.Add(f->get_Name(), f.get());
    mNamesFiled = true;
}

I_FieldEx* Record_Imp::get_FieldEx(std::uint16_t position) const {
    if (position == 0 || position > mFields.size()) return nullptr;
    return mFields[position - 1].get();
}

I_FieldEx* Record_Imp::get_FieldEx(String const& name) const {
    FileNames();
    return static_cast<I_FieldEx*>(mNames.Find(name));
}

void Record_Imp::CheckRoomForField_() const {
    // Positions are 16-bit and walks over them count up to the last one
    // inclusive: one position stays free so that no walk wraps round.
    if (mFields.size() >= kMaxRecordFields) {
        String limit;
        limit << static_cast<std::uint32_t>(kMaxRecordFields);
        throw xTableError(kErrTooManyFields, mTable ? mTable->get_Name() : String(), limit);
    }
}

void Record_Imp::AddField(I_FieldEx* field) {
    if (!field) return;
    CheckRoomForField_();
    // The field keeps the column index it came with; InsertField, by contrast, renumbers.
    mFields.emplace_back(field);
    mFieldsStamp = NewFieldsStamp();
    if (mNamesFiled) mNames.Add(field->get_Name(), field);
}

// Overwrites the slot and leaves the name index alone. A caller must refile the names itself, as
// ReplaceField does.
void Record_Imp::AddFieldAt(I_FieldEx* field, std::uint16_t position) {
    if (!field || position == 0 || position > mFields.size()) return;
    mFields[position - 1] = field;
    mFieldsStamp = NewFieldsStamp();
}

void Record_Imp::InsertField(I_FieldEx* field, std::uint16_t position) {
    if (!field) return;
    // A position outside the list means append.
    if (position == 0 || position > mFields.size()) return AddField(field);
    CheckRoomForField_();
    mFields.emplace(mFields.begin() + (position - 1), field);
    mFieldsStamp = NewFieldsStamp();
    // Renumbers the new field and those it pushed back: inserting at 2 in a list of three gives
    // the old second and third the indexes 3 and 4.
    for (std::size_t i = position - 1; i < mFields.size(); ++i)
        mFields[i]->put_ColumnIndex(static_cast<std::uint16_t>(i + 1));
    if (mNamesFiled) mNames.Add(field->get_Name(), field);
}

// An absent field is found at 0, which the other overload turns into a plain 0 answer.
std::uint16_t Record_Imp::RemoveField(I_FieldEx* field) { return RemoveField(FindField(field)); }

std::uint16_t Record_Imp::RemoveField(std::uint16_t position) {
    if (position == 0 || position > mFields.size()) return 0;
    // Holds the field while the list drops its own reference.
    smart_ptr<I_FieldEx> field = mFields[position - 1];
    if (mNamesFiled) mNames.Remove(field->get_Name(), field.get());
    mFields.erase(mFields.begin() + (position - 1));
    mFieldsStamp = NewFieldsStamp();
    for (std::size_t i = position - 1; i < mFields.size(); ++i)
        mFields[i]->put_ColumnIndex(static_cast<std::uint16_t>(i + 1));
    return position;
}

void Record_Imp::ReplaceField(I_FieldEx* old, I_FieldEx* replacement) {
    std::uint16_t position = FindField(old);
    if (!position || !replacement) return;
    // AddFieldAt overwrites the list's reference to the old field, whose name is still needed
    // below to take it out of the index.
    smart_ptr<I_FieldEx> keep(old);
    replacement->put_ColumnIndex(old->get_ColumnIndex());
    AddFieldAt(replacement, position);
    if (!mNamesFiled) return;
    mNames.Remove(old->get_Name(), old);
    mNames.Add(replacement->get_Name(), replacement);
}

std::uint16_t Record_Imp::FindField(I_FieldEx const* field) const {
    for (std::size_t i = 0; i < mFields.size(); ++i)
        if (mFields[i].get() == field) return static_cast<std::uint16_t>(i + 1);
    return 0;
}

void Record_Imp::SortFields() {
    // Built aside, so that an early return leaves mFields untouched. With n fields, n different
    // indexes within 1..n fill every slot: indexes 3, 1, 2 put the second field first, the third
    // next and the first last.
    FieldArray sorted(mFields.size());
    for (auto& f : mFields) {
        std::uint16_t p = f->get_ColumnIndex();
        // A column index out of range, or one taken twice, leaves the order.
        if (p == 0 || p > mFields.size() || sorted[p - 1]) return;
        sorted[p - 1] = f;
    }
    mFields.swap(sorted);
    mFieldsStamp = NewFieldsStamp();
}

// Must be called while the field still carries its old name, which is read here to find the
// existing entry.
void Record_Imp::ChangeNameHashOf(I_FieldEx* field, String const& newName) {
    // Not filed yet: the field's new name is filed when the names are.
    if (mNamesFiled) mNames.AddOrReplace(field->get_Name(), newName, field);
}

// Compares each pair of names and throws on the first clash. The case rule is the argument's, not
// the name index's, so a stricter rule can be tried before it is adopted.
void Record_Imp::CheckIdentsAreUnique(bool caseSensitive) const {
    for (std::size_t i = 0; i < mFields.size(); ++i) {
        String a = mFields[i]->get_Name();
        for (std::size_t j = i + 1; j < mFields.size(); ++j) {
            String b = mFields[j]->get_Name();
            bool same = caseSensitive ? a == b : a.caseCompare(b) == 0;
            if (same) throw xFieldError(0x80501, a);
        }
    }
}

std::uint16_t Record_Imp::InternalFieldCount() const { return mTable ? mTable->get_InternalFieldCount() : 0; }

bool Record_Imp::ForceRead() const { return mTable && mTable->get_ForceRead(); }

void Record_Imp::SetBlank(std::uint32_t access) {
    // The table's internal fields stand at the front of the list and are skipped.
    for (std::size_t i = InternalFieldCount(); i < mFields.size(); ++i)
        mFields[i]->SetBlank(static_cast<EValueAccess>(access));
}

void Record_Imp::ReadField(I_FieldEx& field, RecID id, bool forceRead) {
    if (!forceRead) {
        field.ReadValue(id);
        return;
    }
    // Under a forced read a field that cannot be read becomes blank, so one bad value does not
    // stop the rest of the record. Exceptions of other types still pass through.
    try {
        field.ReadValue(id);
    } catch (xException const&) {
        field.SetBlank(kValueAccessUpdate);
    }
}

// ---- Record_Separate ------------------------------------------------------------

void Record_Separate::ReadRecord(FieldArray const* fields) {
    FieldArray const& list = fields ? *fields : mFields;
    bool force = ForceRead();
    for (auto const& f : list) {
        ReadField(*f, mRecID, force);
        // The value now equals the stored one. If a read throws, the fields after it keep their
        // flags.
        f->put_IsDirty(false);
    }
}

void Record_Separate::ReadRecord_Into_PrevValues(FieldArray const* fields) {
    FieldArray const& list = fields ? *fields : mFields;
    bool force = ForceRead();
    for (auto const& f : list) {
        if (f->get_IsDirty()) continue;
        if (!force) {
            f->ReadPrevValue(mRecID);
            continue;
        }
        try {
            f->ReadPrevValue(mRecID);
        } catch (xException const&) {
            f->SetBlank(kValueAccessUpdate);
        }
    }
}

// Each flag is cleared only after its field was written. If a write throws, the clean fields are
// those already written and the dirty ones are not, which is what UndoInsert goes by; for that the
// fields must be dirty when the write starts.
void Record_Separate::WriteRecord() {
    for (std::size_t i = InternalFieldCount(); i < mFields.size(); ++i) {
        mFields[i]->WriteValue(mRecID);
        mFields[i]->put_IsDirty(false);
    }
}

void Record_Separate::UndoInsert() {
    for (std::size_t i = InternalFieldCount(); i < mFields.size(); ++i) {
        I_FieldEx& f = *mFields[i];
        // Still dirty means never written, so there is nothing to take back. Marking an undone
        // field dirty again also makes a second call skip it.
        if (f.get_IsDirty()) continue;
        f.UndoInsert(mRecID);
        f.put_IsDirty(true);
    }
}

// ---- Record_Solid ---------------------------------------------------------------

void Record_Solid::AttachRows(smart_ptr<I_FileIterator> iterator, std::uint32_t rowSize) {
    mIterator = std::move(iterator);
    // Without an iterator the row stays empty, and ReadRecord and WriteRecord then do nothing.
    mRow.assign(mIterator ? rowSize : 0, 0);
}

void Record_Solid::ReadRecord(FieldArray const*) {
    if (!mIterator || mRow.empty() || mRecID == 0) return;
    // Ids start at 1 and rows at offset 0: record 3 with 20-byte rows begins at byte 40. The
    // product is taken in 64 bits. The buffer is filled before any field is read.
    mIterator->put_Pos(static_cast<std::uint64_t>(mRecID - 1) * mRow.size());
    mIterator->Read(mRow.data(), static_cast<std::uint32_t>(mRow.size()));
    bool force = ForceRead();
    for (auto const& f : mFields) ReadField(*f, mRecID, force);
}

void Record_Solid::WriteRecord() {
    if (!mIterator || mRow.empty() || mRecID == 0) return;
    // The reverse order of reading: the fields go first and the buffer is written out last, as one
    // row.
    for (auto const& f : mFields) f->WriteValue(mRecID);
    mIterator->put_Pos(static_cast<std::uint64_t>(mRecID - 1) * mRow.size());
    mIterator->Write(mRow.data(), static_cast<std::uint32_t>(mRow.size()));
}

// ---- Record_Join ----------------------------------------------------------------

void Record_Join::put_JoinStorage(smart_ptr<I_TableStorage_Join> storage) { mJoin = std::move(storage); }

void Record_Join::put_RecID(RecID row) {
    // ReadRecord takes the ids of the row the storage stands on and does not look at mRecID, so
    // this call must come before it.
    if (mJoin) mJoin->GoTo(row);
    mRecID = row;
}

void Record_Join::EvaluateMethod(I_FieldEx& field, std::vector<RecID> const& ids, bool) {
    smart_ptr<I_Method> method = field.get_Method();
    if (!method) return;
    if (auto* sql = static_cast<I_Method_SQL*>(method->QueryInterface(I_Method_SQL::kIID))) {
        if (I_JoinMixedFieldsNode* node = sql->get_ExpressionNode()) {
            MemPtr<unsigned int> row;
            row.Allocate(ids.size());
            std::copy(ids.begin(), ids.end(), row.get());
            // The expression gets the record ids of the current row, one per joined column, before
            // it is evaluated below.
            node->Set_JoinMixedFields_Values(&row);
        }
    }
    method->Evaluate(0, field.get_Value(kValueAccessUpdate).get());
}

void Record_Join::ReadRecord(FieldArray const* fields) {
    if (!mJoin) return;
    std::uint32_t n = mJoin->get_ColumnCount();
    std::vector<RecID> ids(n, 0);
    if (n) mJoin->Read(ids.data());
    FieldArray const& list = fields ? *fields : mFields;
    for (auto const& fp : list) {
        I_FieldEx& f = *fp;
        std::uint32_t c = f.get_JoinColumnIndex();
        // Index 0 means the field belongs to no joined column: a method is computed from the whole
        // row, and any other field is left as it is.
        if (c == 0) {
            if (f.get_IsMethod()) EvaluateMethod(f, ids, true);
            continue;
        }
        // An index past the column count is treated like a missing record. With ids {7, 0}, a
        // field of column 1 reads record 7 and one of column 2 goes on to the missing side.
        RecID r = c <= n ? ids[c - 1] : 0;
        if (r != 0) {
            f.ReadRecordValue(r);
            continue;
        }
        // The missing side of an outer join.
        if (f.get_IsMethod() && f.get_Brother() == &f) {
            // A method that is its own brother is computed even here, instead of becoming null.
            EvaluateMethod(f, ids, false);
            continue;
        }
        f.put_IsNull(true, kValueAccessUpdate);
        f.put_IsDirty(false);
    }
}

// ---- factory ----------------------------------------------------------------------

smart_ptr<Record_Imp> CreateRecord(std::uint32_t structure, I_TableEx* table) {
    switch (structure) {
        case 1:
        case 3:
        case 4: return smart_ptr<Record_Imp>(new Record_Separate(table));
        case 2: return smart_ptr<Record_Imp>(new Record_Solid(table));
        case 5: return smart_ptr<Record_Imp>(new Record_Join(table));
        // An unknown structure gives null, which the caller has to check for.
        default: return nullptr;
    }
}

}  // namespace orx
