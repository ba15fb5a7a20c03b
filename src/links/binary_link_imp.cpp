// Binary_Link_Imp: construction, files, pairs, the deletion rules and the
// schema item. The key-value stores are in binary_link_key_values.cpp, the
// checks in binary_link_checks.cpp.
#include "links/binary_link_imp.h"

#include <unordered_set>

#include "database/i_database_ex.h"
#include "database/i_schema.h"
#include "indexes/index_factory.h"
#include "indexes/iterators/index_iterator_ulong.h"
#include "kernel/errors/exceptions.h"
#include "kernel/errors/internal_error.h"
#include "links/cascade_deletion.h"
#include "links/i_link2_with_order.h"
#include "links/link_conversion.h"
#include "tables/changes/deletion_plan.h"
#include "storage/i_database_storage.h"
#include "storage/tables/i_table_storage.h"
#include "storage/files/logical_file.h"
#include "storage/volume/i_volume.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/file_ram.h"

namespace orx {

namespace {

String Text(RecID id) { return String() << static_cast<unsigned int>(id); }

// Runs while the arguments for Link2Ex_Imp are evaluated, so a refused rule throws before that
// base is constructed. Cascade is refused when both sides are Many.
EOnDeletion CheckedRule(EOnDeletion rule, std::uint16_t leftType, std::uint16_t rightType, String const& name) {
    if (!IsItOnDelete(rule)) throw xLinkError(0x81522, name);
    if (rule == kOnDelete_Cascade && leftType == kLinkSide_Many && rightType == kLinkSide_Many)
        throw xLinkError(0x81522, name);
    return rule;
}

// A null set stands for no records, so callers can pass a search result on without testing it.
template <class F>
void ForEachIn(smart_ptr<BitSet> const& set, F&& f) {
    if (set) set->ForEach(f);
}

}  // namespace

// Gives 0 for one to one, 2 for many to many and 1 for both mixed cases. As (1, 0) and (0, 1) both
// give 1, code that needs the direction has to look at the side types themselves.
std::uint32_t DetectRelationType(std::uint16_t leftType, std::uint16_t rightType) {
    if (leftType > 1 || rightType > 1) ORX_THROW_INTERNAL("DetectRelationType", "DetectRelationType");
    if (leftType == 1 && rightType == 1) return 0;
    if (leftType == 0 && rightType == 0) return 2;
    return 1;
}

// Packs the link id into the low 32 bits, the constant 4 from bit 32 and the part from bit 48:
// link 7, part 2 gives 0x0002000400000007. The id goes through uint32 first, because a negative
// one would otherwise sign-extend over the upper fields.
std::uint64_t BinaryLinkFileName(std::int32_t linkID, std::uint16_t part) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(linkID)) | std::uint64_t{4} << 32 |
           static_cast<std::uint64_t>(part) << 48;
}

// Only records the settings, with the left table as first owner. The stores are made later by
// PrepareLink, which Create and Open call, so a new link has no files yet.
Binary_Link_Imp::Binary_Link_Imp(I_DatabaseEx* database, std::int32_t id, String const& name, I_TableEx* left,
                                 I_TableEx* right, std::uint16_t leftType, std::uint16_t rightType,
                                 EOnDeletion onDelete, EStorageType storageType, bool temporary,
                                 ELinkStorageKind storageKind, bool ordered)
    : Link2Ex_Imp(database, id, name, CheckedRule(onDelete, leftType, rightType, name), kOnUpdate_SetNull, true,
                  temporary),
      mLeft(left),
      mRight(right),
      mOwner(left),
      mLeftType(leftType),
      mRightType(rightType),
      mStorageType(storageType),
      mStorageKind(storageKind),
      mOrdered(ordered) {
    // Called for its check alone: a side type above 1 throws here, and the result is dropped.
    DetectRelationType(leftType, rightType);
    // The link is static only when both tables are present and static; ReadLinkProperties makes
    // its stricter checks for such links.
    put_IsStatic(left && right && left->get_IsStatic() && right->get_IsStatic());
}

Binary_Link_Imp::~Binary_Link_Imp() = default;

// Each pointer is cast to the exact interface before it becomes void*, because base classes can
// lie at different addresses and the caller casts back to that same interface. No reference is
// added here.
void* Binary_Link_Imp::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<Binary_Link_Imp*>(this);
    switch (iid) {
        case I_Link::kIID: return static_cast<I_Link*>(self);
        case I_Link2::kIID: return static_cast<I_Link2*>(self);
        case I_SchemaStorable::kIID: return self->get_LinkStorable();
        default: return nullptr;
    }
}

// ---- identity ----------------------------------------------------------------------------

I_TableEx* Binary_Link_Imp::get_Table(std::uint32_t branch) const {
    if (branch == 1) return mLeft;
    if (branch == 2) return mRight;
    return nullptr;
}

// Null is accepted, clears the owner and is stored as id 0. Without an owner, deleting a linked
// record under Cascade or Restrict throws, since SideRuleTargets needs to know whose records rule.
void Binary_Link_Imp::put_Owner(I_TableEx* table) {
    mGone.Check();
    bool written = IsSchemaChangeWritten();
    // A read-only schema matters only if the change would be written to it, so temporary links
    // pass. Both refusals come before the assignment and leave the old owner in place.
    if (written && !mTemporary && get_Schema()->get_IsReadOnly()) throw xDBError(0x51503);
    if (table && table != mLeft && table != mRight) throw xLinkError(0x81506, table->get_Name(), mName);
    mOwner = table;
    if (written) WriteChange(kProp_LinkOwner, mOwner ? static_cast<long long>(mOwner->get_ID()) : 0);
}

// Repeats the constructor's refusal of a many-to-many cascade, so the rule cannot be brought in
// later. SideRuleTargets and AllRuleTargets throw on that combination.
void Binary_Link_Imp::put_OnDelete(EOnDeletion rule) {
    mGone.Check();
    if (rule == kOnDelete_Cascade && mLeftType == kLinkSide_Many && mRightType == kLinkSide_Many)
        throw xLinkError(0x81522, mName);
    Link_Imp::put_OnDelete(rule);
}

// The tables are told before the base class is handed the new name. A link of a table with itself
// tells that table once.
void Binary_Link_Imp::put_LinkName_(String const& name) {
    if (mLeft) mLeft->ChangeNameHashOf(this, name);
    if (mRight && mRight != mLeft) mRight->ChangeNameHashOf(this, name);
    Link_Imp::put_LinkName_(name);
}

// ---- files --------------------------------------------------------------------------------

smart_ptr<I_File> Binary_Link_Imp::MakeNewStorage(std::uint16_t part) const {
    I_DatabaseStorage* storage = mDatabase ? mDatabase->get_Storage() : nullptr;
    // The default storage type follows the database's storage: it means memory if that is RAM, and
    // a volume file otherwise. With no storage to ask, the default also takes the volume path and
    // fails there with 0x53000.
    bool inMemory = mStorageType == kStorage_RAM ||
                    (mStorageType == kStorage_Default && storage && storage->get_StorageType() == kStorage_RAM);
    smart_ptr<I_File> file;
    if (inMemory) {
        file = smart_ptr<I_File>(new File_RAM);
    } else {
        // System is tested before temporary, so a link that is both goes to the description slot.
        std::uint32_t slot = get_IsSystem() ? kSlotDescription : mTemporary ? kSlotTemporary : kSlotData;
        smart_ptr<I_Volume> volume = storage ? storage->get_Volume(slot, false) : nullptr;
        file = volume ? volume->MakeNewEmbeddedFile(BinaryLinkFileName(mID, part)) : nullptr;
        if (!file) throw xInsufficientError(0x53000);
    }
    // The pairs a reader of the database's rows (a join over the link) kept.
    CountChangesInTally(file.get(), storage);
    return file;
}

// The index id only goes into the name, as in binary_link_left_12. An embedded file is found by
// link id and part, which lets Convert_25_26 reach an old index by making a new object over the
// same part.
smart_ptr<I_Index> Binary_Link_Imp::MakeNewIndex(std::uint16_t part, std::uint32_t kind) const {
    smart_ptr<I_File> file = MakeNewStorage(part);
    std::uint32_t id = mDatabase ? mDatabase->GetNextIndexID(mTemporary) : 0;
    String name = String(part == kLinkPart_LeftIndex ? "binary_link_left_" : "binary_link_right_") << id;
    smart_ptr<I_Value const> key(new Value_ulong);
    smart_ptr<I_Index> index =
        CreateIndex(kind, nullptr, key, std::move(file), static_cast<int>(id), name, nullptr, nullptr);
    if (!index) throw xInsufficientError(0x53000);
    return index;
}

smart_ptr<I_LogicalFile> Binary_Link_Imp::MakeNewColumn(std::uint16_t part) const {
    smart_ptr<I_LogicalFile> column = CreateLogicalFile(MakeNewStorage(part), 1);
    if (!column) throw xInsufficientError(0x53000);
    return column;
}

// Makes the store objects for both sides without creating or opening them; Create and Open do that
// next. It can run again after ThrowOut, because the registration with the tables is guarded
// separately.
void Binary_Link_Imp::PrepareLink() {
    // The ordered side is the left index, or the right one where the left
    // side is a column.
    bool leftOrdered = mOrdered && !IsLeftColumn();
    // The two flags exclude each other, so at most one side keeps the caller's order.
    // LinkRecordsInOrder picks its side by the same test and must stay in step with this.
    bool rightOrdered = mOrdered && IsLeftColumn();
    if (IsLeftColumn())
        mLeftSide.SetColumn(MakeNewColumn(kLinkPart_LeftColumn));
    else
        mLeftSide.SetIndex(
            MakeNewIndex(kLinkPart_LeftIndex, leftOrdered ? kIndexKindWithOrder : kIndexKindNotUnique), leftOrdered);
    if (IsRightColumn())
        mRightSide.SetColumn(MakeNewColumn(kLinkPart_RightColumn));
    else
        mRightSide.SetIndex(
            MakeNewIndex(kLinkPart_RightIndex, rightOrdered ? kIndexKindWithOrder : kIndexKindNotUnique),
            rightOrdered);
    // ResetLink comes back through here with new stores; the tables already hold the link by then
    // and must not be given it twice.
    if (mRegisteredWithTables) return;
    mRegisteredWithTables = true;
    // Held while the tables take it, so that no table ends it first.
    mRefCount.Increment();
    try {
        if (mLeft) mLeft->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
        // A table linked to itself is both left and right, and takes the link once.
        if (mRight && mRight != mLeft) mRight->AddLink(smart_ptr<I_Link>(static_cast<I_Link*>(this)));
    } catch (...) {
        // The extra reference has to go on failure too, or the count would never fall to zero.
        mRefCount.Decrement();
        throw;
    }
    mRefCount.Decrement();
}

bool Binary_Link_Imp::get_Exists() const { return mLeftSide.get_Exists() && mRightSide.get_Exists(); }

bool Binary_Link_Imp::get_IsOpen() const { return mLeftSide.get_IsOpen() && mRightSide.get_IsOpen(); }

// Prepares the sides first if either has no store, which is how ResetLink gets new ones after
// ThrowOut has made both sides forget theirs.
void Binary_Link_Imp::Create() {
    mGone.Check();
    if (!mLeftSide.get_IsMade() || !mRightSide.get_IsMade()) PrepareLink();
    mLeftSide.Create();
    mRightSide.Create();
}

void Binary_Link_Imp::Open() {
    mGone.Check();
    if (!mLeftSide.get_IsMade() && !mRightSide.get_IsMade()) PrepareLink();
    mLeftSide.OpenOrCreate();
    mRightSide.OpenOrCreate();
}

// Key-value stores are opened apart from the pairs, so each is asked whether it is open before it
// is closed.
void Binary_Link_Imp::Close() {
    mLeftSide.Close();
    mRightSide.Close();
    for (auto const& store : mKeyValues)
        if (store->get_IsOpen()) store->Close();
}

void Binary_Link_Imp::Flush() {
    mLeftSide.Flush();
    mRightSide.Flush();
    for (auto const& store : mKeyValues)
        if (store->get_IsOpen()) store->Flush();
}

// Forgetting comes after throwing out, since the side needs its store to remove it. Key-value
// stores are left alone here; ResetLink clears their values beforehand.
void Binary_Link_Imp::ThrowOut() {
    mLeftSide.ThrowOut();
    mRightSide.ThrowOut();
    mLeftSide.Forget();
    mRightSide.Forget();
}

// Counts the pairs of both sides; the key-value stores are not included.
std::uint64_t Binary_Link_Imp::get_SizeOfLink() const { return mLeftSide.get_Size() + mRightSide.get_Size(); }

void Binary_Link_Imp::FlushLink(bool flushTables) {
    // Tables go first, so the records that a pair names are flushed before the pair itself.
    if (flushTables) {
        if (mLeft)
            if (smart_ptr<I_TableStorage> s = mLeft->get_Storage()) s->Flush();
        if (mRight)
            if (smart_ptr<I_TableStorage> s = mRight->get_Storage()) s->Flush();
    }
    Flush();
    Count(4);
}

// ---- pairs ----------------------------------------------------------------------------------

RecID Binary_Link_Imp::SizeOf(I_TableEx const* table) const { return table ? table->get_PhysicalRecordCount() : 0; }

// A link without a database is never read-only.
void Binary_Link_Imp::CheckReadOnly() const {
    if (mDatabase && mDatabase->get_IsReadOnly()) throw xDBError(0x51503);
}

void Binary_Link_Imp::Throw_LinkPowerViolation(RecID id) const { throw xLinkError(0x81519, mName, Text(id)); }

// A cell of 0 means the record has no partner yet. If the cell of record 3 holds 5, linking 3 to 8
// throws and names record 3.
void Binary_Link_Imp::ThrowIfPositionIsNotZero(RecID id, LinkSide const& column) const {
    if (column.ReadCell(id) != 0) Throw_LinkPowerViolation(id);
}

// Checks run in a fixed order: read-only, left record, right record, then the existing pair if
// asked. A null pair is read as ids 0 and 0. The outputs are set only when everything has passed,
// and LinkRecords leaves the last check out when its add will find a duplicate.
void Binary_Link_Imp::ExtractRecIDsAndCheck(RecID const* pair, RecID& left, RecID& right, bool checkLinked) const {
    CheckReadOnly();
    RecID l = pair ? pair[0] : 0, r = pair ? pair[1] : 0;
    if (!mLeft || !mLeft->get_RecordExists(l))
        throw xTableError(0x70504, Text(l), mLeft ? mLeft->get_Name() : String());
    if (!mRight || !mRight->get_RecordExists(r))
        throw xTableError(0x70504, Text(r), mRight ? mRight->get_Name() : String());
    if (checkLinked && get_IsLinked(pair)) throw xLinkError(0x81518, mName, Text(l), Text(r));
    left = l;
    right = r;
}

// Both sides hold the same pairs, so one of them is counted, never the sum. An index is preferred,
// and with two columns the left one is counted. A closed side gives 0, not an error.
std::uint32_t Binary_Link_Imp::get_Count() const {
    mGone.Check();
    if (mLeftSide.get_IsIndex()) return mLeftSide.get_IsOpen() ? mLeftSide.get_PairCount() : 0;
    if (mRightSide.get_IsIndex()) return mRightSide.get_IsOpen() ? mRightSide.get_PairCount() : 0;
    if (!mRight || !mLeftSide.get_IsOpen()) return 0;
    return mLeftSide.get_PairCount();
}

bool Binary_Link_Imp::get_IsLinked(RecID const* pair) const {
    mGone.Check();
    // Id 0 must be turned away before any cell is compared, because an empty column cell reads as
    // 0 and could pass for a partner.
    if (!pair || pair[0] == 0 || pair[1] == 0) return false;
    // A column answers with one read where a kind has one; both sides
    // mirror each other.
    if (mLeftSide.get_IsColumn() && mRightSide.get_IsColumn())
        return mLeftSide.Has(pair[0], pair[1]) && mRightSide.Has(pair[1], pair[0]);
    if (mLeftSide.get_IsColumn()) return mLeftSide.Has(pair[0], pair[1]);
    if (mRightSide.get_IsColumn()) return mRightSide.Has(pair[1], pair[0]);
    return mRightSide.Has(pair[1], pair[0]);
}

// Adds the pair to both sides or to neither. Checks come first, then the two adds with an undo
// between them; the note and the count follow only when both sides hold the pair.
void Binary_Link_Imp::LinkRecords(RecID const* pair) {
    mGone.Check();
    RecID l = 0, r = 0;
    // With no column the right side is what tells a linked pair; a
    // not-unique index of it tells it from its add's own search, so the
    // pair is looked for once, not searched and then added.
    bool const addTells = !mLeftSide.get_IsColumn() && mRightSide.get_IsIndex() &&
                          !mRightSide.get_Index()->get_IsUnique();
    ExtractRecIDsAndCheck(pair, l, r, !addTells);
    // A column has room for one partner per record. Both cells are tested before the first add, so
    // a taken one is reported while nothing has changed.
    if (mLeftSide.get_IsColumn()) ThrowIfPositionIsNotZero(l, mLeftSide);
    if (mRightSide.get_IsColumn()) ThrowIfPositionIsNotZero(r, mRightSide);
    // When the add itself finds duplicates, the right side has to go first: a pair that is already
    // linked is then refused before the left side is touched. Keys swap along with the sides.
    LinkSide& first = addTells ? mRightSide : mLeftSide;
    LinkSide& second = addTells ? mLeftSide : mRightSide;
    RecID const firstKey = addTells ? r : l, secondKey = addTells ? l : r;
    // Tells the handler whether there is anything to undo. If the first add failed, removing its
    // pair could take away one that was there before.
    bool firstDone = false;
    try {
        if (addTells) {
            if (!first.AddUnlessHeld(firstKey, secondKey)) throw xLinkError(0x81518, mName, Text(l), Text(r));
        } else {
            first.Add(firstKey, secondKey);
        }
        firstDone = true;
        second.Add(secondKey, firstKey);
    } catch (xException const& e) {
        // No half-made pair stays behind.
        if (firstDone) {
            try {
                first.Remove(firstKey, secondKey);
            } catch (...) {
                // The first failure is the one to report.
            }
        }
        // This code from a side is reported as a breach of the link's power. For the pair 4, 9 the
        // message names 4 in a many-to-many link and 9 in the other kinds.
        if (e.get_ErrorCode() == 0x83504) Throw_LinkPowerViolation(get_RelationType() == 2 ? l : r);
        throw;
    }
    NoteLinked(l, r);
    Count(kLinkCount_Link);
}

// A pair that is not linked is an error, not a silent success. The pair's key values are deleted
// with it, so a later link of the same two records does not find them.
void Binary_Link_Imp::UnlinkRecords(RecID const* pair) {
    mGone.Check();
    CheckReadOnly();
    RecID l = pair ? pair[0] : 0, r = pair ? pair[1] : 0;
    if (!get_IsLinked(pair)) throw xLinkError(0x81517, mName, Text(l), Text(r));
    // Has to come before the removals, while the pair still stands in both sides.
    NoteBeforeUnlink(l, r);
    mLeftSide.Remove(l, r);
    mRightSide.Remove(r, l);
    DeleteKeyValue_Records(l, r);
    Count(kLinkCount_Unlink);
}

// Unlinks a record from all its partners. The table tells which side the id belongs to; for a
// table linked to itself the first branch wins, so the id is taken as a left record.
void Binary_Link_Imp::UnlinkRecords(RecID id, I_TableEx const* table, ERecursionDirection) {
    mGone.Check();
    if (!table) ORX_THROW_INTERNAL("UnlinkRecords", "Binary_Link::UnlinkRecords");
    bool oneToOne = get_RelationType() == 0;
    if (table == mLeft) {
        if (oneToOne) {
            // An unlinked record reads 0 here, and the pair with 0 then throws as not linked. The
            // other kinds find no partners and return without an error.
            RecID pair[2] = {id, mLeftSide.ReadCell(id)};
            UnlinkRecords(pair);
            return;
        }
        UnlinkAllOnSide(id, true, mLeftSide.FindAsBitSet(id, SizeOf(mRight)));
    } else if (table == mRight) {
        if (oneToOne) {
            RecID pair[2] = {mRightSide.ReadCell(id), id};
            UnlinkRecords(pair);
            return;
        }
        UnlinkAllOnSide(id, false, mRightSide.FindAsBitSet(id, SizeOf(mLeft)));
    } else {
        throw xLinkError(0x81505, table->get_Name(), mName);
    }
    // Counts the call itself, on top of the count made for each pair. The one-to-one branches
    // return earlier and count their pair only.
    Count(kLinkCount_Unlink);
}

// The partners were gathered before the first removal. Each pair goes through UnlinkRecords, so
// the checks, the note and the key values are handled as for a single unlink; a failure part way
// leaves the earlier pairs unlinked.
void Binary_Link_Imp::UnlinkAllOnSide(RecID id, bool leftSide, smart_ptr<BitSet> const& found) {
    ForEachIn(found, [&](RecID other) {
        RecID pair[2] = {leftSide ? id : other, leftSide ? other : id};
        UnlinkRecords(pair);
    });
}

// Finds the partners that are linked to this record and to no other. If 1 is linked to 5 and 6,
// and 6 also to 2, asking for 1 gives just 5. The many-to-many case is worked out here; the rest
// goes to the base class.
smart_ptr<ArraySet> Binary_Link_Imp::FindExclusivelyLinked(RecID id, I_TableEx const* from, I_TableEx const* to,
                                                           ERecursionDirection recursion) const {
    mGone.Check();
    if (!from || !to) ORX_THROW_INTERNAL("FindExclusivelyLinked", "Binary_Link::FindExclusivelyLinked");
    if (get_RelationType() != 2) {
        // One-to-many answers from the left table to the right one.
        bool oneToMany = mLeftType == kLinkSide_One && mRightType == kLinkSide_Many;
        return Link2Ex_Imp::FindExclusivelyLinked(id, from, to, oneToMany ? kFromParentToChild : recursion);
    }
    Count(kLinkCount_FindExclusivelyLinked);
    LinkSide const* forward;
    LinkSide const* backward;
    // Forward lists the partners of the id, backward counts how many records each partner has.
    switch (DetectLinkDirection(from, to)) {
        case kLinkDirection_FirstToSecond: forward = &mLeftSide, backward = &mRightSide; break;
        case kLinkDirection_SecondToFirst: forward = &mRightSide, backward = &mLeftSide; break;
        default: throw xLinkError(0x81505, to->get_Name(), mName);
    }
    smart_ptr<ArraySet> linked = forward->Find(id);
    if (!linked) return nullptr;
    smart_ptr<ArraySet> result(new ArraySet(linked->get_Count()));
    for (RecID i = 1, n = linked->get_Count(); i <= n; ++i) {
        RecID other = linked->get_ItemAt(i);
        // The partner came from this record's own list, so a count of 1 can only be this record.
        if (backward->CountOf(other) == 1) result->Append(other);
    }
    // No exclusive partner gives null, the same answer as no partner at all.
    return result->get_IsEmpty() ? nullptr : result;
}

// The name speaks of one to many, but the left side is read whatever the kind of link; the three
// methods after it likewise go by side alone.
std::uint32_t Binary_Link_Imp::CountLinkedFrom1ToMany(RecID left) const {
    mGone.Check();
    return mLeftSide.CountOf(left);
}
std::uint32_t Binary_Link_Imp::CountLinkedFromManyTo1(RecID right) const {
    mGone.Check();
    return mRightSide.CountOf(right);
}
smart_ptr<ArraySet> Binary_Link_Imp::FindLinkedFrom1ToMany(RecID left) const {
    mGone.Check();
    return mLeftSide.Find(left);
}
smart_ptr<ArraySet> Binary_Link_Imp::FindLinkedFromManyTo1(RecID right) const {
    mGone.Check();
    return mRightSide.Find(right);
}

// `down` takes the id as a left record and gives right ones; otherwise it is the reverse.
void Binary_Link_Imp::AppendLinked(RecID id, bool down, std::vector<RecID>& out) const {
    (down ? mLeftSide : mRightSide).AppendTo(id, out);
}

// Asks the left side, but the ids in the result are records of the right table, hence the size.
// The next method mirrors it, and AllRuleTargets relies on this pairing.
smart_ptr<BitSet> Binary_Link_Imp::FindAllLinkedInManyTable() const {
    mGone.Check();
    return mLeftSide.FindAll(SizeOf(mRight));
}
smart_ptr<BitSet> Binary_Link_Imp::FindAllLinkedIn1Table() const {
    mGone.Check();
    return mRightSide.FindAll(SizeOf(mLeft));
}

// ---- ordered lists --------------------------------------------------------------------------

void Binary_Link_Imp::LinkRecordsInOrder(RecID id, smart_ptr<ArraySet> const& records) {
    // The ordered side keeps the lists; the other side mirrors them.
    bool onLeft = !IsLeftColumn();
    // The given records replace the whole list of `id`; they are not added to it. Where the left
    // side is a column, the id is a right record and the lists are on the right, so tables and
    // pairs are turned round to match.
    LinkSide& ordered = onLeft ? mLeftSide : mRightSide;
    LinkSide& mirror = onLeft ? mRightSide : mLeftSide;
    I_TableEx* keyTable = onLeft ? mLeft : mRight;
    I_TableEx* otherTable = onLeft ? mRight : mLeft;
    auto pairOf = [&](RecID other, RecID* pair) {
        pair[0] = onLeft ? id : other;
        pair[1] = onLeft ? other : id;
    };
    // Every check before the first change.
    CheckReadOnly();
    if (!keyTable || !keyTable->get_RecordExists(id))
        throw xTableError(0x70504, Text(id), keyTable ? keyTable->get_Name() : String());
    // Catches a record given twice: with 4, 7, 4 the third item fails to insert and throws.
    std::unordered_set<RecID> listed;
    RecID n = records ? records->get_Count() : 0;
    for (RecID i = 1; i <= n; ++i) {
        RecID other = records->get_ItemAt(i);
        if (!otherTable || !otherTable->get_RecordExists(other))
            throw xTableError(0x70504, Text(other), otherTable ? otherTable->get_Name() : String());
        RecID pair[2];
        pairOf(other, pair);
        if (!listed.insert(other).second) throw xLinkError(0x81518, mName, Text(pair[0]), Text(pair[1]));
        // A record already in this list may change its place in it.
        if (mirror.get_IsColumn()) {
            // A cell that is empty or already holds this id is fine. Any other id means the record
            // belongs to another list, and it has to leave that one first.
            RecID cell = mirror.ReadCell(other);
            if (cell != 0 && cell != id) Throw_LinkPowerViolation(other);
        }
    }
    // Has to be read before SaveList replaces it, since the mirror is brought up to date from the
    // difference between the old and new lists.
    smart_ptr<ArraySet> old = ordered.Find(id);
    NoteBeforeListChange(id);
    // A null or empty `records` passes null on, which leaves the id without a list and sends every
    // old record to the unlinking loop below.
    ordered.SaveList(id, n ? records.get() : nullptr);
    std::unordered_set<RecID> before;
    for (RecID i = 1, m = old ? old->get_Count() : 0; i <= m; ++i) before.insert(old->get_ItemAt(i));
    for (RecID i = 1; i <= n; ++i) {
        RecID other = records->get_ItemAt(i);
        // Erasing sorts the records in one pass. With old list 3, 5, 8 and new list 8, 3, 9, the
        // records 8 and 3 are erased and keep their mirror entries, 9 is added to the mirror, and
        // 5 stays in `before` as the one that left.
        if (before.erase(other) == 0) mirror.Add(other, id);
    }
    // Those that left the list are unlinked, their entries with them.
    for (RecID i = 1, m = old ? old->get_Count() : 0; i <= m; ++i) {
        RecID other = old->get_ItemAt(i);
        if (!before.count(other)) continue;
        // Only the mirror needs the removal, as SaveList has already dropped the record from the
        // ordered side.
        mirror.Remove(other, id);
        RecID pair[2];
        pairOf(other, pair);
        DeleteKeyValue_Records(pair[0], pair[1]);
    }
}

// ---- the rules ------------------------------------------------------------------------------

bool Binary_Link_Imp::IsDeletionAllowedFromLeftTable(RecID id) const {
    // Restrict protects the owner's records alone. With the left table as owner, a left record
    // with partners may not go, while the right check lets its partners be deleted.
    if (mOwner == mLeft && mOnDelete == kOnDelete_Restrict) return mLeftSide.CountOf(id) == 0;
    return true;
}

bool Binary_Link_Imp::IsDeletionAllowedFromRightTable(RecID id) const {
    if (mOwner == mRight && mOnDelete == kOnDelete_Restrict) return mRightSide.CountOf(id) == 0;
    return true;
}

// With two different tables the table decides the side. A table linked to itself cannot be told
// apart that way, so the direction does it: from parent to child means the left side. A table
// outside the link is allowed.
bool Binary_Link_Imp::IsDeletionAllowedFor(I_TableEx const* table, RecID id, ERecursionDirection direction) const {
    mGone.Check();
    if (!table) ORX_THROW_INTERNAL("IsDeletionAllowedFor", "Binary_Link::IsDeletionAllowedFor");
    if (mLeft != mRight) {
        if (table == mLeft) return IsDeletionAllowedFromLeftTable(id);
        if (table == mRight) return IsDeletionAllowedFromRightTable(id);
        return true;
    }
    if (table != mLeft) return true;
    return direction == kFromParentToChild ? IsDeletionAllowedFromLeftTable(id) : IsDeletionAllowedFromRightTable(id);
}

// Says yes for any table that is given, even one outside the link; only null throws.
bool Binary_Link_Imp::IsUpdateAllowedFor(I_TableEx const* table, RecID, ERecursionDirection) const {
    mGone.Check();
    if (!table) ORX_THROW_INTERNAL("IsUpdateAllowedFor", "Binary_Link::IsUpdateAllowedFor");
    return true;
}

void Binary_Link_Imp::UpdateLinkedRecords(RecID, I_TableEx* table, bool, ERecursionDirection) {
    mGone.Check();
    // Record ids never change, so there is nothing to follow.
    if (!table) ORX_THROW_INTERNAL("UpdateLinkedRecords", "Binary_Link::UpdateLinkedRecords");
}

// Applies the deletion rule to one record and removes its pairs. The direction is not used,
// because for a table linked to itself both roles of the record are dealt with.
void Binary_Link_Imp::DeleteLinkedRecords(RecID id, I_TableEx const* table, bool, ERecursionDirection) {
    mGone.Check();
    if (!table) ORX_THROW_INTERNAL("DeleteLinkedRecords", "inTable == nullptr");
    if (table == mLeft) {
        DeleteLinked_LeftTable(id);
        // A record of a table linked to itself is a right record as well:
        // its pairs to its parents go with it, or a later record of the
        // same id would inherit them.
        if (mRight == mLeft) UnlinkAllOnSide(id, false, mRightSide.FindAsBitSet(id, SizeOf(mLeft)));
        return;
    }
    if (table == mRight) {
        DeleteLinked_RightTable(id);
        return;
    }
    throw xLinkError(0x81505, table->get_Name(), mName);
}

void Binary_Link_Imp::DeleteLinked_LeftTable(RecID id) { DeleteLinkedOnSide(id, true); }
void Binary_Link_Imp::DeleteLinked_RightTable(RecID id) { DeleteLinkedOnSide(id, false); }

// Decides what the rule means for one record and changes nothing. A set holds the records of the
// other table that must be deleted too, null means that unlinking is enough, and an exception
// means the deletion is refused. DeleteLinkedOnSide and PlanDeletion both ask here, so the plan
// and the deletion follow the same rule.
smart_ptr<BitSet> Binary_Link_Imp::SideRuleTargets(RecID id, bool leftSide) const {
    LinkSide const& side = leftSide ? mLeftSide : mRightSide;
    I_TableEx* self = leftSide ? mLeft : mRight;
    I_TableEx* other = leftSide ? mRight : mLeft;
    switch (mOnDelete) {
        case kOnDelete_SetNull:
        case kOnDelete_SetDefault: return nullptr;
        case kOnDelete_Cascade: {
            if (get_RelationType() == 2) throw xLinkError(0x81521, mName);
            if (!mOwner) throw xLinkError(0x81506, "no table", mName);
            // Cascade runs from the owner outwards. Deleting a record on the other side only
            // unlinks it and leaves the owner's record in place.
            if (mOwner != self) return nullptr;
            smart_ptr<BitSet> found = side.FindAsBitSet(id, SizeOf(other));
            // An empty set becomes null, so callers have one test for nothing to delete.
            return found && !found->get_IsEmpty() ? found : nullptr;
        }
        case kOnDelete_Restrict:
            if (!mOwner) throw xLinkError(0x81521, mName);
            // If the left table owns the link and record 4 has two partners, deleting 4 throws.
            // Deleting one of those partners passes and just unlinks it.
            if (mOwner == self && side.CountOf(id) != 0) throw xLinkError(0x81521, mName);
            return nullptr;
        default: throw xLinkError(0x81522, mName);
    }
}

// The rule is asked first, both because it reads the pairs that are about to go and because it may
// throw before anything has changed.
void Binary_Link_Imp::DeleteLinkedOnSide(RecID id, bool leftSide) {
    smart_ptr<BitSet> doomed = SideRuleTargets(id, leftSide);
    LinkSide const& side = leftSide ? mLeftSide : mRightSide;
    I_TableEx* other = leftSide ? mRight : mLeft;
    // Under Cascade the doomed records are exactly the partners, so the set is used again and not
    // searched for twice.
    UnlinkAllOnSide(id, leftSide, doomed ? doomed : side.FindAsBitSet(id, SizeOf(other)));
    // Comes after the unlinking, so that deleting these records does not meet the pairs that led
    // to them.
    if (doomed) DeleteRecords(smart_ptr<Set>(doomed.get()), other);
}

// Tells the plan which records a deletion would reach, without touching pairs or records. A
// refused deletion throws here just as it would in DeleteLinkedRecords.
void Binary_Link_Imp::PlanDeletion(RecID id, I_TableEx const* table, DeletionPlan& plan) const {
    if (!table) ORX_THROW_INTERNAL("PlanDeletion", "inTable == nullptr");
    // A record of a table linked to itself meets the left rule; its pairs
    // to its parents only go.
    bool left = table == mLeft;
    if (!left && table != mRight) throw xLinkError(0x81505, table->get_Name(), mName);
    if (smart_ptr<BitSet> doomed = SideRuleTargets(id, left)) plan.Reach(left ? mRight : mLeft, *doomed);
}

// The order matters: the note is taken while the pairs are still there, the key values are
// deleted, and then both stores are thrown out and made anew. The link ends empty but still
// registered with its tables.
void Binary_Link_Imp::ResetLink() {
    NoteBeforeReset();
    DeleteKeyValue_Records();
    ThrowOut();
    Create();
}

// The counterpart of SideRuleTargets for emptying a whole table, with the same three kinds of
// answer, shared by DeleteAllLinkedRecords and PlanDeletionOfAll.
smart_ptr<BitSet> Binary_Link_Imp::AllRuleTargets(I_TableEx const* table) const {
    // Gives the linked records of the table opposite the one being emptied, or null if there are
    // none. A table outside the link throws, but only where the rule comes to ask.
    auto linkedOfOtherSide = [&]() -> smart_ptr<BitSet> {
        smart_ptr<BitSet> found;
        if (table == mLeft)
            found = FindAllLinkedInManyTable();
        else if (table == mRight)
            found = FindAllLinkedIn1Table();
        else
            throw xLinkError(0x81505, table->get_Name(), mName);
        return found && !found->get_IsEmpty() ? found : nullptr;
    };
    switch (mOnDelete) {
        case kOnDelete_SetNull:
        case kOnDelete_SetDefault: return nullptr;
        case kOnDelete_Cascade: {
            // Emptying a table takes the linked records of the other table
            // with it whoever owns the link.
            smart_ptr<BitSet> found = linkedOfOtherSide();
            if (get_RelationType() == 2) throw xLinkError(0x81521, mName);
            return found;
        }
        case kOnDelete_Restrict:
            if (!mOwner) throw xLinkError(0x81521, mName);
            // The owner is tested first, so the search runs only when its answer can refuse the
            // deletion.
            if (mOwner == table && linkedOfOtherSide()) throw xLinkError(0x81521, mName);
            return nullptr;
        default: throw xLinkError(0x81522, mName);
    }
}

// The targets are gathered before ResetLink, which drops the very pairs they are read from. The
// reset follows under every rule that did not throw, so the link is emptied even when no record is
// deleted.
void Binary_Link_Imp::DeleteAllLinkedRecords(I_TableEx const* table, bool, ERecursionDirection) {
    mGone.Check();
    if (!table) ORX_THROW_INTERNAL("DeleteAllLinkedRecords", "inTableA != nullptr");
    if (smart_ptr<BitSet> doomed = AllRuleTargets(table))
        DeleteRecords(smart_ptr<Set>(doomed.get()), OtherTable(table));
    ResetLink();
}

// Reports the same targets that DeleteAllLinkedRecords would delete, and throws where it would,
// but leaves the records and the link as they are.
void Binary_Link_Imp::PlanDeletionOfAll(I_TableEx const* table, DeletionPlan& plan) const {
    if (!table) ORX_THROW_INTERNAL("PlanDeletionOfAll", "inTableA != nullptr");
    if (smart_ptr<BitSet> doomed = AllRuleTargets(table)) plan.Reach(OtherTable(table), *doomed);
}

// ---- filled from other links -----------------------------------------------------------------

namespace {

// A null link, or one that does not answer for I_Link, gives null, which CopyLinksFrom takes as
// nothing to copy.
smart_ptr<I_Link> AsLink(I_Link2* link) {
    return smart_ptr<I_Link>(link ? static_cast<I_Link*>(link->QueryInterface(I_Link::kIID)) : nullptr);
}

}  // namespace

void Binary_Link_Imp::CopyLinksFrom(I_Link2* source) {
    mGone.Check();
    smart_ptr<I_Link> from = AsLink(source);
    if (!from) return;
    smart_ptr<I_Link> self(static_cast<I_Link*>(this));
    // The checks run before the first pair is copied, with the source first and this link as the
    // target.
    ConvertLink_Checks(from, self);
    Convert_LinkData_To_BinaryLink(from, self);
}

void Binary_Link_Imp::CopyLinksFrom(I_Link2* first, I_Link2* second) {
    mGone.Check();
    smart_ptr<I_Link> a = AsLink(first), b = AsLink(second);
    // Both sources are needed: if either is missing, nothing is copied from the other.
    if (!a || !b) return;
    smart_ptr<I_Link> self(static_cast<I_Link*>(this));
    ConvertLinks_To_MM_Checks(a, b, self);
    Convert_LinksData_To_MM(a, b, self);
}

// ---- format 25 ----------------------------------------------------------------------------------

void Binary_Link_Imp::Convert_25_26() {
    // Moves one side from an old unique index into its column. The key is the record on the
    // column's own side and the value is its partner, so key 7 with record 3 writes 3 into cell 7.
    // The result tells whether there was an old index.
    auto convert = [&](LinkSide& column, std::uint16_t oldPart) {
        smart_ptr<I_Index> old = MakeNewIndex(oldPart, kIndexKindUnique);
        // The old index is thrown out after copying, so a second run finds none and leaves the
        // column alone.
        if (!old->get_Exists()) return false;
        old->Open();
        smart_ptr<I_IndexIterator> it = old->MakeNewIndexIterator();
        Value_ulong key;
        // Record id 0 ends the walk; it also covers an index that gives no iterator.
        for (RecID r = it ? it->FirstPair() : 0; r; r = it->NextPair()) {
            it->get_Value(key);
            column.WriteCell(key.get_ULong(), r);
        }
        // The iterator is let go before the index under it is closed and thrown out.
        it = nullptr;
        old->Close();
        old->ThrowOut();
        return true;
    };
    // The columns have to be open before cells can be written to them.
    if (!get_IsOpen()) Open();
    if (IsLeftColumn() && IsRightColumn()) {
        // With two columns, the right side is converted only if the left one had an old index.
        if (convert(mLeftSide, kLinkPart_LeftIndex)) convert(mRightSide, kLinkPart_RightIndex);
    } else if (IsLeftColumn()) {
        convert(mLeftSide, kLinkPart_LeftIndex);
    } else if (IsRightColumn()) {
        convert(mRightSide, kLinkPart_RightIndex);
    }
}

// ---- schema ------------------------------------------------------------------------------------

void Binary_Link_Imp::WriteLinkProperties() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    // A temporary link stores no properties; it only moves the schema's change counter.
    if (mTemporary) {
        schema->IncreaseObjectsChangesCounter();
        return;
    }
    Link_Imp::WriteLinkProperties();
    std::uint32_t item = get_SchemaObjectID();
    // An ordered link is stored as such, so that it opens with its order.
    if (mOrdered) schema->SetProperty(item, kProp_LinkType, 5LL, true);
    // Tables are stored by id, with 0 for none. ReadLinkProperties reads an owner of 0 back as no
    // owner.
    schema->SetProperty(item, kProp_LinkLeftTable, static_cast<long long>(mLeft ? mLeft->get_ID() : 0), true);
    schema->SetProperty(item, kProp_LinkRightTable, static_cast<long long>(mRight ? mRight->get_ID() : 0), true);
    schema->SetProperty(item, kProp_LinkLeftType, static_cast<long long>(mLeftType), true);
    schema->SetProperty(item, kProp_LinkRightType, static_cast<long long>(mRightType), true);
    schema->SetProperty(item, kProp_LinkStorageType, static_cast<long long>(mStorageType), true);
    schema->SetProperty(item, kProp_LinkOwner, static_cast<long long>(mOwner ? mOwner->get_ID() : 0), true);
    schema->SetProperty(item, kProp_Link_StorageKind, get_IsSystem() ? 1LL : 0LL, true);
}

// Restores the stored settings and then opens the link. The id has to be read before Open, because
// the names of the embedded files are built from it.
void Binary_Link_Imp::ReadLinkProperties() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    std::uint32_t item = get_SchemaObjectID();
    mID = static_cast<std::int32_t>(schema->GetPropertyAsLong(item, kProp_LinkID));
    if (get_IsStatic()) {
        auto stored = static_cast<std::uint32_t>(schema->GetPropertyAsLong(item, kProp_LinkType));
        // Type 2 is accepted for ordered and plain links alike, 5 for ordered ones only. Links
        // that are not static skip this check.
        if (stored != 2 && !(mOrdered && stored == 5)) throw xLinkError(0x81516, mName, String() << get_Kind());
    }
    auto ownerID = static_cast<std::int32_t>(schema->GetPropertyAsLong(item, kProp_LinkOwner));
    smart_ptr<I_TableEx> owner = ownerID && mDatabase ? mDatabase->GetTableByID(ownerID) : nullptr;
    // An owner that is neither of the link's tables is dropped and does not raise an error, which
    // keeps the rule that put_Owner enforces.
    mOwner = owner.get() == mLeft || owner.get() == mRight ? owner.get() : nullptr;
    if (get_IsStatic()) CheckLink_StaticWay();
    put_LinkName_(mName);
    // Comes last, when the id, the owner and the name are settled and the static checks have
    // passed.
    Open();
}

}  // namespace orx

namespace orx {

// Gives the two inputs of a merge, both in the order of the left table's records: the left table
// gets an iterator over its own records, the right table one over the left side's store, which
// leads to the right ids. Null means that no such iterator can be had.
smart_ptr<I_IndexIterator> Binary_Link_Imp::get_IndexIterator(I_TableEx const* table, std::uint16_t) const {
    // A link of a table with itself is joined by searches; an ordered link
    // merges like the others (its lists keep the caller's order within a key).
    if (mLeft == mRight) return nullptr;
    if (mLeftSide.get_IsColumn()) {
        if (!mLeftSide.get_IsOpen()) return nullptr;
        if (table == mLeft) return RecordsIterator(mLeft);
        if (table == mRight) return MakeNewIndexIterator_Ulong(smart_ptr<I_LogicalFile>(mLeftSide.get_Column()));
        return nullptr;
    }
    // A link whose stores have not been prepared has neither a column nor an index on the left,
    // and ends here.
    if (!mLeftSide.get_IsIndex()) return nullptr;
    if (table == mLeft) return RecordsIterator(mLeft);
    if (table == mRight) return mLeftSide.get_Index()->MakeNewIndexIterator();
    return nullptr;
}

}  // namespace orx
