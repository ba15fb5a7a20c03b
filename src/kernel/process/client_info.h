// The host server's record of one client connection: what SHOW CONNECTIONS
// lists for every client and what the connection's own properties read for
// the calling one. Times are milliseconds since 1970-01-01 00:00 UTC.
#pragma once

#include <cstdint>

#include "zshared/strings/string.h"

namespace orx {

struct ClientInfo {
    std::uint64_t id = 0;
    String login;
    String address;
    std::uint16_t port = 0;
    std::uint64_t lastActivity = 0;
    std::uint64_t loginTime = 0;
    String database;
    std::uint32_t cursorCount = 0;
    bool ssl = false;
    // The SSL details mean something only when `ssl` is set.
    std::int32_t cipherBits = 0;
    bool compression = false;
    String sslVersion;
    String cipher;
    String cipherVersion;
    String clientX509Name;
};

// The calling client's own record.
using ConnectionInfo = ClientInfo;

}  // namespace orx
