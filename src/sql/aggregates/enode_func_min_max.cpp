#include "sql/aggregates/enode_func_min_max.h"

#include "expressions/field_nodes/enode_field.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index_iterator.h"
#include "sql/aggregates/hash_aggregate.h"
#include "storage/fields/i_fld_storage.h"
#include "tables/i_table_ex.h"
#include "tables/derived/table_indirect.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

ENode_Func_MinMax::ENode_Func_MinMax(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind, String argText,
                                     bool max)
    : ENode_Func_Agr(std::move(arg), distinct, kind, std::move(argText)), mMax(max) {
    put_Name(max ? "MAX" : "MIN");
    put_ArgLimits(1, 3);
    put_Descriptions("arg1, arg2 [, arg3]", "");
}

std::uint32_t ENode_Func_MinMax::DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const {
    return ArgumentFieldParameters(flags, maxLength);
}

smart_ptr<I_Index> ENode_Func_MinMax::WholeTableIndex() const {
    if (mJoinStorage || !mSelection || !mOrderKeys.empty() || get_ChildCount() < 1) return nullptr;
    auto* node = dynamic_cast<ENode_Field*>(Arg(1));
    I_FieldEx* field = node ? node->get_Field() : nullptr;
    if (!field || !field->get_Indexed()) return nullptr;
    std::uint32_t const type = field->get_Type();
    if (type == kTypeBLOB || type == kTypePicture) return nullptr;
    I_TableEx* table = field->get_TableEx();
    // The record ids of a result (a join's rows, a selection over another
    // table) are not those of the index its column shares.
    if (!table || table->get_IsTemporary() || dynamic_cast<Table_Indirect*>(table) || table->get_RecordCount() == 0 ||
        mSelection->get_Count() != table->get_RecordCount())
        return nullptr;
    // As many distinct records as the table holds are all its records; a
    // join's rows may name one twice, or none (0).
    RecID previous = 0;
    for (std::uint32_t p = 1; p <= mSelection->get_Count(); ++p) {
        RecID const id = mSelection->get_ItemAt(p);
        if (id <= previous) return nullptr;
        previous = id;
    }
    smart_ptr<I_FldStorage> storage = field->get_Storage();
    smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : nullptr;
    // A hashed index keeps no value order.
    if (!index || index->get_IsHashed()) return nullptr;
    return index;
}

bool ENode_Func_MinMax::get_NumbersMayBeReadAhead(bool& integer) const {
    if (WholeTableIndex()) return false;
    return ENode_Func_Agr::get_NumbersMayBeReadAhead(integer);
}

bool ENode_Func_MinMax::CalculateByIndex() {
    if (GroupIsEmpty() || mGroupFirst != 1 || mGroupLast != (mSelection ? mSelection->get_Count() : 0)) return false;
    smart_ptr<I_Index> index = WholeTableIndex();
    smart_ptr<I_IndexIterator> walk = index ? index->MakeNewIndexIterator() : nullptr;
    I_Value* holder = Holder(1);
    if (!walk || !holder) return false;
    // The field's own record, not the row of a join its node may be bound to.
    I_FieldEx& field = *dynamic_cast<ENode_Field*>(Arg(1))->get_Field();
    auto hasValue = [&](RecID id) {
        field.ReadValue(id, holder);
        return !holder->get_IsNull();
    };
    RecID found = 0;
    if (!mMax) {
        RecID id = walk->FirstPair();
        while (id != 0 && !hasValue(id)) id = walk->NextPair();
        found = id;
    } else {
        RecID id = walk->LastPair();
        while (id != 0 && !hasValue(id)) id = walk->PrevPair();
        found = id;
        // Within a key the pairs stand in record order: the first is the
        // one a scan meets first.
        bool newKey = false;
        for (id = found ? walk->PrevPair(&newKey) : 0; id != 0 && !newKey; id = walk->PrevPair(&newKey)) found = id;
    }
    if (!found) {
        SetResult(nullptr);
        return true;
    }
    field.ReadValue(found, holder);
    SetResult(holder->Clone(true));
    return true;
}

void ENode_Func_MinMax::CalculateValue() {
    if (CalculateByIndex()) return;
    // Numbers are compared as numbers; the result keeps the argument's kind.
    if (ArgumentIsInteger() || ArgumentIsReal()) {
        bool found = false;
        bool const integer = ArgumentIsInteger();
        long long bestInteger = 0;
        double bestReal = 0;
        if (integer)
            ForEachNumber<long long>([&](long long x) {
                if (!found || (mMax ? x > bestInteger : x < bestInteger)) bestInteger = x;
                found = true;
            });
        else
            ForEachNumber<double>([&](double x) {
                if (!found || (mMax ? RealBefore(bestReal, x) : RealBefore(x, bestReal))) bestReal = x;
                found = true;
            });
        if (!found) {
            SetNullResult();
            return;
        }
        smart_ptr<I_Value> value = MakeValueHolder(*Arg(1));
        if (integer)
            value->put_LLong(bestInteger);
        else
            value->put_Double(bestReal);
        value->put_IsNull(false);
        SetResult(value);
        return;
    }
    smart_ptr<I_Value> best;
    // DISTINCT changes neither extreme.
    bool const distinct = mDistinct;
    mDistinct = false;
    ForEachValue(1, false, [&](I_Value const& v) {
        if (!best) {
            best = v.Clone(true);
            return;
        }
        int const order = v.Compare(*best);
        if (mMax ? order > 0 : order < 0) best = v.Clone(true);
    });
    mDistinct = distinct;
    SetResult(best);
}

}  // namespace orx::zsql
