// VarCharStorage: the storage of a VarChar or VarBinary field. Its values
// live in a VarCharFile over the value file; the reference file the
// VarCharFile finds its pages by is the storage's second file.
#pragma once

#include "storage/fields/fld_storage.h"
#include "storage/varchar/varchar_file.h"

#include <functional>

namespace orx {

class VarCharStorage : public FldStorage {
public:
    using FldStorage::FldStorage;

    bool get_Exists() const override;
    void Close() override;
    void SetRecordCount(std::uint32_t count) override;
    // The VarChar file's diagnosis counts its records against the table's.
    bool CellsMatchRecordSlots(std::uint64_t*, std::uint64_t*) const override { return true; }
    void MakeNewFile() override;
    void RenameFile() override;
    void put_ConvertedFiles(FldStorage* other) override;

    // Takes over a VarChar file built beside the field (a format
    // conversion): the old files go, the new ones take the field's names.
    void put_Converted_20_23(smart_ptr<VarCharFile> file);

    VarCharFile* get_VarCharFile() const {
        OpenFilesNow();
        return mVarCharFile;
    }

private:
    VarCharFile* mVarCharFile = nullptr;  // held by mFile
};

// A format upgrade's new VarChar file: made beside the storage's files (a
// values file and a reference file of no field id) for items of at most
// maxLength bytes, filled by `fill`, then taken over by the storage. When
// the files cannot be made the storage's field is named with 0x80511; when
// `fill` fails the new files go and the storage keeps its old ones.
void ConvertIntoNewVarCharFile(VarCharStorage& storage, I_TableStorage& tableStorage, std::uint32_t maxLength,
                               std::function<void(VarCharFile&)> const& fill);

// Shared by the storages that keep a VarChar file over their value file:
// replaces the value file by a VarChar file over the same embedded file and
// gives it the reference file, made as the second file. With swapPages the
// pages of a foreign-endian volume are converted on load and save.
// Without a reference file the VarChar file is still made; the caller's
// get_Exists then reports the storage as incomplete.
VarCharFile* AttachVarCharFile(smart_ptr<I_LogicalFile>& file, smart_ptr<I_LogicalFile>& file2,
                               smart_ptr<I_File> refFile, bool swapPages);

}  // namespace orx
