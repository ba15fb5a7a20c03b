// Not-unique and unique indexes of every integer width against the model,
// in both byte orders, before and after reopening.
#include <gtest/gtest.h>

#include <tuple>

#include "indexes/index_harness.h"
#include "indexes/index_not_unique.h"
#include "indexes/index_unique.h"
#include "zshared/type_names.h"

namespace orx {
namespace {

using Param = std::tuple<std::uint32_t, bool, bool>;  // type, swapped, unique

test::IndexFactory FactoryFor(bool unique) {
    return [unique](smart_ptr<I_Value> key, smart_ptr<I_File> file) {
        return unique ? CreateIndex_Unique(key, file, 1, String(u"idx")) : CreateIndex_NotUnique(key, file, 1, String(u"idx"));
    };
}

class IndexModel : public ::testing::TestWithParam<Param> {};

TEST_P(IndexModel, RandomOperationsMatchTheModel) {
    auto [type, swap, unique] = GetParam();
    test::IndexHarness h(FactoryFor(unique), type, swap, unique, 1234 + type);
    for (int batch = 0; batch < 6; ++batch) {
        h.RandomBatch(1500);
        ASSERT_NO_FATAL_FAILURE(h.Verify()) << "batch " << batch;
    }
    h.Reopen();
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    h.RandomBatch(1000);
    ASSERT_NO_FATAL_FAILURE(h.Verify());
}

INSTANTIATE_TEST_SUITE_P(
    AllWidths, IndexModel,
    ::testing::Combine(::testing::Values(kTypeByte, kTypeShort, kTypeUShort, kTypeLong, kTypeULong, kTypeLLong,
                                         kTypeULLong),
                       ::testing::Bool(), ::testing::Bool()),
    [](auto const& info) {
        return std::string(TypeCode2String(std::get<0>(info.param)).toUtf8()) + (std::get<1>(info.param) ? "_Swapped" : "_Native") +
               (std::get<2>(info.param) ? "_Unique" : "_NotUnique");
    });

}  // namespace
}  // namespace orx
