#include "storage/volume/files_table.h"

#include <vector>

#include "storage/volume/i_segment_map.h"
#include "storage/volume/volume.h"
#include "storage/volume/volume_byte_order.h"
#include "storage/volume/volume_errors.h"

namespace orx {

namespace {
constexpr std::uint32_t kLoadChunkRecords = 2048;
}

FilesTableEmb::FilesTableEmb(VolumeOnFile* volume) : File_Embedded_OnFile(volume, kFilesTableName, kUnknownFileRef) {
    mRecord.Name = kFilesTableName;
}

void FilesTableEmb::WriteFileRecord(std::uint32_t index, FileRecord const& record, bool /*flush*/) {
    unsigned char bytes[kFileRecordSize];
    record.Encode(bytes, mVolume->get_IsBigEndianVolume());
    mVolume->WriteFile(*this, reinterpret_cast<char const*>(bytes), std::uint64_t(kFileRecordSize) * index,
                       kFileRecordSize);
    SetCachedLength(mRecord.LogicalLength);
    if (record.Name != 0) {
        mNames.Put(Named{record, index});
        mFree.erase(index);
    } else if (index != 0) {
        mFree.insert(index);
    }
}

void FilesTableEmb::ReadFileRecord(std::uint32_t index, FileRecord& record) {
    if (index == kUnknownFileRef) return;
    if (std::uint64_t(index) * kFileRecordSize + kFileRecordSize > mRecord.LogicalLength)
        ThrowInternal(kErrReadPastEnd, "ORX_File_Embedded_OnFile", "DoRead", String("files table"));
    unsigned char bytes[kFileRecordSize];
    mVolume->ReadFile(*this, reinterpret_cast<char*>(bytes), std::uint64_t(kFileRecordSize) * index,
                      kFileRecordSize);
    record = FileRecord::Decode(bytes, mVolume->get_IsBigEndianVolume());
}

FileRecord FilesTableEmb::GetFileRecordByName(std::uint64_t name, std::uint32_t* index) const {
    Named const* named = mNames.Find(name);
    if (!named) {
        if (index) *index = kUnknownFileRef;
        return FileRecord();
    }
    if (index) *index = named->index;
    return named->record;
}

void FilesTableEmb::RenameFile(std::uint32_t index, FileRecord& record, std::uint64_t newName) {
    if (Named const* named = mNames.Find(record.Name); named && named->index == index) mNames.Remove(record.Name);
    record.Name = newName;
    WriteFileRecord(index, record, true);
}

void FilesTableEmb::DeleteFile(std::uint32_t index) {
    FileRecord old;
    ReadFileRecord(index, old);
    if (Named const* named = mNames.Find(old.Name); named && named->index == index) mNames.Remove(old.Name);
    std::uint32_t count = get_RecordCount();
    if (index + 1 < count) {
        WriteFileRecord(index, FileRecord(), true);
    } else if (index + 1 == count) {
        mVolume->SetFileLength(*this, std::uint64_t(kFileRecordSize) * index, EZeroInfo::kFollowVolume,
                               EZeroInfo::kFollowVolume);
        SetCachedLength(mRecord.LogicalLength);
        mFree.erase(index);
    }
}

std::uint32_t FilesTableEmb::GetFreeFileRef() {
    std::uint32_t const n = get_RecordCount();
    if (n < 2 || mNames.Count() + (mLoadedFree ? 1 : 0) == n) return n;
    // The lowest free record, as a walk from the first would find it.
    auto first = mFree.begin();
    return first != mFree.end() && *first < n ? *first : n;
}

void FilesTableEmb::LoadFromDiskToMap() {
    mNames.Clear();
    mFree.clear();
    mLoadedFree = false;
    mNames.Reserve(get_RecordCount());
    ForEachRecord(0, [this](std::uint32_t index, FileRecord const& r) {
        if (r.Name != 0) {
            mNames.Put(Named{r, index});
        } else {
            mLoadedFree = true;
            if (index != 0) mFree.insert(index);
        }
    });
}

void FilesTableEmb::ForEachRecord(std::uint32_t from, std::function<void(std::uint32_t, FileRecord const&)> const& fn) {
    std::uint32_t n = get_RecordCount();
    bool big = mVolume->get_IsBigEndianVolume();
    std::vector<unsigned char> chunk;
    for (std::uint32_t first = from; first < n;) {
        std::uint32_t count = std::min(kLoadChunkRecords, n - first);
        chunk.resize(std::size_t(count) * kFileRecordSize);
        mVolume->ReadFile(*this, reinterpret_cast<char*>(chunk.data()), std::uint64_t(first) * kFileRecordSize,
                          count * kFileRecordSize);
        for (std::uint32_t i = 0; i < count; ++i)
            fn(first + i, FileRecord::Decode(chunk.data() + std::size_t(i) * kFileRecordSize, big));
        first += count;
    }
}

std::vector<std::uint64_t> FilesTableEmb::NamesInOrder(std::uint32_t first) {
    std::uint32_t const n = get_RecordCount();
    std::vector<std::uint64_t> byIndex(n, 0);
    // Every record but the free ones holds a name, each its own: then the
    // names in memory are those of the table (a damaged table that names a
    // file twice keeps one of them in memory and is read instead).
    bool whole = mNames.Count() + mFree.size() == n && (mFree.empty() || *mFree.rbegin() < n);
    if (whole)
        mNames.ForEach([&](Named const& named) {
            if (named.index >= n || byIndex[named.index] != 0 || mFree.count(named.index)) whole = false;
            else byIndex[named.index] = named.record.Name;
        });
    std::vector<std::uint64_t> names;
    if (whole) {
        names.reserve(n);
        for (std::uint32_t i = first; i < n; ++i)
            if (byIndex[i] != 0) names.push_back(byIndex[i]);
        return names;
    }
    ForEachRecord(first, [&names](std::uint32_t, FileRecord const& rec) {
        if (rec.Name != 0) names.push_back(rec.Name);
    });
    return names;
}

void FilesTableEmb::CheckOwnRecord() {
    std::uint32_t begin = mVolume->get_HeaderImp().get_BeginOfFilesTable();
    // The record's FirstSegment is the root of its segment tree, which is
    // the first segment only while the table has fewer than three; the
    // header names where logical segment 1 lies.
    if (mRecord.Name != kFilesTableName || mRecord.FirstSegment == 0 || mRecord.LogicalLength < kFileRecordSize ||
        mRecord.LogicalLength % kFileRecordSize != 0)
        ThrowVolumeDamaged(mVolume->get_PathText(), "files table");
    mVolume->CheckFileRecord(mRecord);
    if (mVolume->get_SegmentMap()->Search(*this, 1, false) != begin)
        ThrowVolumeDamaged(mVolume->get_PathText(), "files table");
}

void FilesTableEmb::DoCreate() {
    mFileRef = 0;
    mIsOpenEmb = true;
    mNeedSwap = mVolume->get_NeedSwap();
    ForgetTree();
    mRecord.FirstSegment = mVolume->get_MapSize() + 1;
    mRecord.UsedSegments = 1;
    mRecord.LogicalLength = kFileRecordSize;
    mRecord.Name = kFilesTableName;
    mNames.Clear();
    mFree.clear();
    mLoadedFree = false;
    WriteFileRecord(0, mRecord, true);
    LoadFromDiskToMap();
}

void FilesTableEmb::DoOpen() {
    mFileRef = 0;
    mNeedSwap = mVolume->get_NeedSwap();
    ForgetTree();
    unsigned char bytes[kFileRecordSize];
    std::uint64_t at = mVolume->BeginOfSegment(mVolume->get_HeaderImp().get_BeginOfFilesTable());
    if (mVolume->get_OSFile().Read(reinterpret_cast<char*>(bytes), at, kFileRecordSize) != kFileRecordSize)
        ThrowVolumeDamaged(mVolume->get_PathText(), "files table");
    mRecord = FileRecord::Decode(bytes, mVolume->get_IsBigEndianVolume());
    CheckOwnRecord();
    mIsOpenEmb = true;
    SetCachedLength(mRecord.LogicalLength);
    try {
        LoadFromDiskToMap();
    } catch (...) {
        mIsOpenEmb = false;
        mNames.Clear();
        mFree.clear();
        mLoadedFree = false;
        throw;
    }
}

void FilesTableEmb::DoClose() {
    File_Embedded_OnFile::DoClose();
    mNames.Clear();
    mFree.clear();
    mLoadedFree = false;
}

void FilesTableEmb::DoAfterRollback() {
    mNames.Clear();
    mFree.clear();
    mLoadedFree = false;
    mIsOpenEmb = false;
    DoOpen();
}

bool FilesTableEmb::MoveSegment(std::uint32_t from, std::uint32_t to) {
    VolumeOnFileHeader& header = mVolume->get_HeaderImp();
    if (header.get_BeginOfFilesTable() == from) header.put_BeginOfFilesTable(to);
    std::uint32_t wanted = header.get_FilesInTable();
    std::uint32_t n = get_RecordCount();
    for (std::uint32_t i = 0, seen = 0; i < n && seen < wanted; ++i) {
        FileRecord r;
        ReadFileRecord(i, r);
        if (r.Name == 0) continue;
        ++seen;
        if (r.FirstSegment != from) continue;
        r.FirstSegment = to;
        WriteFileRecord(i, r, false);
        return true;
    }
    return false;
}

}  // namespace orx
