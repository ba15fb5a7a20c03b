// I_ENode (interface id 552, 0x228): a node of an expression tree, evaluated
// for one record at a time. Each typed accessor answers the node's value for
// the record converted to its type and sets the node's null flag, which
// is_null reads. This face holds what the kernel, the fields and the
// methods of calculated fields ask of a tree; the expression engine's nodes
// implement it.
#pragma once

#include <cstdint>
#include <memory>

#include "expressions/i_join_mixed_fields_node.h"
#include "tables/lock_failure.h"
#include "zshared/set.h"
#include "zshared/i_unknown.h"
#include "zshared/smart_ptr.h"
#include "zshared/string.h"
#include "zshared/types.h"

namespace orx {

class I_FieldEx;

class I_ENode : public virtual I_Unknown, public I_JoinMixedFieldsNode {
public:
    static constexpr unsigned int kIID = 0x228;

    // Result types: 0 NULL, 1 INT, 2 DOUBLE, 3 STRING, 4 DATETIME, 5 DATE,
    // 6 TIME, 7 POINTER, 8 enumeration, 9 MONEY, 10 ARRAY, 11 variant.
    enum ResultType : std::uint32_t {
        kNull = 0,
        kInt = 1,
        kDouble = 2,
        kString = 3,
        kDateTime = 4,
        kDate = 5,
        kTime = 6,
        kPointer = 7,
        kEnum = 8,
        kMoney = 9,
        kArray = 10,
        kVariant = 11,
    };

    virtual std::uint32_t get_ResultType() const = 0;
    // The null flag of the value an accessor answered last.
    virtual bool is_null() const = 0;
    // Whether the tree reads a field of the record.
    virtual bool is_fieldDependent() const = 0;

    virtual int long_val(RecID id) = 0;
    virtual long long llong_val(RecID id) = 0;
    virtual double double_val(RecID id) = 0;
    // Writes the value's text into buffer (room for length units) and
    // answers the position after the last unit written.
    virtual char16_t* str_val(RecID id, char16_t* buffer, int length) = 0;
    // The whole text, or at most limit units (-1: no limit); null when the
    // node has no text.
    virtual std::unique_ptr<String> str_val(RecID id, int limit) = 0;
    // The longest text the node gives for the record, in UTF-16 units.
    virtual std::uint32_t max_length(RecID id) = 0;

    // Makes the field nodes read the previous values of their fields.
    virtual void UsePrevValues(bool use) = 0;
    virtual void SetOwnValueMode(bool own) = 0;
    virtual bool get_IsDirty() const = 0;
    // Whether the tree reads the field.
    virtual bool DependOn(I_FieldEx const* field) const = 0;

    // ---- what a result table asks of a select-list expression ----
    // The type code of a column that holds the node's values (0: no column
    // can), with its attribute flags and, for texts, its maximum length.
    virtual std::uint32_t DefineFieldParameters(std::uint16_t& /*flags*/, std::uint32_t& /*maxLength*/) const {
        return 0;
    }
    // The joined table (from 1) whose fields the node reads, 0 for any.
    virtual std::uint32_t get_JoinColumnIndex() const { return 0; }
    virtual bool is_const() const { return false; }
    // The field the node is a bare reference to, null otherwise.
    virtual I_FieldEx* GetSingleField() const { return nullptr; }
    // For an array result: the item type code and the item count.
    virtual std::uint32_t get_ArrayResultValueType() const { return 0; }
    virtual std::uint32_t get_ArrayItemsCount() const { return 0; }

    // ---- record locks through pointer fields ----
    // Locks, in the tables the tree reaches through pointer fields, the
    // records the given records point to; a refusal answers its failure.
    // A tree that reaches no other table locks nothing.
    virtual LockResult Lock_PointedTable(smart_ptr<Set> /*set*/, std::uint8_t /*kind*/, std::uint16_t /*owner*/) {
        return nullptr;
    }
    virtual bool Unlock_PointedSet(smart_ptr<Set> /*set*/, std::uint16_t /*owner*/) { return true; }
};

}  // namespace orx
