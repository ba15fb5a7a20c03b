// FilesTableEmb: the files table of a volume, itself embedded file record 0.
// It holds one 24-byte FileRecord per embedded file and mirrors them in a
// map from name to (index, record), so name look-ups read nothing, and the
// free records in a set, so a new file takes the lowest free record without
// a read of every record before it. Every record read back is checked
// before the volume trusts it.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "storage/volume/file_embedded.h"
#include "zshared/containers/probe_slots.h"

namespace orx {

class FilesTableEmb : public File_Embedded_OnFile {
public:
    explicit FilesTableEmb(VolumeOnFile* volume);

    void WriteFileRecord(std::uint32_t index, FileRecord const& record, bool flush);
    void ReadFileRecord(std::uint32_t index, FileRecord& record);
    FileRecord GetFileRecordByName(std::uint64_t name, std::uint32_t* index) const;
    void RenameFile(std::uint32_t index, FileRecord& record, std::uint64_t newName);
    void DeleteFile(std::uint32_t index);
    std::uint32_t GetFreeFileRef();
    void LoadFromDiskToMap();
    // Every record from index `first` on, in index order, read in large
    // chunks rather than one record a read.
    void ForEachRecord(std::uint32_t first, std::function<void(std::uint32_t, FileRecord const&)> const& fn);
    // The names of the records from index `first` on, in index order: from
    // the names kept in memory while they account for every named record
    // once, else read from the table.
    std::vector<std::uint64_t> NamesInOrder(std::uint32_t first);
    void DoAfterRollback();
    bool MoveSegment(std::uint32_t from, std::uint32_t to);
    std::uint32_t get_RecordCount() const {
        return static_cast<std::uint32_t>(mRecord.LogicalLength / kFileRecordSize);
    }

protected:
    void DoCreate() override;
    void DoOpen() override;
    void DoClose() override;

private:
    void CheckOwnRecord();

    struct Named {
        FileRecord record;  // its Name is the key; 0: a free slot
        std::uint32_t index = 0;
    };
    static std::uint64_t NameOf(Named const& named) { return named.record.Name; }

    // Nothing walks the names in order: slots by name, sized at each load,
    // made and let go in one piece for the tens of thousands of files of a
    // database of many tables.
    ProbeSlots<Named, &FilesTableEmb::NameOf> mNames;
    // The records past the table's own that hold no file.
    std::set<std::uint32_t> mFree;
    // Whether the last load found a free record. The rule of reuse counts
    // the load's free records as one name: a table whose names and that
    // one make up its count takes new files at its end.
    bool mLoadedFree = false;
};

}  // namespace orx
