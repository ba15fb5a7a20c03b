// DependableFromLink: the side of a primary key or unique constraint that
// the links of the foreign keys referring to it register with. It asks them
// about deletions and key changes of key records, passes those on, and
// keeps the key from being dropped while one refers to it.
#pragma once

#include <vector>

#include "zshared/strings/string.h"
#include "zshared/values/types.h"

namespace orx {

class I_Link;
class I_TableEx;

class DependableFromLink {
public:
    explicit DependableFromLink(I_TableEx* table) : mTable(table) {}
    virtual ~DependableFromLink() = default;

    // A link added twice is listed twice; a removal takes the first entry.
    void AddForeignKey(I_Link* link);
    void RemoveForeignKey(I_Link* link);
    std::size_t get_ForeignKeyCount() const { return mLinks.size(); }
    bool get_HasForeignKey(I_Link const* link) const;

    // xConstraintError 0x23502 (the table's name, the link's name) when a
    // registered link refuses the key change or the deletion of the record
    // (0: the table's current record).
    void Check_OnUpdateForeignKeys(RecID id);
    void Check_OnDeleteForeignKeys(RecID id);
    // The links' update and deletion rules for the records that refer to
    // the record; the first failure stops and passes on.
    void UpdateLinkedRecords(RecID id);
    void DeleteLinkedRecord(RecID id);
    // xConstraintError 0x2350F (the key's name, its table's name and the
    // links' names joined by ", ") while a link refers to the key.
    void Check_OnDrop(String const& name) const;
    // The key left its table: neither the table nor the links are reached.
    void ForgetTableAndLinks() {
        mTable = nullptr;
        mLinks.clear();
    }

private:
    I_TableEx* mTable;  // the key's table, not counted
    std::vector<I_Link*> mLinks;  // the foreign keys' links, not counted
};

}  // namespace orx
