#include "storage/volume/volume.h"
#include "storage/volume/rbtree_node.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "database/i_diagnose_reporter.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "storage/files/cell_copy_epoch.h"
#include "storage/journal/i_rollback_journal.h"
#include "storage/journal/rollback_journal_ops.h"
#include "storage/volume/file_aspect_cached.h"
#include "storage/volume/files_table.h"
#include "storage/volume/segment_map.h"
#include "storage/volume/volume_byte_order.h"
#include "storage/volume/volume_errors.h"
#include "zshared/errors/exception.h"
#include "zshared/streams/file_disk.h"
#include "zshared/streams/file_ram.h"
#include "zshared/streams/i_stream.h"

namespace orx {

namespace {

constexpr std::uint32_t kHeaderPage = kVolumeHeaderPageSize;
// Segment sizes outside this range cannot be a volume's.
constexpr std::uint32_t kMinSegmentSize = 64;
constexpr std::uint32_t kMaxSegmentSize = 1u << 30;
constexpr std::uint32_t kZeroChunk = 65536;
// Bytes one write of adjacent pieces carries at most.
constexpr std::uint64_t kMaxRunWrite = 1u << 24;

char const* ZeroBuffer() {
    static char const zeros[kZeroChunk] = {};
    return zeros;
}

}  // namespace

VolumeOnFile::VolumeOnFile(std::uint16_t kind, smart_ptr<I_File> file, Cache* cache1, Cache* cache2, Cache* cache3)
    : mKind(kind), mFile(std::move(file)), mCache1(cache1), mCache2(cache2), mCache3(cache3) {
    mOpenFiles.Reserve(100);
    mHeader = new VolumeOnFileHeader(this, mFile.get());
    mFilesTable = new FilesTableEmb(this);
    mSegmentMap = new SegmentMap_RBTree(*this);
}

VolumeOnFile::~VolumeOnFile() {
    if (mFile && mFile->get_IsOpen()) {
        try {
            Close();
        } catch (...) {
            // Nothing can report from here; the file closes regardless.
        }
    }
    // Files that outlive the volume forget it.
    std::vector<I_File_Embedded*> open = mOpenFiles.Items();
    for (I_File_Embedded* f : open) f->OnDestroyVolume();
    mFilesTable = nullptr;
    mSegmentMap = nullptr;
}

void* VolumeOnFile::QueryInterface(unsigned int iid) const {
    return iid == I_Volume::kIID ? const_cast<VolumeOnFile*>(this) : nullptr;
}

std::uint32_t VolumeOnFile::get_SegmentCount() const {
    std::uint64_t length = mFile->get_Length();
    std::uint32_t size = get_SegmentSize();
    if (length < kHeaderPage || size == 0) return 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>((length - kHeaderPage) / size, 0xFFFFFFFFu));
}

I_SegmentMap* VolumeOnFile::get_SegmentMap() const { return mSegmentMap.get(); }

I_File_Embedded* VolumeOnFile::get_File(std::uint32_t i) const {
    std::vector<I_File_Embedded*> const& open = mOpenFiles.Items();
    return i >= 1 && i <= open.size() ? open[i - 1] : nullptr;
}

std::uint64_t VolumeOnFile::BeginOfSegment(std::uint32_t n) const {
    std::uint32_t size = get_SegmentSize();
    if (n == 0 || size == 0) ThrowInternal(kErrBadSegment, "ORX_VolumeOnFile", "BeginOfSegment");
    return std::uint64_t(size) * (n - 1) + kHeaderPage;
}

void VolumeOnFile::put_Location(smart_ptr<I_Location> location) {
    // A disk file takes its path when it is made: a closed disk volume gets
    // a new file over the new location.
    if (!mFile->get_IsOpen() && !AsFileRAM(mFile.get())) {
        bool readOnly = mFile->get_IsReadOnly();
        mFile = ::orx::CreateFile(location);
        if (readOnly) mFile->put_IsReadOnly(true);
        mHeader->put_File(mFile.get());
        return;
    }
    mFile->put_Location(location);
}

// ---- the segment map's nodes ------------------------------------------------------

std::uint64_t VolumeOnFile::ReadMapNode(std::uint32_t handle) {
    std::uint64_t v = 0;
    ReadMapNodes(handle, 1, &v);
    return v;
}

void VolumeOnFile::ReadMapNodes(std::uint32_t first, std::uint32_t count, std::uint64_t* out) {
    // Nodes past the map's end read as 0 (the map file stops there).
    std::vector<unsigned char> bytes(8 * std::size_t(count), 0);
    if (first >= 1)
        mSegmentMap->get_MapFile().Read(reinterpret_cast<char*>(bytes.data()), 8 * std::uint64_t(first - 1),
                                        static_cast<std::uint32_t>(bytes.size()));
    bool big = get_IsBigEndianVolume();
    for (std::uint32_t i = 0; i < count; ++i) out[i] = volume_bytes::Load64(bytes.data() + 8 * i, big);
}

void VolumeOnFile::WriteMapNode(std::uint32_t handle, std::uint64_t value) {
    std::uint64_t at = 8 * std::uint64_t(handle - 1);
    if (handle == 0 || at + 8 > std::uint64_t(get_MapSize()) * get_SegmentSize())
        ThrowTreeCorrupted("ORX_SegmentMap_RBTree", "WriteNode", "Embedded file's tree corrupted: node outside the map");
    unsigned char bytes[8];
    volume_bytes::Store64(bytes, value, get_IsBigEndianVolume());
    mSegmentMap->get_MapFile().Write(reinterpret_cast<char const*>(bytes), at, 8);
}

// ---- journal seam -----------------------------------------------------------------

void VolumeOnFile::JournalRange(std::uint64_t offset, std::uint64_t length, bool flush) {
    // A volume without a journal writes in place.
    if (!mJournal || length == 0) return;
    // Only bytes on disk have an old form to save.
    std::uint64_t first = offset / kHeaderPage * kHeaderPage;
    std::uint64_t end = std::min(offset + length, mFile->get_Length());
    if (end <= first) return;
    std::uint64_t pages = (end - first + kHeaderPage - 1) / kHeaderPage;
    for (std::uint64_t done = 0; done < pages;) {
        auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(pages - done, 1u << 20));
        std::uint64_t at = first + done * kHeaderPage;
        mJournal->SaveFilePages(mFile.get(), at, n);
        if (flush) mJournal->FlushBefore(mFile.get(), at, n);
        done += n;
    }
}

void VolumeOnFile::JournalDurable(std::uint64_t offset, std::uint64_t length) {
    if (!mJournal || length == 0) return;
    std::uint64_t first = offset / kHeaderPage * kHeaderPage;
    std::uint64_t pages = (offset + length - first + kHeaderPage - 1) / kHeaderPage;
    mJournal->FlushBefore(mFile.get(), first, static_cast<std::uint32_t>(std::min<std::uint64_t>(pages, 0xFFFFFFFFu)));
}

void VolumeOnFile::JournalSize(std::uint64_t length) {
    if (!mJournal) return;
    Add_SizeType_Page_To_RBJournal(mJournal, mKind, length);
}

// ---- life cycle -------------------------------------------------------------------

namespace {
constexpr std::uint16_t kTemporaryKind = 4;
}  // namespace

// The files of a database are locked while open, so that no second open, in
// this process or another, writes beside this one; the temporary volume is
// this open's own.
void VolumeOnFile::ClaimFile() {
    if (auto* disk = dynamic_cast<File_Disk*>(mFile.get())) disk->put_ExclusiveUse(mKind < kTemporaryKind);
}

void VolumeOnFile::Create() {
    std::uint32_t size = get_SegmentSize();
    // Only whole pages can be journalled and cached; refuse anything else.
    if (size < kHeaderPage || size % kHeaderPage != 0 || size > kMaxSegmentSize)
        ThrowFeature("Volume segment size must be a multiple of 4096");
    ClaimFile();
    mFile->Create();
    mHeader->OnCreate(size, mHeader->get_BigEndian());
    mFile->put_Length(kHeaderPage + 2 * std::uint64_t(size), true);
    mHeader->Write();
    mSegmentMap->OnVolumeCreate();
    mFilesTable->Create();
}

void VolumeOnFile::CheckAfterOpen() {
    VolumeHeaderRecord const& r = mHeader->get_Record();
    String path = get_PathText();
    if (r.SegmentSize == 0) ThrowVolumeDamaged(path, "segment size 0");
    if (r.SegmentSize < kMinSegmentSize || r.SegmentSize > kMaxSegmentSize || r.SegmentSize % 8 != 0)
        ThrowVolumeDamaged(path, "segment size");
    std::uint64_t length = mFile->get_Length();
    if (r.MapSize == 0 || kHeaderPage + std::uint64_t(r.MapSize) * r.SegmentSize > length)
        ThrowVolumeDamaged(path, "segment map outside the file");
    std::uint32_t count = get_SegmentCount();
    if (r.BeginOfFilesTable <= r.MapSize || r.BeginOfFilesTable > count)
        ThrowVolumeDamaged(path, "files table outside the file");
    if (r.FilesInTable == 0) ThrowVolumeDamaged(path, "file count");
}

void VolumeOnFile::CheckFileRecord(FileRecord const& rec) const {
    std::uint32_t count = get_SegmentCount();
    bool bad = rec.UsedSegments == 0 || rec.UsedSegments > count || rec.FirstSegment <= get_MapSize() ||
               rec.FirstSegment > count ||
               rec.LogicalLength > std::uint64_t(rec.UsedSegments) * get_SegmentSize();
    if (bad) ThrowVolumeDamaged(get_PathText(), "file record");
}

void VolumeOnFile::Open() {
    if (mFile->get_IsOpen()) ThrowVolumeError(kErrVolumeOpen, get_PathText());
    ClaimFile();
    mFile->Open();
    mHeldOpenFailure = nullptr;
    try {
        mHeader->Read();
    } catch (xException const&) {
        // The description's header says what the other volumes are; any
        // other volume may be a file a crash cut short that the journal, or
        // the index rebuild, makes whole again.
        if (!mHoldOpenFailure || mKind == 0) {
            mFile->Close();
            throw;
        }
        mHeldOpenFailure = std::current_exception();
        return;
    } catch (...) {
        mFile->Close();
        throw;
    }
    try {
        CheckAfterOpen();
        mSegmentMap->OnVolumeOpen();
        mFilesTable->Open();
    } catch (xException const&) {
        // A flush cut short between commits leaves the map, the files table
        // and the header out of step until the journal puts them back.
        if (!mHoldOpenFailure) {
            mFile->Close();
            throw;
        }
        mHeldOpenFailure = std::current_exception();
        return;
    } catch (...) {
        mFile->Close();
        throw;
    }
    std::uint32_t size = get_SegmentSize();
    if (size % kHeaderPage != 0) {
        // Partial pages cannot be journalled: such a volume is only read.
        mFile->put_IsReadOnly(true);
        if (gWarningsMode.get_value() & kLogModeToFile)
            LogWarning("Incorrect volume segment size",
                       String::fromUtf8("Volume " + std::to_string(mKind) + " segment size " + std::to_string(size) +
                                        ". Please clone database."));
    }
}

void VolumeOnFile::ThrowHeldOpenFailure() {
    if (!mHeldOpenFailure) return;
    std::exception_ptr failure = mHeldOpenFailure;
    mHeldOpenFailure = nullptr;
    if (mFile->get_IsOpen()) mFile->Close();
    std::rethrow_exception(failure);
}

void VolumeOnFile::Close() {
    if (mHeldOpenFailure) {
        // Nothing of it was trusted: nothing is written back.
        mHeldOpenFailure = nullptr;
        if (mFile->get_IsOpen()) mFile->Close();
        return;
    }
    std::vector<I_File_Embedded*> open = mOpenFiles.Items();
    for (std::size_t i = 1; i < open.size(); ++i) open[i]->OnCloseVolume();
    mSegmentMap->OnVolumeClose();
    if (!mFile->get_IsOpen()) ThrowVolumeError(kErrVolumeClosed, get_PathText());
    SetFileLength();
    mHeader->Write();
    mFilesTable->Close();
    mFile->Close();
}

bool VolumeOnFile::Abandon() {
    std::vector<I_File_Embedded*> open = mOpenFiles.Items();
    for (std::size_t i = 1; i < open.size(); ++i) static_cast<File_Embedded_OnFile*>(open[i])->FreeCachedPages(false);
    mHeldOpenFailure = nullptr;
    // A growth still held in memory is not written either: the journal
    // knows the file at the length it has on disk.
    bool lost = false;
    if (auto* file = dynamic_cast<File*>(mFile.get())) {
        lost = file->get_HoldsChanges();
        file->ForgetPendingLength();
    }
    if (mFile->get_IsOpen()) mFile->Close();
    return lost;
}

void VolumeOnFile::SetFileLength() {
    if (mFile->get_IsOpen() && !mHeldOpenFailure) mFile->PrepareFlush();
}

I_File* VolumeOnFile::WriteBack() {
    if (!mFile->get_IsOpen() || mHeldOpenFailure) return nullptr;
    SetFileLength();
    mSegmentMap->OnVolumeFlush();
    mHeader->Write();
    return mFile->get_IsReadOnly() ? nullptr : mFile.get();
}

void VolumeOnFile::Flush() {
    // A flush is a commit point: the bytes must be on disk when it returns.
    if (I_File* file = WriteBack()) file->Flush();
}

void VolumeOnFile::ThrowOut() {
    if (mFile->get_IsOpen()) return;
    ClaimFile();
    mFile->ThrowOut();
}

void VolumeOnFile::DoAfterRollback() {
    // The old bytes are back: copies of cells made before are stale.
    cell_copies::NoteWrite();
    File::NoteRollbackInProcess();
    mHeader->Read();
    CheckAfterOpen();
    // Everything read before the old bytes came back is stale: trees,
    // look-up pairs, records and cached pages of the open files.
    mSegmentMap->ResetHint();
    // A table that failed its checks at the open was never opened.
    if (mHeldOpenFailure) mFilesTable->Open();
    else mFilesTable->DoAfterRollback();
    std::vector<I_File_Embedded*> open = mOpenFiles.Items();
    for (std::size_t i = 1; i < open.size(); ++i) {
        auto* f = static_cast<File_Embedded_OnFile*>(open[i]);
        FileRecord rec;
        std::uint32_t ref = f->get_FileRef();
        if (ref != kUnknownFileRef && ref < mFilesTable->get_RecordCount()) mFilesTable->ReadFileRecord(ref, rec);
        f->ResetAfterRollback(rec);
    }
    mHeldOpenFailure = nullptr;
}

void VolumeOnFile::RemoveEmbeddedFile(I_File_Embedded& file) {
    mOpenFiles.Remove(&file);
}

// ---- segments ---------------------------------------------------------------------

void VolumeOnFile::WriteZeros(std::uint64_t offset, std::uint64_t length) {
    // A file that may hold its changes keeps a run of zeros without its bytes.
    if (auto* file = dynamic_cast<File*>(mFile.get())) {
        file->WriteZeros(offset, length);
        return;
    }
    while (length) {
        std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, kZeroChunk));
        mFile->Write(ZeroBuffer(), offset, n);
        offset += n;
        length -= n;
    }
}

std::uint32_t VolumeOnFile::AllocateSegment(EZeroInfo zero, bool* fresh) {
    std::uint32_t seg = mSegmentMap->FindFreeSegment();
    if (seg == 0) {
        IncreaseMapSize();
        seg = mSegmentMap->FindFreeSegment();
    }
    if (seg == 0 || seg > kMaxSegmentHandle) ThrowVolumeFull(get_PathText());
    // The segment's map node and the header are written next: their copies
    // join the sync a growth makes below.
    SaveMapNode(seg);
    JournalRange(0, kHeaderPage, false);
    std::uint32_t size = get_SegmentSize();
    std::uint64_t begin = BeginOfSegment(seg), end = begin + size, length = mFile->get_Length();
    bool zeroIt = ZeroOnAllocate(zero);
    // A segment wholly past the file's end is made by growing the file, so
    // it holds zeros.
    if (fresh) *fresh = begin >= length;
    if (end > length) {
        JournalSize(length);
        // The bytes the file grows by read as zeros without being written:
        // only a part of the segment still inside the file is zeroed.
        if (zeroIt && begin < length) WriteZeros(begin, length - begin);
        // The growth reaches the medium with the first write past its end or
        // as the commit starts its write-back (SetFileLength), whichever
        // comes first: one truncate a commit instead of one a segment. The
        // old length is durable in the journal before the medium grows
        // (JournalSize above, or the journal's flush when the file tells it
        // of the change), so the rollback can always cut it back.
        mFile->put_Length(end, false);
    } else if (zeroIt) {
        JournalRange(begin, size);
        WriteZeros(begin, size);
    }
    return seg;
}

void VolumeOnFile::AllocateSegments(I_File_Embedded& file, std::uint32_t count, EZeroInfo zero, bool* fresh) {
    if (fresh) *fresh = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        bool made = false;
        std::uint32_t seg = AllocateSegment(zero, &made);
        if (fresh && !made) *fresh = false;
        mSegmentMap->AllocateSegment(file, seg);
        file.get_FileRecord().UsedSegments += 1;
    }
    mHeader->Write();
}

void VolumeOnFile::DeallocateSegments(I_File_Embedded& file, std::uint32_t count, EZeroInfo) {
    FileRecord& rec = file.get_FileRecord();
    // The copies need not be durable yet: whatever later writes over a
    // freed segment, or cuts it off, makes them durable first.
    if (mJournal) {
        for (std::uint32_t i = 0; i < count; ++i)
            if (std::uint64_t at = GetVolumeSegmentOffset(file, rec.UsedSegments - i))
                JournalRange(at, get_SegmentSize(), false);
    }
    // A failure here leaves the record as it was, matching the map on disk.
    mSegmentMap->DeallocateSegments(file, count);
    rec.UsedSegments -= count;
    Truncate(EZeroInfo::kFollowVolume);
    mHeader->Write();
}

void VolumeOnFile::Truncate(EZeroInfo) {
    std::uint32_t n = mSegmentMap->TruncateSegments();
    if (n == 0) return;
    std::uint64_t cut = std::uint64_t(n) * get_SegmentSize();
    std::uint64_t length = mFile->get_Length();
    if (cut > length) return;
    JournalRange(length - cut, cut);
    mFile->put_Length(length - cut, true);
}

void VolumeOnFile::MoveSegment(std::uint32_t from, std::uint32_t to, EZeroInfo zero) {
    std::uint32_t size = get_SegmentSize();
    std::vector<char> bytes(size);
    std::uint64_t src = BeginOfSegment(from), dst = BeginOfSegment(to);
    if (mFile->Read(bytes.data(), src, size) != size) ThrowVolumeDamaged(get_PathText(), "segment outside the file");
    JournalRange(src, size);
    if (dst + size > mFile->get_Length()) JournalSize(mFile->get_Length());
    else JournalRange(dst, size);
    mFile->Write(bytes.data(), dst, size);
    if (ZeroOnDelete(zero)) WriteZeros(src, size);
    mSegmentMap->MoveSegment(from, to);
    UpdateEmbeddedFiles(from, to);
    mFilesTable->MoveSegment(from, to);
    // Without a journal the moved bytes must be durable in their new place
    // before anything reuses the old one. A journal holds the old bytes of
    // both places and the old length until the commit, which syncs the
    // volume anyway; a sync here would only wait for every page written
    // since the last one (each growth of the map makes a move).
    if (!mJournal) mFile->Flush();
}

void VolumeOnFile::UpdateEmbeddedFiles(std::uint32_t from, std::uint32_t to) {
    // Every object of the moved file follows (a file may be open twice).
    auto follow = [&](I_File_Embedded* f) {
        std::uint32_t logical = 0, segment = 0;
        f->GetLastUsedSegment(logical, segment);
        if (segment == from) f->SetLastUsedSegment(logical, to);
        FileRecord& rec = f->get_FileRecord();
        if (rec.FirstSegment == from) rec.FirstSegment = to;
    };
    for (I_File_Embedded* f : mOpenFiles.Items()) follow(f);
    // The files table keeps its own record in memory too; a stale first
    // segment written back would no longer match the header.
    I_File_Embedded* table = mFilesTable.get();
    if (table && !mOpenFiles.Contains(table)) follow(table);
}

void VolumeOnFile::IncreaseMapSize() {
    std::uint32_t mapSize = get_MapSize();
    std::uint64_t last = std::uint64_t(mapSize) * mSegmentMap->get_HandlesPerSegment() + 1;
    if (last > kMaxSegmentHandle) ThrowVolumeFull(get_PathText());
    std::uint32_t target = mapSize + 1;
    std::uint32_t moved = static_cast<std::uint32_t>(last);
    JournalSize(mFile->get_Length());
    mFile->put_Length(BeginOfSegment(moved) + get_SegmentSize(), true);
    // The map takes its new segment before the moved node is written, so
    // that node lands inside the map (it lies in the new map segment).
    mHeader->put_MapSize(mapSize + 1);
    if (PackedNode::IsFree(ReadMapNodeUnchecked(target))) {
        // A segment freed since the last commit still holds a file's bytes.
        JournalRange(BeginOfSegment(target), get_SegmentSize());
        WriteZeros(BeginOfSegment(target), get_SegmentSize());
    } else {
        MoveSegment(target, moved, EZeroInfo::kAlways);
    }
    mHeader->put_BeginOfFilesTable(mSegmentMap->Search(*mFilesTable, 1, true));
    mHeader->Write();
}

// ---- embedded files ---------------------------------------------------------------

void VolumeOnFile::CheckOpenFile(I_File_Embedded& file) const {
    auto* f = static_cast<I_File*>(file.QueryInterface(I_File::kIID));
    if (!mFile->get_IsOpen() || !f || !f->get_IsOpen()) ThrowVolumeError(kErrVolumeClosed, get_PathText());
}

smart_ptr<I_File> VolumeOnFile::MakeNewEmbeddedFile(std::uint64_t name) {
    smart_ptr<I_File> file(new File_Embedded_OnFile(this, name, kUnknownFileRef));
    // The aspect puts itself in the file's slot 0; the file holds it.
    if (mCache1) new File_Aspect_Cached(file, mCache1);
    return file;
}

void VolumeOnFile::CreateFile(I_File_Embedded& file) {
    // The record the file takes is written last: its copy goes durable
    // with those of the segment's allocation.
    SaveFileRecord(mFilesTable->GetFreeFileRef());
    std::uint32_t seg = AllocateSegment(EZeroInfo::kAlways);
    std::uint32_t index = mFilesTable->GetFreeFileRef();
    file.put_FileRef(index);
    mHeader->put_FilesInTable(mHeader->get_FilesInTable() + 1);
    FileRecord& rec = file.get_FileRecord();
    rec = FileRecord();
    rec.Name = file.get_NumericName();
    rec.UsedSegments = 1;
    mHeader->Write();
    mSegmentMap->AllocateSegment(file, seg);
    mFilesTable->WriteFileRecord(index, rec, true);
}

void VolumeOnFile::ThrowOutFile(I_File_Embedded& file, EZeroInfo zero) {
    std::uint32_t index = file.get_FileRef();
    if (index == kUnknownFileRef) return;
    FileRecord& rec = file.get_FileRecord();
    mHeader->put_FilesInTable(mHeader->get_FilesInTable() - 1);
    mHeader->Write();
    mFilesTable->DeleteFile(index);
    DeallocateSegments(file, rec.UsedSegments, zero);
    rec.LogicalLength = 0;
}

void VolumeOnFile::SetFileLength(I_File_Embedded& file, std::uint64_t length, EZeroInfo onAllocate,
                                 EZeroInfo onDelete) {
    FileRecord& rec = file.get_FileRecord();
    std::uint64_t current = rec.LogicalLength;
    if (current == length) return;
    std::uint32_t size = get_SegmentSize();
    std::uint64_t need64 = length == 0 ? 1 : (length - 1) / size + 1;
    if (need64 > kMaxSegmentHandle) ThrowVolumeFull(get_PathText());
    std::uint32_t need = static_cast<std::uint32_t>(need64), have = rec.UsedSegments;
    if (need < have) DeallocateSegments(file, have - need, onDelete);
    else if (need > have) AllocateSegments(file, need - have, onAllocate);
    if (length < current) {
        // Bytes past the end read as zeros when the file grows again.
        std::uint64_t upTo = std::min<std::uint64_t>(current, std::uint64_t(need) * size);
        if (upTo > length) WriteRange(file, nullptr, 0, length, upTo - length);
    }
    rec.LogicalLength = length;
    mFilesTable->WriteFileRecord(file.get_FileRef(), rec, false);
}

template <class Step>
static void ForEachPiece(VolumeOnFile& volume, I_SegmentMap& map, I_File_Embedded& file, std::uint64_t offset,
                         std::uint64_t length, Step step) {
    std::uint32_t size = volume.get_SegmentSize();
    std::uint64_t logical = offset / size + 1;
    std::uint32_t within = static_cast<std::uint32_t>(offset % size);
    std::uint64_t done = 0;
    while (done < length) {
        if (logical > file.get_FileRecord().UsedSegments)
            ThrowTreeCorrupted("ORX_SegmentMap_RBTree", "Search", "Embedded file's tree corrupted: segment missing");
        std::uint32_t piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(length - done, size - within));
        std::uint32_t seg = map.Search(file, static_cast<std::uint32_t>(logical), true);
        step(volume.BeginOfSegment(seg) + within, done, piece);
        done += piece;
        ++logical;
        within = 0;
    }
}

void VolumeOnFile::WriteRange(I_File_Embedded& file, BytePiece const* pieces, std::uint32_t count,
                              std::uint64_t offset, std::uint64_t length) {
    // Every write into the volume saves the old bytes first (once per
    // commit): uncached files such as the files table write only here. The
    // whole range is saved before any piece is written, so one sync makes
    // all of its copies durable.
    if (mJournal)
        ForEachPiece(*this, *mSegmentMap, file, offset, length,
                     [&](std::uint64_t at, std::uint64_t, std::uint32_t n) { JournalRange(at, n, false); });
    // Pieces that lie side by side in the volume (segments taken one after
    // another) go out in one write.
    std::uint64_t runAt = 0, runDone = 0, runLength = 0;
    std::vector<BytePiece> slice;
    auto writeRun = [&] {
        if (runLength == 0) return;
        JournalDurable(runAt, runLength);
        if (pieces) {
            SlicePieces(pieces, count, runDone, runLength, slice);
            mFile->WritePieces(slice.data(), static_cast<std::uint32_t>(slice.size()), runAt);
        } else {
            WriteZeros(runAt, runLength);
        }
        runLength = 0;
    };
    ForEachPiece(*this, *mSegmentMap, file, offset, length, [&](std::uint64_t at, std::uint64_t done, std::uint32_t n) {
        if (runLength && (runAt + runLength != at || runLength + n > kMaxRunWrite)) writeRun();
        if (runLength == 0) {
            runAt = at;
            runDone = done;
        }
        runLength += n;
    });
    writeRun();
}

void VolumeOnFile::SaveBeforeGrowth(I_File_Embedded& file, std::uint64_t end) {
    if (!mJournal || !mFilesTable) return;
    FileRecord const& rec = file.get_FileRecord();
    std::uint32_t index = file.get_FileRef();
    if (index == kUnknownFileRef || index >= mFilesTable->get_RecordCount()) return;
    SaveFileRecord(index);
    std::uint64_t const taken = std::uint64_t(rec.UsedSegments) * get_SegmentSize();
    // The file's pages past its end were never saved by the cache (they
    // had no bytes), but the segments they fall in hold bytes on disk that
    // the write-back will overwrite: their old form joins the same sync.
    if (rec.LogicalLength < taken)
        ForEachPiece(*this, *mSegmentMap, file, rec.LogicalLength, std::min(end, taken) - rec.LogicalLength,
                     [&](std::uint64_t at, std::uint64_t, std::uint32_t n) { JournalRange(at, n, false); });
    if (end > taken) JournalRange(0, kVolumeHeaderPageSize, false);
}

void VolumeOnFile::SaveMapNode(std::uint32_t handle) {
    if (!mJournal || handle == 0) return;
    std::uint64_t at = 8 * std::uint64_t(handle - 1);
    // A node past the map's end is written after the map grows.
    if (at + 8 <= std::uint64_t(get_MapSize()) * get_SegmentSize()) JournalRange(kHeaderPage + at, 8, false);
}

void VolumeOnFile::SaveFileRecord(std::uint32_t index) {
    if (!mJournal || !mFilesTable || index == kUnknownFileRef) return;
    std::uint64_t at = std::uint64_t(kFileRecordSize) * index, end = at + kFileRecordSize;
    FileRecord const& table = mFilesTable->get_FileRecord();
    // A record past the table's segments is written where the table grows.
    if (end > std::uint64_t(table.UsedSegments) * get_SegmentSize()) return;
    ForEachPiece(*this, *mSegmentMap, *mFilesTable, at, kFileRecordSize,
                 [&](std::uint64_t piece, std::uint64_t, std::uint32_t n) { JournalRange(piece, n, false); });
    // A record past the table's end lengthens it: the table's own record
    // (inside its end) changes too.
    std::uint32_t own = mFilesTable->get_FileRef();
    if (end > table.LogicalLength && own != index) SaveFileRecord(own);
}

std::uint32_t VolumeOnFile::ReadFile(I_File_Embedded& file, char* buffer, std::uint64_t offset, std::uint32_t length) {
    CheckOpenFile(file);
    ForEachPiece(*this, *mSegmentMap, file, offset, length, [&](std::uint64_t at, std::uint64_t done, std::uint32_t n) {
        std::uint32_t got = mFile->Read(buffer + done, at, n);
        if (got > n) ThrowVolumeError(kErrVolumeWrite, get_PathText());
        if (got < n) ThrowVolumeDamaged(get_PathText(), "segment outside the file");
    });
    return length;
}

std::uint32_t VolumeOnFile::WriteFile(I_File_Embedded& file, char const* buffer, std::uint64_t offset,
                                      std::uint32_t length) {
    CheckOpenFile(file);
    if (length == 0) return 0;
    FileRecord& rec = file.get_FileRecord();
    std::uint32_t size = get_SegmentSize();
    std::uint64_t end = offset + length, oldLength = rec.LogicalLength;
    std::uint64_t grow = end > oldLength ? end - oldLength : 0;
    std::uint32_t have = rec.UsedSegments, added = 0;
    bool fresh = false;
    if (grow) {
        std::uint64_t need = (end - 1) / size + 1;
        if (need > kMaxSegmentHandle) ThrowVolumeFull(get_PathText());
        if (need > have) {
            added = static_cast<std::uint32_t>(need) - have;
            AllocateSegments(file, added, EZeroInfo::kNever, &fresh);
        }
    }
    // New segments are not zero-filled: clear what the write leaves
    // uncovered, so a hole never shows bytes of a deleted file. Segments
    // made by growing the volume hold zeros already.
    bool clear = added && !fresh;
    if (clear) {
        std::uint64_t gapFrom = std::max<std::uint64_t>(oldLength, std::uint64_t(have) * size);
        if (offset > gapFrom) WriteRange(file, nullptr, 0, gapFrom, offset - gapFrom);
    }
    BytePiece const whole{buffer, length};
    WriteRange(file, &whole, 1, offset, length);
    if (clear && end % size) WriteRange(file, nullptr, 0, end, size - end % size);
    if (grow) {
        rec.LogicalLength += grow;
        mFilesTable->WriteFileRecord(file.get_FileRef(), rec, true);
    }
    return length;
}

std::uint32_t VolumeOnFile::WriteFilePieces(I_File_Embedded& file, BytePiece const* pieces, std::uint32_t count,
                                            std::uint64_t offset) {
    CheckOpenFile(file);
    std::uint64_t const length = PiecesSize(pieces, count);
    if (length == 0) return 0;
    // A write that grows the file takes segments and clears what it leaves
    // uncovered: WriteFile's road, over the joined bytes.
    if (offset + length > file.get_FileRecord().LogicalLength) {
        std::vector<char> const joined = JoinPieces(pieces, count);
        return WriteFile(file, joined.data(), offset, static_cast<std::uint32_t>(joined.size()));
    }
    WriteRange(file, pieces, count, offset, length);
    return static_cast<std::uint32_t>(length);
}

void VolumeOnFile::ForEachEmbeddedFile(EmbeddedFileCallback const& callback) {
    std::uint32_t n = mFilesTable->get_RecordCount();
    for (std::uint32_t i = 1; i < n; ++i) {
        FileRecord rec;
        mFilesTable->ReadFileRecord(i, rec);
        if (rec.Name == 0) continue;
        smart_ptr<File_Embedded_OnFile> file(new File_Embedded_OnFile(this, rec.Name, i));
        file->Open();
        callback(*this, *file);
        file->Close();
    }
}

std::vector<std::uint64_t> VolumeOnFile::get_EmbeddedFileNames() const {
    return mFilesTable ? mFilesTable->NamesInOrder(1) : std::vector<std::uint64_t>();
}

void VolumeOnFile::ReadFileRecord(std::uint32_t index, FileRecord& record) { mFilesTable->ReadFileRecord(index, record); }

FileRecord VolumeOnFile::GetFileRecordByName(std::uint64_t name, std::uint32_t* index) {
    return mFilesTable->GetFileRecordByName(name, index);
}

void VolumeOnFile::RenameFile(std::uint32_t index, FileRecord& record, std::uint64_t newName) {
    mFilesTable->RenameFile(index, record, newName);
}

std::uint64_t VolumeOnFile::GetVolumeOffset(I_File_Embedded& file, std::uint64_t offset) {
    std::uint32_t size = get_SegmentSize();
    std::uint64_t logical = offset / size + 1;
    if (logical > kMaxSegmentHandle) return 0;
    std::uint32_t seg = mSegmentMap->Search(file, static_cast<std::uint32_t>(logical), false);
    return seg ? BeginOfSegment(seg) + offset % size : 0;
}

std::uint64_t VolumeOnFile::GetVolumeSegmentOffset(I_File_Embedded& file, std::uint32_t logical) {
    std::uint32_t seg = mSegmentMap->Search(file, logical, false);
    return seg ? BeginOfSegment(seg) : 0;
}

// ---- compaction and diagnosis --------------------------------------------------

void VolumeOnFile::ClearFreeSegments() {
    if (!mFile->get_IsOpen() || mFile->get_IsReadOnly()) return;
    std::uint32_t count = get_SegmentCount(), size = get_SegmentSize();
    constexpr std::uint32_t kBlock = 512;
    std::uint64_t nodes[kBlock];
    for (std::uint32_t h = get_MapSize() + 1; h <= count;) {
        std::uint32_t n = std::min(kBlock, count - h + 1);
        ReadMapNodes(h, n, nodes);
        for (std::uint32_t i = 0; i < n; ++i) {
            if (!PackedNode::IsFree(nodes[i])) continue;
            std::uint64_t begin = BeginOfSegment(h + i);
            JournalRange(begin, size);
            WriteZeros(begin, size);
        }
        h += n;
    }
}

void VolumeOnFile::Compact() {
    if (!mFile->get_IsOpen()) return;
    std::uint32_t start = get_MapSize() + 1;
    for (;;) {
        std::uint32_t hole = mSegmentMap->FindIndexOfSegmentWithValue(0, start);
        if (hole == 0) break;
        std::uint32_t used = mSegmentMap->FindFirstDataSegment(hole);
        if (used == 0 || used <= hole) break;
        MoveSegment(used, hole, EZeroInfo::kNever);
        start = hole + 1;
    }
    Truncate(EZeroInfo::kFollowVolume);
    mFile->Flush();
}

bool VolumeOnFile::DiagnoseFiles(std::string& report, int level) {
    bool ok = true;
    std::unordered_set<std::uint32_t> claimed;
    std::unordered_set<std::uint64_t> names;
    mSegmentMap->put_ClaimedSegments(&claimed);
    struct Reset {
        SegmentMap_RBTree& map;
        ~Reset() { map.put_ClaimedSegments(nullptr); }
    } reset{*mSegmentMap};
    std::vector<I_File_Embedded*> open = mOpenFiles.Items();
    for (I_File_Embedded* f : open) {
        if (f->get_FileRef() == kUnknownFileRef || f->get_FileRecord().Name == 0) continue;
        if (!names.insert(f->get_FileRecord().Name).second) continue;
        if (!mSegmentMap->Diagnose(*f, &report, level)) ok = false;
    }
    std::uint32_t n = mFilesTable->get_RecordCount(), named = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        try {
            FileRecord rec;
            mFilesTable->ReadFileRecord(i, rec);
            if (rec.Name == 0) continue;
            ++named;
            if (names.count(rec.Name)) continue;
            smart_ptr<File_Embedded_OnFile> file(new File_Embedded_OnFile(this, rec.Name, i));
            file->Open();
            if (!mSegmentMap->Diagnose(*file, &report, level)) ok = false;
            file->Close();
        } catch (xException const& e) {
            report += std::string(e.what()) + "\n";
            ok = false;
        } catch (...) {
            report += "Embedded file - unknown error.\n";
            ok = false;
        }
    }
    if (named != mHeader->get_FilesInTable()) {
        report += "Files table: the file count differs from the header.\n";
        ok = false;
    }
    return ok;
}

bool VolumeOnFile::Diagnose(String* text, std::uint32_t* count1, std::uint32_t* count2) {
    if (!mFile->get_IsOpen()) return false;
    if (text) *text = String();
    if (count1) *count1 = 0;
    if (count2) *count2 = 0;
    return true;
}

bool VolumeOnFile::Diagnose(smart_ptr<I_OStream> stream, int verboseLevel) {
    mDiagnoseText.clear();
    if (!mFile->get_IsOpen()) return false;
    DiagnoseReporter reporter(stream, static_cast<EVerboseLevel>(verboseLevel), kObject_File,
                              String::fromUtf8("VolumeOnFile: " + get_PathText().toUtf8()));
    bool ok;
    try {
        ok = DiagnoseFiles(mDiagnoseText, verboseLevel);
    } catch (...) {
        mDiagnoseText += "Volume - unknown error.\n";
        ok = false;
    }
    if (reporter.IsWriteAllowed() && !mDiagnoseText.empty()) {
        try {
            stream->put(mDiagnoseText.c_str(), static_cast<int>(mDiagnoseText.size()));
        } catch (...) {
            // A report that cannot be written does not change the verdict.
        }
    }
    reporter.put_Result(ok);
    return ok;
}

// ---- factories --------------------------------------------------------------------

smart_ptr<VolumeOnFile> Create_VolumeOver(std::uint16_t kind, smart_ptr<I_File> file, Cache* cache1) {
    return smart_ptr<VolumeOnFile>(new VolumeOnFile(kind, std::move(file), cache1, nullptr, nullptr));
}

smart_ptr<I_Volume> Create_VolumeOnFile(std::uint16_t kind, Cache* cache1, Cache* cache2, Cache* cache3) {
    smart_ptr<I_File> file = CreateFile(smart_ptr<I_Location>());
    return smart_ptr<I_Volume>(new VolumeOnFile(kind, file, cache1, cache2, cache3));
}

smart_ptr<I_Volume> Create_VolumeOnRAM(std::uint16_t kind) {
    return smart_ptr<I_Volume>(new VolumeOnFile(kind, smart_ptr<I_File>(new File_RAM), nullptr, nullptr, nullptr));
}

}  // namespace orx
