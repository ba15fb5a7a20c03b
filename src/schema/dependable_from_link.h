// DependableFromLink: the side of a primary key or unique constraint that
// the links of the foreign keys referring to it register with. It asks them
// about deletions and key changes of key records, passes those on, and
// keeps the key from being dropped while one refers to it.
#pragma once

#include <vector>

#include "zshared/string.h"
#include "zshared/types.h"

namespace orx {

class I_Link;
class I_TableEx;

class DependableFromLink {
public:
    explicit DependableFromLink(I_TableEx* table) : mTable(table) {}
    virtual ~DependableFromLink() = default;

    // `name` is the link's name, which the drop refusal lists.
    void AddForeignKey(I_Link* link, String const& name);
    void RemoveForeignKey(I_Link* link);
    std::size_t get_ForeignKeyCount() const { return mLinks.size(); }

    // The rule questions and reactions are the registered links' own; the
    // link interface does not answer them yet, so a key passes them.
    void Check_OnDeleteForeignKeys(RecID) {}
    void Check_OnUpdateForeignKeys(RecID) {}
    void UpdateLinkedRecords(RecID) {}
    void DeleteLinkedRecord(RecID) {}
    // xConstraintError 0x2350F (the key's name, its table's name and the
    // links' names joined by ", ") while a link refers to the key.
    void Check_OnDrop(String const& name) const;

private:
    struct Entry {
        I_Link* link;
        String name;
    };
    I_TableEx* mTable;  // the key's table, not counted
    std::vector<Entry> mLinks;
};

}  // namespace orx
