// The calling thread's client key set for the length of a scope, and the
// one before it put back at the end.
#pragma once

#include <cstdint>

#include "kernel/process/client_context.h"

namespace orx::test {

class ClientKeyScope {
public:
    explicit ClientKeyScope(std::uintptr_t key) : mWas(GetClientContext()->mClientKey) {
        GetClientContext()->mClientKey = key;
    }
    ~ClientKeyScope() { GetClientContext()->mClientKey = mWas; }
    ClientKeyScope(ClientKeyScope const&) = delete;
    ClientKeyScope& operator=(ClientKeyScope const&) = delete;

private:
    std::uintptr_t mWas;
};

}  // namespace orx::test
