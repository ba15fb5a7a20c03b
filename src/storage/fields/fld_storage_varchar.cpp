/*
 * Keeps a field's values in a VarCharFile that takes the place of the plain logical file in mFile,
 * with its reference file in mFile2. mVarCharFile is a bare pointer to the object mFile holds, so
 * code that replaces mFile must set it again. A conversion builds a complete second pair of files
 * and hands it over only when it is filled.
 */
#include "storage/fields/fld_storage_varchar.h"

#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "storage/files/logical_file.h"
#include "storage/volume/file_aspect_byte_swapped.h"

namespace orx {

VarCharFile* AttachVarCharFile(smart_ptr<I_LogicalFile>& file, smart_ptr<I_LogicalFile>& file2,
                               smart_ptr<I_File> refFile, bool swapPages) {
    // Taken before file is replaced below, since the new VarCharFile works over the same embedded
    // file; file must not be null here.
    smart_ptr<I_File> values = file->get_FileStorage();
    smart_ptr<VarCharFile> varChar(new VarCharFile(values, 0));
    if (swapPages)
        // The host keeps the aspect; the swapper outlives the VarChar file
        // and converts the pages still cached on its own.
        new File_Aspect_ByteSwapped(values, smart_ptr<I_Page_ByteSwapper>(varChar->get_ByteSwapper().get()));
    file = smart_ptr<I_LogicalFile>(varChar.get());
    if (refFile) {
        file2 = CreateLogicalFile(refFile, 1);
        varChar->put_RefFile(file2);
    }
    // The bare pointer stays valid after the local reference ends because file now holds the
    // object.
    return varChar.get();
}

void ConvertIntoNewVarCharFile(VarCharStorage& storage, I_TableStorage& tableStorage, std::uint32_t maxLength,
                               std::function<void(VarCharFile&)> const& fill) {
    smart_ptr<I_File> values = tableStorage.MakeNewFile(kEmbeded_Values, 0xFFFF, kStorage_Default, false, false);
    smart_ptr<I_File> refs = tableStorage.MakeNewFile(kEmbeded_VarCharRef, 0xFFFF, kStorage_Default, false, false);
    I_FieldEx* field = storage.get_FieldEx();
    if (!values || !refs) throw xFieldError(0x80511, field ? field->get_Name() : String());
    smart_ptr<VarCharFile> fresh(new VarCharFile(values, maxLength));
    new File_Aspect_ByteSwapped(values, smart_ptr<I_Page_ByteSwapper>(fresh->get_ByteSwapper().get()));
    fresh->put_RefFile(CreateLogicalFile(refs, 1));
    try {
        fresh->Create();
        fresh->get_RefFile()->Create();
        fill(*fresh);
    } catch (...) {
        // The half-built files go; the field keeps its old one.
        fresh->Close();
        fresh->ThrowOut();
        refs->ThrowOut();
        throw;
    }
    // Reached only after fill has returned, so the old files are dropped only for a complete new
    // pair.
    storage.put_Converted_20_23(fresh);
}

bool VarCharStorage::get_Exists() const {
    OpenFilesNow();
    // Values cannot be found without the reference file, so both files must be there.
    return mFile2 && mFile2->get_IsOpen() && FldStorage::get_Exists();
}

void VarCharStorage::Close() {
    // Cleared before the base closes the file it points to.
    mVarCharFile = nullptr;
    FldStorage::Close();
}

void VarCharStorage::SetRecordCount(std::uint32_t count) {
    OpenFilesNow();
    if (mVarCharFile) mVarCharFile->SetRecordCount(count);
    if (mNullFile) mNullFile->SetItemsCount(count, true);
}

void VarCharStorage::MakeNewFile() {
    FldStorage::MakeNewFile();
    // An attached file must not be wrapped a second time.
    if (!mFile || mVarCharFile) return;
    mVarCharFile = AttachVarCharFile(mFile, mFile2, MakeEmbeddedFile_(kEmbeded_VarCharRef, false), true);
}

void VarCharStorage::RenameFile() {
    OpenFilesNow();
    FldStorage::RenameFile();
    if (mFile && mFile2) Rename_(mFile2.get(), kEmbeded_VarCharRef);
}

void VarCharStorage::put_ConvertedFiles(FldStorage* other) {
    OpenFilesNow();
    FldStorage::put_ConvertedFiles(other);
    // The base call may have changed mFile, so the pointer is derived again; it becomes null when
    // mFile is no VarCharFile.
    mVarCharFile = dynamic_cast<VarCharFile*>(mFile.get());
}

void VarCharStorage::put_Converted_20_23(smart_ptr<VarCharFile> file) {
    OpenFilesNow();
    auto dropOne = [](smart_ptr<I_LogicalFile>& f) {
        if (f && f->get_IsOpen()) {
            f->Close();
            f->ThrowOut();
        }
    };
    // The old files go first, so that RenameFile below can give their names to the new pair.
    dropOne(mFile);
    dropOne(mFile2);
    mVarCharFile = file.get();
    mFile = smart_ptr<I_LogicalFile>(file.get());
    mFile2 = file ? file->get_RefFile() : nullptr;
    RenameFile();
}

}  // namespace orx
