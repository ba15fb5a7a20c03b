// SysItem: the system table "sysItem", which holds the schema's items: one
// record per schema object ("ItemDescrPtr" to its kind's description,
// "ParentPtr" to its parent's item) and one record per property of an
// object (its value as text in "Value", a long text in "TextValue").
// Deleting an item deletes every item below it.
//
// Reads of an object's properties go by parent first: the children of the
// last objects asked for are kept (item, kind) in ascending order until the
// table changes under them, so reading a schema costs one index search per
// object rather than one per property; their "Value" texts come from one
// copy of the pages that hold them, kept for the next objects' until the
// table changes, rather than a read of the record each. While the whole
// schema is read (StWholeRead), the children of every item come from one
// pass over the table's two pointer columns instead, and the "Value" texts
// from one pass
// over that column, until the first change (the texts of the items below
// the database's children only once one of them is asked for). An open
// that leaves its tables for their first use holds no whole read: a pass
// over every item costs more than the searches for the few it reads. While
// the objects right below the database are read one after the other
// (StSiblingsRead), a property they are asked for is found for all of them
// at once: one search of its kind in "ItemDescrPtr" and one pass over the
// parents of what it finds, in place of a search for each object's
// children.
//
// The adds to "ItemDescrPtr" wait in memory by kind until its next read or
// the commit (see HoldKindAdds).
//
// No lock of its own: the database serialises its use.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "database/i_schema.h"
#include "database/schema/sys_item_description.h"
#include "fields/text/stored_text_run.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/strings/string.h"

namespace orx {

class Field_Imp;
class Value_string;
class ZString;
class ZVarChar;

class SysItem : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    static smart_ptr<SysItem> CreateInstance(I_DatabaseEx* database);

    void* QueryInterface(unsigned int) const override { return nullptr; }

    std::uint64_t get_Size() const;
    void Create();
    void Open();
    void Close();
    void Flush();
    bool get_IsReadOnly() const;

    // The new item's RecID. A kind that the file does not describe is
    // refused: an item without description could never be read back.
    RecID CreateElement(RecID parent, SysItemKind kind);
    // Deletes the item and everything below it; false when there is none.
    bool DeleteElement(RecID id);
    // The items of the kind directly below the parent, ascending; null when
    // there are none.
    smart_ptr<ArraySet> FindSubItems(RecID parent, SysItemKind kind);
    // The lowest RecID of those, 0 when there is none.
    RecID FindProperty(RecID parent, SysItemKind kind);
    // Writes the text (null: a NULL value) into "Value" and clears
    // "TextValue", or the other way round for SetPropertyText; updates the
    // existing record unless `append`. Parent 0 writes nothing.
    RecID SetProperty(RecID parent, SysItemKind kind, String const* text, bool append);
    RecID SetPropertyText(RecID parent, SysItemKind kind, String const* text, bool append);
    String GetProperty(RecID id);
    String GetPropertyText(RecID id);
    String GetProperty(RecID parent, SysItemKind kind, bool* found);
    String GetPropertyText(RecID parent, SysItemKind kind, bool* found);
    // The property's text from "Value", else from "TextValue".
    String GetPropertyEitherText(RecID parent, SysItemKind kind);
    // The "Value" text read as a number (0 when absent or not a number).
    long long GetPropertyAsLong(RecID parent, SysItemKind kind, bool* found);
    bool DeleteProperty(RecID parent, SysItemKind kind);

    // The table changed under the cached children (a rollback put its
    // records back): they are read anew.
    void ForgetCachedItems() { ForgetChildren(); }

    SysItemDescription& get_Description() const { return *mDescription; }
    I_TableEx* get_Table() const { return mTable.get(); }

    // Held while a whole schema is read; nests.
    class StWholeRead {
    public:
        explicit StWholeRead(SysItem& item) : mItem(item) { ++mItem.mWholeReads; }
        ~StWholeRead() {
            if (--mItem.mWholeReads == 0) mItem.ForgetTree();
        }
        StWholeRead(StWholeRead const&) = delete;
        StWholeRead& operator=(StWholeRead const&) = delete;

    private:
        SysItem& mItem;
    };

    // Held while the objects in `siblings` (all right below the database)
    // are read; does not nest.
    class StSiblingsRead {
    public:
        StSiblingsRead(SysItem& item, std::vector<RecID> const& siblings) : mItem(item) {
            // Searched by halves: ascending and once each, in whatever order
            // the caller found them.
            mItem.mSiblings = siblings;
            std::sort(mItem.mSiblings.begin(), mItem.mSiblings.end());
            mItem.mSiblings.erase(std::unique(mItem.mSiblings.begin(), mItem.mSiblings.end()), mItem.mSiblings.end());
        }
        ~StSiblingsRead() { mItem.ForgetSiblings(); }
        StSiblingsRead(StSiblingsRead const&) = delete;
        StSiblingsRead& operator=(StSiblingsRead const&) = delete;

    private:
        SysItem& mItem;
    };

private:
    using Items = std::vector<std::pair<RecID, RecID>>;  // (item, description), ascending
    using ItemSpan = std::span<std::pair<RecID, RecID> const>;
    struct Children {
        RecID parent = 0;  // 0: empty slot
        Items items;
        // The children's "Value" texts, read in one pass at the first
        // property asked for: by child, where its text starts in `units`
        // (0: the empty text a NULL reads as). kOff: read one by one.
        enum class EValues : std::uint8_t { kUnread, kLoaded, kOff } values = EValues::kUnread;
        std::u16string units;
        std::vector<std::uint32_t> start;
    };

    SysItem(I_DatabaseEx* database, smart_ptr<SysItemDescription> description, smart_ptr<I_TableEx> table);
    RecID DescriptionOf(SysItemKind kind) const;
    void HoldKindAdds();
    RecID WriteProperty(RecID parent, SysItemKind kind, String const* text, bool toText, bool append);
    // `remember`: kept for the next read of the same record (once).
    String ReadText(I_FieldEx* field, RecID id, bool remember = false);
    // The "Value" text of the record read as a number, without a copy of
    // the text.
    long long ReadNumber(RecID id);
    ItemSpan ChildrenOf(RecID parent);
    // The children of every item, from the pointer columns read whole; false
    // when they cannot be read so, or point past the last record (the
    // searches then go by the index).
    bool LoadTree();
    void ForgetTree();
    // The "Value" texts of the records in `ids` (ascending), by RecID, with
    // a slot for every record up to `last`; false when the column cannot be
    // read so (they are then read one by one).
    bool LoadValues(std::vector<std::uint32_t> const& ids, RecID last);
    bool AppendValues(std::vector<std::uint32_t> const& ids);
    void LoadShallowValues(std::vector<std::uint32_t> const& ids, std::vector<std::uint32_t> const& up);
    // Whether the record's "Value" text is in mValueUnits, reading the deep
    // items' texts first when it is one of them.
    bool HasLoadedValue(RecID id);
    bool IsDeepItem(RecID id) const;
    // Whether the record's "TextValue" is NULL (false also when that
    // cannot be told from the column read whole).
    bool HasNoLongText(RecID id);
    void ForgetValues();
    void ForgetLastText();
    void NoteAdded(RecID parent, RecID item, RecID description);
    // The "Value" text of `id`, a child of `parent`, from the children read
    // last with their texts; false when they are not at hand.
    bool ChildText(RecID parent, RecID id, char16_t const*& text);
    bool LoadChildTexts(Children& slot);
    // The records whose "Value" is NULL, read once until the table changes
    // (a null set: none); nothing when they cannot be read so.
    std::optional<BitSet const*> ValueNulls();
    void ForgetChildTexts();
    void ForgetChildren();
    // The "Value" text of the property `id` of `parent`.
    String PlainText_(RecID parent, RecID id);
    // Whether "TextValue" may hold the property's text: its "Value" is NULL.
    bool MayHaveLongText_(RecID id);
    // The property of the description below `parent` when the parent is
    // one of the siblings read (0: it has none); false when the parent is
    // not one of them, or the description's items cannot be told so.
    bool SiblingProperty(RecID parent, RecID description, RecID& property);
    void ForgetSiblings();

    I_DatabaseEx* mDatabase;  // the owner, not held
    smart_ptr<SysItemDescription> mDescription;
    smart_ptr<I_TableEx> mTable;
    I_FieldEx* mItemDescrPtr = nullptr;
    I_FieldEx* mValue = nullptr;
    I_FieldEx* mTextValue = nullptr;
    I_FieldEx* mParentPtr = nullptr;
    // The two pointer columns as fields whose cells read in runs (null when
    // they are not such fields).
    Field_Imp* mKindCells = nullptr;
    Field_Imp* mParentCells = nullptr;
    smart_ptr<I_Value> mKey;      // searches pass their RecID through it
    smart_ptr<I_Value> mScratch;  // one cell of "ItemDescrPtr"
    smart_ptr<I_Value> mValueScratch;
    Value_string const* mValueText = nullptr;  // mValueScratch's text, when it keeps one
    ZString* mValueTexts = nullptr;            // "Value" as a field whose texts read in runs
    ZVarChar const* mValueCells = nullptr;     // "Value" as a field whose texts read in place
    // The records whose "Value" is NULL, read once for the children's
    // texts until the table changes.
    smart_ptr<BitSet> mValueNulls;
    bool mValueNullsRead = false;
    // The copy of "Value" texts the children's texts come from, of records
    // mRunFirst..mRunLast (0: none).
    std::unique_ptr<StoredTextRun> mTextRun;
    RecID mRunFirst = 0;
    RecID mRunLast = 0;
    smart_ptr<I_Value> mTextScratch;
    // The database's own item, asked for kind after kind while the schema
    // is read, and the last other object.
    Children mRootChildren;
    Children mLastChildren;
    int mWholeReads = 0;
    // kOff: the searches go by the index for the rest of the whole read
    // (the tree could not be read, or the table changed under it).
    enum class ETree : std::uint8_t { kNone, kLoaded, kOff } mTreeState = ETree::kNone;
    std::vector<std::uint32_t> mTreeStart;  // by parent: its first child in mTreeItems
    Items mTreeItems;                       // by parent, then ascending
    // While the tree is loaded and nothing was written since: by RecID,
    // where the record's "Value" text starts in mValueUnits, every text
    // followed by a zero unit; a NULL or missing record's is the empty text
    // at 0, as its read gives.
    std::u16string mValueUnits;
    std::vector<std::uint32_t> mValueStart;
    smart_ptr<BitSet> mLongTexts;  // the records whose "TextValue" is not NULL, once asked
    bool mValuesLoaded = false;
    // The items two levels or more below the database's, ascending, whose
    // texts are not read yet (while !mDeepValuesLoaded).
    std::vector<std::uint32_t> mDeepItems;
    bool mDeepValuesLoaded = true;
    // The last text property read one by one, for the next read of it
    // until the table changes: an open asks for a table's name twice (to
    // match it against the tables declared in code, then as the table's own
    // property) with its numbers read between.
    RecID mLastTextID = 0;
    std::u16string mLastText;
    // While StSiblingsRead is held: the siblings, and for each description
    // asked for, by sibling, its lowest item of that description (0: none);
    // an empty list when the description has too many items elsewhere.
    struct SiblingKind {
        RecID description = 0;
        std::vector<RecID> propertyOf;
    };
    std::vector<RecID> mSiblings;
    std::size_t mSiblingAt = 0;  // where in mSiblings the last one asked for stands
    std::vector<SiblingKind> mSiblingKinds;
    smart_ptr<I_Value> mKindKey;  // a search of "ItemDescrPtr" passes its value through it
};

}  // namespace orx
