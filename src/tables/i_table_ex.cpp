// The "none" answers of I_TableEx that need the complete types.
#include "tables/i_table_ex.h"

#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "schema/i_key_value.h"
#include "values/sort_order.h"

namespace orx {

// Null is the plain answer of a table class that does not override this, so callers must test the
// result.
smart_ptr<I_FieldEx> I_TableEx::CreateField(String const&, std::uint32_t, std::uint16_t, smart_ptr<I_PropertyContainer>) {
    return nullptr;
}

smart_ptr<ArraySet> I_TableEx::SortTop(smart_ptr<Set> set, smart_ptr<SortOrder> order, std::uint64_t keep) {
    // Orders the whole set, then cuts it: 1000 records with keep 10 leave the first 10. A null
    // from Sort passes through, and kSortAll cuts nothing. A class that overrides only Sort
    // therefore gets a correct SortTop, without the saving of stopping early.
    return KeepFirst(Sort(std::move(set), std::move(order)), keep);
}

smart_ptr<I_KeyValue> I_TableEx::CreateKeyValue(String const&, std::uint64_t) { return nullptr; }

smart_ptr<I_Index> I_TableEx::CreateCompoundIndex(String const&, smart_ptr<ArrayOfPtrs<I_FieldEx*>>, bool) {
    return nullptr;
}

smart_ptr<I_Index> I_TableEx::RestoreCompoundIndex(std::uint32_t, smart_ptr<ArrayOfPtrs<I_FieldEx*>>) { return nullptr; }

smart_ptr<I_Constraint> I_TableEx::CreateConstraint(String const&, EConstraintKind, bool,
                                                    smart_ptr<I_PropertyContainer const>) {
    return nullptr;
}

smart_ptr<I_Constraint> I_TableEx::get_PrimaryKey() const { return nullptr; }

}  // namespace orx
