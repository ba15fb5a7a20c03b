// A stand-in for the host server's per-client object.
#pragma once

#include "kernel/process/i_host_client.h"
#include "zshared/strings/string.h"

namespace orx::test {

class FakeClientHandler : public I_ClientHandler {
public:
    std::uint32_t mLanguageID = 1;
    String mLanguage{u"en"};
    EDumpSortOrder mDumpSortOrder = kDumpSortOrder_Creation;
    bool mLazy = false;
    std::uint32_t mClientNumber = 0;
    bool mSlave = false;
    int mKeyChecks = 0;

    std::uint32_t get_LanguageID() const override { return mLanguageID; }
    String get_Language() const override { return mLanguage; }
    void put_Language(String const& name) override { mLanguage = name; }
    EDumpSortOrder get_DumpSortOrder() const override { return mDumpSortOrder; }
    void put_DumpSortOrder(EDumpSortOrder order) override { mDumpSortOrder = order; }
    bool get_LazySQLCompilation() const override { return mLazy; }
    void put_LazySQLCompilation(bool lazy) override { mLazy = lazy; }
    std::uint32_t get_ClientNumber() const override { return mClientNumber; }
    void CheckEncryptionKey(I_Encryptable const*) override { ++mKeyChecks; }
    bool get_IsSlaveMode() const override { return mSlave; }
};

}  // namespace orx::test
