#include "indexes/pages/index_string_page.h"

#include <cstddef>

#include "zshared/codecs/varint.h"

namespace orx {

using namespace index_bytes;

namespace {
constexpr std::uint32_t kBeyondPage = Index_NotUnique_Page::P + 1;
constexpr std::uint32_t kErrKeyTooBig = 0x83500;
// Bytes of kept offsets one index holds at most. An index whose pages
// fit it is never read again entry by entry while its pages stay cached
// (16 MiB keeps the offsets of some 60,000 pages of 70 keys); past it the
// buffers of the pages in turn are freed until half of it is left.
constexpr std::size_t kMaxKeptBytes = std::size_t(16) << 20;
static_assert(Index_NotUnique_Page::P <= 0xFFFF, "kept offsets are 16 bits");

Index_String_Page::KeyPrefix PrefixOf(I_Value const* key) {
    if (key->get_Category() == vcCompoundType) return Index_String_Page::KeyPrefix::kU16;
    if (key->get_Category() == vcBinaryType) return Index_String_Page::KeyPrefix::kVarInt;
    return Index_String_Page::KeyPrefix::kByte;
}
}  // namespace

Index_String_Page::Index_String_Page(Index_NotUnique* index)
    : Index_NotUnique_Page(index), mPrefix(PrefixOf(index->get_BaseValue())) {
    mFixedEntries = false;
    mOffsets.reserve(P / 5 + 1);
}

std::uint32_t Index_String_Page::KeyBytes(char const* key, KeyPrefix prefix, bool swap, std::uint32_t room) {
    if (room == 0) return kBeyondPage;
    if (prefix == KeyPrefix::kU16) {
        if (room < 2) return kBeyondPage;
        std::uint16_t length = Load16(key);
        return 2u + (swap ? __builtin_bswap16(length) : length);
    }
    auto const* p = reinterpret_cast<std::uint8_t const*>(key);
    if (prefix == KeyPrefix::kByte || (p[0] & 0x80) == 0) return 1u + p[0];
    std::uint64_t length = 0;
    int n = GetVarInt64(p, room, length);
    if (n == 0 || length > P) return kBeyondPage;
    return static_cast<std::uint32_t>(n + length);
}

std::uint32_t Index_String_Page::VaryingKeyBytesAt(char const* key) const {
    std::uint32_t room = mData && key >= mData && key < mData + P ? static_cast<std::uint32_t>(mData + P - key) : P;
    return KeyBytes(key, mPrefix, mIndex->get_NeedByteSwap(), room);
}

I_Value const* Index_String_Page::KeyValue(TIndexContext& ctx) {
    if (!mKeyForm) return ctx.Value;
    mKeyForm->Assign(*ctx.Value);
    return mKeyForm.get();
}

void Index_String_Page::WriteKey(char* at, TIndexContext& ctx) {
    KeyValue(ctx)->CopyToIndex(at, mIndex->get_NeedByteSwap());
}

std::uint32_t Index_String_Page::NewKeyBytes(TIndexContext& ctx) {
    std::uint32_t n = KeyValue(ctx)->get_ByteLengthForIndex();
    // A pair that cannot fit an empty page would split pages without end.
    if (n + 4 + 4 + 4 > P) throw xIndexError(kErrKeyTooBig, "the key is too long for an index page");
    return n;
}

void Index_String_Page::SetMorePointers() {
    Index_NotUnique_Page::SetMorePointers();
    mOffsetsData = nullptr;
    if (!mData) return;
    // A search of the page reads its entries at scattered places, one
    // after another; asking for every line at once lets the misses of a
    // page not in the processor's caches overlap instead of adding up.
    for (std::uint32_t at = 0; at < P; at += 64) __builtin_prefetch(mData + at);
    if (mPhysicalIndex != 0 && mPhysicalIndex <= mKept.size()) {
        KeptOffsets const& kept = mKept[mPhysicalIndex - 1];
        if (kept.data == mData && !kept.offsets.empty()) {
            std::uint16_t const* offsets = kept.offsets.data();
            std::size_t bytes = kept.offsets.size() * sizeof(std::uint16_t);
            for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(reinterpret_cast<char const*>(offsets) + at);
        }
    }
}

void Index_String_Page::ResetMorePointers() {
    Index_NotUnique_Page::ResetMorePointers();
    mOffsetsData = nullptr;
}

void Index_String_Page::EnsureOffsets() const {
    if (!mData) return;
    if (mOffsetsData == mData && mOffsetsPage == mLogicalIndex && mOffsetsCount == VC()) return;
    if (!TakeKeptOffsets()) BuildOffsetsArray();
}

bool Index_String_Page::TakeKeptOffsets() const {
    if (mPhysicalIndex == 0 || mPhysicalIndex > mKept.size()) return false;
    KeptOffsets& kept = mKept[mPhysicalIndex - 1];
    if (!kept.data) return false;
    std::uint32_t n = VC();
    bool fits = kept.data == mData && kept.offsets.size() == n + std::size_t(1);
    if (fits && n != 0) {
        // The last entry still ends where the offsets say: a cheap guard
        // that the bytes are those the offsets were made for.
        std::uint32_t last = kept.offsets[n - 1], end = kept.offsets[n];
        fits = last < end && end <= P - 4 &&
               KeyBytes(mData + 4 + last, mPrefix, mIndex->get_NeedByteSwap(), P - 4 - last) + 4 == end - last;
    }
    if (!fits) {
        DropKept_(mPhysicalIndex);
        return false;
    }
    // The offsets change hands: the slot keeps the buffer they leave.
    mKeptBytes -= KeptBytesOf(kept);
    mOffsets.swap(kept.offsets);
    mKeptBytes += KeptBytesOf(kept);
    kept.data = nullptr;
    --mKeptCount;
    mDamaged = false;
    mOffsetsData = mData;
    mOffsetsPage = mLogicalIndex;
    mOffsetsCount = n;
    return true;
}

void Index_String_Page::KeepOffsets() {
    // Kept offsets name where the page's bytes stood; a memory file that
    // grew has moved them, so its pages build their offsets anew once.
    if (!mData || mPhysicalIndex == 0 || mDamaged) return;
    if (mOffsetsData != mData || mOffsetsCount != VC() || mOffsets.size() != mOffsetsCount + std::size_t(1)) return;
    // The slots themselves stay a small part of what may be kept.
    if (mPhysicalIndex > kMaxKeptBytes / 4 / sizeof(KeptOffsets)) return;
    if (mPhysicalIndex > mKept.size()) mKept.resize(mPhysicalIndex);
    KeptOffsets& kept = mKept[mPhysicalIndex - 1];
    if (!kept.data) ++mKeptCount;
    // The offsets go to the slot and leave this object's hands.
    mKeptBytes -= KeptBytesOf(kept);
    mOffsets.swap(kept.offsets);
    mKeptBytes += KeptBytesOf(kept);
    kept.data = mData;
    mOffsetsData = nullptr;
    if (mKeptBytes > kMaxKeptBytes) FreeKeptBuffers_();
}

std::size_t Index_String_Page::KeptBytesOf(KeptOffsets const& kept) {
    return kept.offsets.capacity() * sizeof(std::uint16_t);
}

void Index_String_Page::DropKept_(std::uint32_t physical) const {
    if (physical == 0 || physical > mKept.size()) return;
    KeptOffsets& kept = mKept[physical - 1];
    if (!kept.data) return;
    kept.data = nullptr;
    --mKeptCount;
}

void Index_String_Page::FreeKeptBuffers_() const {
    // Frees buffers in turn through the slots until half the bound is
    // left, the current page's last.
    std::size_t n = mKept.size();
    for (std::size_t step = 0; step < n && mKeptBytes > kMaxKeptBytes / 2; ++step) {
        std::size_t i = mFreeAt++ % n;
        if (i + 1 == mPhysicalIndex) continue;
        KeptOffsets& kept = mKept[i];
        if (kept.data) --mKeptCount;
        kept.data = nullptr;
        mKeptBytes -= KeptBytesOf(kept);
        std::vector<std::uint16_t>().swap(kept.offsets);
    }
}

void Index_String_Page::ForgetAllPages() {
    Index_NotUnique_Page::ForgetAllPages();
    mKept.clear();
    mKeptCount = 0;
    mKeptBytes = 0;
    mFreeAt = 0;
}

void Index_String_Page::OnEntryInserted(std::uint32_t i, std::uint32_t bytes) {
    // The offsets in hand were right just before the insert: move the
    // later ones instead of reading the page again.
    std::uint32_t n = mOffsetsCount;
    if (mOffsetsData != mData || mOffsetsPage != mLogicalIndex || mDamaged || n + 1 != VC() || i > n ||
        mOffsets.size() != n + std::size_t(1)) {
        OnEntriesChanged();
        return;
    }
    mOffsets.insert(mOffsets.begin() + i, mOffsets[i]);
    for (std::size_t k = i + 1; k < mOffsets.size(); ++k) mOffsets[k] += bytes;
    mOffsetsCount = n + 1;
}

void Index_String_Page::Unlock() {
    if (get_LockCount() == 1) KeepOffsets();
    Index_NotUnique_Page::Unlock();
}

void Index_String_Page::UpgradeLockToWrite() {
    // The page is about to change: whatever was kept for it goes; the
    // offsets in hand follow the change and are kept when the page is left.
    if (get_IsLocked()) DropKept_(mPhysicalIndex);
    Index_NotUnique_Page::UpgradeLockToWrite();
}

void Index_String_Page::ForgetPhysicalPage(std::uint32_t physical) {
    Index_NotUnique_Page::ForgetPhysicalPage(physical);
    DropKept_(physical);
    if (physical == mPhysicalIndex) mOffsetsData = nullptr;
}

void Index_String_Page::BuildOffsetsArray() const {
    std::uint32_t n = VC();
    mOffsets.assign(n + 1, 0);
    mDamaged = false;
    std::uint32_t off = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        mOffsets[i] = static_cast<std::uint16_t>(off);
        std::uint32_t room = P - 4 - off;
        std::uint32_t size = KeyBytes(mData + 4 + off, mPrefix, mIndex->get_NeedByteSwap(), room);
        if (size > room || size + 4 > room) {
            // Entries that run past the page: every later entry reads as
            // the first and the page as damaged, so no access leaves it.
            for (std::uint32_t k = i; k <= n; ++k) mOffsets[k] = 0;
            mDamaged = true;
            break;
        }
        off += size + 4;
    }
    if (!mDamaged) mOffsets[n] = static_cast<std::uint16_t>(off);
    mOffsetsData = mData;
    mOffsetsPage = mLogicalIndex;
    mOffsetsCount = n;
}

std::uint32_t Index_String_Page::VaryingEntryOffset(std::uint32_t i) const {
    if (!mData) return 0;
    EnsureOffsets();
    return i < mOffsets.size() ? mOffsets[i] : mOffsets.back();
}

std::uint64_t Index_String_Page::VaryingEntriesSize() const {
    if (!mData) return 0;
    EnsureOffsets();
    return mDamaged ? kBeyondPage : mOffsets.back();
}

std::uint32_t Index_String_Page::VaryingListOffsetOf(std::uint32_t i) const {
    if (!mData) return Index_NotUnique_Page::VaryingListOffsetOf(i);
    EnsureOffsets();
    if (mDamaged || i >= mOffsets.size()) return Index_NotUnique_Page::VaryingListOffsetOf(i);
    // The count of entry k is the last four bytes before entry k + 1, which
    // starts at mData + 4 + mOffsets[k + 1].
    std::uint32_t L = 0;
    for (std::uint32_t k = 1; k <= i; ++k) L += Load32(mData + mOffsets[k]);
    return L;
}

void Index_String_Page::SwapPage(char* page, KeyPrefix prefix, bool toNative) {
    std::uint16_t vc = Load16(page), rc = Load16(page + 2);
    if (toNative) {
        vc = __builtin_bswap16(vc);
        rc = __builtin_bswap16(rc);
    }
    Reverse16(page);
    Reverse16(page + 2);
    if (4 + 4 * std::uint64_t(rc) > P) return;
    // A damaged page keeps its body as it is: only sound areas are converted.
    std::uint32_t end = P - 4 * rc, off = 4;
    for (std::uint32_t i = 0; i < vc; ++i) {
        if (off >= end) return;
        // Keys keep the file's order, which differs from the machine's here.
        std::uint32_t size = KeyBytes(page + off, prefix, true, end - off);
        if (size > end - off || size + 4 > end - off) return;
        Reverse32(page + off + size);
        off += size + 4;
    }
    for (std::uint32_t j = 0; j < rc; ++j) Reverse32(page + P - 4 * (j + 1));
}

void Index_String_Page::SwapTextPage(char* page, std::uint32_t, bool toNative) {
    SwapPage(page, KeyPrefix::kByte, toNative);
}
void Index_String_Page::SwapBinaryPage(char* page, std::uint32_t, bool toNative) {
    SwapPage(page, KeyPrefix::kVarInt, toNative);
}
void Index_String_Page::SwapCompoundPage(char* page, std::uint32_t, bool toNative) {
    SwapPage(page, KeyPrefix::kU16, toNative);
}

}  // namespace orx
