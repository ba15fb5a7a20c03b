// VarCharPageLayout: the byte layout of one 4096-byte VarChar data page, as
// plain operations over the page memory. Strings lie back to back from the
// page start; a u16 table of string starts grows down from the end; the last
// u16 is the record count. The page objects of VarChar files work through it.
//
// Values are read and written in the machine's order; the swap routines
// convert a whole page between that and the other byte order.
#pragma once

#include <cstdint>
#include <cstring>

namespace orx {

class VarCharPageLayout {
public:
    static constexpr std::uint32_t kPageSize = 4096;
    // All records empty: every byte but the count and off[0] is table.
    static constexpr std::uint16_t kMaxOnPage = (kPageSize - 4) / 2;
    // A string on a page of its own: the page less the count, off[0], off[1].
    static constexpr std::uint16_t kMaxStringLength = kPageSize - 6;

    explicit VarCharPageLayout(char* page) noexcept : mPage(page) {}

    char* get_Data() const noexcept { return mPage; }

    std::uint16_t get_ItemCount() const noexcept { return Get16(kPageSize - 2); }
    void put_ItemCount(std::uint16_t n) noexcept { Put16(kPageSize - 2, n); }
    // off[j]: where string j starts; off[j + 1] is where it ends.
    std::uint16_t Off(std::uint32_t j) const noexcept { return Get16(kPageSize - 4 - 2 * j); }
    void PutOff(std::uint32_t j, std::uint16_t v) noexcept { Put16(kPageSize - 4 - 2 * j, v); }

    // Bytes between the last string's end and the lowest table entry.
    std::uint32_t get_FreeBytes() const noexcept;
    std::uint32_t StringLength(std::uint32_t k) const noexcept { return Off(k + 1) - Off(k); }

    // True when the count and every offset stand inside the page in order, so
    // the other operations may trust them.
    bool IsSound() const noexcept;

    bool HasRoomForNewString(std::uint32_t length) const noexcept {
        return length + 2 <= get_FreeBytes();
    }
    // Room for record k to take newLength bytes in place: growth below the
    // free bytes, or up to them for the page's only record.
    bool HasRoomForUpdate(std::uint32_t k, std::uint32_t newLength) const noexcept;

    // Appends a record; the caller checked HasRoomForNewString.
    void AppendString(char const* data, std::uint32_t length) noexcept;
    // Appends up to count empty records; answers how many did not fit.
    std::uint32_t AppendEmptyStrings(std::uint32_t count) noexcept;
    // Copies min(max, length of record k) bytes; answers the count.
    std::uint32_t ReadString(std::uint32_t k, char* buffer, std::uint32_t max) const noexcept;
    // Replaces record k, moving the later strings; the caller checked
    // HasRoomForUpdate. Freed bytes at the end are zeroed.
    void UpdateString(std::uint32_t k, char const* data, std::uint32_t newLength) noexcept;

    // The index of the first record to move to a new page so that record k
    // can take newLength bytes: near the middle of the room the records use
    // (strings and table entries), or, when only empty records follow k, so
    // that this page keeps as many as would fit at k's new length. Answers
    // a value in 1 .. n - 1 when n >= 2, else n.
    std::uint32_t FindBestSplit(std::uint32_t k, std::uint32_t newLength) const noexcept;
    // Empties the records k (empty[k] set, k < n) at once: the strings
    // left move down in one pass and the freed bytes at the end are zeroed.
    void EmptyStrings(bool const* empty) noexcept;

    // Moves records from index s on into `target` (a zeroed page) and cuts
    // them from this page, zeroing their bytes and table entries.
    void SplitInto(std::uint32_t s, char* target) noexcept {
        CopyTailInto(s, target);
        CutTail(s);
    }
    // The two halves of SplitInto: copy records s .. n - 1 to the start of a
    // zeroed page, and drop them here.
    void CopyTailInto(std::uint32_t s, char* target) const noexcept;
    void CutTail(std::uint32_t s) noexcept;
    // Puts count empty records in front of the page's records; the caller
    // checked that the free bytes hold their table entries.
    void PrependEmptyStrings(std::uint32_t count) noexcept;
    // Drops the last `count` records (count < n); their bytes stay in place.
    void DropLast(std::uint32_t count) noexcept { put_ItemCount(get_ItemCount() - count); }

    // Whole-page byte-order conversion of the count and the table. Only
    // entries that lie inside the page are swapped, whatever the count says.
    void SwapToNative() noexcept;
    void SwapFromNative() noexcept;

private:
    std::uint16_t Get16(std::uint32_t pos) const noexcept {
        std::uint16_t v;
        std::memcpy(&v, mPage + pos, 2);
        return v;
    }
    void Put16(std::uint32_t pos, std::uint16_t v) noexcept { std::memcpy(mPage + pos, &v, 2); }
    void SwapAt(std::uint32_t pos) noexcept;
    void SwapTable(std::uint32_t n) noexcept;

    char* mPage;
};

}  // namespace orx
