// VarChar pages: the page objects of VarChar files. VarCharPage is the
// abstract page with its first RecID; VarCharPage_T implements it over the
// layout of VarCharPageLayout (u16 count and offsets); VarCharPage_2 adds
// the byte-order conversion and is the kind VarChar files use.
#pragma once

#include <cstdint>
#include <vector>

#include "storage/files/page.h"
#include "storage/varchar/varchar_page_layout.h"
#include "tables/i_table_ex.h"
#include "zshared/values/types.h"

namespace orx {

class VarCharPage : public Page {
public:
    explicit VarCharPage(I_PageFile* file) : Page(file, 0) {}

    using Page::Diagnose;

    virtual std::uint16_t get_ItemCount() const = 0;
    virtual void put_ItemCount(std::uint16_t count) = 0;
    virtual std::uint16_t get_MaxOnPage() const = 0;
    virtual RecID get_FirstRecID() const { return mFirstRecID; }
    virtual RecID get_LastRecID() const = 0;
    virtual std::uint32_t AppendEmptyStringPages(std::uint32_t count) { return count; }
    // Appends empty strings while they fit; answers how many did not.
    virtual std::uint32_t AppendEmptyStringsToPage(std::uint32_t count) = 0;
    virtual bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level,
                          I_TableEx const* table, std::uint16_t maxLength) = 0;
    virtual void SwapToNative(CachePtr<char> page) = 0;
    virtual void SwapFromNative(CachePtr<char> page) = 0;
    virtual bool HasEnoughFreeSpaceForNewString(std::uint32_t length) = 0;
    virtual void AppendString(char const* data, std::uint32_t length) = 0;
    virtual std::uint32_t ReadString(RecID recID, char* buffer, std::uint32_t max) = 0;
    virtual bool HasEnoughFreeSpaceToStoreUpdatedString(RecID recID, std::uint32_t newLength) = 0;
    virtual bool RecordExists(RecID recID) const = 0;
    virtual void UpdateString(RecID recID, char const* data, std::uint32_t newLength) = 0;
    // Empties the page's records k (from 0) with empty[k] set, in one pass.
    virtual void EmptyStrings(bool const* empty) = 0;
    // Moves the tail of the records to a new logical page inserted after
    // this one; the page object then stands on the new page.
    virtual void Split(RecID recID, std::uint32_t newLength) = 0;
    // How many records from the end a split for this update would move when
    // they are all empty; 0 when any of them holds bytes.
    virtual std::uint32_t EmptyTailOfSplit(RecID recID, std::uint32_t newLength) const = 0;
    // Room for count more empty records, and taking them in front of the
    // page's first one (the caller moves FirstRecID back); dropping count
    // empty records from the end.
    virtual bool HasRoomForEmptyStrings(std::uint32_t count) const = 0;
    virtual void PrependEmptyStrings(std::uint32_t count) = 0;
    virtual void DropEmptyTail(std::uint32_t count) = 0;

    void put_FirstRecID(RecID first) noexcept { mFirstRecID = first; }
    void Flush() { Unlock(); }
    // The page holds the record, or it is the last page and the record
    // would be appended to it.
    bool CanContain(RecID recID);
    // Removes count records from the end: answers how many are still to
    // remove from earlier pages. When the whole page goes, the logical page
    // is deleted and the page object is left undefined.
    std::uint32_t Truncate(std::uint32_t count);
    // The count and offsets of the locked page can be trusted.
    virtual bool IsSound() const = 0;
    // IsSound of the locked page, walked once while its bytes stay where
    // they were found sound and unchanged: a page about to change, or
    // changed by its file without this object, is walked again.
    bool CheckSound();
    // Fetches the soundness mark of the physical page ahead of CheckSound.
    void PrefetchSoundMark(std::uint32_t physical) const noexcept {
        if (physical != 0 && physical <= mSound.size()) __builtin_prefetch(&mSound[physical - 1]);
    }

    void Lock(EZAccessType access) override;
    void UpgradeLockToWrite() override;
    void ForgetPhysicalPage(std::uint32_t physical) override;
    void ForgetAllPages() override;

protected:
    RecID mFirstRecID = 0;

private:
    // Where a physical page's bytes stood when found sound, and its count
    // then (a cheap guard that they are the same bytes).
    struct SoundMark {
        char const* data = nullptr;
        std::uint16_t count = 0;
    };
    std::vector<SoundMark> mSound;
    void DropSound(std::uint32_t physical) noexcept;
};

template <class TCount, class TOffset>
class VarCharPage_T : public VarCharPage {
    static_assert(sizeof(TCount) == 2 && sizeof(TOffset) == 2, "the page layout has u16 fields");

public:
    explicit VarCharPage_T(I_PageFile* file) : VarCharPage(file) {}

    std::uint16_t get_ItemCount() const override { return mData ? Layout().get_ItemCount() : 0; }
    void put_ItemCount(std::uint16_t count) override { Layout().put_ItemCount(count); }
    std::uint16_t get_MaxOnPage() const override { return VarCharPageLayout::kMaxOnPage; }
    RecID get_LastRecID() const override { return mFirstRecID + get_ItemCount() - 1; }
    std::uint32_t AppendEmptyStringsToPage(std::uint32_t count) override;
    bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level,
                  I_TableEx const* table, std::uint16_t maxLength) override;
    bool HasEnoughFreeSpaceForNewString(std::uint32_t length) override;
    void AppendString(char const* data, std::uint32_t length) override;
    std::uint32_t ReadString(RecID recID, char* buffer, std::uint32_t max) override;
    bool HasEnoughFreeSpaceToStoreUpdatedString(RecID recID, std::uint32_t newLength) override;
    bool RecordExists(RecID recID) const override;
    void UpdateString(RecID recID, char const* data, std::uint32_t newLength) override;
    void EmptyStrings(bool const* empty) override;
    void Split(RecID recID, std::uint32_t newLength) override;
    std::uint32_t EmptyTailOfSplit(RecID recID, std::uint32_t newLength) const override;
    bool HasRoomForEmptyStrings(std::uint32_t count) const override {
        return Layout().get_FreeBytes() >= 2 * count;
    }
    void PrependEmptyStrings(std::uint32_t count) override;
    void DropEmptyTail(std::uint32_t count) override;
    bool IsSound() const override { return mData && Layout().IsSound(); }

protected:
    VarCharPageLayout Layout() const { return VarCharPageLayout(mData); }
};

class VarCharPage_2 : public VarCharPage_T<unsigned short, unsigned short> {
public:
    explicit VarCharPage_2(I_PageFile* file) : VarCharPage_T(file) {}

    void SwapToNative(CachePtr<char> page) override;
    void SwapFromNative(CachePtr<char> page) override;
};

// Kind 2 makes a VarCharPage_2; any other kind answers null.
smart_ptr<VarCharPage> CreateVarCharPage(I_PageFile* file, std::uint16_t kind);

}  // namespace orx
