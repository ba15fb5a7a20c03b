/*
 * Turns item numbers into byte and bit positions behind the header and reads or changes those bits
 * through LogicalFile_Imp. Set, First, Next, Last, Prev and the search for a clear bit share one
 * cursor: the cached byte, its index and the current bit. The bulk changes work on runs of bytes
 * and drop the cached byte first, because they write past it. Whatever clears a bit must also
 * lower mFullBytes, while setting bits may leave it too low, which costs a longer search but no
 * wrong answer.
 */
#include "storage/files/file_of_bits.h"

#include <algorithm>

#include "kernel/errors/exceptions.h"

namespace orx {

unsigned char const FileOfBits::sMasks[8] = {1, 2, 4, 8, 16, 32, 64, 128};

namespace {
// Items are 32-bit: a bit file never holds more bytes of bits than they number.
constexpr std::uint64_t kMaxBitBytes = (std::uint64_t(0xFFFFFFFF) + 7) / 8;
}  // namespace

FileOfBits::FileOfBits(smart_ptr<I_File> file, std::uint32_t mode, std::uint16_t headerSize)
    : LogicalFile_Imp(std::move(file), mode), mHeaderSize(headerSize) {}

std::uint64_t FileOfBits::BitBytes_() const {
    std::uint64_t length = get_Length();
    // A file shorter than its header holds no bits; the test keeps the unsigned subtraction from
    // wrapping.
    std::uint64_t bytes = length > mHeaderSize ? length - mHeaderSize : 0;
    return std::min(bytes, kMaxBitBytes);
}

std::uint64_t FileOfBits::LengthFor_(std::uint32_t count) const {
    // With a header of 8 bytes, 8 items need 8 + 7 / 8 + 1 = 9 bytes and 9 items need 10. Zero is
    // handled apart because count - 1 would wrap.
    return count == 0 ? mHeaderSize : mHeaderSize + std::uint64_t(count - 1) / 8 + 1;
}

void FileOfBits::put_Length(std::uint64_t length, bool apply) {
    // The cached byte may lie past the new end, and bytes counted as full may be cut off, so both
    // are dropped before the length changes. A hint of 0 just makes the next search start at the
    // front.
    ForgetByte_();
    mFullBytes = 0;
    LogicalFile_Imp::put_Length(length, apply);
}

void FileOfBits::Close() {
    ForgetByte_();
    mFullBytes = 0;
    LogicalFile_Imp::Close();
}

void FileOfBits::LocByte(std::uint32_t index) {
    if (index == mCurrentIndex) return;
    // Read before the index moves: if the read throws, the cached byte and its index still belong
    // together.
    mCurrentByte = Read_uchar(std::uint64_t(mHeaderSize) + index);
    mCurrentIndex = index;
}

void FileOfBits::Set(std::uint32_t item, bool value) {
    if (item == 0) return;
    // Item 10 lies in byte 9 / 8 = 1 at bit 9 % 8 = 1, so its mask is 2.
    std::uint32_t byte = (item - 1) / 8;
    std::uint64_t have = BitBytes_();
    mCurrentBit = static_cast<std::uint8_t>((item - 1) % 8);
    std::uint8_t const mask = sMasks[mCurrentBit];
    // A cleared bit ends the run of full bytes at its byte, so the hint may not stay beyond it.
    if (!value) mFullBytes = std::min(mFullBytes, byte);
    if (byte >= have) {
        std::uint64_t missing = byte - have + 1;
        // With 2 bytes in the file and byte 5 wanted, missing is 4: bytes 2 to 4 are filled with
        // zeros here and byte 5 is written below. Clearing an item past the end grows the file in
        // the same way.
        if (missing > 1) FillBy(mHeaderSize + have, missing - 1, 0);
        // The new last byte is written once, with its bit.
        mCurrentIndex = byte;
        mCurrentByte = value ? mask : 0;
        Write_uchar(std::uint64_t(mHeaderSize) + byte, mCurrentByte);
        return;
    }
    LocByte(byte);
    std::uint8_t const was = mCurrentByte;
    mCurrentByte = value ? static_cast<std::uint8_t>(was | mask) : static_cast<std::uint8_t>(was & ~mask);
    // A bit that holds the value already is not written: the page stays
    // clean and out of the journal (a new record's null bit, clear as its
    // byte was made).
    if (mCurrentByte != was) Write_uchar(std::uint64_t(mHeaderSize) + byte, mCurrentByte);
}

void FileOfBits::SetFirstItems(std::vector<bool> const& values) {
    std::size_t const n = values.size();
    if (n == 0) return;
    if (n > 0xFFFFFFFFu) throw xInternalError(0x99000, String("more bits than items"));
    // 20 values take 19 / 8 + 1 = 3 bytes.
    std::uint64_t const bytes = (n - 1) / 8 + 1;
    std::uint64_t const have = BitBytes_();
    // The copy of the last byte looked at would be stale.
    ForgetByte_();
    // The last byte's bits past the items are the file's.
    unsigned char const tail = bytes <= have ? Read_uchar(mHeaderSize + bytes - 1) : 0;
    if (bytes > have) FillBy(mHeaderSize + have, bytes - have, 0);
    constexpr std::uint32_t kRun = 4096;
    unsigned char run[kRun];
    // The value bytes stands for "no byte with a clear bit seen yet".
    std::uint64_t firstClear = bytes;
    // The values walked in order: a look by index costs a division a bit.
    auto value = values.begin();
    for (std::uint64_t at = 0; at < bytes; at += kRun) {
        auto const count = static_cast<std::uint32_t>(std::min<std::uint64_t>(kRun, bytes - at));
        for (std::uint32_t b = 0; b < count; ++b) {
            std::size_t const item = (at + b) * 8;
            unsigned char byte = 0;
            if (item + 8 <= n) {
                for (std::size_t bit = 0; bit < 8; ++bit, ++value)
                    byte = static_cast<unsigned char>(byte | (*value ? sMasks[bit] : 0));
            } else {
                // The last, partly covered byte: for 20 values it starts at item 16 counted from
                // 0, takes bits 0 to 3 from the values and bits 4 to 7 from tail. The iterator
                // moves just for bits that have a value, so it never passes the end.
                for (std::size_t bit = 0; bit < 8; ++bit)
                    if (item + bit < n)
                        byte = static_cast<unsigned char>(byte | (*value++ ? sMasks[bit] : 0));
                    else
                        byte = static_cast<unsigned char>(byte | (tail & sMasks[bit]));
            }
            if (byte != 0xFF && firstClear == bytes) firstClear = at + b;
            run[b] = byte;
        }
        Write(reinterpret_cast<char const*>(run), mHeaderSize + at, count);
    }
    // The hint is lowered and never raised here. If each written byte is full, firstClear is still
    // bytes, and the hint ends at no more than that.
    mFullBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(mFullBytes, firstClear));
}

void FileOfBits::SetItems(std::uint32_t first, std::uint32_t count) {
    if (count == 0) return;
    // Written as a subtraction because first + count - 1, the last item, could wrap in 32 bits
    // before it was compared.
    if (first == 0 || count - 1 > 0xFFFFFFFFu - first) throw xInternalError(0x99000, String("items past the bits"));
    // Items 6 to 20 (first 6, count 15) run from byte 5 / 8 = 0 to byte 19 / 8 = 2.
    std::uint64_t const from = (first - 1) / 8, to = (std::uint64_t(first) + count - 2) / 8;
    std::uint64_t const have = BitBytes_();
    // The copy of the last byte looked at would be stale.
    ForgetByte_();
    // New bytes come in as zeros before any bit is set, so that setIn finds a byte to read and the
    // bits outside the range are clear in it.
    if (to >= have) FillBy(mHeaderSize + have, to - have + 1, 0);
    auto const setIn = [this](std::uint64_t byte, unsigned bitFrom, unsigned bitTo) {
        unsigned char value = Read_uchar(mHeaderSize + byte);
        for (unsigned bit = bitFrom; bit <= bitTo; ++bit) value = static_cast<unsigned char>(value | sMasks[bit]);
        Write_uchar(mHeaderSize + byte, value);
    };
    // For items 6 to 20 these are 5 and 3: byte 0 gets bits 5 to 7, byte 1 is filled whole and
    // byte 2 gets bits 0 to 3.
    unsigned const firstBit = (first - 1) % 8, lastBit = static_cast<unsigned>((std::uint64_t(first) + count - 2) % 8);
    if (from == to) return setIn(from, firstBit, lastBit);
    // The whole bytes are [whole, wholeEnd); a partly covered byte at either end is set by itself
    // and taken out of that range.
    std::uint64_t whole = from, wholeEnd = to + 1;
    if (firstBit != 0) setIn(whole++, firstBit, 7);
    if (lastBit != 7) setIn(--wholeEnd, 0, lastBit);
    // The length may be 0 here: items 6 to 12 touch bytes 0 and 1, both in part. The full byte
    // hint needs no change, as no bit was cleared.
    FillBy(mHeaderSize + whole, wholeEnd - whole, 1);
}

template <class F>
void FileOfBits::ForEachRunOf_(BitSet const& items, F&& step) {
    RecID const first = items.FindFirst();
    if (first == 0) return;
    std::uint64_t const have = BitBytes_();
    std::uint64_t const from = (first - 1) / 8;
    // Cut at the file's end, so items past it are not passed to step and the file does not grow.
    std::uint64_t const to = std::min<std::uint64_t>((items.FindLast() - 1) / 8 + 1, have);
    unsigned char const* itemBits = items.get_BitsArray();
    constexpr std::uint32_t kRun = 4096;
    unsigned char run[kRun];
    for (std::uint64_t at = from; at < to; at += kRun) {
        auto const n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kRun, to - at));
        if (Read(reinterpret_cast<char*>(run), mHeaderSize + at, n) != n)
            throw xInternalError(0x99000, String("a bit file is shorter than its length"));
        // itemBits is indexed by the same byte number as the file, without the header.
        if (step(run, itemBits + at, n)) Write(reinterpret_cast<char const*>(run), mHeaderSize + at, n);
    }
}

void FileOfBits::ClearItems(BitSet const& items) {
    // The copy of the last byte looked at would be stale.
    ForgetByte_();
    // A few items (a deletion by key) are cleared one by one, as KeepSetItems
    // keeps them.
    if (items.get_Count() <= kFewItems) {
        // Tested first because Set would lengthen the file to reach an item past its end, even to
        // clear it.
        items.ForEach([&](RecID id) {
            if (IsSet(id)) Set(id, false);
        });
        return;
    }
    bool cleared = false;
    ForEachRunOf_(items, [&](unsigned char* bits, unsigned char const* itemBits, std::uint32_t n) {
        bool changed = false;
        for (std::uint32_t i = 0; i < n; ++i) {
            if ((bits[i] & itemBits[i]) == 0) continue;
            bits[i] = static_cast<unsigned char>(bits[i] & ~itemBits[i]);
            changed = true;
        }
        cleared = cleared || changed;
        return changed;
    });
    // The lowest item's byte is a lower bound for the first byte changed, though that item's bit
    // may have been clear already. For item 100 the hint drops to at most 99 / 8 = 12.
    if (cleared) mFullBytes = std::min<std::uint32_t>(mFullBytes, (items.FindFirst() - 1) / 8);
}

bool FileOfBits::IsSet(std::uint32_t item) {
    if (item == 0) return false;
    std::uint64_t const at = (static_cast<std::uint64_t>(item) - 1) / 8;
    if (at >= BitBytes_()) return false;
    unsigned char byte = 0;
    // Read past the cached byte, so a walk with First and Next keeps its place.
    if (Read(reinterpret_cast<char*>(&byte), mHeaderSize + at, 1) != 1)
        throw xInternalError(0x99000, String("a bit file is shorter than its length"));
    return (byte & sMasks[(item - 1) % 8]) != 0;
}

void FileOfBits::KeepSetItems(BitSet& items) {
    if (items.get_IsEmpty()) return;
    // A few items (an update by key) cost a byte each: the runs from the
    // lowest to the highest would make a sparse set table-sized and count it.
    if (items.get_Count() <= kFewItems) {
        // Gathered first and excluded afterwards, so the set is not changed while ForEach walks
        // it.
        std::vector<RecID> clear;
        items.ForEach([&](RecID id) {
            if (!IsSet(id)) clear.push_back(id);
        });
        for (RecID id : clear) items.Exclude(id);
        return;
    }
    // Items past the file's bits name nothing set.
    std::uint64_t const bits = BitBytes_() * 8;
    // bits is below the last item here, so it fits a RecID and adding 1 does not overflow.
    if (bits < items.FindLast()) items.ExcludeRange(static_cast<RecID>(bits) + 1, kMaxRecID);
    // The items' own bytes take the file's: the runs cover every byte that
    // holds an item.
    items.get_BitsArray();
    // The set's own bytes are changed in place, and the step answers false so that nothing is
    // written to the file.
    ForEachRunOf_(items, [&](unsigned char* run, unsigned char const* itemBits, std::uint32_t n) {
        auto* kept = const_cast<unsigned char*>(itemBits);
        for (std::uint32_t i = 0; i < n; ++i) kept[i] = static_cast<unsigned char>(kept[i] & run[i]);
        return false;
    });
    // The bytes were changed behind the set's back, so its count has to be made again.
    items.RecountItems();
}

std::uint32_t FileOfBits::First() {
    LocByte(0);
    mCurrentBit = 0;
    if (CurrentBitSet_()) return CurrentItem_();
    // Next starts at the bit after the current one, which is why bit 0 was tested here.
    return Next();
}

std::uint32_t FileOfBits::Next() {
    // Without a current byte the walk starts at the front. First has located byte 0 before it
    // calls back, so this does not recurse again.
    if (mCurrentIndex == kNoByte) return First();
    std::uint64_t bytes = BitBytes_();
    for (;;) {
        if (mCurrentBit < 7) {
            ++mCurrentBit;
        } else {
            if (std::uint64_t(mCurrentIndex) + 1 >= bytes) return 0;
            LocByte(mCurrentIndex + 1);
            mCurrentBit = 0;
            // Whole empty bytes are skipped at once.
            while (mCurrentByte == 0) {
                if (std::uint64_t(mCurrentIndex) + 1 >= bytes) {
                    // The cursor rests on the last bit, so a further call answers 0 again.
                    mCurrentBit = 7;
                    return 0;
                }
                LocByte(mCurrentIndex + 1);
            }
        }
        if (CurrentBitSet_()) return CurrentItem_();
    }
}

std::uint32_t FileOfBits::Last() {
    std::uint64_t bytes = BitBytes_();
    if (bytes > 0) {
        LocByte(static_cast<std::uint32_t>(bytes - 1));
        mCurrentBit = 7;
    } else {
        mCurrentBit = 0;
    }
    // With no byte located there is nothing to test, and Prev answers 0.
    if (mCurrentIndex != kNoByte && CurrentBitSet_()) return CurrentItem_();
    return Prev();
}

std::uint32_t FileOfBits::Prev() {
    if (mCurrentIndex == kNoByte) return 0;
    std::uint32_t startIndex = mCurrentIndex;
    std::uint8_t startBit = mCurrentBit;
    for (;;) {
        if (mCurrentBit > 0) {
            --mCurrentBit;
        } else {
            if (mCurrentIndex == 0) break;
            LocByte(mCurrentIndex - 1);
            mCurrentBit = 7;
        }
        if (CurrentBitSet_()) return CurrentItem_();
    }
    // When no set bit lies before it, the cursor goes back to where the call found it, unlike
    // Next, which stays at the end.
    LocByte(startIndex);
    mCurrentBit = startBit;
    return 0;
}

std::uint32_t FileOfBits::GetFree() {
    // Answers 0 when the bits in the file are all set; the caller then has to take an item past
    // them.
    if (std::uint32_t item = FindClearFrom_(mFullBytes)) return item;
    return mFullBytes ? FindClearFrom_(0) : 0;
}

std::uint32_t FileOfBits::FindClearFrom_(std::uint32_t from) {
    std::uint64_t bytes = BitBytes_();
    if (from >= bytes) from = 0;
    // A file without bit bytes offers item 1, although no byte for it exists yet.
    if (bytes == 0) {
        LocByte(0);
        mCurrentBit = 0;
        return CurrentBitSet_() ? 0 : 1;
    }
    for (std::uint32_t index = from;; ++index) {
        if (index >= bytes) {
            mFullBytes = static_cast<std::uint32_t>(bytes);
            mCurrentBit = 7;
            return 0;
        }
        LocByte(index);
        if (mCurrentByte == 0xFF) continue;
        mFullBytes = index;
        // Ends before bit 8, since the byte is not 0xFF. A byte of 0x07 at index 2 stops at bit 3
        // and gives item 2 * 8 + 3 + 1 = 20.
        for (mCurrentBit = 0; CurrentBitSet_(); ++mCurrentBit) {
        }
        return CurrentItem_();
    }
}

smart_ptr<BitSet> FileOfBits::GetBitSet(std::uint32_t count) {
    std::uint64_t bytes = BitBytes_();
    std::uint64_t bits = bytes * 8;
    // Callers get null, not an empty set, when the file holds no bits.
    if (bits == 0) return nullptr;
    if (bits > kMaxRecID) bits = kMaxRecID;
    smart_ptr<BitSet> set(new BitSet(static_cast<RecID>(bits)));
    auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, set->get_ByteSize()));
    std::uint32_t got = Read(reinterpret_cast<char*>(set->get_BitsArray()), mHeaderSize, take);
    (void)got;
    // A non-zero count is taken as the number of set bits without being checked, which saves the
    // recount; 0 asks for one.
    if (count != 0) {
        set->put_ItemCount(count);
    } else {
        set->RecountItems();
    }
    return set;
}

// Works in whole bytes: value goes to the bytes appended here, and bits in bytes the file already
// has stay as they are.
void FileOfBits::SetItemsCount(std::uint32_t count, bool value) {
    std::uint64_t wanted = LengthFor_(count);
    std::uint64_t length = get_Length();
    if (wanted == length) return;
    ForgetByte_();
    if (wanted < length) {
        put_Length(wanted, true);
        return;
    }
    std::uint64_t n = wanted - length;
    if (!value) {
        FillBy(length, n, 0);
    } else if (count % 8 == 0) {
        FillBy(length, n, 1);
    } else {
        // For 20 items in a file that holds just its header, n is 3: two bytes are filled and the
        // third is (1 << 4) - 1 = 0x0F, so the bits past item 20 stay clear.
        FillBy(length, n - 1, 1);
        Write_uchar(wanted - 1, static_cast<std::uint8_t>((1u << (count % 8)) - 1));
    }
}

void FileOfBits::Truncate(std::uint32_t count) {
    std::uint64_t wanted = LengthFor_(count);
    std::uint64_t length = get_Length();
    ForgetByte_();
    // Also lengthens: a file too short for count items is filled up with zeros. When it is cut,
    // bits past count in the last kept byte remain.
    if (wanted > length) {
        FillBy(length, wanted - length, 0);
    } else if (wanted < length) {
        put_Length(wanted, true);
    }
}

}  // namespace orx
