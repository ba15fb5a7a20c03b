// RAWTOHEX, HEX, FROMBIN, TOBIN and BINARY_LEFT: tables of cases through
// both getters and every cut read, FROMBIN and TOBIN inverse over random
// bytes, RAWTOHEX against SQLite's hex() on ASCII texts, and BINARY_LEFT
// over a BLOB field that it reads no further than asked.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>
#include <random>

#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/table_fixture.h"
#include "fields/i_fld_blob.h"
#include "functions/function_fixture.h"
#include "functions/strings/hex_bits.h"

namespace orx {
namespace {

using namespace test;

// Every node is made and prepared while the list is built, before the first case is checked, so an
// error thrown by Call carries no case name. The shorter reads also cut inside a byte's digits:
// "4142" read with a limit of 3 must give "414". In the tobin rows the two digits left over after
// "01000001" are dropped, and an x counts as 0, so "x1x0x0x1" is 01000001, or "A".
TEST(HexBits, TablesOfCases) {
    RunTextCases({
        {"rawtohex('AB')", Call("rawtohex", Str("AB")), "4142"},
        {"rawtohex('')", Call("rawtohex", Str("")), ""},
        {"rawtohex(NULL)", Call("rawtohex", Null()), nullptr},
        // Only the low byte of a unit shows; a pair is two units.
        {"rawtohex('Ā')", Call("rawtohex", Str("\xC4\x80")), "00"},
        {"rawtohex(pair)", Call("rawtohex", Str("\xF0\x9F\x98\x80")), "3D00"},
        {"hex(255)", Call("hex", Int(255)), "0xFF"},
        {"hex(0)", Call("hex", Int(0)), "0x0"},
        {"hex(-1)", Call("hex", Int(-1)), "0xFFFFFFFFFFFFFFFF"},
        {"hex(INT64_MIN)", Call("hex", Int(std::numeric_limits<long long>::min())), "0x8000000000000000"},
        {"hex('16')", Call("hex", Str("16")), "0x10"},
        {"hex(NULL)", Call("hex", Null()), nullptr},
        {"frombin('A')", Call("frombin", Str("A")), "01000001"},
        {"frombin('')", Call("frombin", Str("")), ""},
        {"frombin(NULL)", Call("frombin", Null()), nullptr},
        {"tobin('01000001')", Call("tobin", Str("01000001")), "A"},
        {"tobin('0100000101')", Call("tobin", Str("0100000101")), "A"},
        {"tobin('0100')", Call("tobin", Str("0100")), ""},
        {"tobin('x1x0x0x1')", Call("tobin", Str("x1x0x0x1")), "A"},
        {"tobin(NULL)", Call("tobin", Null()), nullptr},
        {"binary_left('ABC', 2)", Call("binary_left", Str("ABC"), Int(2)), "4142"},
        {"binary_left('ABC', 100)", Call("binary_left", Str("ABC"), Int(100)), "414243"},
        {"binary_left('ABC', 0)", Call("binary_left", Str("ABC"), Int(0)), ""},
        {"binary_left('ABC', -1)", Call("binary_left", Str("ABC"), Int(-1)), ""},
        {"binary_left('ABC', INT_MIN)", Call("binary_left", Str("ABC"), Int(std::numeric_limits<int>::min())), ""},
        {"binary_left('ABC', INT_MAX)", Call("binary_left", Str("ABC"), Int(std::numeric_limits<int>::max())), "414243"},
        {"binary_left('ABC', NULL)", Call("binary_left", Str("ABC"), Null()), nullptr},
        {"binary_left(NULL, 2)", Call("binary_left", Null(), Int(2)), nullptr},
    });
    // The bytes 0x80..0xFF come back as the units U+0080..U+00FF.
    EXPECT_EQ(StringUnits(*Call("tobin", Str("11111111"))), std::u16string(u"\u00FF"));
    // The maximum length is a bound that may exceed the text: 18 is "0x" and sixteen digits,
    // though hex(1) writes three characters.
    EXPECT_EQ(Call("hex", Int(1))->max_length(0), 18u);
    // Four per unit, though two digits per unit are written: "abc" gives six.
    EXPECT_EQ(Call("rawtohex", Str("abc"))->max_length(0), 12u);
    EXPECT_EQ(Call("frombin", Str("abc"))->max_length(0), 24u);
    // Ten digits hold one whole byte, as 10 / 8 rounds down.
    EXPECT_EQ(Call("tobin", Str("0123456789"))->max_length(0), 1u);
}

TEST(HexBits, FromBinAndToBinAreInverseOnEveryByte) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        // The length may be 0, so the empty text takes the round trip too.
        std::u16string bytes(std::uniform_int_distribution<int>(0, 300)(rng), u'\0');
        // Eight digits hold one byte, so a unit above 0xFF could not come back. Zero units do
        // occur, which is why Str16 passes the length along.
        for (char16_t& b : bytes) b = static_cast<char16_t>(rng() & 0xFF);
        smart_ptr<I_ENode> bits = Call("frombin", Str16(bytes).get());
        std::optional<std::u16string> text = StringUnits(*bits);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->size(), bytes.size() * 8);
        // The first check reads the digits from a constant, the second from the frombin node
        // itself as a nested argument.
        EXPECT_EQ(StringUnits(*Call("tobin", Str16(*text).get())), bytes) << "seed " << seed;
        EXPECT_EQ(StringUnits(*Call("tobin", bits.get())), bytes) << "seed " << seed;
    }
}

// The two agree only while a character is one byte in UTF-8. For U+0100 SQLite would give C480,
// where rawtohex gives 00.
TEST(HexBits, RawToHexAgreesWithSqliteHexOnAscii) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT hex(?1)", -1, &st, nullptr), SQLITE_OK);
    for (unsigned seed = 1; seed <= 10; ++seed) {
        std::mt19937 rng(seed);
        for (int round = 0; round < 50; ++round) {
            std::string s(std::uniform_int_distribution<int>(0, 30)(rng), ' ');
            // Zero is left out because both sides take the text as a zero-terminated string and
            // would stop there.
            for (char& c : s) c = static_cast<char>(std::uniform_int_distribution<int>(1, 127)(rng));
            // SQLite refuses to bind to a statement that has been stepped and not reset.
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, s.c_str(), -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
            // Copied at once, since the column's text is valid only until the statement is next
            // stepped, reset or finalized.
            std::string peer(reinterpret_cast<char const*>(sqlite3_column_text(st, 0)));
            smart_ptr<I_ENode> node = Call("rawtohex", Str(s.c_str()));
            EXPECT_EQ(StringForm(*node), Text(peer)) << "seed " << seed;
            // The smallest buffer that holds the whole text and its terminating zero.
            EXPECT_EQ(BufferForm(*node, static_cast<int>(peer.size()) + 1), Text(peer)) << "seed " << seed;
        }
    }
    // The statement goes first: sqlite3_close fails while one is still open.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// A suite of its own, because GoogleTest does not let TEST and TEST_F share a suite name.
class BinaryLeftOnFields : public ExpressionTableTest {};

TEST_F(BinaryLeftOnFields, ReadsTheFirstBytesOfTheBlobOfEachRecord) {
    I_TableEx* t = NewTable("T");
    t->CreateField(String("b"), kTypeBLOB, kFieldNullable, Props({{"SegmentSize", 32}}));
    I_FieldEx* f = Field(t, "b");
    auto* blob = static_cast<I_FldBlob*>(f->QueryInterface(I_FldBlob::kIID));
    ASSERT_NE(blob, nullptr);
    // None of the ten bytes is zero, as the string built from the literal would end there.
    std::string first = "\x01\x02\xAB\xCD\xEF\x10\x20\x30\x40\x50";
    std::string second(5000, 'z');
    RecID r1 = t->AddRecord();
    blob->WriteData(first.data(), static_cast<std::uint32_t>(first.size()));
    f->WriteValue(r1);
    RecID r2 = t->AddRecord();
    blob->WriteData(second.data(), static_cast<std::uint32_t>(second.size()));
    f->WriteValue(r2);
    Reopen();
    // The table is looked up again after reopening; the field and blob pointers taken before are
    // not used past this point.
    t = Table("T");
    smart_ptr<I_ENode> node = Call("binary_left", NodeOf(t, "b").get(), Int(3));
    ExpectText(*node, "0102AB", Cut::kPrefix, r1);
    ExpectText(*node, "7A7A7A", Cut::kPrefix, r2);
    smart_ptr<I_ENode> all = Call("binary_left", NodeOf(t, "b").get(), Int(100));
    ExpectText(*all, "0102ABCDEF1020304050", Cut::kPrefix, r1);
    EXPECT_EQ(all->max_length(r1), 20u);
    // The bound follows the record's whole blob, two digits for each of 5000 bytes, and not the
    // 100 bytes asked for. The value itself stops at 200 digits.
    EXPECT_EQ(all->max_length(r2), 10000u);
    std::u16string hundred;
    for (int i = 0; i < 100; ++i) hundred += u"7A";
    EXPECT_EQ(StringUnits(*all, -1, r2), hundred);
}

}  // namespace
}  // namespace orx
