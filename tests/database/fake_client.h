// A host server's per-client object for tests: a client number, the slave
// switch and, when asked, a date-time format of the client's own; and a
// guard that makes the calling thread work for that client.
#pragma once

#include "kernel/process/client_context.h"
#include "zshared/values/dt_format.h"
#include "zshared/strings/string.h"

namespace orx::test {

class FakeClient : public I_ClientHandler {
public:
    std::uint32_t get_LanguageID() const override { return 0; }
    String get_Language() const override { return String(); }
    void put_Language(String const&) override {}
    EDumpSortOrder get_DumpSortOrder() const override { return EDumpSortOrder{}; }
    void put_DumpSortOrder(EDumpSortOrder) override {}
    bool get_LazySQLCompilation() const override { return false; }
    void put_LazySQLCompilation(bool) override {}
    std::uint32_t get_ClientNumber() const override { return number; }
    void CheckEncryptionKey(I_Encryptable const*) override {}
    bool get_IsSlaveMode() const override { return slave; }
    DTFormat* get_DateTimeFormat(I_Database const*) override { return ownFormat ? &format : nullptr; }

    std::uint32_t number = 7;
    DTFormat format;
    bool ownFormat = true;
    bool slave = false;
};

struct StClient {
    explicit StClient(I_ClientHandler* h, std::uintptr_t key = 9) : saved(*GetClientContext()) {
        GetClientContext()->mClientHandler = h;
        GetClientContext()->mClientKey = key;
    }
    ~StClient() { *GetClientContext() = saved; }
    ClientContext saved;
};

}  // namespace orx::test
