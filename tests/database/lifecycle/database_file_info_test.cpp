// Facts read from database files without opening them, in both byte
// orders, from files of old formats and from damaged files; registered
// databases found by position and name.
#include <fstream>

#include "database/lifecycle/database_file_info.h"
#include "database/database_fixture.h"
#include "support/error_of.h"

namespace orx::test {
namespace {

// Fixture for tests that ask about a file by its location alone; Raw forges small files that no
// database object ever wrote.
class DatabaseFileInfo : public DatabaseTest {
protected:
    smart_ptr<I_Location> At(std::string const& path) { return CreateDiskLocation(String::fromUtf8(path)); }
    // A file of `size` bytes with `first` at its start.
    std::string Raw(char const* name, std::string const& first, std::size_t size) {
        std::string bytes = first;
        // Zero padding brings the file to exactly `size` bytes; a `first` longer than that would
        // be cut.
        bytes.resize(size, '\0');
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is returned.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
};

TEST_F(DatabaseFileInfo, AClosedDatabaseInEitherByteOrder) {
    EXPECT_EQ(GetCurrentVersion(), 0x280);
    for (bool big : {false, true}) {
        char const* name = big ? "big" : "little";
        smart_ptr<I_Database> db = NewDatabase(name);
        db->put_BigEndian(big);
        db->put_Mode(3);
        db->Create();
        Imp(db).put_SchemaVersion(9);
        // The facts are read back only after the close, so they come from the file and not from
        // the open object.
        db->Close();
        smart_ptr<I_Location> at = At(Path(name));
        EXPECT_EQ(GetDatabaseVersion(at), 0x280) << name;
        EXPECT_EQ(GetSchemaVersion(at), 9) << name;
        EXPECT_EQ(GetDatabaseMode(at), 3) << name;
        EXPECT_FALSE(GetIsStructureEncrypted(at)) << name;
    }
}

TEST_F(DatabaseFileInfo, OldFormatsAndDamagedFiles) {
    // 2 at byte 1 and 289 little-endian at byte 4: a file of an old format.
    std::string old = Raw("old", std::string("\x00\x02\x00\x00\x21\x01\x00\x00", 8), 4096);
    EXPECT_EQ(GetDatabaseVersion(At(old)), 289);
    try {
        GetSchemaVersion(At(old));
        ADD_FAILURE() << "no error";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x51502u);
    }
    // The same field in the other byte order: 0x00000190 at byte 4 is 400, with byte 1 left zero.
    std::string oldBig = Raw("oldbig", std::string("\x00\x00\x00\x00\x00\x00\x01\x90", 8), 4096);
    EXPECT_EQ(GetDatabaseVersion(At(oldBig)), 400);

    smart_ptr<I_Database> db = NewDatabase("sound");
    db->Create();
    db->Close();
    std::string sound = Path("sound");
    std::string signature = Path("signature");
    std::filesystem::copy_file(sound, signature);
    {
        // Opening for both in and out keeps the rest of the copy; only the four bytes at 1024
        // change.
        std::fstream f(signature, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(1024);
        f.write("ZEPX", 4);
    }
    std::string shortFile = Path("short");
    std::filesystem::copy_file(sound, shortFile);
    // Keeps 76 bytes from offset 1024 on, so the cut falls after the bytes overwritten in the
    // other copy.
    std::filesystem::resize_file(shortFile, 1100);
    struct Case {
        std::string path;
        std::uint32_t code;
    } const cases[] = {{signature, 0x59509}, {shortFile, 0x59509}, {Raw("tiny", "", 4), 0x59509},
                       {Raw("zeros", "", 2048), 0x59509}};
    for (Case const& c : cases) {
        EXPECT_EQ(ErrorOf([&] { GetDatabaseVersion(At(c.path)); }), c.code) << c.path;
        EXPECT_EQ(ErrorOf([&] { GetDatabaseMode(At(c.path)); }), c.code) << c.path;
        EXPECT_EQ(ErrorOf([&] { GetIsStructureEncrypted(At(c.path)); }), c.code) << c.path;
    }
    // Only some error is required here; the code is left open.
    EXPECT_NE(ErrorOf([&] { GetDatabaseVersion(At(Path("missing"))); }), 0u);
}

TEST_F(DatabaseFileInfo, RegisteredDatabasesByPositionAndName) {
    smart_ptr<I_Database> db = NewDatabase("known");
    EXPECT_EQ(GetDatabaseName(nullptr), String());
    db->Create();
    EXPECT_EQ(get_Database(GetDatabaseName(db)), db);
    EXPECT_EQ(get_Database(1u), db);
    EXPECT_FALSE(get_Database(String("nobody")));
    EXPECT_FALSE(get_IsProject(db));
    db->Close();
    // `db` still holds the object, so it is the close, not the release, that ends the lookup by
    // name.
    EXPECT_FALSE(get_Database(String("known")));
}

}  // namespace
}  // namespace orx::test
