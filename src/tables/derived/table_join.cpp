/*
 * Turns work on join rows into work on the records behind them. put_Storage comes first: until a
 * join storage is set, mJoin is null and there is nothing to update, lock or check. Lock and
 * unlock calls run in two steps: CollectRows reads the rows' ids into one set per column, then
 * LockColumns or UnlockColumns hands each set to the table that ColumnTable finds. Reading a row
 * moves the join storage away from the record buffer, so the code that does it sets mCursorMoved.
 * The private helpers take no serial themselves and rely on their callers to hold it.
 */
#include "tables/derived/table_join.h"

#include "indexes/sorting/record_sorter.h"
#include "kernel/errors/exceptions.h"
#include "storage/tables/table_or_alias.h"
#include "values/sort_order.h"

namespace orx {

Table_Join::Table_Join(I_DatabaseEx* db, String const& name, std::int32_t id, std::uint32_t structure)
    : Table(db, name, id, kTable_TemporaryResult, kStorage_RAM, structure) {}

Table_Join::~Table_Join() { mJoin = nullptr; }

// A storage that does not answer the join interface leaves mJoin null, just as a null storage
// does.
void Table_Join::put_Storage(smart_ptr<I_TableStorage> storage) {
    mJoin = storage ? smart_ptr<I_TableStorage_Join>(static_cast<I_TableStorage_Join*>(
                          storage->QueryInterface(I_TableStorage_Join::kIID)))
                    : nullptr;
    // The move may leave the argument empty, so the join interface has to be queried before this
    // call.
    Table::put_Storage(std::move(storage));
    // The cast gives null for a missing buffer or one of another kind, and then nothing is passed
    // on.
    if (auto* record = dynamic_cast<Record_Join*>(mRecord.get())) record->put_JoinStorage(mJoin);
}

RecID Table_Join::get_PhysicalRecordCount() const {
    StDatabaseSerial serial(mSerial);
    return mStorage ? mStorage->get_PhysicalRecordCount() : 0;
}

// Null when there is no join storage or the column has no original table, so callers test the
// result before use.
I_TableEx* Table_Join::ColumnTable(std::uint32_t column) const {
    TableOrAlias* original = mJoin ? mJoin->get_OriginalTable(column) : nullptr;
    return original ? original->get_Table() : nullptr;
}

void Table_Join::UpdateRecord(RecID) {
    StDatabaseSerial serial(mSerial);
    if (!mJoin) return;
    std::vector<RecID>* dirty = mJoin->GetDirtyTablesRecID();
    if (!dirty) return;
    std::uint32_t n = mJoin->get_ColumnCount();
    // Entry i - 1 of the list belongs to column i. With a list of 0 and 7, column 1 is left alone
    // and the table of column 2 writes its record 7.
    for (std::uint32_t i = 1; i <= n && i <= dirty->size(); ++i) {
        RecID id = (*dirty)[i - 1];
        if (id == 0) continue;
        if (I_TableEx* table = ColumnTable(i)) table->UpdateRecord(id);
    }
}

void Table_Join::DeleteAllRecords(smart_ptr<Set>) {
    throw xFeatureError(0xA000, String("Delete record using join-table"));
}

void Table_Join::DeleteAllRecords() { DeleteAllRecords(nullptr); }

void Table_Join::Truncate() { throw xFeatureError(0xA000, String("Truncate for join-table")); }

smart_ptr<ArraySet> Table_Join::Sort(smart_ptr<Set>, smart_ptr<SortOrder> order) {
    StDatabaseSerial serial(mSerial);
    smart_ptr<I_TableSorter> sorter = CreateSorter_OnJoin(smart_ptr<I_TableEx>(this), std::move(order), false);
    sorter->Sort();
    return sorter->MakeResult();
}

// The whole join is sorted before the cut, so a small keep saves no sorting.
smart_ptr<ArraySet> Table_Join::SortTop(smart_ptr<Set> set, smart_ptr<SortOrder> order, std::uint64_t keep) {
    return KeepFirst(Sort(std::move(set), std::move(order)), keep);
}

// ---- locks ----------------------------------------------------------------------------

bool Table_Join::CollectRows(smart_ptr<Set> const& set, RecID single, std::vector<smart_ptr<BitSet>>& columns) {
    if (!mJoin) return false;
    std::uint32_t n = mJoin->get_ColumnCount();
    // An entry stays null until its column gives a record. Rows (3,7), (3,0) and (4,7) end as
    // {3,4} for column 1 and {7} for column 2, so a record shared by several rows is passed on
    // once.
    columns.assign(n, nullptr);
    std::vector<RecID> ids(n, 0);
    bool any = false;
    auto take = [&](RecID row) {
        // A row that is gone is skipped without an error and does not count towards the result.
        if (row == 0 || !mJoin->get_RecordExists(row) || mJoin->GoTo(row) == 0) return;
        any = true;
        mJoin->Read(ids.data());
        for (std::uint32_t c = 0; c < n; ++c) {
            if (ids[c] == 0) continue;
            if (!columns[c]) {
                I_TableEx* table = ColumnTable(c + 1);
                columns[c] = table ? table->SelectNoneRecords() : nullptr;
                if (!columns[c]) continue;
            }
            columns[c]->Include(ids[c]);
        }
    };
    // A nonzero single row takes precedence over the set. With neither given, every row of the
    // join is taken.
    if (single) {
        take(single);
    } else {
        smart_ptr<Set> rows = set ? set : smart_ptr<Set>(mJoin->SelectAllRecords().get());
        if (rows) {
            smart_ptr<SetIterator> it = rows->MakeNewIterator();
            for (RecID r = it->First(); r != 0; r = it->Next()) take(r);
        }
    }
    // The join storage stood on the rows; the record buffer did not move.
    mCursorMoved = true;
    return any;
}

LockResult Table_Join::LockColumns(std::vector<smart_ptr<BitSet>> const& columns, std::uint8_t kind,
                                   std::uint16_t owner) {
    // Each joined table's records at once, each table noting the words it
    // changed; a refusal puts back exactly those, from the last table back,
    // so no row keeps a part of its lock and no lock held before is lost.
    std::vector<std::pair<I_TableEx*, LockJournal>> done;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (!columns[c] || columns[c]->get_IsEmpty()) continue;
        I_TableEx* table = ColumnTable(static_cast<std::uint32_t>(c + 1));
        if (!table) continue;
        LockJournal journal;
        LockResult failure = table->LockSet_Journal(smart_ptr<Set>(columns[c].get()), kind, owner, journal);
        if (failure) {
            // The refusing table is not in the done list yet, so its own partial changes are
            // undone first. If the third table refuses, the order is third, second, first; a table
            // standing behind two columns thus loses its later changes before its earlier ones.
            table->UndoLocks(journal, owner, true);
            for (auto it = done.rbegin(); it != done.rend(); ++it) it->first->UndoLocks(it->second, owner, true);
            return failure;
        }
        done.emplace_back(table, std::move(journal));
    }
    return nullptr;
}

bool Table_Join::UnlockColumns(std::vector<smart_ptr<BitSet>> const& columns, std::uint16_t owner) {
    bool result = false;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (!columns[c] || columns[c]->get_IsEmpty()) continue;
        if (I_TableEx* table = ColumnTable(static_cast<std::uint32_t>(c + 1)))
            result = table->UnlockSet(smart_ptr<Set>(columns[c].get()), owner, false);
    }
    return result;
}

// The first joined table alone answers for the row; 0 also covers a missing row or a missing first
// side.
std::uint8_t Table_Join::get_LockType(RecID row) {
    StDatabaseSerial serial(mSerial);
    mCursorMoved = true;
    if (!mJoin || row == 0 || mJoin->GoTo(row) == 0) return 0;
    std::vector<RecID> ids(mJoin->get_ColumnCount(), 0);
    if (ids.empty()) return 0;
    mJoin->Read(ids.data());
    I_TableEx* first = ColumnTable(1);
    return first && ids[0] ? first->get_LockType(ids[0]) : 0;
}

LockResult Table_Join::LockRecord(RecID row, std::uint8_t kind, std::uint16_t owner) {
    StDatabaseSerial serial(mSerial);
    std::vector<smart_ptr<BitSet>> columns;
    // Row 0 must stop here: CollectRows reads a zero row as "use the set", and with a null set
    // that would lock the whole join.
    if (row == 0 || !CollectRows(nullptr, row, columns)) return nullptr;
    return LockColumns(columns, kind, owner);
}

bool Table_Join::UnlockRecord(RecID row, std::uint16_t owner) {
    StDatabaseSerial serial(mSerial);
    std::vector<smart_ptr<BitSet>> columns;
    // The same guard as in LockRecord, since row 0 would otherwise unlock the records of every
    // row.
    if (row == 0 || !CollectRows(nullptr, row, columns)) return false;
    return UnlockColumns(columns, owner);
}

LockResult Table_Join::LockSet(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner, bool) {
    StDatabaseSerial serial(mSerial);
    std::vector<smart_ptr<BitSet>> columns;
    // When no row of the selection exists, the answer is a failure on this table with record 0,
    // not a null result as in LockRecord.
    if (!CollectRows(set, 0, columns)) return MakeLockFailure(this, 0);
    return LockColumns(columns, kind, owner);
}

bool Table_Join::UnlockSet(smart_ptr<Set> set, std::uint16_t owner, bool) {
    StDatabaseSerial serial(mSerial);
    std::vector<smart_ptr<BitSet>> columns;
    if (!CollectRows(set, 0, columns)) return false;
    return UnlockColumns(columns, owner);
}

void Table_Join::CheckRecordExistsEx(RecID row) const {
    StDatabaseSerial serial(mSerial);
    // Set before the checks, so the move is noted even when one of them throws.
    mCursorMoved = true;
    if (!mJoin || row == 0 || !mJoin->get_RecordExists(row) || mJoin->GoTo(row) == 0)
        throw xTableError(0x70504, String() << row, mName);
    std::vector<RecID> ids(mJoin->get_ColumnCount(), 0);
    if (!ids.empty()) mJoin->Read(ids.data());
    for (std::size_t c = 0; c < ids.size(); ++c)
        if (ids[c] != 0)
            if (I_TableEx* table = ColumnTable(static_cast<std::uint32_t>(c + 1))) table->CheckRecordExistsEx(ids[c]);
}

}  // namespace orx
