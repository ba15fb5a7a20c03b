#include "indexes/alg_build_index.h"

#include "indexes/index_imp.h"
#include "indexes/map_set.h"
#include "indexes/value_sorter.h"
#include "kernel/exceptions.h"
#include "schema/i_method_sql.h"
#include "storage/index_maker.h"
#include "tables/i_table_ex.h"
#include "zshared/field_types.h"
#include "zshared/mem_ptr.h"

namespace orx {

std::atomic<std::uint64_t> gBuildIndex_NumericMemoryLimit{0};

std::uint64_t BuildIndexNumericMemoryBudget() {
    std::uint64_t limit = gBuildIndex_NumericMemoryLimit.load();
    return limit ? limit : getTotalSystemMemory() / 4;
}

namespace {

// The value object a build reads into: an independent copy of the field's.
smart_ptr<I_Value> WorkValueOf(I_FieldEx* field) {
    smart_ptr<I_Value> value = field->get_Value();
    if (!value) throw xFeatureError(0xA000, "The field has no value to index");
    return value->Clone(true);
}

// A selection may name record ids past the table's last record slot (a set
// made for a larger table): such records have no value and no pair.
smart_ptr<BitSet> WithinTable(I_TableEx* table, smart_ptr<BitSet> records) {
    RecID physical = table->get_PhysicalRecordCount();
    if (!records || physical == 0 || records->get_MaxValue() <= physical) return records;
    if (records->FindNext(physical) == 0) return records;
    smart_ptr<BitSet> clipped(new BitSet(*records));
    clipped->ExcludeRange(physical + 1, records->get_MaxValue());
    return clipped;
}

bool IsEmpty(smart_ptr<BitSet> const& set) { return !set || set->get_IsEmpty(); }

// Integer keys of at most 32 bits have an unsigned image in key order.
bool HasSmallKeys(std::uint32_t type) {
    switch (type) {
        case kTypeByte:
        case kTypeShort:
        case kTypeUShort:
        case kTypeMedium:
        case kTypeUMedium:
        case kTypeLong:
        case kTypeULong:
        case kTypeDate:
        case kTypeTime: return MapSet::HasImage(type);
        default: return false;
    }
}

void FillMapSet(I_FieldEx* field, BitSet const& records, MapSet& set) {
    smart_ptr<I_Value> work = WorkValueOf(field);
    records.ForEach([&](RecID id) {
        field->ReadValue(id, work.get());
        set.Append(MapSet::ImageOf(*work), id);
    });
}

}  // namespace

void Alg_BuildIndex(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records) {
    if (!field || !index) return;
    I_TableEx* table = field->get_TableEx();
    if (!table) return;
    // The file is made anew: whatever it held before is dropped.
    if (index->get_IsOpen()) index->Close();
    index->Create();
    if (table->get_RecordCount() == 0) return;
    if (!records) records = table->SelectAllRecords();
    smart_ptr<I_TableStorage> storage = table->get_Storage();
    auto* join = storage ? static_cast<I_TableStorage_Join*>(storage->QueryInterface(I_TableStorage_Join::kIID))
                         : nullptr;
    if (join)
        Alg_BuildIndex_OnJoin(field, index, records, join);
    else
        Alg_BuildIndex_OnTable(field, index, records);
    index->Flush();
}

void Alg_BuildIndex_OnTable(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records) {
    if (!field || !index || !field->get_TableEx()) return;
    records = WithinTable(field->get_TableEx(), std::move(records));
    RecID nulls = 0;
    if (field->get_Nullable() && !IsEmpty(records)) {
        if (smart_ptr<BitSet> n = field->FindNulls(records, kSearchScan); n && !n->get_IsEmpty()) {
            // Only the NULLs among the selection count.
            smart_ptr<BitSet> rest(new BitSet(*records));
            rest->Difference(*n);
            nulls = records->get_Count() - rest->get_Count();
            records = rest;
        }
    }
    if (!IsEmpty(records)) BuildIndex_Dispatcher(field, index, records);
    if (nulls != 0) index->AddNullRecordsCount(static_cast<std::int32_t>(nulls));
}

void BuildIndex_Dispatcher(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records) {
    std::uint64_t pairBytes = std::uint64_t(records ? records->get_Count() : 0) * sizeof(MapSet::Item);
    // The one-pass load fills only an empty index.
    if (HasSmallKeys(field->get_Type()) && pairBytes < BuildIndexNumericMemoryBudget() &&
        dynamic_cast<Index_Imp*>(index.get()) && index->get_RecordCount() == 0 && index->get_DataPageCount() == 0)
        BuildIndex_Numeric(field, index, records);
    else
        BuildIndex_General(field, index, records);
}

void BuildIndex_Numeric(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records) {
    auto* target = dynamic_cast<Index_Imp*>(index.get());
    if (!target || IsEmpty(records)) return;
    MapSet set(records->get_Count());
    FillMapSet(field, *records, set);
    // By key, equal keys by record id: the order the pages hold.
    set.qsort_std();
    target->LoadMapSet(set);
}

void BuildIndex_General(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records) {
    if (IsEmpty(records)) return;
    smart_ptr<I_Value> work = WorkValueOf(field);
    smart_ptr<I_ValueSorter> sorter = CreateValueSorter(index, 0);
    if (!sorter) {
        records->ForEach([&](RecID id) {
            field->ReadValue(id, work.get());
            index->AddPair(work.get(), id);
        });
        return;
    }
    sorter->Init(records->get_Count());
    RecID passed = 0;
    records->ForEach([&](RecID id) {
        field->ReadValue(id, work.get());
        sorter->Add(work.get(), id);
        ++passed;
    });
    sorter->FinalFlushToIndex();
    // A by-words index got words, not records: the records are counted here.
    if (gIndex_Opt4_Allowed.load() && sorter->get_ByWords())
        index->AddNullRecordsCount(static_cast<std::int32_t>(passed));
}

void Alg_BuildIndex_OnJoin(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records,
                           I_TableStorage_Join* join) {
    if (IsEmpty(records)) return;
    Alg_BuildIndex_OnJoin_Dispatcher(field, std::move(index), std::move(records), join);
}

void Alg_BuildIndex_OnJoin_Dispatcher(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records,
                                      I_TableStorage_Join* join) {
    Alg_BuildIndex_OnJoin_General(field, std::move(index), std::move(records), join);
}

namespace {

// How a field of a join table gets its value for one join row: from the
// record of its column, or by evaluating its expression over the row.
class JoinRowReader {
public:
    JoinRowReader(I_FieldEx* field, I_TableStorage_Join* join)
        : mField(field), mJoin(join), mColumns(join->get_ColumnCount()), mColumn(field->get_JoinColumnIndex()) {
        if (mColumns == 0) throw xFeatureError(0xA000, "A join table without columns cannot be indexed");
        mIds.Allocate(mColumns);
        if (mColumn > mColumns) throw xFeatureError(0xA000, "The join column of the field is not in the join");
        if (mColumn == 0) FindExpression_();
    }

    void Read(RecID row, I_Value* value) {
        mJoin->GoTo(row);
        mJoin->Read(mIds.get());
        if (mColumn != 0) {
            mField->ReadValue(mIds[mColumn - 1], value);
        } else {
            mNode->Set_JoinMixedFields_Values(&mIds);
            mMethod->Evaluate(0, value);
        }
    }

private:
    void FindExpression_() {
        mMethod = mField->get_Method();
        auto* sql = mMethod ? static_cast<I_Method_SQL*>(mMethod->QueryInterface(I_Method_SQL::kIID)) : nullptr;
        mNode = sql ? sql->get_ExpressionNode() : nullptr;
        // Without its expression a calculated join field cannot tell which
        // table's record each of its fields should read.
        if (!mNode) throw xFeatureError(0xA000, "A calculated join field without an SQL expression cannot be indexed");
    }

    I_FieldEx* mField;
    I_TableStorage_Join* mJoin;
    std::uint32_t mColumns;
    std::uint32_t mColumn;
    MemPtr<unsigned int> mIds;
    smart_ptr<I_Method> mMethod;
    I_JoinMixedFieldsNode* mNode = nullptr;
};

}  // namespace

void Alg_BuildIndex_OnJoin_General(I_FieldEx* field, smart_ptr<I_Index> index, smart_ptr<BitSet> records,
                                   I_TableStorage_Join* join) {
    if (!field || !index || !join || IsEmpty(records)) return;
    smart_ptr<I_Value> work = WorkValueOf(field);
    JoinRowReader reader(field, join);
    records->ForEach([&](RecID row) {
        reader.Read(row, work.get());
        index->AddPair(work.get(), row);
    });
}

void Algs_BuildIndex_OnCreateField(I_FieldEx* field, smart_ptr<I_Index> index) {
    if (!field || !index) return;
    I_TableEx* table = field->get_TableEx();
    if (!table || table->get_RecordCount() == 0) return;
    smart_ptr<BitSet> all = table->SelectAllRecords();
    if (IsEmpty(all)) return;
    smart_ptr<I_Value> work = WorkValueOf(field);
    field->ReadValue(all->FindFirst(), work.get());
    all->ForEach([&](RecID id) { index->AddPair(work.get(), id); });
}

void Algs_BuildIndex_OnCreateMethod(I_FieldEx* field, smart_ptr<I_Index> index) {
    if (!field || !index) return;
    I_TableEx* table = field->get_TableEx();
    if (!table || table->get_RecordCount() == 0) return;
    Alg_BuildIndex_OnTable(field, std::move(index), table->SelectAllRecords());
}

namespace {

// Field storages fill their indexes through the storage-level hook; the
// builder takes its place when the library is loaded.
struct IndexBuilderRegistration {
    IndexBuilderRegistration() { put_IndexBuilder(&Alg_BuildIndex); }
} gIndexBuilderRegistration;

}  // namespace

}  // namespace orx
