// Binary_Link_Imp: a link between a left and a right table (one table for a
// link of a table with itself) that keeps its pairs of records itself, in
// two files of the database's volumes: one per side, each a column of
// record ids (a side whose partner side is "one") or an index of record
// ids (kind 3, or kind 8 keeping the caller's order). The cardinalities
// name the kind:
//
//   left, right type   left side              right side
//   0, 0 many-to-many  index (part 0)         index (part 1)
//   0, 1 many-to-one   column (part 2)        index (part 1)
//   1, 0 one-to-many   index (part 0)         column (part 3)
//   1, 1 one-to-one    column (part 2)        column (part 3)
//
// The ordered variants keep the left index in order (the right index for
// many-to-one). Every change keeps the two sides mirrored; Diagnose checks
// that they are. The link also owns key-value stores whose keys begin with
// a linked pair, applies its deletion rule when a record of either table
// goes, keeps its settings in the schema, and turns the files of format 25
// (which kept indexes where columns are now) into the columns of today.
//
// A link is used under its database's serialisation; it takes no lock.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/objects/database_serial.h"
#include "links/link2ex_imp.h"
#include "links/link_side.h"
#include "zshared/streams/i_stream.h"
#include "zshared/values/storage_type.h"

namespace orx {

class I_KeyValue;

// 1 marks a link of the system's own tables.
enum ELinkStorageKind : std::uint32_t {
    kLinkStorage_User = 0,
    kLinkStorage_System = 1,
};

// The files of a binary link by part number.
enum EBinaryLinkPart : std::uint16_t {
    kLinkPart_LeftIndex = 0,
    kLinkPart_RightIndex = 1,
    kLinkPart_LeftColumn = 2,
    kLinkPart_RightColumn = 3,
};

// 0 one-to-one, 1 one-to-many (either way), 2 many-to-many; an internal
// error (0x99000) for a type outside 0 and 1.
std::uint32_t DetectRelationType(std::uint16_t leftType, std::uint16_t rightType);

// The embedded name of a part of a link's files: the link's ID, 4 in bits
// 32 to 47, the part in bits 48 to 63.
std::uint64_t BinaryLinkFileName(std::int32_t linkID, std::uint16_t part);

class Binary_Link_Imp : public Link2Ex_Imp {
    ORX_IMPLEMENT_REFCOUNT_IN_TURN
public:
    // The left table becomes the owner; a cascade between two "many" sides
    // is refused (0x81522). The link is static when both tables are.
    Binary_Link_Imp(I_DatabaseEx* database, std::int32_t id, String const& name, I_TableEx* left, I_TableEx* right,
                    std::uint16_t leftType, std::uint16_t rightType, EOnDeletion onDelete, EStorageType storageType,
                    bool temporary, ELinkStorageKind storageKind, bool ordered);
    ~Binary_Link_Imp() override;

    void* QueryInterface(unsigned int iid) const override;

    // ---- files ----
    bool get_Exists() const override;
    bool get_IsOpen() const override;
    // Makes both sides anew (and registers the link with its tables).
    void Create() override;
    // Opens each side that exists and creates each that does not.
    void Open() override;
    void Close() override;
    void Flush() override;
    // Closes and throws out both sides; the key-value stores stay.
    void ThrowOut() override;
    std::uint64_t get_SizeOfLink() const override;
    // Flushes the tables' storages first when asked.
    void FlushLink(bool flushTables);

    // ---- identity ----
    std::uint32_t get_Kind() const override { return 2; }
    bool get_IsOrdered() const { return mOrdered; }
    bool get_IsSystem() const override { return mStorageKind == kLinkStorage_System; }
    ELinkStorageKind get_StorageKind() const { return mStorageKind; }
    EStorageType get_StorageType() const { return mStorageType; }
    I_TableEx* get_Table(std::uint32_t branch) const override;
    I_TableEx* get_Owner() const override { return mOwner; }
    // The left or the right table, or none (0x81506 for another table).
    void put_Owner(I_TableEx* table) override;
    // A cascade between two "many" sides: 0x81522.
    void put_OnDelete(EOnDeletion rule) override;
    std::uint16_t get_LeftType() const override { return mLeftType; }
    std::uint16_t get_RightType() const override { return mRightType; }
    // The left table's records by their ids, and for the right table the
    // left side's index (keys: left records; entries: their right records).
    // Null where the left side is a column, for an ordered link and for a
    // link of a table with itself.
    smart_ptr<I_IndexIterator> get_IndexIterator(I_TableEx const* table, std::uint16_t which) const override;
    std::uint32_t get_RelationType() const { return DetectRelationType(mLeftType, mRightType); }

    // ---- pairs (pair[0] the left record) ----
    std::uint32_t get_Count() const override;
    bool get_IsLinked(RecID const* pair) const override;
    // Read-only 0x51503, missing record 0x70504, linked 0x81518, a "one"
    // side already taken 0x81519; nothing changes when a check fails.
    void LinkRecords(RecID const* pair) override;
    // Read-only 0x51503, not linked 0x81517; the pair's key-value entries go.
    void UnlinkRecords(RecID const* pair) override;
    // Every pair of a record (a record of a table linked to itself is taken
    // as a left record).
    void UnlinkRecords(RecID id, I_TableEx const* table, ERecursionDirection) override;
    smart_ptr<ArraySet> FindExclusivelyLinked(RecID id, I_TableEx const* from, I_TableEx const* to,
                                              ERecursionDirection recursion) const override;
    using Link2Ex_Imp::LinkRecords2;
    // The ordered link: the record's whole list in the given order.
    void LinkRecordsInOrder(RecID id, smart_ptr<ArraySet> const& records);

    // ---- I_Link2 ----
    std::uint32_t CountLinkedFrom1ToMany(RecID left) const override;
    std::uint32_t CountLinkedFromManyTo1(RecID right) const override;
    smart_ptr<ArraySet> FindLinkedFrom1ToMany(RecID left) const override;
    smart_ptr<ArraySet> FindLinkedFromManyTo1(RecID right) const override;
    // Every linked right record; every linked left record.
    smart_ptr<BitSet> FindAllLinkedInManyTable() const override;
    smart_ptr<BitSet> FindAllLinkedIn1Table() const override;
    void AppendLinked(RecID id, bool down, std::vector<RecID>& out) const override;

    // ---- the rules ----
    bool IsDeletionAllowedFor(I_TableEx const* table, RecID id, ERecursionDirection direction) const override;
    bool IsUpdateAllowedFor(I_TableEx const* table, RecID id, ERecursionDirection direction) const override;
    void DeleteLinkedRecords(RecID id, I_TableEx const* table, bool flag, ERecursionDirection direction) override;
    void UpdateLinkedRecords(RecID id, I_TableEx* table, bool flag, ERecursionDirection direction) override;
    void DeleteAllLinkedRecords(I_TableEx const* table, bool flag, ERecursionDirection direction) override;
    void PlanDeletion(RecID id, I_TableEx const* table, DeletionPlan& plan) const override;
    void PlanDeletionOfAll(I_TableEx const* table, DeletionPlan& plan) const override;
    void DeleteLinked_LeftTable(RecID id);
    void DeleteLinked_RightTable(RecID id);
    bool IsDeletionAllowedFromLeftTable(RecID id) const;
    bool IsDeletionAllowedFromRightTable(RecID id) const;

    // ---- key-value stores ----
    std::uint32_t get_KeyValueCount() const override { return static_cast<std::uint32_t>(mKeyValues.size()); }
    I_KeyValue* get_KeyValue(std::uint32_t position) const override;
    I_KeyValue* get_KeyValue(String const& name) const override;
    I_KeyValue* GetKeyValueByID(std::int32_t id) const;
    std::int32_t get_MaxKeyValueID() const;
    // Flags: 2 compressed, 4 temporary (only and always on a temporary
    // link), 8 in memory.
    smart_ptr<I_KeyValue> CreateKeyValue(String const& name, std::uint64_t flags) override;
    void DropKeyValue(I_KeyValue* store) override;
    void RemoveAllKeyValues() override;
    // The entries whose keys begin with the pair; every entry.
    void DeleteKeyValue_Records(RecID left, RecID right);
    void DeleteKeyValue_Records();

    // ---- checks ----
    bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) override;
    // `leftTable` picks the table whose records the ids are checked against:
    // the left one when set, the right one when clear.
    bool DiagnoseColumnCorrespondsToIndex(LinkSide const& column, bool leftTable, LinkSide const& index,
                                          smart_ptr<I_OStream> const& stream, EVerboseLevel level) const;
    bool DiagnoseIndexCorrespondsToColumn(LinkSide const& index, bool leftTable, LinkSide const& column,
                                          smart_ptr<I_OStream> const& stream, EVerboseLevel level) const;
    bool DiagnoseColumnCorrespondsToColumn(LinkSide const& checked, bool leftTable, LinkSide const& etalon,
                                           smart_ptr<I_OStream> const& stream, EVerboseLevel level) const;
    bool DiagnoseIndexCorrespondsToIndex(LinkSide const& checked, bool leftTable, LinkSide const& etalon,
                                         smart_ptr<I_OStream> const& stream, EVerboseLevel level) const;
    LinkSide& get_LeftSide() { return mLeftSide; }
    LinkSide& get_RightSide() { return mRightSide; }

    // ---- filled from other links ----
    void CopyLinksFrom(I_Link2* source) override;
    void CopyLinksFrom(I_Link2* first, I_Link2* second) override;

    // ---- format 25 ----
    // The sides that are columns now were unique indexes then: their pairs
    // move into the columns and the old files go.
    void Convert_25_26() override;

    // ---- schema ----
    void put_LinkName_(String const& name) override;
    void ReadLinkProperties() override;
    void WriteLinkProperties() override;
    void WriteLinkElements() override;
    void ReadLinkElements() override;
    smart_ptr<I_SchemaStorable> CreateLinkElement(SysItemKind kind, std::uint32_t id) override;

protected:
    // The side files: a column when the partner side is "one", otherwise
    // an index (of kind 8 on the ordered side).
    void PrepareLink();
    bool IsLeftColumn() const { return mRightType == kLinkSide_One; }
    bool IsRightColumn() const { return mLeftType == kLinkSide_One; }
    smart_ptr<I_File> MakeNewStorage(std::uint16_t part) const;
    smart_ptr<I_Index> MakeNewIndex(std::uint16_t part, std::uint32_t kind) const;
    smart_ptr<I_LogicalFile> MakeNewColumn(std::uint16_t part) const;

private:
    void CheckReadOnly() const;
    // Without checkLinked the caller finds a pair already linked itself.
    void ExtractRecIDsAndCheck(RecID const* pair, RecID& left, RecID& right, bool checkLinked = true) const;
    [[noreturn]] void Throw_LinkPowerViolation(RecID id) const;
    void ThrowIfPositionIsNotZero(RecID id, LinkSide const& column) const;
    RecID SizeOf(I_TableEx const* table) const;
    // The deletion rule for a record of one side.
    void DeleteLinkedOnSide(RecID id, bool leftSide);
    // The decisions of the rules, shared by their work and their plans; each
    // throws the rule's refusal before anything changes. The records of the
    // other table that the rule deletes when a record of one side goes, or
    // when every record of the table goes (null: none).
    smart_ptr<BitSet> SideRuleTargets(RecID id, bool leftSide) const;
    smart_ptr<BitSet> AllRuleTargets(I_TableEx const* table) const;
    I_TableEx* OtherTable(I_TableEx const* table) const { return table == mLeft ? mRight : mLeft; }
    void UnlinkAllOnSide(RecID id, bool leftSide, smart_ptr<BitSet> const& found);
    // Empties both sides and every store.
    void ResetLink();
    // ---- undo of a statement or transaction (tables/changes/change_log.h) ----
    // Each tells the database's log, when it takes undo steps, how to put
    // the link back as it is now: the pair is linked again (in its place
    // of an ordered list), the pair goes, the record's ordered list comes
    // back with its mirror, every pair comes back.
    void NoteBeforeUnlink(RecID left, RecID right);
    void NoteLinked(RecID left, RecID right);
    void NoteBeforeListChange(RecID id);
    void NoteBeforeReset();
    bool ChecksOf(LinkSide const& side, bool leftTable) const;
    void Write(smart_ptr<I_OStream> const& stream, EVerboseLevel level, String const& text) const;

    void ForgetTables_() override { mLeft = mRight = mOwner = nullptr; }

public:
    // Its stores learn why the link went.
    void OnLeaveDatabase(GoneMark const& why) override;

private:

    I_TableEx* mLeft;   // not counted: the database owns its tables
    I_TableEx* mRight;  // not counted
    I_TableEx* mOwner;  // not counted
    std::uint16_t mLeftType;
    std::uint16_t mRightType;
    EStorageType mStorageType;
    ELinkStorageKind mStorageKind;
    bool mOrdered;
    bool mRegisteredWithTables = false;
    LinkSide mLeftSide;
    LinkSide mRightSide;
    std::vector<smart_ptr<I_KeyValue>> mKeyValues;
    std::uint32_t mNextTmpKeyValueID = 0xFFFFFFFFu;
    std::uint32_t mNextKeyValueID = 1;
};

}  // namespace orx
