// VarCharFile: one variable-length byte string per record of a table, for
// the values of a VarChar field. A page file whose data pages each hold the
// strings of a run of consecutive RecIDs; a reference file beside it (a
// logical file of u32 items, one per logical page) gives the first RecID of
// every page, so the page of a RecID is found by binary search. Records are
// added at the end, strings change size in place, and a page that overflows
// is split in two.
//
// Not thread-safe: the owning field storage serialises all calls. The page
// object stays locked on the page it last worked on until the file is
// flushed, committed or rolled back.
#pragma once

#include <cstdint>
#include <vector>

#include "storage/files/page_file.h"
#include "storage/varchar/varchar_page.h"
#include "storage/volume/file_aspect_byte_swapped.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/bit_set.h"
#include "zshared/containers/unset_bytes.h"

namespace orx {

class VarChar_ByteSwapper;

class VarCharFile : public PageFile {
public:
    // The second argument is not used: VarChar pages are always 4096 bytes.
    VarCharFile(smart_ptr<I_File> file, std::uint32_t unused = 0);
    ~VarCharFile() override;

    void put_RefFile(smart_ptr<I_LogicalFile> refFile) {
        mRefFile = refFile;
        DropReferences();
    }
    smart_ptr<I_LogicalFile> get_RefFile() const { return mRefFile; }

    void MakeNewPages() override;
    void OnRollBack() override;
    void DestroyPages() override;

    // Copies at most maxLength bytes of the record; answers the count.
    std::uint32_t ReadRecord(RecID recID, char* buffer, std::uint32_t maxLength);
    // The strings of the pages that hold a run of records, copied in order:
    // page k holds records pages[k].first .. first + count - 1, string j of
    // it bytes starts[pages[k].starts + j] .. starts[pages[k].starts + j + 1]
    // of `bytes` (each page's strings start on an even byte).
    struct StringsCopy {
        struct PageRun {
            RecID first;
            std::uint32_t count;
            std::size_t starts;
        };
        UnsetBytes bytes;
        std::vector<std::size_t> starts;
        std::vector<PageRun> pages;
    };
    // Copies the strings of each page that holds a record of `wanted`
    // (every record, when null) within first..last. These are the pages
    // ReadRecord of those records reads, and a damaged one fails as it
    // does there.
    void CopyStringsOf(RecID first, RecID last, BitSet const* wanted, StringsCopy& copy);
    // Stores the record (an existing one or the next after the last);
    // answers length.
    std::uint32_t WriteRecord(RecID recID, char const* data, std::uint32_t length);
    // Empties the strings of the records of the set, each page that holds
    // some of them changed once; as WriteRecord of an empty string for each.
    void EmptyRecords(BitSet const& records);
    // Appends empty strings or cuts records from the end to hold count records.
    void SetRecordCount(std::uint32_t count);
    // The records stored: the last page's last RecID.
    std::uint32_t get_RecordCount();
    // Moves the VarChar page to logical page L and sets its first RecID.
    bool GoToLogicalPage(std::uint32_t logical);

    virtual bool DiagnoseVarCharFile(smart_ptr<I_OStream> stream, EVerboseLevel level,
                                     I_TableEx const* table, std::uint16_t maxLength);

    // Page conversions for a foreign-endian volume, called through the
    // byte swapper; the header and inventory pages are left alone.
    void SwapPageBytesToNative(CachePtr<char> page);
    void SwapPageBytesFromNative(CachePtr<char> page);
    // Whether a cached page of a VarChar file with that many inventory pages
    // holds strings (the header and inventory pages are not converted).
    static bool IsDataPage(CachePtr<char> const& page, std::uint32_t inventoryPageCount);

    // The swapper to install on the file's byte-swap aspect. It holds no
    // reference to this file; when the file goes first it converts the
    // pages still cached on its own.
    smart_ptr<VarChar_ByteSwapper> get_ByteSwapper();

    smart_ptr<VarCharPage> get_VarCharPage() const { return mVarCharPage; }

    // A hint that recID is read soon: for a file held in memory whose
    // references are loaded, the lines of its page that the read looks at
    // first (the count, the record's offsets, the page's soundness mark)
    // are fetched into the processor's cache. Reads nothing into the page
    // and never fails.
    void PrefetchRecord(RecID recID) noexcept;

private:
    // Reads the header when the file was opened and not yet used.
    void EnsureReady();
    void FindAndLoadPage(RecID recID);
    std::uint32_t BinarySearch(std::uint32_t lo, std::uint32_t hi, RecID recID);
    // The logical page in [lo, hi] whose records take in recID, by the
    // loaded references; 0 when none does.
    std::uint32_t FindPageOf(std::uint32_t lo, std::uint32_t hi, RecID recID) const noexcept;
    // 0 when the logical page (of `last`) takes in recID by the loaded
    // references, -1 when recID lies before it, 1 when after.
    int CompareToPage(std::uint32_t logical, RecID recID, std::uint32_t last) const noexcept;
    void AppendPageWithLogicalIndex(std::uint32_t logical, RecID first);
    void DoUpdateRecord(RecID recID, char const* data, std::uint32_t length);
    void SplitPage(RecID recID, std::uint32_t newLength);
    bool HandEmptyTailToNextPage(RecID recID, std::uint32_t newLength);
    std::uint32_t AppendEmptyStrings(std::uint32_t count);
    void MoveTo(std::uint32_t logical);

    // The reference items are read into memory once and then served from
    // there; every change goes to memory and file together.
    // Loaded items are checked (page 1 starts at RecID 1, each page after
    // the one before it and at most a page's worth of records later), so a
    // damaged item never makes a record count the pages cannot hold; the
    // diagnosis reads them unchecked to report them.
    void LoadReferences();
    void DropReferences() noexcept { mRefsLoaded = false; mRefs.clear(); }
    bool ReferencesAreSound() const;
    std::uint32_t get_StoredReferenceCount() const;
    RecID ReadReference(std::uint32_t logical);
    void WriteReferences(std::uint32_t first);
    void AppendReference(std::uint32_t logical, RecID first);
    void InsertReferenceAt(std::uint32_t logical, RecID first);
    void DeleteReferenceAt(std::uint32_t logical);

    smart_ptr<VarCharPage> mVarCharPage;
    smart_ptr<I_LogicalFile> mRefFile;
    std::vector<RecID> mRefs;
    bool mRefsLoaded = false;
    // The page PrefetchRecord found for a record: the read that follows
    // takes it once the references still place the record there.
    RecID mHintRecord = 0;
    std::uint32_t mHintPage = 0;
    bool mCheckReferences = true;
    VarChar_ByteSwapper* mSwapper = nullptr;
};

class VarChar_ByteSwapper : public I_Page_ByteSwapper {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit VarChar_ByteSwapper(VarCharFile* file) : mFile(file) {}

    void* QueryInterface(unsigned int) const override { return nullptr; }
    void put_Page(Page*) override {}
    void SwapFromNative(CachePtr<char> page) override {
        if (mFile)
            mFile->SwapPageBytesFromNative(page);
        else if (VarCharFile::IsDataPage(page, mInventoryPageCount))
            VarCharPageLayout(page.begin()).SwapFromNative();
    }
    void SwapToNative(CachePtr<char> page) override {
        if (mFile)
            mFile->SwapPageBytesToNative(page);
        else if (VarCharFile::IsDataPage(page, mInventoryPageCount))
            VarCharPageLayout(page.begin()).SwapToNative();
    }
    // The file goes; its inventory size stays as it was last.
    void Detach(std::uint32_t inventoryPageCount) noexcept {
        mFile = nullptr;
        mInventoryPageCount = inventoryPageCount;
    }

private:
    VarCharFile* mFile;
    std::uint32_t mInventoryPageCount = 0;
};

}  // namespace orx
