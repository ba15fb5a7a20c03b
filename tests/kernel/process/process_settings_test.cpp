// Per-client settings go to the server's object when there is one.
#include <gtest/gtest.h>

#include "kernel/process/fake_client_handler.h"
#include "kernel/process/client_context.h"
#include "kernel/process/process_settings.h"
#include "zshared/system/kernel_mode.h"

namespace orx {
namespace {

// Checks where per-client settings are read and written: in the process-wide variables while the
// thread's client context has no handler, and in the handler once one is attached. TearDown frees
// the context, which holds the address of mClient, before that member is destroyed, and resets two
// globals the tests may change.
class ClientContextSettings : public ::testing::Test {
protected:
    void TearDown() override {
        FreeCurrentClientContext();
        gDumpSortOrder = kDumpSortOrder_Creation;
        gLazySQLCompilation = false;
    }
    test::FakeClientHandler mClient;
};

TEST_F(ClientContextSettings, WithoutServerTheProcessWideValuesAreUsed) {
    // These first checks read start values, so they hold only if earlier tests in the process put
    // back what they changed.
    EXPECT_TRUE(gOnChangeTypeZeroedObjectPtr.load());
    EXPECT_FALSE(gKernelInServerMode.load());
    EXPECT_EQ(pYieldFunction, nullptr);
    EXPECT_STREQ(gTypeEnumDefaultLocaleName, "en");
    EXPECT_EQ(GetLanguageSetting(), String(u"en"));
    SetLazySQLCompilationSetting(true);
    EXPECT_TRUE(gLazySQLCompilation.load());
    EXPECT_TRUE(GetLazySQLCompilationSetting());
    SetDumpSortOrderSetting(kDumpSortOrder_Name);
    EXPECT_EQ(gDumpSortOrder, kDumpSortOrder_Name);
    EXPECT_EQ(GetDumpSortOrder(), kDumpSortOrder_Name);
}

TEST_F(ClientContextSettings, WithServerTheClientsValuesAreUsed) {
    // From here on the getters and setters on this thread go to mClient.
    GetClientContext()->mClientHandler = &mClient;
    mClient.mLanguage = String(u"de");
    EXPECT_EQ(GetLanguageSetting(), String(u"de"));
    SetLanguageSetting(String(u"fr"));
    EXPECT_EQ(mClient.mLanguage, String(u"fr"));

    SetLazySQLCompilationSetting(true);
    EXPECT_TRUE(mClient.mLazy);
    // The global keeps its value, so one client's choice does not reach the others.
    EXPECT_FALSE(gLazySQLCompilation.load());
    EXPECT_TRUE(GetLazySQLCompilationSetting());

    SetDumpSortOrderSetting(kDumpSortOrder_Name);
    EXPECT_EQ(mClient.mDumpSortOrder, kDumpSortOrder_Name);
    EXPECT_EQ(gDumpSortOrder, kDumpSortOrder_Creation);
    EXPECT_EQ(GetDumpSortOrder(), kDumpSortOrder_Name);
}

}  // namespace
}  // namespace orx
