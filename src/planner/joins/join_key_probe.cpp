#include "planner/joins/join_key_probe.h"

#include <algorithm>

#include "fields/i_field_ex.h"
#include "links/link_on_values.h"
#include "planner/joins/join_explain_step.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"

namespace orx {

namespace {

bool IsNumberField(I_FieldEx const* field) {
    std::uint32_t const type = field->get_Type();
    return type == kTypeBoolean || IsIntegerFieldType(type) || IsRealFieldType(type);
}

bool IsNaN(ExactNumber const& n) { return n.kind == ExactNumber::kReal && n.get_Real() != n.get_Real(); }

}  // namespace

JoinKeyProbe::JoinKeyProbe(I_FieldEx* from, I_FieldEx* to)
    : mFrom(from), mFromValue(from->get_Value()->Clone(false)), mToValue(to->get_Value()->Clone(false)) {}

bool JoinKeyProbe::Less(Entry const& a, Entry const& b) {
    if (a.key.kind != b.key.kind) return a.key.kind < b.key.kind;
    if (a.key.bits != b.key.bits) return a.key.bits < b.key.bits;
    return a.id < b.id;
}

std::unique_ptr<JoinKeyProbe> JoinKeyProbe::Make(I_Link* link, I_TableEx const* from, I_TableEx const* to,
                                                 Set const& searched) {
    auto* values = dynamic_cast<Link_On_Values*>(link);
    if (!values || !from || !to || from == to) return nullptr;
    I_FieldEx* key = values->get_KeyField();
    I_FieldEx* ptr = values->get_PTRField();
    if (!key || !ptr) return nullptr;
    I_TableEx const* keyTable = values->get_Table(1);
    I_TableEx const* ptrTable = values->get_Table(2);
    I_FieldEx* fromField = nullptr;
    I_FieldEx* toField = nullptr;
    if (from == keyTable && to == ptrTable) {
        fromField = key;
        toField = ptr;
    } else if (from == ptrTable && to == keyTable) {
        fromField = ptr;
        toField = key;
    } else {
        return nullptr;
    }
    // An indexed field is searched through its index already.
    if (toField->get_Indexed() || !IsNumberField(fromField) || !IsNumberField(toField)) return nullptr;
    std::unique_ptr<JoinKeyProbe> probe(new JoinKeyProbe(fromField, toField));
    probe->mFromTable = from;
    probe->mEntries.reserve(searched.get_Count());
    I_Value* held = probe->mToValue.get();
    ForEachInSet(searched, [&](RecID r) {
        if (toField->ReadValue(r, held) == 0 || held->get_IsNull()) return;
        ExactNumber n{};
        if (!ExactNumber::Of(*held, n) || IsNaN(n)) return;
        probe->mEntries.push_back({n, r});
    });
    std::sort(probe->mEntries.begin(), probe->mEntries.end(), &Less);
    return probe;
}

bool JoinKeyProbe::Find(RecID driving, RecID const*& first, RecID const*& last) {
    // Record 0 is the missing side of an earlier outer row; a deleted record
    // matches nothing.
    if (driving == 0 || !mFromTable->get_RecordExists(driving)) return false;
    if (mFrom->ReadValue(driving, mFromValue.get()) == 0 || mFromValue->get_IsNull()) return false;
    // The key as the searched field holds it, as the link's search converts it.
    if (!AssignsExactly(*mToValue, *mFromValue)) return false;
    ExactNumber n{};
    if (!ExactNumber::Of(*mToValue, n) || IsNaN(n)) return false;
    auto const lo = std::lower_bound(mEntries.begin(), mEntries.end(), Entry{n, 0}, &Less);
    auto hi = lo;
    while (hi != mEntries.end() && hi->key.kind == n.kind && hi->key.bits == n.bits) ++hi;
    if (lo == hi) return false;
    // The ids of one key stand together in ascending order.
    mFound.clear();
    for (auto it = lo; it != hi; ++it) mFound.push_back(it->id);
    first = mFound.data();
    last = first + mFound.size();
    return true;
}

}  // namespace orx
