/*
 * Keeps properties in the order they were added and finds them by name without regard to case;
 * where names repeat, the first one is taken.
 */
#include "zshared/property_container.h"

namespace orx {

smart_ptr<I_Property> PropertyContainer::get_Property(String const& name) const {
    for (auto const& p : mItems)
        if (p->get_Name().caseCompare(name) == 0) return p;
    return nullptr;
}

smart_ptr<I_Property> PropertyContainer::get_PropertyAt(std::uint32_t index) const {
    // Positions count from 1: with three items, 1 to 3 are valid, while 0 and 4 give null.
    if (index == 0 || index > mItems.size()) return nullptr;
    return mItems[index - 1];
}

void PropertyContainer::Add(smart_ptr<I_Property> property) {
    if (property) mItems.push_back(std::move(property));
}

bool PropertyContainer::Remove(String const& name) {
    for (auto it = mItems.begin(); it != mItems.end(); ++it) {
        if ((*it)->get_Name().caseCompare(name) == 0) {
            mItems.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace orx
