// I_Constraint (interface id 352): a rule a table enforces on its records:
// a primary key, a unique key, a check, a foreign key or an index. The table
// keeps its constraints in one list ordered by kind and asks each of them
// before a record is added, updated, upserted or deleted. A constraint that
// persists answers I_SchemaStorable (0x7A0) for its schema side.
#pragma once

#include <cstdint>

#include "zshared/containers/bit_set.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"
#include "zshared/values/types.h"

namespace orx {

class GoneMark;
class I_FieldEx;
class I_Index;
class I_Link;

// The kind is also the order of the table's list and the stored "Kind".
enum EConstraintKind : std::int32_t {
    kConstraint_PrimaryKey = 0,
    kConstraint_Unique = 1,
    kConstraint_Check = 2,
    kConstraint_ForeignKey = 3,
    kConstraint_Index = 4,
};

// Where the constraint was declared: with a field (its own unique or
// indexed setting) or on the table. Stored and reported; no check uses it.
enum EConstraintLevel : std::int32_t {
    kConstraintLevel_Field = 0,
    kConstraintLevel_Table = 1,
};

class I_Constraint : public I_Unknown {
public:
    static constexpr unsigned int kIID = 352;

    // The checks throw xConstraintError when the record in the table's
    // buffer may not be added, written over `id`, given to all of `records`
    // at once, or deleted.
    virtual void Check_OnAddRecord() = 0;
    virtual void Check_OnUpdateRecord(RecID id) = 0;
    virtual void Check_OnUpdateAllRecords(BitSet const& records) = 0;
    virtual void Check_OnDeleteRecord(RecID id) = 0;
    // The existing record that an upsert of the buffer must update, or 0.
    virtual RecID Check_OnUpsertRecord() = 0;
    // Reactions to a change of the record (key constraints pass it on to
    // the records that refer to them).
    virtual void OnUpdateRecord(RecID id) = 0;
    // Whether OnUpdateRecord runs the link's update rule (a key whose
    // foreign keys register with it): the record's rules need not run it again.
    virtual bool get_RulesLink(I_Link const* /*link*/) const { return false; }
    virtual void OnDeleteRecord(RecID id) = 0;

    virtual bool get_Enabled() const = 0;
    virtual void put_Enabled(bool enabled) = 0;
    virtual EConstraintKind get_Kind() const = 0;
    virtual EConstraintLevel get_Level() const = 0;
    virtual bool get_IsTemporary() const = 0;
    virtual bool get_IsCompound() const = 0;
    virtual String const& get_Name() const = 0;
    virtual void put_Name(String const& name) = 0;

    // Fields from 1; null outside.
    virtual I_FieldEx* get_FieldEx(std::uint16_t i) const = 0;
    virtual std::uint16_t get_FieldCount() const = 0;
    virtual bool get_DependOn(I_FieldEx const* field) const = 0;
    virtual bool get_DependOnLink(I_Link const* link) const = 0;
    // The link of a foreign key; null for other kinds.
    virtual smart_ptr<I_Link> get_Link() const = 0;
    // The index that keeps the constraint, when it has one.
    virtual smart_ptr<I_Index> get_Index() const = 0;

    // The table has taken the constraint for good: it builds what it needs
    // and verifies the records already stored.
    virtual void OnAddToOwner() = 0;
    // The table drops the constraint.
    virtual void OnDropFromOwner() = 0;
    // The constraint stands in the table's list (new or read from the schema).
    virtual void FinishInitSelf() = 0;

    // The constraint left its table for good (dropped, its table dropped,
    // its database closed): it forgets the table's fields and schema, and
    // every later check or change answers the coded error of `why`.
    virtual void OnLeaveTable(GoneMark const& /*why*/) {}
    virtual void CheckUsable() const {}
    // A conversion put `fresh` in the place of the field `old`, which the
    // constraint stays over (a foreign key): it reads the new field.
    virtual void ReplaceField(I_FieldEx const* /*old*/, I_FieldEx* /*fresh*/) {}
};

}  // namespace orx
