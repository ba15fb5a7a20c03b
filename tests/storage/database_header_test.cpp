// The database header record: bit-exact layout in both byte orders, and
// refusal of damaged records.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "kernel/errors/exceptions.h"
#include "storage/database_header.h"
#include "zshared/streams/file_ram.h"

namespace orx {
namespace {

// The swap flag that stores numbers big-endian (or little-endian) on this
// machine.
bool SwapFor(bool bigEndian) { return bigEndian != (std::endian::native == std::endian::big); }

// The value is put together byte by byte, independent of the machine's own order and of the swap
// code under test. The bytes 02 80 read as big-endian and 80 02 read as little-endian both give
// 640.
std::uint16_t U16At(DatabaseHeaderBytes const& b, int at, bool bigEndian) {
    return bigEndian ? static_cast<std::uint16_t>(b[at] << 8 | b[at + 1])
                     : static_cast<std::uint16_t>(b[at + 1] << 8 | b[at]);
}

// The parameter is true for big-endian records and false for little-endian ones.
class DatabaseHeaderOrder : public ::testing::TestWithParam<bool> {};

// The record is 80 bytes: a 4-byte signature, six 16-bit numbers at bytes 4 to 15, and 64 bytes
// for the encryption string.
TEST_P(DatabaseHeaderOrder, NewHeaderHasTheDefaultsFieldByField) {
    bool big = GetParam();
    DatabaseHeader h;
    // A new header counts as changed, so its first Write really stores it.
    EXPECT_TRUE(h.get_IsChanged());
    DatabaseHeaderBytes b = h.Encode(SwapFor(big));
    EXPECT_EQ(std::memcmp(b.data(), "ZEPH", 4), 0);
    EXPECT_EQ(U16At(b, 4, big), 32);
    EXPECT_EQ(U16At(b, 6, big), 640);
    EXPECT_EQ(U16At(b, 8, big), 1);
    EXPECT_EQ(U16At(b, 10, big), 4);
    EXPECT_EQ(U16At(b, 12, big), 0);
    EXPECT_EQ(U16At(b, 14, big), 0);
    for (int i = 16; i < 80; ++i) EXPECT_EQ(b[i], 0) << i;
}

// The values set here differ from the defaults, so a field that is dropped on the way cannot pass
// unnoticed.
TEST_P(DatabaseHeaderOrder, RoundTripKeepsEveryField) {
    bool swap = SwapFor(GetParam());
    DatabaseHeader h;
    h.put_Bits(64);
    h.put_FormatVersion(0x1234);
    h.put_SchemaVersion(7);
    h.put_Mode(2);
    h.put_IsStructureEncrypted(1);
    unsigned char key[] = "secret-bytes";
    // The length 12 leaves out the literal's closing zero. The string is stored as plain bytes
    // from byte 16 on and is the same in both byte orders.
    h.put_EncryptionString(key, 12);
    DatabaseHeaderBytes b = h.Encode(swap);
    EXPECT_EQ(std::memcmp(b.data() + 16, "secret-bytes", 12), 0);

    DatabaseHeader r;
    r.Decode(b, swap, u"file");
    EXPECT_FALSE(r.get_IsChanged());
    EXPECT_EQ(r.get_Bits(), 64);
    EXPECT_EQ(r.get_FormatVersion(), 0x1234);
    EXPECT_EQ(r.get_SchemaVersion(), 7);
    EXPECT_EQ(r.get_Mode(), 2);
    EXPECT_EQ(r.get_IsStructureEncrypted(), 1);
    EXPECT_EQ(r.get_EncryptionStringLength(), 12);
    EXPECT_EQ(std::memcmp(r.get_EncryptionString(), "secret-bytes", 12), 0);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DatabaseHeaderOrder, ::testing::Values(false, true),
                         [](auto const& info) { return info.param ? "BigEndian" : "LittleEndian"; });

// The length keeps the 5 bytes passed in, but copying ends at the zero, so index 3 holds 0 and not
// 'c'. A length of 100 is cut to 64, the room in the record.
TEST(DatabaseHeader, EncryptionStringStopsAtZeroAndAtSixtyFour) {
    DatabaseHeader h;
    unsigned char withZero[] = {'a', 'b', 0, 'c', 'd'};
    h.put_EncryptionString(withZero, 5);
    EXPECT_EQ(h.get_EncryptionStringLength(), 5);
    EXPECT_EQ(h.get_EncryptionString()[1], 'b');
    EXPECT_EQ(h.get_EncryptionString()[3], 0);

    unsigned char longer[100];
    std::memset(longer, 'x', sizeof longer);
    h.put_EncryptionString(longer, 100);
    EXPECT_EQ(h.get_EncryptionStringLength(), 64);
    EXPECT_EQ(h.get_EncryptionString()[63], 'x');
}

// The flag alone does not survive a round trip: with an encryption string of length 0 it reads
// back as 0.
TEST(DatabaseHeader, NoEncryptionBytesMeansNotEncrypted) {
    DatabaseHeader h;
    h.put_IsStructureEncrypted(1);
    DatabaseHeader r;
    r.Decode(h.Encode(false), false, u"f");
    EXPECT_EQ(r.get_IsStructureEncrypted(), 0);
}

// The string length may be at most 64, so 65 is the first refused value. Bytes 65 and 0 exceed the
// limit in either byte order, as 65 or as 0x4100.
TEST(DatabaseHeader, DamagedRecordsAreRefused) {
    struct Case {
        char const* what;
        void (*damage)(DatabaseHeaderBytes&);
    } cases[] = {
        {"signature", [](DatabaseHeaderBytes& b) { b[0] = 'X'; }},
        {"zeroed", [](DatabaseHeaderBytes& b) { b.fill(0); }},
        {"length 65", [](DatabaseHeaderBytes& b) { b[14] = 65, b[15] = 0; }},
        {"length 0xFFFF", [](DatabaseHeaderBytes& b) { b[14] = 0xFF, b[15] = 0xFF; }},
    };
    for (auto const& c : cases) {
        // Each case damages a fresh record, so the damages do not add up.
        DatabaseHeaderBytes b = DatabaseHeader().Encode(false);
        c.damage(b);
        DatabaseHeader r;
        try {
            r.Decode(b, false, u"/tmp/db");
            ADD_FAILURE() << c.what;
        } catch (xOSFileError const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x59509u) << c.what;
            EXPECT_EQ(std::u16string(e.get_Arg(0)), u"/tmp/db");
        }
        // A refused record leaves the format version at 0 instead of half-read values.
        EXPECT_EQ(r.get_FormatVersion(), 0) << c.what;
    }
}

TEST_P(DatabaseHeaderOrder, ReadsBackFromAFileAtByte1024) {
    bool swap = SwapFor(GetParam());
    smart_ptr<File_RAM> file = new File_RAM();
    file->Create();
    DatabaseHeader h;
    h.put_SchemaVersion(9);
    h.Write(*file, swap);
    EXPECT_FALSE(h.get_IsChanged());
    // The record starts at byte 1024 and takes 80 bytes, so the file ends at 1104.
    EXPECT_EQ(file->get_Length(), 1024u + 80u);
    char sig[4];
    file->Read(sig, 1024, 4);
    EXPECT_EQ(std::memcmp(sig, "ZEPH", 4), 0);

    DatabaseHeader r;
    r.Read(*file, swap);
    EXPECT_EQ(r.get_SchemaVersion(), 9);
    EXPECT_EQ(r.get_FormatVersion(), 640);
    EXPECT_EQ(r.get_Mode(), 4);
}

// The first Write clears the changed flag. After the file is cut to nothing, a second Write that
// stored anything would make it 1104 bytes long again.
TEST(DatabaseHeader, UnchangedHeaderWritesNothing) {
    smart_ptr<File_RAM> file = new File_RAM();
    file->Create();
    DatabaseHeader h;
    h.Write(*file, false);
    file->put_Length(0, true);
    h.Write(*file, false);
    EXPECT_EQ(file->get_Length(), 0u);
}

// The lengths stand for an empty file, one that ends where the record should start, and one that
// is a single byte short of 1104.
TEST(DatabaseHeader, ShortFileIsNotADatabase) {
    for (std::uint32_t length : {0u, 1024u, 1103u}) {
        smart_ptr<File_RAM> file = new File_RAM();
        file->Create();
        DatabaseHeader h;
        h.Write(*file, false);
        file->put_Length(length, true);
        DatabaseHeader r;
        try {
            r.Read(*file, false);
            ADD_FAILURE() << length;
        } catch (xOSFileError const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x59509u);
        }
        EXPECT_EQ(r.get_FormatVersion(), 0);
    }
}

}  // namespace
}  // namespace orx
