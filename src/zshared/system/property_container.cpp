/*
 * Keeps properties and their names in two parallel vectors, so that look-ups compare stored names
 * without calling the items. Add and Remove must change both at the same index.
 */
#include "zshared/system/property_container.h"

namespace orx {

smart_ptr<I_Property> PropertyContainer::get_Property(String const& name) const {
    // Add accepts duplicate names; the earliest added is found, and removing it uncovers the next.
    for (std::size_t i = 0; i < mNames.size(); ++i)
        if (mNames[i].caseCompare(name) == 0) return mItems[i];
    return nullptr;
}

smart_ptr<I_Property> PropertyContainer::get_PropertyAt(std::uint32_t index) const {
    if (index == 0 || index > mItems.size()) return nullptr;
    return mItems[index - 1];
}

void PropertyContainer::Add(smart_ptr<I_Property> property) {
    if (!property) return;
    // The name must be read before the pointer is moved away below.
    mNames.push_back(property->get_Name());
    mItems.push_back(std::move(property));
}

bool PropertyContainer::Remove(String const& name) {
    for (std::size_t i = 0; i < mNames.size(); ++i) {
        if (mNames[i].caseCompare(name) == 0) {
            mItems.erase(mItems.begin() + static_cast<std::ptrdiff_t>(i));
            mNames.erase(mNames.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

}  // namespace orx
