// File_Embedded_OnFile: a file inside a volume, known by a 64-bit numeric
// name. Its Do… steps go to the volume; it keeps the working copy of its
// record, the loaded root of its segment tree (owned) and the last segment
// looked up. It registers with its volume on construction and leaves on
// destruction; it does not hold the volume, which tells it when it goes.
// On a cached volume its pages live in the volume's first page cache
// (aspect slot 0); the cache learns its byte order, ciphers and journal
// through I_PageCacheFile.
#pragma once

#include "kernel/objects/database_serial.h"
#include "kernel/encryption/i_encryptor.h"
#include "storage/files/i_encryptable_file.h"
#include "storage/files/i_numerically_named_file.h"
#include "storage/volume/i_file_embedded.h"
#include "storage/volume/i_page_cache_file.h"
#include "zshared/streams/file.h"

namespace orx {

class VolumeOnFile;

// Field storages rename through I_NumericallyNamedFile; both interfaces
// share the one name. Fields hand their cipher pair in through
// I_EncryptableFile; the page cache reads it back through I_PageCacheFile.
class File_Embedded_OnFile : public File, public I_File_Embedded, public I_PageCacheFile,
                             public I_NumericallyNamedFile, public I_EncryptableFile {
    ORX_IMPLEMENT_REFCOUNT_IN_TURN
public:
    File_Embedded_OnFile(VolumeOnFile* volume, std::uint64_t name, std::uint32_t fileRef);
    ~File_Embedded_OnFile() override;

    void* QueryInterface(unsigned int iid) const override;

    // I_File_Embedded
    I_Volume* get_Volume() const override;
    bool get_NeedSwap() const override { return mNeedSwap; }
    std::uint64_t get_NumericName() const override { return mNumericName; }
    bool put_NumericName(std::uint64_t name) override;
    FileRecord& get_FileRecord() override { return mRecord; }
    std::uint32_t get_FileRef() const override { return mFileRef; }
    void put_FileRef(std::uint32_t ref) override { mFileRef = ref; }
    RBTree_Node* get_HeadNode() const override { return mHead; }
    void put_HeadNode(RBTree_Node* node) override { mHead = node; }
    void GetLastUsedSegment(std::uint32_t& logical, std::uint32_t& segment) const override {
        logical = mLastLogical;
        segment = mLastSegment;
    }
    void SetLastUsedSegment(std::uint32_t logical, std::uint32_t segment) override {
        mLastLogical = logical;
        mLastSegment = segment;
    }
    void SetEncryptorRequired(bool required) override { mEncryptorRequired = required; }
    bool GetEncryptorRequired() const override { return mEncryptorRequired; }
    void OnCloseVolume() override;
    void OnDestroyVolume() override;

    // I_PageCacheFile
    bool DetectIfSwap() const override { return mNeedSwap; }
    I_Encryptor* GetEncryptor(int direction) const override;
    I_RollbackJournal* Get_RB_Journal() const override;
    void SaveBeforeWriteBack(std::uint64_t end) override;

    // I_EncryptableFile
    // Stores the cipher of a direction (0 encrypts, 1 decrypts) for the
    // pages loaded from now on and clears the applied mark.
    void SetEncryptor(I_Encryptor* encryptor, int direction) override;
    bool get_EncryptionAttributesApplied() const override { return mEncryptionApplied; }
    // Applied: the file's pages are stored under the current pair; the
    // cached ones take it for their next write.
    void put_EncryptionAttributesApplied(bool applied) override;
    // Rewrites every page of the file under the current encryptor, reading
    // what is not cached with the current decryptor; once per change of pair.
    void ApplyEncryptionAttributes() override;

    // I_File
    bool get_Exists() const override;
    void Close() override;
    void ThrowOut() override;
    bool get_IsOpen() const override { return mIsOpenEmb; }
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool readOnly) override;
    String get_Name() const override;
    String get_Path() const override;

    // Frees the file's cached pages, writing the changed ones first when
    // `write`; nothing for an uncached file.
    void FreeCachedPages(bool write);
    // Drops the loaded tree and the last-used pair.
    void ForgetTree();
    // Takes the record as read again after a rollback, dropping all that
    // was loaded or cached before.
    void ResetAfterRollback(FileRecord const& record);
    VolumeOnFile* get_VolumeImp() const { return mVolume; }

protected:
    void DoCreate() override;
    void DoOpen() override;
    void DoClose() override;
    void DoFlush() override;
    void DoThrowOut() override;
    std::uint64_t DoGetLengthOfClosed() const override;
    std::uint64_t DoGetLengthOfOpened() const override { return mRecord.LogicalLength; }
    void DoPutLength(std::uint64_t length) override;
    std::uint32_t DoRead(char* buffer, std::uint64_t pos, std::uint32_t n) override;
    std::uint32_t DoWrite(char const* buffer, std::uint64_t pos, std::uint32_t n) override;
    std::uint32_t DoWritePieces(BytePiece const* pieces, std::uint32_t count, std::uint64_t pos,
                                std::uint32_t n) override;

    // Reads the record by FileRef or by name when it is not read yet.
    void LoadRecord();

    std::uint64_t mNumericName;
    std::uint32_t mLastLogical = 0;
    std::uint32_t mLastSegment = 0;
    VolumeOnFile* mVolume;
    bool mNeedSwap = false;
    FileRecord mRecord;
    std::uint32_t mFileRef;
    bool mIsOpenEmb = false;
    RBTree_Node* mHead = nullptr;
    bool mEncryptorRequired = false;
    bool mEncryptionApplied = false;
    smart_ptr<I_Encryptor> mEncryptor;
    smart_ptr<I_Encryptor> mDecryptor;
};

}  // namespace orx
