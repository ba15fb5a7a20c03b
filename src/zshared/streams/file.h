// File: the base of the file classes. It keeps the open state, the read-only
// flag and the length of an open file (so length queries cost nothing), and
// is the aspect host of the file. Subclasses supply the Do… steps; the public
// operations check state and keep the cached length right.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "zshared/streams/i_aspect.h"
#include "zshared/streams/i_file.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

// Told before a file's bytes or length change on its medium. A watcher that
// must make something durable first (a mark that the file is in change) does
// it here; an exception stops the change. With `mayHold` (a file set to hold
// its changes) the watcher may answer true instead: the change waits in the
// file's memory, and the watcher is told again, without `mayHold`, before
// the file's held changes reach the medium.
class I_FileChangeWatch {
public:
    virtual ~I_FileChangeWatch() = default;
    virtual bool BeforeFileChange(I_File& file, bool mayHold) = 0;
};

class File : public I_File, public I_AspectHost, noncopyable {
public:
    File() = default;
    ~File() override;

    void* QueryInterface(unsigned int iid) const override;

    // I_File
    bool get_IsOpen() const override { return mIsOpen; }
    bool get_IsReadOnly() const override { return mIsReadOnly; }
    void put_IsReadOnly(bool readOnly) override { mIsReadOnly = readOnly; }
    std::uint64_t get_Size() const override { return get_Length(); }
    std::uint64_t get_Length() const override;
    void put_Length(std::uint64_t length, bool apply) override;
    void EnsureLength(std::uint64_t length, bool apply) override;
    bool get_IsEmpty() const override { return get_Length() == 0; }
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void PrepareFlush() override;
    // Forgets a length put without apply that the medium does not have yet,
    // and the changes held in memory: a file closed after a failed write
    // keeps what it has on disk.
    void ForgetPendingLength() noexcept;
    bool get_FlushPending() const override {
        return mIsOpen && !mIsReadOnly && (mLengthPending || !mHeld.empty() || DoGetFlushPending());
    }
    void ThrowOut() override;
    std::uint32_t Read(char* buffer, std::uint64_t pos, std::uint32_t n) override;
    std::uint32_t Write(char const* buffer, std::uint64_t pos, std::uint32_t n) override;
    std::uint32_t WritePieces(BytePiece const* pieces, std::uint32_t count, std::uint64_t pos) override;
    // Writes `n` zero bytes from pos. Held in memory, the run takes no room
    // for its bytes.
    void WriteZeros(std::uint64_t pos, std::uint64_t n);
    smart_ptr<I_Location> get_Location() const override { return mLocation; }
    void put_Location(smart_ptr<I_Location> location) override;
    String get_Name() const override;
    String get_Path() const override;

    // The watcher told before every change of the medium (null: none). Not
    // counted: whoever sets it clears it before it goes. With holdChanges
    // the watcher may have writes and cuts wait in memory (reads see them)
    // until PrepareFlush, Flush or Close, or until they pass
    // kMostHeldBytes; changes held for an earlier watcher reach the medium
    // first.
    void put_ChangeWatch(I_FileChangeWatch* watch, bool holdChanges = false);
    I_FileChangeWatch* get_ChangeWatch() const { return mWatch; }
    // The watcher goes without its word: what it let wait is forgotten
    // (its changes failed to go out; the file stays as the disk has it).
    void DropChangeWatch() noexcept;
    // Whether the watcher may have changes wait in memory.
    bool get_MayHoldChanges() const { return mHoldChanges; }
    static constexpr std::size_t kMostHeldBytes = std::size_t{1} << 20;
    static constexpr std::size_t kMostHeldChanges = 1024;
    // The bytes of the changes held in memory.
    std::size_t get_HeldBytes() const { return mHeldBytes; }
    bool get_HoldsChanges() const { return !mHeld.empty(); }
    // Whether a write, a change of length or a sync of the medium failed
    // since the file was last created or opened: what the medium holds may
    // then differ from what its user believes it wrote.
    bool get_ChangeFailed() const { return mChangeFailed; }
    // How many changes of a medium failed in the process so far, of any
    // file: a caller that saw the same count before saw every failure.
    static std::uint64_t get_ChangeFailuresInProcess();
    // Counts every call that may change what a read of the file gives (a
    // write, a change of length, an open or close, a release or loss of held
    // changes): a copy of the file's bytes taken at one count holds them
    // while the count stays.
    std::uint64_t get_ChangeCount() const noexcept { return mChanges; }

    // A count shared by the files of one owner (a table's), moved by each
    // change of any of them and by each write through a logical file over
    // one (NoteChangeAbove: such a write may wait in a page cache above the
    // file, which then learns of it later): a reader that kept what it read
    // of the owner's files at one count may use it again while it stays.
    // `above` is the count of the owner's owner (a database's, over all of
    // its tables), moved with the owner's by the changes of what a read
    // gives, not by an open, a close or a flush.
    using Tally = std::atomic<std::uint64_t>;
    void put_Tally(std::shared_ptr<Tally> tally, std::shared_ptr<Tally> above = nullptr) noexcept {
        mTally = std::move(tally);
        mAboveTally = std::move(above);
    }
    void NoteChangeAbove() noexcept {
        ++mNotesAbove;
        if (mTally) mTally->fetch_add(1, std::memory_order_relaxed);
        if (mAboveTally) mAboveTally->fetch_add(1, std::memory_order_relaxed);
    }
    // How often NoteChangeAbove ran: a caller whose change moved it (a write
    // that lengthened the file) need not move the tallies once more.
    std::uint64_t get_NotesAbove() const noexcept { return mNotesAbove; }
    // How many times a journal brought stored bytes back in the process:
    // what no file's count tells (the old pages come back under them).
    static void NoteRollbackInProcess() noexcept;
    static std::uint64_t get_RollbacksInProcess() noexcept;

    // I_AspectHost
    void AddAspect(smart_ptr<I_Aspect> aspect) override;
    unsigned int get_KnownAspectCount() const override {
        return static_cast<unsigned int>(mAspects.size());
    }
    smart_ptr<I_Aspect> get_Aspect(unsigned int i) const override;
    int SendMessageToAspects(unsigned int message, void* data) override;

    // The aspect of slot i without a reference or a range error (hot path).
    I_Aspect* PeekAspect(unsigned int i) const noexcept {
        return i < mAspects.size() ? mAspects[i].get() : nullptr;
    }

protected:
    virtual void DoCreate() = 0;
    virtual void DoOpen() = 0;
    virtual void DoClose() = 0;
    virtual void DoFlush() {}
    // Whether the medium holds changes no sync made durable yet.
    virtual bool DoGetFlushPending() const { return true; }
    virtual void DoThrowOut() = 0;
    virtual std::uint64_t DoGetLengthOfClosed() const = 0;
    virtual std::uint64_t DoGetLengthOfOpened() const = 0;
    virtual void DoPutLength(std::uint64_t length) = 0;
    virtual std::uint32_t DoRead(char* buffer, std::uint64_t pos, std::uint32_t n) = 0;
    virtual std::uint32_t DoWrite(char const* buffer, std::uint64_t pos, std::uint32_t n) = 0;
    // The pieces' bytes from pos, `n` in all; by default one DoWrite of
    // them joined.
    virtual std::uint32_t DoWritePieces(BytePiece const* pieces, std::uint32_t count, std::uint64_t pos,
                                        std::uint32_t n);

    // Raises 0x59505 when the file is not open.
    void CheckOpen(char const* operation) const;
    void CheckWritable(char const* operation) const;
    // The cached length, for subclasses that keep it in step themselves.
    void SetCachedLength(std::uint64_t length) noexcept { mLength = length; }
    void BeforeChange() {
        if (mWatch) mWatch->BeforeFileChange(*this, false);
    }

private:
    // A write (bytes from pos, or a run of `zeros` zero bytes) or a cut to
    // `pos`, in the order made.
    struct HeldChange {
        std::uint64_t pos = 0;
        std::vector<char> bytes;
        std::uint64_t zeros = 0;
        bool cut = false;
        std::uint64_t size() const { return zeros ? zeros : bytes.size(); }
    };
    // Whether a change of `bytes` waits in memory; when not, the watcher was
    // told of it, and what was held reached the medium before it.
    bool HoldChange(std::size_t bytes);
    void HoldWrite(BytePiece const* pieces, std::uint32_t count, std::uint64_t pos, std::uint32_t n);
    void HoldZeros(std::uint64_t pos, std::uint64_t n);
    // Zeros to the medium, in chunks.
    void WriteZerosNow(std::uint64_t pos, std::uint64_t n);
    // The held changes to the medium, in order, after the watcher is told.
    void ReleaseHeld();
    // Every change of the file moves its own count and its owner's tally;
    // one of its bytes or length also the tally above.
    void CountChange(bool bytes = true) noexcept {
        ++mChanges;
        if (bytes) {
            NoteChangeAbove();
        } else if (mTally) {
            mTally->fetch_add(1, std::memory_order_relaxed);
        }
    }
    // The held changes over bytes read from pos.
    void ApplyHeld(char* buffer, std::uint64_t pos, std::uint32_t n) const;

    I_FileChangeWatch* mWatch = nullptr;
    bool mHoldChanges = false;
    std::vector<HeldChange> mHeld;
    std::size_t mHeldBytes = 0;
    smart_ptr<I_Location> mLocation;
    std::vector<smart_ptr<I_Aspect>> mAspects;
    std::uint64_t mLength = 0;
    std::uint64_t mChanges = 0;
    std::uint64_t mNotesAbove = 0;
    std::shared_ptr<Tally> mTally;
    std::shared_ptr<Tally> mAboveTally;
    // The medium's length, when a put_Length without apply left it behind.
    bool mLengthPending = false;
    bool mIsOpen = false;
    bool mIsReadOnly = false;
    bool mChangeFailed = false;

    // Runs a change of the medium, noting when it fails.
    template <class Change>
    auto Changing(Change change) -> decltype(change());
};

}  // namespace orx
