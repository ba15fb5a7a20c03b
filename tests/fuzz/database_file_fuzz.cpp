// Damaged database files: an input names one of the closed databases of
// database_corpus.h and a list of changes to its files (description, data,
// BLOB and index volumes, a pending journal). The target writes the changed
// files, opens the database, reads every record, searches through every
// index, follows every pointer and link, walks every key-value store and
// runs the diagnose. Bad files must give coded errors (xException): a crash,
// a hang, a sanitizer report or any other exception is a fault.
//
// Input: byte 0 picks the base (modulo their count); then up to 32 changes,
// each an op byte, a 32-bit little-endian offset and what the op needs:
//   op & 7          the file (modulo the base's file count, in suffix order)
//   (op >> 3) & 3   0 write: a length byte n, then n bytes at the offset
//                   1 fill: a 16-bit length and a byte, written from the offset
//                   2 truncate at the offset (modulo the size + 1); an offset
//                     whose top byte is 0xFF removes the file
//                   3 word: 4 bytes at the offset
// Offsets of writes are taken modulo the file's size, so every byte is in reach.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "database/create_database.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_object_ptr.h"
#include "fuzz/support/database_corpus.h"
#include "fuzz/support/fuzz_target.h"
#include "indexes/i_index.h"
#include "links/i_link.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_key_value_iterator.h"
#include "storage/fields/i_fld_storage.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/field_types.h"
#include "zshared/containers/range.h"
#include "zshared/streams/string_stream.h"

namespace orx::fuzz {
namespace {

// Bounds that keep one input fast even when a damaged count reads huge.
constexpr RecID kMaxRecords = 2000;
constexpr std::uint32_t kMaxObjects = 64;
constexpr int kMaxChanges = 32;

class Input {
public:
    Input(std::uint8_t const* data, std::size_t size) : mData(data), mSize(size) {}
    bool More() const { return mAt < mSize; }
    std::uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    std::uint32_t Word(int bytes) {
        std::uint32_t w = 0;
        for (int i = 0; i < bytes; ++i) w |= std::uint32_t(Byte()) << (8 * i);
        return w;
    }
    std::string Bytes(std::size_t n) {
        n = std::min(n, mSize - mAt);
        std::string s(reinterpret_cast<char const*>(mData + mAt), n);
        mAt += n;
        return s;
    }

private:
    std::uint8_t const* mData;
    std::size_t mSize, mAt = 0;
};

void Overwrite(std::string& file, std::size_t at, std::string const& bytes) {
    if (file.size() < at + bytes.size()) file.resize(at + bytes.size());
    std::memcpy(file.data() + at, bytes.data(), bytes.size());
}

// The base with the input's changes made to its files.
DatabaseImage Apply(Input& in) {
    std::vector<DatabaseImage> const& bases = DatabaseBases();
    DatabaseImage image = bases[in.Byte() % bases.size()];
    for (int c = 0; c < kMaxChanges && in.More() && !image.files.empty(); ++c) {
        std::uint8_t op = in.Byte();
        std::size_t which = (op & 7) % image.files.size();
        std::string& file = image.files[which].bytes;
        std::uint32_t offset = in.Word(4);
        std::size_t at = file.empty() ? 0 : offset % file.size();
        switch ((op >> 3) & 3) {
            case 0: {
                std::size_t n = in.Byte();
                Overwrite(file, at, in.Bytes(n));
                break;
            }
            case 1: {
                std::size_t n = in.Word(2);
                char value = static_cast<char>(in.Byte());
                n = std::min(n, file.size() - at);
                std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(at), n, value);
                break;
            }
            case 2:
                if ((offset >> 24) == 0xFF) {
                    image.files.erase(image.files.begin() + static_cast<std::ptrdiff_t>(which));
                } else {
                    file.resize(offset % (file.size() + 1));
                }
                break;
            default:
                Overwrite(file, at, in.Bytes(4));
        }
    }
    return image;
}

// Runs one step; a coded error ends only that step.
template <class Step>
void Try(Step const& step) {
    try {
        step();
    } catch (xException const&) {
    }
}

void WalkKeyValue(I_KeyValue* store) {
    auto* kv = store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
    if (!kv) return;
    Try([&] {
        (void)kv->get_PairCount();
        smart_ptr<I_KeyValueIterator> it = kv->MakeNewIterator();
        I_Value* key = nullptr;
        I_Value* value = nullptr;
        std::uint32_t n = 0;
        for (bool more = it->First(key, value); more && n < kMaxRecords; more = it->Next(key, value), ++n) {
            if (key) (void)kv->KeyToString(smart_ptr<I_Value const>(key));
            if (value) (void)value->get_String();
            if (key && n < 8) (void)kv->Get(smart_ptr<I_Value const>(key));
        }
    });
}

// The record's values; a pointer's target record is read too.
void ReadRecord(I_TableEx& table) {
    for (std::uint16_t f = 1, n = table.get_FieldCount(); f <= n && f <= kMaxObjects; ++f) {
        I_FieldEx* field = table.get_FieldEx(f);
        if (!field) continue;
        Try([&] {
            if (field->get_IsNull()) return;
            smart_ptr<I_Value> value = field->get_Value();
            if (!value) return;
            (void)value->get_String();
            if (field->get_Type() != kTypeObjectPtr) return;
            auto* ptr = static_cast<I_FldObjectPtr*>(field->QueryInterface(I_FldObjectPtr::kIID));
            I_TableEx* target = ptr ? ptr->get_Target() : nullptr;
            RecID id = value->get_ULong();
            // The target's current record moves; the walk of the target reads all of it anyway.
            if (target && target != &table && id) (void)target->put_RecID(id);
        });
    }
}

// Every indexed field searched through its index: the whole range, the
// not-null records, and the values of the first records one by one.
void SearchIndexes(I_TableEx& table, RecID records) {
    Range everything(false, nullptr, nullptr, false);
    for (std::uint16_t f = 1, n = table.get_FieldCount(); f <= n && f <= kMaxObjects; ++f) {
        I_FieldEx* field = table.get_FieldEx(f);
        if (!field || !field->get_Indexed()) continue;
        Try([&] { (void)field->FindNotNulls(nullptr, kSearchUseIndex); });
        Try([&] { (void)field->FindNulls(nullptr, kSearchUseIndex); });
        Try([&] {
            if (smart_ptr<I_Index> index = field->get_Storage() ? field->get_Storage()->get_IndexFile(false) : nullptr)
                (void)index->FindAsBitSet(everything, records);
        });
        int searched = 0;
        for (RecID r = 1; r <= records && searched < 8; ++r) {
            Try([&] {
                if (!table.put_RecID(r) || field->get_IsNull()) return;
                ++searched;
                smart_ptr<I_Value> value = field->get_Value()->Clone(true);
                (void)field->FindValue(smart_ptr<I_Value const>(value.get()), nullptr, kSearchUseIndex);
            });
        }
    }
    for (std::uint32_t i = 1, n = table.get_CompoundIndexCount(); i <= n && i <= kMaxObjects; ++i)
        Try([&] {
            if (I_Index* index = table.get_CompoundIndex(i)) {
                (void)index->get_RecordCount();
                (void)index->FindAsBitSet(everything, records);
            }
        });
}

void WalkTable(I_TableEx& table) {
    RecID records = 0;
    Try([&] { records = std::min(table.get_PhysicalRecordCount(), kMaxRecords); });
    for (RecID r = 1; r <= records; ++r)
        Try([&] {
            if (table.put_RecID(r)) ReadRecord(table);
        });
    SearchIndexes(table, records);
    for (std::uint32_t i = 1, n = table.get_KeyValueCount(); i <= n && i <= kMaxObjects; ++i)
        WalkKeyValue(table.get_KeyValue(i));
}

void WalkLink(I_Link& link) {
    Try([&] { (void)link.get_Count(); });
    I_TableEx* sides[2] = {link.get_Table(1), link.get_Table(2)};
    if (!sides[0] || !sides[1]) return;
    for (int s = 0; s < 2; ++s) {
        RecID records = 0;
        Try([&] { records = std::min(sides[s]->get_PhysicalRecordCount(), kMaxRecords); });
        for (RecID r = 1; r <= records; ++r)
            Try([&] {
                (void)link.FindLinked(r, sides[s], sides[1 - s], s == 0 ? kFromParentToChild : kFromChildToParent);
            });
    }
    for (std::uint32_t i = 1, n = link.get_KeyValueCount(); i <= n && i <= kMaxObjects; ++i)
        WalkKeyValue(link.get_KeyValue(i));
}

void Walk(I_Database& db) {
    std::uint32_t tables = 0, links = 0, stores = 0;
    Try([&] { tables = db.get_TableCount(); });
    for (std::uint32_t i = 1; i <= tables && i <= kMaxObjects; ++i)
        Try([&] {
            if (smart_ptr<I_TableEx> t = db.get_TableEx(i)) WalkTable(*t);
        });
    Try([&] { links = db.get_LinkCount(); });
    for (std::uint32_t i = 1; i <= links && i <= kMaxObjects; ++i)
        Try([&] {
            if (smart_ptr<I_Link> l = db.get_Link(i)) WalkLink(*l);
        });
    Try([&] { stores = db.get_KeyValueCount(); });
    for (std::uint32_t i = 1; i <= stores && i <= kMaxObjects; ++i)
        Try([&] { WalkKeyValue(db.get_KeyValue(i).get()); });
    // With a report every check runs; without one the first problem ends it.
    Try([&] { (void)db.Diagnose(smart_ptr<I_OStream>(new String_Stream), kVerbose_VeryHigh); });
    Try([&] { (void)db.Diagnose(smart_ptr<I_OStream>(), kVerbose_None); });
}

}  // namespace

ZK_FUZZ_TARGET(database_file_fuzz) {
    StartKernel();
    Input in(data, size);
    DatabaseImage image = Apply(in);
    std::string path = ScratchFolder("database_file_fuzz") + "/db";
    WriteDatabaseImage(image, path);
    smart_ptr<I_Database> db = CreateDatabase(kStorage_Default);
    db->put_Location(CreateDiskLocation(String::fromUtf8(path)));
    try {
        db->Open();
    } catch (xException const&) {
        return 0;
    }
    Walk(*db);
    Try([&] { db->Close(); });
    return 0;
}

}  // namespace orx::fuzz
