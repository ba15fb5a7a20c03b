#include "schema/dependable_from_link.h"

#include <algorithm>

#include "kernel/exceptions.h"
#include "tables/i_table_ex.h"

namespace orx {

void DependableFromLink::AddForeignKey(I_Link* link, String const& name) {
    if (!link) return;
    for (Entry const& e : mLinks)
        if (e.link == link) return;
    mLinks.push_back(Entry{link, name});
}

void DependableFromLink::RemoveForeignKey(I_Link* link) {
    mLinks.erase(std::remove_if(mLinks.begin(), mLinks.end(), [link](Entry const& e) { return e.link == link; }),
                 mLinks.end());
}

void DependableFromLink::Check_OnDrop(String const& name) const {
    if (mLinks.empty()) return;
    String links;
    for (std::size_t i = 0; i < mLinks.size(); ++i) {
        if (i) links << ", ";
        links << mLinks[i].name;
    }
    throw xConstraintError(0x2350F, name, mTable ? mTable->get_Name() : String(), links);
}

}  // namespace orx
