// The binary link kinds: their classes only fix the sides' types (and the
// order) of Binary_Link_Imp, which keeps both sides and every operation.
// The ordered kinds also answer I_Link2_WithOrder.
#pragma once

#include "links/binary_link_imp.h"
#include "links/i_link2_with_order.h"
#include "zshared/system/i_property_container.h"

namespace orx {

// Arguments of every kind's constructor: database, ID, name, left table,
// right table, deletion rule, storage type, temporary, storage kind.
#define ORX_BINARY_LINK_ARGS                                                                               \
    I_DatabaseEx *database, std::int32_t id, String const &name, I_TableEx *left, I_TableEx *right,        \
        EOnDeletion onDelete, EStorageType storageType, bool temporary, ELinkStorageKind storageKind

// Many-to-many: an index on each side.
class Binary_Link_MM : public Binary_Link_Imp {
public:
    Binary_Link_MM(ORX_BINARY_LINK_ARGS, bool ordered = false)
        : Binary_Link_Imp(database, id, name, left, right, kLinkSide_Many, kLinkSide_Many, onDelete, storageType,
                          temporary, storageKind, ordered) {}
};

// Many-to-one: a column of right records on the left side, an index of
// left records on the right side.
class Binary_Link_M1 : public Binary_Link_Imp {
public:
    Binary_Link_M1(ORX_BINARY_LINK_ARGS, bool ordered = false)
        : Binary_Link_Imp(database, id, name, left, right, kLinkSide_Many, kLinkSide_One, onDelete, storageType,
                          temporary, storageKind, ordered) {}
};

// One-to-many: an index of right records on the left side, a column of
// left records on the right side.
class Binary_Link_1M : public Binary_Link_Imp {
public:
    Binary_Link_1M(ORX_BINARY_LINK_ARGS, bool ordered = false)
        : Binary_Link_Imp(database, id, name, left, right, kLinkSide_One, kLinkSide_Many, onDelete, storageType,
                          temporary, storageKind, ordered) {}
};

// One-to-one: a column on each side.
class Binary_Link_11 : public Binary_Link_Imp {
public:
    explicit Binary_Link_11(ORX_BINARY_LINK_ARGS)
        : Binary_Link_Imp(database, id, name, left, right, kLinkSide_One, kLinkSide_One, onDelete, storageType,
                          temporary, storageKind, false) {}
};

// The ordered variants of the three kinds with an index side.
template <class Kind>
class Binary_Link_WithOrder : public I_Link2_WithOrder, public Kind {
public:
    explicit Binary_Link_WithOrder(ORX_BINARY_LINK_ARGS)
        : Kind(database, id, name, left, right, onDelete, storageType, temporary, storageKind, true) {}

    std::uint32_t AddRef() const override { return Kind::AddRef(); }
    std::uint32_t Release() const override { return Kind::Release(); }
    void* QueryInterface(unsigned int iid) const override {
        if (iid == I_Link2_WithOrder::kIID)
            return static_cast<I_Link2_WithOrder*>(const_cast<Binary_Link_WithOrder*>(this));
        return Kind::QueryInterface(iid);
    }
    using Kind::LinkRecords2;
    void LinkRecords2(RecID id, smart_ptr<ArraySet> records) override { Kind::LinkRecordsInOrder(id, records); }
};

using Binary_Link_MM_WithOrder = Binary_Link_WithOrder<Binary_Link_MM>;
using Binary_Link_M1_WithOrder = Binary_Link_WithOrder<Binary_Link_M1>;
using Binary_Link_1M_WithOrder = Binary_Link_WithOrder<Binary_Link_1M>;

#undef ORX_BINARY_LINK_ARGS

// A binary link from "LeftTable", "RightTable" (required, 0x23507),
// "LeftType", "RightType" (1 one, else many), "StorageType" (required),
// "OnDeletion" (3 when missing or outside 1 to 4) and "StorageKind"; the
// checks of its tables apply unless the database reads its schema or the
// link is temporary. Null when a table property holds no table.
smart_ptr<I_Link> CreateLink_Binary(I_DatabaseEx* database, std::int32_t id, String const& name,
                                    smart_ptr<I_PropertyContainer const> properties, bool temporary, bool ordered);

}  // namespace orx
