// I_KeyValue (interface id 0x44D): a key-value store of a database, a table
// or a link as its owner sees it: its identity and its files. It is itself
// a storage, flushed and closed with its owner. The pair operations are on
// I_KeyValueEx (schema/i_key_value_ex.h).
#pragma once

#include <cstdint>

#include "values/array_forms.h"
#include "zshared/streams/i_storage.h"
#include "zshared/strings/string.h"

namespace orx {

// What a store is bound to, as get_Kind answers and the schema stores it.
enum EKeyValueKind : std::uint32_t {
    kKeyValue_Invalid = 0,
    kKeyValue_ForDatabase = 1,
    kKeyValue_ForDatabase_WithKey = 2,
    kKeyValue_ForTables = 3,
    kKeyValue_ForTable = 4,
    kKeyValue_ForLink = 5,
};

// The value type codes of a key's parts, part 1 first.
using KeyStructure = ArrayOfSimples<std::uint32_t>;

// Flags of CreateKeyValue; every other bit is ignored.
enum : std::uint64_t {
    kKeyValueFlag_Compressed = 0x2,
    kKeyValueFlag_Temporary = 0x4,
    kKeyValueFlag_InMemory = 0x8,
};

class GoneMark;

class I_KeyValue : public I_Storage {
public:
    static constexpr unsigned int kIID = 0x44D;

    // The store left its owner for good (dropped, or its table, link or
    // database went): it lets go of its files and database, and every
    // later operation answers the coded error of `why`.
    virtual void OnLeaveOwner(GoneMark const& /*why*/) {}
    // Its table was dropped inside a transaction, keeping its files for the
    // ROLLBACK: every operation answers the coded error of `why` until the
    // ROLLBACK brings the table back (OnOwnerDropUndone, the same mark).
    virtual void OnOwnerDropped(GoneMark const& /*why*/) {}
    virtual void OnOwnerDropUndone(GoneMark const& /*why*/) {}

    // Positive for a persistent store, negative for a temporary one.
    virtual std::int32_t get_ID() const { return 0; }
    virtual String get_Name() const { return String(); }
    virtual EKeyValueKind get_Kind() const { return kKeyValue_ForDatabase; }
    // Temporary stores and stores in memory leave nothing in the schema.
    virtual bool get_IsTemporary() const { return false; }
    virtual void put_Compressed(bool) {}
};

}  // namespace orx
