// SegmentFile: records as chains of segments, the free list, truncation of
// free tail segments, compaction and diagnosis. Every header read back is
// checked against the chain it is found in, so a damaged or looping chain
// gives a coded error instead of a wrong answer or an endless walk.
#include "storage/files/segment_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "kernel/errors/exceptions.h"

namespace orx {

namespace {

// The bytes are copied rather than read through a cast pointer, since header buffers are plain
// char arrays without alignment for 32-bit values. Swapping is needed when the file's byte order
// differs from the machine's.
std::uint32_t GetU32(char const* p, bool swap) noexcept {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return swap ? __builtin_bswap32(v) : v;
}

void PutU32(char* p, std::uint32_t v, bool swap) noexcept {
    if (swap) v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

String Num(std::uint64_t v) {
    String s;
    s << static_cast<unsigned long long>(v);
    return s;
}

// The largest piece of zeros written at once.
constexpr std::size_t kZeroPiece = 64 * 1024;

std::mutex sZerosMutex;
std::shared_ptr<char const> spBufferOfZeros;
// Starts at 4096 although no buffer exists yet, so get_ZerosSize gives that number until the first
// request; the buffer pointer has to be tested as well as the size.
std::size_t sZerosSize = 4096;

}  // namespace

SegmentFile::SegmentFile(smart_ptr<I_File> file, std::uint32_t segmentSize, String name)
    : LogicalFile_Imp(file, 1), mCreateSegmentSize(segmentSize), mName(static_cast<String&&>(name)) {}

SegmentFile::~SegmentFile() = default;

// ---- zero buffer ------------------------------------------------------------

std::shared_ptr<char const> SegmentFile::GetZeroBufferFor(std::size_t n) {
    std::lock_guard<std::mutex> guard(sZerosMutex);
    // A buffer that is large enough is shared. When a larger one replaces it, callers still
    // holding the old one keep it alive through their shared_ptr.
    if (spBufferOfZeros && sZerosSize >= n) return spBufferOfZeros;
    // Rounds up to a multiple of 1024 that is greater than n: 5000 gives 5120, and 5120 gives
    // 6144. Requests below 4096 get 5120 at once, so small sizes do not cause repeated growth.
    std::size_t size = n < 4096 ? 5120 : ((n + 1024) / 1024) * 1024;
    std::shared_ptr<char> fresh(new char[size](), std::default_delete<char[]>());
    spBufferOfZeros = fresh;
    sZerosSize = size;
    return spBufferOfZeros;
}

std::size_t SegmentFile::get_ZerosSize() {
    std::lock_guard<std::mutex> guard(sZerosMutex);
    return sZerosSize;
}

// ---- storage ----------------------------------------------------------------

void SegmentFile::Create() {
    // Checked before the base class creates anything, so a bad size leaves no file made by this
    // call.
    if (mCreateSegmentSize < kMinSegmentSize || mCreateSegmentSize > kMaxSegmentSize)
        throw xInternalError(0x9952A, String("wrong segment size ") << Num(mCreateSegmentSize) << " for segment file "
                                                                   << mName);
    LogicalFile_Imp::Create();
    mSegmentSize = mCreateSegmentSize;
    mFirstFreeSegment = 0;
    std::memset(mReserved, 0, sizeof mReserved);
    WriteFileHeader();
    mHeaderRead = true;
    // Sets the length to where segments begin, which makes the new file hold no segments.
    put_Length(kDataStart, true);
    // The header page stays in the cache until the commit writes it back:
    // written now, the journal would sync mid-statement for a page it has
    // nothing to save of.
}

// The header is not read here: clearing mHeaderRead makes EnsureHeader read it at first use. The
// remembered first segment belongs to the earlier contents and is forgotten.
void SegmentFile::Open() {
    mFirstKnown = 0;
    LogicalFile_Imp::Open();
    mHeaderRead = false;
}

void SegmentFile::Close() {
    mFirstKnown = 0;
    LogicalFile_Imp::Close();
}

// ReadFirst remembers one record header in mFirstHeader, and Write, FillBy and put_Length all
// forget it. It is cleared before the base call, so a write that fails halfway cannot leave an
// outdated header in use.
std::uint32_t SegmentFile::Write(char const* buffer, std::uint64_t offset, std::uint32_t length) {
    mFirstKnown = 0;
    return LogicalFile_Imp::Write(buffer, offset, length);
}

void SegmentFile::FillBy(std::uint64_t offset, std::uint64_t length, std::uint8_t value) {
    mFirstKnown = 0;
    LogicalFile_Imp::FillBy(offset, length, value);
}

void SegmentFile::put_Length(std::uint64_t length, bool apply) {
    mFirstKnown = 0;
    LogicalFile_Imp::put_Length(length, apply);
}

bool SegmentFile::get_IsEmpty() const { return get_Length() < kDataStart + 1; }

// ---- file header ------------------------------------------------------------

void SegmentFile::EnsureHeader() {
    if (!mHeaderRead) ReadFileHeader();
}

// Size and length are checked before a member changes and mHeaderRead is set last, so after a
// refused header the next call reads and checks it again.
void SegmentFile::ReadFileHeader() {
    char bytes[kFileHeaderSize];
    if (Read(bytes, 0, kFileHeaderSize) != kFileHeaderSize)
        throw xInternalError(0x9952A, String("the header of segment file ") << mName << " is cut short");
    bool swap = get_NeedByteSwap();
    std::uint32_t size = GetU32(bytes, swap);
    // A smaller size leaves no room for data; a huge one comes from damage.
    if (size < kMinSegmentSize || size > kMaxSegmentSize)
        throw xInternalError(0x9952A, String("wrong segment size ") << Num(size) << " in segment file " << mName);
    mSegmentSize = size;
    mFirstFreeSegment = GetU32(bytes + 4, swap);
    std::memcpy(mReserved, bytes + 8, sizeof mReserved);
    mHeaderRead = true;
}

void SegmentFile::WriteFileHeader() {
    char bytes[kFileHeaderSize];
    bool swap = get_NeedByteSwap();
    PutU32(bytes, mSegmentSize, swap);
    PutU32(bytes + 4, mFirstFreeSegment, swap);
    std::memcpy(bytes + 8, mReserved, sizeof mReserved);
    Write(bytes, 0, kFileHeaderSize);
}

std::uint32_t SegmentFile::get_SegmentSize() {
    EnsureHeader();
    return mSegmentSize;
}

std::uint32_t SegmentFile::get_FirstFreeSegment() {
    EnsureHeader();
    return mFirstFreeSegment;
}

std::uint32_t SegmentFile::get_SegmentCount() {
    EnsureHeader();
    std::uint64_t length = get_Length();
    if (length < kDataStart) return 0;
    // A partial segment at the end is not counted. The cap at 0xFFFFFFFE keeps count + 1 from
    // wrapping to 0, which TakeSegment uses as its sign for no append yet.
    std::uint64_t n = (length - kDataStart) / mSegmentSize;
    return n > 0xFFFFFFFEu ? 0xFFFFFFFEu : static_cast<std::uint32_t>(n);
}

std::uint32_t SegmentFile::SegmentsFor(std::uint32_t size) const noexcept {
    // An empty record still owns one segment, which holds its header. With 100 data bytes a
    // segment, sizes 1 to 100 need one segment and 101 needs two; the 64-bit sum keeps sizes near
    // the 32-bit limit from wrapping.
    if (size == 0) return 1;
    std::uint32_t d = DataBytes();
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(size) + d - 1) / d);
}

std::uint64_t SegmentFile::OffsetOf(std::uint32_t segment) const noexcept {
    // Segment numbers start at 1, so segment 1 lies at kDataStart and segment 3 two segment sizes
    // further on. The number is not checked here: 0 must not be passed, while numbers past the end
    // are used when appending.
    return kDataStart + static_cast<std::uint64_t>(mSegmentSize) * (segment - 1);
}

// Used for reading, where a segment must exist in full. A link that is 0 or points past the
// counted segments becomes a coded error here instead of a read at a wrong place.
std::uint64_t SegmentFile::CheckedOffset(std::uint32_t segment) {
    std::uint32_t count = get_SegmentCount();
    if (segment == 0 || segment > count)
        throw xInternalError(0x9952B, mName, Num(segment), Num(count));
    return OffsetOf(segment);
}

void SegmentFile::ThrowDamaged(char const* function) const {
    throw xInternalError(0x99518, String(function));
}

// ---- segment headers --------------------------------------------------------

void SegmentFile::DecodeHeader(char const* b, SegmentHeader& h) const {
    // Nine 32-bit fields at fixed offsets in the file's byte order. EncodeHeader must keep the
    // same offsets, or headers written by one would be misread by the other.
    bool s = get_NeedByteSwap();
    h.mNextSegment = GetU32(b, s);
    h.mPrevSegment = GetU32(b + 4, s);
    h.mFirstSegment = GetU32(b + 8, s);
    h.mIndex = GetU32(b + 12, s);
    h.mBytesInSegment = GetU32(b + 16, s);
    h.mRecordSize = GetU32(b + 20, s);
    h.mUncompressedSize = GetU32(b + 24, s);
    h.mFlags = GetU32(b + 28, s);
    h.mReserved = GetU32(b + 32, s);
}

void SegmentFile::EncodeHeader(SegmentHeader const& h, char* b) const {
    bool s = get_NeedByteSwap();
    PutU32(b, h.mNextSegment, s);
    PutU32(b + 4, h.mPrevSegment, s);
    PutU32(b + 8, h.mFirstSegment, s);
    PutU32(b + 12, h.mIndex, s);
    PutU32(b + 16, h.mBytesInSegment, s);
    PutU32(b + 20, h.mRecordSize, s);
    PutU32(b + 24, h.mUncompressedSize, s);
    PutU32(b + 28, h.mFlags, s);
    PutU32(b + 32, h.mReserved, s);
}

// Only the number and the length read are checked; whether the header fits its chain or the free
// list is for the caller to test.
SegmentHeader SegmentFile::ReadHeaderAt(std::uint32_t segment) {
    char bytes[SegmentHeader::kSize];
    if (Read(bytes, CheckedOffset(segment), SegmentHeader::kSize) != SegmentHeader::kSize)
        ThrowDamaged("ReadRecord");
    SegmentHeader h;
    DecodeHeader(bytes, h);
    return h;
}

void SegmentFile::WriteHeaderAt(std::uint32_t segment, SegmentHeader const& h) {
    char bytes[SegmentHeader::kSize];
    EncodeHeader(h, bytes);
    // OffsetOf is used without the range check because a newly appended segment lies past the
    // current count until its bytes are written.
    if (Write(bytes, OffsetOf(segment), SegmentHeader::kSize) != SegmentHeader::kSize)
        ThrowDamaged("WriteRecord");
}

void SegmentFile::ReadSegment(std::uint32_t segment) {
    // mCur and mCurSegment form one cursor and must change together. The header is read first, so
    // a failed read leaves the cursor on the segment it was on.
    mCur = ReadHeaderAt(segment);
    mCurSegment = segment;
}

void SegmentFile::WriteSegment() { WriteHeaderAt(mCurSegment, mCur); }

// ---- chains -----------------------------------------------------------------

// Loads the first segment of a record, refusing one that is not a record's
// first segment (a stale or damaged reference must not reach other chains).
void SegmentFile::ReadFirst(std::uint32_t first, char const* function) {
    EnsureHeader();
    // Repeated calls for the same record, such as asking for its size and then reading it, use the
    // remembered header without reading the file. 0 means nothing is remembered, so a first of 0
    // goes on to ReadSegment and is refused there.
    if (first != 0 && first == mFirstKnown) {
        mCur = mFirstHeader;
        mCurSegment = first;
        return;
    }
    ReadSegment(first);
    // A record's first segment has index 1, names itself as first and has no predecessor. Free
    // segments have index 0 and later segments a higher one, so a reference to either fails here.
    if (mCur.mIndex != 1 || mCur.mFirstSegment != first || mCur.mPrevSegment != 0 ||
        mCur.mBytesInSegment > DataBytes())
        ThrowDamaged(function);
    mFirstHeader = mCur;
    mFirstKnown = first;
}

// Loads the segment that follows the current one in its chain and checks that
// it continues that chain; the index check also ends any loop.
static void CheckContinues(SegmentHeader const& h, std::uint32_t first, std::uint32_t index,
                           std::uint32_t prev, std::uint32_t d, bool& ok) {
    // In a loop some segment would come up a second time with a larger expected index than the one
    // it stores, so the walk stops with an error.
    ok = h.mIndex == index && h.mFirstSegment == first && h.mPrevSegment == prev && h.mBytesInSegment <= d;
}

std::vector<std::uint32_t> SegmentFile::CollectChain(std::uint32_t first, std::uint32_t limit,
                                                     char const* function, std::vector<SegmentHeader>* headers) {
    // Returns the segment numbers in chain order, at most limit of them, with headers, if given,
    // holding the matching header at each position. The cursor is left on the last segment
    // collected.
    ReadFirst(first, function);
    std::vector<std::uint32_t> chain{first};
    if (headers) headers->assign(1, mCur);
    std::uint32_t count = get_SegmentCount();
    while (mCur.mNextSegment != 0 && chain.size() < limit) {
        // A chain cannot have more segments than the file, so reaching the count with a link still
        // to follow means damage.
        if (chain.size() >= count) ThrowDamaged(function);
        std::uint32_t prev = mCurSegment;
        ReadSegment(mCur.mNextSegment);
        bool ok;
        CheckContinues(mCur, first, static_cast<std::uint32_t>(chain.size() + 1), prev, DataBytes(), ok);
        if (!ok) ThrowDamaged(function);
        chain.push_back(mCurSegment);
        if (headers) headers->push_back(mCur);
    }
    return chain;
}

// From the record's first segment (current), moves to the segment holding the
// byte at `position`; on return position is the offset inside that segment.
std::uint32_t SegmentFile::FindStartSegment(std::uint32_t first, std::uint32_t& position,
                                            char const* function) {
    std::uint32_t count = get_SegmentCount();
    // A position equal to the bytes in use stays in this segment. With 100 bytes in each segment,
    // position 100 gives segment 1 and offset 100, while 150 gives segment 2 and offset 50;
    // callers must cope with an offset at the very end.
    while (position > mCur.mBytesInSegment) {
        position -= mCur.mBytesInSegment;
        // The index of the current segment equals the number of segments passed, so it serves as
        // the step counter against the file's segment count.
        if (mCur.mNextSegment == 0 || mCur.mIndex >= count) ThrowDamaged(function);
        std::uint32_t prev = mCurSegment;
        std::uint32_t index = mCur.mIndex + 1;
        ReadSegment(mCur.mNextSegment);
        bool ok;
        CheckContinues(mCur, first, index, prev, DataBytes(), ok);
        if (!ok) ThrowDamaged(function);
    }
    return mCurSegment;
}

// ---- taking and freeing segments --------------------------------------------

// Takes the head of the free list, else the next number past the end (the
// caller writes the segment, which grows the file; appendNext keeps several
// appends of one call apart).
std::uint32_t SegmentFile::TakeSegment(std::uint32_t& appendNext) {
    if (mFirstFreeSegment != 0) {
        std::uint32_t segment = mFirstFreeSegment;
        SegmentHeader h = ReadHeaderAt(segment);
        // Free segments carry index 0. Another value means the list leads into a record, and
        // taking that segment would overwrite its data.
        if (h.mIndex != 0) ThrowDamaged("WriteRecord");
        mFirstFreeSegment = h.mNextSegment;
        try {
            // The shorter list is stored before the segment is handed out, so the file's header
            // does not name a free segment that is about to receive data.
            WriteFileHeader();
        } catch (...) {
            mFirstFreeSegment = segment;  // the file still says so
            throw;
        }
        return segment;
    }
    // Only the first append of a call asks for the count; later ones continue from appendNext,
    // whether or not the segments before them have reached the file yet.
    if (appendNext == 0) appendNext = get_SegmentCount() + 1;
    // The largest 32-bit number is refused so that the increment below cannot wrap to 0.
    if (appendNext == 0xFFFFFFFFu) throw xInternalError(0x9952B, mName, Num(appendNext), Num(appendNext - 1));
    return appendNext++;
}

void SegmentFile::FreeSegments(std::uint32_t first, std::uint32_t count) {
    // The chain is checked up to count segments before the first change is made, so a damaged link
    // stops the call with the record untouched.
    FreeList(CollectChain(first, count, "DeleteRecord"));
}

// Pushes the segments, in this order, in front of the free list.
void SegmentFile::FreeList(std::vector<std::uint32_t> const& segments) {
    if (segments.empty()) return;
    std::uint32_t oldHead = mFirstFreeSegment;
    // In a free segment mFirstSegment is reused as the link back to the previous member, and index
    // 0 marks it as free. Freeing 4 and 7 in front of head 2 gives the list 4, 7, 2 with back
    // links 0, 4 and 7.
    for (std::size_t i = 0; i < segments.size(); ++i) {
        SegmentHeader h = ReadHeaderAt(segments[i]);
        h.mPrevSegment = 0;
        h.mIndex = 0;
        h.mBytesInSegment = 0;
        h.mRecordSize = 0;
        h.mUncompressedSize = 0;
        h.put_IsCompressed(false);
        h.mFirstSegment = i == 0 ? 0 : segments[i - 1];
        h.mNextSegment = i + 1 < segments.size() ? segments[i + 1] : oldHead;
        WriteHeaderAt(segments[i], h);
    }
    if (oldHead != 0) {
        SegmentHeader h = ReadHeaderAt(oldHead);
        h.mFirstSegment = segments.back();
        h.mPrevSegment = 0;
        WriteHeaderAt(oldHead, h);
    }
    // The head changes in memory first, because TryTruncateFile walks the list from it and may
    // move it again; the header is written once afterwards with the final head.
    mFirstFreeSegment = segments.front();
    TryTruncateFile();
    WriteFileHeader();
}

// Gives back the segments a failed call took, leaving every chain that
// existed before the call as it was. Appended segments that never reached
// the file are skipped, and a partly written one is cut off.
void SegmentFile::ReleaseQuietly(std::vector<std::uint32_t> const& segments) noexcept {
    try {
        // The whole segments really in the file set the limit: a number taken for an append that
        // failed before its segment was complete is above the count, and reading its header would
        // throw.
        std::uint32_t count = get_SegmentCount();
        std::vector<std::uint32_t> present;
        for (std::uint32_t s : segments)
            if (s <= count) present.push_back(s);
        FreeList(present);
        std::uint64_t length = get_Length();
        // The offset one past the last whole segment is where the file should end, so a longer
        // file ends in a partly written segment.
        std::uint64_t aligned = OffsetOf(get_SegmentCount() + 1);
        if (length > aligned) put_Length(aligned, true);
    } catch (...) {
        // The first failure is the one the caller reports.
    }
}

// Cuts the free segments at the end of the file off, taking those on the
// free list out of it. The list is walked from its head to learn each
// member's predecessor, so neither a stale back link nor a free segment
// that a failed call left off the list can make the cut touch a record or
// leave the list pointing past the end. Nothing is walked unless the last
// segment is free.
void SegmentFile::TryTruncateFile() {
    std::uint32_t count = get_SegmentCount();
    if (count == 0 || ReadHeaderAt(count).mIndex != 0) return;
    std::unordered_map<std::uint32_t, std::uint32_t> before;
    std::uint32_t prev = 0;
    // The walk stops quietly at a link out of range, a segment in use or one met before. Members
    // beyond that point are not known as list members, and the step limit bounds the loop on a
    // damaged list.
    for (std::uint32_t n = mFirstFreeSegment, steps = 0; n != 0 && n <= count && steps < count; ++steps) {
        SegmentHeader h = ReadHeaderAt(n);
        if (h.mIndex != 0 || before.count(n)) break;
        before[n] = prev;
        prev = n;
        n = h.mNextSegment;
    }
    std::uint64_t length = get_Length();
    std::uint64_t end = length;
    // Goes back from the last segment until one in use is met. The loop ends at 0 if all are free,
    // which leaves just the header area.
    for (std::uint32_t n = count; n >= 1; --n) {
        SegmentHeader h = ReadHeaderAt(n);
        if (h.mIndex != 0) break;
        auto member = before.find(n);
        // A free segment that the walk did not meet has no links to mend, but it is still cut off
        // with the others.
        if (member != before.end()) {
            // Takes the member out of the list. In a list 5, 9, 3 with 9 at the end of the file, p
            // is 5 and next is 3, so 3 gets the back link 5 and 5 gets the forward link 3.
            std::uint32_t p = member->second, next = h.mNextSegment;
            // The successor's back link first: forward links stay the truth.
            if (next != 0 && before.count(next)) {
                SegmentHeader x = ReadHeaderAt(next);
                x.mFirstSegment = p;
                x.mPrevSegment = p;
                WriteHeaderAt(next, x);
                // The map must follow the change, as the successor may itself be removed later in
                // this loop and would otherwise name a segment already cut.
                before[next] = p;
            }
            if (p != 0) {
                SegmentHeader b = ReadHeaderAt(p);
                b.mNextSegment = next;
                WriteHeaderAt(p, b);
            } else {
                // Only the head in memory moves; the callers write the file header after this
                // method returns.
                mFirstFreeSegment = next;
            }
            before.erase(member);
        }
        end = OffsetOf(n);
    }
    // All free segments at the end go in a single cut, made after the list no longer refers to
    // them.
    if (end < length) put_Length(end, true);
}

// ---- data -------------------------------------------------------------------

void SegmentFile::WriteData(std::uint32_t segment, std::uint32_t local, char const* data, std::uint32_t n) {
    if (n == 0) return;
    // Null data stands for zeros, which lets a record be written as a run of zero bytes without a
    // buffer of its size.
    if (data == nullptr) {
        ZeroData(segment, local, n);
        return;
    }
    std::uint64_t at = OffsetOf(segment) + SegmentHeader::kSize + local;
    if (Write(data, at, n) != n) ThrowDamaged("WriteRecord");
}

void SegmentFile::ZeroData(std::uint32_t segment, std::uint32_t local, std::uint32_t n) {
    if (n == 0) return;
    std::shared_ptr<char const> zeros = GetZeroBufferFor(std::min<std::size_t>(n, kZeroPiece));
    // The range is written in pieces of at most 64 KiB, so the shared buffer stays small: 150 KiB
    // go out as 64, 64 and 22.
    std::uint32_t piece = static_cast<std::uint32_t>(std::min<std::size_t>(n, kZeroPiece));
    std::uint64_t at = OffsetOf(segment) + SegmentHeader::kSize + local;
    while (n > 0) {
        std::uint32_t k = std::min(n, piece);
        if (Write(zeros.get(), at, k) != k) ThrowDamaged("WriteRecord");
        at += k;
        n -= k;
    }
}

// ---- writing whole records --------------------------------------------------

std::uint32_t SegmentFile::WriteRecord(char const* data, std::uint32_t size, std::uint32_t first) {
    EnsureHeader();
    // Segment number 0 is not used by any segment, so as a first number it asks for a new record.
    // An existing record keeps its number when it is overwritten.
    return first == 0 ? WriteNewRecord(data, size) : OverwriteRecord(data, size, first);
}

std::uint32_t SegmentFile::WriteNewRecord(char const* data, std::uint32_t size) {
    std::uint32_t d = DataBytes();
    std::vector<std::uint32_t> taken;
    std::uint32_t appendNext = 0;
    try {
        std::uint32_t first = 0, prev = 0, done = 0;
        // The body runs once even for size 0, so an empty record gets a segment and a number to
        // refer to it by.
        do {
            std::uint32_t segment = TakeSegment(appendNext);
            taken.push_back(segment);
            // With 100 data bytes a segment, 250 bytes become chunks of 100, 100 and 50, and the
            // 50 bytes left in the third segment are filled with zeros.
            std::uint32_t chunk = std::min(size - done, d);
            mCur = SegmentHeader{};
            mCurSegment = segment;
            mCur.mFirstSegment = first == 0 ? segment : first;
            // Indexes count from 1 within the record, and taken already includes this segment.
            mCur.mIndex = static_cast<std::uint32_t>(taken.size());
            mCur.mPrevSegment = prev;
            mCur.mBytesInSegment = chunk;
            if (first == 0) {
                first = segment;
                // The size of the record is stored in its first segment alone; later ones keep the
                // default there.
                mCur.mRecordSize = size;
                mCur.mUncompressedSize = size;
            }
            WriteSegment();
            WriteData(segment, 0, data ? data + done : nullptr, chunk);
            // Filling the last segment matters for an appended one: get_SegmentCount leaves a
            // partial segment out, and a read of its header would then be refused.
            done += chunk;
            // The last segment is filled to its full size.
            if (done == size) ZeroData(segment, chunk, d - chunk);
            // The link forward is set once the new segment is written, so a stored link does not
            // lead to a segment without a header.
            if (prev != 0) {
                SegmentHeader p = ReadHeaderAt(prev);
                p.mNextSegment = segment;
                WriteHeaderAt(prev, p);
            }
            prev = segment;
        } while (done < size);
        return first;
    } catch (...) {
        // All segments of this record were taken by this call, so all can go back to the free
        // list.
        ReleaseQuietly(taken);
        throw;
    }
}

// Rewrites a record in place. New segments are written and only linked in
// by the last write, so a failure before it leaves the old chain whole and
// gives back just the segments this call took.
std::uint32_t SegmentFile::OverwriteRecord(char const* data, std::uint32_t size, std::uint32_t first) {
    std::uint32_t d = DataBytes();
    std::vector<SegmentHeader> oldHeaders;
    // The whole old chain is checked before the first write. The headers are kept for comparing
    // and for restoring the last reused one.
    std::vector<std::uint32_t> old = CollectChain(first, 0xFFFFFFFFu, "WriteRecord", &oldHeaders);
    std::uint32_t need = SegmentsFor(size);
    // With 100 data bytes a segment and an old chain of 3, a size of 450 needs 5, so 3 are reused
    // and 2 taken; a size of 150 needs 2, and the third is freed at the end.
    std::uint32_t reuse = std::min<std::uint32_t>(need, static_cast<std::uint32_t>(old.size()));
    // Callers pass an index below the needed count, which keeps size - i * d from wrapping below
    // zero.
    auto chunkOf = [&](std::uint32_t i) { return std::min(size - i * d, d); };
    auto source = [&](std::uint32_t i) { return data ? data + static_cast<std::size_t>(i) * d : nullptr; };

    std::vector<std::uint32_t> tail;
    std::uint32_t appendNext = 0;
    try {
        for (std::uint32_t i = static_cast<std::uint32_t>(old.size()); i < need; ++i) {
            std::uint32_t segment = TakeSegment(appendNext);
            tail.push_back(segment);
            SegmentHeader h;
            h.mFirstSegment = first;
            h.mIndex = i + 1;
            // The first new segment names the old last segment as its predecessor although that
            // one does not link to it yet. Until it does, readers of the old chain do not see the
            // new part.
            h.mPrevSegment = tail.size() == 1 ? old.back() : tail[tail.size() - 2];
            h.mBytesInSegment = chunkOf(i);
            WriteHeaderAt(segment, h);
            WriteData(segment, 0, source(i), h.mBytesInSegment);
            if (i + 1 == need) ZeroData(segment, h.mBytesInSegment, d - h.mBytesInSegment);
            // Links within the new part can be set at once, as the part is not reachable from the
            // record yet.
            if (tail.size() > 1) {
                SegmentHeader p = ReadHeaderAt(tail[tail.size() - 2]);
                p.mNextSegment = segment;
                WriteHeaderAt(tail[tail.size() - 2], p);
            }
        }
    } catch (...) {
        ReleaseQuietly(tail);
        throw;
    }
    // In place: the data first, then the headers, the first one (with the
    // new size) last; until then the old chain and size still hold.
    std::uint32_t lastReused = old[reuse - 1];
    SegmentHeader savedLast = oldHeaders[reuse - 1];
    try {
        for (std::uint32_t i = 0; i < reuse; ++i) WriteData(old[i], 0, source(i), chunkOf(i));
        // Counts down so that the first segment, which holds the record size, is written after the
        // others in the chain.
        for (std::uint32_t k = reuse; k-- > 0;) {
            SegmentHeader h = oldHeaders[k];
            std::uint32_t chunk = chunkOf(k);
            // A rewrite never lowers the bytes in use.
            h.mBytesInSegment = std::max(h.mBytesInSegment, chunk);
            if (k == 0) h.mRecordSize = size;
            // The last reused segment either joins the new part or ends the chain with 0, which
            // cuts off the old segments that are no longer needed.
            if (k + 1 == reuse) {
                h.mNextSegment = tail.empty() ? 0 : tail.front();
                if (tail.empty()) ZeroData(old[k], h.mBytesInSegment, d - h.mBytesInSegment);
            }
            // Full middle segments keep their headers as they are.
            if (std::memcmp(&h, &oldHeaders[k], sizeof h) != 0) WriteHeaderAt(old[k], h);
        }
    } catch (...) {
        // The old link is put back before the new segments are freed, because the record would
        // otherwise run on into the free list. A failure of this repair is swallowed so that the
        // first error reaches the caller.
        try {
            WriteHeaderAt(lastReused, savedLast);
        } catch (...) {
        }
        ReleaseQuietly(tail);
        throw;
    }
    // The surplus segments are freed last, when no header of the record leads to them.
    if (need < old.size()) FreeList(std::vector<std::uint32_t>(old.begin() + need, old.end()));
    return first;
}

// ---- writing part of a record -----------------------------------------------

std::uint32_t SegmentFile::WriteRecord(char const* data, std::uint32_t length, std::uint32_t first,
                                       std::uint32_t offset) {
    EnsureHeader();
    if (first != 0) return WritePart(data, length, first, offset);
    if (offset == 0) {
        std::uint32_t made = WriteNewRecord(data, length);
        ReadSegment(made);
        // WriteNewRecord stores the size as the uncompressed size too; a record begun by a partial
        // write has it reset to 0.
        mCur.mUncompressedSize = 0;
        WriteSegment();
        return made;
    }
    // A new record written from an offset: the bytes before it are zeros.
    std::uint32_t made = WriteNewRecord(nullptr, offset);
    try {
        ReadSegment(made);
        mCur.mUncompressedSize = 0;
        WriteSegment();
        return WritePart(data, length, made, offset);
    } catch (...) {
        try {
            // The caller gets no number for this record when the write fails, so it is deleted
            // here; otherwise its segments would stay taken with nothing referring to them.
            DeleteRecord(made);
        } catch (...) {
        }
        throw;
    }
}

// Writes inside the existing chain from `offset`, raising the bytes in use
// where the write reaches past them; the chain must hold the whole range.
void SegmentFile::WriteInPlace(char const* data, std::uint32_t length, std::uint32_t first,
                               std::uint32_t offset) {
    std::uint32_t d = DataBytes();
    ReadFirst(first, "WriteRecord");
    std::uint32_t local = offset;
    std::uint32_t segment = FindStartSegment(first, local, "WriteRecord");
    std::uint32_t done = 0;
    for (;;) {
        // When the offset falls on the end of a full segment, local equals d and n is 0: nothing
        // is written there and the loop goes on to the next segment at offset 0.
        std::uint32_t n = std::min(d - local, length - done);
        WriteData(segment, local, data ? data + done : nullptr, n);
        // Bytes in use are only raised here, so a write into the middle of a segment leaves its
        // header alone.
        if (local + n > mCur.mBytesInSegment) {
            mCur.mBytesInSegment = local + n;
            WriteSegment();
        }
        done += n;
        if (done == length) break;
        std::uint32_t prev = segment, index = mCur.mIndex + 1;
        if (mCur.mNextSegment == 0) ThrowDamaged("WriteRecord");
        ReadSegment(mCur.mNextSegment);
        bool ok;
        CheckContinues(mCur, first, index, prev, d, ok);
        if (!ok) ThrowDamaged("WriteRecord");
        segment = mCurSegment;
        local = 0;
    }
    // Fill what lies past the bytes in use, never the bytes in use.
    if (mCur.mBytesInSegment < d) ZeroData(segment, mCur.mBytesInSegment, d - mCur.mBytesInSegment);
}

// A write that reaches past the chain first writes its new segments, then
// the bytes in place, and links the new segments in with its last writes;
// a failure gives back the new segments and keeps the old chain and size.
std::uint32_t SegmentFile::WritePart(char const* data, std::uint32_t length, std::uint32_t first,
                                     std::uint32_t offset) {
    std::uint32_t d = DataBytes();
    ReadFirst(first, "WriteRecord");
    std::uint32_t oldSize = mCur.mRecordSize;
    // Writing may begin at the very end of the record but not beyond it, since the bytes between
    // would have no defined contents.
    if (offset > oldSize) ThrowDamaged("WriteRecord");
    std::uint64_t end = static_cast<std::uint64_t>(offset) + length;
    if (end > 0xFFFFFFFFu) ThrowDamaged("WriteRecord");
    std::uint32_t oldCount = SegmentsFor(oldSize);
    // Capacity counts the full data space of the segments the old size needs. With 100 bytes a
    // segment and a size of 150 it is 200, so 40 bytes at offset 150 fit in place and the size
    // becomes 190.
    std::uint64_t capacity = static_cast<std::uint64_t>(oldCount) * d;

    if (end <= capacity) {
        if (length != 0) WriteInPlace(data, length, first, offset);
        if (end > oldSize) {
            ReadSegment(first);
            mCur.mRecordSize = static_cast<std::uint32_t>(end);
            WriteSegment();
        }
        return first;
    }

    std::vector<std::uint32_t> chain = CollectChain(first, 0xFFFFFFFFu, "WriteRecord");
    // The number of segments must agree with the stored size, since the indexes and data offsets
    // of the new segments are counted on from it.
    if (chain.size() != oldCount) ThrowDamaged("WriteRecord");
    std::uint32_t need = SegmentsFor(static_cast<std::uint32_t>(end));
    std::vector<std::uint32_t> tail;
    std::uint32_t appendNext = 0;
    try {
        for (std::uint32_t i = oldCount; i < need; ++i) {
            std::uint32_t segment = TakeSegment(appendNext);
            tail.push_back(segment);
            // The offset in the record where this segment's data begins. Writing 100 bytes at
            // offset 150 with 100-byte segments gives end 250 and one new segment with from 200,
            // which takes the 50 bytes starting at data + 50.
            std::uint64_t from = static_cast<std::uint64_t>(i) * d;
            SegmentHeader h;
            h.mFirstSegment = first;
            h.mIndex = i + 1;
            h.mPrevSegment = tail.size() == 1 ? chain.back() : tail[tail.size() - 2];
            h.mBytesInSegment = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - from, d));
            WriteHeaderAt(segment, h);
            WriteData(segment, 0, data ? data + (from - offset) : nullptr, h.mBytesInSegment);
            if (i + 1 == need) ZeroData(segment, h.mBytesInSegment, d - h.mBytesInSegment);
            if (tail.size() > 1) {
                SegmentHeader p = ReadHeaderAt(tail[tail.size() - 2]);
                p.mNextSegment = segment;
                WriteHeaderAt(tail[tail.size() - 2], p);
            }
        }
    } catch (...) {
        ReleaseQuietly(tail);
        throw;
    }
    std::uint32_t oldLast = chain.back();
    SegmentHeader savedLast = ReadHeaderAt(oldLast);
    try {
        // The part that still fits goes into the old chain. If the write begins exactly at the
        // capacity, there is nothing to put there.
        if (capacity > offset)
            WriteInPlace(data, static_cast<std::uint32_t>(capacity - offset), first, offset);
        // Read again after the write in place, which may have raised this segment's bytes in use.
        SegmentHeader last = ReadHeaderAt(oldLast);
        last.mBytesInSegment = d;
        last.mNextSegment = tail.front();
        // If the record had a single segment, link and size share one header and reach the file in
        // one write. Otherwise the link goes first and the size follows in the first segment.
        if (oldLast == first) last.mRecordSize = static_cast<std::uint32_t>(end);
        WriteHeaderAt(oldLast, last);
        if (oldLast != first) {
            ReadSegment(first);
            mCur.mRecordSize = static_cast<std::uint32_t>(end);
            WriteSegment();
        }
    } catch (...) {
        try {
            // Restoring the saved header takes the new segments out of the chain before they go to
            // the free list.
            WriteHeaderAt(oldLast, savedLast);
        } catch (...) {
        }
        ReleaseQuietly(tail);
        throw;
    }
    return first;
}

// ---- reading ----------------------------------------------------------------

void SegmentFile::ReadRecord(char* buffer, std::uint32_t length, std::uint32_t first) {
    // Number 0 means no record: the call returns and leaves the buffer as it was.
    if (first == 0) return;
    ReadFirst(first, "ReadRecord");
    ReadLoaded(buffer, length, first);
}

std::uint32_t SegmentFile::ReadRecordUpTo(char* buffer, std::uint32_t capacity, std::uint32_t first) {
    if (first == 0) return 0;
    ReadFirst(first, "ReadRecord");
    std::uint32_t size = mCur.mRecordSize;
    // A size the chain's segments cannot hold comes from damage.
    if (std::uint64_t(size) > std::uint64_t(get_SegmentCount()) * DataBytes()) ThrowDamaged("ReadRecord");
    // The result is the full record size even when capacity is smaller, so a caller can see that
    // it got just a part. A null buffer asks for the size alone.
    if (buffer) ReadLoaded(buffer, std::min(size, capacity), first);
    return size;
}

// The cursor must be on the record's first segment, as ReadFirst leaves it. The read runs from
// segment to segment until length bytes are copied.
void SegmentFile::ReadLoaded(char* buffer, std::uint32_t length, std::uint32_t first) {
    std::uint32_t d = DataBytes(), count = get_SegmentCount();
    std::uint32_t done = 0;
    for (;;) {
        std::uint32_t n = std::min(mCur.mBytesInSegment, length - done);
        std::uint64_t at = OffsetOf(mCurSegment) + SegmentHeader::kSize;
        if (n != 0 && Read(buffer + done, at, n) != n) ThrowDamaged("ReadRecord");
        done += n;
        if (done == length) return;
        // Bytes are still wanted here, so a chain that ends is an error rather than a short read.
        if (mCur.mNextSegment == 0 || mCur.mIndex >= count) ThrowDamaged("ReadRecord");
        std::uint32_t prev = mCurSegment, index = mCur.mIndex + 1;
        ReadSegment(mCur.mNextSegment);
        bool ok;
        CheckContinues(mCur, first, index, prev, d, ok);
        if (!ok) ThrowDamaged("ReadRecord");
        // A later segment without bytes in use ends the read without an error, and the rest of the
        // buffer is not filled.
        if (mCur.mBytesInSegment == 0) return;
    }
}

void SegmentFile::ReadRecord(char* buffer, std::uint32_t length, std::uint32_t first, std::uint32_t offset) {
    if (first == 0) return;
    ReadFirst(first, "ReadRecord");
    if (offset > mCur.mRecordSize) ThrowDamaged("ReadRecord");
    if (length == 0) return;
    std::uint32_t d = DataBytes(), count = get_SegmentCount();
    std::uint32_t local = offset;
    FindStartSegment(first, local, "ReadRecord");
    std::uint32_t done = 0;
    // The start can lie at the end of a segment. With 100 bytes in each, offset 100 is found as
    // segment 1, local 100; the loop then steps on and reads from the beginning of segment 2.
    bool skipping = true;
    for (;;) {
        if (skipping && local >= mCur.mBytesInSegment) {
            // No data follows the offset, so nothing is read and the buffer stays as it was.
            if (mCur.mNextSegment == 0) return;
        } else {
            skipping = false;
            std::uint32_t n = std::min(mCur.mBytesInSegment - local, length - done);
            std::uint64_t at = OffsetOf(mCurSegment) + SegmentHeader::kSize + local;
            if (n != 0 && Read(buffer + done, at, n) != n) ThrowDamaged("ReadRecord");
            done += n;
            if (done == length) return;
            // Once copying has begun, a chain that ends before length bytes is treated as damage,
            // unlike a start at the end of the data.
            if (mCur.mNextSegment == 0) ThrowDamaged("ReadRecord");
        }
        if (mCur.mIndex >= count) ThrowDamaged("ReadRecord");
        std::uint32_t prev = mCurSegment, index = mCur.mIndex + 1;
        ReadSegment(mCur.mNextSegment);
        bool ok;
        CheckContinues(mCur, first, index, prev, d, ok);
        if (!ok) ThrowDamaged("ReadRecord");
        local = 0;
        if (!skipping && mCur.mBytesInSegment == 0) return;
    }
}

// ---- deleting and resizing --------------------------------------------------

void SegmentFile::DeleteRecord(std::uint32_t first) {
    if (first == 0) return;
    EnsureHeader();
    // A number past the end of the file is ignored without an error, for instance one whose
    // segments have been cut off already.
    if (first > get_SegmentCount()) return;
    ReadFirst(first, "DeleteRecord");
    // The record size limits how many segments of the chain are freed; a record of size 0 gives
    // back its single segment.
    FreeSegments(first, SegmentsFor(mCur.mRecordSize));
}

void SegmentFile::DeleteAllRecords() {
    EnsureHeader();
    if (mFirstFreeSegment != 0) {
        // The empty list is stored before the cut, so the file header does not name a free segment
        // past the end.
        mFirstFreeSegment = 0;
        WriteFileHeader();
    }
    put_Length(kDataStart, true);
}

std::uint32_t SegmentFile::get_RecordSize(std::uint32_t first) {
    if (first == 0) return 0;
    ReadFirst(first, "get_RecordSize");
    return mCur.mRecordSize;
}

void SegmentFile::put_RecordSize(std::uint32_t first, std::uint32_t size) {
    if (first == 0) return;
    ReadFirst(first, "put_RecordSize");
    std::uint32_t old = mCur.mRecordSize;
    if (size == old) return;
    // Size 0 deletes the record, and its number must not be used afterwards. This differs from
    // writing a record of size 0, which keeps one segment.
    if (size == 0) {
        DeleteRecord(first);
    } else if (size < old) {
        ShrinkRecord(first, old, size);
    } else {
        GrowRecord(first, old, size);
    }
}

void SegmentFile::ShrinkRecord(std::uint32_t first, std::uint32_t oldSize, std::uint32_t size) {
    (void)oldSize;
    // The segment that keeps the byte at `size`, and the rest after it,
    // checked link by link before anything changes.
    std::uint32_t position = size;
    // Starts from the cursor that put_RecordSize left on the first segment. Shrinking from 250 to
    // 100 bytes with 100-byte segments stays in segment 1, so segments 2 and 3 make up the rest.
    FindStartSegment(first, position, "put_RecordSize");
    std::uint32_t keptSegment = mCurSegment, keptIndex = mCur.mIndex;
    std::vector<std::uint32_t> rest;
    std::uint32_t count = get_SegmentCount(), prev = keptSegment, next = mCur.mNextSegment;
    while (next != 0) {
        if (keptIndex + rest.size() >= count) ThrowDamaged("put_RecordSize");
        SegmentHeader h = ReadHeaderAt(next);
        bool ok;
        CheckContinues(h, first, keptIndex + static_cast<std::uint32_t>(rest.size()) + 1, prev, DataBytes(), ok);
        if (!ok) ThrowDamaged("put_RecordSize");
        rest.push_back(next);
        prev = next;
        next = h.mNextSegment;
    }
    ReadSegment(first);
    mCur.mRecordSize = size;
    // The minimum matters when the first segment is also the one kept: 80 bytes in use become 30
    // for a size of 30. With a later segment kept, size is larger than the first one's share and
    // nothing is lowered.
    mCur.mBytesInSegment = std::min(mCur.mBytesInSegment, size);
    if (keptSegment == first) mCur.mNextSegment = 0;
    WriteSegment();
    // The kept segment must stop leading to the rest before FreeList turns those segments into
    // list members.
    if (keptSegment != first && !rest.empty()) {
        SegmentHeader kept = ReadHeaderAt(keptSegment);
        kept.mNextSegment = 0;
        WriteHeaderAt(keptSegment, kept);
    }
    FreeList(rest);
}

// Grows a record with zero bytes. New segments are written before the old
// last segment links them in, and a failure restores that segment.
void SegmentFile::GrowRecord(std::uint32_t first, std::uint32_t oldSize, std::uint32_t size) {
    std::uint32_t d = DataBytes();
    std::vector<std::uint32_t> chain = CollectChain(first, 0xFFFFFFFFu, "put_RecordSize");
    if (chain.size() != SegmentsFor(oldSize)) ThrowDamaged("put_RecordSize");
    std::uint32_t oldCount = static_cast<std::uint32_t>(chain.size());
    std::uint32_t newCount = SegmentsFor(size);
    std::uint32_t lastSegment = chain.back();
    // The shares are the bytes in the last segment before and after. With 100-byte segments, 150
    // to 320 gives 2 and 4 segments with shares of 50 and 20: segment 3 is added with 100 bytes
    // and segment 4 with 20.
    std::uint32_t oldShare = oldSize - (oldCount - 1) * d;
    std::uint32_t newShare = size - (newCount - 1) * d;
    SegmentHeader savedLast = ReadHeaderAt(lastSegment);

    std::vector<std::uint32_t> added;
    std::uint32_t appendNext = 0;
    try {
        for (std::uint32_t i = oldCount; i < newCount; ++i) {
            std::uint32_t segment = TakeSegment(appendNext);
            added.push_back(segment);
            SegmentHeader h;
            h.mFirstSegment = first;
            h.mIndex = i + 1;
            h.mPrevSegment = added.size() == 1 ? lastSegment : added[added.size() - 2];
            h.mBytesInSegment = i + 1 == newCount ? newShare : d;
            WriteHeaderAt(segment, h);
            // The full data area is cleared because a segment from the free list still holds the
            // bytes of its former record.
            ZeroData(segment, 0, d);
            if (added.size() > 1) {
                SegmentHeader p = ReadHeaderAt(added[added.size() - 2]);
                p.mNextSegment = segment;
                WriteHeaderAt(added[added.size() - 2], p);
            }
        }
        SegmentHeader last = savedLast;
        if (added.empty()) {
            // The added bytes are cleared before the header counts them, as old contents may lie
            // past the bytes in use.
            ZeroData(lastSegment, oldShare, newShare - oldShare);
            last.mBytesInSegment = newShare;
        } else {
            ZeroData(lastSegment, oldShare, d - oldShare);
            last.mBytesInSegment = d;
            // This link makes the new segments part of the record, and they are complete by then.
            // The new size follows, in the same write if the record had one segment.
            last.mNextSegment = added.front();
        }
        if (lastSegment == first) last.mRecordSize = size;
        WriteHeaderAt(lastSegment, last);
        if (lastSegment != first) {
            ReadSegment(first);
            mCur.mRecordSize = size;
            WriteSegment();
        }
    } catch (...) {
        try {
            // Puts back the old link and byte count, so the record no longer reaches the segments
            // that are freed next.
            WriteHeaderAt(lastSegment, savedLast);
        } catch (...) {
        }
        ReleaseQuietly(added);
        throw;
    }
}

// ---- header fields of a record ------------------------------------------------

std::uint32_t SegmentFile::get_UncompressedSize(std::uint32_t first) {
    if (first == 0) return 0;
    ReadFirst(first, "get_UncompressedSize");
    return mCur.mUncompressedSize;
}

// Changes one field of the first header; the record's data and mRecordSize stay as they are, and
// the value is not checked against them. The write clears the remembered header, so the next
// ReadFirst loads the new one.
void SegmentFile::put_UncompressedSize(std::uint32_t first, std::uint32_t size) {
    if (first == 0) return;
    ReadFirst(first, "put_UncompressedSize");
    mCur.mUncompressedSize = size;
    WriteSegment();
}

bool SegmentFile::get_IsCompressed(std::uint32_t first) {
    if (first == 0) return false;
    ReadFirst(first, "get_IsCompressed");
    return mCur.get_IsCompressed();
}

// Only the flag in the first segment changes; the data is neither compressed nor expanded here.
void SegmentFile::put_IsCompressed(std::uint32_t first, bool compressed) {
    if (first == 0) return;
    ReadFirst(first, "put_IsCompressed");
    mCur.put_IsCompressed(compressed);
    WriteSegment();
}

// ---- compaction -------------------------------------------------------------

bool SegmentFile::get_IsCompact() {
    EnsureHeader();
    // Looks at the free list alone: with no free segment listed there is no place that Compact
    // could fill.
    return mFirstFreeSegment == 0;
}

// Writes the in-use segment `last` at the free place `head` and re-links its
// chain neighbours (and, for a first segment, the rest of its chain) to it.
void SegmentFile::MoveLastInto(std::uint32_t last, std::uint32_t head, SegmentHeader const& moved,
                               SegmentHeader const& freeHeader) {
    (void)freeHeader;
    std::uint32_t d = DataBytes();
    std::vector<char> buffer(std::min<std::uint32_t>(d, 64 * 1024));
    std::uint64_t from = OffsetOf(last) + SegmentHeader::kSize;
    std::uint64_t to = OffsetOf(head) + SegmentHeader::kSize;
    // The data is copied in pieces before the header is written, so the free place is marked as in
    // use only after it holds all the data.
    for (std::uint32_t done = 0; done < d;) {
        std::uint32_t k = std::min<std::uint32_t>(d - done, static_cast<std::uint32_t>(buffer.size()));
        if (Read(buffer.data(), from + done, k) != k) ThrowDamaged("Compact");
        if (Write(buffer.data(), to + done, k) != k) ThrowDamaged("Compact");
        done += k;
    }
    SegmentHeader h = moved;
    // A first segment names itself, so it has to take its new number; a later segment keeps the
    // first number it had.
    if (h.mIndex == 1) h.mFirstSegment = head;
    WriteHeaderAt(head, h);
    if (moved.mPrevSegment != 0) {
        SegmentHeader p = ReadHeaderAt(moved.mPrevSegment);
        p.mNextSegment = head;
        WriteHeaderAt(moved.mPrevSegment, p);
    }
    std::uint32_t count = get_SegmentCount();
    std::uint32_t next = moved.mNextSegment;
    // Each segment of a chain stores the number of the first one. Moving segment 1 of a record
    // therefore rewrites all later headers, while moving another segment changes just its two
    // neighbours.
    bool fixFirst = moved.mIndex == 1;
    std::uint32_t steps = 0;
    while (next != 0) {
        // The loop trusts no link: more steps than there are segments, or a free segment inside
        // the chain, ends it with an error.
        if (++steps > count) ThrowDamaged("Compact");
        SegmentHeader n = ReadHeaderAt(next);
        if (n.mIndex == 0) ThrowDamaged("Compact");
        if (steps == 1) n.mPrevSegment = head;
        if (fixFirst) n.mFirstSegment = head;
        WriteHeaderAt(next, n);
        if (!fixFirst) break;
        next = n.mNextSegment;
    }
}

std::uint32_t SegmentFile::Compact(std::uint32_t steps, std::uint32_t& oldFirst) {
    // Fills free places with segments from the end of the file. A move that changes a record's
    // number ends the call: oldFirst is the old number and the result the new one, and the caller
    // must update its reference before using the record. If both are 0, no record changed its
    // number.
    oldFirst = 0;
    EnsureHeader();
    std::uint32_t result = 0;
    if (mFirstFreeSegment == 0 || steps == 0) return 0;
    // Rounds that only cut free segments off do not use up steps, so this separate bound ends the
    // loop on a damaged list.
    std::uint64_t guard = static_cast<std::uint64_t>(get_SegmentCount()) + 1;
    while (mFirstFreeSegment != 0 && steps != 0) {
        if (guard-- == 0) ThrowDamaged("Compact");
        std::uint32_t last = get_SegmentCount();
        if (last == 0) ThrowDamaged("Compact");
        SegmentHeader moved = ReadHeaderAt(last);
        if (moved.mIndex == 0) {
            // Free segments at the end leave the list before they are cut off.
            TryTruncateFile();
            continue;
        }
        std::uint32_t head = mFirstFreeSegment;
        // Kept because the move overwrites the free segment, and its link to the next free one is
        // needed afterwards.
        SegmentHeader freeHeader = ReadHeaderAt(head);
        if (freeHeader.mIndex != 0) ThrowDamaged("Compact");
        MoveLastInto(last, head, moved, freeHeader);
        mFirstFreeSegment = freeHeader.mNextSegment;
        // The new head has no predecessor, so its back link is cleared.
        if (mFirstFreeSegment != 0) {
            SegmentHeader n = ReadHeaderAt(mFirstFreeSegment);
            n.mPrevSegment = 0;
            n.mFirstSegment = 0;
            WriteHeaderAt(mFirstFreeSegment, n);
        }
        // The moved segment's old place is the last in the file and is cut off. With 5 segments
        // and 2 free, segment 5 goes to place 2 and 4 segments remain.
        put_Length(OffsetOf(last), true);
        if (moved.mIndex == 1) {
            oldFirst = last;
            result = head;
            break;
        }
        --steps;
    }
    // Free segments that reached the end are cut off as after any free.
    TryTruncateFile();
    // The list head was changed only in memory during the loop and is stored here for all rounds
    // together.
    WriteFileHeader();
    return result;
}

// ---- diagnosis --------------------------------------------------------------

namespace {

void Say(I_OStream* out, std::string const& text) {
    if (out) out->put((text + "\n").c_str(), -1);
}

}  // namespace

bool SegmentFile::DiagnoseChains(BitSet const& firstSegments, BitSet& used, I_OStream* out) {
    std::uint32_t count = get_SegmentCount(), d = DataBytes();
    std::string length = std::to_string(get_Length());
    bool result = true;
    // The set gives the numbers where records should begin, and 0 ends the walk. Checking stops
    // after the first record with an error, because its segments can make others look wrong too.
    for (RecID first = firstSegments.FindFirst(); first != 0 && result; first = firstSegments.FindNext(first)) {
        std::uint32_t n = first, prev = 0, index = 1;
        while (n != 0) {
            std::string s = "\t\t\t\t\tSegment " + std::to_string(n);
            if (n > count) {
                Say(out, s + " is not found. File length is " + length);
                result = false;
                break;
            }
            // The set is shared by all chains and the free list, so a segment reached twice is
            // found whether by two records or by a loop in one.
            if (used.Contains(n)) {
                Say(out, s + " already belongs to ANOTHER record." +
                             "Probably developer forgot to call SetBlank() before AddRecord().");
                result = false;
            }
            used.Include(n);
            SegmentHeader h = ReadHeaderAt(n);
            if (h.mBytesInSegment > d) {
                Say(out, s + " has wrong mBytesInSegment must be <= " + std::to_string(d) + " in fact " +
                             std::to_string(h.mBytesInSegment));
                result = false;
            }
            if (h.mIndex != index) {
                Say(out, s + " has wrong mIndex must be " + std::to_string(index) + " in fact " +
                             std::to_string(h.mIndex));
                result = false;
            }
            if (h.mFirstSegment != first) {
                Say(out, s + " has wrong mFirstSegment must be " + std::to_string(first) + " in fact " +
                             std::to_string(h.mFirstSegment));
                result = false;
            }
            if (h.mPrevSegment != prev) {
                Say(out, s + " has wrong mPrevSegment must be " + std::to_string(prev) + " in fact " +
                             std::to_string(h.mPrevSegment));
                result = false;
            }
            // The checks above do not stop one another, so all faults of one header are reported
            // before the walk ends; its link is not followed then.
            if (!result) break;
            prev = n;
            n = h.mNextSegment;
            ++index;
        }
    }
    return result;
}

bool SegmentFile::DiagnoseFreeList(BitSet& used, I_OStream* out) {
    std::uint32_t count = get_SegmentCount();
    std::string length = std::to_string(get_Length());
    for (std::uint32_t n = mFirstFreeSegment; n != 0;) {
        if (n > count) {
            Say(out, "\t\t\t\t\tSegment " + std::to_string(n) + " is not found. File length is " + length);
            return false;
        }
        // The chains have been entered in this set before, so the test finds a free segment that a
        // record still uses. It also ends a free list that loops.
        if (used.Contains(n)) {
            Say(out, "\t\t\t\t\tDeleted Segment " + std::to_string(n) + " already belongs to ANOTHER record.");
            return false;
        }
        used.Include(n);
        SegmentHeader h = ReadHeaderAt(n);
        if (h.mIndex != 0) {
            Say(out, "\t\t\t\t\tDeleted Segment " + std::to_string(n) + " has wrong mIndex must be 0 in fact " +
                         std::to_string(h.mIndex));
            return false;
        }
        n = h.mNextSegment;
    }
    return true;
}

bool SegmentFile::Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level, smart_ptr<BitSet> firstSegments) {
    DiagnoseReporter reporter(stream, level, kObject_File, String("SegmentFile:"));
    // Details are written at the highest level only; otherwise out is null and the checks run
    // silently, with the same result.
    I_OStream* out = stream && level == kVerbose_VeryHigh ? stream.get() : nullptr;
    bool result = true;
    try {
        EnsureHeader();
        std::uint64_t length = get_Length();
        // A sound file ends on a segment boundary. If not, the chains are left unchecked, since
        // segment numbers would not match the length.
        if (mSegmentSize == 0 || length < kDataStart || (length - kDataStart) % mSegmentSize != 0) {
            Say(out, "\t\t\t\tLength of the segment file is not aligned to the segment size.");
            result = false;
        } else {
            // The set must have room for the largest number the caller names, even when it lies
            // past the end of the file and is about to be reported as not found.
            RecID size = std::max<RecID>(firstSegments ? firstSegments->get_MaxValue() : 0, get_SegmentCount());
            BitSet used(size);
            if (firstSegments) result = DiagnoseChains(*firstSegments, used, out);
            // The free list is checked only after sound chains. Without a set of first segments
            // this is the one check of links that runs.
            if (result) result = DiagnoseFreeList(used, out);
        }
    } catch (xException const& e) {
        // The header reads used above throw on bad numbers or short reads; such an error counts as
        // a failed diagnosis and does not reach the caller.
        if (out) Say(out, e.what());
        result = false;
    } catch (...) {
        if (out) out->put("Segment file - unknown error.\n", -1);
        result = false;
    }
    reporter.put_Result(result);
    return result;
}

}  // namespace orx
