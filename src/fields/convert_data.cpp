/*
 * Rewrites a column cell by cell, choosing one of four routes by whether the source and the
 * destination hold BLOBs. The routes share ForEachSlot, which blanks the destination's record
 * buffer, lets a lambda fill it and writes it to the slot; whatever was pending in that buffer is
 * lost. FillByNull and ConvertRecIDs instead give ApplyFormula a constant value and the set of
 * records to receive it.
 */
#include "fields/convert_data.h"

#include <vector>

#include "fields/formulas.h"
#include "fields/i_fld_blob.h"
#include "storage/fields/i_fld_storage.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx {

namespace {

I_FldBlob* Blob(I_FieldEx const* field) {
    return static_cast<I_FldBlob*>(const_cast<I_FieldEx*>(field)->QueryInterface(I_FldBlob::kIID));
}

// Counts physical slots, not live records, so the loops also pass over slots whose record is gone.
// A field without a table gives 0 and nothing is converted.
RecID SlotsOf(I_FieldEx const* field) {
    I_TableEx* table = field->get_TableEx();
    return table ? table->get_PhysicalRecordCount() : 0;
}

bool SourceHas(I_FieldEx const* src, RecID id) {
    I_TableEx* table = src->get_TableEx();
    return table && table->get_RecordExists(id);
}

// The table an ObjectPtr field points at, or null.
I_TableEx* TargetOf(I_FieldEx const* field);

// Runs `carry` for every slot between blanking dst and writing it.
template <class F>
void ForEachSlot(I_FieldEx* dst, I_FieldEx const* src, F&& carry) {
    // The count is taken once, from the source's table. A carry that returns early still has its
    // slot written, with the blank value SetBlank left; the dirty flag is cleared because the
    // buffer has just been written.
    RecID n = SlotsOf(src);
    for (RecID r = 1; r <= n; ++r) {
        dst->SetBlank(kValueAccessNew);
        carry(r);
        dst->WriteValue(r);
        dst->put_IsDirty(false);
    }
}

}  // namespace

// The type test keeps text out even when the field answers the BLOB interface, so text takes the
// plain value routes.
bool IsBLOB(I_FieldEx const* field) { return field && Blob(field) && field->get_Type() != kTypeText; }

void Convert_Data(I_FieldEx* dst, I_FieldEx const* src) {
    // Every cell is written anew: the index goes, to be built from them on
    // its next use.
    if (smart_ptr<I_FldStorage> storage = dst->get_Storage()) storage->ThrowOutIndexFile();
    bool fromBlob = IsBLOB(src), toBlob = IsBLOB(dst);
    if (!fromBlob && !toBlob)
        Convert_Data_From_Field_To_Field(dst, src);
    else if (!fromBlob)
        Convert_Data_From_Field_To_Blob(dst, src);
    else if (!toBlob)
        Convert_Data_From_Blob_To_Field(dst, src);
    else
        Convert_Data_From_Blob_To_Blob(dst, src);
}

// A conversion converts each value as the value classes do, into a copy
// of dst's value: the record buffer refuses what a host gives it past the
// column, which a conversion's caller judges beforehand.
void Convert_Data_From_Field_To_Field(I_FieldEx* dst, I_FieldEx const* src) {
    // Two scratch values are used: v has the source's type and receives the cell without going
    // through the source's own buffer, w has the destination's type and does the conversion. The
    // last Assign then copies between values of one type.
    smart_ptr<I_Value> v = src->get_Value()->Clone(false);
    smart_ptr<I_Value> w = dst->get_Value()->Clone(false);
    bool toPointer = dst->get_Type() == kTypeObjectPtr;
    ForEachSlot(dst, src, [&](RecID r) {
        src->ReadValue(r, v.get());
        if (toPointer && !v->get_IsNull()) {
            RecID target = v->get_ULong();
            I_TableEx* table = TargetOf(dst);
            if (table && target != 0 && !table->get_RecordExists(target)) v->put_IsNull(true);
        }
        w->Assign(*v);
        dst->get_Value(kValueAccessUpdate)->Assign(*w);
    });
}

void Convert_Data_From_Field_To_Blob(I_FieldEx* dst, I_FieldEx const* src) {
    smart_ptr<I_Value> v = src->get_Value()->Clone(false);
    I_FldBlob* blob = Blob(dst);
    ForEachSlot(dst, src, [&](RecID r) {
        if (!SourceHas(src, r)) return;
        src->ReadValue(r, v.get());
        // The value's raw bytes are stored, without a conversion to text. A NULL source writes
        // nothing, so the cell keeps the blank value.
        if (!v->get_IsNull()) blob->WriteData(v->begin(), v->get_ByteLength());
    });
}

void Convert_Data_From_Blob_To_Field(I_FieldEx* dst, I_FieldEx const* src) {
    auto* source = const_cast<I_FieldEx*>(src);
    I_FldBlob* blob = Blob(src);
    bool toPointer = dst->get_Type() == kTypeObjectPtr;
    smart_ptr<I_Value> w = dst->get_Value()->Clone(false);
    ForEachSlot(dst, src, [&](RecID r) {
        I_Value& cell = *dst->get_Value(kValueAccessUpdate);
        // BLOB bytes are not read as record ids, so a pointer destination becomes NULL in every
        // slot. NULL is set explicitly here, since a bare return would leave the blank value
        // instead.
        if (toPointer || !SourceHas(src, r)) {
            cell.put_IsNull(true);
            return;
        }
        // Loads the record into the source's own buffer, because get_DataSize and ReadData take no
        // record id and work on the current record. This is why the const is cast away.
        source->ReadValue(r);
        if (source->get_IsNull()) {
            cell.put_IsNull(true);
            return;
        }
        std::vector<char> bytes(blob->get_DataSize());
        if (!bytes.empty()) blob->ReadData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        w->put_String(bytes.data(), bytes.data() + bytes.size());
        cell.Assign(*w);
    });
}

void Convert_Data_From_Blob_To_Blob(I_FieldEx* dst, I_FieldEx const* src) {
    auto* source = const_cast<I_FieldEx*>(src);
    I_FldBlob* from = Blob(src);
    I_FldBlob* to = Blob(dst);
    ForEachSlot(dst, src, [&](RecID r) {
        if (!SourceHas(src, r)) return;
        source->ReadValue(r);
        if (source->get_IsNull()) return;
        std::vector<char> bytes(from->get_DataSize());
        if (!bytes.empty()) from->ReadData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        // WriteData is called even for zero bytes, which keeps an empty BLOB apart from a NULL
        // one, for which the lambda returned earlier.
        to->WriteData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    });
}

void FillByNull(I_FieldEx* field) {
    smart_ptr<I_Value> v = field->get_Value()->Clone(false);
    v->put_IsNull(true);
    I_TableEx* table = field->get_TableEx();
    // The formula shares ownership of v, so the value lives as long as either needs it.
    smart_ptr<ReplaceFormula> formula(new ReplaceFormula(smart_ptr<I_Value const>(v.get())));
    ApplyFormula task(field, formula.get(), table ? smart_ptr<Set>(table->SelectAllRecords().get()) : nullptr);
    task.Run();
}

// Walks the key table and, for each live key record, finds the foreign keys equal to its key. With
// keys 10 and 20 in records 1 and 2, foreign keys 20, 10, 20 give pointers 2, 1, 2. A nonzero
// foreign key that matches no key leaves its pointer as it was.
void ConvertRecIDs(I_FieldEx* ptrField, I_FieldEx* keyField, I_FieldEx* foreignKeyField) {
    // Each key record costs one search of the foreign key column, so the index is switched on
    // before the loop.
    foreignKeyField->put_Indexed(true);
    smart_ptr<I_Value> k = keyField->get_Value()->Clone(false);
    smart_ptr<I_Value> p = ptrField->get_Value()->Clone(false);
    I_TableEx* keyTable = keyField->get_TableEx();
    RecID n = keyTable ? keyTable->get_PhysicalRecordCount() : 0;
    // Writes the current content of p into ptrField for the records of the set, so p must be set
    // before each call.
    auto point = [&](smart_ptr<ArraySet> const& set) {
        if (!set || set->get_IsEmpty()) return;
        smart_ptr<ReplaceFormula> formula(new ReplaceFormula(smart_ptr<I_Value const>(p.get())));
        ApplyFormula task(ptrField, formula.get(), smart_ptr<Set>(set.get()));
        task.Run();
    };
    for (RecID r = 1; r <= n; ++r) {
        if (!keyTable->get_RecordExists(r)) continue;
        keyField->ReadValue(r, k.get());
        smart_ptr<ArraySet> s = foreignKeyField->FindValueAsArraySet(smart_ptr<I_Value const>(k.get()), nullptr,
                                                                     0xFFFFFFFF, kSearchUseIndex);
        p->put_ULong(r);
        point(s);
    }
    // The zero pass comes after the loop so that it has the last word: even if a key record has
    // key 0, foreign keys of 0 end as pointer 0.
    smart_ptr<I_Value> zero = internal::CreateValue(kTypeULong, internal::kValueNullable);
    zero->put_ULong(0);
    smart_ptr<ArraySet> zeros =
        foreignKeyField->FindValueAsArraySet(smart_ptr<I_Value const>(zero.get()), nullptr, 0xFFFFFFFF, kSearchUseIndex);
    p->put_ULong(0);
    point(zeros);
    // Uniqueness is carried over only after the pointers are filled, so the values held meanwhile
    // are not subject to it.
    if (foreignKeyField->get_Unique()) ptrField->put_Unique(true);
}

std::uint32_t GetValueType(I_FieldEx* field, RecID) { return field->get_Type(); }

std::uint32_t GetValueSize(I_FieldEx* field, RecID id) {
    // The size belongs to the current record, so the record is loaded first; the field's buffer
    // stays on that record afterwards. For a value that is not a BLOB, NULL counts as 0 bytes.
    field->ReadValue(id);
    if (IsBLOB(field)) return Blob(field)->get_DataSize();
    smart_ptr<I_Value> v = field->get_Value();
    return v->get_IsNull() ? 0 : v->get_ByteLength();
}

namespace {

I_TableEx* TargetOf(I_FieldEx const*) {
    // ObjectPtr fields learn their target with the links; until then no
    // pointer can be checked against one.
    return nullptr;
}

}  // namespace

}  // namespace orx
