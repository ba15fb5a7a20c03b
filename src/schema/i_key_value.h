// I_KeyValue: a key-value store of a database, a table or a link. It is
// itself a storage, flushed and closed with its owner.
#pragma once

#include <cstdint>

#include "zshared/i_storage.h"
#include "zshared/string.h"

namespace orx {

// What a store is bound to.
enum EKeyValueKind : std::uint32_t {
    kKeyValue_ForDatabase = 1,
    kKeyValue_ForDatabase_WithKey = 2,
    kKeyValue_ForTables = 3,
    kKeyValue_ForTable = 4,
    kKeyValue_ForLink = 5,
};

class I_KeyValue : public I_Storage {
public:
    virtual std::int32_t get_ID() const { return 0; }
    virtual String get_Name() const { return String(); }
    virtual EKeyValueKind get_Kind() const { return kKeyValue_ForDatabase; }
    virtual bool get_IsTemporary() const { return false; }
    virtual void put_Compressed(bool) {}
};

}  // namespace orx
