// Field nodes: the resolved reference to one column. For a given record a
// field node reads the value of one field of one table into its own value
// buffer and answers it through the typed accessors; every expression over
// table columns evaluates through these nodes in the end (search
// conditions, select lists, calculated fields, OLD and NEW in trigger
// bodies, assignment targets in trigger bodies).
//
// ENode_Field::Factory picks the class by the field's type code, so that a
// number, date or time costs one load and one read of the buffer's bytes,
// while strings, money and arrays go through their value objects.
//
// Loading (LoadValueFromField): a record id of 0 reads the field's current
// value (the table's record buffer) unless the node is in own-value mode
// (then the buffer stays as the last positioning left it); a NEW reference
// always reads the record buffer; an OLD reference and the previous-values
// mode read the field's previous values. Nothing is cached by record id.
//
// Ownership: the node holds its field by a plain pointer (the table owns
// its fields and outlives every expression prepared over it) and its
// description (the unresolved reference it came from) by a reference.
// Threading: one thread prepares and evaluates a tree (see i_enode.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "expressions/enode.h"
#include "fields/i_field_ex.h"
#include "kernel/objects/i_trigger.h"
#include "values/array_forms.h"

namespace orx {

class ENode_Field_Desc;
class FieldCellRun;
class I_Field;

// The result type of a field node over a field of the type code (0 for the
// codes no node reads as a value).
std::uint32_t FieldResultType(std::uint32_t typeCode);

class ENode_Field : public ENode {
public:
    using FieldNodeList = ArrayOfSmartPtrs<smart_ptr<ENode_Field>>;
    using PlainFieldList = ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>;

    ENode_Field(smart_ptr<ENode_Field_Desc> description, I_FieldEx* field, ETriggerReferencing referencing);
    // The same, showing the table name the column was written with.
    ENode_Field(smart_ptr<ENode_Field_Desc> description, I_FieldEx* field, String const& tableName,
                ETriggerReferencing referencing);
    // The copy of a tree: the same field, the description copied through
    // the node registry, a fresh value buffer.
    ENode_Field(ENode_Field const& other);
    ~ENode_Field() override;

    // The node for the field by its type code; empty for no field. An OLD
    // reference to a field that no node class reads (BLOB, picture,
    // variant and the like) is refused with xFeatureError 0xA000.
    static smart_ptr<ENode_Field> Factory(smart_ptr<ENode_Field_Desc> description, I_FieldEx* field,
                                          ETriggerReferencing referencing);

    // ---- I_Node
    void Dump(I_OStream& stream) override;
    // A copy bound to the same field, so a copied prepared tree evaluates;
    // preparing the copy again resolves it afresh from its description.
    smart_ptr<I_Node> Clone() override;

    // ---- I_ENode
    bool is_fieldDependent() const override { return true; }
    std::uint32_t get_JoinColumnIndex() const override { return mJoinColumnIndex; }
    smart_ptr<I_TableEx> get_BaseTable() const override;
    void UsePrevValues(bool use) override { mUsePrevValues = use; }
    void SetOwnValueMode(bool own) override {
        mOwnValue = own;
        mNoRecord = false;
    }
    void Set_JoinMixedFields_Values(MemPtr<unsigned int>* row) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    smart_ptr<I_ValueVariant> variant_val(RecID id) override;
    void Assign(smart_ptr<I_ENode> expression) override;
    void put_CurrentRecID(RecID id) override;
    bool get_IsDirty() const override;
    bool DependOn(I_FieldEx const* field) const override { return field != nullptr && field == mField; }
    bool DependOnAny(smart_ptr<FieldList> fields) const override;
    void AddParticipatedFields(smart_ptr<FieldList> fields) override;
    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override;
    // A text field's declared length: its value buffer never holds more,
    // whatever was written or stored.
    std::uint32_t get_TextBound() override;
    I_FieldEx* DefineUsedField() override { return mField; }
    I_FieldEx* GetSingleField() const override { return mField; }
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    void CleanUp() override;
    smart_ptr<I_Value> toValue() override;

    // ---- ENode_Field
    virtual std::uint32_t get_RollupIndex() const { return mRollupIndex; }
    virtual void put_RollupIndex(std::uint32_t index) { mRollupIndex = index; }
    // Only the unresolved reference resolves against a known table.
    virtual smart_ptr<ENode_Field> PreprocessLite(Environment*, I_TableEx*) { return nullptr; }

    // Loads the field's value for the record into the value buffer and sets
    // the null flag (see the file comment). A load re-entered while it runs
    // loads nothing.
    void LoadValueFromField(RecID id);
    // The value to convert from: what a variant buffer holds, else the buffer.
    I_Value* GetRealValue() const;
    // The bound field's name, or an empty text.
    String get_Name() const;
    // The element index of the description (UPDATE of an array element).
    smart_ptr<I_ENode> get_ArrayIndex() const;
    // Binds the node to another field (a join result's): the value buffer
    // takes that field's value type.
    void put_Field(I_FieldEx* field);
    I_FieldEx* get_Field() const { return mField; }
    I_FieldEx* get_HomeField() const { return mHomeField; }
    // The field is a column a query fills with the NULL constant alone: the
    // node is of no type, as that constant is, so that a choice over it
    // (COALESCE, CASE) takes the type of the values beside it. It still
    // reads as its field's type where a value is compared or computed.
    void put_OfNoType() { mOfNoType = true; }
    bool get_IsOfNoType() const override { return mOfNoType || ENode::get_IsOfNoType(); }
    // Checks that the node may be the target of an assignment in the trigger
    // body the environment prepares.
    void Check_Assign_Semantic(Environment* env) const;

    void put_JoinColumnIndex(std::uint32_t index) { mJoinColumnIndex = index; }
    String const& get_ShownTableName() const { return mShownTableName; }
    void put_ShownTableName(String const& name) { mShownTableName = name; }
    ETriggerReferencing get_TriggerReferencing() const { return mTriggerReferencing; }
    smart_ptr<ENode_Field_Desc> const& get_Description() const { return mDescription; }
    RecID get_CurrentRecID() const { return mCurrentRecID; }
    I_Value* get_ValueBuffer() const { return mValue.get(); }

    // Whether the node's values are its field's stored cells as they are:
    // no trigger reference (OLD, NEW), no value of its own, not the
    // previous values, the field's own width.
    bool get_ReadsStoredCells() const;
    // Until EndCellRun the node reads its field's records a run of cells at
    // a time (StFieldRuns); false, and nothing changed, when the field or
    // the reference (OLD, NEW, its own value) does not allow it.
    bool BeginCellRun();
    void EndCellRun();
    // The run begun, or null.
    FieldCellRun* get_CellRun() const { return mRun.get(); }
    // In a run of a text field's cells: true, with the record's text where
    // the run holds it (empty for a NULL; valid until the node reads again)
    // and the null flag set, without the copy into the value buffer (which
    // keeps what it held). False otherwise: read through str_val.
    bool TextInRun(RecID id, std::u16string_view& text);

protected:
    // A copy of the same class over the same field (the Clone of subclasses).
    virtual ENode_Field* CopySelf() const { return new ENode_Field(*this); }
    // Reads the buffer after a load; the bytes of its stored form.
    template <class T>
    T StoredAs() const {
        T v{};
        if (mValue) std::memcpy(&v, mValue->begin(), sizeof(T));
        return v;
    }

    I_FieldEx* mField = nullptr;
    I_FieldEx* mHomeField = nullptr;
    // The node holds the fields it names: a compiled condition kept past a
    // DropField or a Close answers the field's coded error, never freed memory.
    smart_ptr<I_FieldEx> mFieldHeld;
    smart_ptr<I_FieldEx> mHomeFieldHeld;
    RecID mCurrentRecID = 0;
    smart_ptr<I_Value> mValue;
    std::uint32_t mJoinColumnIndex = 0;
    // Set while the node reads the record a join row names.
    bool mReadsRecord = false;
    String mShownTableName;
    bool mUsePrevValues = false;
    ETriggerReferencing mTriggerReferencing = kTriggerRefNone;
    bool mOwnValue = false;
    // The own value stands for no record: the NULL side of an outer join's
    // row. A field that cannot hold NULL has a value that cannot either, so
    // the node says it.
    bool mNoRecord = false;
    bool mLoading = false;
    smart_ptr<ENode_Field_Desc> mDescription;
    std::uint32_t mRollupIndex = 0;
    bool mOfNoType = false;
    std::unique_ptr<FieldCellRun> mRun;  // not copied

private:
    void Bind(I_FieldEx* field);
    // The bytes of the field's current record (a BLOB's own buffer).
    void LoadCurrentBytes();
    // The bytes into the node's BLOB value; null: NULL.
    void PutBytes(std::string const* bytes);
    // A BLOB or picture field reads bytes into a binary buffer.
    bool mBytes = false;
};

// The numeric, date and time fields: the buffer's stored bytes read as T.
template <class T>
class ENode_TypeField : public ENode_Field {
public:
    using ENode_Field::ENode_Field;
    ENode_TypeField(ENode_TypeField const& other) = default;

    int long_val(RecID id) override {
        LoadValueFromField(id);
        if (mIsNull) return 0;
        return ToLong(StoredAs<T>());
    }
    long long llong_val(RecID id) override {
        LoadValueFromField(id);
        if (mIsNull) return 0;
        return ToLLong(StoredAs<T>());
    }
    double double_val(RecID id) override {
        LoadValueFromField(id);
        if (mIsNull) return 0.0;
        T v = StoredAs<T>();
        if constexpr (std::is_same_v<T, bool>) return v ? 1.0 : 0.0;
        return static_cast<double>(v);
    }

protected:
    ENode_Field* CopySelf() const override { return new ENode_TypeField(*this); }

private:
    // Floating values are truncated toward zero and saturate at the ends of
    // the integer; NaN reads as 0.
    template <class I>
    static I Saturated(double d) {
        if (d != d) return 0;
        if (d >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
        if (d <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
        return static_cast<I>(d);
    }
    static int ToLong(T v) {
        if constexpr (std::is_floating_point_v<T>)
            return Saturated<int>(v);
        else
            return static_cast<int>(v);
    }
    static long long ToLLong(T v) {
        if constexpr (std::is_floating_point_v<T>)
            return Saturated<long long>(v);
        else
            return static_cast<long long>(v);
    }
};

// Unsigned 64-bit fields and the OID: the 64 bits read as a signed number.
class ENode_ULLongField : public ENode_Field {
public:
    using ENode_Field::ENode_Field;
    ENode_ULLongField(ENode_ULLongField const& other) = default;
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;

protected:
    ENode_Field* CopySelf() const override { return new ENode_ULLongField(*this); }
};

// The collator a comparison over a text field's values uses: the field's
// own, or, for a field without a collation, the order of code units its
// storage and indexes keep. Null when the value holds no text.
I_Collator* TextValueCollator(I_Value* value);

// Fixed and variable strings and binaries: numbers through the value object.
class ENode_StringField : public ENode_Field {
public:
    using ENode_Field::ENode_Field;
    ENode_StringField(ENode_StringField const& other) = default;
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    I_Collator* DefineUsedCollator() override;

protected:
    ENode_Field* CopySelf() const override { return new ENode_StringField(*this); }
};

// Text fields: their length is asked per record.
class ENode_TextField : public ENode_StringField {
public:
    using ENode_StringField::ENode_StringField;
    ENode_TextField(ENode_TextField const& other) = default;
    std::uint32_t define_length(RecID id) override;

protected:
    ENode_Field* CopySelf() const override { return new ENode_TextField(*this); }
};

// BLOB and picture fields: the buffer holds the record's bytes (a binary
// value), not the chain number the field's own value is. Their text is the
// bytes read as UTF-8, as SQLite casts a BLOB to text; comparisons and the
// byte functions read the bytes themselves (expressions/node_bytes.h).
class ENode_BlobField : public ENode_Field {
public:
    ENode_BlobField(smart_ptr<ENode_Field_Desc> description, I_FieldEx* field, ETriggerReferencing referencing);
    ENode_BlobField(ENode_BlobField const& other) = default;
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t define_length(RecID id) override;
    I_Collator* DefineUsedCollator() override { return nullptr; }
    // The record's bytes: false for NULL.
    bool ReadBytes(RecID id, std::string& bytes);

protected:
    ENode_Field* CopySelf() const override { return new ENode_BlobField(*this); }

private:
    std::string Text(RecID id);
};

class ENode_MoneyField : public ENode_Field {
public:
    using ENode_Field::ENode_Field;
    ENode_MoneyField(ENode_MoneyField const& other) = default;
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;

protected:
    ENode_Field* CopySelf() const override { return new ENode_MoneyField(*this); }
};

class ENode_ArrayField : public ENode_Field {
public:
    using ENode_Field::ENode_Field;
    ENode_ArrayField(ENode_ArrayField const& other) = default;
    std::uint32_t get_ArrayResultType() const override;
    std::uint32_t get_ArrayItemsCount() const override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    smart_ptr<I_ENode> array_val(RecID id) override;

protected:
    ENode_Field* CopySelf() const override { return new ENode_ArrayField(*this); }
};

// Puts the node at the 1-based position of items and appends its field to
// fields; a field that is in fields already is refused with xInterruptError
// 0x57502 naming it, and neither list changes.
void Replace_ENodeField_Item(smart_ptr<ENode_Field> node, std::uint32_t position,
                             smart_ptr<ENode_Field::FieldNodeList> items,
                             smart_ptr<ENode_Field::PlainFieldList> fields);

// The token texts of the SQL tree builders (UTF-8) as UTF-16 strings.
String toString(std::string const& text);
String* toNewString(std::string const& text);
smart_ptr<ArrayOfPtrs<String*>> toStringArray(smart_ptr<ArrayOfClasses<std::string>> texts);

}  // namespace orx
