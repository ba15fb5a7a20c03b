// RollbackJournal: the journal file of one database and its state between
// two commits: which pages and volume lengths were saved, where the next
// journal page goes, and the service page being filled. Between commits the
// first change of every page of volumes 0 to 2 saves its on-disk bytes here;
// a commit (MarkInvalid) empties the journal; an open that finds a valid
// journal puts the saved bytes back (rollback_journal_ops.h).
//
// Invariants:
//  J1. Saved copies, their descriptors and the service pages that chain them
//      are synced before the header is written to cover them, and the header
//      is synced before Flush returns (Flush: pages, sync, header, sync). So
//      the header's length and service page count only ever cover durable
//      pages, and whatever a reader finds wrong inside them is damage, never
//      a write cut short.
//  J2. No page of volumes 0 to 2 reaches its file before the copy of its
//      committed bytes is covered by a synced header: the cache flushes every
//      journal before it writes pages, and the volume's file tells the
//      journal (BeforeFileChange) before any change of its bytes or length
//      reaches the disk, which flushes first when copies are not durable
//      yet. Without that watch (a volume given a journal alone) a direct
//      write flushes first. While copies are not durable the file may hold
//      its changes in memory instead (reads see them), until a commit's
//      write-back, its bound of held bytes or its close lets them go, each
//      after the watcher's flush: so the many small writes of one statement
//      (map nodes, file records, a cut) wait for one sync, not one each.
//      They may wait only while a flush writes nothing to a volume (the
//      flush mark set, J6, or kept nowhere), since the flush runs while a
//      file lets its held changes go.
//  J3. A synced service page never takes more descriptors (Flush seals it);
//      later only its next link changes, which shares its first sector with
//      the page's mark.
//  J4. The commit syncs the volumes (the index volume too), then writes and
//      syncs the empty header (the volumes' syncs run at once, since none
//      needs another before it: every one ends before the header is
//      written); only then is a file longer than what the recent commits
//      needed cut back to it (RBJLengthBound: at least gRBJLengthKept, at
//      most gRBJLengthKeptMost). What lies past the empty header is
//      stale and never read: the next header covers only what J1 made
//      durable after it. After a change of cipher the file is cut back to
//      the header page: its copies hold what the change hides.
//  J5. Before the first change of the index volume's file on disk after a
//      commit, the index mark is durable, or a header covering saved pages
//      is (whose restore rebuilds the indexes too) (MarkIndexesInChange).
//      Until one of them is, the file holds its changes in memory (reads
//      see them; File::put_ChangeWatch with holdChanges) and asks again
//      before they go out: at the commit that is after the journal's flush
//      of this interval's copies, whose header then carries the mark
//      without a sync of its own, so a statement that frees the index
//      volume's segments waits for no sync. Only a commit clears the mark;
//      an open that found it carries it into the fresh journal (Create with
//      keepIndexMark) until the rebuilt indexes are committed.
//  J6. Before the first Flush of a commit interval writes anything, and
//      before the index mark is set, the flush mark in the description
//      volume is durable (storage/journal/flush_mark.h): a flush in flight
//      is known even when this file loses its header. Once set it stays set
//      through the session's commits (a set mark beside a valid header
//      means only what the header says: an empty one, all committed), so a
//      commit syncs four times: the saved pages, the header, the volumes,
//      the empty header. It is cleared (synced) before this file is thrown
//      out at close, and a backup clears it in its copy; a mark of damage
//      found is cleared (synced) by the commit that ends the recovery.
//
// States (mState): closed --Create--> created --Close--> closed (the state of
// normal work; MarkInvalid keeps it); closed --Open--> opened (reading back,
// diagnose and restore) --Close--> closed. The content: empty (valid 0 after
// a commit, or valid 1 with no service page after Create) --AddPage-->
// holding pages --MarkInvalid--> empty. The index mark: clear
// --MarkIndexesInChange--> set --MarkInvalid--> clear.
//
// Saved copies that follow one another in the file wait in a run and go out
// in one write, at the latest at the next flush. One thread at a time, under
// the database's rule.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "storage/journal/i_rollback_journal.h"
#include "storage/journal/flush_mark.h"
#include "storage/journal/i_rb_journal_database.h"
#include "storage/journal/rbj_constants.h"
#include "storage/journal/rbj_length_bound.h"
#include "storage/journal/rbj_page.h"
#include "storage/journal/rollback_journal_header.h"
#include "storage/journal/rollback_journal_service_page.h"
#include "zshared/streams/file.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/strings/string.h"

namespace orx {

enum class ERBJState : std::uint8_t { kClosed = 0, kOpened = 1, kCreated = 2 };

class RollbackJournal : public I_RollbackJournal, public I_FileChangeWatch, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit RollbackJournal(I_RBJournalDatabase* database);
    ~RollbackJournal() override;

    void* QueryInterface(unsigned int iid) const override;

    I_RBJournalDatabase* get_Database() const { return mDatabase; }
    smart_ptr<I_File> get_RJB_File() const { return mFile; }
    bool get_SwapNeeded() const { return mSwapNeeded; }
    String const& get_Name() const { return mName; }
    bool get_IsValid() const { return mHeader->get_ValidSign() == 1; }
    ERBJState get_State() const { return mState; }
    // Commit: empties the journal and clears the index mark (one header
    // write, synced), then cuts the file back to what the recent commits
    // needed (J4).
    void MarkInvalid();
    // Clears a set flush mark (synced) after a commit, when no flush can
    // follow for a while: before the files turn read-only (J6).
    void ClearFlushMarkAtRest();
    // Makes the index mark durable before the first change of the index
    // volume after a commit (J5); nothing when it is set already, or when
    // saved pages are on disk (their restore rebuilds the indexes anyway).
    void MarkIndexesInChange();
    // The index mark as held in memory; after Open, as the file had it.
    bool get_IndexesInChange() const { return mHeader->get_IndexesInChange(); }
    std::uint64_t get_PageCount() const;
    bool IsPageUnique(RBJ_Page_Type type, std::uint16_t volume, std::uint64_t offset) const;
    void AddPage(RBJ_Page* page);
    // Makes every saved page durable: writes the pending service pages and
    // the header, then syncs. Nothing when nothing was added.
    void Flush() override;
    // The next saved page of an opened journal, or null at the end. A data
    // page's bytes stay valid until the next call. When the list ends before
    // what the header covers, get_ListBroken tells so.
    std::unique_ptr<RBJ_Page> GetPage();
    bool get_ListBroken() const { return mBroken; }
    // What an open's recovery just found: whether the journal's file is
    // there and the flush mark it left on disk.
    struct FoundAtOpen {
        bool fileExists = false;
        EFlushMark mark = EFlushMark::kClear;
    };
    // Starts the journal of an open session: an empty valid journal. With
    // keepIndexMark the mark an earlier session left stays set throughout
    // (J5): it is set on the old header first, so no torn rewrite loses it.
    // With found, the file and the mark are not looked at again.
    void Create(bool keepIndexMark = false, FoundAtOpen const* found = nullptr);
    bool Open();
    void Close();
    void ThrowOut();
    bool Diagnose();
    // Whether a write or a sync of the journal's file failed since it was
    // created or opened.
    bool get_ChangeFailed() const;

    // The seam of the page cache and the volumes: saves the on-disk bytes of
    // the page at `position` of an embedded file (first dirty mark), or of a
    // volume's own file before a direct write (then flushed at once).
    void AddPage(I_File* file, std::uint64_t position, char const* page) override;
    // A volume's own file before a direct write: reads, in runs, only the
    // pages that have no copy yet and lie inside the length the rollback
    // restores (pages added since the last commit need none). The caller
    // flushes before it writes.
    void SaveFilePages(I_File* file, std::uint64_t position, std::uint32_t count) override;
    // Syncs only when a copy of one of those pages is not durable yet.
    void FlushBefore(I_File* file, std::uint64_t position, std::uint32_t count) override;

    // While on, every change the journal is told of is refused (xDBError
    // 0x51503) before it is made: a read-only transaction. Switching it off
    // forgets the refusals.
    void put_RefuseChanges(bool on);
    // While on, the refusal is held off (what a refused change left in
    // memory is being put back); it counts again after.
    void put_RefusalHeldOff(bool on) { mRefusalHeldOff = on; }
    // A change was refused since the switch went on.
    bool get_ChangesRefused() const { return mChangesRefused; }
    // Something was saved since the last commit: a page or a length.
    bool get_HoldsChanges() const { return mHoldsChanges; }
    // The next commit cuts the file back to its header page.
    void ForgetCopiesAtCommit() override { mCutAtCommit = true; }

    // The index volume's file is about to change: the index mark first, or,
    // when the file may hold the change and the mark would cost a sync of
    // its own, the change waits in the file's memory (J5).
    bool BeforeFileChange(I_File& file, bool mayHold) override;
    // Whether `file` asks this journal before each change of it reaches the
    // disk, and may hold the change meanwhile: a journalled volume's file
    // while the journal is attached (J2).
    bool WatchesChanges(I_File* file) const;

    // For descriptor checks.
    bool HasVolume(std::uint16_t volume) const;
    std::uint64_t get_FileLength() const;
    // Service pages opened by GetPage since the last Init.
    std::uint32_t get_ServicePagesRead() const { return mServicePagesRead; }
    RollbackJournalServicePage const* get_CurrentServicePage() const { return mServicePage.get(); }
    RollbackJournalHeader const& get_Header() const { return *mHeader; }
    std::uint64_t get_RecordedSize(std::uint16_t volume) const {
        return volume < kRBJVolumeCount ? mRecordedSizes[volume] : 0;
    }

private:
    void Init();
    void PrepareLocation();
    // Writes the waiting run of copies; it stays (for the next try) when the
    // write fails.
    void WriteRun();
    void MakeRoomForDescriptor();
    // The volumes' files this journal watches let their held changes go
    // (after its flush), or forget them with dropHeld, and are watched no
    // more.
    void LetGoOfWatchedFiles(bool dropHeld = false);
    // Opens the next service page; false at the end of the chain, with
    // mBroken set when the chain ends before the header's count.
    bool OpenNextServicePage();
    // Sets the index mark on the header page the file holds, when it is a
    // header of this journal; false otherwise.
    bool PutIndexMarkOnOldHeader();
    // J6: the flush mark set (synced) unless it is set already; cleared
    // (synced) before the file is deleted, and a mark of damage found by
    // the commit.
    void PutFlushMark(EFlushMark mark);
    void MarkFlushInFlight();
    void ClearFlushMark();
    // Whether a Flush writes nothing to a volume's file: the flush mark is
    // set already, or no volume keeps it.
    bool FlushLeavesVolumes() const;
    // The file of volume 0, 1 or 2.
    bool IsJournalledVolume(I_File const& file) const;

    I_RBJournalDatabase* mDatabase;  // not counted: the database owns its journal
    String mName;
    smart_ptr<I_File> mFile;
    bool mUnflushed = false;
    // Something may have been written to the file since it was last made
    // durably empty (created or reset); until then a commit has nothing to
    // reset.
    bool mFileWritten = true;
    // A header that covers saved pages is on disk (since the last commit).
    bool mHoldsPages = false;
    bool mSwapNeeded = false;
    ERBJState mState = ERBJState::kClosed;
    std::unique_ptr<char[]> mPageBuffer;
    std::unique_ptr<RollbackJournalHeader> mHeader;
    std::unique_ptr<RollbackJournalServicePage> mServicePage;
    // Full service pages whose link to the next page is not written yet.
    std::vector<std::unique_ptr<RollbackJournalServicePage>> mRetiredPages;
    std::uint64_t mNextFreeOffset = gRBJFirstCopy;
    std::uint64_t mRecordedSizes[kRBJVolumeCount] = {0, 0, 0};
    std::set<std::pair<std::uint16_t, std::uint64_t>> mSavedPages;
    // The saved pages not durable yet: those added since the last flush.
    std::set<std::pair<std::uint16_t, std::uint64_t>> mPendingPages;
    std::uint32_t mServicePagesRead = 0;
    bool mEndOfPages = false;
    bool mBroken = false;
    bool mRefuseChanges = false;
    bool mRefusalHeldOff = false;
    bool mCutAtCommit = false;
    // The flush mark is being written: its file's change needs nothing.
    bool mWritingFlushMark = false;
    bool mChangesRefused = false;
    bool mHoldsChanges = false;
    // The flush mark as the description volume holds it.
    EFlushMark mFlushMark = EFlushMark::kClear;
    // How long a commit leaves the file.
    RBJLengthBound mLengthBound;
    // Copies saved but not written yet: mRunPages pages from mRunStart.
    std::unique_ptr<char[]> mRun;
    std::uint64_t mRunStart = 0;
    std::uint32_t mRunPages = 0;
};

smart_ptr<RollbackJournal> CreateRollbackJournalInstance(I_RBJournalDatabase* database);

}  // namespace orx
