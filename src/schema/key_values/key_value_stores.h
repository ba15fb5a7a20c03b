// The key-value store classes by owner, and their factories:
//   KeyValue_OnIndex    kind 1  the database's, one VarChar key part
//   KeyValue_WithKey    kind 2  the database's, the key structure given
//   KeyValue_ForTables  kind 3  the database's, (ULong, ULong, VarChar)
//   KeyValue_ForTable   kind 4  one table's: (RecID, VarChar); a key names
//                               a record of the table
//   KeyValue_ForLink    kind 5  one binary link's: (RecID, RecID, VarChar);
//                               a key names a linked pair
// The stores of tables and links take only the mask of one record or one
// pair. Each class adds the reference count, the plug-in part of the host
// and its interface table.
#pragma once

#include <cstdint>

#include "kernel/objects/database_serial.h"
#include "schema/key_values/i_key_value_for_link.h"
#include "schema/key_values/i_key_value_for_table.h"
#include "schema/key_values/key_value_with_key_imp.h"
#include "zshared/system/foreign_plugin.h"

namespace orx {

class I_Link;
class I_TableEx;

class KeyValue_OnIndex : public KeyValue_OnIndex_imp, public ForeignPlugin_imp {
    ORX_IMPLEMENT_REFCOUNT_IN_TURN
public:
    KeyValue_OnIndex(smart_ptr<I_DatabaseEx> const& database, std::int32_t id, String name, bool inMemory)
        : KeyValue_OnIndex_imp(database, id, std::move(name), inMemory) {}
    void* QueryInterface(unsigned int iid) const override;
};

class KeyValue_WithKey : public KeyValue_WithKey_imp, public ForeignPlugin_imp {
    ORX_IMPLEMENT_REFCOUNT_IN_TURN
public:
    KeyValue_WithKey(smart_ptr<I_DatabaseEx> const& database, std::int32_t id, String name, bool inMemory)
        : KeyValue_WithKey_imp(database, id, std::move(name), inMemory) {}
    void* QueryInterface(unsigned int iid) const override;
};

class KeyValue_ForTables : public KeyValue_WithKey {
public:
    using KeyValue_WithKey::KeyValue_WithKey;
    EKeyValueKind get_Kind() const override { return kKeyValue_ForTables; }
    void InitWithKey(smart_ptr<KeyStructure> structure) override;
    void MakeDefaultKeyStructure() override;
};

// What the stores of a table and of a link share: the owner, not held (it
// owns the store), and the owner kind's interface beside the store's own.
template <class OwnerInterface, class Owner>
class KeyValue_OfOwner : public OwnerInterface, public KeyValue_WithKey_imp, public ForeignPlugin_imp {
    ORX_IMPLEMENT_REFCOUNT_IN_TURN
public:
    void* QueryInterface(unsigned int iid) const override;

protected:
    KeyValue_OfOwner(Owner* owner, smart_ptr<I_DatabaseEx> const& database, std::int32_t id, String name,
                     bool inMemory)
        : KeyValue_WithKey_imp(database, id, std::move(name), inMemory), mOwner(owner) {}

    Owner* mOwner;
};

class KeyValue_ForTable : public KeyValue_OfOwner<I_KeyValue_ForTable, I_TableEx> {
public:
    KeyValue_ForTable(I_TableEx* table, std::int32_t id, String name, bool inMemory);

    I_TableEx* get_Table() const override { return mOwner; }
    EKeyValueKind get_Kind() const override { return kKeyValue_ForTable; }
    void InitWithKey(smart_ptr<KeyStructure> structure) override;
    void MakeDefaultKeyStructure() override;
    // A key must name a record of the table (xTableError 0x70504).
    bool CheckKeyStructure(smart_ptr<I_ValueCompound> const& key) override;
    // Only (RecID, empty text) with a RecID other than 0.
    void CheckKeyPattern(smart_ptr<I_ValueCompound> const& mask) override;

protected:
    std::uint32_t OwnerObjectID() const override;
    Encryptable_Imp const* CipherOwner_() const override;
};

class KeyValue_ForLink : public KeyValue_OfOwner<I_KeyValue_ForLink, I_Link> {
public:
    KeyValue_ForLink(I_Link* link, std::int32_t id, String name, bool inMemory);

    I_Link* get_Link() const override { return mOwner; }
    EKeyValueKind get_Kind() const override { return kKeyValue_ForLink; }
    void InitWithKey(smart_ptr<KeyStructure> structure) override;
    void MakeDefaultKeyStructure() override;
    // A key must name a linked pair (xLinkError 0x81517).
    bool CheckKeyStructure(smart_ptr<I_ValueCompound> const& key) override;
    // Only (left, right, empty text) with both RecIDs other than 0.
    void CheckKeyPattern(smart_ptr<I_ValueCompound> const& mask) override;

protected:
    std::uint32_t OwnerObjectID() const override;
};

// ---- factories ----
// The database's new store: a KeyValue_OnIndex without a key structure,
// else a KeyValue_WithKey with it.
smart_ptr<I_KeyValueEx> CreateKeyValue_ForDatabase(smart_ptr<I_DatabaseEx> const& database, std::int32_t id,
                                                   String const& name, smart_ptr<KeyStructure> structure,
                                                   bool inMemory);
// The store of a schema item by its kind: 0 xKeyValueError 0x69000, 4 and 5
// xFeatureError 0xA000, above 5 null.
smart_ptr<I_KeyValueEx> CreateKeyValue_ForDatabase2(smart_ptr<I_DatabaseEx> const& database, std::int32_t id,
                                                    String const& name, EKeyValueKind kind);
// A table's or a link's store with its default key structure; a refused one
// is not kept.
smart_ptr<I_KeyValueEx> CreateKeyValue_ForTable(I_TableEx* table, std::int32_t id, String const& name, bool inMemory);
smart_ptr<I_KeyValueEx> CreateKeyValue_ForLink(I_Link* link, std::int32_t id, String const& name, bool inMemory);

}  // namespace orx
