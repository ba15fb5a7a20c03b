// The maker of binary links, installed into the link factory as the
// library loads.
#include <type_traits>

#include "database/i_database_ex.h"
#include "database/i_schema_storable.h"
#include "kernel/errors/exceptions.h"
#include "links/binary_links.h"
#include "links/link_factory.h"
#include "links/serialised_link.h"
#include "storage/tables/i_table_storage.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

// The caller picks the default: an absent property yields `missing`, while a present one comes
// back as stored, with no range check here.
long long NumberOf(I_PropertyContainer const& properties, char const* name, long long missing) {
    smart_ptr<I_Property> p = properties.get_Property(String(name));
    return p ? p->get_LongValue() : missing;
}

// A property without an object gives null, which CreateLink_Binary answers with a null link, not
// an error.
I_TableEx* TableOf(I_Property const& property) {
    smart_ptr<I_Unknown> object = property.get_Object();
    return object ? static_cast<I_TableEx*>(object->QueryInterface(I_TableEx::kIID)) : nullptr;
}

// Looks at the low 16 bits alone: 1 and 0x10001 both give One, while 0, 2 and an absent property
// (read as 0) give Many.
std::uint16_t SideType(long long value) { return (value & 0xFFFF) == 1 ? kLinkSide_One : kLinkSide_Many; }

// A table without storage counts as the default kind, so it cannot be linked to a system table
// either.
std::uint32_t KindOf(I_TableEx const* table) {
    smart_ptr<I_TableStorage> storage = table->get_Storage();
    return storage ? static_cast<std::uint32_t>(storage->get_TableKind()) : kTableKind_Default;
}

// Without a database, or with one that offers no I_SchemaStorable, the answer is yes as well, and
// the table checks in CreateLink_Binary are skipped.
bool ReadingSchema(I_DatabaseEx* database) {
    auto* storable =
        database ? static_cast<I_SchemaStorable*>(database->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
    return !storable || storable->get_DbOpening();
}

// Kind 5 asks for the ordered form. It is the same value that WriteLinkProperties stores for an
// ordered link.
smart_ptr<I_Link> MakeBinaryLink(I_DatabaseEx* database, std::int32_t id, String const& name, std::uint32_t kind,
                                 smart_ptr<I_PropertyContainer const> properties, bool, bool temporary) {
    return CreateLink_Binary(database, id, name, std::move(properties), temporary, kind == 5);
}

// The constructor of a namespace-scope object sets the pointer, so static initialisers of other
// units cannot count on it being set yet.
struct BinaryLinkMaker {
    BinaryLinkMaker() { pCreateLinkFactory = &MakeBinaryLink; }
} gBinaryLinkMaker;

}  // namespace

smart_ptr<I_Link> CreateLink_Binary(I_DatabaseEx* database, std::int32_t id, String const& name,
                                    smart_ptr<I_PropertyContainer const> properties, bool temporary, bool ordered) {
    if (!properties) throw xConstraintError(0x23507, "LeftTable and(or) RightTable");
    long long rule = NumberOf(*properties, "OnDeletion", 3);
    // A rule outside 1 to 4 falls back to 3 and does not fail: 0 and 9 both become 3.
    auto onDelete = static_cast<EOnDeletion>(rule >= 1 && rule <= 4 ? rule : 3);
    auto storageKind = static_cast<ELinkStorageKind>(NumberOf(*properties, "StorageKind", 0));
    smart_ptr<I_Property> leftProperty = properties->get_Property(String("LeftTable"));
    smart_ptr<I_Property> rightProperty = properties->get_Property(String("RightTable"));
    if (!leftProperty || !rightProperty) throw xConstraintError(0x23507, "LeftTable and(or) RightTable");
    std::uint16_t leftType = SideType(NumberOf(*properties, "LeftType", 0));
    std::uint16_t rightType = SideType(NumberOf(*properties, "RightType", 0));
    smart_ptr<I_Property> storage = properties->get_Property(String("StorageType"));
    // Unlike the numbers above, the storage type has no default, so its absence is an error.
    if (!storage) throw xConstraintError(0x23507, "StorageType");
    auto storageType = static_cast<EStorageType>(storage->get_LongValue());
    I_TableEx* left = TableOf(*leftProperty);
    I_TableEx* right = TableOf(*rightProperty);
    // A missing property has thrown above; a property that is there but leads to no table ends
    // here with null, so callers must test the result.
    if (!left || !right) return nullptr;
    // Stored links are taken as they are while the schema is being read, and temporary links may
    // join tables of any kind.
    if (!ReadingSchema(database) && !temporary) {
        if (left->get_IsTemporary() || right->get_IsTemporary()) throw xLinkError(0x81536, name);
        std::uint32_t k1 = KindOf(left), k2 = KindOf(right);
        // A system table may not be linked to a default one, and a link that touches a system
        // table may not ask for user storage.
        if (k1 == kTableKind_System || k2 == kTableKind_System) {
            if (k1 == kTableKind_Default || k2 == kTableKind_Default) throw xLinkError(0x81536, name);
            if (storageKind == kLinkStorage_User) throw xLinkError(0x81538, name, String("PERMANENT"));
        }
    }
    // There is no ordered one-to-one class below, so the request is refused, not quietly built
    // without its order.
    if (leftType == kLinkSide_One && rightType == kLinkSide_One && ordered) throw xLinkError(0x81540, name);
    // Every link takes its turn in each operation (links/serialised_link.h).
    auto make = [&](auto kind) -> Binary_Link_Imp* {
        using Kind = typename decltype(kind)::type;
        return new SerialisedLink<Kind>(database, id, name, left, right, onDelete, storageType, temporary,
                                        storageKind);
    };
    // Side types choose the class: left One with right Many gives 1M, the reverse gives M1. The
    // new object is held by a bare pointer until the return wraps it.
    Binary_Link_Imp* link;
    if (leftType == kLinkSide_One && rightType == kLinkSide_One)
        link = make(std::type_identity<Binary_Link_11>());
    else if (leftType == kLinkSide_One)
        link = ordered ? make(std::type_identity<Binary_Link_1M_WithOrder>())
                       : make(std::type_identity<Binary_Link_1M>());
    else if (rightType == kLinkSide_One)
        link = ordered ? make(std::type_identity<Binary_Link_M1_WithOrder>())
                       : make(std::type_identity<Binary_Link_M1>());
    else
        link = ordered ? make(std::type_identity<Binary_Link_MM_WithOrder>())
                       : make(std::type_identity<Binary_Link_MM>());
    return smart_ptr<I_Link>(static_cast<I_Link*>(link));
}

}  // namespace orx
