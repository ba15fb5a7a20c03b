/*
 * Puts common rules above the Do hooks of a medium: open and writable checks, a logical length,
 * and changes held in memory while a watcher lets them wait. A write asks HoldChange whether it
 * joins the queue in mHeld or goes to the medium now. Read lays the queue over what the medium
 * gives, so callers see their own writes at once. Flush and Close write the queue out in order and
 * then apply a pending length. mLength is the length callers see and can be ahead of the medium's.
 */
#include "zshared/streams/file.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "zshared/errors/error_raiser.h"

namespace orx {

namespace {
constexpr std::uint32_t kErrFileClosed = 0x59505;
constexpr std::uint32_t kErrFileWrite = 0x59506;
constexpr std::uint32_t kErrAspect = 0x98501;
constexpr std::uint32_t kZeroChunk = 65536;

char const* ZeroChunk() {
    static char const zeros[kZeroChunk] = {};
    return zeros;
}

std::atomic<std::uint64_t> gChangeFailures{0};
std::atomic<std::uint64_t> gRollbacks{0};
}  // namespace

void File::NoteRollbackInProcess() noexcept { gRollbacks.fetch_add(1, std::memory_order_relaxed); }
std::uint64_t File::get_RollbacksInProcess() noexcept { return gRollbacks.load(std::memory_order_relaxed); }

File::~File() = default;

// Runs a change on the medium. An exception marks this file and raises the process-wide count,
// then goes on to the caller; Create and Open clear the mark once their hook succeeds.
template <class Change>
auto File::Changing(Change change) -> decltype(change()) {
    try {
        return change();
    } catch (...) {
        mChangeFailed = true;
        gChangeFailures.fetch_add(1, std::memory_order_relaxed);
        throw;
    }
}

std::uint64_t File::get_ChangeFailuresInProcess() { return gChangeFailures.load(std::memory_order_relaxed); }

void* File::QueryInterface(unsigned int iid) const {
    File* self = const_cast<File*>(this);
    switch (iid) {
        case I_File::kIID: return static_cast<I_File*>(self);
        case I_AspectHost::kIID: return static_cast<I_AspectHost*>(self);
        default: return nullptr;
    }
}

void File::CheckOpen(char const* operation) const {
    if (!mIsOpen) RaiseError(EErrorKind::kOSFile, kErrFileClosed, get_Path(), String(operation));
}

void File::CheckWritable(char const* operation) const {
    CheckOpen(operation);
    if (mIsReadOnly) RaiseError(EErrorKind::kOSFile, kErrFileWrite, get_Path(), String("read-only"));
}

std::uint64_t File::get_Length() const {
    return mIsOpen ? mLength : DoGetLengthOfClosed();
}

// With `apply` the length goes to the medium or into the queue as a cut; without it only mLength
// moves, and the medium follows at PrepareFlush or Close.
void File::put_Length(std::uint64_t length, bool apply) {
    CountChange();
    CheckWritable("put_Length");
    if (apply) {
        if (HoldChange(0)) {
            HeldChange& cut = mHeld.emplace_back();
            cut.pos = length;
            cut.cut = true;
        } else {
            Changing([&] { DoPutLength(length); });
        }
        mLengthPending = false;
    } else if (length != mLength) {
        mLengthPending = true;
    }
    mLength = length;
}

void File::EnsureLength(std::uint64_t length, bool apply) {
    if (length > get_Length()) put_Length(length, apply);
}

void File::Create() {
    CountChange();
    BeforeChange();
    mHeld.clear();
    mHeldBytes = 0;
    DoCreate();
    mChangeFailed = false;
    mIsOpen = true;
    mLengthPending = false;
    mLength = DoGetLengthOfOpened();
}

void File::Open() {
    CountChange(false);
    if (mIsOpen) return;
    mHeld.clear();
    mHeldBytes = 0;
    DoOpen();
    mChangeFailed = false;
    mIsOpen = true;
    mLengthPending = false;
    mLength = DoGetLengthOfOpened();
}

void File::Close() {
    CountChange(false);
    if (!mIsOpen) return;
    // Aspects holding pages of the file write them back while it is open.
    SendMessageToAspects(kAspectMessageFileClosing, nullptr);
    // Held changes go before the pending length, because a write released after it could make the
    // file longer again.
    if (!mIsReadOnly) ReleaseHeld();
    if (mLengthPending && !mIsReadOnly) {
        BeforeChange();
        Changing([&] { DoPutLength(mLength); });
    }
    mLengthPending = false;
    // Cleared before DoClose, so the file counts as closed even if the hook throws, and a second
    // Close returns early.
    mIsOpen = false;
    DoClose();
}

void File::PrepareFlush() {
    CountChange(false);
    if (!mIsOpen || mIsReadOnly) return;
    ReleaseHeld();
    if (!mLengthPending) return;
    BeforeChange();
    Changing([&] { DoPutLength(mLength); });
    mLengthPending = false;
}

void File::Flush() {
    CountChange(false);
    if (!mIsOpen) return;
    PrepareFlush();
    Changing([&] { DoFlush(); });
}

void File::ThrowOut() {
    CountChange();
    BeforeChange();
    // The file goes: nothing held need reach it.
    mHeld.clear();
    mHeldBytes = 0;
    if (mIsOpen) {
        SendMessageToAspects(kAspectMessageFileClosing, nullptr);
        mLengthPending = false;
        mIsOpen = false;
        DoClose();
    }
    DoThrowOut();
}

std::uint32_t File::Read(char* buffer, std::uint64_t pos, std::uint32_t n) {
    CheckOpen("Read");
    if (pos >= mLength || n == 0) return 0;
    // Clipped to the logical length: with mLength 100, pos 90 and n 20, only 10 bytes are wanted.
    std::uint32_t want = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, mLength - pos));
    // The medium can be shorter than mLength while changes are held or a length is pending, so a
    // short count here need not mean the end of the file.
    std::uint32_t got = DoRead(buffer, pos, want);
    // Bytes past the medium's end inside a recorded length read as zeros.
    if (got < want && (mLengthPending || !mHeld.empty())) {
        std::memset(buffer + got, 0, want - got);
        got = want;
    }
    if (!mHeld.empty()) ApplyHeld(buffer, pos, got);
    return got;
}

std::uint32_t File::Write(char const* buffer, std::uint64_t pos, std::uint32_t n) {
    CountChange();
    CheckWritable("Write");
    if (n == 0) return 0;
    // A held write counts as fully done: its bytes are copied into the queue, so the caller may
    // reuse the buffer.
    if (HoldChange(n)) {
        BytePiece const piece{buffer, n};
        HoldWrite(&piece, 1, pos, n);
        return n;
    }
    std::uint32_t done = Changing([&] { return DoWrite(buffer, pos, n); });
    if (pos + done > mLength) mLength = pos + done;
    return done;
}

std::uint32_t File::WritePieces(BytePiece const* pieces, std::uint32_t count, std::uint64_t pos) {
    CountChange();
    CheckWritable("Write");
    auto const n = static_cast<std::uint32_t>(PiecesSize(pieces, count));
    if (n == 0) return 0;
    if (HoldChange(n)) {
        HoldWrite(pieces, count, pos, n);
        return n;
    }
    std::uint32_t done = Changing([&] { return DoWritePieces(pieces, count, pos, n); });
    if (pos + done > mLength) mLength = pos + done;
    return done;
}

void File::WriteZeros(std::uint64_t pos, std::uint64_t n) {
    CountChange();
    CheckWritable("Write");
    if (n == 0) return;
    if (HoldChange(0)) {
        HoldZeros(pos, n);
        return;
    }
    WriteZerosNow(pos, n);
    if (pos + n > mLength) mLength = pos + n;
}

// A short write is continued from where it stopped. When each is written whole, 150000 zeros go
// out as 65536, 65536 and 18928.
void File::WriteZerosNow(std::uint64_t pos, std::uint64_t n) {
    for (std::uint64_t done = 0; done < n;) {
        auto const chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(n - done, kZeroChunk));
        std::uint32_t const wrote = Changing([&] { return DoWrite(ZeroChunk(), pos + done, chunk); });
        if (wrote == 0) break;
        done += wrote;
    }
}

std::uint32_t File::DoWritePieces(BytePiece const* pieces, std::uint32_t count, std::uint64_t pos,
                                  std::uint32_t n) {
    if (count == 1) return DoWrite(pieces[0].data, pos, n);
    std::vector<char> const joined = JoinPieces(pieces, count);
    return DoWrite(joined.data(), pos, n);
}

// ---- changes held in memory

namespace {
// The longest run that held writes side by side join into.
constexpr std::size_t kMostJoinedBytes = std::size_t{64} << 10;
}  // namespace

void File::ForgetPendingLength() noexcept {
    CountChange();
    mLengthPending = false;
    mHeld.clear();
    mHeldBytes = 0;
}

void File::put_ChangeWatch(I_FileChangeWatch* watch, bool holdChanges) {
    CountChange();
    // What the old watcher let wait reaches the medium under its eye.
    if (watch != mWatch && mIsOpen && !mIsReadOnly) ReleaseHeld();
    mWatch = watch;
    mHoldChanges = holdChanges && watch;
}

// Unlike put_ChangeWatch, this throws the held changes away instead of writing them, so no medium
// work that could throw runs inside a noexcept method.
void File::DropChangeWatch() noexcept {
    CountChange();
    mHeld.clear();
    mHeldBytes = 0;
    mWatch = nullptr;
    mHoldChanges = false;
}

// Answers true when the caller must queue its change and false when the change must go to the
// medium now. With a watcher, false also means that the queue is empty, either because nothing was
// held or because ReleaseHeld has just written it, so a direct write cannot overtake an older held
// one.
bool File::HoldChange(std::size_t bytes) {
    if (!mWatch) return false;
    if (mHoldChanges && mHeld.size() < kMostHeldChanges && mHeldBytes + bytes <= kMostHeldBytes) {
        // Once the watcher let a change wait, those after it wait too, so
        // that they reach the medium in the order made.
        if (!mHeld.empty() || mWatch->BeforeFileChange(*this, true)) return true;
        return false;
    }
    ReleaseHeld();
    // The answer is ignored: with false the watcher is told of the change, not asked to let it
    // wait.
    mWatch->BeforeFileChange(*this, false);
    return false;
}

void File::HoldWrite(BytePiece const* pieces, std::uint32_t count, std::uint64_t pos, std::uint32_t n) {
    // A write beside or over an earlier held write (the records of a files
    // table written one after another, a header or a map node written
    // again) joins it when nothing held since reaches into the new range:
    // applied in the earlier one's place it leaves the same bytes, and the
    // file keeps few changes, each one write at the release.
    std::uint64_t const end = pos + n;
    HeldChange* join = nullptr;
    // Searched from the newest back, since joining moves the new bytes to the older entry's place
    // in the order. The walk must therefore stop at the first later change that the new range
    // would have to pass.
    for (std::size_t i = mHeld.size(); i-- > 0;) {
        HeldChange& c = mHeld[i];
        std::uint64_t const cEnd = c.pos + c.size();
        // Touching ends are enough: a held write of 100 to 200 and a new one of 200 to 300 become
        // one entry.
        if (!c.cut && !c.zeros && c.pos <= end && pos <= cEnd) {
            std::uint64_t const from = std::min(c.pos, pos), to = std::max(cEnd, end);
            if (to - from <= kMostJoinedBytes) join = &c;
            break;
        }
        // A cut blocks a write that reaches past its position: placed before the cut, the write
        // would lose its end.
        if (c.cut ? c.pos < end : c.pos < end && pos < cEnd) break;
    }
    if (join) {
        std::uint64_t const from = std::min(join->pos, pos), to = std::max(join->pos + join->bytes.size(), end);
        std::size_t const before = join->bytes.size();
        // Makes room in front when the new write starts earlier: an entry of 100 to 200 joined by
        // 60 to 120 gets 40 bytes put before it, which the copy below fills.
        if (from < join->pos) join->bytes.insert(join->bytes.begin(), static_cast<std::size_t>(join->pos - from), 0);
        join->bytes.resize(static_cast<std::size_t>(to - from));
        join->pos = from;
        mHeldBytes += join->bytes.size() - before;
    } else {
        join = &mHeld.emplace_back();
        join->pos = pos;
        join->bytes.resize(n);
        mHeldBytes += n;
    }
    char* to = join->bytes.data() + (pos - join->pos);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (pieces[i].size != 0) std::memcpy(to, pieces[i].data, pieces[i].size);
        to += pieces[i].size;
    }
    if (end > mLength) mLength = end;
}

void File::HoldZeros(std::uint64_t pos, std::uint64_t n) {
    // A run of zeros next to or over an earlier one (a file cut page by
    // page) joins it when nothing held since reaches into the new range.
    std::uint64_t const end = pos + n;
    for (std::size_t i = mHeld.size(); i-- > 0;) {
        HeldChange& c = mHeld[i];
        // A non-zero count marks a run of zeros. Runs of 0 to 4096 and 4096 to 8192 become one of
        // 0 to 8192.
        if (c.zeros && c.pos <= end && pos <= c.pos + c.zeros) {
            std::uint64_t const from = std::min(c.pos, pos), to = std::max(c.pos + c.zeros, end);
            c.pos = from;
            c.zeros = to - from;
            if (end > mLength) mLength = end;
            return;
        }
        if (c.cut ? c.pos < end : c.pos < end && pos < c.pos + c.size()) break;
    }
    HeldChange& run = mHeld.emplace_back();
    run.pos = pos;
    run.zeros = n;
    if (end > mLength) mLength = end;
}

void File::ReleaseHeld() {
    if (mHeld.empty()) return;
    if (mWatch) mWatch->BeforeFileChange(*this, false);
    // Declared outside the try block so that the handler knows how many entries went through. The
    // failing one stays queued and is applied whole again, at the same position.
    std::size_t done = 0;
    try {
        for (; done < mHeld.size(); ++done) {
            HeldChange const& c = mHeld[done];
            if (c.cut) Changing([&] { DoPutLength(c.pos); });
            else if (c.zeros) WriteZerosNow(c.pos, c.zeros);
            else Changing([&] { return DoWrite(c.bytes.data(), c.pos, static_cast<std::uint32_t>(c.bytes.size())); });
        }
    } catch (...) {
        // What did not reach the medium stays held for the next try.
        for (std::size_t i = 0; i < done; ++i) mHeldBytes -= mHeld[i].bytes.size();
        mHeld.erase(mHeld.begin(), mHeld.begin() + static_cast<std::ptrdiff_t>(done));
        throw;
    }
    mHeld.clear();
    mHeldBytes = 0;
}

void File::ApplyHeld(char* buffer, std::uint64_t pos, std::uint32_t n) const {
    std::uint64_t const end = pos + n;
    // Oldest first, so that a later change covers an earlier one just as it will on the medium.
    for (HeldChange const& c : mHeld) {
        if (c.cut) {
            // Past a cut the bytes are gone: what a later write does not
            // bring back reads as zeros.
            if (c.pos < end) {
                // For a cut at 50 and a read of 20 to 80, the last 30 bytes of the buffer are
                // cleared.
                std::uint64_t const from = std::max(c.pos, pos);
                std::memset(buffer + (from - pos), 0, end - from);
            }
            continue;
        }
        // The overlap of change and read: a held write of 100 to 200 and a read of 150 to 250 give
        // 150 to 200, copied from offset 50 of the held bytes to the buffer's start.
        std::uint64_t const lo = std::max(c.pos, pos), hi = std::min<std::uint64_t>(c.pos + c.size(), end);
        if (lo >= hi) continue;
        if (c.zeros) std::memset(buffer + (lo - pos), 0, hi - lo);
        else std::memcpy(buffer + (lo - pos), c.bytes.data() + (lo - c.pos), hi - lo);
    }
}

void File::put_Location(smart_ptr<I_Location> location) {
    mLocation = std::move(location);
}

String File::get_Name() const {
    if (!mLocation) return String();
    // The void pointer must be cast back to exactly the interface asked for. A location without
    // that interface answers its whole string as the name.
    auto* disk = static_cast<I_Disk_Location*>(mLocation->QueryInterface(I_Disk_Location::kIID));
    return disk ? disk->get_FileName() : mLocation->get_String();
}

String File::get_Path() const {
    return mLocation ? mLocation->get_String() : String();
}

void File::AddAspect(smart_ptr<I_Aspect> aspect) {
    if (!aspect) return;
    unsigned int slot = aspect->get_ID();
    // The ID is used directly as the index, so this bound limits how far the vector can grow. Slot
    // 64 is still accepted, and a second aspect with the same ID replaces the first.
    if (slot > 64) RaiseError(EErrorKind::kAspect, kErrAspect, String("aspect slot out of range"));
    if (slot >= mAspects.size()) mAspects.resize(slot + 1);
    mAspects[slot] = std::move(aspect);
}

smart_ptr<I_Aspect> File::get_Aspect(unsigned int i) const {
    if (i >= mAspects.size()) RaiseError(EErrorKind::kAspect, kErrAspect, String("no aspect at index"));
    // Can be null even in range, when only higher slots were filled.
    return mAspects[i];
}

int File::SendMessageToAspects(unsigned int message, void* data) {
    int answer = 0;
    // A copy: an aspect may drop itself or another while handling the message.
    std::vector<smart_ptr<I_Aspect>> aspects = mAspects;
    for (auto& a : aspects) {
        if (!a) continue;
        // Every aspect gets the message; the last answer that is not 0 wins.
        if (int r = a->OnMessage(message, data)) answer = r;
    }
    return answer;
}

}  // namespace orx
