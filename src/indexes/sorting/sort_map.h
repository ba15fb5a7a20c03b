// Sort maps of fields and how a field gets a valid one. Integer fields of up
// to 4 bytes that cannot hold NULL read positions from their own cells; any
// other field gets positions built from its index, kept in memory or in an
// embedded file of the table. A map is cached beside the field's index and
// is valid only while the table's physical record count is the one it was
// made for.
#pragma once

#include <cstdint>
#include <memory>

#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "indexes/i_sort_map.h"
#include "zshared/values/i_value.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/storage_type.h"

namespace orx {

class I_LogicalFile;

// Where a field's positions come from, and the width of one stored position.
enum class ESortMapKind : std::uint8_t { kOnFieldFile, kOnArray, kOnFile };

struct SortMapChoice {
    ESortMapKind kind;
    std::uint32_t itemSize;
};

// What the choice of kind looks at.
struct SortMapFacts {
    std::uint32_t allocated = 0;  // bytes of the field's value
    std::uint32_t category = 0;   // VALUE_CATEGORY of the value
    bool nullable = false;
    EStorageType storageType = kStorage_Disk;
    bool temporary = false;
    bool readOnly = false;
    RecID physicalCount = 0;
    // Distinct values in the field's index (positions run up to it).
    std::uint32_t distinctValues = 0;
};

// Temporary or read-only disk tables below this many records keep their
// maps in memory.
inline constexpr RecID kSortMapOnFileFrom = 100000;

SortMapChoice ChooseSortMapKind(SortMapFacts const& facts);
SortMapFacts CollectSortMapFacts(I_FieldEx& field);

// Common state of the kinds: the field (not counted: the field's index
// holds the map), the record count the map covers and its item width.
class SM_Imp : public I_SM {
    ORX_IMPLEMENT_REFCOUNT
public:
    SM_Imp(I_FieldEx* field, bool onFieldFile, std::uint32_t itemSize);
    void* QueryInterface(unsigned int) const override { return nullptr; }

    void put_IsReadOnly(bool) override;
    std::uint32_t get_ItemCount() const override { return mItemCount; }
    bool get_IsOrphan() const override { return false; }
    std::uint32_t get_ItemSize() const override { return mItemSize; }
    bool get_HaveOwnStorage() const override { return !mOnFieldFile; }
    smart_ptr<ArraySet> GetReverse() override;
    bool OnRecordAdd(RecID id, bool newValue, RecID sameValueRecID) override;

protected:
    I_FieldEx* mField;
    bool mOnFieldFile;
    std::uint32_t mItemCount;
    std::uint32_t mItemSize;
};

// Positions from the field's own cells: the value itself, signed values
// biased so that the smallest 32-bit integer comes first.
class SM_OnFieldFile : public SM_Imp {
public:
    explicit SM_OnFieldFile(I_FieldEx* field);

    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    std::uint64_t get_Size() const override { return 0; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}
    std::uint32_t Get(RecID id) override;
    void Set(RecID, std::uint32_t) override {}

    // The position of a stored value; NULL has 0.
    static std::uint32_t PositionOf(I_Value const& value);
    // Get for many records at once: ids[i * stride] ascending, positions into
    // out[i * stride], the cells read in bulk. False when the field's cells
    // do not allow it; then nothing is written.
    bool GetMany(std::uint32_t const* ids, std::uint32_t* out, std::size_t stride, std::size_t count);

private:
    smart_ptr<I_Value> mValue;
};

// Positions in a memory block: element R-1 for RecID R.
template <class T>
class SM_OnArray_T : public SM_Imp {
public:
    explicit SM_OnArray_T(I_FieldEx* field) : SM_Imp(field, false, sizeof(T)) {}

    bool get_Exists() const override { return mItems != nullptr; }
    bool get_IsOpen() const override { return mItems != nullptr; }
    bool get_IsReadOnly() const override { return false; }
    std::uint64_t get_Size() const override { return std::uint64_t(mItemSize) * mItemCount; }
    void Create() override { mItems.reset(new T[mItemCount ? mItemCount : 1]()); }
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override { mItems.reset(); }
    std::uint32_t Get(RecID id) override {
        return mItems && id != 0 && id <= mItemCount ? mItems[id - 1] : 0;
    }
    void Set(RecID id, std::uint32_t position) override {
        if (mItems && id != 0 && id <= mItemCount) mItems[id - 1] = static_cast<T>(position);
    }

private:
    std::unique_ptr<T[]> mItems;
};

// Positions in an embedded file of the table, a flat array without header
// in the volume's byte order. The file is closed when the map goes.
class SM_OnFile : public SM_Imp {
public:
    SM_OnFile(I_FieldEx* field, std::uint32_t itemSize);
    ~SM_OnFile() override;

    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    std::uint64_t get_Size() const override;
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;
    std::uint32_t Get(RecID id) override;
    void Set(RecID id, std::uint32_t position) override;

private:
    smart_ptr<I_LogicalFile> mFile;
};

// A new map of the kind the field needs (not yet counted; registered with
// the field's index when there is one).
I_SM* MakeNew_SM(I_FieldEx* field);
I_SM* MakeNew_SM_OnFieldFile(I_FieldEx* field);
// A map of its own storage: on disk tables (ForDisk) in a file, except for
// temporary or read-only ones (Tmp) below kSortMapOnFileFrom records; on
// RAM tables (ForRam) in memory, temporary (Tmp) or not.
I_SM* MakeNew_SM_Separate(I_FieldEx* field);
I_SM* MakeNew_SM_Separate_ForDisk(I_FieldEx* field);
I_SM* MakeNew_SM_Separate_ForRam(I_FieldEx* field);
I_SM* MakeNew_SM_Separate_ForDisk_Tmp(I_FieldEx* field);
I_SM* MakeNew_SM_Separate_ForDisk_NotTmp(I_FieldEx* field);
I_SM* MakeNew_SM_Separate_ForRam_Tmp(I_FieldEx* field);
I_SM* MakeNew_SM_Separate_ForRam_NotTmp(I_FieldEx* field);
I_SM* MakeNew_SM_OnArray(I_FieldEx* field, std::uint32_t itemSize);
I_SM* MakeNew_SM_OnFile(I_FieldEx* field, std::uint32_t itemSize);

// The valid map of the field, reused while the table's physical record
// count stays the same; otherwise built anew when inBuild is set, else null.
// A field that shares another's storage (get_Brother) gets the owner's map:
// the map lives beside the owner's index and reads through the owner.
smart_ptr<I_SM> Get_SM(I_FieldEx* field, bool inBuild);
// A freshly built map, or null when the field has no index even after one
// was forced.
smart_ptr<I_SM> Build_SM(I_FieldEx* field);
// Fills a created map with the dense ranks of the index's distinct values,
// from 1 in the index's order. With the indexed field given, the records of
// a text key that stands for several texts are ranked by their texts.
void LoadIndexToSM(I_Index& index, I_SM& map, I_FieldEx const* field = nullptr);

}  // namespace orx
