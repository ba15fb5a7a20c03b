// The expression node base.
#include "expressions/enode.h"

#include <cstring>

#include "expressions/common_result_type.h"
#include "expressions/constants/enode_enum.h"
#include "expressions/expression_depth.h"
#include "expressions/node_bytes.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_type.h"
#include "tables/i_table_ex.h"
#include "fields/i_field_ex.h"
#include "storage/tables/i_table_storage_join.h"
#include "zshared/containers/array_set.h"
#include "values/array_forms.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_variant.h"
#include "zshared/containers/node_registry.h"
#include "zshared/containers/range.h"
#include "zshared/values/value_factory.h"

namespace orx {

// Gives expression nodes their shared behaviour: type tables, copying, mode changes passed down
// the tree, text reading, length caching and the choice of a result column. The defaults work
// through virtual calls such as get_ChildCount, get_Child and get_ResultType, so a node that
// overrides those gets matching behaviour from the rest. Lengths are settled on first use by
// GetLengthType, on which max_length, GetBytes, str_val and DefineFieldParameters build. Copying
// starts in CloneORX, which opens a registry and calls the virtual Clone, while CopyChild copies a
// single child through that registry.
char const* ResultTypeText(std::uint32_t resultType) {
    static char const* const kTexts[] = {"NULL", "INT",     "DOUBLE", "STRING", "DATETIME", "DATE",
                                         "TIME", "POINTER", "",       "MONEY",  "ARRAY"};
    return resultType <= 10 ? kTexts[resultType] : "";
}

// The index is a result type and the answer a value type, so DATE, 5, gives 16. The table runs one
// entry further than the texts above, to 11; 0 means there is no element type.
std::uint32_t ArrayElementValueType(std::uint32_t resultType) {
    static std::uint32_t const kTypes[] = {8, 10, 13, 24, 18, 16, 17, 0, 0, 37, 0, 38};
    return resultType <= 11 ? kTypes[resultType] : 0;
}

// INT beside STRING gives 2, so both are compared as DOUBLE; DATETIME beside ENUM gives 0, not
// comparable. The table is symmetric, so a changed cell needs its mirror cell changed too.
std::uint32_t CmpType(std::uint32_t left, std::uint32_t right) {
    // Rows: left 1..9 (7 has none), columns: right 1..9.
    static std::uint8_t const kTable[9][9] = {
        /* 1 INT      */ {1, 2, 2, 1, 1, 1, 0, 1, 9},
        /* 2 DOUBLE   */ {2, 2, 2, 1, 1, 1, 0, 2, 9},
        /* 3 STRING   */ {2, 2, 3, 4, 4, 4, 0, 8, 9},
        /* 4 DATETIME */ {1, 1, 4, 1, 4, 4, 0, 0, 1},
        /* 5 DATE     */ {1, 1, 4, 4, 1, 4, 0, 0, 1},
        /* 6 TIME     */ {1, 1, 4, 4, 4, 1, 0, 0, 1},
        /* 7 POINTER  */ {0, 0, 0, 0, 0, 0, 0, 0, 0},
        /* 8 ENUM     */ {1, 2, 8, 0, 0, 0, 0, 1, 9},
        /* 9 MONEY    */ {9, 9, 9, 1, 1, 1, 0, 9, 9},
    };
    // Arrays lie outside the table's 1 to 9, so this pair must be caught before the range check
    // turns it into 0.
    if (left == I_ENode::kArray && right == I_ENode::kArray) return I_ENode::kArray;
    if (left < 1 || left > 9 || right < 1 || right > 9) return 0;
    return kTable[left - 1][right - 1];
}

// Looks at the nodes themselves, which the numeric form cannot do: an enumeration field beside a
// text answers kEnum, where the table alone would give DOUBLE for INT and STRING.
std::uint32_t CmpType(I_ENode const* left, I_ENode const* right) {
    if (left == nullptr || right == nullptr) return 0;
    std::uint32_t const l = left->get_ResultType(), r = right->get_ResultType();
    // An enumeration field gives its number, but beside a text it compares
    // as an enumeration: the text stands for the identifier it names, as in
    // the field's searches.
    if ((l == I_ENode::kInt && r == I_ENode::kString && EnumerationOf(*left)) ||
        (l == I_ENode::kString && r == I_ENode::kInt && EnumerationOf(*right)))
        return I_ENode::kEnum;
    return CmpType(l, r);
}

// The value type settles it first. Otherwise only a field node is looked into, so an operator over
// an unsigned field counts only if its own value type says so.
bool ReadsAsUnsigned64(I_ENode const& node) {
    if (node.get_ResultValueType() == kTypeULLong) return true;
    if (node.get_Type() != I_ENode::kNodeField) return false;
    I_FieldEx const* f = node.GetSingleField();
    return f && (f->get_Type() == kTypeULLong || f->get_Type() == kTypeOID);
}

ENode::ENode(std::uint32_t nodeType) : mNodeType(nodeType) {}

// A field added to the class has to be listed here, or copies silently fall back to its
// initialiser, as mCollator and mVolatility do. The custom type is shared with the original, not
// cloned.
ENode::ENode(ENode const& other)
    : I_Unknown(),
      I_ENode(),
      Node(other),
      mNodeType(other.mNodeType),
      mResultType(other.mResultType),
      mResultValueType(other.mResultValueType),
      mIsNull(other.mIsNull),
      mLengthType(other.mLengthType),
      mMaxLength(other.mMaxLength),
      mDepth(other.mDepth),
      mCustomType(other.mCustomType) {}

ENode::~ENode() = default;

// The answer is an untyped pointer to one particular base, so the caller must cast it back to
// exactly the interface it asked for. No reference is added here.
void* ENode::QueryInterface(unsigned int iid) const {
    ENode* self = const_cast<ENode*>(this);
    switch (iid) {
        case IID_I_ENode: return static_cast<I_ENode*>(self);
        case IID_I_Node: return static_cast<I_Node*>(self);
        case 1: return static_cast<I_Unknown*>(static_cast<I_ENode*>(self));
        default: return nullptr;
    }
}

// Copies the ENode part alone; a derived class has to override this, or its copy would be a bare
// ENode without the derived fields.
smart_ptr<I_Node> ENode::Clone() { return smart_ptr<I_Node>(new ENode(*this)); }

smart_ptr<I_ENode> ENode::CloneORX() {
    // The outermost copy opens the registry, so sharing inside the copied
    // tree is kept and nothing leaks into the next copy.
    StNodeRegistry registry;
    StExpressionWalk walk("Clone");
    smart_ptr<I_Node> copy = Clone();
    if (!copy) return nullptr;
    // The interface pointer refers to the object that copy still holds, so the result can take its
    // own reference before copy lets go.
    return smart_ptr<I_ENode>(static_cast<I_ENode*>(copy->QueryInterface(IID_I_ENode)));
}

String ENode::get_ResultTypeStr() const { return String(ResultTypeText(get_ResultType())); }

// A type that was set wins. Otherwise the enumeration is worked out anew on each call and not
// stored, so it follows the node's current operands.
smart_ptr<I_Type> ENode::get_CustomType() const {
    if (mCustomType) return mCustomType;
    smart_ptr<I_Type_Enumerated> const enumeration = ChoiceEnumeration(*this);
    return enumeration ? smart_ptr<I_Type>(static_cast<I_Type*>(enumeration->QueryInterface(IID_I_Type))) : nullptr;
}

void ENode::put_CustomType(smart_ptr<I_Type> type) { mCustomType = std::move(type); }

String ENode::get_ArrayResultTypeStr() const { return String(ResultTypeText(get_ArrayResultType())); }

std::uint32_t ENode::get_ArrayResultValueType() const { return ArrayElementValueType(get_ArrayResultType()); }

smart_ptr<I_TableEx> ENode::get_BaseTable() const { return nullptr; }

// Children are numbered from 1 and empty slots are skipped. A node that holds state for this mode
// overrides the method and must still reach its children; the three methods below walk the tree
// the same way.
void ENode::UsePrevValues(bool use) {
    for (std::uint32_t i = 1, n = get_ChildCount(); i <= n; ++i)
        if (smart_ptr<I_ENode> child = get_Child(i)) child->UsePrevValues(use);
}

void ENode::put_CurrentRecID(RecID id) {
    for (std::uint32_t i = 1, n = get_ChildCount(); i <= n; ++i)
        if (smart_ptr<I_ENode> child = get_Child(i)) child->put_CurrentRecID(id);
}

void ENode::SetOwnValueMode(bool own) {
    for (std::uint32_t i = 1, n = get_ChildCount(); i <= n; ++i)
        if (smart_ptr<I_ENode> child = get_Child(i)) child->SetOwnValueMode(own);
}

void ENode::Set_JoinMixedFields_Values(MemPtr<unsigned int>* ids) {
    for (std::uint32_t i = 1, n = get_ChildCount(); i <= n; ++i)
        if (smart_ptr<I_ENode> child = get_Child(i)) child->Set_JoinMixedFields_Values(ids);
}

std::unique_ptr<String> ENode::str_val(RecID id, int limit) {
    std::uint32_t length = max_length(id);
    if (limit != -1 && static_cast<std::int32_t>(length) > limit) length = static_cast<std::uint32_t>(limit);
    if (length == 0) return nullptr;
    // Nodes whose texts have no useful bound answer their own String form.
    if (length >= 0x7FFFFFF0u) length = 0x7FFFFFF0u - 1;
    // Room for the text and its terminating zero, so a text of exactly the
    // maximum length keeps its last unit.
    auto text = std::make_unique<String>();
    // The cap above keeps length + 1 within int: the largest request is 0x7FFFFFF0 units.
    char16_t* buffer = text->getBuffer(static_cast<int>(length) + 1);
    char16_t* end = str_val(id, buffer, static_cast<int>(length) + 1);
    // The buffer form answers the end of the text. The base form returns buffer itself for NULL,
    // which gives an empty String here, not a null pointer; is_null tells the two apart.
    int written = end ? static_cast<int>(end - buffer) : 0;
    if (written < 0) written = 0;
    // The count is held to the units asked for before releaseBuffer uses it. With a maximum of 10
    // and a limit of 4, the buffer has 5 units and at most 4 are kept.
    if (written > static_cast<int>(length)) written = static_cast<int>(length);
    text->releaseBuffer(written);
    return text;
}

smart_ptr<I_ValueVariant> ENode::variant_val(RecID) { return nullptr; }

smart_ptr<I_Value> ENode::toValue() { return nullptr; }

// Type 0 means not set up yet. For type 1 one length serves all records, so it is computed once,
// with record 0, and cached; a computed length of 0 looks like an empty cache and is asked for
// again.
std::uint32_t ENode::GetLengthType() {
    if (mLengthType == 0) setup_length_type();
    if (mLengthType == 1 && mMaxLength == 0) mMaxLength = define_length(0);
    return mLengthType;
}

std::uint32_t ENode::max_length(RecID id) {
    // GetLengthType must run first, since it also fills mMaxLength. For other length types the
    // record decides, and nothing is cached here.
    if (GetLengthType() != 1) return define_length(id);
    return mMaxLength;
}

std::uint32_t ENode::GetBytes(RecID id) {
    std::uint32_t length = max_length(id);
    // The largest value passes through unchanged, because adding 2 would wrap it round to 1.
    if (length == 0xFFFFFFFFu) return length;
    return length + 2;
}

// The limit itself still counts as bounded: 4096 units give String, 4097 give Text.
std::uint32_t TextColumnType(std::uint32_t maxLength) {
    return maxLength > kLongestBoundedText ? kTypeText : kTypeString;
}

// maxLength is written only for bytes and for texts of bounded length; in the other cases the
// caller's value stays. The order matters, as BLOBs and enumerations have to be recognised before
// the plain result type is used.
std::uint32_t ENode::DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const {
    flags = 1;
    // The length calls below fill the caches and are not const, hence the cast.
    ENode* self = const_cast<ENode*>(this);
    // A choice among BLOBs gives bytes: a text column would read them as UTF-8.
    if (IsBlobOperand(*this)) {
        maxLength = kLongestBytesColumn;
        return kTypeVarBinary;
    }
    // A choice among the values of one enumeration is a column of it.
    if (smart_ptr<I_Type_Enumerated> const enumeration = ChoiceEnumeration(*this)) {
        // The identifier limit selects the 8-bit or 16-bit column; any other count falls through
        // to the result type.
        std::uint32_t const count = enumeration->get_MaxIdentCount();
        if (count == 0xFF) return kTypeEnum8;
        if (count == 0xFFFF) return kTypeEnum16;
    }
    switch (get_ResultType()) {
        case kNull: return 10;
        // An integer over an unsigned 64-bit value keeps its column unsigned.
        case kInt: return ReadsAsUnsigned64(*this) ? 11 : 10;
        case kDouble: return 13;
        case kString:
            // Length type 2 varies with the record, so no single maximum could be given.
            if (self->GetLengthType() == 2) return kTypeText;
            maxLength = self->max_length(0);
            return TextColumnType(maxLength);
        case kDateTime: return 18;
        case kDate: return 16;
        case kTime: return 17;
        case kMoney: return 37;
        case kArray: return 39;
        case kVariant: return 38;
        default: return 0;
    }
}

// Compares node types and children position by position, so a + b does not match b + a. A leaf's
// own content is not looked at here: two leaves of one node type are equal unless their class
// overrides this.
bool ENode::CompareTree(I_ENode const* other) const {
    if (other == nullptr) return false;
    if (get_Type() != other->get_Type()) return false;
    std::uint32_t n = get_ChildCount();
    if (n != other->get_ChildCount()) return false;
    for (std::uint32_t i = 1; i <= n; ++i) {
        smart_ptr<I_ENode> mine = get_Child(i);
        smart_ptr<I_ENode> theirs = other->get_Child(i);
        if (!mine || !theirs) {
            // Two empty slots match; an empty one against a filled one does not.
            if (mine.get() != theirs.get()) return false;
            continue;
        }
        if (!mine->CompareTree(theirs.get())) return false;
    }
    return true;
}

smart_ptr<I_ENode::RangeList> ENode::toRange() const { return nullptr; }

void ENode::SetSelection(smart_ptr<ArraySet>) {}
void ENode::SetSelection2(smart_ptr<ArraySet>) {}
void ENode::SetSelectionOverJoin(smart_ptr<I_TableStorage_Join>, smart_ptr<ArraySet>) {}
void ENode::SetSelectionOverJoin2(smart_ptr<I_TableStorage_Join>, smart_ptr<ArraySet>) {}
// Answers true without looking at the fields, so a caller assumes a dependency unless the node's
// class can rule it out.
bool ENode::DependOnAny(smart_ptr<FieldList>) const { return true; }
void ENode::AddParticipatedFields(smart_ptr<FieldList>) {}
LockResult ENode::Lock_PointedTable(smart_ptr<Set>, std::uint8_t, std::uint16_t) { return nullptr; }
bool ENode::Unlock_PointedSet(smart_ptr<Set>, std::uint16_t) { return true; }

// Items count from 1, and ranges after the first are ignored, so the answer may cover less than
// toRange does.
smart_ptr<Range> ENode::toSingleRange() const {
    smart_ptr<RangeList> ranges = toRange();
    if (!ranges || ranges->get_Count() == 0) return nullptr;
    return ranges->get_ItemAt(1);
}

smart_ptr<I_ENode> MakePlaceholderNode() { return smart_ptr<I_ENode>(new ENode(I_ENode::kNodeNone)); }

// An empty node passes through as empty; only a node that was there and gave no copy raises the
// error.
smart_ptr<I_ENode> CopyChild(I_ENode* node) {
    smart_ptr<I_ENode> copy = CopyThroughRegistry<I_ENode>(node, [node] { return node->CloneORX(); });
    // A node that cannot copy itself would leave an empty slot in the copy.
    if (node && !copy) throw xFeatureError(kErrFeatureNotSupported, "Copy of an expression node");
    return copy;
}

char16_t* CopyTextToBuffer(char16_t const* text, std::uint32_t textLength, char16_t* buffer, int length) {
    if (buffer == nullptr || length < 1) return buffer;
    std::uint32_t n = textLength;
    // The check above guarantees length of at least 1, so length - 1 cannot wrap when made
    // unsigned. A text of 9 units in a buffer of 5 is cut to 4, with the zero at buffer[4].
    if (n > static_cast<std::uint32_t>(length - 1)) n = static_cast<std::uint32_t>(length - 1);
    if (n > 0 && text != nullptr) std::memcpy(buffer, text, n * sizeof(char16_t));
    buffer[n] = 0;
    return buffer + n;
}

}  // namespace orx
