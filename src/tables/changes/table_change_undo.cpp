// Table: putting back the records a change-log scope touched
// (tables/changes/change_log.h). The records are taken out of the indexes under
// what they hold now, their storage is put back (a record added goes, a
// record deleted comes back under its RecID, every kept value is written
// again), and then they go into the indexes under what they hold again:
// no unique index ever sees two records with one key on the way. No
// trigger fires, no constraint or link rule is asked: the state put back
// is one the table held.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "storage/tables/i_table_storage.h"
#include "tables/changes/change_log.h"
#include "tables/changes/going_records.h"
#include "tables/record_imp.h"
#include "tables/table.h"
#include "zshared/containers/bit_set.h"

namespace orx {

void Table::UndoRecordChanges(TableChangeImages const& changes) {
    UndoRecordChanges([&](bool, std::function<void(TableChangeImages const&)> const& each) { each(changes); });
}

void Table::UndoRecordChanges(ChangeImageParts const& parts) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (!mStorage || !mRecord) return;
    std::uint16_t const count = get_FieldCount();
    // The indexes a record's undo touches: those of the fields its image
    // keeps when it kept only some (the record changed in place; every
    // other field still holds its value, and so do its index entries), all
    // where a calculated field may follow the others.
    auto keptFields = [&](TableChangeImages const& changes, TableChangeImages::Image const& image,
                          BitSet& kept) -> BitSet const* {
        if (!image.partial || !mMethods.empty() || changes.withoutValues) return nullptr;
        for (std::uint16_t i = 1; i <= count && i <= changes.slots; ++i)
            if (changes.ValueOf(image, i)) kept.Include(i);
        return &kept;
    };
    // Whether the undo of a record that kept only `fields` reaches an index:
    // when none of them is indexed, its entries stand as they are and the
    // record need not be read to take it out and put it back.
    auto reachesIndex = [&](BitSet const* fields) {
        if (!fields || !mCompound.empty()) return true;
        bool reaches = false;
        fields->ForEach([&](RecID i) {
            I_FieldEx* field = PublicField(static_cast<std::uint16_t>(i));
            if (field && (field->get_Indexed() || field->get_Unique())) reaches = true;
        });
        return reaches;
    };
    // A refused statement's records left out of some indexes are in none
    // of them now: they only go back in.
    std::vector<RecID> apart;
    smart_ptr<BitSet> apartFields;
    if (mApartAwaitsUndo) {
        apart.swap(mApart);
        apartFields = mApartFields;
        mApartFields = nullptr;
        mApartAwaitsUndo = false;
    }
    // Each step over every part before the next: the records of all parts
    // are out of the indexes before any is put back.
    auto takeOut = [&](RecID id, BitSet const* fields) {
        if (!reachesIndex(fields) || !get_RecordExists(id)) return;
        put_RecID(id);
        // A record that went or was updated may have made way in a unique
        // index for a record added since: that entry goes with the added
        // record only (DeleteRecordFromIndex leaves it).
        if (apartFields && std::find(apart.begin(), apart.end(), id) != apart.end()) {
            BitSet rest(count);
            if (fields)
                rest.Union(*fields);
            else
                rest.IncludeAll();
            rest.Difference(*apartFields);
            DeleteRecordFromIndex(id, &rest, false);
            return;
        }
        DeleteRecordFromIndex(id, fields, false);
    };
    // A record whose cells the host wrote straight to its fields: an index
    // of such a field may still hold the record under the value it held
    // before (the host did not move its entry), the value coming back. Its
    // entry stands then; the fields whose entries the undo moves are found
    // before the values go back, one search each.
    std::unordered_set<RecID> straight;
    std::unordered_map<RecID, smart_ptr<BitSet>> moved;
    parts(false, [&](TableChangeImages const& changes) {
        straight.insert(changes.straight.begin(), changes.straight.end());
    });
    auto movedFields = [&](TableChangeImages const& changes, TableChangeImages::Image const& image,
                           BitSet const* fields) -> BitSet const* {
        if (straight.find(image.id) == straight.end() || !get_RecordExists(image.id)) return fields;
        smart_ptr<BitSet> reached(new BitSet(count));
        if (fields)
            reached->Union(*fields);
        else
            reached->IncludeAll();
        put_RecID(image.id);
        for (std::uint16_t i = 1; i <= count && i <= changes.slots; ++i) {
            I_FieldEx* field = PublicField(i);
            // A part read back from the log's file without its values (this
            // pass needs none) tells nothing of what the field held: its
            // value now alone decides.
            bool const valued = !changes.withoutValues;
            I_Value const* before = valued ? changes.ValueOf(image, i) : nullptr;
            if (!reached->Contains(i) || (valued && !before) || !field || field->get_IsMethod() ||
                !(field->get_Indexed() || field->get_Unique()))
                continue;
            smart_ptr<I_Value> now = field->get_Value();
            bool const stands = now && !now->get_IsNull()
                                    ? !IndexHolds(*field, image.id, *now)
                                    : before && !before->get_IsNull() && IndexHolds(*field, image.id, *before);
            if (stands) reached->Exclude(i);
        }
        moved[image.id] = reached;
        return reached.get();
    };
    auto fieldsOf = [&](TableChangeImages const& changes, TableChangeImages::Image const& image,
                        BitSet& kept) -> BitSet const* {
        auto at = moved.find(image.id);
        return at != moved.end() ? at->second.get() : keptFields(changes, image, kept);
    };
    parts(false, [&](TableChangeImages const& changes) {
        for (RecID id : changes.added) takeOut(id, nullptr);
        for (auto const& image : changes.images) {
            BitSet kept(count);
            takeOut(image.id, movedFields(changes, image, keptFields(changes, image, kept)));
        }
    });
    mRecord->put_RecID(0);
    mCursorMoved = true;

    parts(true, [&](TableChangeImages const& changes) {
        for (RecID id : changes.added) {
            if (!get_RecordExists(id)) continue;
            mStorage->OnDeleteRecord(id);
            DeleteKeyValuePairsOf(id);
            if (HasCurrentLockFile()) mLocker.OnDeleteRecord(get_PhysicalRecordCount());
        }
        for (auto const& image : changes.images) {
            if (!get_RecordExists(image.id)) {
                mStorage->ReviveRecord(image.id);
                if (HasCurrentLockFile()) mLocker.OnAddRecord(image.id);
            }
            // A field not kept holds its value still; the undo moves the
            // index entries itself.
            StTableWritesCells own;
            for (std::uint16_t i = 1; i <= count && i <= changes.slots; ++i) {
                I_Value const* value = changes.ValueOf(image, i);
                I_FieldEx* field = PublicField(i);
                if (value && field && !field->get_IsMethod()) field->WriteValue(image.id, value);
            }
        }
    });
    // The buffer ends holding the last record put back, read from its
    // storage with no field dirty, as when every record was read here: a
    // refused statement's values must not stay in it to be written by the
    // next update of the table or a cursor over it.
    RecID unread = 0;
    parts(false, [&](TableChangeImages const& changes) {
        for (auto const& image : changes.images) {
            if (!mMethods.empty()) ReEvaluateAllMethods(image.id);
            BitSet kept(count);
            BitSet const* fields = fieldsOf(changes, image, kept);
            unread = image.id;
            if (!reachesIndex(fields)) continue;
            put_RecID(image.id);
            unread = 0;
            AddRecordToIndex(image.id, fields);
        }
    });
    if (unread) put_RecID(unread);
    RebuildDamagedCompoundIndexes();
    mRecord->put_RecID(0);
    mCursorMoved = true;
    ForgetKeysMadeWay();
}

}  // namespace orx
