// The rights of a client on a database, as bits of one mask: what GRANT
// and REVOKE give and take, and what the statements that read or change
// data ask the host server for.
#pragma once

#include <cstdint>

namespace orx::zsql {

enum EPrivilege : std::uint32_t {
    kPrivilegeRead = 1,
    kPrivilegeInsert = 2,
    kPrivilegeUpdate = 4,
    kPrivilegeDelete = 8,
    kPrivilegeAlterSchema = 16,
    kPrivilegeAll = 0xFFFFFFFF,
};

}  // namespace orx::zsql
