// VolumeOnFile: a volume over one OS file (disk or memory). It reads and
// writes the header, allocates, frees and moves segments, turns byte ranges
// of embedded files into ranges of the OS file, and compacts and diagnoses
// the volume. It owns its header, files table and segment map; open
// embedded files register themselves and are not held. No locks: the
// database serialises every call on a volume.
#pragma once

#include <exception>
#include <memory>
#include <vector>

#include "kernel/objects/database_serial.h"
#include "storage/volume/i_volume.h"
#include "storage/volume/open_file_list.h"
#include "storage/volume/volume_header.h"

namespace orx {

class Cache;
class FilesTableEmb;
class SegmentMap_RBTree;

class VolumeOnFile : public I_Volume {
    ORX_IMPLEMENT_REFCOUNT_IN_TURN
public:
    VolumeOnFile(std::uint16_t kind, smart_ptr<I_File> file, Cache* cache1, Cache* cache2,
                 Cache* cache3);
    ~VolumeOnFile() override;

    void* QueryInterface(unsigned int iid) const override;

    bool get_Exists() const override { return mFile->get_Exists(); }
    bool get_IsOpen() const override { return mFile->get_IsOpen(); }
    bool get_IsReadOnly() const override { return mFile->get_IsReadOnly(); }
    void put_IsReadOnly(bool readOnly) override { mFile->put_IsReadOnly(readOnly); }
    std::uint64_t get_Size() const override { return mFile->get_Size(); }

    void Create() override;
    // With put_HoldOpenFailure set, a volume whose map or files table fails
    // its checks (or, but for the description volume, whose header does not
    // read) stays open on its OS file only: the failure is held until
    // DoAfterRollback (after the journal put the volume back) checks it
    // again, the volume is made anew, or ThrowHeldOpenFailure raises it.
    void Open() override;
    void Close() override;
    void Flush() override;
    // Sets the OS file's length to the volume's where a growth left it in
    // memory only (AllocateSegment); the commit's write-back, WriteBack and
    // Close do so before they write.
    void SetFileLength();
    I_File* WriteBack() override;
    void ThrowOut() override;

    I_RollbackJournal* Get_RB_Journal() const override { return mJournal; }
    void Set_RB_Journal(I_RollbackJournal* journal) override { mJournal = journal; }
    void DoAfterRollback() override;
    // After a failed write, when memory may hold what the files do not:
    // the cached pages of the open files go unwritten and the OS file
    // closes, writing nothing, so that the file stays as the journal knows
    // it. Whatever its files still try later finds the volume closed.
    // Answers whether the OS file let go of changes it held in memory
    // (File::put_ChangeWatch): the volume's own records as its caches keep
    // them may then differ from the file.
    bool Abandon();
    void put_HoldOpenFailure(bool hold) { mHoldOpenFailure = hold; }
    bool get_HasHeldOpenFailure() const { return static_cast<bool>(mHeldOpenFailure); }
    // Closes the OS file and raises the held failure; nothing when none.
    void ThrowHeldOpenFailure();

    smart_ptr<I_Location> get_Location() const override { return mFile->get_Location(); }
    void put_Location(smart_ptr<I_Location> location) override;

    std::uint32_t get_SegmentSize() const override { return mHeader->get_SegmentSize(); }
    void put_SegmentSize(std::uint32_t size) override { mHeader->put_SegmentSize(size); }
    void put_BigEndian(bool big) override { mHeader->put_BigEndian(big); }
    bool get_NeedSwap() const override { return mHeader->get_NeedSwap(); }
    std::uint32_t get_SegmentCount() const override;
    I_SegmentMap* get_SegmentMap() const override;

    bool get_ZeroAllocated() const override { return mZeroAllocated; }
    void put_ZeroAllocated(bool zero) override { mZeroAllocated = zero; }
    bool get_ZeroDeleted() const override { return mZeroDeleted; }
    void put_ZeroDeleted(bool zero) override { mZeroDeleted = zero; }

    I_VolumeHeader* get_Header() const override { return mHeader.get(); }
    void put_CustomHeader(I_VolumeHeaderCustom* custom) override { mHeader->put_CustomHeader(custom); }
    std::uint32_t get_FileCount() const override { return static_cast<std::uint32_t>(mOpenFiles.Count()); }
    I_File_Embedded* get_File(std::uint32_t i) const override;
    std::uint16_t get_VolumeKind() const override { return mKind; }
    void put_ReadingSchemaNoExceptionMode(bool on) override { mReadingSchemaNoExceptionMode = on; }
    bool get_ReadingSchemaNoExceptionMode() const override { return mReadingSchemaNoExceptionMode; }

    std::uint32_t get_MacCreator() const override { return mMacCreator; }
    void put_MacCreator(std::uint32_t code) override { mMacCreator = code; }
    std::uint32_t get_MacType() const override { return mMacType; }
    void put_MacType(std::uint32_t code) override { mMacType = code; }

    void Compact() override;
    void ClearFreeSegments() override;
    bool Diagnose(String* text, std::uint32_t* count1, std::uint32_t* count2) override;
    bool Diagnose(smart_ptr<I_OStream> stream, int verboseLevel) override;
    String get_DiagnoseText() const override { return String::fromUtf8(mDiagnoseText); }

    smart_ptr<I_File> MakeNewEmbeddedFile(std::uint64_t name) override;
    void CreateFile(I_File_Embedded& file) override;
    void ThrowOutFile(I_File_Embedded& file, EZeroInfo zero) override;
    void AddEmbeddedFile(I_File_Embedded& file) override { mOpenFiles.Add(&file); }
    void RemoveEmbeddedFile(I_File_Embedded& file) override;
    void SetFileLength(I_File_Embedded& file, std::uint64_t length, EZeroInfo onAllocate,
                       EZeroInfo onDelete) override;
    std::uint32_t ReadFile(I_File_Embedded& file, char* buffer, std::uint64_t offset,
                           std::uint32_t length) override;
    std::uint32_t WriteFile(I_File_Embedded& file, char const* buffer, std::uint64_t offset,
                            std::uint32_t length) override;
    // As WriteFile of the pieces' bytes laid end to end: within the file's
    // length they go out gathered, without a copy.
    std::uint32_t WriteFilePieces(I_File_Embedded& file, BytePiece const* pieces, std::uint32_t count,
                                  std::uint64_t offset);
    void ForEachEmbeddedFile(EmbeddedFileCallback const& callback) override;
    std::vector<std::uint64_t> get_EmbeddedFileNames() const override;

    void ReadFileRecord(std::uint32_t index, FileRecord& record) override;
    FileRecord GetFileRecordByName(std::uint64_t name, std::uint32_t* index) override;
    void RenameFile(std::uint32_t index, FileRecord& record, std::uint64_t newName) override;

    // Segment work used by the map, the files table and the tests.
    // `fresh` tells whether the segment (every one of them) lay wholly past
    // the volume file's end, so that it holds zeros.
    std::uint32_t AllocateSegment(EZeroInfo zero, bool* fresh = nullptr);
    void AllocateSegments(I_File_Embedded& file, std::uint32_t count, EZeroInfo zero, bool* fresh = nullptr);
    void DeallocateSegments(I_File_Embedded& file, std::uint32_t count, EZeroInfo zero);
    void MoveSegment(std::uint32_t from, std::uint32_t to, EZeroInfo zero);
    void Truncate(EZeroInfo zero);
    void IncreaseMapSize();
    std::uint64_t GetVolumeOffset(I_File_Embedded& file, std::uint64_t offset);
    std::uint64_t GetVolumeSegmentOffset(I_File_Embedded& file, std::uint32_t logical);
    void UpdateEmbeddedFiles(std::uint32_t from, std::uint32_t to);

    // The offset of segment n (from 1) in the OS file; 0x99000 when none.
    std::uint64_t BeginOfSegment(std::uint32_t n) const;
    // Map nodes (in machine order), read and written straight in the file.
    std::uint64_t ReadMapNode(std::uint32_t handle);
    void ReadMapNodes(std::uint32_t first, std::uint32_t count, std::uint64_t* out);
    void WriteMapNode(std::uint32_t handle, std::uint64_t value);
    std::uint32_t get_MapSize() const { return mHeader->get_MapSize(); }
    bool get_IsBigEndianVolume() const { return mHeader->get_BigEndian(); }
    I_File& get_OSFile() const { return *mFile; }
    VolumeOnFileHeader& get_HeaderImp() const { return *mHeader; }
    FilesTableEmb& get_FilesTable() const { return *mFilesTable; }
    SegmentMap_RBTree& get_Map() const { return *mSegmentMap; }
    Cache* get_Cache(int i) const { return i == 1 ? mCache1 : i == 2 ? mCache2 : mCache3; }
    String get_PathText() const { return mFile->get_Path(); }
    // Raises 0x59509 when a record read back cannot describe a file of
    // this volume (segments outside it, a length its segments cannot hold).
    void CheckFileRecord(FileRecord const& record) const;
    // Saves the old bytes of a range to the journal before they change
    // (nothing without a journal); `flush` makes them durable at once, else
    // the caller makes them durable (JournalDurable) before it writes.
    void JournalRange(std::uint64_t offset, std::uint64_t length, bool flush = true);
    // Makes the saved copies of a range durable before it is written.
    void JournalDurable(std::uint64_t offset, std::uint64_t length);
    void JournalSize(std::uint64_t oldLength);
    // Saves, without a sync, what a write growing `file` to `end` will
    // change outside the file's own pages: its record in the files table,
    // and the volume header when new segments are taken.
    void SaveBeforeGrowth(I_File_Embedded& file, std::uint64_t end);
    // Save, without a sync, the page of a map node and the pieces of a
    // files-table record that a change is about to write. A change of the
    // volume's own records writes several pages one after another, each
    // right after its copy is durable: saved first, all their copies go
    // durable in one sync (often the one a growth of the file makes anyway)
    // instead of one sync a page.
    void SaveMapNode(std::uint32_t handle);
    void SaveFileRecord(std::uint32_t index);

    // Writes the pieces' bytes (zeros when null) over a range of an
    // embedded file that its segments already cover, saving the old bytes
    // to the journal first.
    void WriteRange(I_File_Embedded& file, BytePiece const* pieces, std::uint32_t count, std::uint64_t offset,
                    std::uint64_t length);

private:
    std::uint64_t ReadMapNodeUnchecked(std::uint32_t handle) { return ReadMapNode(handle); }
    void WriteZeros(std::uint64_t offset, std::uint64_t length);
    bool ZeroOnAllocate(EZeroInfo z) const {
        return z == EZeroInfo::kAlways || (z == EZeroInfo::kFollowVolume && mZeroAllocated);
    }
    bool ZeroOnDelete(EZeroInfo z) const {
        return z == EZeroInfo::kAlways || (z == EZeroInfo::kFollowVolume && mZeroDeleted);
    }
    void CheckOpenFile(I_File_Embedded& file) const;
    void CheckAfterOpen();
    void ClaimFile();
    bool DiagnoseFiles(std::string& report, int level);

    I_RollbackJournal* mJournal = nullptr;
    std::uint16_t mKind;
    smart_ptr<I_File> mFile;
    Cache* mCache1;
    Cache* mCache2;
    Cache* mCache3;
    OpenFileList mOpenFiles;
    bool mZeroAllocated = true;
    bool mZeroDeleted = false;
    bool mReadingSchemaNoExceptionMode = false;
    bool mHoldOpenFailure = false;
    std::exception_ptr mHeldOpenFailure;
    smart_ptr<VolumeOnFileHeader> mHeader;
    smart_ptr<FilesTableEmb> mFilesTable;
    smart_ptr<SegmentMap_RBTree> mSegmentMap;
    std::string mDiagnoseText;
    std::uint32_t mMacCreator = 0x3F3F3F3F;  // "????"
    std::uint32_t mMacType = 0x3F3F3F3F;
};

// A volume over a new disk file (its location set later with put_Location).
smart_ptr<I_Volume> Create_VolumeOnFile(std::uint16_t kind, Cache* cache1, Cache* cache2,
                                        Cache* cache3);
// A volume over a new memory file, uncached.
smart_ptr<I_Volume> Create_VolumeOnRAM(std::uint16_t kind);
// A volume over the given OS file (tests, tools).
smart_ptr<VolumeOnFile> Create_VolumeOver(std::uint16_t kind, smart_ptr<I_File> file, Cache* cache1 = nullptr);

}  // namespace orx
