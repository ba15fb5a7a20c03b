// Table: the indexes of its fields and its compound indexes follow every
// record change: the record leaves them under its old key before its values
// change and enters them under its new key after. Errors of one record's
// upkeep are eaten and logged, so a damaged index never stops a change; a
// damaged index is set aside and rebuilt from the stored records.
#include <vector>

#include "fields/i_field_ex.h"
#include "indexes/building/alg_build_index.h"
#include "indexes/building/map_set.h"
#include "indexes/i_index.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/files/file_of_bits.h"
#include "tables/changes/change_log.h"
#include "tables/changes/going_records.h"
#include "tables/index_upkeep/compound_index_fill.h"
#include "tables/table.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/values/i_value_compound.h"

namespace orx {

namespace {

constexpr std::uint32_t kIndexCorrupted = 0x83500;

bool WarningsOn() { return gWarningsMode.get_value() != 0; }

// "." name ". RecID: " id, and ". Msg: " with the exception's message.
void Table_LogWarngMsg(char const* context, String const& name, RecID id, xException const* e) {
    String text(".");
    text << name << ". RecID: " << static_cast<unsigned int>(id);
    if (e) text << ". Msg: " << e->get_ErrorString();
    LogWarning(context, text);
}

// With the index changes off only unique indexes follow the records.
bool KeepsIndex(I_FieldEx const& field, bool indexChanges) {
    return indexChanges ? field.get_Indexed() : field.get_Unique();
}

void ThrowOutFieldIndex(I_FieldEx& field) {
    if (smart_ptr<I_FldStorage> storage = field.get_Storage()) storage->ThrowOutIndexFile();
}

// Runs one record's change of one index and eats what it throws. A damaged
// index is always logged (under `corrupted`) and handed to onDamaged; other
// errors are logged under the warnings mode only. The index's name is taken
// only for a log line, not on every change.
template <class Named, class Op, class OnDamaged>
void EatIndexErrors(bool adding, Named const& named, RecID id, char const* corrupted, Op&& op,
                    OnDamaged&& onDamaged) {
    try {
        op();
    } catch (xException const& e) {
        if (e.get_ErrorCode() == kIndexCorrupted) {
            onDamaged();
            Table_LogWarngMsg(corrupted, named.get_Name(), id, &e);
        } else if (WarningsOn()) {
            Table_LogWarngMsg(adding ? "Eat throw from AddRecordToIndex()" : "Eat throw from DeleteRecordFromIndex()",
                              named.get_Name(), id, &e);
        }
    } catch (...) {
        if (WarningsOn())
            Table_LogWarngMsg(
                adding ? "Eat unknown throw from AddRecordToIndex()" : "Eat unknown throw from DeleteRecordFromIndex()",
                named.get_Name(), id, nullptr);
    }
}

char const* const kFieldIndexDamaged = "Catched ERR_INDEX_CORRUPTED. Throwing the index file for future rebuild.";
char const* const kCompoundIndexDamaged = "Catched ERR_INDEX_CORRUPTED.";

void AddRecordToIndex_OneField(I_FieldEx* field, RecID id, bool indexChanges) {
    if (!field || !KeepsIndex(*field, indexChanges)) return;
    // A damaged index must not answer searches: it goes, and the next use
    // builds it from the stored values.
    EatIndexErrors(true, *field, id, kFieldIndexDamaged, [&] { field->AddToIndex(id); },
                   [&] { ThrowOutFieldIndex(*field); });
}

void DeleteRecordFromIndex_OneField(I_FieldEx* field, RecID id, bool useOldValues, bool indexChanges) {
    if (!field || !KeepsIndex(*field, indexChanges)) return;
    EatIndexErrors(false, *field, id, kFieldIndexDamaged,
                   [&] { field->DeleteFromIndex(id, useOldValues); }, [&] { ThrowOutFieldIndex(*field); });
}

// The key of a compound index from the buffer's values (or the record's
// values before the change), into the index's own working value.
I_Value* FillCompoundKey(I_Index& index, smart_ptr<I_Value>& key, RecID id, bool useOldValues) {
    if (!key) {
        I_Value* base = index.get_BaseValue();
        if (!base) return nullptr;
        key = base->Clone(false);
    }
    auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(IID_I_ValueCompound));
    std::uint32_t count = index.get_FieldCount();
    for (std::uint32_t i = 1; i <= count; ++i) {
        I_FieldEx* field = index.get_FieldEx(i);
        if (useOldValues) {
            parts->get_Part(i)->Assign(*field->LoadOldValue(id));
            continue;
        }
        if (field->get_IsMethod()) field->ReadValue(0);
        parts->get_Part(i)->Assign(*field->get_Value());
    }
    return key.get();
}

}  // namespace

I_FieldEx* Table::PublicField(std::uint16_t position) const {
    return mRecord && position ? mRecord->get_FieldEx(static_cast<std::uint16_t>(mInternalFieldCount + position))
                               : nullptr;
}

void Table::put_IndexChanges(bool on) {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    if (mIndexChanges == on) return;
    mIndexChanges = on;
    std::uint16_t count = get_FieldCount();
    for (std::uint16_t i = 1; i <= count; ++i) {
        I_FieldEx* f = PublicField(i);
        if (!f || !f->get_Indexed() || f->get_Unique()) continue;
        if (on)
            f->Reindex();
        else
            ThrowOutFieldIndex(*f);
    }
}

// ---- one record ----------------------------------------------------------------

bool Table::IndexHolds(I_FieldEx const& field, RecID id, I_Value const& value) {
    smart_ptr<BitSet> one(new BitSet(id));
    one->Include(id);
    smart_ptr<BitSet> found = field.FindValue(value.Clone(true), one, kSearchUseIndex);
    return found && found->Contains(id);
}

void Table::MakeWayInUniqueIndexes(RecID id, BitSet const* changed) {
    auto each = [&](std::uint16_t i) {
        I_FieldEx* field = PublicField(i);
        if (!field || field->get_IsMethod() || !field->get_Unique()) return;
        smart_ptr<I_Value> value = field->get_Value();
        if (!value || value->get_IsNull()) return;
        smart_ptr<I_Value const> key = value->Clone(true);
        smart_ptr<ArraySet> held = field->FindValueAsArraySet(key, nullptr, 0xFFFFFFFF, kSearchUseIndex);
        if (!held) return;
        smart_ptr<I_FldStorage> storage = field->get_Storage();
        smart_ptr<I_Index> index = storage ? storage->get_IndexFile(false) : nullptr;
        if (!index) return;
        for (RecID r : *held)
            if (r != id && StGoingRecord::get_GivesUpKey(*this, r, {&field, 1})) {
                mKeysMadeWay = true;
                EatIndexErrors(false, *field, r, kFieldIndexDamaged, [&] { index->DeletePair(key.get(), r); },
                               [&] { ThrowOutFieldIndex(*field); });
            }
    };
    ForEachFieldOf(changed, each);
}

smart_ptr<BitSet> Table::FieldsWhoseEntriesAreOwn(RecID id, BitSet const* changed, bool useOldValues) {
    std::uint16_t const count = get_FieldCount();
    smart_ptr<BitSet> own;
    auto each = [&](std::uint16_t i) {
        I_FieldEx* field = PublicField(i);
        if (!field || field->get_IsMethod() || !field->get_Unique()) return;
        smart_ptr<I_Value> value = useOldValues ? field->LoadOldValue(id) : field->get_Value();
        if (!value || value->get_IsNull() || IndexHolds(*field, id, *value)) return;
        if (!own) {
            own = new BitSet(count);
            if (changed)
                own->Union(*changed);
            else
                own->IncludeAll();
        }
        own->Exclude(i);
    };
    ForEachFieldOf(changed, each);
    return own;
}

void Table::ForgetKeysMadeWay() {
    if (mKeysMadeWay && !StGoingRecord::get_AnyOf(*this)) mKeysMadeWay = false;
}

void Table::AddRecordToIndex(RecID id, BitSet const* changed) {
    // A row a rule's trigger writes may take a unique key of a record whose
    // deletion, or whose update of that key, runs its rules now: that
    // record's entry makes way (it leaves, or takes its new key, once its
    // rules end).
    if (StGoingRecord::get_AnyOf(*this)) MakeWayInUniqueIndexes(id, changed);
    if (mCompound.empty())
        AddRecordToFieldIndexes(id, changed);
    else
        AddRecordToAllIndexes(id, changed);
}

void Table::DeleteRecordFromIndex(RecID id, BitSet const* changed, bool useOldValues) {
    // A unique index of a record that went or was updated may hold its key
    // for another record now (MakeWayInUniqueIndexes): that entry is not
    // this one's to take out.
    // A compound index keeps its own test (DeleteRecordFromCompoundIndex).
    smart_ptr<BitSet> own;
    if (mKeysMadeWay) own = FieldsWhoseEntriesAreOwn(id, changed, useOldValues);
    if (mCompound.empty())
        DeleteRecordFromFieldIndexes(id, own ? own.get() : changed, useOldValues);
    else
        DeleteRecordFromAllIndexes(id, changed, useOldValues, own.get());
}

void Table::AddRecordToFieldIndexes(RecID id, BitSet const* changed) {
    ForEachFieldOf(changed, [&](std::uint16_t i) { AddRecordToIndex_OneField(PublicField(i), id, mIndexChanges); });
}

void Table::DeleteRecordFromFieldIndexes(RecID id, BitSet const* changed, bool useOldValues) {
    ForEachFieldOf(changed, [&](std::uint16_t i) {
        DeleteRecordFromIndex_OneField(PublicField(i), id, useOldValues, mIndexChanges);
    });
}

// The field's index when it takes a set's deletes sorted in one pass.
smart_ptr<I_Index> Table::IndexTakingSortedDeletes(I_FieldEx& field) const {
    if (field.get_IsMethod() || !HasSmallKeys(field.get_Type())) return nullptr;
    smart_ptr<I_FldStorage> storage = field.get_Storage();
    smart_ptr<I_Index> index = storage ? storage->get_IndexFile(false) : nullptr;
    return index && index->get_DeletesSortedPairs() ? index : nullptr;
}

bool Table::DeleteSortedKeysFromIndex(I_FieldEx& field, BitSet const& records) {
    // A few records (a deletion by key) go one by one: reading their keys
    // in one pass walks a set the table's size.
    if (records.get_Count() <= FileOfBits::kFewItems) return false;
    smart_ptr<I_Index> index = IndexTakingSortedDeletes(field);
    if (!index) return false;
    try {
        smart_ptr<BitSet> keyed(new BitSet(records));
        RecID nulls = 0;
        if (field.get_Nullable())
            if (smart_ptr<BitSet> n = field.FindNulls(keyed, kSearchScan); n && !n->get_IsEmpty()) {
                keyed->Difference(*n);
                nulls = records.get_Count() - keyed->get_Count();
            }
        std::vector<MapSet::Item> pairs;
        pairs.reserve(keyed->get_Count());
        ReadKeyImages(&field, *keyed, pairs);
        // Stable: a key's records stay in record order, as its pages hold them.
        MapSet::RadixSortByKey(pairs);
        MapSet sorted(static_cast<std::uint32_t>(pairs.size()));
        for (MapSet::Item const& p : pairs) sorted.Append(p.key, p.rec);
        if (!index->DeleteSortedPairs(sorted, nulls)) return false;
    } catch (...) {
        // Part of the set may have gone: the index goes too and is built
        // again from the records left on its next use.
        ThrowOutFieldIndex(field);
        Table_LogWarngMsg(kFieldIndexDamaged, field.get_Name(), records.FindFirst(), nullptr);
    }
    return true;
}

void Table::DeleteRecordsFromFieldIndexes(BitSet const& records) {
    std::uint16_t count = get_FieldCount();
    for (std::uint16_t i = 1; i <= count; ++i) {
        I_FieldEx* field = PublicField(i);
        if (!field || !KeepsIndex(*field, mIndexChanges)) continue;
        if (DeleteSortedKeysFromIndex(*field, records)) continue;
        // The key of each record is its stored value, read into the field's
        // previous value.
        records.ForEach([&](RecID r) {
            field->ReadPrevValue(r);
            DeleteRecordFromIndex_OneField(field, r, true, mIndexChanges);
        });
    }
}

void Table::AddRecordToAllIndexes(RecID id, BitSet const* changed) {
    ClearCompoundIndexMarks();
    if (changed) {
        changed->ForEach([&](RecID f) {
            I_FieldEx* field = PublicField(static_cast<std::uint16_t>(f));
            GetDependedCompoundIndexes(field);
            AddRecordToIndex_OneField(field, id, mIndexChanges);
        });
    } else {
        mCompoundMarks->IncludeAll();
        AddRecordToFieldIndexes(id, nullptr);
    }
    mCompoundMarks->ForEach([&](RecID i) {
        if (i <= mCompound.size()) AddRecordToCompoundIndex(mCompound[i - 1], id);
    });
}

void Table::DeleteRecordFromAllIndexes(RecID id, BitSet const* changed, bool useOldValues, BitSet const* own) {
    ClearCompoundIndexMarks();
    if (changed) {
        changed->ForEach([&](RecID f) {
            I_FieldEx* field = PublicField(static_cast<std::uint16_t>(f));
            GetDependedCompoundIndexes(field);
            if (!own || own->Contains(f)) DeleteRecordFromIndex_OneField(field, id, useOldValues, mIndexChanges);
        });
    } else {
        mCompoundMarks->IncludeAll();
        DeleteRecordFromFieldIndexes(id, own, useOldValues);
    }
    mCompoundMarks->ForEach([&](RecID i) {
        if (i <= mCompound.size()) DeleteRecordFromCompoundIndex(mCompound[i - 1], id, useOldValues);
    });
}

// A damaged compound index is set aside until the end of the change,
// which rebuilds it.
void Table::AddRecordToCompoundIndex(CompoundEntry& entry, RecID id) {
    if (entry.damaged || entry.awaitingKey) return;
    I_Index& index = *entry.index;
    EatIndexErrors(
        true, index, id, kCompoundIndexDamaged,
        [&] {
            I_Value* key = FillCompoundKey(index, entry.key, id, false);
            if (!key) return;
            // As a unique field index makes way (MakeWayInUniqueIndexes).
            if (index.get_IsUnique() && StGoingRecord::get_AnyOf(*this))
                if (smart_ptr<ArraySet> held = index.FindAsArraySet(*key, 0xFFFFFFFFu))
                    for (RecID r : *held)
                        if (r != id && StGoingRecord::get_GivesUpKey(*this, r, index)) {
                            mKeysMadeWay = true;
                            index.DeletePair(key, r);
                        }
            index.AddPair(key, id);
        },
        [&] { entry.damaged = true; });
}

void Table::DeleteRecordFromCompoundIndex(CompoundEntry& entry, RecID id, bool useOldValues) {
    if (entry.damaged || entry.awaitingKey) return;
    I_Index& index = *entry.index;
    EatIndexErrors(
        false, index, id, kCompoundIndexDamaged,
        [&] {
            I_Value* key = FillCompoundKey(index, entry.key, id, useOldValues);
            if (!key) return;
            // A record may have made way for another's key.
            if (mKeysMadeWay && index.get_IsUnique()) {
                smart_ptr<ArraySet> held = index.FindAsArraySet(*key, 0xFFFFFFFFu);
                if (!held || !held->Contains(id)) return;
            }
            index.DeletePair(key, id);
        },
        [&] { entry.damaged = true; });
}

void Table::RebuildDamagedCompoundIndexes() {
    for (CompoundEntry& e : mCompound) {
        if (!e.damaged) continue;
        try {
            if (e.index->get_IsOpen()) e.index->Close();
            e.index->ThrowOut();
            e.index->Create();
            FillCompoundIndex(*e.index, *this);
            e.damaged = false;
        } catch (xException const& x) {
            Table_LogWarngMsg("Compound index rebuild failed", e.index->get_Name(), 0, &x);
        }
    }
}

// ---- sets of records -------------------------------------------------------------

void Table::ClearCompoundIndexMarks() {
    if (mCompoundMarks) mCompoundMarks->Clear();
}

void Table::AddRecordsToDependedCompoundIndexes(BitSet const* records) {
    if (!mCompoundMarks || !records) return;
    mCompoundMarks->ForEach([&](RecID i) {
        if (i > mCompound.size()) return;
        CompoundEntry& entry = mCompound[i - 1];
        if (entry.damaged || entry.awaitingKey) return;
        I_Index& index = *entry.index;
        smart_ptr<I_Value> key = index.get_BaseValue()->Clone(false);
        auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(IID_I_ValueCompound));
        std::uint32_t count = index.get_FieldCount();
        // Each record under its own stored values: the buffer holds only
        // the values written and some one record's others.
        records->ForEach([&](RecID r) {
            EatIndexErrors(
                true, index, r, kCompoundIndexDamaged,
                [&] {
                    for (std::uint32_t f = 1; f <= count; ++f) index.get_FieldEx(f)->ReadValue(r, parts->get_Part(f));
                    index.AddPair(key.get(), r);
                },
                [&] { entry.damaged = true; });
        });
    });
}

void Table::DeleteRecordsFromDependedCompoundIndexes(BitSet const* records) {
    if (!mCompoundMarks || !records) return;
    mCompoundMarks->ForEach([&](RecID i) {
        if (i > mCompound.size() || mCompound[i - 1].awaitingKey) return;
        I_Index& index = *mCompound[i - 1].index;
        smart_ptr<I_Value> key = index.get_BaseValue()->Clone(false);
        auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(IID_I_ValueCompound));
        std::uint32_t count = index.get_FieldCount();
        records->ForEach([&](RecID r) {
            for (std::uint32_t f = 1; f <= count; ++f) index.get_FieldEx(f)->ReadValue(r, parts->get_Part(f));
            index.DeletePair(key.get(), r);
        });
    });
}

// ---- a write straight to a field's cell ------------------------------------------

namespace {

bool IsOver(I_Index const& index, I_FieldEx const& field) {
    for (std::uint32_t f = 1; f <= index.get_FieldCount(); ++f)
        if (index.get_FieldEx(f) == &field) return true;
    return false;
}

// The compound index's key of record `id` from its stored values, or with
// `value` in `field`'s part when one is given.
smart_ptr<I_Value> StoredCompoundKey(I_Index const& index, RecID id, I_FieldEx const* field = nullptr,
                                     I_Value const* value = nullptr) {
    smart_ptr<I_Value> key = index.get_BaseValue()->Clone(false);
    auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(IID_I_ValueCompound));
    for (std::uint32_t f = 1; f <= index.get_FieldCount(); ++f) {
        I_FieldEx* part = index.get_FieldEx(f);
        if (part == field && value)
            parts->get_Part(f)->Assign(*value);
        else
            part->ReadValue(id, parts->get_Part(f));
    }
    return key;
}

}  // namespace

void Table::OnCellWrite(I_FieldEx& field, RecID id, I_Value const* value, bool indexKept) {
    if (!indexKept && KeepsIndex(field, mIndexChanges))
        throw xFeatureError(kErrFeatureNotSupported,
                            String("a write straight to the cell of indexed field ") << get_Name() << "."
                                << field.get_Name() << " that leaves its index (UpdateRecord moves it)");
    NoteCellWrite(field, *this, id);
    mCellWriteMoved.clear();
    std::vector<std::size_t> over;
    for (std::size_t i = 0; i < mCompound.size(); ++i) {
        CompoundEntry const& entry = mCompound[i];
        if (entry.damaged || entry.awaitingKey || !IsOver(*entry.index, field)) continue;
        over.push_back(i);
        if (!value || !entry.index->get_IsUnique()) continue;
        smart_ptr<I_Value> key = StoredCompoundKey(*entry.index, id, &field, value);
        if (HasNullPart(*static_cast<I_ValueCompound*>(key->QueryInterface(IID_I_ValueCompound)))) continue;
        if (smart_ptr<ArraySet> held = entry.index->FindAsArraySet(*key, 2))
            for (RecID k = 1; k <= held->get_Count(); ++k)
                if (held->get_ItemAt(k) != id) throw xConstraintError(0x23503, get_Name(), entry.index->get_Name());
    }
    for (std::size_t i : over) {
        CompoundEntry& entry = mCompound[i];
        EatIndexErrors(
            false, *entry.index, id, kCompoundIndexDamaged,
            [&] { entry.index->DeletePair(StoredCompoundKey(*entry.index, id).get(), id); },
            [&] { entry.damaged = true; });
    }
    mCellWriteMoved = std::move(over);
}

void Table::OnCellWritten(I_FieldEx& /*field*/, RecID id) {
    std::vector<std::size_t> const moved = std::move(mCellWriteMoved);
    mCellWriteMoved.clear();
    bool damaged = false;
    for (std::size_t i : moved) {
        if (i >= mCompound.size()) continue;
        CompoundEntry& entry = mCompound[i];
        if (!entry.damaged && !entry.awaitingKey)
            EatIndexErrors(
                true, *entry.index, id, kCompoundIndexDamaged,
                [&] { entry.index->AddPair(StoredCompoundKey(*entry.index, id).get(), id); },
                [&] { entry.damaged = true; });
        damaged = damaged || entry.damaged;
    }
    if (damaged) RebuildDamagedCompoundIndexes();
}

}  // namespace orx
