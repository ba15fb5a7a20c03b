// FldStorage: the storage of one field of a disk table. It makes, opens,
// closes, resizes, renames and throws out the field's files through its
// table storage, and keeps the field's flag word and method. The field and
// the table storage are back pointers, not counted. FldStorage_Bool keeps
// the values of a boolean field as bits.
//
// The files of a field read from the schema of a database being opened are
// made and opened by the first call that needs them (OpenFilesNow, which
// every way to the files passes): an open of many tables pays only for the
// files a host touches, and a close has nothing to let go of for the rest.
#pragma once

#include <atomic>

#include "storage/files/file_of_bits.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/files/i_logical_file.h"
#include "storage/tables/i_table_storage.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

class I_DatabaseEx;
class SegmentFile;

class FldStorage : public I_FldStorage, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    FldStorage(I_FieldEx* field, I_TableStorage* tableStorage, std::uint16_t flags);
    ~FldStorage() override;

    void* QueryInterface(unsigned int iid) const override;

    // I_Storage.
    bool get_Exists() const override {
        OpenFilesNow();
        return mFile && mFile->get_Exists();
    }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool) override;
    // xDBError 0x51503 when the value file lies on a volume opened
    // read-only: a change must be refused before anything is written.
    void CheckWritable() const;
    std::uint64_t get_Size() const override;
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;

    I_FieldEx* get_FieldEx() const override { return mField; }
    void put_Field(I_FieldEx* field) override { mField = field; }
    std::uint16_t& get_Flags() override { return mFlags; }
    std::uint16_t get_FlagWord() const { return mFlags; }
    void put_Flags(std::uint16_t flags) override { mFlags |= flags; }
    void ClearFlags(std::uint16_t flags) override { mFlags &= static_cast<std::uint16_t>(~flags); }
    std::uint16_t get_Index() const override;
    void OnDropField() override { ThrowOut(); }
    I_LogicalFile* get_File() const override {
        OpenFilesNow();
        return mFile.get();
    }
    I_LogicalFile* get_File2() const override {
        OpenFilesNow();
        return mFile2.get();
    }
    I_LogicalFile* get_File3() const override {
        OpenFilesNow();
        return mFile3.get();
    }
    // The segment file of a storage that keeps its values in one (null for
    // the others): asked on every value read, so no cast is needed.
    virtual SegmentFile* get_SegmentFile() const { return nullptr; }
    FileOfBits* get_NullFile() const override {
        OpenFilesNow();
        return mNullFile.get();
    }
    void MakeNullable() override;
    void DropNullable() override;
    smart_ptr<I_Index> get_IndexFile(bool build) override;
    void MakeTmpIndexed() override;
    void MakeIndexed() override;
    void DropTmpIndexed() override;
    void DropIndexed() override;
    void Reindex() override;
    void MakeUnique() override;
    void DropUnique() override;
    void ThrowOutIndexFile() override;
    void SetRecordCount(std::uint32_t count) override;
    smart_ptr<I_Method> get_Method() const override { return mMethod; }
    void put_Method(smart_ptr<I_Method> method) override { mMethod = std::move(method); }

    I_TableStorage* get_TableStorage() const { return mTableStorage; }
    void put_TableStorage(I_TableStorage* storage) { mTableStorage = storage; }

    virtual void MakeNewFile();
    virtual void RenameFile();
    virtual void put_ConvertedFiles(FldStorage* other);
    virtual void MakeNewNullFile();
    virtual void RenameNullFile();
    virtual void RemakeIndexInstance();
    virtual void ChangeIndexType();
    // A temporary index: named "tmp_index_" and its id, not kept by name.
    virtual void MakeNewIndexFileLight();
    // The index object over a new embedded file; the file is made or
    // opened by the caller. Only for an indexed field without an index.
    virtual void MakeNewIndexFile(bool b1, int indexID);
    virtual void RenameIndexFile() { Reindex(); }
    // The field's index name, chosen once: "<table>_<field>_idx", or, when
    // an index of the database has that name, one made from the index's id
    // (taken from the database when indexID is 0).
    void PrepareIndexName(int& indexID, bool temporary);
    // Whether the index counts one entry for each record of the table (an
    // index by words counts words and is not compared). An index that went
    // out of step, e.g. a file cut short, would answer searches wrongly.
    bool IndexCountsMatch(std::uint32_t* indexed = nullptr, std::uint32_t* records = nullptr) const;

    // Whether the value file holds a cell for each record slot of the table,
    // no more and no fewer: a count of the table's that damage changed
    // shows here, since the files follow every change of the slots. The
    // length found and the length wanted come back for the report.
    virtual bool CellsMatchRecordSlots(std::uint64_t* length, std::uint64_t* wanted) const;
    // Cuts a value file that left its cipher to the cells of its record
    // slots: the padding the cipher's blocks took stays otherwise.
    void DropCipherPadding();

    // The length the value file takes for `count` records of `width` bytes;
    // an encrypted file is padded so that whole cipher blocks cover it.
    static std::uint64_t ValueFileLength(std::uint32_t width, std::uint32_t count, bool encrypted);

    // In a schema read, in place of making the files: they are made (and
    // opened, once Open asked for it) by the first OpenFilesNow. The index
    // keeps its name from now on and the database finds it by that name.
    void DeferFiles();
    // Makes and opens the files put off by DeferFiles; a file found damaged
    // throws the error an eager open would have, and the next call tries
    // again. Safe from several threads: it takes the database's serial.
    void OpenFilesNow() const {
        if (mFilesState.load(std::memory_order_acquire) != EFilesState::kReady) OpenFilesLate_();
    }
    // The files wait no more and are not made: as after a close. For a
    // field that leaves its table before it was used.
    void DropDeferral();
    // Whether the files still wait for their first use.
    bool get_FilesDeferred() const { return mFilesState.load(std::memory_order_acquire) != EFilesState::kReady; }
    // Whether the last build of the unique index found a key held twice in
    // the stored values (files that hold part of a flush): the field works
    // without its index (searches and key checks read the values) and no
    // build is tried again until the next Reindex.
    bool get_KeysRepeat() const { return mKeysRepeat; }

protected:
    smart_ptr<I_File> MakeEmbeddedFile_(EmbededType kind, bool b1);
    // Lets go of the index object, which answers from then on that it went.
    void LetIndexGo_();
    void Rename_(I_LogicalFile* file, EmbededType kind);
    bool IsTemporary_() const { return (mFlags & 0x0100) != 0; }
    // The database of the field's table; null when it has none.
    I_DatabaseEx* Database_() const;
    // Fills the index from the stored values. A build that fails leaves no
    // index behind (a half-filled one would answer searches wrongly); the
    // flags stay, so the next use builds it again.
    void BuildIndex_();
    // BuildIndex_ over stored values that may hold a key twice: a unique
    // index that meets one leaves the field without it (get_KeysRepeat),
    // with a warning whatever the warnings mode, rather than an error at
    // every later use of the field.
    void BuildIndexNotingRepeats_();
    // The index of a field just made on a table with records, into the file
    // just made: every record holds the same new value, read once.
    void BuildIndexOfNewField_();
    smart_ptr<I_Index> MakeIndexOver_(smart_ptr<I_File> file, int indexID, String const& name, bool withStyle);

    // kMakeLater: no file made yet; kOpenLater: Open came meanwhile;
    // kOpening: the one opener works (its own inner calls pass through).
    enum class EFilesState : std::uint8_t { kReady, kMakeLater, kOpenLater, kOpening };
    void OpenFilesLate_() const;
    // What Open does for files that are made.
    void OpenFiles_();
    // The database stops finding the index of a deferred field by name.
    void RegisterDeferredIndex_();
    void ForgetDeferredIndex_();

    I_TableStorage* mTableStorage;
    I_FieldEx* mField;
    smart_ptr<I_LogicalFile> mFile;
    smart_ptr<I_LogicalFile> mFile2;
    smart_ptr<I_LogicalFile> mFile3;
    smart_ptr<FileOfBits> mNullFile;
    smart_ptr<I_Index> mIndex;
    smart_ptr<I_Method> mMethod;
    std::uint16_t mFlags;
    bool mKeysRepeat = false;
    mutable std::atomic<EFilesState> mFilesState{EFilesState::kReady};
    // Where a deferred field's index is known by name, and that name.
    I_DatabaseEx* mDeferredIn = nullptr;
    String mDeferredIndexName;
};

class FldStorage_Bool : public FldStorage {
public:
    using FldStorage::FldStorage;
    // Its bits are not cells of a width.
    bool CellsMatchRecordSlots(std::uint64_t*, std::uint64_t*) const override { return true; }
    void MakeNewFile() override;
    void MakeNewIndexFile(bool b1, int indexID) override;
    void putFile_24(smart_ptr<I_LogicalFile> file) { mFile = std::move(file); }
};

}  // namespace orx
