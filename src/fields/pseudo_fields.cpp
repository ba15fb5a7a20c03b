/*
 * Computes field values from record IDs instead of reading stored cells. MakeValue creates the
 * current buffer and clones it for the previous value; it has to run first, as otherwise the reads
 * have no buffer to fill. The read methods all write through Put. ZOID also keeps a table ID, set
 * in FinishCreate or copied from a cloned source, and joins it with the record ID.
 */
#include "fields/pseudo_fields.h"

#include <cstring>

#include "storage/tables/i_table_storage.h"
#include "tables/i_table_ex.h"
#include "zshared/values/value_factory.h"

namespace orx {
namespace {

bool RecordExists(I_TableEx* table, RecID id) {
    if (!table || id == 0) return false;
    smart_ptr<I_TableStorage> ts = table->get_Storage();
    return ts && ts->get_RecordExists(id);
}

template <class T>
std::uint32_t Put(I_Value* value, T v) {
    // Without a value to fill, the call only reports the size.
    if (!value) return sizeof(T);
    value->put_IsNull(false);
    std::memcpy(value->begin(), &v, sizeof(T));
    return sizeof(T);
}

}  // namespace

void ZRecID::MakeValue(std::uint32_t, std::uint16_t, I_PropertyContainer const*) {
    mpValue = internal::CreateValue(9, 0);
    mpPrevValue = mpValue->Clone(false);
}

std::uint32_t ZRecID::ReadValue(RecID id) { return Put<std::uint32_t>(mpValue.get(), id); }

std::uint32_t ZRecID::ReadValue(RecID id, I_Value* value) const { return Put<std::uint32_t>(value, id); }

smart_ptr<I_Value> ZRecID::LoadOldValue(RecID id) {
    if (RecordExists(get_TableEx(), id)) Put<std::uint32_t>(mpPrevValue.get(), id);
    return mpPrevValue;
}

smart_ptr<BitSet> ZRecID::FindValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection, ESearch) const {
    I_TableEx* table = get_TableEx();
    if (!value || value->get_IsNull() || !table) return nullptr;
    RecID r = value->get_ULong();
    RecID n = table->get_PhysicalRecordCount();
    if (r == 0 || r > n || !RecordExists(table, r)) return nullptr;
    if (selection && !selection->Contains(r)) return nullptr;
    // Has room for n records; r was checked against n above. A search without a hit returns null,
    // not an empty set.
    smart_ptr<BitSet> result(new BitSet(n));
    result->Include(r);
    return result;
}

void ZOID::MakeValue(std::uint32_t, std::uint16_t, I_PropertyContainer const*) {
    mpValue = internal::CreateValue(10, 0);
    mpPrevValue = mpValue->Clone(false);
}

void ZOID::FinishCreate(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                        smart_ptr<I_PropertyContainer> props) {
    Field_Imp::FinishCreate(table, type, flags, props);
    mTableID = table ? table->get_ID() : 0;
}

void ZOID::InitCloned(I_FieldEx* source, I_TableEx* table) {
    Field_Imp::InitCloned(source, table);
    // The clone takes the source's table ID, not that of the table passed in, so both give the
    // same OID for a record.
    if (auto* oid = dynamic_cast<ZOID*>(source)) mTableID = oid->mTableID;
}

// Record 5 of table 3 gives (3 << 32) | 5 = 12884901893.
std::uint32_t ZOID::ReadValue(RecID id) { return Put<std::uint64_t>(mpValue.get(), OID_(id)); }

std::uint32_t ZOID::ReadValue(RecID id, I_Value* value) const { return Put<std::uint64_t>(value, OID_(id)); }

smart_ptr<I_Value> ZOID::LoadOldValue(RecID id) {
    if (RecordExists(get_TableEx(), id)) Put<std::uint64_t>(mpPrevValue.get(), OID_(id));
    return mpPrevValue;
}

}  // namespace orx
