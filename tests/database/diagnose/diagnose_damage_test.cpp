// Damage to a closed database that changes what it holds is told: each page
// of each file zeroed in turn, the database either refuses to open with a
// coded error, or opens with what it held, or its Diagnose fails. A page of
// values no index or count covers may change unseen; every other page is
// checked.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "database/database_fixture.h"
#include "support/child_process.h"
#include "zshared/streams/string_stream.h"

namespace orx::test {
namespace {

constexpr int kSame = 10, kRefused = 11, kToldByDiagnose = 12, kMissed = 13, kOther = 14;
constexpr std::size_t kPage = 4096;
// Records in each table: a count no system table holds.
constexpr int kRecords = 37;

class DiagnoseDamage : public DatabaseTest {
protected:
    // X1's fields are indexed, so its values are covered too; X2 and X3
    // have only their counts to compare, X2 through a VarChar file, X3
    // through fixed-width cells alone.
    void MakeOriginal() {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        struct Column {
            char const* name;
            std::uint32_t type;
            std::uint16_t flags;
        };
        std::vector<std::vector<Column>> const tables = {
            {{"n", kTypeLong, kFieldIndexed}, {"s", kTypeVarChar, kFieldIndexed | kFieldNullable}},
            {{"n", kTypeLong, kFieldNullable}, {"s", kTypeVarChar, kFieldNullable}},
            {{"n", kTypeLong, 0}, {"d", kTypeDouble, 0}},
        };
        for (std::size_t t = 0; t < tables.size(); ++t) {
            smart_ptr<I_TableEx> table = db->CreateTable(String("X") << static_cast<int>(t + 1));
            for (Column const& c : tables[t]) AddField(table.get(), c.name, c.type, c.flags);
            for (int r = 1; r <= kRecords; ++r) {
                table->SetBlank(kValueAccessNew);
                for (Column const& c : tables[t])
                    Put(table.get(), c.name,
                        c.type == kTypeVarChar ? "text " + std::to_string(r) + std::string(static_cast<std::size_t>(r) * 20, 'q')
                                               : std::to_string(r * static_cast<int>(t + 1)));
                table->AddRecord();
            }
        }
        original = Snapshot(*db);
        db->Close();
        for (char const* suffix : kSuffixes) {
            std::ifstream in(Path() + suffix, std::ios::binary);
            files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }

    // Every table's name, record count and records, with the values of the
    // indexed fields (the others can change unseen), as text.
    static std::string Snapshot(I_Database& db) {
        std::ostringstream out;
        for (std::uint32_t i = 1; i <= db.get_TableCount(); ++i) {
            smart_ptr<I_TableEx> t = db.get_TableEx(i);
            // One that fails its first read has left the list.
            if (!t) continue;
            out << t->get_Name().toUtf8() << " n=" << t->get_RecordCount() << "\n";
            for (RecID r = 1; r <= t->get_PhysicalRecordCount(); ++r) {
                if (!t->put_RecID(r)) continue;
                out << " " << r << ":";
                for (std::uint16_t f = 1; f <= t->get_FieldCount(); ++f) {
                    I_FieldEx* field = t->get_FieldEx(f);
                    if (!field->get_Indexed()) continue;
                    out << " " << (field->get_IsNull() ? std::string("<null>") : field->get_Value()->get_String().toUtf8());
                }
                out << "\n";
            }
        }
        return out.str();
    }

    // The originals written back, with one file changed by `damage`.
    void WriteDamaged(std::size_t file, std::function<void(std::string&)> const& damage) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            std::string bytes = files[i];
            if (i == file) damage(bytes);
            std::ofstream(Path() + kSuffixes[i], std::ios::binary | std::ios::trunc) << bytes;
        }
        std::filesystem::remove(Path() + ".journal");
    }

    // Opens, reads and diagnoses in a child; the exit code tells how it
    // went, and the diagnose report is left in `report`.
    int Probe() {
        std::string const reportPath = Path("report");
        std::filesystem::remove(reportPath);
        int const code = RunInChild([&] {
            ::alarm(30);
            std::string now, text;
            bool diagnosed = true;
            try {
                smart_ptr<I_Database> db = NewDatabase();
                db->Open();
                now = Snapshot(*db);
                smart_ptr<String_Stream> out(new String_Stream);
                diagnosed = db->Diagnose(smart_ptr<I_OStream>(out.get()), kVerbose_Normal);
                text = out->get_String().toUtf8();
                db->Close();
            } catch (xException const&) {
                ::_exit(kRefused);
            } catch (...) {
                ::_exit(kOther);
            }
            std::ofstream(reportPath) << now << "---\n" << text;
            if (now == original) ::_exit(kSame);
            ::_exit(diagnosed ? kMissed : kToldByDiagnose);
        });
        std::ifstream in(reportPath);
        report.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return code;
    }

    static constexpr char const* kSuffixes[] = {"", ".dat", ".ind", ".blb"};
    std::vector<std::string> files;
    std::string original;
    std::string report;
};

TEST_F(DiagnoseDamage, AZeroedPageIsRefusedToldOrChangesNothing) {
    MakeOriginal();
#ifdef ZK_SANITIZED
    std::size_t const step = 5;
#else
    std::size_t const step = 1;
#endif
    for (std::size_t file = 0; file < files.size(); ++file) {
        for (std::size_t page = 0; page * kPage < files[file].size(); page += step) {
            WriteDamaged(file, [page](std::string& bytes) {
                std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(page * kPage),
                            std::min(kPage, bytes.size() - page * kPage), '\0');
            });
            int const code = Probe();
            EXPECT_TRUE(code == kSame || code == kRefused || code == kToldByDiagnose)
                << "file db" << kSuffixes[file] << ", page " << page << " zeroed: exit " << code << "\n"
                << report;
        }
    }
}

// The header of a table's map of records (its record count, its slot
// count, a reserved word) and the bytes of the map that mark slots 1 to
// kRecords + 1, with `marked` set.
std::string MapStart(std::uint32_t records, std::uint32_t slots, std::vector<int> const& marked) {
    std::string bytes;
    for (std::uint32_t v : {records, slots})
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    bytes += std::string(8, '\0');
    std::string bits(kRecords / 8 + 1, '\0');
    for (int slot : marked) bits[static_cast<std::size_t>(slot - 1) / 8] |= static_cast<char>(1 << ((slot - 1) % 8));
    return bytes + bits;
}

// Slots first to last.
std::vector<int> Slots(int first, int last) {
    std::vector<int> slots;
    for (int i = first; i <= last; ++i) slots.push_back(i);
    return slots;
}

// Counts a damage can change while every index and value stays readable:
// the table's own against its map, and both against the fields' files.
// (Counts that disagree with each other or with the map's last mark are
// refused as the table opens.)
TEST_F(DiagnoseDamage, CountsThatDisagreeAreTold) {
    MakeOriginal();
    std::string const sound = MapStart(kRecords, kRecords, Slots(1, kRecords));
    struct Case {
        char const* damage;
        std::string replace;
        char const* reported;
    } const cases[] = {
        {"a record count below the map's", MapStart(36, 37, Slots(1, 37)),
         "(!) The table counts 36 records in 37 slots, its map marks 37 records."},
        {"a record marked past the last slot", MapStart(37, 37, Slots(1, 38)),
         "its map marks 38 records, one of them in slot 38."},
        {"the counts and the map cut to nothing", MapStart(0, 0, {}),
         "(!) The value file holds 148 bytes, the table's record slots take 0."},
    };
    std::size_t maps = 0;
    for (std::size_t p = files[1].find(sound); p != std::string::npos; p = files[1].find(sound, p + 1)) ++maps;
    ASSERT_EQ(maps, 3u) << "the tables' maps do not start as written";
    for (Case const& c : cases) {
        // Every table's map, so that a table without an index is among them.
        WriteDamaged(1, [&](std::string& bytes) {
            for (std::size_t p = bytes.find(sound); p != std::string::npos; p = bytes.find(sound, p + 1))
                bytes.replace(p, sound.size(), c.replace);
        });
        // A mark past the last slot leaves the records as they were.
        int const code = Probe();
        EXPECT_TRUE(code == kToldByDiagnose || code == kSame) << c.damage << ": exit " << code << "\n" << report;
        EXPECT_NE(report.find(c.reported), std::string::npos) << c.damage << "\n" << report;
    }
}

}  // namespace
}  // namespace orx::test
