// Index_String_Page: the data page of indexes whose keys have variable
// length (strings, binary values, compound keys). It keeps the not-unique
// page's layout and flow; each entry is (length prefix, key bytes, u32
// count), and entries are found through an offsets array that lives only in
// memory. The arrays of pages the object has left are kept (up to a bound)
// and taken up again on the next visit while the page's bytes stand where
// they stood; a page's array goes as soon as the page is about to change
// or the file moves its bytes.
//
// The length prefix is one byte (0..255) except for binary keys, whose
// prefix is a variable-length integer when its first byte has the high bit,
// and compound keys, whose prefix is a u16 in the file's byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "indexes/pages/index_not_unique_page.h"

namespace orx {

class Index_String_Page : public Index_NotUnique_Page {
public:
    enum class KeyPrefix : std::uint8_t { kByte, kVarInt, kU16 };

    explicit Index_String_Page(Index_NotUnique* index);

    // Bytes of the key (prefix and key bytes) at `key`, with `room` bytes
    // readable there; above room when the prefix is damaged. A u16 prefix
    // is read reversed when swap is set.
    static std::uint32_t KeyBytes(char const* key, KeyPrefix prefix, bool swap, std::uint32_t room);
    // Converts a whole data page between the file's byte order and the
    // machine's; keys stay as they are, counts and record ids turn.
    static void SwapPage(char* page, KeyPrefix prefix, bool toNative);
    static void SwapTextPage(char* page, std::uint32_t keySize, bool toNative);
    static void SwapBinaryPage(char* page, std::uint32_t keySize, bool toNative);
    static void SwapCompoundPage(char* page, std::uint32_t keySize, bool toNative);

    // Entry layout.
    std::uint32_t NewKeyBytes(TIndexContext& ctx) override;
    void WriteKey(char* at, TIndexContext& ctx) override;
    // The value that writes the keys in place of the operation's own, when
    // keys have a form of their own (the index's base value with a converter).
    void put_KeyForm(smart_ptr<I_Value> keyForm) { mKeyForm = std::move(keyForm); }
    void OnEntriesChanged() override { mOffsetsData = nullptr; }
    void OnEntryInserted(std::uint32_t i, std::uint32_t bytes) override;

    void SetMorePointers() override;
    void ResetMorePointers() override;
    void Unlock() override;
    void UpgradeLockToWrite() override;
    void ForgetPhysicalPage(std::uint32_t physical) override;
    void ForgetAllPages() override;
    // Pages whose offsets are kept; for tests.
    std::size_t get_KeptPageCount() const noexcept { return mKeptCount; }

    bool get_IsBinary() const noexcept { return mPrefix == KeyPrefix::kVarInt; }

protected:
    std::uint32_t VaryingKeyBytesAt(char const* key) const override;
    std::uint32_t VaryingEntryOffset(std::uint32_t i) const override;
    std::uint64_t VaryingEntriesSize() const override;
    // Sums the counts through the offsets array.
    std::uint32_t VaryingListOffsetOf(std::uint32_t i) const override;

private:
    I_Value const* KeyValue(TIndexContext& ctx);
    void EnsureOffsets() const;
    void BuildOffsetsArray() const;
    bool TakeKeptOffsets() const;
    void KeepOffsets();

    KeyPrefix mPrefix;
    smart_ptr<I_Value> mKeyForm;
    // Offsets of the entries and, last, of their end; valid for the bytes
    // at mOffsetsData of logical page mOffsetsPage with mOffsetsCount entries.
    mutable std::vector<std::uint16_t> mOffsets;
    mutable char const* mOffsetsData = nullptr;
    mutable std::uint32_t mOffsetsPage = 0;
    mutable std::uint32_t mOffsetsCount = 0;
    mutable bool mDamaged = false;

    // Offsets of pages left, by physical page (slot physical - 1), with
    // where the page's bytes stood in the cache: a page read again
    // elsewhere builds them anew. A slot without data keeps only its
    // buffer, for the next time the page is left.
    struct KeptOffsets {
        char const* data = nullptr;
        std::vector<std::uint16_t> offsets;
    };
    mutable std::vector<KeptOffsets> mKept;
    // Slots with data, and the buffers' bytes as KeptBytesOf counts them.
    mutable std::size_t mKeptCount = 0;
    mutable std::size_t mKeptBytes = 0;
    // Where the search for buffers to free goes on.
    mutable std::size_t mFreeAt = 0;
    static std::size_t KeptBytesOf(KeptOffsets const& kept);
    void DropKept_(std::uint32_t physical) const;
    void FreeKeptBuffers_() const;
};

}  // namespace orx
