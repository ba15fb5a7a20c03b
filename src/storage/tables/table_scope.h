// TableScope: the tables and aliases in scope of a statement, in the
// order the statement names them, found by the name they go by through an
// index by name hash: a qualified column name of a statement that joins
// thousands of tables looks one up without walking them all. The index is
// kept as entries are added at the end or taken from it, and built again on
// the next search after any other change.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "storage/tables/table_or_alias.h"
#include "values/array_forms.h"
#include "zshared/strings/string.h"

namespace orx {

class TableScope : public ArrayOfSmartPtrs<smart_ptr<TableOrAlias>> {
    using Base = ArrayOfSmartPtrs<smart_ptr<TableOrAlias>>;

public:
    TableScope(std::uint32_t capacity, Ownership ownership) : Base(capacity, ownership) {}

    // Entries are read, never replaced in place: a change goes through the
    // calls below, which keep the index.
    smart_ptr<TableOrAlias> const& get_ItemAt(std::uint32_t index) const { return Base::get_ItemAt(index); }

    void AddItem(smart_ptr<TableOrAlias> item);
    void RemoveItemAt(std::uint32_t index, bool keep);
    void InsertAfterAt(smart_ptr<TableOrAlias> item, std::uint32_t position);
    void SetItemsCount(std::uint32_t count);
    void DisposeItems();

    // The 1-based position of the first entry that goes by `name` (its
    // alias, or its table's name without one), or 0; names compare
    // exactly or ignoring case.
    std::uint32_t FindByName(String const& name, bool caseSensitive) const;

private:
    // The hash of the name an entry goes by, of its lower case, so that one
    // index serves both case rules.
    static std::uint32_t HashOf(String const& name);
    void Forget_() { mIndexed = false; mByHash.clear(); }
    void Index_(std::uint32_t position) const;

    // Positions by name hash, ascending; valid while mIndexed.
    mutable std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> mByHash;
    mutable bool mIndexed = false;
};

}  // namespace orx
