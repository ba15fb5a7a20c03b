// Scans of string and VarChar fields by predicates of units: the texts are
// tested in copies of the fields' cells and pages instead of being read one
// by one into a value.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "fields/text/stored_text_run.h"
#include "fields/text/stored_text_scan.h"
#include "fields/text/string_field.h"
#include "fields/text/varchar_field.h"
#include "storage/fields/i_fld_storage_master.h"
#include "storage/files/file_of_bits.h"
#include "storage/varchar/varchar_file.h"

namespace orx {
namespace {

// Runs of fixed cells: record R's cell is bytes (R - 1) * W of the file,
// its text the units up to the first zero one. Cells past the file's end
// read as zeros.
class CellTexts final : public StoredTexts {
public:
    CellTexts(I_LogicalFile& file, std::uint32_t width) : mFile(file), mWidth(width) {}

    RecID get_RunRecords() const override {
        // Runs of about 4 MiB of cells.
        std::uint32_t n = (std::uint32_t(4) << 20) / mWidth;
        return std::max<std::uint32_t>(64, n & ~std::uint32_t(63));
    }

    void Load(RecID first, RecID last, BitSet const*) override {
        mFirst = first;
        std::size_t bytes = std::size_t(last - first + 1) * mWidth;
        mBytes.resize(bytes);
        std::uint32_t got = mFile.Read(mBytes.data(), std::uint64_t(mWidth) * (first - 1), static_cast<std::uint32_t>(bytes));
        if (got < bytes) std::memset(mBytes.data() + got, 0, bytes - got);
    }

    std::u16string_view Units(RecID id, Cursor&) const override {
        char const* cell = mBytes.data() + std::size_t(id - mFirst) * mWidth;
        return {reinterpret_cast<char16_t const*>(cell), mWidth / 2};
    }

private:
    I_LogicalFile& mFile;
    std::uint32_t mWidth;
    RecID mFirst = 0;
    std::vector<char> mBytes;
};

// Runs of VarChar items: the strings of the pages holding the run's
// records, each item read as ReadRecord reads it: at most `capacity` bytes,
// as UTF-16 units.
class PageTexts final : public StoredTexts {
public:
    PageTexts(VarCharFile& file, std::uint32_t capacity) : mFile(file), mCapacity(capacity) {}

    RecID get_RunRecords() const override { return RecID(1) << 16; }

    void Load(RecID first, RecID last, BitSet const* wanted) override {
        mFile.CopyStringsOf(first, last, wanted, mCopy);
    }

    std::u16string_view Units(RecID id, Cursor& cursor) const override {
        auto const& pages = mCopy.pages;
        std::size_t& k = cursor.at;
        while (k < pages.size() && std::uint64_t(id) >= std::uint64_t(pages[k].first) + pages[k].count) ++k;
        if (k == pages.size() || id < pages[k].first) return {};
        std::size_t j = pages[k].starts + (id - pages[k].first);
        std::size_t at = mCopy.starts[j], end = mCopy.starts[j + 1];
        if (end <= at) return {};
        std::size_t units = std::min<std::size_t>(end - at, mCapacity) / 2;
        char const* bytes = mCopy.bytes.data() + at;
        if (reinterpret_cast<std::uintptr_t>(bytes) % alignof(char16_t) != 0) {
            cursor.scratch.resize(units);
            std::memcpy(cursor.scratch.data(), bytes, 2 * units);
            return cursor.scratch;
        }
        return {reinterpret_cast<char16_t const*>(bytes), units};
    }

private:
    VarCharFile& mFile;
    std::uint32_t mCapacity;
    VarCharFile::StringsCopy mCopy;
};

}  // namespace

bool ZString::StoredTextNulls_(smart_ptr<BitSet>& nulls) const {
    if (get_IsMethod() || mStorageForm.get_IsEightBit()) return false;
    if (get_Nullable()) {
        if (!mpStorageMaster) return false;
        nulls = mpStorageMaster->FindNulls();
    }
    return true;
}

bool ZString::StoredTextRecords_(BitSet const& records, smart_ptr<BitSet>& texts) const {
    if (get_IsMethod() || mStorageForm.get_IsEightBit()) return false;
    if (!get_Nullable()) return true;
    if (!mpStorageMaster) return false;
    if (records.get_Count() > FileOfBits::kFewItems) {
        smart_ptr<BitSet> nulls;
        if (!StoredTextNulls_(nulls)) return false;
        if (nulls && !nulls->get_IsEmpty()) texts = BitSet::Combine(records, *nulls, BitSet::EOp::kDifference);
        return true;
    }
    // A few records (a change by key) read their own null bits: the
    // column's whole set of NULLs, and the difference, cost the table's size.
    std::vector<RecID> ids;
    ids.reserve(records.get_Count());
    records.ForEach([&](RecID id) { ids.push_back(id); });
    std::vector<std::uint8_t> nulls(ids.size());
    mpStorageMaster->ReadNulls(ids.data(), nulls.data(), ids.size());
    if (std::find(nulls.begin(), nulls.end(), 1) == nulls.end()) return true;
    texts = BitSet::MakeSparse(records.get_MaxValue());
    for (std::size_t k = 0; k < ids.size(); ++k)
        if (!nulls[k]) texts->Include(ids[k]);
    return true;
}

bool ZString::ScanTexts_(BitSet const& records, Predicate_Field const& predicate, BitSet& result) const {
    smart_ptr<BitSet> nulls;
    if (!StoredTextNulls_(nulls)) return false;
    std::unique_ptr<StoredTexts> one = StoredTexts_(&records);
    if (!one) return false;
    std::unique_ptr<StoredTexts> other = StoredTexts_(&records);
    StoredTexts* const texts[2] = {one.get(), other.get()};
    auto* out = reinterpret_cast<std::uint64_t*>(result.get_BitsArray());
    RecID found = ScanStoredTexts(texts, records, nulls.get(), mpValue->get_MaxChars(), predicate, out);
    result.put_ItemCount(found);
    mStatistics.counters[Field_Statistics::kReads] += records.get_Count();
    return true;
}

bool ZString::ReadStoredTexts(BitSet const& records,
                              std::function<void(RecID, std::u16string_view)> const& each) const {
    smart_ptr<BitSet> less;
    if (!StoredTextRecords_(records, less)) return false;
    std::unique_ptr<StoredTexts> texts = StoredTexts_(&records);
    if (!texts) return false;
    BitSet const& wanted = less ? *less : records;
    StoredTextRun reader(std::move(texts), mpValue->get_MaxChars());
    RecID const run = reader.get_RunRecords();
    RecID const end = wanted.FindLast();
    for (RecID id = wanted.FindFirst(); id != 0;) {
        // Runs start on a word of the set, as the scans' runs do.
        RecID first = (id - 1) / 64 * 64 + 1;
        RecID last = static_cast<RecID>(std::min<std::uint64_t>(std::uint64_t(first) + run - 1, end));
        reader.Load(first, last, &wanted);
        for (; id != 0 && id <= last; id = wanted.FindNext(id)) each(id, reader.Text(id));
    }
    mStatistics.counters[Field_Statistics::kReads] += wanted.get_Count();
    return true;
}

std::unique_ptr<StoredTextRun> ZString::OpenStoredTextRun() const {
    if (get_IsMethod() || mStorageForm.get_IsEightBit()) return nullptr;
    std::unique_ptr<StoredTexts> texts = StoredTexts_(nullptr);
    if (!texts) return nullptr;
    return std::make_unique<StoredTextRun>(std::move(texts), mpValue->get_MaxChars());
}

std::unique_ptr<StoredTexts> ZString::StoredTexts_(BitSet const* records) const {
    I_LogicalFile* file = mpStorage ? mpStorage->get_File() : nullptr;
    if (!file || file->get_NeedByteSwap()) return nullptr;
    if (records) {
        // A few records among many are cheaper read one by one than in runs.
        RecID firstID = records->FindFirst(), lastID = records->FindLast();
        if (firstID == 0 || std::uint64_t(records->get_Count()) * 16 < std::uint64_t(lastID - firstID + 1))
            return nullptr;
    }
    return std::make_unique<CellTexts>(*file, mStorageForm.CellWidth(mMaxLength));
}

std::unique_ptr<StoredTexts> ZVarChar::StoredTexts_(BitSet const*) const {
    VarCharFile* file = VarChar_();
    if (!file || file->get_NeedByteSwap()) return nullptr;
    return std::make_unique<PageTexts>(*file, mStorageForm.ItemCapacity(mMaxLength));
}

}  // namespace orx
