// Table: navigation over the existing records, reading the current record,
// and record selections.
#include "kernel/errors/exceptions.h"
#include "planner/plan/i_node_explain.h"
#include "storage/files/file_of_bits.h"
#include "tables/table.h"
#include "zshared/containers/array_set.h"

namespace orx {

void Table::CheckRecordExistsEx(RecID id) const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (!get_RecordExists(id)) throw xTableError(0x70504, String() << id, mName);
}

void Table::CheckRecordsExistEx(RecID const* ids, std::size_t count) const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    std::size_t const existing = mStorage ? mStorage->CountLeadingExisting(ids, count) : 0;
    if (existing < count) throw xTableError(0x70504, String() << ids[existing], mName);
}

bool Table::get_BOF() const {
    StDatabaseSerial serial(mSerial);
    if (get_RecordCount() == 0) return true;
    mCursorMoved = true;
    return get_RecID() == mStorage->First();
}

bool Table::get_EOF() const {
    StDatabaseSerial serial(mSerial);
    if (get_RecordCount() == 0) return true;
    mCursorMoved = true;
    return get_RecID() == mStorage->Last();
}

void Table::SyncStorageCursor() {
    if (!mCursorMoved) return;
    mStorage->GoTo(get_RecID());
    mCursorMoved = false;
}

void Table::ReadRecord(FieldArray const* fields) {
    mGone.Check();
    CheckEncryptionKey_();
    if (mRecord) mRecord->ReadRecord(fields);
}

bool Table::FirstRecord_ex(FieldArray const* fields) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (get_RecordCount() == 0) {
        if (mRecord) mRecord->put_RecID(0);
        return false;
    }
    RecID r = mStorage->First();
    mCursorMoved = false;
    if (r == 0) return false;
    mRecord->put_RecID(r);
    ReadRecord(fields);
    return true;
}

bool Table::LastRecord_ex(FieldArray const* fields) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (get_RecordCount() == 0) {
        if (mRecord) mRecord->put_RecID(0);
        return false;
    }
    RecID r = mStorage->Last();
    mCursorMoved = false;
    if (r == 0) return false;
    mRecord->put_RecID(r);
    ReadRecord(fields);
    return true;
}

bool Table::NextRecord_ex(FieldArray const* fields) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    // Past the last slot the storage finds nothing and the walk stays: the
    // storage answers that from its map, without a read of its header on
    // every step.
    if (get_RecID() == 0) return false;
    SyncStorageCursor();
    RecID r = mStorage->Next();
    if (r == 0) return false;
    mRecord->put_RecID(r);
    ReadRecord(fields);
    return true;
}

bool Table::PrevRecord_ex(FieldArray const* fields) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (get_RecID() < 2) return false;
    SyncStorageCursor();
    RecID r = mStorage->Prev();
    if (r == 0) return false;
    mRecord->put_RecID(r);
    ReadRecord(fields);
    return true;
}

bool Table::put_RecID_ex(RecID id, FieldArray const* fields) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (!mRecord) return false;
    if (id == 0) {
        mRecord->put_RecID(0);
        return false;
    }
    RecID g = mStorage ? mStorage->GoTo(id) : 0;
    if (g == 0) {
        // The storage's walk may have moved; the current record did not.
        mCursorMoved = true;
        return false;
    }
    mCursorMoved = false;
    mRecord->put_RecID(g);
    ReadRecord(fields);
    return true;
}

void Table::SetBlank(std::uint32_t access) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (mRecord) mRecord->SetBlank(access);
}

smart_ptr<BitSet> Table::SelectAllRecords() const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (!mStorage) return nullptr;
    smart_ptr<BitSet> all = mStorage->SelectAllRecords();
    return all ? all : smart_ptr<BitSet>(new BitSet(get_PhysicalRecordCount()));
}

smart_ptr<BitSet> Table::SelectNoneRecords() const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    return smart_ptr<BitSet>(new BitSet(get_PhysicalRecordCount()));
}

smart_ptr<BitSet> Table::InvertSelection_WithExplain(smart_ptr<BitSet> set, Node_Explain* explain) const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    Node_Explain* child = explain ? explain->MakeNewChild() : nullptr;
    if (child) {
        child->put_Target(String("Table"));
        child->put_Detail(mName);
        child->put_StartTime(GetMiliseconds());
    }
    smart_ptr<BitSet> result = mStorage ? mStorage->SelectAllRecords() : nullptr;
    if (result && set) result->Difference(*set);
    if (child) {
        child->put_EndTime(GetMiliseconds());
        child->put_Action(String("InvertSelection"));
        child->put_Rows(result ? result->get_Count() : 0, true);
    }
    return result;
}

smart_ptr<BitSet> Table::AdoptSet(smart_ptr<Set> set) const {
    if (!set) return SelectAllRecords();
    smart_ptr<BitSet> adopted;
    if (set->get_Kind() == ESetKind::kBitSet)
        adopted = smart_ptr<BitSet>(static_cast<BitSet*>(set.get()));
    else if (set->get_Kind() == ESetKind::kArraySet && set->get_Count() <= FileOfBits::kFewItems) {
        // A few records (a change by key) stay sparse: an ordinary set
        // would be cleared the table's size.
        adopted = BitSet::MakeSparse(get_PhysicalRecordCount());
        smart_ptr<SetIterator> it = set->MakeNewIterator();
        for (RecID id = it->First(); id != 0; id = it->Next()) adopted->Include(id);
    } else if (set->get_Kind() == ESetKind::kArraySet)
        adopted = smart_ptr<BitSet>(new BitSet(get_PhysicalRecordCount(), *set));
    else
        return SelectAllRecords();
    // A few records (a change by key) are looked up one by one: the table's
    // whole set of records would cost its size.
    if (mStorage && adopted->get_Count() != 0 && adopted->get_Count() <= FileOfBits::kFewItems) {
        // Most often each is there: the set stands as it is.
        bool all = true;
        adopted->ForEach([&](RecID id) { all = all && mStorage->get_RecordExists(id); });
        if (all) return adopted;
        smart_ptr<BitSet> live(new BitSet(*adopted));
        mStorage->KeepExisting(*live);
        return live->get_Count() == adopted->get_Count() ? adopted : live;
    }
    smart_ptr<BitSet> all = SelectAllRecords();
    // A set made earlier may name records deleted since: those are no
    // records of this table any more.
    if (all && adopted->get_Count() != 0) {
        bool stale = false;
        adopted->ForEach([&](RecID id) { stale = stale || !all->Contains(id); });
        if (stale) {
            smart_ptr<BitSet> live(new BitSet(*adopted));
            live->Intersection(*all);
            return live;
        }
    }
    return adopted;
}

}  // namespace orx
