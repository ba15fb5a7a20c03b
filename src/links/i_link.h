// I_Link: a link between tables. A link is itself a storage, flushed and
// closed with its database; a static link outlives a close of only the
// database's non-static parts.
#pragma once

#include <cstdint>

#include "zshared/i_storage.h"
#include "zshared/string.h"

namespace orx {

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
    virtual void RemoveAllKeyValues() {}
};

}  // namespace orx
