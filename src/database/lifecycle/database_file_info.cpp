#include "database/lifecycle/database_file_info.h"

#include <algorithm>
#include <bit>

#include "kernel/errors/exceptions.h"
#include "storage/database_header.h"
#include "zshared/system/database_manager.h"
#include "zshared/streams/file_disk.h"

namespace orx {

namespace {

// Versions of the formats before the header record, as their files keep
// them at byte 4.
constexpr std::uint16_t kOldVersions[] = {1, 18, 289, 292, 384, 390, 393, 400};
constexpr std::uint16_t kFirstHeaderVersion = 512;

String NameOf(I_Location const* location) { return location ? location->get_String() : String(); }

// A read-only file that closes however the reading ends.
struct StReadFile {
    explicit StReadFile(smart_ptr<I_Location> location) : file(CreateFile(std::move(location))) {
        file->put_IsReadOnly(true);
        file->Open();
    }
    ~StReadFile() {
        try {
            file->Close();
        } catch (...) {
            // The reading's own error, if any, is the one that counts.
        }
    }
    smart_ptr<I_File> file;
};

std::uint16_t ReadHeader(smart_ptr<I_Location> const& location, DatabaseHeader& header) {
    std::uint16_t version = Read_DB_CustomHeader(location, &header);
    if (version == 0) throw xOSFileError(0x59509, NameOf(location.get()));
    if (version < kFirstHeaderVersion)
        throw xDBError(0x51502, String() << static_cast<unsigned>(version),
                       String() << static_cast<unsigned>(GetCurrentVersion()));
    return version;
}

}  // namespace

std::uint16_t GetCurrentVersion() { return 0x280; }

std::uint16_t Read_DB_CustomHeader(smart_ptr<I_Location> location, DatabaseHeader* header) {
    if (!location || !header) throw xOSFileError(0x59509, NameOf(location.get()));
    StReadFile in(location);
    unsigned char first[8] = {};
    if (in.file->Read(reinterpret_cast<char*>(first), 0, 8) < 8) throw xOSFileError(0x59509, NameOf(location.get()));
    std::uint32_t word = first[1] == 2
                             ? first[4] | first[5] << 8 | first[6] << 16 | static_cast<std::uint32_t>(first[7]) << 24
                             : static_cast<std::uint32_t>(first[4]) << 24 | first[5] << 16 | first[6] << 8 | first[7];
    auto candidate = static_cast<std::uint16_t>(word & 0xFFFF);
    if (std::find(std::begin(kOldVersions), std::end(kOldVersions), candidate) != std::end(kOldVersions))
        return candidate;
    bool bigEndianFile = first[0] == 0xFF && first[1] == 0xFF;
    constexpr bool kMachineBigEndian = std::endian::native == std::endian::big;
    header->Read(*in.file, bigEndianFile != kMachineBigEndian);
    return header->get_FormatVersion();
}

std::uint16_t GetDatabaseVersion(smart_ptr<I_Location> location) {
    DatabaseHeader header;
    std::uint16_t version = Read_DB_CustomHeader(location, &header);
    if (version == 0) throw xOSFileError(0x59509, NameOf(location.get()));
    return version;
}

std::uint16_t GetSchemaVersion(smart_ptr<I_Location> location) {
    DatabaseHeader header;
    ReadHeader(location, header);
    return header.get_SchemaVersion();
}

std::uint16_t GetDatabaseMode(smart_ptr<I_Location> location) {
    DatabaseHeader header;
    ReadHeader(location, header);
    return header.get_Mode();
}

bool GetIsStructureEncrypted(smart_ptr<I_Location> location) {
    DatabaseHeader header;
    ReadHeader(location, header);
    return header.get_IsStructureEncrypted() != 0;
}

smart_ptr<I_Database> get_Database(std::uint32_t id) {
    smart_ptr<I_Unknown> d = DatabaseManager::get_DatabaseManager().get_Database(id);
    return d ? smart_ptr<I_Database>(static_cast<I_Database*>(d->QueryInterface(I_Database::kIID))) : nullptr;
}

smart_ptr<I_Database> get_Database(String const& name) {
    DatabaseManager& m = DatabaseManager::get_DatabaseManager();
    for (std::uint32_t i = 1, n = m.get_DatabaseCount(); i <= n; ++i)
        if (smart_ptr<I_Database> db = get_Database(i); db && GetDatabaseName(db) == name) return db;
    return nullptr;
}

String GetDatabaseName(smart_ptr<I_Database> database) {
    return database ? database->get_Name() : String();
}

bool get_IsProject(smart_ptr<I_Database>) { return false; }
bool get_IsProject(String const&) { return false; }

}  // namespace orx
