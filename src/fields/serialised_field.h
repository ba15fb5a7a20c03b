// The layer every field object is made with: each operation of the field's
// interfaces takes the serialisation (kernel/objects/database_serial.h) and calls
// the field class's own. The field factory makes Serialised<C> of every
// class C, so that whatever a class overrides, a host's call on any thread
// takes its turn; inner calls nest at the cost of a thread-local count.
//
// A diagnose task checks its field under a lent serialisation; there the
// layer takes nothing (StEntrySerial), so fields are checked side by side.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "fields/field_imp.h"
#include "fields/i_fld_approximate.h"
#include "fields/i_fld_array.h"
#include "fields/i_fld_blob.h"
#include "fields/i_fld_picture.h"
#include "fields/i_fld_string.h"
#include "kernel/objects/database_serial.h"

namespace orx {

// The operations of I_FieldEx and the pattern searches of Field_Imp, save
// the four that a field which is also a link shares with I_Link by name
// (SerialisedFieldShared adds them for every other field).
template <class Base>
class SerialisedFieldCore : public Base {
public:
    using Base::Base;
    using S = StEntrySerial;

    // The pattern of the whole layer: s takes the serialisation first and gives it back once the
    // return value is built, also when Base throws. The call has to be written with Base::, since
    // an unqualified one would be virtual and enter this same override without end. The override
    // keyword makes a changed signature fail to compile, but a new virtual operation that a field
    // class implements compiles without a wrapper and then runs without taking its turn, so its
    // wrapper has to be added by hand.
    void FinishCreate(I_TableEx* t, std::uint32_t type, std::uint16_t flags,
                      smart_ptr<I_PropertyContainer> props) override {
        S s;
        Base::FinishCreate(t, type, flags, std::move(props));
    }
    void FinishConvert(I_TableEx* t, std::uint32_t type, std::uint16_t flags,
                       smart_ptr<I_PropertyContainer> props) override {
        // props is moved because a parameter outlives s, whose destructor runs first. Handed on,
        // the reference is kept or dropped by Base while the serialisation is still held. The same
        // goes for the smart pointers moved in the searches below.
        S s;
        Base::FinishConvert(t, type, flags, std::move(props));
    }
    void InitCloned(I_FieldEx* source, I_TableEx* t) override {
        // The guard is built without naming a field, so it is no lock of this one object: a single
        // hold covers both this field and source. Calls that Base makes on source, if that is a
        // Serialised field too, nest on this thread instead of waiting for themselves.
        S s;
        Base::InitCloned(source, t);
    }

    // ---- identity and settings ----
    String get_Name() const override { S s; return Base::get_Name(); }
    bool get_NameIs(String const& name) const override { S s; return Base::get_NameIs(name); }
    void put_Name(String const& name) override { S s; Base::put_Name(name); }
    // Even a getter that returns a constant, as ZRecID::get_Type does, is wrapped, because the
    // layer cannot know what a field class does in its override. A virtual getter called from
    // inside Base starts again at the outermost layer and nests there.
    std::uint32_t get_Type() const override { S s; return Base::get_Type(); }
    String get_TypeString(char const* locale) const override { S s; return Base::get_TypeString(locale); }
    std::uint32_t get_MaxLength() const override { S s; return Base::get_MaxLength(); }
    bool put_MaxLength(std::uint32_t length) override { S s; return Base::put_MaxLength(length); }
    std::uint16_t get_ColumnIndex() const override { S s; return Base::get_ColumnIndex(); }
    void put_ColumnIndex(std::uint16_t index) override { S s; Base::put_ColumnIndex(index); }
    String get_MethodText() const override { S s; return Base::get_MethodText(); }
    // The returned reference is made before s ends, so fetching the pointer and counting it are
    // one turn. What the caller then does with the object is no longer covered by this guard.
    smart_ptr<I_Method> get_Method() const override { S s; return Base::get_Method(); }
    smart_ptr<I_PropertyContainer> get_Properties() const override { S s; return Base::get_Properties(); }
    String get_IndexName() const override { S s; return Base::get_IndexName(); }
    void put_IndexName(String const& name) override { S s; Base::put_IndexName(name); }
    smart_ptr<I_Unknown> get_IndexStyle() const override { S s; return Base::get_IndexStyle(); }
    void DetachIndexStyle(I_IndexStyle const* style) override { S s; Base::DetachIndexStyle(style); }
    std::uint32_t DefineIndexType(bool flag) const override { S s; return Base::DefineIndexType(flag); }
    std::uint32_t get_JoinColumnIndex() const override { S s; return Base::get_JoinColumnIndex(); }
    bool get_NullableForOuterJoin() const override { S s; return Base::get_NullableForOuterJoin(); }

    // ---- flags ----
    bool get_Nullable() const override { S s; return Base::get_Nullable(); }
    bool get_Indexed() const override { S s; return Base::get_Indexed(); }
    bool get_Unique() const override { S s; return Base::get_Unique(); }
    bool get_Identity() const override { S s; return Base::get_Identity(); }
    bool get_IsMethod() const override { S s; return Base::get_IsMethod(); }
    bool get_IndexHashed() const override { S s; return Base::get_IndexHashed(); }
    std::uint16_t get_FlagsAlwaysON() const override { S s; return Base::get_FlagsAlwaysON(); }
    std::uint16_t get_FlagsAlwaysOFF() const override { S s; return Base::get_FlagsAlwaysOFF(); }
    void put_StorageIndexed(bool on) override { S s; Base::put_StorageIndexed(on); }
    void put_ForceIndexed(bool on) override { S s; Base::put_ForceIndexed(on); }
    void put_Nullable(bool on) override { S s; Base::put_Nullable(on); }
    // One call is one turn. A caller that tests get_Indexed and then calls put_Indexed takes two,
    // and another thread may run between them unless the caller holds the serialisation around
    // both.
    void put_Indexed(bool on) override { S s; Base::put_Indexed(on); }
    void put_Unique(bool on) override { S s; Base::put_Unique(on); }
    void put_IndexHashed(bool on) override { S s; Base::put_IndexHashed(on); }
    void put_StorageUnique(bool on) override { S s; Base::put_StorageUnique(on); }
    void ClearAllIndexedFlags() override { S s; Base::ClearAllIndexedFlags(); }
    void OnCreate_AddConstraints(I_TableEx* t) override { S s; Base::OnCreate_AddConstraints(t); }
    void AddToIndex(RecID id) override { S s; Base::AddToIndex(id); }
    void DeleteFromIndex(RecID id, bool usePrevious) override { S s; Base::DeleteFromIndex(id, usePrevious); }

    // ---- diagnosis and maintenance ----
    bool DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) override {
        S s;
        return Base::DiagnoseWithExplain(std::move(stream), level, node);
    }
    // A kind's own Compact overloads (a blob's in steps) stay in reach.
    using Base::Compact;
    // This declaration takes the place of the Compact() that the using-declaration brings in, so a
    // call without arguments lands here. For a field with I_FldBlobEx the overload with steps is
    // found in Base, where SerialisedFldBlob has already wrapped it.
    void Compact() override { S s; Base::Compact(); }
    void Defragment() override { S s; Base::Defragment(); }
    void Reindex() override { S s; Base::Reindex(); }
    void Repair() override { S s; Base::Repair(); }

    // ---- table and storage ----
    I_TableEx* get_TableEx() const override { S s; return Base::get_TableEx(); }
    I_Record* get_Record() const override { S s; return Base::get_Record(); }
    RecID get_RecID() const override { S s; return Base::get_RecID(); }
    smart_ptr<I_FldStorage> get_Storage() const override { S s; return Base::get_Storage(); }
    I_FieldEx* get_Brother() const override { S s; return Base::get_Brother(); }
    std::uint16_t get_OriginalFieldID() const override { S s; return Base::get_OriginalFieldID(); }
    std::uint32_t get_OriginalTableID() const override { S s; return Base::get_OriginalTableID(); }
    void MakeNewFiles(bool flag) override { S s; Base::MakeNewFiles(flag); }
    void OnAfterMakeNewFileStorage(smart_ptr<I_File> file) override {
        S s;
        Base::OnAfterMakeNewFileStorage(std::move(file));
    }

    // ---- the value buffer of the current record ----
    bool get_IsNull() const override { S s; return Base::get_IsNull(); }
    void put_IsNull(bool isNull, EValueAccess access) override { S s; Base::put_IsNull(isNull, access); }
    smart_ptr<I_Value> get_Value() const override { S s; return Base::get_Value(); }
    // Overloads have to be overridden side by side. A get_Value declared here hides those of Base
    // by name, so one left out could not be called through this type, while a call through an
    // interface would reach it without the guard.
    smart_ptr<I_Value> get_Value(EValueAccess access) override { S s; return Base::get_Value(access); }
    void put_Value(I_Value const& value) override { S s; Base::put_Value(value); }
    bool get_IsDirty() const override { S s; return Base::get_IsDirty(); }
    void put_IsDirty(bool dirty) override { S s; Base::put_IsDirty(dirty); }
    EValueAccess get_ValueMode() const override { S s; return Base::get_ValueMode(); }
    bool get_IsAsRead() const override { S s; return Base::get_IsAsRead(); }
    bool CheckIfNewValueDiffer() const override { S s; return Base::CheckIfNewValueDiffer(); }
    void SetBlank(EValueAccess access) override { S s; Base::SetBlank(access); }
    void AssignDefault() override { S s; Base::AssignDefault(); }
    smart_ptr<I_Value> get_DefaultValue() const override { S s; return Base::get_DefaultValue(); }
    void put_DefaultValue(I_Value const* value) override { S s; Base::put_DefaultValue(value); }
    bool get_IsDefaultExpressionCorrect() override { S s; return Base::get_IsDefaultExpressionCorrect(); }
    void EraseDefaultExprTree() override { S s; Base::EraseDefaultExprTree(); }

    // ---- per-record storage ----
    // A column of a join result reads by the join's rows: the row's record
    // of its column, or NULL for the missing side of an outer row.
    std::uint32_t ReadValue(RecID id) override {
        // ReadByJoinRow is given two callables: one reads the record it is handed, the other sets
        // NULL where the row has none. The prefix this-> is needed because Base is a template
        // parameter, and an unqualified name would not be looked up in it. The lambdas capture by
        // reference, so they may run only during this call, which also keeps them under s.
        S s;
        return this->ReadByJoinRow(
            id, [&](RecID r) { return Base::ReadValue(r); },
            [&] {
                // put_IsNull comes first and put_IsDirty(false) second, so that the buffer ends up
                // clean even if setting NULL marks it as changed. Base:: goes straight past the
                // overrides of this class, as s is already held.
                Base::put_IsNull(true, kValueAccessUpdate);
                Base::put_IsDirty(false);
            });
    }
    std::uint32_t ReadValue(RecID id, I_Value* value) const override {
        S s;
        return this->ReadByJoinRow(
            id, [&](RecID r) { return Base::ReadValue(r, value); },
            [&] {
                // The missing side touches only the caller's value here, not the field's own
                // buffer as the other overload does. A null value is accepted, just as Put in
                // pseudo_fields.cpp accepts it; there is then nothing to set.
                if (value) value->put_IsNull(true);
            });
    }
    std::uint32_t ReadRecordValue(RecID id) override {
        S s;
        // Only a reader is passed, with no fallback for a missing side. It calls Base::ReadValue,
        // because plain ReadValue is the override above, which would take r for a row of a join
        // result and look up a record for it.
        return this->ReadRecord(id, [&](RecID r) { return Base::ReadValue(r); });
    }
    std::uint32_t ReadRecordValue(RecID id, I_Value* value) const override {
        S s;
        return this->ReadRecord(id, [&](RecID r) { return Base::ReadValue(r, value); });
    }
    // Writes, index updates, deletes and undo steps pass id on as given; only the two ReadValue
    // overloads go through ReadByJoinRow. So id has to name a record of the field here, not a row
    // of a join result.
    std::uint32_t WriteValue(RecID id) override { S s; return Base::WriteValue(id); }
    std::uint32_t WriteValue(RecID id, I_Value const* value) override { S s; return Base::WriteValue(id, value); }
    void OnDeleteRecord(RecID id) override { S s; Base::OnDeleteRecord(id); }
    // The whole set is handled in one turn, so calls from other threads come before or after it. A
    // loop over OnDeleteRecord would let them in between two records.
    void OnDeleteRecords(BitSet const& records) override { S s; Base::OnDeleteRecords(records); }
    void UndoInsert(RecID id) override { S s; Base::UndoInsert(id); }
    void UndoUpdate(RecID id) override { S s; Base::UndoUpdate(id); }
    void UndoDelete(RecID id) override { S s; Base::UndoDelete(id); }
    std::uint32_t ReadPrevValue(RecID id) override { S s; return Base::ReadPrevValue(id); }
    smart_ptr<I_Value> LoadOldValue(RecID id) override { S s; return Base::LoadOldValue(id); }

    // ---- searches ----
    smart_ptr<BitSet> FindValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                ESearch kind) const override {
        // kind has no default here, and an override does not inherit one. ZRecID::FindValue can be
        // called with two arguments through its own type, but a call through the Serialised type
        // made from it has to name kind.
        S s;
        return Base::FindValue(std::move(value), std::move(selection), kind);
    }
    smart_ptr<BitSet> FindNotValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                   ESearch kind) const override {
        S s;
        return Base::FindNotValue(std::move(value), std::move(selection), kind);
    }
    smart_ptr<ArraySet> FindValueAsArraySet(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                            std::uint32_t limit, ESearch kind) const override {
        S s;
        return Base::FindValueAsArraySet(std::move(value), std::move(selection), limit, kind);
    }
    RecID FindSingleValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection, ESearch kind) const override {
        S s;
        return Base::FindSingleValue(std::move(value), std::move(selection), kind);
    }
    RecID FindFirst(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection, ESearch kind) const override {
        S s;
        return Base::FindFirst(std::move(value), std::move(selection), kind);
    }
    bool ValueExists(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection, std::uint32_t* count,
                     ESearch kind) const override {
        S s;
        return Base::ValueExists(std::move(value), std::move(selection), count, kind);
    }
    smart_ptr<BitSet> FindRange(smart_ptr<Range const> range, smart_ptr<BitSet> selection,
                                ESearch kind) const override {
        S s;
        return Base::FindRange(std::move(range), std::move(selection), kind);
    }
    smart_ptr<ArraySet> FindRangeAsArraySet(smart_ptr<Range const> range, smart_ptr<BitSet> selection,
                                            std::uint32_t limit, ESearch kind) const override {
        S s;
        return Base::FindRangeAsArraySet(std::move(range), std::move(selection), limit, kind);
    }
    smart_ptr<BitSet> FindValues(ValueList& values, smart_ptr<BitSet> selection, ESearch kind) const override {
        // The list comes by non-const reference and is not copied, so Base works on the caller's
        // own list and may change it. The guard orders field calls only: another thread that
        // touches the same list meanwhile is kept out only if it holds the serialisation too. The
        // same applies to the range lists below.
        S s;
        return Base::FindValues(values, std::move(selection), kind);
    }
    smart_ptr<BitSet> FindRanges(RangeList& ranges, smart_ptr<BitSet> selection, ESearch kind) const override {
        S s;
        return Base::FindRanges(ranges, std::move(selection), kind);
    }
    smart_ptr<BitSet> FindValuesAndRanges(ValueList& values, RangeList& ranges, smart_ptr<BitSet> selection,
                                          ESearch kind) const override {
        S s;
        return Base::FindValuesAndRanges(values, ranges, std::move(selection), kind);
    }
    smart_ptr<BitSet> FindNulls(smart_ptr<BitSet> selection, ESearch kind) const override {
        S s;
        return Base::FindNulls(std::move(selection), kind);
    }
    smart_ptr<BitSet> FindNotNulls(smart_ptr<BitSet> selection, ESearch kind) const override {
        S s;
        return Base::FindNotNulls(std::move(selection), kind);
    }
    smart_ptr<BitSet> FindNulls_WithExplain(smart_ptr<BitSet> selection, ESearch kind,
                                            Node_Explain* node) const override {
        S s;
        return Base::FindNulls_WithExplain(std::move(selection), kind, node);
    }
    smart_ptr<BitSet> FindNotNulls_WithExplain(smart_ptr<BitSet> selection, ESearch kind,
                                               Node_Explain* node) const override {
        S s;
        return Base::FindNotNulls_WithExplain(std::move(selection), kind, node);
    }
    smart_ptr<BitSet> InvertSelection(smart_ptr<BitSet> set) const override {
        S s;
        return Base::InvertSelection(std::move(set));
    }
    smart_ptr<BitSet> InvertSelection_WithExplain(smart_ptr<BitSet> set, Node_Explain* node) const override {
        S s;
        return Base::InvertSelection_WithExplain(std::move(set), node);
    }
    smart_ptr<BitSet> FindDistinct(smart_ptr<BitSet> selection, ESearch kind) const override {
        S s;
        return Base::FindDistinct(std::move(selection), kind);
    }
    smart_ptr<BitSet> FindLike(smart_ptr<I_Value> pattern, char16_t escape, smart_ptr<BitSet> selection,
                               ESearch kind) const override {
        // s is not given back during the search. A pattern that has to be tried on many values
        // therefore keeps the field calls of other threads waiting until the set is returned.
        S s;
        return Base::FindLike(std::move(pattern), escape, std::move(selection), kind);
    }
    smart_ptr<BitSet> FindILike(smart_ptr<I_Value> pattern, char16_t escape, smart_ptr<BitSet> selection,
                                ESearch kind) const override {
        S s;
        return Base::FindILike(std::move(pattern), escape, std::move(selection), kind);
    }
    smart_ptr<BitSet> FindRegEx(smart_ptr<I_Value> pattern, smart_ptr<BitSet> selection, ESearch kind) const override {
        S s;
        return Base::FindRegEx(std::move(pattern), std::move(selection), kind);
    }

    // ---- I_EncryptableEx ----
    void UseEncryptionKey(smart_ptr<EncryptionKey> const& key) override { S s; Base::UseEncryptionKey(key); }
    bool get_IsEncrypted() const override { S s; return Base::get_IsEncrypted(); }
};

// The four operations a field shares by name with I_Link.
template <class Base>
class SerialisedFieldShared : public Base {
public:
    using Base::Base;

    // The guard's type is written out because this class declares no alias S, and the one in
    // SerialisedFieldCore is not found: unqualified names are not looked up in a base that depends
    // on a template parameter. For the same reason each layer that uses S declares it again.
    std::uint16_t get_ID() const override { StEntrySerial s; return Base::get_ID(); }
    bool get_IsTemporary() const override { StEntrySerial s; return Base::get_IsTemporary(); }
    bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) override {
        StEntrySerial s;
        return Base::Diagnose(std::move(stream), level);
    }
    std::uint64_t get_Size() const override { StEntrySerial s; return Base::get_Size(); }
};

// ---- the faces of some kinds ----

template <class Base>
class SerialisedFldString : public Base {
public:
    using Base::Base;
    using S = StEntrySerial;

    // In the chain built by SerialisedFaces this layer lies nearest to the field class, so Base is
    // that class itself. It is added only to classes derived from I_FldString, and so may count on
    // Base having these operations.
    bool get_IndexByWords() const override { S s; return Base::get_IndexByWords(); }
    void put_IndexByWords(bool on) override { S s; Base::put_IndexByWords(on); }
    bool get_IsSingleByte() const override { S s; return Base::get_IsSingleByte(); }
    smart_ptr<BitSet> FindStartsWith(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                     ESearch search) const override {
        S s;
        return Base::FindStartsWith(std::move(value), std::move(selection), search);
    }
    smart_ptr<BitSet> FindEndsWith(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                   ESearch search) const override {
        S s;
        return Base::FindEndsWith(std::move(value), std::move(selection), search);
    }
    smart_ptr<BitSet> FindContains(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                   ESearch search) const override {
        S s;
        return Base::FindContains(std::move(value), std::move(selection), search);
    }
    String SplitToWords(String const& text) const override { S s; return Base::SplitToWords(text); }
    void TakeStoredText(I_Value& value) override { S s; Base::TakeStoredText(value); }
};

// Layer of the fields with I_FldBlobEx. Size and bytes come from separate calls, each a turn of
// its own: a thread that asks get_DataSize, makes a buffer and then calls ReadData has to hold the
// serialisation across all three if the size is to match the data it reads.
template <class Base>
class SerialisedFldBlob : public Base {
public:
    using Base::Base;
    using S = StEntrySerial;

    std::uint32_t get_SegmentSize() const override { S s; return Base::get_SegmentSize(); }
    void put_SegmentSize(std::uint32_t size) override { S s; Base::put_SegmentSize(size); }
    bool get_Compressed() const override { S s; return Base::get_Compressed(); }
    void put_Compressed(bool on) override { S s; Base::put_Compressed(on); }
    std::uint32_t get_DataSize() const override { S s; return Base::get_DataSize(); }
    void put_DataSize(std::uint32_t size) override { S s; Base::put_DataSize(size); }
    std::uint32_t get_FirstSegment() const override { S s; return Base::get_FirstSegment(); }
    void DeleteData() override { S s; Base::DeleteData(); }
    std::uint32_t ReadData(char* buffer, std::uint32_t size) const override {
        S s;
        return Base::ReadData(buffer, size);
    }
    std::uint32_t WriteData(char const* buffer, std::uint32_t size) override {
        S s;
        return Base::WriteData(buffer, size);
    }
    void ToFile(I_Location const& location) override { S s; Base::ToFile(location); }
    void FromFile(I_Location const& location) override { S s; Base::FromFile(location); }
    using Base::Compact;
    // The serialisation goes back when the call returns, unless an outer guard holds it, so a
    // caller that compacts in several calls lets other threads in between. Compact() without
    // arguments, wrapped in SerialisedFieldCore, is a single turn instead.
    bool Compact(std::uint32_t steps) override { S s; return Base::Compact(steps); }
    void put_WriteDataAsBlob(bool on) override { S s; Base::put_WriteDataAsBlob(on); }
    bool get_WriteDataAsBlob() const override { S s; return Base::get_WriteDataAsBlob(); }
    std::uint32_t ReadStartSegmentValue(std::uint32_t id) override { S s; return Base::ReadStartSegmentValue(id); }
    std::uint32_t get_DataSize_IgnoreCompression() const override {
        S s;
        return Base::get_DataSize_IgnoreCompression();
    }
    std::uint32_t ReadData_IgnoreCompression(char* buffer, std::uint32_t size) const override {
        S s;
        return Base::ReadData_IgnoreCompression(buffer, size);
    }
    std::uint32_t WriteData_IgnoreCompression(char const* data, std::uint32_t size,
                                              std::uint32_t uncompressedSize) override {
        S s;
        return Base::WriteData_IgnoreCompression(data, size, uncompressedSize);
    }
};

// Layer of the fields with I_FldPicture. Where the class has I_FldBlobEx too, the blob layer lies
// beneath this one, and virtual blob operations called while a picture is read or written nest in
// the guard taken here, so the picture call remains one turn.
template <class Base>
class SerialisedFldPicture : public Base {
public:
    using Base::Base;
    using S = StEntrySerial;

    std::uint16_t get_DefQuality() const override { S s; return Base::get_DefQuality(); }
    void put_DefQuality(std::uint16_t quality) override { S s; Base::put_DefQuality(quality); }
    std::uint32_t get_PictureType() const override { S s; return Base::get_PictureType(); }
    // The unique_ptr hands the picture to the caller, who alone destroys it, possibly long after
    // this turn has ended.
    std::unique_ptr<Picture> ReadPicture() const override { S s; return Base::ReadPicture(); }
    bool ReadPictureAs(std::uint32_t type, std::uint16_t quality, std::vector<char>& data,
                       std::uint32_t& size) const override {
        S s;
        return Base::ReadPictureAs(type, quality, data, size);
    }
    bool WritePictureAs(Picture const* picture, std::uint32_t type, std::uint16_t quality,
                        std::uint32_t flags) override {
        S s;
        return Base::WritePictureAs(picture, type, quality, flags);
    }
    // The layer checks neither the pointer nor the sizes, and makes no copy. The pixels belong to
    // the caller and have to stay valid and unchanged until the call returns, including the time
    // spent waiting for the serialisation.
    bool WritePixMapAs(void const* pixmap, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                       std::uint32_t type, std::uint16_t quality) override {
        S s;
        return Base::WritePixMapAs(pixmap, width, height, depth, type, quality);
    }
    bool ReadAsPixMap(std::vector<std::uint8_t>& pixmap, std::uint32_t& width, std::uint32_t& height,
                      std::uint32_t& depth) const override {
        S s;
        return Base::ReadAsPixMap(pixmap, width, height, depth);
    }
};

// Layer of the fields with I_FldArray. get_Compressed and put_Compressed also stand in the blob
// and variant layers, so a class with two of these faces has them wrapped twice. For an array that
// is also a blob, the call runs through SerialisedFldArray, then SerialisedFldBlob, then the field
// class, with two guards nested.
template <class Base>
class SerialisedFldArray : public Base {
public:
    using Base::Base;
    using S = StEntrySerial;

    bool get_Compressed() const override { S s; return Base::get_Compressed(); }
    void put_Compressed(bool on) override { S s; Base::put_Compressed(on); }
    std::uint32_t get_DimSize() const override { S s; return Base::get_DimSize(); }
    void put_DimSize(std::uint32_t count) override { S s; Base::put_DimSize(count); }
    std::uint32_t get_ItemsType() const override { S s; return Base::get_ItemsType(); }
    void put_ItemsType(std::uint32_t type) override { S s; Base::put_ItemsType(type); }
};

template <class Base>
class SerialisedFldVariant : public Base {
public:
    using Base::Base;

    bool get_Compressed() const override { StEntrySerial s; return Base::get_Compressed(); }
    void put_Compressed(bool on) override { StEntrySerial s; Base::put_Compressed(on); }
};

// Layer of the fields with I_FldApproximate, the outermost of the face layers; only
// SerialisedFieldCore and SerialisedFieldShared lie around it.
template <class Base>
class SerialisedFldApproximate : public Base {
public:
    using Base::Base;
    using S = StEntrySerial;

    std::uint16_t get_Precision() const override { S s; return Base::get_Precision(); }
    // The setter's result is Base's answer from the same turn. Asking get_Precision afterwards
    // would be a second turn, in which a change by another thread could already show.
    std::uint16_t put_Precision(std::uint16_t precision) override { S s; return Base::put_Precision(precision); }
    std::uint16_t get_Scale() const override { S s; return Base::get_Scale(); }
    std::uint16_t put_Scale(std::uint16_t scale) override { S s; return Base::put_Scale(scale); }
};

// Base with the layer of a face when it has that face.
template <class Face, template <class> class Layer, class Base>
using SerialisedFace = std::conditional_t<std::is_base_of_v<Face, Base>, Layer<Base>, Base>;

// Works from the inside out: C is tested for I_FldString, then each result for the next face. A
// layer derives from what it wraps, so the later tests still see the faces of C. A class with
// I_FldPicture and I_FldBlobEx becomes SerialisedFldPicture over SerialisedFldBlob over C; one
// with no face stays C. The layer of an absent face is named but not instantiated, so the
// operations it would call need not exist. Inherited constructors let the finished type be built
// with the arguments of C.
template <class C>
using SerialisedFaces = SerialisedFace<
    I_FldApproximate, SerialisedFldApproximate,
    SerialisedFace<I_FldVariant, SerialisedFldVariant,
                   SerialisedFace<I_FldArray, SerialisedFldArray,
                                  SerialisedFace<I_FldPicture, SerialisedFldPicture,
                                                 SerialisedFace<I_FldBlobEx, SerialisedFldBlob,
                                                                SerialisedFace<I_FldString,
                                                                               SerialisedFldString, C>>>>>>;

// What the field factory makes of a field class.
template <class C>
using Serialised = SerialisedFieldShared<SerialisedFieldCore<SerialisedFaces<C>>>;

}  // namespace orx
