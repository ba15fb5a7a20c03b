// Binary streams over memory: what each put writes, that each get reads it
// back, and how reads past the end and bad seeks are reported.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "zshared/streams/memory_stream.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {
namespace {

// Each value is stored in its own width, with no tag or padding between them, so the gets below
// must follow the puts in the same order and with the same types.
TEST(MemoryStream, RoundTripsEveryScalarType) {
    smart_ptr<Memory_Stream> s(new Memory_Stream);
    I_OStream& out = *s;
    out.put(true);
    out.put(static_cast<unsigned char>(0xFE));
    out.put('x');
    out.put(static_cast<short>(-12345));
    out.put(static_cast<unsigned short>(65000));
    out.put(std::numeric_limits<int>::min());
    out.put(4000000000u);
    out.put(static_cast<unsigned long>(0x123456789ABCDEF0ul));
    out.put(1.5f);
    out.put(-2.25e300);
    out.put(std::numeric_limits<long long>::min());
    out.put(std::numeric_limits<unsigned long long>::max());
    // The widths add up to 51 bytes. The unsigned long counts as 8 of them, so the sum holds only
    // where that type is 64 bits wide.
    EXPECT_EQ(s->get_ByteSize(), 1u + 1 + 1 + 2 + 2 + 4 + 4 + 8 + 4 + 8 + 8 + 8);

    // After the puts the position stands at the end of the data, so the stream has to be rewound
    // before anything can be read back.
    ASSERT_EQ(s->Seek(0, kSeekFromStart), 0u);
    I_IStream& in = *s;
    bool b = false;
    unsigned char uc = 0;
    char c = 0;
    short sh = 0;
    unsigned short ush = 0;
    int i = 0;
    unsigned int ui = 0;
    unsigned long ul = 0;
    float f = 0;
    double d = 0;
    long long ll = 0;
    unsigned long long ull = 0;
    in.get(b);
    in.get(uc);
    in.get(c);
    in.get(sh);
    in.get(ush);
    in.get(i);
    in.get(ui);
    in.get(ul);
    in.get(f);
    in.get(d);
    in.get(ll);
    in.get(ull);
    EXPECT_TRUE(b);
    EXPECT_EQ(uc, 0xFE);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(sh, -12345);
    EXPECT_EQ(ush, 65000);
    EXPECT_EQ(i, std::numeric_limits<int>::min());
    EXPECT_EQ(ui, 4000000000u);
    EXPECT_EQ(ul, 0x123456789ABCDEF0ul);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, -2.25e300);
    EXPECT_EQ(ll, std::numeric_limits<long long>::min());
    EXPECT_EQ(ull, std::numeric_limits<unsigned long long>::max());
    // All 51 bytes have been taken, yet the end is not reported: the flag comes from a read that
    // falls short, not from reaching the last byte.
    EXPECT_FALSE(in.get_Eof());
    EXPECT_TRUE(in.CanRead());
}

TEST(MemoryStream, NumbersAreWrittenInMachineByteOrder) {
    smart_ptr<Memory_Stream> s(new Memory_Stream);
    // The literal is an int, so this selects the four-byte put. The value 1 has a single non-zero
    // byte, whose place shows the byte order.
    s->put(1);
    ASSERT_EQ(s->get_Bytes().size(), 4u);
    std::vector<std::uint8_t> expected = std::endian::native == std::endian::little
                                             ? std::vector<std::uint8_t>{1, 0, 0, 0}
                                             : std::vector<std::uint8_t>{0, 0, 0, 1};
    EXPECT_EQ(s->get_Bytes(), expected);
}

TEST(MemoryStream, TextsTravelAsBareCodeUnits) {
    smart_ptr<Memory_Stream> s(new Memory_Stream);
    s->put(u"h\u00e9llo", -1);   // up to the zero: 5 units
    s->put(u"abc", 2);           // just "ab"
    s->put("xyz", -1);
    s->put("pq", 1);
    // A null text writes nothing, whatever length comes with it: the count of 3 on the next line
    // adds no bytes to the sum either.
    s->put(static_cast<char const*>(nullptr), -1);
    s->put(static_cast<char16_t const*>(nullptr), 3);
    // UTF-16 units take two bytes each and no terminator or length is stored: 10 + 4 + 3 + 1 = 18
    // bytes.
    EXPECT_EQ(s->get_ByteSize(), 5u * 2 + 2 * 2 + 3 + 1);

    s->Seek(0, kSeekFromStart);
    char16_t units[8] = {};
    // Since the two UTF-16 texts lie end to end, one read of 7 units (14 bytes) spans both and
    // leaves the 4 single-byte characters for the raw get.
    s->get(units, 7);
    EXPECT_EQ(std::u16string(units, 7), u"h\u00e9lloab");
    std::uint8_t rest[4] = {};
    EXPECT_EQ(s->get(rest, 4), 4u);
    EXPECT_EQ(std::memcmp(rest, "xyzp", 4), 0);
}

TEST(MemoryStream, ShortReadSetsEndOfInputAndZeroesTheNumber) {
    std::uint8_t two[] = {0x11, 0x22};
    // Two bytes cannot fill a four-byte int. The get still consumes them and counts them in
    // get_LastCount, but the number becomes 0 instead of keeping its old 77 or a half-filled
    // value.
    smart_ptr<Memory_Stream> s(new Memory_Stream(two, sizeof two));
    int v = 77;
    s->get(v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(s->get_LastCount(), 2u);
    EXPECT_EQ(s->get_LastError(), kStreamErrorEndOfInput);
    EXPECT_TRUE(s->get_Eof());
    EXPECT_FALSE(s->CanRead());
    // Both the error code and the end flag stick until they are cleared here; the part below needs
    // a clean state to show that its own read sets the flag again.
    s->Reset();
    EXPECT_EQ(s->get_LastError(), 0u);
    EXPECT_FALSE(s->get_Eof());

    s->Seek(1, kSeekFromStart);
    char16_t text[3] = {u'a', u'b', u'c'};
    s->get(text, 3);  // one byte left: nothing whole, the buffer is cleared
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(text[2], 0);
    EXPECT_TRUE(s->get_Eof());
}

TEST(MemoryStream, RawGetAnswersTheCountItRead) {
    std::uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    smart_ptr<Memory_Stream> s(new Memory_Stream(bytes, sizeof bytes));
    s->Seek(2, kSeekFromStart);
    std::uint8_t buf[10] = {};
    // From position 2 only 4 of the 6 bytes remain, so the answer is 4 although 10 were asked for,
    // and the position stops at 6.
    EXPECT_EQ(s->get(buf, 10), 4u);
    EXPECT_EQ(s->Tell(), 6u);
    EXPECT_EQ(buf[0], 3);
    EXPECT_EQ(buf[3], 6);
}

TEST(MemoryStream, SeekModes) {
    std::vector<std::uint8_t> hundred(100, 0);
    struct Case {
        std::uint64_t start;
        std::uint64_t offset;
        ESeekMode mode;
        std::uint64_t answer;
        std::uint64_t after;
    };
    // Each row gives the start, the offset, the mode, the answer of Seek and the position
    // afterwards. An offset from the end counts backwards, so 10 gives 100 - 10 = 90 and 101 would
    // fall before the first byte. Where the answer is kSeekFailed, the position stays at 4.
    Case const cases[] = {
        {4, 10, kSeekFromStart, 10, 10},
        {4, 10, kSeekForward, 14, 14},
        {4, 3, kSeekBackward, 1, 1},
        {4, 10, kSeekBackward, kSeekFailed, 4},
        {4, 10, kSeekFromEnd, 90, 90},
        {4, 101, kSeekFromEnd, kSeekFailed, 4},
        {4, 101, kSeekFromStart, kSeekFailed, 4},  // past the end of memory
        {4, 0, static_cast<ESeekMode>(4), kSeekFailed, 4},
    };
    for (Case const& c : cases) {
        // A new stream for each row keeps the position or error state of one seek from reaching
        // the next.
        smart_ptr<Memory_Stream> s(new Memory_Stream(hundred.data(), hundred.size()));
        ASSERT_EQ(s->Seek(c.start, kSeekFromStart), c.start);
        EXPECT_EQ(s->Seek(c.offset, c.mode), c.answer) << c.offset << " mode " << c.mode;
        EXPECT_EQ(s->Tell(), c.after);
    }
}

TEST(MemoryStream, WritesOverwriteAtThePosition) {
    smart_ptr<Memory_Stream> s(new Memory_Stream);
    s->put("abcdef", -1);
    // Writing inside the existing data replaces bytes and does not insert: "XY" takes the place of
    // "cd" and the size stays 6.
    s->Seek(2, kSeekFromStart);
    s->put("XY", -1);
    EXPECT_EQ(s->get_ByteSize(), 6u);
    EXPECT_EQ(std::memcmp(s->get_Data(), "abXYef", 6), 0);
    // One back from the end of 6 bytes is position 5, so "123" replaces the "f" and then grows the
    // data by two bytes, to 8.
    s->Seek(1, kSeekFromEnd);
    s->put("123", -1);
    EXPECT_EQ(s->get_ByteSize(), 8u);
    EXPECT_EQ(std::memcmp(s->get_Data(), "abXYe123", 8), 0);
}

TEST(MemoryStream, CopiesTheRestOfAnotherStream) {
    std::vector<std::uint8_t> big(10000);
    // The low byte of i * 7 runs through all 256 values before it repeats, so a copy that began a
    // few bytes off would not match.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    smart_ptr<Memory_Stream> source(new Memory_Stream(big.data(), big.size()));
    source->Seek(100, kSeekFromStart);
    smart_ptr<Memory_Stream> target(new Memory_Stream);
    // The cast selects the put that takes a stream. It copies from the source's current position,
    // not from its start: 10000 - 100 = 9900 bytes.
    target->put(static_cast<I_IStream&>(*source));
    ASSERT_EQ(target->get_ByteSize(), 9900u);
    EXPECT_TRUE(std::equal(big.begin() + 100, big.end(), target->get_Bytes().begin()));
    // Draining the source to its last byte must not leave it marked as having failed a read.
    EXPECT_FALSE(source->get_Eof());
}

TEST(MemoryStream, IndentationWritesTabsAndNeverGoesBelowZero) {
    smart_ptr<Memory_Stream> s(new Memory_Stream);
    // The depth is already zero here. If this call took it to -1, the two IndentRight calls below
    // would reach only 1 and the tab count would be wrong.
    s->IndentLeft();
    s->WriteIndent();
    EXPECT_EQ(s->get_ByteSize(), 0u);
    s->IndentRight();
    s->IndentRight();
    s->WriteIndent();
    // The first WriteIndent at depth 2 wrote two tabs; back at depth 1 the next one adds a third.
    s->IndentLeft();
    s->WriteIndent();
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(s->get_Data()), 3), "\t\t\t");
}

TEST(MemoryStream, AnswersItsInterfacesWithoutAddingReferences) {
    smart_ptr<Memory_Stream> s(new Memory_Stream);
    // The answer is an untyped pointer, so it must already be the address of the requested
    // interface inside the object. Only then may it be cast straight back to that interface, as is
    // done for viaOut below.
    void* out = s->QueryInterface(IID_I_OStream);
    void* in = s->QueryInterface(IID_I_IStream);
    EXPECT_EQ(out, static_cast<I_OStream*>(s.get()));
    EXPECT_EQ(in, static_cast<I_IStream*>(s.get()));
    EXPECT_NE(s->QueryInterface(1), nullptr);
    EXPECT_EQ(s->QueryInterface(9999), nullptr);
    smart_ptr<I_OStream> viaOut(static_cast<I_OStream*>(out));
    // s and viaOut hold one reference each and this call adds the third. A reference taken by any
    // QueryInterface above would make the number higher. The Release that follows pairs with this
    // AddRef, leaving the rest to the two smart pointers.
    EXPECT_EQ(viaOut->AddRef(), 3u);
    viaOut->Release();
}

}  // namespace
}  // namespace orx
