#include "database/schema/schema_file_owners.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "database/database_imp.h"
#include "fields/i_field_ex.h"
#include "links/i_link.h"
#include "schema/i_key_value.h"
#include "storage/db_storage.h"
#include "storage/tables/i_table_storage.h"
#include "storage/volume/i_volume.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

// The owner kinds in bits 32..39 of a file's name (the low 32 bits name the
// owner, bits 48..63 a field of a table for a field's own files).
constexpr std::uint32_t kLinkFile = 4;
constexpr std::uint32_t kDatabaseStoreFile = 18;
constexpr std::uint32_t kTableStoreFile = 19;
constexpr std::uint32_t kLinkStoreFile = 20;

bool IsTableFile(std::uint32_t kind) {
    switch (kind) {
        case kEmbeded_Values: case kEmbeded_Index: case kEmbeded_SortMap: case kEmbeded_Blob:
        case kEmbeded_Nulls: case kEmbeded_VarCharRef: case kEmbeded_CompoundIndex: case kTableStoreFile:
            return true;
        default:
            return false;
    }
}

// Kinds whose bits 48..63 hold the field's ID; 0 and 0xFFFF name the table's own files.
bool IsFieldFile(std::uint32_t kind) {
    return kind == kEmbeded_Values || kind == kEmbeded_Index || kind == kEmbeded_Blob || kind == kEmbeded_Nulls ||
           kind == kEmbeded_VarCharRef;
}

// Sorted vectors, not sets: an open asks this of every field of every
// table, and one allocation a field would cost more than the check.
template <class T>
class SortedKeys {
public:
    void insert(T key) { mKeys.push_back(key); }
    void Seal() {
        std::sort(mKeys.begin(), mKeys.end());
        mKeys.erase(std::unique(mKeys.begin(), mKeys.end()), mKeys.end());
    }
    std::size_t count(T key) const { return std::binary_search(mKeys.begin(), mKeys.end(), key) ? 1 : 0; }
    std::size_t size() const { return mKeys.size(); }
    template <class Fn>
    void ForEach(Fn fn) const {
        for (T const& key : mKeys) fn(key);
    }

private:
    std::vector<T> mKeys;
};

// IDs, as SortedKeys, asked of by a look-up in a table of bits where the
// IDs are dense (table IDs are): the check asks this of every file of
// every volume, tens of thousands of them for a database of many tables.
class IdKeys {
public:
    void insert(std::uint32_t key) { mKeys.insert(key); }
    void Seal() {
        mKeys.Seal();
        mKeys.ForEach([&](std::uint32_t key) { mMax = std::max(mMax, key); });
        if (mMax / 8 > mKeys.size() + 1024) return;
        mBits.assign(std::size_t(mMax) + 1, false);
        mKeys.ForEach([&](std::uint32_t key) { mBits[key] = true; });
    }
    std::size_t count(std::uint32_t key) const {
        if (!mBits.empty()) return key < mBits.size() && mBits[key] ? 1 : 0;
        return mKeys.count(key);
    }

private:
    SortedKeys<std::uint32_t> mKeys;
    std::uint32_t mMax = 0;
    std::vector<bool> mBits;
};

struct Owners {
    IdKeys tables, links, stores;
    // Tables not read yet: every file of theirs counts as owned.
    IdKeys unread;
    // (owner, field) and (owner, store) pairs; indexed fields apart, since
    // a field whose index was dropped must own no index file.
    SortedKeys<std::pair<std::uint32_t, std::uint16_t>> fields, indexedFields, tableStores, linkStores;

    void Seal() {
        for (auto* keys : {&tables, &links, &stores, &unread}) keys->Seal();
        for (auto* keys : {&fields, &indexedFields, &tableStores, &linkStores}) keys->Seal();
    }

    void AddTable(I_TableEx* t) {
        if (!t) return;
        std::uint32_t id = t->get_ID();
        tables.insert(id);
        for (std::uint16_t f = 1, n = t->get_FieldCount(); f <= n; ++f)
            if (I_FieldEx* field = t->get_FieldEx(f)) {
                fields.insert({id, field->get_ID()});
                if (field->get_Indexed()) indexedFields.insert({id, field->get_ID()});
            }
        for (std::uint32_t i = 1, n = t->get_KeyValueCount(); i <= n; ++i)
            if (I_KeyValue* kv = t->get_KeyValue(i)) tableStores.insert({id, static_cast<std::uint16_t>(kv->get_ID())});
    }

    void AddLink(I_Link* l) {
        if (!l) return;
        auto id = static_cast<std::uint32_t>(l->get_ID());
        links.insert(id);
        for (std::uint32_t i = 1, n = l->get_KeyValueCount(); i <= n; ++i)
            if (I_KeyValue* kv = l->get_KeyValue(i)) linkStores.insert({id, static_cast<std::uint16_t>(kv->get_ID())});
    }

    bool Own(std::uint64_t name) const {
        auto owner = static_cast<std::uint32_t>(name);
        auto kind = static_cast<std::uint32_t>(name >> 32) & 0xFF;
        auto field = static_cast<std::uint16_t>(name >> 48);
        // A store of a table or a link keeps its own ID in bits 40..55.
        auto store = static_cast<std::uint16_t>(name >> 40);
        if (IsTableFile(kind) && unread.count(owner)) return true;
        if (kind == kTableStoreFile) return tableStores.count({owner, store}) != 0;
        if (kind == kLinkStoreFile) return linkStores.count({owner, store}) != 0;
        if (IsTableFile(kind)) {
            if (!tables.count(owner)) return false;
            if (kind == kEmbeded_Index && field != 0 && field != 0xFFFF) return indexedFields.count({owner, field}) != 0;
            return !IsFieldFile(kind) || field == 0 || field == 0xFFFF || fields.count({owner, field});
        }
        if (kind == kLinkFile) return links.count(owner) != 0;
        if (kind == kDatabaseStoreFile) return stores.count(owner) != 0;
        // Files of other kinds are the volume's own business.
        return true;
    }
};

char const* SlotName(std::uint32_t slot) {
    switch (slot) {
        case kSlotDescription: return "description";
        case kSlotData: return "data";
        case kSlotBlobs: return "BLOB";
        default: return "index";
    }
}

}  // namespace

std::vector<UnownedFile> FindUnownedFiles(Database_imp const& db) {
    Owners owners;
    for (std::uint32_t i = 1, n = db.get_SysTableCount(); i <= n; ++i) owners.AddTable(db.get_SysTable(i).get());
    for (std::uint32_t i = 1, n = db.get_ListedTableCount(); i <= n; ++i) owners.AddTable(db.get_TableExIfRead(i).get());
    for (std::uint32_t id : db.get_DeferredTableIDs()) {
        owners.tables.insert(id);
        owners.unread.insert(id);
    }
    for (std::uint32_t i = 1, n = db.get_LinkCount(); i <= n; ++i)
        owners.AddLink(db.get_Link(i).get());
    for (std::uint32_t i = 1, n = db.get_KeyValueCount(); i <= n; ++i)
        if (smart_ptr<I_KeyValue> kv = db.get_KeyValue(i)) owners.stores.insert(static_cast<std::uint32_t>(kv->get_ID()));
    owners.Seal();
    std::vector<UnownedFile> unowned;
    for (std::uint32_t slot : {kSlotDescription, kSlotData, kSlotBlobs, kSlotIndexes}) {
        smart_ptr<I_Volume> volume = db.get_DbStorage().get_Volume(slot);
        if (!volume || !volume->get_IsOpen()) continue;
        for (std::uint64_t name : volume->get_EmbeddedFileNames())
            if (!owners.Own(name)) unowned.push_back({slot, name});
    }
    return unowned;
}

String DescribeUnownedFile(UnownedFile const& file) {
    static char const kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (int shift = 60; shift >= 0; shift -= 4) hex += kHex[(file.name >> shift) & 0xF];
    auto kind = static_cast<std::uint32_t>(file.name >> 32) & 0xFF;
    char const* owner = kind == kTableStoreFile || kind == kLinkStoreFile || kind == kDatabaseStoreFile
                            ? "key-value store"
                            : IsTableFile(kind) ? "table" : "link";
    String line("Files table of the ");
    line << SlotName(file.slot) << " volume: file 0x" << hex.c_str() << " belongs to no " << owner
         << " of the schema.";
    return line;
}

}  // namespace orx
