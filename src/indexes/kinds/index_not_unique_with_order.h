// The not-unique index with order: the not-unique index whose lists keep
// the record ids in an order its caller gives (ordered one-to-many links:
// a parent's record id is the key, its children the list). The file, the
// pages, big groups and searches are the not-unique index's; only the
// order inside a list differs, read back from the list's highest slot down.
//
// Not thread-safe: callers serialise every use of the index.
#pragma once

#include "indexes/kinds/index_not_unique.h"

namespace orx {

class Index_NotUnique_WithOrder_Page;

class Index_NotUnique_WithOrder : public Index_NotUnique {
public:
    Index_NotUnique_WithOrder(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file, std::int32_t id, String name);

    // Replaces the key's whole list by `list`, in its order; none or an
    // empty one removes the key. Record id 0 is refused before any change.
    void SaveParentAndChildList(I_Value const& value, ArraySet const* list) override;
    // A record id is found wherever it stands in its key's list.
    bool DeletePair_on_locked(I_Value const* value, RecID recID) override;

protected:
    smart_ptr<Index_Page_imp> MakeNewDataPage() override;

private:
    Index_NotUnique_WithOrder_Page* mOrderPage = nullptr;
};

smart_ptr<I_Index> CreateIndex_NotUnique_WithOrder(smart_ptr<I_Value> baseValue, smart_ptr<I_File> file,
                                                   std::int32_t id, String name);

}  // namespace orx
