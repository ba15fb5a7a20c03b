/*
 * Finds, adds and removes the key-value stores in a list its owner passes in; no state is kept
 * here. Lookups hand out raw pointers while the list holds the references. A drop is made of
 * separate steps: the kind check, the removal from the list and the notice to the store.
 */
#include "tables/key_value_list.h"

#include <algorithm>

#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/gone_mark.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"

namespace orx {

namespace {

bool Warnings() { return gWarningsMode.get_value() != 0; }

}  // namespace

I_KeyValue* KeyValueAt(KeyValueList const& stores, std::uint32_t position) {
    // With three stores, position 3 reads stores[2], while 0 and 4 fall through to the warning and
    // null.
    if (position >= 1 && position <= stores.size()) return stores[position - 1].get();
    if (Warnings()) LogWarning("Get KeyValue", String("No KeyValue at ") << position);
    return nullptr;
}

I_KeyValue* KeyValueNamed(KeyValueList const& stores, String const& name) {
    // The first match in list order wins if two names differ only by case.
    for (auto const& store : stores)
        if (store->get_Name().caseCompare(name) == 0) return store.get();
    if (Warnings()) LogWarning("Get KeyValue", String("No KeyValue with name ") << name);
    return nullptr;
}

I_KeyValue* KeyValueWithID(KeyValueList const& stores, std::int32_t id) {
    for (auto const& store : stores)
        if (store->get_ID() == id) return store.get();
    if (Warnings()) LogWarning("GetKeyValueByID()", String("No KeyValue with ID ") << id);
    return nullptr;
}

void AddNewKeyValue(KeyValueList& stores, smart_ptr<I_KeyValue> const& store, I_SchemaStorable* parent,
                    I_Schema* schema) {
    // Stands outside the try: if the append itself throws, there is no entry to pop and no file to
    // throw out.
    stores.push_back(store);
    try {
        store->Create();
        auto* storable = static_cast<I_SchemaStorable*>(store->QueryInterface(I_SchemaStorable::kIID));
        // Without a schema, or when the store lacks this interface, the store stays listed and
        // created but is not written to a schema.
        if (storable && schema) {
            storable->put_ParentObject(parent);
            storable->put_Schema(schema);
            storable->WriteToSchema(true, false);
        }
    } catch (...) {
        stores.pop_back();
        try {
            store->ThrowOut();
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
}

void RefuseOtherOwnersKeyValue(EKeyValueKind kind, EKeyValueKind own) {
    // The owner's kind passes before the switch, so one switch serves different owners: a table's
    // kind is refused for a link and accepted for a table.
    if (kind == own) return;
    switch (kind) {
        case kKeyValue_ForDatabase: throw xFeatureError(0xA000, String("Drop KeyValue_ForDatabase"));
        case kKeyValue_ForDatabase_WithKey: throw xFeatureError(0xA000, String("Drop KeyValue_ForDatabase_WithKey"));
        case kKeyValue_ForTables: throw xFeatureError(0xA000, String("Drop KeyValue_ForTables"));
        case kKeyValue_ForTable: throw xFeatureError(0xA000, String("Drop KeyValue_ForTable"));
        case kKeyValue_ForLink: throw xFeatureError(0xA000, String("Drop KeyValue_ForLink"));
        default: break;
    }
}

bool TakeKeyValue(KeyValueList& stores, I_KeyValue const* store) {
    auto at = std::find_if(stores.begin(), stores.end(), [&](auto const& s) { return s.get() == store; });
    if (at == stores.end()) return false;
    // Erasing releases the list's reference, so a caller that still needs the store must hold its
    // own.
    stores.erase(at);
    return true;
}

void LetDroppedKeyValueGo(I_KeyValue& store) {
    GoneMark dropped;
    dropped.Set(xKeyValueError(0x69503, store.get_Name()));
    store.OnLeaveOwner(dropped);
}

}  // namespace orx
