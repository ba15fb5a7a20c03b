// Table_Indirect: construction, columns, and the selection (WHERE,
// DISTINCT, ORDER BY, LIMIT with OFFSET).
#include "tables/derived/table_indirect.h"

#include <algorithm>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "fields/field_factory.h"
#include "fields/i_field_ex.h"
#include "indexes/sorting/record_sorter.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/record_range.h"
#include "schema/routines/i_method.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/tables/table_or_alias.h"
#include "tables/derived/enumeration_column.h"
#include "tables/derived/scan_query.h"
#include "zshared/values/field_types.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/system/property_container.h"
#include "zshared/system/exact_cast.h"

namespace orx {

// The base is initialised before mOriginal, so `original` is still set when its database is asked
// for; it is moved from only afterwards.
Table_Indirect::Table_Indirect(smart_ptr<I_TableEx> original, String const& name, std::int32_t id,
                               std::uint32_t structure)
    : Table(original ? original->get_DatabaseEx() : nullptr, name, id, kTable_TemporaryResult, kStorage_RAM,
            structure),
      mOriginal(std::move(original)) {
    if (mOriginal) {
        mOriginalEncryption = static_cast<I_EncryptableEx*>(mOriginal->QueryInterface(I_EncryptableEx::kIID));
        mOriginalKey = static_cast<Encryptable_Imp const*>(mOriginal->QueryInterface(Encryptable_Imp::kIID_Imp));
    }
    // A join result has no selection of its own: it takes over the original's storage, and mJoin
    // is the join interface of that same object. Reducing the rows through mJoin therefore changes
    // what the original reads as well. mSelection is set only in the other branches, and the
    // methods below test mIsJoin or mSelection to tell the two apart.
    if (structure == 5) {
        mIsJoin = true;
        smart_ptr<I_TableStorage> storage = mOriginal ? mOriginal->get_Storage() : nullptr;
        Table::put_Storage(storage);
        mJoin = storage ? smart_ptr<I_TableStorage_Join>(static_cast<I_TableStorage_Join*>(
                              storage->QueryInterface(I_TableStorage_Join::kIID)))
                        : nullptr;
        if (auto* record = dynamic_cast<Record_Join*>(mRecord.get())) record->put_JoinStorage(mJoin);
        mSortedPos = 0;
    } else if (structure == 3 || structure == 4) {
        // The selection storages of these structures are made as such.
        mSelection = static_cast<TableStorage_Indirect*>(mStorage.get());
    } else {
        mSelection = dynamic_cast<TableStorage_Indirect*>(mStorage.get());
    }
    // This hold is given back once: by the destructor, DropOriginalTable, OnDatabaseDestroy or
    // RestIfOnlyKept, whichever comes first.
    if (mOriginal) HoldOriginal(true);
    mLocker.put_Table(mOriginal.get());
    if (mRecord) mRecord->FileNamesWhenAsked();
}

// The tables joined into the original, when it is a join.
std::vector<I_TableEx*> Table_Indirect::JoinedTables_() const {
    // Stays empty when the original is not a join. Slots are numbered from 1, and one whose table
    // is no longer there is passed over.
    std::vector<I_TableEx*> tables;
    smart_ptr<I_TableStorage> storage = mOriginal ? mOriginal->get_Storage() : nullptr;
    auto* join = storage ? static_cast<I_TableStorage_Join*>(storage->QueryInterface(I_TableStorage_Join::kIID))
                         : nullptr;
    for (std::uint32_t c = 1, n = join ? join->get_OriginalTablesCount() : 0; c <= n; ++c)
        if (TableOrAlias* joined = join->get_OriginalTable(c); joined && joined->get_Table())
            tables.push_back(joined->get_Table());
    return tables;
}

// Takes or gives back the mark of use and the holder entry on the original and, for a join, on
// every table joined into it. Calls must come in pairs, and mResting records that the hold is
// given back for now. mOriginal must be set, as it is used without a test.
void Table_Indirect::HoldOriginal(bool use) {
    auto hold = [&](I_TableEx* table, Table* held) {
        table->put_InUse(use);
        if (held) held->put_Holder(*this, use);
    };
    // What the original is gets worked out on the first call and kept, so that resting and waking
    // do not repeat the casts. DropOriginalTable resets it together with the original.
    if (!mOriginalKind.known) {
        smart_ptr<I_TableStorage> storage = mOriginal->get_Storage();
        mOriginalKind.joins = storage && storage->QueryInterface(I_TableStorage_Join::kIID);
        mOriginalKind.table = dynamic_cast<Table*>(mOriginal.get());
        mOriginalKind.known = true;
    }
    hold(mOriginal.get(), mOriginalKind.table);
    // The tables of a join are asked each time: one may have gone while
    // the result rested.
    if (mOriginalKind.joins)
        for (I_TableEx* joined : JoinedTables_()) hold(joined, dynamic_cast<Table*>(joined));
}

// Looks one level down only: the original itself and, when that is a join, the tables joined into
// it.
bool Table_Indirect::ReadsTable(I_TableEx const& table) const {
    if (mOriginal.get() == &table) return true;
    std::vector<I_TableEx*> const joined = JoinedTables_();
    return std::find(joined.begin(), joined.end(), &table) != joined.end();
}

// Columns are matched by their storage object, because a clone shares the storage of the field it
// was made from. The search has two steps: a plain column of this result that shares the storage
// settles it at once; otherwise the calculated columns are asked whether they depend on the field
// or on one of the original's columns standing for it.
bool Table_Indirect::ReadsField(I_FieldEx const& field) const {
    smart_ptr<I_FldStorage> const files = field.get_Storage();
    // The field and every column standing for it here and in the original
    // (a join's columns are clones of its tables' fields).
    std::vector<I_FieldEx const*> standing{&field};
    auto gather = [&](I_TableEx const& table) {
        for (std::uint16_t i = 1, n = table.get_FieldCount(); i <= n; ++i)
            if (I_FieldEx* f = table.get_FieldEx(i); f && f != &field && files && f->get_Storage() == files)
                standing.push_back(f);
    };
    if (mOriginal) gather(*mOriginal);
    // Marks where the original's columns end in the list. If the list grows past this point, the
    // match came from this result's own columns.
    std::size_t const inOriginal = standing.size();
    gather(*this);
    if (standing.size() > inOriginal) return true;
    for (auto const& m : mMethods) {
        smart_ptr<I_Method> method = m ? m->get_Method() : nullptr;
        if (method && std::any_of(standing.begin(), standing.end(),
                                  [&](I_FieldEx const* f) { return method->DependOn(f); }))
            return true;
    }
    return false;
}

// The hold is given back only if it is still there: a resting result gave it back earlier, and
// OnDatabaseDestroy clears mDatabase after doing so, which makes the test below fail.
Table_Indirect::~Table_Indirect() {
    mValueRuns.clear();
    mFieldsBesideRuns.clear();
    mUncopiedBesideRuns.clear();
    mCellRuns.clear();
    if (mDatabase && mOriginal && !mResting) HoldOriginal(false);
    if (mRecord) {
        // The columns the result made itself own their temporary indexes.
        // The result may have gone with its database: no gone check here.
        for (std::uint16_t i = 1, n = get_FieldCount_Internal(); i <= n; ++i) {
            I_FieldEx* f = get_FieldEx_Internal(i);
            smart_ptr<I_FldStorage> s = f && f->get_Brother() == f ? f->get_Storage() : nullptr;
            if (!s || !f->get_Indexed()) continue;
            try {
                s->DropTmpIndexed();
            } catch (...) {
                // A destructor lets nothing out; the memory file goes anyway.
            }
        }
    }
    mCopyPairs.clear();
}

// ---- identity ---------------------------------------------------------------------------

String Table_Indirect::get_Name() const { return mOriginal ? mOriginal->get_Name() : String(); }

bool Table_Indirect::get_IsTemporary() const { return mOriginal && mOriginal->get_IsTemporary(); }

RecID Table_Indirect::get_PhysicalRecordCount() const {
    return mOriginal ? mOriginal->get_PhysicalRecordCount() : 0;
}

bool Table_Indirect::get_IsOverSingleTable() const {
    smart_ptr<I_TableStorage> s = mOriginal ? mOriginal->get_Storage() : nullptr;
    return s && s->get_TableKind() == kTableKind_Default;
}

// Acts only on a temporary original in an open database. The hold is given back while mOriginal is
// still set, since HoldOriginal uses it. Afterwards the cached kind, the two encryption pointers
// and the locker's table are cleared too, as each was taken from the original and would dangle.
void Table_Indirect::DropOriginalTable() {
    if (!mDatabase || !mDatabase->get_IsOpen() || !mOriginal || !mOriginal->get_IsTemporary()) return;
    if (!mResting) HoldOriginal(false);
    mResting = false;
    if (auto* db = static_cast<I_Database*>(mDatabase->QueryInterface(I_Database::kIID))) db->DropTable(mOriginal);
    mOriginal = nullptr;
    mOriginalKind = OriginalKind{};
    mOriginalEncryption = nullptr;
    mOriginalKey = nullptr;
    mLocker.put_Table(nullptr);
}

// Lets go of what refers to the database's tables: the gathered runs, the walk, the search and the
// order. The hold goes before mDatabase is cleared, and the cleared mDatabase then keeps the
// destructor from giving it back a second time.
void Table_Indirect::OnDatabaseDestroy(GoneMark const& why) {
    mValueRuns.clear();
    mFieldsBesideRuns.clear();
    mUncopiedBesideRuns.clear();
    mCellRuns.clear();
    mWalkHeld.reset();
    ForgetWalkExisting();
    mWhere = nullptr;
    mQuery = nullptr;
    mOrderBy = nullptr;
    if (mOriginal && mDatabase && !mResting) HoldOriginal(false);
    mResting = false;
    mDatabase = nullptr;
    Table::OnDatabaseDestroy(why);
}

// ---- kept by a statement ----------------------------------------------------------------

std::uint32_t Table_Indirect::get_Holders() const {
    // The count a new reference makes, less that reference.
    std::uint32_t const n = AddRef() - 1;
    Release();
    return n;
}

// Only marks the result as one its statement may reuse. RestIfOnlyKept and TakeBackKept do nothing
// for a result without the mark.
void Table_Indirect::put_KeptByStatement(bool kept) {
    StDatabaseSerial serial(mSerial);
    mKept = kept;
}

// Puts a kept result to rest between two runs of its statement: the gathered runs and the walk are
// dropped and the hold on the original is given back, while the columns, the query and the
// reference to the original stay for TakeBackKept.
void Table_Indirect::RestIfOnlyKept() {
    StDatabaseSerial serial(mSerial);
    // The cursor's reference and the statement's: nobody else reads it.
    if (!mKept || mResting || !mOriginal || !mDatabase || get_Holders() != 2) return;
    mValueRuns.clear();
    mFieldsBesideRuns.clear();
    mUncopiedBesideRuns.clear();
    mCellRuns.clear();
    mWalkHeld.reset();
    ForgetWalkExisting();
    HoldOriginal(false);
    mResting = true;
}

// Decides whether a kept result can serve the statement again, and wakes it if so. Every test
// comes before the hold is taken again, so a refusal leaves a resting result resting.
bool Table_Indirect::TakeBackKept(I_TableEx const& original, std::vector<String> const& names) {
    StDatabaseSerial serial(mSerial);
    // The statement's reference alone: no cursor reads it any more.
    if (!mKept || mGone.get_IsGone() || !mDatabase || !mDatabase->get_IsOpen() || mOriginal.get() != &original ||
        get_Holders() != 1)
        return false;
    // Under the serialisation taken above: the columns without taking it
    // again for each.
    std::uint16_t const count = get_FieldCount_Internal();
    // Joins, DISTINCT and ordered results are refused. The count is compared here, before the loop
    // reads names[i - 1] for each column: column 1 is matched with names[0], and so on.
    if (mIsJoin || !mSelection || mDistinct || mOrderBy || mSortedRows || count != names.size()) return false;
    for (std::uint16_t i = 1; i <= count; ++i) {
        I_FieldEx* f = get_FieldEx_Internal(i);
        if (!f || !f->get_NameIs(names[i - 1u]) || (f->get_Brother() == f && f->get_Indexed())) return false;
    }
    if (mResting) {
        HoldOriginal(true);
        mResting = false;
    }
    return true;
}

// ---- columns ----------------------------------------------------------------------------

I_FieldEx* Table_Indirect::CloneAndAppendField(I_FieldEx* field, String const& alias) {
    // Calculated columns are kept in mMethods by a counted reference, the others in mCopiedColumns
    // by a bare pointer. Whatever removes a column must therefore take it out of these lists too,
    // as DropField and Remove_N_Last_Fields do.
    if (!field) return nullptr;
    smart_ptr<I_FieldEx> clone = CloneField(field, this);
    if (!alias.isEmpty()) clone->put_Name(alias);
    if (IsCustomerMethod(clone.get()))
        mMethods.push_back(clone);
    else
        mCopiedColumns.push_back(clone.get());
    smart_ptr<I_FldStorage> s = clone->get_Storage();
    if (s && (s->get_Flags() & kFieldRecIDClone)) mRecIDColumns.push_back(clone.get());
    // The pairs were worked out for the former set of columns; every method that adds or removes
    // one clears them.
    mCopyPairs.clear();
    return clone.get();
}

void Table_Indirect::AppendAllOriginalFields() {
    if (!mOriginal) return;
    std::uint16_t count = mOriginal->get_FieldCount();
    for (std::uint16_t i = 1; i <= count; ++i) CloneAndAppendField(mOriginal->get_FieldEx(i), String());
}

// Over a join the field of a base table is not itself a column of the original, so the original's
// clones of it are looked up. With joinColumn 0 every clone is appended: a table joined to itself
// gives two columns for one field, while a joinColumn picks only the clones with that index.
void Table_Indirect::AppendField(I_FieldEx* field, String const& alias, std::uint32_t joinColumn) {
    if (!field || !mOriginal) return;
    if (!mIsJoin) {
        CloneAndAppendField(field, alias);
        return;
    }
    std::uint16_t count = mOriginal->get_FieldCount();
    for (std::uint16_t i = 1; i <= count; ++i) {
        I_FieldEx* f = mOriginal->get_FieldEx(i);
        if (!f || !AreBrothers(f, field)) continue;
        if (joinColumn != 0 && f->get_JoinColumnIndex() != joinColumn) continue;
        CloneAndAppendField(f, alias);
    }
}

// Makes a column calculated from an expression. The node tells the type, flags and length; the
// type is then adjusted to one a column can have, and the tree itself travels to the field factory
// as a property. Null is returned when the node has no type that makes a column.
I_FieldEx* Table_Indirect::AppendField(smart_ptr<I_ENode> node, String const& alias) {
    if (!node) return nullptr;
    std::uint16_t flags = 0;
    std::uint32_t maxLength = 0;
    std::uint32_t type = node->DefineFieldParameters(flags, maxLength);
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    // An enumeration (a subquery's answer) is a column of its enumeration.
    bool const enumerated = type == kTypeEnum8 || type == kTypeEnum16;
    if ((type == 0 && node->get_ResultType() == I_ENode::kEnum) || (enumerated && node->get_CustomType())) {
        type = EnumerationColumn(*node, *props);
        flags = 1;
    }
    if (type == 0) return nullptr;
    // Only a column over a join reads its records by a join row.
    long long joinColumn = mIsJoin ? static_cast<long long>(node->get_JoinColumnIndex()) : 0;
    props->Add(new Prop_Simple(String("JOIN_COLUMN_INDEX"), joinColumn));
    props->Add(new Prop_Simple(String("METHOD_TREE"), smart_ptr<I_Unknown>(static_cast<I_Unknown*>(node.get()))));
    // Record ids and object pointers become unsigned 32-bit columns and an OID a signed 64-bit
    // one. The type is replaced before the factory is called, so the field is made with the
    // replacement.
    switch (type) {
        case kTypeString:
        case kTypeVarChar:
        case kTypeVarBinary: props->Add(new Prop_MaxLen(maxLength)); break;
        case kTypeRecID:
        case kTypeObjectPtr: type = kTypeULong; break;
        case kTypeOID: type = kTypeLLong; break;
        case kTypeArray:
            props->Add(new Prop_ArrayItemType(node->get_ArrayResultValueType()));
            props->Add(new Prop_ArrayItemCount(node->get_ArrayItemsCount()));
            break;
        default: break;
    }
    smart_ptr<I_FieldEx> field =
        CreateFieldInstance(this, alias, type, flags, smart_ptr<I_PropertyContainer>(props.get()));
    if (!field) return nullptr;
    if ((type == kTypeString || type == kTypeVarChar) && node->is_const())
        if (auto* local = static_cast<I_Localizable*>(field->QueryInterface(IID_I_Localizable)))
            local->put_Parent(nullptr, true);
    if (IsCustomerMethod(field.get())) {
        mMethods.push_back(field);
        mOwnTrees.emplace_back(field.get(), node);
    }
    mCopyPairs.clear();
    return field.get();
}

// Nodes that are not a single field are passed over, so fewer columns than nodes may be added.
void Table_Indirect::AppendFields(std::vector<smart_ptr<I_ENode>> const& nodes) {
    for (auto const& node : nodes)
        if (I_FieldEx* f = node ? node->GetSingleField() : nullptr)
            AppendField(f, f->get_Name(), node->get_JoinColumnIndex());
}

// Removes from the end, looking up the last column anew each time, and stops early when fewer than
// `count` are left.
void Table_Indirect::Remove_N_Last_Fields(std::uint16_t count) {
    for (std::uint16_t k = 0; k < count && mRecord && mRecord->get_FieldCount() > 0; ++k) {
        I_FieldEx* f = mRecord->get_FieldEx(mRecord->get_FieldCount());
        if (!f) break;
        // Keeps the field alive to the end of the turn, as erasing it from mMethods or from the
        // record may drop the last other reference.
        smart_ptr<I_FieldEx> keep(f);
        std::erase(mRecIDColumns, f);
        std::erase(mCopiedColumns, f);
        std::erase_if(mMethods, [f](smart_ptr<I_FieldEx> const& m) { return m.get() == f; });
        mValueRuns.clear();
        mFieldsBesideRuns.clear();
        mUncopiedBesideRuns.clear();
        mRecord->RemoveField(mRecord->get_FieldCount());
    }
    mCopyPairs.clear();
}

// The field is created in the original, and the result gets a clone of it. The caller receives the
// clone, not the original's field.
smart_ptr<I_FieldEx> Table_Indirect::CreateField(String const& name, std::uint32_t type, std::uint16_t flags,
                                                 smart_ptr<I_PropertyContainer> props) {
    if (!mOriginal) return nullptr;
    smart_ptr<I_FieldEx> made = mOriginal->CreateField(name, type, flags, std::move(props));
    return smart_ptr<I_FieldEx>(CloneAndAppendField(made.get(), String()));
}

void Table_Indirect::DropField(I_FieldEx* field) {
    if (!field || !mRecord || mRecord->FindField(field) == 0) return;
    smart_ptr<I_FieldEx> keep(field);
    // The field that owns the shared storage goes, whatever the column is
    // called here: a name could name another field of the original, or none.
    I_FieldEx* original = OriginalColumn(field);
    // A column that is its own original, such as a calculated one, skips this part: there is
    // nothing to drop in the original, only the result's column below.
    if (mOriginal && original && original != field) {
        // The result's own column goes with the field: the result does not
        // hold its own drop back.
        auto* held = dynamic_cast<Table*>(mOriginal.get());
        // Remembers whether a holder entry was really taken away, so that only then is it put
        // back, after a failed drop as well as after a good one. If the drop throws, the result
        // still has its column and its lists, since they are changed only afterwards.
        bool const stepped = held && held->put_Holder(*this, false);
        try {
            mOriginal->DropField(original);
        } catch (...) {
            if (stepped) held->put_Holder(*this, true);
            throw;
        }
        if (stepped) held->put_Holder(*this, true);
    }
    std::erase(mRecIDColumns, field);
    std::erase(mCopiedColumns, field);
    std::erase_if(mMethods, [field](smart_ptr<I_FieldEx> const& m) { return m.get() == field; });
    mValueRuns.clear();
    mFieldsBesideRuns.clear();
    mUncopiedBesideRuns.clear();
    mRecord->RemoveField(field);
    mCopyPairs.clear();
}

// When the original is itself a result, the match is the column there that is a brother with the
// same join index; the index tells apart two clones of one field in a self-join. Without such a
// match the answer is the brother, which for a column the result made itself is the column.
I_FieldEx* Table_Indirect::OriginalColumn(I_FieldEx* column) const {
    if (!column) return nullptr;
    if (mOriginal && mOriginal->get_IsIndirectTable()) {
        std::uint16_t count = mOriginal->get_FieldCount();
        for (std::uint16_t i = 1; i <= count; ++i) {
            I_FieldEx* f = mOriginal->get_FieldEx(i);
            if (f && AreBrothers(f, column) && f->get_JoinColumnIndex() == column->get_JoinColumnIndex()) return f;
        }
    }
    return column->get_Brother();
}

// ---- WHERE ------------------------------------------------------------------------------

void Table_Indirect::put_Where(smart_ptr<I_ENode> where, Node_Explain* explain) {
    mWhere = std::move(where);
    RefreshWithExplain(false, explain);
}

void Table_Indirect::put_NoneRecords(Node_Explain* explain) {
    mWhere = nullptr;
    RefreshWithExplain(true, explain);
}

// Fills the selection from the WHERE. Without one it is none, all of the original's records or,
// over another result, that result's rows in their order. With one, the query finds a bit set,
// which is stored as it is over a plain table but used as a filter over a result, whose order must
// survive.
void Table_Indirect::RefreshWithExplain(bool none, Node_Explain* explain) {
    StDatabaseSerial serial(mSerial);
    if (mIsJoin || !mSelection || !mOriginal) return;
    if (!mWhere) {
        if (none)
            mSelection->SetSelection(mOriginal->SelectNoneRecords());
        else if (!mOriginal->get_IsIndirectTable())
            mSelection->SetSelection(mOriginal->SelectAllRecords());
        else
            SetOrderedSelection(nullptr);
        return;
    }
    // The query is kept from one refresh to the next. A new one goes straight to Execute; one that
    // cannot be renewed for the changed WHERE is given it by Assign and executed; only a renewed
    // one is tried as a search for a single record, and not when an explanation is wanted, as
    // FindSingle takes no explain node.
    if (!mQuery) {
        mQuery = MakeQuery(mOriginal, mWhere);
    } else if (!mQuery->RenewFor(mWhere)) {
        mQuery->Assign(mWhere);
    } else if (RecID record = 0; !explain && !mOriginal->get_IsIndirectTable() && mQuery->FindSingle(record)) {
        SelectSingle(record);
        return;
    }
    smart_ptr<BitSet> found = mQuery->Execute(explain);
    if (!mOriginal->get_IsIndirectTable())
        mSelection->SetSelection(found ? found : mOriginal->SelectNoneRecords());
    else
        SetOrderedSelection(found ? found : smart_ptr<BitSet>(new BitSet(0)));
}

// The short way for running a point search again. False means that the selection was not touched
// and the caller has to refresh in full; true with no match found selects no records.
bool Table_Indirect::RefreshPointSearch() {
    StDatabaseSerial serial(mSerial);
    if (mIsJoin || !mSelection || !mOriginal || !mWhere || !mQuery || mOriginal->get_IsIndirectTable() ||
        !mQuery->IsPointSearch())
        return false;
    RecID record = 0;
    if (!mQuery->RenewFor(mWhere) || !mQuery->FindSingle(record)) return false;
    SelectSingle(record);
    return true;
}

void Table_Indirect::SelectSingle(RecID record) {
    // A point search of a unique key: its one record (or none) is the
    // selection, with no set of the table's size made for it; a selection
    // kept as a list takes the list of that record as it stands. Its cells
    // are fetched meanwhile: the cursor made next reads them first.
    if (record)
        for (std::uint16_t i = 1, n = get_FieldCount_Internal(); i <= n; ++i)
            if (I_FieldEx* f = get_FieldEx_Internal(i)) f->PrefetchCell(record);
    if (auto* list = ExactCast<TableStorage_ArraySet>(mSelection.get())) {
        list->SetSelection(smart_ptr<ArraySet>(record ? new ArraySet(&record, 1) : new ArraySet));
        return;
    }
    smart_ptr<BitSet> one = record ? BitSet::MakeSparse(record) : nullptr;
    if (one) one->Include(record);
    mSelection->SetSelection(one ? one : mOriginal->SelectNoneRecords());
}

// Null bits mean every row, while an empty set means none, so the two must not be exchanged. The
// rows are walked in the original's order and the bits only filter them: an order of 7, 2, 9 with
// bits 2 and 9 gives 2, 9, and with bits 7 and 9 gives 7, 9.
void Table_Indirect::SetOrderedSelection(smart_ptr<BitSet> bits) {
    if (!mSelection) return;
    auto* original = dynamic_cast<Table_Indirect*>(mOriginal.get());
    smart_ptr<ArraySet> ordered = original ? original->ToArraySet() : nullptr;
    smart_ptr<ArraySet> result;
    if (!ordered)
        result = new ArraySet;
    else if (!bits)
        result = new ArraySet(*ordered);
    else {
        result = new ArraySet(ordered->get_Count());
        for (RecID id : *ordered)
            if (bits->Contains(id)) result->Append(id);
    }
    mSelection->SetSelection(result);
}

// The caller gets a list of its own, so changing it leaves the selection as it was.
smart_ptr<ArraySet> Table_Indirect::ToArraySet() const {
    smart_ptr<ArraySet> ordered = mSelection ? mSelection->GetSelectionAsArraySet() : nullptr;
    if (ordered) return smart_ptr<ArraySet>(new ArraySet(*ordered));
    if (!mSelection) return nullptr;
    // A bit-set selection is ordered by record id.
    smart_ptr<BitSet> bits = mSelection->SelectAllRecords();
    return bits ? smart_ptr<ArraySet>(new ArraySet(*bits)) : nullptr;
}

smart_ptr<ArraySet> Table_Indirect::JoinRowsAsArraySet() const {
    if (!mIsJoin || !mJoin) return nullptr;
    if (IsSortedJoin()) return smart_ptr<ArraySet>(new ArraySet(*mSortedRows));
    // The join's rows are 1 to its count: a selection over them keeps them so.
    RecID const count = mJoin->get_RecordCount();
    smart_ptr<ArraySet> rows(new ArraySet(count));
    for (RecID row = 1; row <= count; ++row)
        if (mJoin->get_RecordExists(row)) rows->Append(row);
    return rows;
}

// ---- DISTINCT and ORDER BY -----------------------------------------------------------------

void Table_Indirect::AddOrderByFields(SortOrder& order) {
    if (!mOrderBy) return;
    // A key that names its field is taken as it is; otherwise its number is a 1-based column of
    // this result, and 0 or a number without a column throws.
    for (std::uint32_t i = 1; i <= mOrderBy->get_Count(); ++i) {
        SortItem const* item = mOrderBy->get_ItemAt(i);
        std::uint16_t column = item->mFieldNumber;
        I_FieldEx* f = item->mField;
        if (!f) {
            f = column ? get_FieldEx(column) : nullptr;
            if (!f) throw xFieldError(0x8050b, String() << static_cast<unsigned int>(column));
        }
        order.AddKey(f, item->mOrder, static_cast<std::uint16_t>(f->get_JoinColumnIndex()), item->mNullsOpposite);
    }
}

// Appends the columns whose indexed state matches and that are not yet keys. Columns already in
// the order keep their place and direction.
void Table_Indirect::AddFieldsToOrderBy(SortOrder& order, bool indexed) {
    std::uint16_t count = get_FieldCount();
    for (std::uint16_t i = 1; i <= count; ++i) {
        I_FieldEx* f = get_FieldEx(i);
        if (!f || f->get_Indexed() != indexed) continue;
        bool present = false;
        for (std::uint32_t k = 1; k <= order.get_Count() && !present; ++k) present = order.get_ItemAt(k)->mField == f;
        if (!present) order.AddKey(f, kOrderAscending, static_cast<std::uint16_t>(f->get_JoinColumnIndex()));
    }
}

// One sort serves both clauses: the ORDER BY keys lead, and the remaining columns follow so that
// equal rows end up side by side. With columns a, b, c, of which c is indexed, and ORDER BY b, the
// keys are b, c, a. `ordered` tells the caller that the ORDER BY is met by this sort.
smart_ptr<SortOrder> Table_Indirect::MakeSortOrderForDistinct(bool& ordered) {
    smart_ptr<SortOrder> order(new SortOrder);
    ordered = mOrderBy && mOrderBy->get_Count() != 0;
    AddOrderByFields(*order);
    if (order->get_Count() < get_FieldCount()) AddFieldsToOrderBy(*order, true);
    if (order->get_Count() < get_FieldCount()) AddFieldsToOrderBy(*order, false);
    return order;
}

void Table_Indirect::put_Distinct(bool distinct) {
    mDistinct = distinct;
    if (distinct) RefreshDistinct();
}

// Sorts the rows by all columns, has the sorter mark the groups of equal rows and keeps one row of
// each. If the sorter gives no rows or no map, the selection stays as it was.
void Table_Indirect::RefreshDistinct() {
    StDatabaseSerial serial(mSerial);
    if (!mDistinct || !mOriginal) return;
    bool ordered = false;
    smart_ptr<SortOrder> order = MakeSortOrderForDistinct(ordered);
    smart_ptr<I_TableSorter> sorter =
        mIsJoin ? CreateSorter_OnJoin(mOriginal, order, false)
                : CreateSorter_OnTable(smart_ptr<I_TableEx>(this), smart_ptr<Set>(SelectAllRecords().get()), order,
                                       false);
    sorter->Sort();
    smart_ptr<ArraySet> sorted = sorter->MakeResult();
    smart_ptr<BitSet> groups = sorter->MakeGroupMap();
    if (!sorted || !groups) return;
    if (ordered) mSortedByOrderBy = true;
    smart_ptr<ArraySet> distinct = RemoveItemsExcept(*sorted, *groups, 1);
    if (mIsJoin) {
        // The join storage keeps the rows in the sorted order.
        mSortedRows = nullptr;
        mSortedPos = 0;
        if (mJoin) mJoin->ReduceSelection(distinct);
        ReinstallJoinStorage();
    } else {
        mSelection->SetSelection(distinct);
    }
}

// Numbers count the columns of this result, and the original may have others at the same places.
// They are therefore turned into fields here, before SortTop passes the order on. The caller's
// order is changed by this, and a join index already set is left alone.
void Table_Indirect::ResolveOrderColumns(SortOrder& order) const {
    for (std::uint32_t i = 1; i <= order.get_Count(); ++i) {
        SortItem* item = order.get_ItemAt(i);
        if (item->mField) continue;
        I_FieldEx* f = item->mFieldNumber ? get_FieldEx(item->mFieldNumber) : nullptr;
        if (!f) throw xFieldError(0x8050b, String() << static_cast<unsigned int>(item->mFieldNumber));
        item->mField = item->mField2 = f;
        if (item->mJoinColumn == 0) item->mJoinColumn = static_cast<std::uint16_t>(f->get_JoinColumnIndex());
    }
}

smart_ptr<ArraySet> Table_Indirect::Sort(smart_ptr<Set> set, smart_ptr<SortOrder> order) {
    return SortTop(std::move(set), std::move(order), kSortAll);
}

// The original does the sorting, over this result's rows, and `keep` is passed on to it. An empty
// order means all columns ascending. The outcome is stored as well as returned: for a join in
// mSortedRows, beside the storage, and otherwise as the selection. Null leaves both untouched.
smart_ptr<ArraySet> Table_Indirect::SortTop(smart_ptr<Set> set, smart_ptr<SortOrder> order, std::uint64_t keep) {
    StDatabaseSerial serial(mSerial);
    if (!mOriginal) return nullptr;
    if (!set) set = smart_ptr<Set>(SelectAllRecords().get());
    if (!order) order = new SortOrder;
    if (order->get_Count() == 0)
        for (std::uint16_t i = 1; i <= get_FieldCount(); ++i)
            if (I_FieldEx* f = get_FieldEx(i)) order->AddKey(f, kOrderAscending, static_cast<std::uint16_t>(f->get_JoinColumnIndex()));
    ResolveOrderColumns(*order);
    smart_ptr<ArraySet> sorted = mOriginal->SortTop(set, order, keep);
    if (!sorted) return nullptr;
    if (mIsJoin) {
        mSortedRows = sorted;
        mSortedPos = 0;
    } else {
        mSelection->SetSelection(sorted);
    }
    return sorted;
}

// ---- LIMIT and OFFSET -----------------------------------------------------------------------

smart_ptr<ArraySet> Table_Indirect::ReduceSelection_ArraySet(ArraySet const& items, std::uint64_t first,
                                                             std::uint64_t last) {
    // Positions are 1-based and both ends are included, with a first of 0 standing for no rows. Of
    // four items, 2 to 9 is clipped to 2 to 4 and gives three; a first beyond the end gives none.
    smart_ptr<ArraySet> kept(new ArraySet);
    if (first == 0) return kept;
    if (last > items.get_Count()) last = items.get_Count();
    for (std::uint64_t p = first; p <= last; ++p) kept->Append(items.get_ItemAt(static_cast<RecID>(p)));
    return kept;
}

void Table_Indirect::ReinstallJoinStorage() {
    if (auto* join = dynamic_cast<Table*>(mOriginal.get())) join->put_Storage(mStorage);
}

// Cuts the rows down to the range of LIMIT and OFFSET. It works on the selection as it stands, so
// filtering, DISTINCT and sorting must be done before it.
void Table_Indirect::ReduceSelection(std::uint32_t limit, std::uint32_t offset) {
    StDatabaseSerial serial(mSerial);
    RecordRange range = GetRecordRange(get_RecordCount(), limit, offset);
    if (!range.restricted) return;
    RecID first = static_cast<RecID>(range.first), last = static_cast<RecID>(range.last);
    if (!mIsJoin) {
        if (mSelection) mSelection->ReduceSelection(first, last);
    } else if (mJoin) {
        // For a sorted join the range counts places in the sorted list, not the join's own row
        // numbers. Once the storage holds the cut list it carries the order itself, and keeping
        // mSortedRows would apply the former row numbers to the renumbered rows.
        if (mSortedRows) {
            mJoin->ReduceSelection(ReduceSelection_ArraySet(*mSortedRows, first, last));
            mSortedRows = nullptr;
            mSortedPos = 0;
        } else {
            mJoin->ReduceSelection(first, last);
        }
        ReinstallJoinStorage();
    }
    // On the first record without reading it: its fields are read when the
    // rows are walked, and reading a calculated one here would evaluate it
    // once more (a sequence's next value drawn for nothing).
    FieldArray const none;
    FirstRecord_ex(&none);
}

}  // namespace orx
