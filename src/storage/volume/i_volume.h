// I_Volume (interface id 2251): a volume file holding numbered embedded
// files in fixed-size segments. The database storage makes its volumes
// through Create_VolumeOnFile / Create_VolumeOnRAM (volume.h) and reaches
// them through this interface. A volume takes no locks: the database
// serialises all calls on it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "storage/volume/file_record.h"
#include "zshared/streams/i_file.h"
#include "zshared/streams/i_location.h"
#include "zshared/streams/i_stream.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_File_Embedded;
class I_RollbackJournal;
class I_SegmentMap;
class I_VolumeHeader;
class I_VolumeHeaderCustom;

// Zero-fill policy of an operation that gives or takes segments.
enum class EZeroInfo : std::uint8_t {
    kFollowVolume = 0,  // the volume's ZeroAllocated / ZeroDeleted decide
    kAlways = 1,
    kNever = 2,
};

// The slot of a volume in its database.
enum EVolumeKind : std::uint16_t {
    kVolumeDescription = 0,
    kVolumeData = 1,
    kVolumeBlobs = 2,
    kVolumeIndexes = 3,
    kVolumeTemporary = 4,
};

class I_Volume : public I_Unknown {
public:
    static constexpr unsigned int kIID = 2251;
    using EmbeddedFileCallback = std::function<void(I_Volume&, I_File&)>;

    // Those of the OS file.
    virtual bool get_Exists() const = 0;
    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    virtual void put_IsReadOnly(bool readOnly) = 0;
    virtual std::uint64_t get_Size() const = 0;

    virtual void Create() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Flush() = 0;
    // Flush without its sync: writes back what the volume holds of its
    // file and answers the file a sync then makes durable (null when none
    // is needed), so that a commit syncs its volumes together.
    virtual I_File* WriteBack() {
        Flush();
        return nullptr;
    }
    virtual void ThrowOut() = 0;

    virtual I_RollbackJournal* Get_RB_Journal() const = 0;
    virtual void Set_RB_Journal(I_RollbackJournal* journal) = 0;
    // Reloads everything the volume keeps of its file after the journal
    // put old bytes back.
    virtual void DoAfterRollback() = 0;

    virtual smart_ptr<I_Location> get_Location() const = 0;
    virtual void put_Location(smart_ptr<I_Location> location) = 0;

    virtual std::uint32_t get_SegmentSize() const = 0;
    virtual void put_SegmentSize(std::uint32_t size) = 0;
    virtual void put_BigEndian(bool big) = 0;
    virtual bool get_NeedSwap() const = 0;
    virtual std::uint32_t get_SegmentCount() const = 0;
    virtual I_SegmentMap* get_SegmentMap() const = 0;

    virtual bool get_ZeroAllocated() const = 0;
    virtual void put_ZeroAllocated(bool zero) = 0;
    virtual bool get_ZeroDeleted() const = 0;
    virtual void put_ZeroDeleted(bool zero) = 0;

    virtual I_VolumeHeader* get_Header() const = 0;
    virtual void put_CustomHeader(I_VolumeHeaderCustom* custom) = 0;
    // Open embedded files; item 1 is the files table.
    virtual std::uint32_t get_FileCount() const = 0;
    virtual I_File_Embedded* get_File(std::uint32_t i) const = 0;
    virtual std::uint16_t get_VolumeKind() const = 0;
    virtual void put_ReadingSchemaNoExceptionMode(bool on) = 0;
    virtual bool get_ReadingSchemaNoExceptionMode() const = 0;

    // The four-character type and creator codes of the volume's file, kept
    // as plain attributes ("????" until set).
    virtual std::uint32_t get_MacCreator() const = 0;
    virtual void put_MacCreator(std::uint32_t code) = 0;
    virtual std::uint32_t get_MacType() const = 0;
    virtual void put_MacType(std::uint32_t code) = 0;

    // Moves used segments into the holes after the map and cuts the file.
    virtual void Compact() = 0;
    // Overwrites the segments no file holds with zeros, so nothing a file
    // once held there outlives it (after a change of a file's key).
    virtual void ClearFreeSegments() {}
    virtual void Defragment() {}
    virtual void Repair() {}
    // The quick check: true for an open volume, with the text emptied and
    // both counts 0.
    virtual bool Diagnose(String* text, std::uint32_t* count1, std::uint32_t* count2) = 0;
    // Checks every embedded file's tree and record; never throws. With a
    // stream the findings are written to it as text.
    virtual bool Diagnose(smart_ptr<I_OStream> stream, int verboseLevel) = 0;
    // The findings of the last Diagnose as text.
    virtual String get_DiagnoseText() const = 0;

    virtual smart_ptr<I_File> MakeNewEmbeddedFile(std::uint64_t name) = 0;
    virtual void CreateFile(I_File_Embedded& file) = 0;
    virtual void ThrowOutFile(I_File_Embedded& file, EZeroInfo zero) = 0;
    virtual void AddEmbeddedFile(I_File_Embedded& file) = 0;
    virtual void RemoveEmbeddedFile(I_File_Embedded& file) = 0;
    virtual void SetFileLength(I_File_Embedded& file, std::uint64_t length, EZeroInfo onAllocate,
                               EZeroInfo onDelete) = 0;
    virtual std::uint32_t ReadFile(I_File_Embedded& file, char* buffer, std::uint64_t offset,
                                   std::uint32_t length) = 0;
    virtual std::uint32_t WriteFile(I_File_Embedded& file, char const* buffer, std::uint64_t offset,
                                    std::uint32_t length) = 0;
    virtual void FlushFile(I_File_Embedded&) {}
    // Calls back once for every embedded file but the files table, opened.
    virtual void ForEachEmbeddedFile(EmbeddedFileCallback const& callback) = 0;

    // The names of the embedded files the files table holds (none for a
    // volume without one), read from the table without opening the files.
    virtual std::vector<std::uint64_t> get_EmbeddedFileNames() const { return {}; }

    virtual void ReadFileRecord(std::uint32_t index, FileRecord& record) = 0;
    virtual FileRecord GetFileRecordByName(std::uint64_t name, std::uint32_t* index) = 0;
    virtual void RenameFile(std::uint32_t index, FileRecord& record, std::uint64_t newName) = 0;
};

}  // namespace orx
