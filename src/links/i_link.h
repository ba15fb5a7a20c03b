// I_Link: a link between tables. A link is itself a storage, flushed and
// closed with its database; a static link outlives a close of only the
// database's non-static parts.
#pragma once

#include <cstdint>

#include "zshared/i_storage.h"
#include "zshared/smart_ptr.h"
#include "zshared/string.h"
#include "zshared/types.h"

namespace orx {

class I_KeyValue;
class I_TableEx;

class I_Link : public I_Storage {
public:
    static constexpr unsigned int kIID = 0x25B;

    virtual bool get_IsStatic() const = 0;
    virtual void put_IsStatic(bool) {}
    virtual String get_LinkName() const { return String(); }
    virtual void put_LinkName(String const&) {}
    // Positive for a persistent link, negative for a temporary one.
    virtual std::int32_t get_ID() const { return 0; }
    virtual bool get_IsTemporary() const { return get_ID() < 0; }
    // 0 ObjectPtr, 2 binary, 3 on values.
    virtual std::uint32_t get_Kind() const { return 0; }
    virtual std::uint32_t get_BranchCount() const { return 2; }
    // The table of a branch (1 or 2), null when none.
    virtual I_TableEx* get_Table(std::uint32_t /*branch*/) const { return nullptr; }
    // The link's database, through which its I_DatabaseEx is asked for.
    virtual smart_ptr<I_Unknown> get_Database() const { return nullptr; }
    // A system link keeps the system's own records; it takes no stores.
    virtual bool get_IsSystem() const { return false; }
    // Whether the left record is linked to the right one: pair[0] left.
    virtual bool get_IsLinked(RecID const* /*pair*/) const { return false; }

    // The key-value stores bound to the link (only binary links have them).
    virtual std::uint32_t get_KeyValueCount() const { return 0; }
    virtual I_KeyValue* get_KeyValue(std::uint32_t /*position*/) const { return nullptr; }
    virtual I_KeyValue* get_KeyValue(String const& /*name*/) const { return nullptr; }
    virtual void RemoveAllKeyValues() {}
};

}  // namespace orx
