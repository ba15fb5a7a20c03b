// String indexes against the model: text keys of 0 to 2,044 characters and
// binary keys of 0 to 2,044 bytes, unique and not, in both byte orders,
// before and after reopening.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>

#include "indexes/index_harness.h"
#include "indexes/kinds/index_string.h"
#include "kernel/text/converter_icu.h"
#include "values/value_raw.h"
#include "zshared/values/value_string.h"

namespace orx {
namespace {

constexpr std::uint32_t kMaxChars = 2044;

// Lengths spread over the whole range, from a key's number.
std::size_t LengthFor(long long k, std::size_t most) { return static_cast<std::size_t>((k * 7919) % (most + 1)); }

// The smallest key is the empty text; the others are ten digits (which
// order them) and a tail of any length up to the field's maximum.
test::KeyCodec TextCodec(long long lo) {
    return {[lo](long long k) -> smart_ptr<I_Value> {
                smart_ptr<I_Value> v = internal::CreateValue_String(0, kMaxChars, nullptr, false);
                if (k == lo) {
                    v->put_String(u"", nullptr);
                    return v;
                }
                char digits[16];
                std::snprintf(digits, sizeof digits, "%010lld", k - lo);
                std::u16string text(digits, digits + 10);
                text.append(LengthFor(k, kMaxChars - 10), u'a' + static_cast<char16_t>(k % 26));
                v->put_String(text.data(), text.data() + text.size());
                return v;
            },
            [lo](I_Value const& v) -> long long {
                String s = v.get_String();
                if (s.length() == 0) return lo;
                return lo + std::stoll(s.toUtf8().substr(0, 10));
            }};
}

// Binary keys: four big-endian bytes (which order them) and a tail; the
// smallest key has no bytes at all.
test::KeyCodec BinaryCodec(long long lo) {
    return {[lo](long long k) -> smart_ptr<I_Value> {
                smart_ptr<I_Value> v = new Value_varbinary(kMaxChars);
                std::string bytes;
                if (k != lo) {
                    auto u = static_cast<std::uint32_t>(k - lo);
                    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(u >> shift));
                    bytes.append(LengthFor(k, kMaxChars - 4), static_cast<char>(0x80 | (k & 0x7F)));
                }
                v->put_String(bytes.data(), bytes.data() + bytes.size());
                return v;
            },
            [lo](I_Value const& v) -> long long {
                if (v.get_ByteLength() == 0) return lo;
                auto const* p = reinterpret_cast<unsigned char const*>(v.begin());
                std::uint32_t u = (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
                return lo + u;
            }};
}

// Text keys whose head is all the index keeps: a unique index takes a
// repeat of them.
std::function<bool(long long)> CutTextKey(long long lo) {
    return [lo](long long k) {
        return k != lo && 10 + LengthFor(k, kMaxChars - 10) >= Value_string::kIndexKeyMaxUnits;
    };
}

test::IndexFactory StringFactory(bool unique) {
    return [unique](smart_ptr<I_Value> key, smart_ptr<I_File> file) {
        return CreateIndex_NotUnique_String(key, nullptr, file, 1, String(u"idx"), nullptr, unique, nullptr);
    };
}

using Param = std::tuple<bool, bool, bool>;  // binary, swapped, unique

class StringIndexModel : public ::testing::TestWithParam<Param> {};

TEST_P(StringIndexModel, RandomOperationsMatchTheModel) {
    auto [binary, swap, unique] = GetParam();
    long long lo = 0, hi = 0;
    test::KeyRange(kTypeULong, lo, hi);
    test::IndexHarness h(StringFactory(unique), kTypeULong, swap, unique, 77 + swap + 2 * unique,
                         binary ? BinaryCodec(lo) : TextCodec(lo));
    if (!binary) h.put_SharedKey(CutTextKey(lo));
    for (int batch = 0; batch < 4; ++batch) {
        h.RandomBatch(binary ? 400 : 1500);
        ASSERT_NO_FATAL_FAILURE(h.Verify()) << "batch " << batch;
    }
    h.Reopen();
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    h.RandomBatch(binary ? 300 : 1000);
    ASSERT_NO_FATAL_FAILURE(h.Verify());
}

INSTANTIATE_TEST_SUITE_P(Kinds, StringIndexModel, ::testing::Combine(::testing::Bool(), ::testing::Bool(), ::testing::Bool()),
                         [](auto const& info) {
                             return std::string(std::get<0>(info.param) ? "Binary" : "Text") +
                                    (std::get<1>(info.param) ? "_Swapped" : "_Native") +
                                    (std::get<2>(info.param) ? "_Unique" : "_NotUnique");
                         });

// An add that meets a key the unique index holds answers that key's record
// and leaves the pages as they were, found in the add's own search; keys of
// every length, cut ones too, over many seeds and a reopen between rounds.
TEST(StringIndexAddUnlessHeld, HeldKeysAnswerTheirRecordAndChangeNothing) {
    long long lo = 0, hi = 0;
    test::KeyRange(kTypeULong, lo, hi);
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        for (bool binary : {false, true}) {
            for (bool unique : {true, false}) {
                SCOPED_TRACE(::testing::Message() << "seed " << seed << (binary ? " binary" : " text")
                                                  << (unique ? " unique" : " not unique"));
                test::IndexHarness h(StringFactory(unique), kTypeULong, seed % 2 == 0, unique, 500 + seed,
                                     binary ? BinaryCodec(lo) : TextCodec(lo));
                h.put_AddsUnlessHeld(true);
                if (!binary) h.put_SharedKey(CutTextKey(lo));
                ASSERT_NO_FATAL_FAILURE(h.RoundsWithReopen(3, binary ? 150 : 400));
            }
        }
    }
}

// Adds searched first, as a unique check searches them, with other changes
// and searches between: the same answers as plain adds, cut keys too.
TEST(StringIndexAddsSearchedFirst, RandomOperationsMatchTheModel) {
    long long lo = 0, hi = 0;
    test::KeyRange(kTypeULong, lo, hi);
    for (std::uint32_t seed = 1; seed <= 6; ++seed)
        for (bool binary : {false, true})
            for (bool unique : {true, false}) {
                SCOPED_TRACE(::testing::Message() << "seed " << seed << (binary ? " binary" : " text")
                                                  << (unique ? " unique" : " not unique"));
                test::IndexHarness h(StringFactory(unique), kTypeULong, seed % 2 == 1, unique, 640 + seed,
                                     binary ? BinaryCodec(lo) : TextCodec(lo));
                h.put_ChecksBeforeAdds(true);
                if (!binary) h.put_SharedKey(CutTextKey(lo));
                ASSERT_NO_FATAL_FAILURE(h.RoundsWithReopen(3, binary ? 200 : 600));
            }
}

// Keys in a code page: one byte a character, so the harness's texts keep
// their distinguishing digits and reopen as they were.
TEST(StringIndexModelConverted, RandomOperationsMatchTheModel) {
    for (bool swap : {false, true}) {
        Converter_ICU latin1("ISO-8859-1");
        long long lo = 0, hi = 0;
        test::KeyRange(kTypeULong, lo, hi);
        test::IndexFactory factory = [&latin1](smart_ptr<I_Value> key, smart_ptr<I_File> file) {
            return CreateIndex_NotUnique_String(key, nullptr, file, 1, String(u"idx"), nullptr, false, &latin1);
        };
        test::IndexHarness h(factory, kTypeULong, swap, false, 31, TextCodec(lo));
        for (int batch = 0; batch < 3; ++batch) {
            h.RandomBatch(1200);
            ASSERT_NO_FATAL_FAILURE(h.Verify()) << "batch " << batch;
        }
        h.Reopen();
        ASSERT_NO_FATAL_FAILURE(h.Verify());
    }
}

}  // namespace
}  // namespace orx
