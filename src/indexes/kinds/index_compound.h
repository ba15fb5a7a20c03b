// Index_Compound: the index of several fields together. Its key is a
// compound value (one part per field, in the index's field order) whose
// index form has a u16 length, so it lives on the variable-length entry
// pages of the string index. Besides the not-unique index's operations it
// finds and deletes everything whose key starts with given leading parts.
//
// Not thread-safe: callers hold LockMutex around calls, as for every index.
#pragma once

#include <cstdint>

#include "indexes/kinds/index_not_unique.h"
#include "indexes/kinds/index_unique.h"
#include "values/array_forms.h"
#include "values/value_compound.h"

namespace orx {

using IndexFields = ArrayOfPtrs<I_FieldEx*>;

// The field list of an index over several fields; the fields are not owned.
class IndexFieldList {
public:
    explicit IndexFieldList(smart_ptr<IndexFields> fields) : mFields(std::move(fields)) {}
    std::uint32_t Count() const { return mFields ? mFields->get_Count() : 0; }
    I_FieldEx* At(std::uint32_t n) const { return n >= 1 && n <= Count() ? mFields->get_ItemAt(n) : nullptr; }
    bool Contains(I_FieldEx const* field) const {
        for (std::uint32_t i = 1; i <= Count(); ++i)
            if (At(i) == field) return true;
        return false;
    }

private:
    smart_ptr<IndexFields> mFields;

public:
    void Clear() { mFields = nullptr; }
};

// A unique or not-unique index over several fields whose compound key has
// one size (parts of fixed width only), kept on pages of fixed-size keys.
template <class Base>
class Index_WithFields : public Base {
public:
    Index_WithFields(smart_ptr<I_Value> key, smart_ptr<IndexFields> fields, smart_ptr<I_File> file, std::int32_t id,
                     String name)
        : Base(std::move(key), std::move(file), id, std::move(name)), mFields(std::move(fields)) {}

    bool get_IsCompound() const override { return true; }
    std::uint32_t get_FieldCount() const override { return mFields.Count(); }
    I_FieldEx* get_FieldEx(std::uint32_t n) const override { return mFields.At(n); }
    bool get_DependOn(I_FieldEx const* field) const override { return mFields.Contains(field); }

private:
    void ForgetFields_() override { mFields.Clear(); }
    IndexFieldList mFields;
};

// A unique index over several fields of fixed width: its pages hold one
// record a key, while a key with a NULL part repeats no other (any number
// of records hold it, as the standard and SQLite have it). Such a key is
// kept out of the pages and only counted, as a NULL key is; a search for it
// finds no record. An entry of such a key the pages hold (written before
// these keys were kept out) goes when its record leaves the index.
class Index_UniqueWithFields : public Index_WithFields<Index_Unique> {
public:
    using Index_WithFields<Index_Unique>::Index_WithFields;

    bool RefusesSecondRecordOf(I_Value const* key) const override;
    void AddPair(I_Value const* value, RecID recID) override;
    RecID AddPairUnlessHeld(I_Value const* value, RecID recID) override;
    bool AddPairUnlessPairHeld(I_Value const* value, RecID recID) override;
    void DeletePair(I_Value const* value, RecID recID) override;
};

class Index_Compound : public Index_NotUnique {
public:
    Index_Compound(smart_ptr<I_Value> key, smart_ptr<IndexFields> fields, smart_ptr<I_File> file, std::int32_t id,
                   String name, bool unique);

    bool get_IsUnique() const override { return mIsUnique; }
    bool get_IsCompound() const override { return true; }
    std::uint32_t get_FieldCount() const override { return mFields.Count(); }
    I_FieldEx* get_FieldEx(std::uint32_t n) const override { return mFields.At(n); }
    bool get_DependOn(I_FieldEx const* field) const override { return mFields.Contains(field); }
    std::uint32_t get_MaxPairsOnPage() const noexcept override { return (kIndexPageSize - 4 - 4) / 4; }
    // A key keeps only the head of a long text: records of one key whose
    // text may run on past it are taken, and the unique constraint tells
    // them apart by their stored texts.
    bool RefusesSecondRecordOf(I_Value const* key) const override;

    // The records of every entry whose key starts with the prefix, in index
    // order, or null. The prefix's leading parts up to its first NULL part
    // count; with a NULL first part whole keys are compared. When keys is
    // given it receives one decoded copy of each such key, in index order.
    smart_ptr<ArraySet> FindStartWith(smart_ptr<I_ValueCompound> prefix, smart_ptr<ValueParts> keys) override;
    // Removes every entry that FindStartWith finds, and only those, and
    // answers their records (null when none). The record and distinct-key
    // counts fall by what was removed.
    smart_ptr<ArraySet> DeleteStartWith(smart_ptr<I_ValueCompound> prefix) override;

protected:
    smart_ptr<Index_Page_imp> MakeNewDataPage() override;
    PageSwapFn get_PageSwapFn() const override;

private:
    // Calls visit(page, entry, list, count) for each entry under the prefix,
    // in index order, with the place and length of its record-id list; the
    // page stands on the entry's logical page.
    template <class Visit>
    void ForEachStartWith(I_ValueCompound const& prefix, Visit&& visit);
    // A decoded copy of the key of entry i of the current page.
    smart_ptr<I_Value> KeyOf(std::uint32_t i) const;

    void ForgetFields_() override { mFields.Clear(); }

    bool mIsUnique;
    IndexFieldList mFields;
};

smart_ptr<I_Index> CreateIndex_Compound(smart_ptr<I_Value> value, smart_ptr<IndexFields> fields,
                                        smart_ptr<I_File> file, std::int32_t id, String name, bool unique);

}  // namespace orx
