// A full page that holds a single key, met by a new, longer key: the new
// key gets a page of its own and is found afterwards, instead of its record
// being filed in the group the split makes of the single key.
#include <gtest/gtest.h>

#include <string>

#include "indexes/kinds/index_string.h"
#include "storage/volume/cache_fixture.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx {
namespace {

TEST(IndexPageSplit, ANewKeyBesideAFullPageOfOneKeyKeepsItsOwnRecords) {
    struct Case {
        std::size_t length;  // units of the new key
        bool below;          // the new key sorts before the full key
    };
    for (Case c : {Case{10, true}, Case{40, true}, Case{100, true}, Case{40, false}}) {
        // Record counts around the one that fills the page exactly.
        for (RecID many = 1005; many < 1022; ++many) {
            SCOPED_TRACE(testing::Message() << "length " << c.length << " below " << c.below << " records " << many);
            Cache cache(2u << 20, 4096, Cache::kMain);
            smart_ptr<test::TestFile> file = new test::TestFile();
            test::Attach(file, cache);
            smart_ptr<I_Value> key = internal::CreateValue_String(kTypeString, 200, nullptr, false);
            smart_ptr<I_Index> index = CreateIndex_NotUnique_String(key->Clone(false), nullptr, smart_ptr<I_File>(file.get()),
                                                                    1, String("s"), nullptr, false, nullptr);
            index->Create();
            key->put_String(String(c.below ? "a" : "z"));
            index->AddPair(key.get(), 1);
            key->put_String(String("m"));
            for (RecID r = 0; r < many; ++r) index->AddPair(key.get(), 10 + r);
            std::u16string text = (c.below ? u"b" : u"n") + std::u16string(c.length, u'x');
            key->put_String(text.data(), text.data() + text.size());
            index->AddPair(key.get(), 5000);

            std::uint32_t count = 0;
            EXPECT_TRUE(index->ValueExists(*key, &count));
            EXPECT_EQ(count, 1u);
            key->put_String(String("m"));
            EXPECT_TRUE(index->ValueExists(*key, &count));
            EXPECT_EQ(count, many);
            EXPECT_EQ(index->get_DistinctValuesCount(), 3u);
            EXPECT_TRUE(index->Diagnose(nullptr, 3));
        }
    }
}

}  // namespace
}  // namespace orx
