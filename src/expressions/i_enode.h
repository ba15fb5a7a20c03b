// I_ENode (interface id 552): a node of an expression tree, evaluated for one
// record at a time. Each typed accessor answers the node's value for the
// record converted to its type and sets the node's null flag, which is_null
// reads after the call.
//
// A tree lives in four phases: it is built bottom-up, prepared once with
// Preprocess against an Environment (a node may answer a replacement, which
// its parent puts in its place), optionally rewritten, then evaluated any
// number of times; CleanUp ends a statement's use of it.
//
// Contract for implementers: ENode (expressions/enode.h) gives every
// operation its neutral default; derive from it rather than from this face.
// Threading: the reference count is atomic; everything else is changed by
// the one thread that prepares or evaluates the statement owning the tree.
// A tree used by several threads is cloned.
#pragma once

#include <cstdint>
#include <memory>

#include "expressions/i_join_mixed_fields_node.h"
#include "tables/lock_failure.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/set.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"
#include "zshared/values/types.h"

namespace orx {

class ArraySet;
class Environment;
class I_Collator;
class I_FieldEx;
class I_PropertyContainer;
class I_Sequence;
class I_TableEx;
class I_TableStorage_Join;
class I_Type;
class I_Value;
class I_ValueVariant;
class Range;
struct DTFormat;
template <class T>
class ArrayOfSmartPtrs;
template <class T>
class ArrayOfClasses;

inline constexpr unsigned int IID_I_ENode = 552;

class I_ENode : public virtual I_Unknown, public I_JoinMixedFieldsNode {
public:
    static constexpr unsigned int kIID = IID_I_ENode;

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

    // Node types (get_Type): function nodes 4, the placeholder of a missing
    // argument 0, each other class its own code.
    enum NodeType : std::uint32_t {
        kNodeNone = 0,
        kNodeInt = 1,
        kNodeDouble = 2,
        kNodeString = 3,
        kNodeFunc = 4,
        kNodeField = 5,
        kNodeDataProvider = 6,
        kNodeArray = 7,
        kNodeVariant = 8,
    };

    using FieldList = ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>;
    using SequenceList = ArrayOfClasses<I_Sequence*>;
    using RangeList = ArrayOfSmartPtrs<smart_ptr<Range>>;

    // ---- identity and type ------------------------------------------------
    // A copy of the tree under this node; shared subtrees stay shared.
    virtual smart_ptr<I_ENode> CloneORX() = 0;
    virtual std::uint32_t get_Type() const = 0;
    virtual std::uint32_t get_ResultType() const = 0;
    virtual String get_ResultTypeStr() const = 0;
    // 1 LEFT-type, 2 RIGHT-type string functions, 3 LOCATE, 4 pointed
    // field, 5 NULL constant, 6 DEFAULT constant, 0 any other node.
    virtual std::uint32_t get_FuncType() const = 0;
    // Whether the node gives NULL alone and has no type of its own, as the
    // NULL constant: also a column a query fills with that constant, read
    // through a derived table, a view or a named query, and a subquery of
    // such a column. A choice among values (COALESCE, CASE, NULLIF) and a
    // column of several values take the type of the values beside it.
    virtual bool get_IsOfNoType() const = 0;
    virtual smart_ptr<I_Type> get_CustomType() const = 0;
    // The field type code of the value the node produces (0 when not set).
    virtual std::uint32_t get_ResultValueType() const = 0;
    virtual std::uint32_t get_ArrayType() const = 0;
    virtual std::uint32_t get_ArrayResultType() const = 0;
    virtual String get_ArrayResultTypeStr() const = 0;
    // For an array result: the item type code and the item count.
    virtual std::uint32_t get_ArrayResultValueType() const = 0;
    virtual std::uint32_t get_ArrayItemsCount() const = 0;

    // ---- flags --------------------------------------------------------------
    virtual bool is_const() const = 0;
    // The null flag of the value an accessor answered last.
    virtual bool is_null() const = 0;
    virtual void put_IsNull(bool isNull) = 0;
    virtual bool is_indirect() const = 0;
    virtual bool is_function() const = 0;
    // Whether the tree reads a field of the record.
    virtual bool is_fieldDependent() const = 0;
    virtual bool is_volatile() const = 0;
    virtual bool is_stable() const = 0;
    virtual bool is_immutable() const = 0;

    // ---- structure ----------------------------------------------------------
    virtual bool get_IsLeaf() const = 0;
    virtual std::uint32_t get_ChildCount() const = 0;
    // Children count from 1; empty for a position out of range.
    virtual smart_ptr<I_ENode> get_Child(std::uint32_t index) const = 0;
    virtual bool get_IsAggregative() const = 0;
    // The joined table (from 1) whose fields the node reads, 0 for none or several.
    virtual std::uint32_t get_JoinColumnIndex() const = 0;
    virtual smart_ptr<I_TableEx> get_BaseTable() const = 0;
    virtual std::uint32_t get_PointedAsterisks() const = 0;
    virtual DTFormat const* get_DTFormat() const = 0;
    // The number of node levels from this node down to its deepest leaf (1
    // for a leaf). Trees deeper than kMaxExpressionDepth are refused.
    virtual std::uint32_t get_Depth() const = 0;

    // ---- modes handed down the tree -----------------------------------------
    // Makes the field nodes read the previous values of their fields.
    virtual void UsePrevValues(bool use) = 0;
    virtual void SetOwnValueMode(bool own) = 0;
    virtual void SetGroup(std::uint32_t group, std::uint32_t count) = 0;
    virtual void SetSelection(smart_ptr<ArraySet> selection) = 0;
    virtual void SetSelection2(smart_ptr<ArraySet> selection) = 0;
    virtual void SetSelectionOverJoin(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) = 0;
    virtual void SetSelectionOverJoin2(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) = 0;
    virtual void Set_JoinPosition(std::uint32_t position) = 0;

    // ---- values -------------------------------------------------------------
    virtual int long_val(RecID id) = 0;
    virtual long long llong_val(RecID id) = 0;
    virtual double double_val(RecID id) = 0;
    // Writes the value's text into buffer, which has room for `length` units
    // including the terminating zero (at most length - 1 units of text), and
    // answers the position after the last unit written.
    virtual char16_t* str_val(RecID id, char16_t* buffer, int length) = 0;
    // The whole text, or at most limit units (-1: no limit); null when the
    // node has no text. The caller owns the String.
    virtual std::unique_ptr<String> str_val(RecID id, int limit) = 0;
    virtual smart_ptr<I_ENode> array_val(RecID id) = 0;
    virtual smart_ptr<I_ValueVariant> variant_val(RecID id) = 0;
    // Takes over the other node's current value (constants and holders).
    virtual void Assign(smart_ptr<I_ENode> other) = 0;
    virtual void put_CurrentRecID(RecID id) = 0;
    // The node's value for record 0 as a new value object, or empty.
    virtual smart_ptr<I_Value> toValue() = 0;

    // ---- lengths, in UTF-16 code units --------------------------------------
    // 1: the maximum length is the same for every record and cached; 2: it
    // is asked per record.
    virtual std::uint32_t GetLengthType() = 0;
    // The longest text the node gives for the record.
    virtual std::uint32_t max_length(RecID id) = 0;
    virtual std::uint32_t GetBytes(RecID id) = 0;
    virtual std::uint32_t define_length(RecID id) = 0;
    virtual std::uint32_t setup_length_type() = 0;
    // A sure upper bound on the length of every text the node gives, known
    // without evaluating it (no record read, no function run), or
    // kNoTextBound. Room of bound + 1 units always takes the whole text, so
    // a caller that checked it never has to ask for the text again.
    static constexpr std::uint32_t kNoTextBound = 0xFFFFFFFFu;
    virtual std::uint32_t get_TextBound() = 0;

    // ---- what the tree reads ------------------------------------------------
    virtual bool get_IsDirty() const = 0;
    // Whether the tree reads the field.
    virtual bool DependOn(I_FieldEx const* field) const = 0;
    virtual bool DependOnAny(smart_ptr<FieldList> fields) const = 0;
    virtual void AddParticipatedFields(smart_ptr<FieldList> fields) = 0;
    // The one field the expression reads, when there is exactly one.
    virtual I_FieldEx* DefineUsedField() = 0;
    virtual I_Collator* DefineUsedCollator() = 0;
    // The field the node is a bare reference to, null otherwise.
    virtual I_FieldEx* GetSingleField() const = 0;
    // Adds the sequences the tree uses (the list is made when empty).
    virtual void GetSequences(smart_ptr<SequenceList>& list) = 0;

    // ---- what a result table asks of a select-list expression ---------------
    // The type code of a column that holds the node's values (0: no column
    // can), with its attribute flags and, for texts, its maximum length.
    virtual std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const = 0;

    // ---- record locks through pointer fields --------------------------------
    // Locks, in the tables the tree reaches through pointer fields, the
    // records the given records point to; a refusal answers its failure.
    virtual LockResult Lock_PointedTable(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner) = 0;
    virtual bool Unlock_PointedSet(smart_ptr<Set> set, std::uint16_t owner) = 0;

    // ---- preparation and rewriting -------------------------------------------
    // Prepares the node once; answers the node that replaces it, or empty.
    virtual smart_ptr<I_ENode> Preprocess(Environment* env) = 0;
    virtual void CleanUp() = 0;
    virtual smart_ptr<I_ENode> OptimiseSelf() = 0;
    virtual std::uint32_t FindChild(I_ENode const* child) const = 0;
    virtual void RemoveChild(std::uint32_t index) = 0;
    virtual void RemoveChild(I_ENode const* child) = 0;
    virtual void ReplaceChild(std::uint32_t index, smart_ptr<I_ENode> node) = 0;
    virtual bool CompareTree(I_ENode const* other) const = 0;
    virtual smart_ptr<RangeList> toRange() const = 0;
};

}  // namespace orx
