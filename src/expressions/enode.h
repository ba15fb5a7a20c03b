// ENode: the common implementation of I_ENode. It holds the fields every
// node has (node type, result type, custom type, value type, null flag,
// length type and cached maximum length, collator, volatility, depth) and
// gives every operation a neutral default, so that a concrete node
// overrides only what it does differently. A bare ENode of node type 0 is
// the placeholder that stands in a missing argument slot.
//
// Ownership: nodes are reference-counted (atomically) and shared through
// smart_ptr; a parent owns its children through the references it holds.
// The collator is not owned. Threading: see i_enode.h.
#pragma once

#include <cstdint>

#include "expressions/i_enode.h"
#include "expressions/node.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_Type;
class I_Collator;

// The text of a result-type code ("NULL", "INT", ... ; empty for 8, 11 and
// above) and the value type of an array element of that result type.
char const* ResultTypeText(std::uint32_t resultType);
std::uint32_t ArrayElementValueType(std::uint32_t resultType);

// The result type in which a comparison of the two operands is made, or 0
// when they cannot be compared (a symmetric table over the result types).
std::uint32_t CmpType(I_ENode const* left, I_ENode const* right);
std::uint32_t CmpType(std::uint32_t left, std::uint32_t right);

// Whether an integer operand reads unsigned 64-bit values (llong_val gives
// their bits, the top half negative): an unsigned 64-bit or OID field, or
// a node whose value type says so.
bool ReadsAsUnsigned64(I_ENode const& node);

// Texts longer than this are kept in Text columns. A column for a text of no
// useful bound (a function over a text without a limit) holds what each
// value needs, never cells as wide as the bound says.
inline constexpr std::uint32_t kLongestBoundedText = 4096;
// The column type of a text result of `maxLength` units: String, or Text
// past kLongestBoundedText.
std::uint32_t TextColumnType(std::uint32_t maxLength);

class ENode : public I_ENode, public Node {
public:
    // Volatility codes.
    static constexpr std::uint32_t kVolatile = 'v';
    static constexpr std::uint32_t kStable = 's';
    static constexpr std::uint32_t kImmutable = 'i';

    explicit ENode(std::uint32_t nodeType = kNodeNone);
    // Copies the type fields, the null flag and the length set-up; the copy
    // has a reference count of 0, no collator and volatility "v".
    ENode(ENode const& other);
    ENode& operator=(ENode const&) = delete;
    ~ENode() override;

    // ---- I_Unknown (the count of Node)
    std::uint32_t AddRef() const override { return Node::AddRef(); }
    std::uint32_t Release() const override { return Node::Release(); }
    void* QueryInterface(unsigned int iid) const override;

    // ---- I_Node
    // The base prints the placeholder line.
    void Dump(I_OStream& stream) override { Node::Dump(stream); }
    smart_ptr<I_Node> Clone() override;

    // ---- I_ENode: identity and type
    smart_ptr<I_ENode> CloneORX() override;
    std::uint32_t get_Type() const override { return mNodeType; }
    std::uint32_t get_ResultType() const override { return mResultType; }
    String get_ResultTypeStr() const override;
    std::uint32_t get_FuncType() const override { return 0; }
    bool get_IsOfNoType() const override { return get_ResultType() == kNull; }
    smart_ptr<I_Type> get_CustomType() const override;
    std::uint32_t get_ResultValueType() const override { return mResultValueType; }
    std::uint32_t get_ArrayType() const override { return 0; }
    std::uint32_t get_ArrayResultType() const override { return 0; }
    String get_ArrayResultTypeStr() const override;
    std::uint32_t get_ArrayResultValueType() const override;
    std::uint32_t get_ArrayItemsCount() const override { return 0; }

    // ---- flags
    bool is_const() const override { return false; }
    bool is_null() const override { return mIsNull; }
    void put_IsNull(bool isNull) override { mIsNull = isNull; }
    bool is_indirect() const override { return false; }
    bool is_function() const override { return false; }
    bool is_fieldDependent() const override { return false; }
    bool is_volatile() const override { return mVolatility == kVolatile; }
    bool is_stable() const override { return mVolatility == kStable; }
    bool is_immutable() const override { return mVolatility == kImmutable; }

    // ---- structure
    bool get_IsLeaf() const override { return true; }
    std::uint32_t get_ChildCount() const override { return 0; }
    smart_ptr<I_ENode> get_Child(std::uint32_t) const override { return nullptr; }
    bool get_IsAggregative() const override { return false; }
    std::uint32_t get_JoinColumnIndex() const override { return 0; }
    smart_ptr<I_TableEx> get_BaseTable() const override;
    std::uint32_t get_PointedAsterisks() const override { return 0; }
    DTFormat const* get_DTFormat() const override { return nullptr; }
    std::uint32_t get_Depth() const override { return mDepth; }

    // ---- modes: the base hands the first two and the join row to every child
    void UsePrevValues(bool use) override;
    void SetOwnValueMode(bool own) override;
    void SetGroup(std::uint32_t, std::uint32_t) override {}
    void SetSelection(smart_ptr<ArraySet> selection) override;
    void SetSelection2(smart_ptr<ArraySet> selection) override;
    void SetSelectionOverJoin(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) override;
    void SetSelectionOverJoin2(smart_ptr<I_TableStorage_Join> join, smart_ptr<ArraySet> selection) override;
    void Set_JoinMixedFields_Values(MemPtr<unsigned int>* ids) override;
    void Set_JoinPosition(std::uint32_t) override {}

    // ---- values: the base answers NULL
    int long_val(RecID) override {
        mIsNull = true;
        return 0;
    }
    long long llong_val(RecID) override {
        mIsNull = true;
        return 0;
    }
    double double_val(RecID) override {
        mIsNull = true;
        return 0.0;
    }
    char16_t* str_val(RecID, char16_t* buffer, int) override {
        mIsNull = true;
        return buffer;
    }
    // A String of max_length (or limit, when smaller) units filled by the
    // buffer form; null for a length of 0.
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    smart_ptr<I_ENode> array_val(RecID) override { return nullptr; }
    smart_ptr<I_ValueVariant> variant_val(RecID) override;
    void Assign(smart_ptr<I_ENode>) override {}
    // Passed to the children, so the fields of an operator tree (the
    // arguments of an SQL function) stand on the record.
    void put_CurrentRecID(RecID id) override;
    smart_ptr<I_Value> toValue() override;

    // ---- lengths
    std::uint32_t GetLengthType() override;
    std::uint32_t max_length(RecID id) override;
    std::uint32_t GetBytes(RecID id) override;
    std::uint32_t define_length(RecID) override { return mMaxLength; }
    std::uint32_t setup_length_type() override { return mLengthType = 2; }
    // None known: max_length is a hint for sizing, not a promise.
    std::uint32_t get_TextBound() override { return kNoTextBound; }

    // ---- what the tree reads
    bool get_IsDirty() const override { return false; }
    bool DependOn(I_FieldEx const*) const override { return false; }
    bool DependOnAny(smart_ptr<FieldList> fields) const override;
    void AddParticipatedFields(smart_ptr<FieldList> fields) override;
    I_FieldEx* DefineUsedField() override { return nullptr; }
    I_Collator* DefineUsedCollator() override { return mCollator; }
    I_FieldEx* GetSingleField() const override { return nullptr; }
    void GetSequences(smart_ptr<SequenceList>&) override {}
    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override;
    LockResult Lock_PointedTable(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner) override;
    bool Unlock_PointedSet(smart_ptr<Set> set, std::uint16_t owner) override;

    // ---- preparation and rewriting
    smart_ptr<I_ENode> Preprocess(Environment*) override { return nullptr; }
    void CleanUp() override {}
    smart_ptr<I_ENode> OptimiseSelf() override { return nullptr; }
    std::uint32_t FindChild(I_ENode const*) const override { return 0; }
    void RemoveChild(std::uint32_t) override {}
    void RemoveChild(I_ENode const*) override {}
    void ReplaceChild(std::uint32_t, smart_ptr<I_ENode>) override {}
    bool CompareTree(I_ENode const* other) const override;
    smart_ptr<RangeList> toRange() const override;

    // Appends a child (function nodes); the base ignores it.
    virtual void AddChild(smart_ptr<I_ENode>) {}
    // The first range of toRange, or empty.
    smart_ptr<Range> toSingleRange() const;

    I_Collator* get_Collator() const { return mCollator; }
    void put_Collator(I_Collator* collator) { mCollator = collator; }
    std::uint32_t get_Volatility() const { return mVolatility; }

protected:
    void put_ResultType(std::uint32_t type) const { mResultType = type; }
    void put_ResultValueType(std::uint32_t type) { mResultValueType = type; }
    void put_CustomType(smart_ptr<I_Type> type);
    void put_Volatility(std::uint32_t v) { mVolatility = v; }
    void put_Depth(std::uint32_t depth) { mDepth = depth; }

    std::uint32_t mNodeType;
    // Function nodes settle their result type lazily, from a const accessor.
    mutable std::uint32_t mResultType = 0;
    std::uint32_t mResultValueType = 0;
    bool mIsNull = false;
    std::uint32_t mLengthType = 0;
    std::uint32_t mMaxLength = 0;
    I_Collator* mCollator = nullptr;
    std::uint32_t mVolatility = kVolatile;
    std::uint32_t mDepth = 1;

private:
    smart_ptr<I_Type> mCustomType;
};

// The placeholder for an empty argument: a new bare node of node type 0.
smart_ptr<I_ENode> MakePlaceholderNode();

// Copies `node` for the tree copy in progress (kept shared through the node
// registry); an empty node stays empty. A node that cannot copy itself is
// refused (xFeatureError 0xA000), so a copy never holds an empty slot.
smart_ptr<I_ENode> CopyChild(I_ENode* node);

// Writes `text` into the caller's buffer of `length` units (terminating zero
// included): at most length - 1 units, then a zero. Answers the position of
// the zero; a buffer without room (length < 1) is left untouched.
char16_t* CopyTextToBuffer(char16_t const* text, std::uint32_t textLength, char16_t* buffer, int length);

}  // namespace orx
