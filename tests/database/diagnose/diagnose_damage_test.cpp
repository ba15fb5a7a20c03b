// Damage to a closed database that changes what it holds is told: each page
// of each file zeroed in turn, bits flipped in stored values, counts that
// disagree; the database either refuses to open with a coded error, or opens
// with what it held, or its Diagnose fails. A page of values no index or
// count covers may change unseen; every other page is checked. Each case
// runs on a plain database and on one locked by keys, whose damaged pages
// come out of their cipher as noise.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "database/database_fixture.h"
#include "kernel/encryption/create_encryptor.h"
#include "support/child_process.h"
#include "zshared/codecs/encryption_key.h"
#include "zshared/streams/string_stream.h"

namespace orx::test {
namespace {

constexpr int kSame = 10, kRefused = 11, kToldByDiagnose = 12, kMissed = 13, kOther = 14;
constexpr std::size_t kPage = 4096;
// Records in each table: a count no system table holds.
constexpr int kRecords = 37;

// The keys a database is locked by.
enum class Keys { kNone, kData, kDataAndStructure };
constexpr char kDataKey[] = "Damage-Data-Key-31";
constexpr char kStructureKey[] = "Damage-Structure-Key-47";

smart_ptr<EncryptionKey> Key(char const* text) { return smart_ptr<EncryptionKey>(new EncryptionKey(text)); }

class DiagnoseDamage : public DatabaseTest, public ::testing::WithParamInterface<Keys> {
protected:
    // X1's fields are indexed, so its values are covered too; X2 and X3
    // have only their counts to compare, X2 through a VarChar file, X3
    // through fixed-width cells alone.
    void MakeOriginal() {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        // Locked before the tables are made, so that every page of theirs
        // is written under the key.
        if (GetParam() != Keys::kNone) Imp(db).Encrypt(Key(kDataKey));
        if (GetParam() == Keys::kDataAndStructure) Imp(db).EncryptStructure(Key(kStructureKey));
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
                if (GetParam() == Keys::kDataAndStructure) Imp(db).UseStructureEncryptionKey(Key(kStructureKey));
                if (GetParam() != Keys::kNone) Imp(db).UseEncryptionKey(Key(kDataKey));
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

    // Where a text stands in the bytes of a file: in the clear, or, in a
    // locked database, under the data key. A page under the key is electronic
    // codebook of 8-byte blocks from the page's start, so the file is read
    // block by block through the key and the text looked for in that.
    struct Place {
        std::size_t at;
        bool underKey;
    };
    std::vector<Place> Where(std::string const& bytes, std::string const& text) const {
        std::vector<Place> places;
        for (std::size_t p = bytes.find(text); p != std::string::npos; p = bytes.find(text, p + 1)) places.push_back({p, false});
        if (GetParam() == Keys::kNone) return places;
        std::string const clear = Cipher(bytes, I_Encryptor::kDecrypt);
        for (std::size_t p = clear.find(text); p != std::string::npos; p = clear.find(text, p + 1)) places.push_back({p, true});
        return places;
    }

    // The bytes through the data key, whole blocks from the first.
    static std::string Cipher(std::string bytes, I_Encryptor::EDirection direction) {
        CreateEncryptor(kEncryptorBlowfish, Key(kDataKey), direction)
            ->ProcessBlock(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size() / 8 * 8));
        return bytes;
    }

    // Replaces each `from` in the bytes of a file with `to` (as long), in the
    // clear or under the key as it stands (the blocks it spans read, changed
    // and written back through the key); answers how many were replaced.
    std::size_t ReplaceAll(std::string& bytes, std::string const& from, std::string const& to) const {
        std::vector<Place> const places = Where(bytes, from);
        for (Place const& place : places) {
            if (!place.underKey) {
                bytes.replace(place.at, from.size(), to);
                continue;
            }
            std::size_t const first = place.at / 8 * 8, end = (place.at + from.size() + 7) / 8 * 8;
            std::string blocks = Cipher(bytes.substr(first, end - first), I_Encryptor::kDecrypt);
            blocks.replace(place.at - first, from.size(), to);
            bytes.replace(first, blocks.size(), Cipher(blocks, I_Encryptor::kEncrypt));
        }
        return places.size();
    }

    static constexpr char const* kSuffixes[] = {"", ".dat", ".ind", ".blb"};
    std::vector<std::string> files;
    std::string original;
    std::string report;
};

TEST_P(DiagnoseDamage, AZeroedPageIsRefusedToldOrChangesNothing) {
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

// A text as the value files and indexes keep it: UTF-16, low byte first.
std::string Utf16(std::string const& text) {
    std::string bytes;
    for (char c : text) bytes += {c, '\0'};
    return bytes;
}

// One bit flipped at a time in the values an index covers: X1's number
// cells, and its texts (with X2's copies of them) within the characters an
// index key keeps, in the value files and in the index. Under a key the
// flip turns the whole cipher block around it to noise.
TEST_P(DiagnoseDamage, BitFlipsInStoredValuesAreRefusedToldOrChangeNothing) {
    MakeOriginal();
    struct Flip {
        std::size_t file, at;
        int bit;
        std::string what;
    };
    std::vector<Flip> flips;
    std::string cells;
    for (int r = 1; r <= kRecords; ++r)
        for (int i = 0; i < 4; ++i) cells += static_cast<char>((r >> (8 * i)) & 0xFF);
    for (int r : {1, 18, kRecords}) {
        std::string const record = "record " + std::to_string(r);
        for (std::size_t file = 0; file < files.size(); ++file) {
            for (Place const& place : Where(files[file], cells))
                for (int bit : {0, 31})
                    flips.push_back({file, place.at + 4 * static_cast<std::size_t>(r - 1) + bit / 8, bit % 8,
                                     record + ": bit " + std::to_string(bit) + " of its number"});
            // The text's first character, its number, and one far in but
            // still within an index key.
            std::string const text = "text " + std::to_string(r) + std::string(static_cast<std::size_t>(r) * 20, 'q');
            for (Place const& place : Where(files[file], Utf16(text.substr(0, 7) + "q")))
                for (std::size_t unit : {0, 5, 100})
                    if (unit < text.size())
                        flips.push_back({file, place.at + 2 * unit, 3,
                                         record + ": character " + std::to_string(unit) + " of its text"});
        }
    }
    ASSERT_GE(flips.size(), 20u) << "the values do not stand as written";
    for (Flip const& flip : flips) {
        WriteDamaged(flip.file, [&](std::string& bytes) { bytes[flip.at] = static_cast<char>(bytes[flip.at] ^ (1 << flip.bit)); });
        int const code = Probe();
        EXPECT_TRUE(code == kSame || code == kRefused || code == kToldByDiagnose)
            << "file db" << kSuffixes[flip.file] << ", " << flip.what << " at byte " << flip.at << ": exit " << code
            << "\n" << report;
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
TEST_P(DiagnoseDamage, CountsThatDisagreeAreTold) {
    MakeOriginal();
    std::string const sound = MapStart(kRecords, kRecords, Slots(1, kRecords));
    // The value file of the first field: 37 cells of 4 bytes, each padded
    // to a cipher block under a key.
    std::string const cells = GetParam() == Keys::kNone ? "148" : "296";
    struct Case {
        char const* damage;
        std::string replace;
        std::string reported;
    } const cases[] = {
        {"a record count below the map's", MapStart(36, 37, Slots(1, 37)),
         "(!) The table counts 36 records in 37 slots, its map marks 37 records."},
        {"a record marked past the last slot", MapStart(37, 37, Slots(1, 38)),
         "its map marks 38 records, one of them in slot 38."},
        {"the counts and the map cut to nothing", MapStart(0, 0, {}),
         "(!) The value file holds " + cells + " bytes, the table's record slots take 0."},
    };
    // Every table's map, so that a table without an index is among them.
    std::string probe = files[1];
    ASSERT_EQ(ReplaceAll(probe, sound, sound), 3u) << "the tables' maps do not start as written";
    for (Case const& c : cases) {
        WriteDamaged(1, [&](std::string& bytes) { ReplaceAll(bytes, sound, c.replace); });
        // A mark past the last slot leaves the records as they were.
        int const code = Probe();
        EXPECT_TRUE(code == kToldByDiagnose || code == kSame) << c.damage << ": exit " << code << "\n" << report;
        EXPECT_NE(report.find(c.reported), std::string::npos) << c.damage << "\n" << report;
    }
}

INSTANTIATE_TEST_SUITE_P(Locks, DiagnoseDamage,
                         ::testing::Values(Keys::kNone, Keys::kData, Keys::kDataAndStructure),
                         [](::testing::TestParamInfo<Keys> const& info) {
                             switch (info.param) {
                                 case Keys::kNone: return std::string("Plain");
                                 case Keys::kData: return std::string("DataKey");
                                 case Keys::kDataAndStructure: return std::string("DataAndStructureKeys");
                             }
                             return std::string("Other");
                         });

}  // namespace
}  // namespace orx::test
