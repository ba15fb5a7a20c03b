// The schema through the host API, beside SQLite in one run: a database of
// 1,000 tables of 10 fields (Long and VarChar(20) in turn, the first two
// indexed) with one record in its last table. Timed: open, read that
// record's first field, close, as a host that opens a database for one
// look-up does (the median of several rounds). Printed beside it: the size
// on disk of that nearly empty schema on both sides. Our volumes keep their
// default segments; SQLite its default pages; 256 MiB caches on both sides.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_host_report.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"

namespace orx::bench {
namespace {

#ifdef ZK_SANITIZED
constexpr int kTables = 20;
#else
constexpr int kTables = 1000;
#endif
constexpr int kFields = 10;
// Odd, so that the sorted times have one middle entry: with five rounds MedianMilliseconds returns
// times[2], with two rounds on each side of it.
constexpr int kRounds = 5;
// Must differ from -1, which both read functions return when they find no record; otherwise a
// missing record would pass as a good read.
constexpr int kValue = 42;
// 268,435,456 bytes, the same amount that ReadSQLite asks for as 262,144 KiB.
constexpr std::uint32_t kCacheBytes = 256u << 20;

std::string TableName(int t) { return "t" + std::to_string(t); }

// Builds the schema through the host API. Odd fields are Long and even ones VarChar, and only the
// last table gets a record, with f1 alone set.
void MakeOurs(std::string const& path) {
    smart_ptr<I_Database> db = NewDiskDatabase(path);
    for (int t = 1; t <= kTables; ++t) {
        smart_ptr<I_TableEx> table = db->CreateTable(String(TableName(t).c_str()));
        for (int f = 1; f <= kFields; ++f) {
            // Stays null for the Long fields; only the even, VarChar fields carry a property,
            // their maximum length.
            smart_ptr<PropertyContainer> props;
            if (f % 2 == 0) {
                props = new PropertyContainer;
                props->Add(smart_ptr<I_Property>(new Prop_MaxLen(20)));
            }
            // f1 is an indexed Long, f2 an indexed VarChar, and f3 to f10 have no index. All are
            // nullable, which lets the record below leave f2 to f10 unset.
            table->CreateField(String("f") << f, f % 2 ? kTypeLong : kTypeVarChar,
                               f <= 2 ? kFieldIndexed | kFieldNullable : kFieldNullable, props);
        }
        if (t == kTables) {
            table->get_Field(String("f1"))->get_Value(kValueAccessNew)->put_Long(kValue);
            table->AddRecord();
        }
    }
    db->Close();
}

void MakeSQLite(std::string const& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    std::string sql = "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL; BEGIN;";
    for (int t = 1; t <= kTables; ++t) {
        std::string name = TableName(t);
        sql += "CREATE TABLE " + name + "(";
        for (int f = 1; f <= kFields; ++f)
            sql += (f > 1 ? "," : "") + ("f" + std::to_string(f)) + (f % 2 ? " INTEGER" : " VARCHAR(20)");
        // Two indexes a table, as kFieldIndexed gives f1 and f2 on our side.
        sql += ");CREATE INDEX " + name + "_f1 ON " + name + "(f1);CREATE INDEX " + name + "_f2 ON " + name + "(f2);";
    }
    // The first row of an empty table gets rowid 1, which is the row ReadSQLite asks for.
    sql += "INSERT INTO " + TableName(kTables) + "(f1) VALUES(" + std::to_string(kValue) + ");COMMIT;";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

int ReadOurs(std::string const& path) {
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Disk);
    db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
    db->Open();
    // Remains -1 if the table is missing or has no record, and the caller then counts a failure.
    int value = -1;
    {
        // The inner block releases the table reference before the database is closed.
        smart_ptr<I_TableEx> table = db->get_Table(String(TableName(kTables).c_str()));
        if (table && table->FirstRecord()) value = table->get_Field(String("f1"))->get_Value()->get_Long();
    }
    db->Close();
    return value;
}

// SQLite reads the schema when a statement first needs it, not in sqlite3_open, so that cost falls
// inside the timed call, as the cost of Open does on our side.
int ReadSQLite(std::string const& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // A negative cache_size counts KiB, not pages. The setting belongs to the connection and is
    // not stored in the file, so each round sets it again.
    sqlite3_exec(db, "PRAGMA cache_size = -262144", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("SELECT f1 FROM " + TableName(kTables) + " WHERE rowid = 1").c_str(), -1, &st, nullptr);
    int value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

// Every file in the folder, which holds one side's database alone.
std::uintmax_t FolderBytes(std::string const& folder) {
    std::uintmax_t bytes = 0;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) bytes += entry.file_size();
    return bytes;
}

// Times whole calls of read, opening and closing included. A wrong value raises failures but its
// time still counts; the counter is the caller's, so both sides add to the same one.
template <class Read>
double MedianMilliseconds(Read read, std::string const& path, int& failures) {
    std::vector<double> times;
    for (int r = 0; r < kRounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        int value = read(path);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (value != kValue) ++failures;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int Run() {
    ScopedKernel kernel(kCacheBytes);
    std::string oursDir = TempDir() + "/ours", peerDir = TempDir() + "/sqlite";
    std::filesystem::create_directories(oursDir);
    std::filesystem::create_directories(peerDir);
    std::string oursPath = oursDir + "/schema", peerPath = peerDir + "/schema.sqlite";
    MakeOurs(oursPath);
    MakeSQLite(peerPath);
    int failures = 0;
    double ours = MedianMilliseconds(ReadOurs, oursPath, failures);
    double peer = MedianMilliseconds(ReadSQLite, peerPath, failures);
    PrintRatio("open + read one record + close, " + std::to_string(kTables) + " tables x " + std::to_string(kFields) +
                   " fields",
               "ms", ours, peer);
    // Taken after the reads, when both databases are closed again.
    double oursBytes = static_cast<double>(FolderBytes(oursDir)), peerBytes = static_cast<double>(FolderBytes(peerDir));
    PrintRatio("size on disk of that schema", "MB", oursBytes / 1e6, peerBytes / 1e6);
    // For example, 40 MB over 1,000 x 10 fields prints as 4.0 KB a field, with 1 KB as 1,000
    // bytes.
    std::printf("  (%.1f KB a field on our side)\n", oursBytes / 1e3 / (kTables * kFields));
    if (failures) std::printf("%d reads did not find the record\n", failures);
    std::filesystem::remove_all(TempDir());
    // Becomes the exit code of the program: 0 when all reads found the value, at most 10 for two
    // sides of five rounds.
    return failures;
}

}  // namespace
}  // namespace orx::bench

int main() { return orx::bench::Run(); }
