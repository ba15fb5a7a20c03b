/*
 * Keeps a map from name hash to 1-based positions beside the inherited array of table references.
 * The first search builds the map. Adding at the end and removing the last entry then update it in
 * step, while other changes drop it for the next search to rebuild.
 */
#include "storage/tables/table_scope.h"

#include "values/hash_map.h"

namespace orx {

std::uint32_t TableScope::HashOf(String const& name) {
    // HashMap's hash of a case-insensitive map: names equal ignoring case
    // share it.
    static HashMap const lowered;
    return lowered.GetHashOf(name.c_str(), name.length());
}

void TableScope::Index_(std::uint32_t position) const {
    TableOrAlias const* item = Base::get_ItemAt(position).get();
    // A null entry gets no position in the map, which is why FindByName can use the entries it
    // finds without a null check.
    if (item) mByHash[HashOf(item->get_VisibleName())].push_back(position);
}

void TableScope::AddItem(smart_ptr<TableOrAlias> item) {
    Base::AddItem(std::move(item));
    if (mIndexed) Index_(get_Count());
}

void TableScope::RemoveItemAt(std::uint32_t index, bool keep) {
    if (index == 0 || index > get_Count()) return;
    // The map is corrected before the entry leaves the array, because the entry's name is needed
    // to find its hash.
    if (mIndexed && index == get_Count()) {
        // The last entry: its position is the last of its hash's.
        if (TableOrAlias const* item = Base::get_ItemAt(index).get()) {
            auto found = mByHash.find(HashOf(item->get_VisibleName()));
            if (found != mByHash.end() && !found->second.empty() && found->second.back() == index) {
                found->second.pop_back();
                if (found->second.empty()) mByHash.erase(found);
            } else {
                Forget_();
            }
        }
    } else {
        Forget_();
    }
    Base::RemoveItemAt(index, keep);
}

void TableScope::InsertAfterAt(smart_ptr<TableOrAlias> item, std::uint32_t position) {
    Forget_();
    Base::InsertAfterAt(std::move(item), position);
}

void TableScope::SetItemsCount(std::uint32_t count) {
    Forget_();
    Base::SetItemsCount(count);
}

void TableScope::DisposeItems() {
    Forget_();
    Base::DisposeItems();
}

std::uint32_t TableScope::FindByName(String const& name, bool caseSensitive) const {
    if (name.isEmpty() || get_Count() == 0) return 0;
    if (!mIndexed) {
        mByHash.clear();
        for (std::uint32_t i = 1; i <= get_Count(); ++i) Index_(i);
        mIndexed = true;
    }
    auto found = mByHash.find(HashOf(name));
    if (found == mByHash.end()) return 0;
    // Names that differ only in case, or merely collide, share a list, so the name itself decides.
    // With "T" at 1 and "t" at 3, a case-sensitive search for "t" passes over 1 and answers 3;
    // ignoring case it answers 1.
    for (std::uint32_t position : found->second) {
        String const visible = Base::get_ItemAt(position)->get_VisibleName();
        if (caseSensitive ? visible == name : visible.caseCompare(name) == 0) return position;
    }
    return 0;
}

}  // namespace orx
