// KeyValue_OnIndex_imp: what every key-value store is. A unique index maps
// each key to a slot number, a bit map marks the slots in use, and a value
// file holds one record per slot; values longer than a VarChar page can hold
// live in a segment file and the slot's record refers to them. This class
// keeps VarChar keys (store kind 1); the structured-key stores change only
// the key (KeyValue_WithKey_imp).
//
// Files (embedded files named ID | owner code << 32 | number << 48):
//   0 slot map     FileOfBits with an 8-byte header: u32 pair count, u32
//                  physical slot count (the highest slot in use)
//   1 index        "KeyValue_UniqueIndex": key -> slot
//   2 value file   VarCharFile, record i = the value of slot i
//   3 reference    the value file's page references
//   4 segments     SegmentFile of 1024-byte segments for long values
// A persistent store keeps them on its database's data volume, a temporary
// one on the temporary volume (made anew at every open), a store in memory
// in memory files.
//
// Value records: empty (NULL, or a freed slot), the variant's image (up to
// kMaxInlineValue bytes), or a reference: varint 101 and the varint of the
// first segment of the value's segment record (compressed when the store is
// and the value is not a picture).
//
// Invariants: a slot's bit is set exactly when the index maps a key to it;
// the pair count is the number of set bits; the physical slot count is the
// highest set bit and the value file holds that many records.
//
// Locking: none of its own. Every operation a host reaches holds the
// database's serialisation (its mutex), as tables do.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "database/i_database_ex.h"
#include "kernel/objects/schema_storable_impl.h"
#include "kernel/objects/gone_mark.h"
#include "indexes/i_index.h"
#include "schema/i_key_value_ex.h"
#include "values/value_compound.h"
#include "storage/files/file_of_bits.h"
#include "storage/files/segment_file.h"
#include "storage/varchar/varchar_file.h"
#include "storage/varchar/varchar_page_layout.h"
#include "zshared/codecs/compressor.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/values/value_variant.h"

namespace orx {

class Encryptable_Imp;
class I_File;
class I_Volume;

class KeyValue_OnIndex_imp : public I_KeyValueEx, public I_SchemaStorable_Impl, noncopyable {
public:
    // Segments of the segment file.
    static constexpr std::uint32_t sSegmentSize = 1024;
    // The longest value kept in the value file itself: what a VarChar page
    // can hold.
    static constexpr std::uint32_t kMaxInlineValue = VarCharPageLayout::kMaxStringLength;
    // Owner codes, the low 16 bits of which go into the file names.
    static constexpr std::uint32_t kOwnerDatabase = 18;
    static constexpr std::uint32_t kOwnerTable = 19;
    static constexpr std::uint32_t kOwnerLink = 20;
    // The compressor of a compressed store: deflate at its best, in chunks
    // of 32 KiB.
    static constexpr int kCompressionLevel = 9;
    static constexpr std::uint32_t kCompressionChunk = 32768;

    // The database is not held: it outlives its stores.
    KeyValue_OnIndex_imp(smart_ptr<I_DatabaseEx> const& database, std::int32_t id, String name, bool inMemory);
    ~KeyValue_OnIndex_imp() override;
    void OnLeaveOwner(GoneMark const& why) override;
    void OnOwnerDropped(GoneMark const& why) override { mGone.Set(why); }
    void OnOwnerDropUndone(GoneMark const& why) override { mGone.ClearIfFrom(why); }

    // ---- I_Storage ----
    bool get_Exists() const override;
    bool get_IsOpen() const override;
    // The database's: a store is read-only exactly when its database is.
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool readOnly) override;
    std::uint64_t get_Size() const override;
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;

    // ---- I_KeyValue ----
    std::int32_t get_ID() const override { return mID; }
    String get_Name() const override { return mName; }
    EKeyValueKind get_Kind() const override { return kKeyValue_ForDatabase; }
    bool get_IsTemporary() const override { return mID < 0 || mInMemory; }
    void put_Compressed(bool on) override;

    // ---- I_KeyValueEx ----
    smart_ptr<I_DatabaseEx> get_Database() const override { return smart_ptr<I_DatabaseEx>(mDatabase); }
    bool get_Compressed() const override {
        auto serial = Serial();
        return mCompressor != nullptr;
    }
    smart_ptr<KeyStructure> get_KeyStructure() const override {
        auto serial = Serial();
        return mKeyStructure;
    }
    std::uint32_t get_PairCount() const override {
        auto serial = Serial();
        return mPairCount;
    }

    smart_ptr<I_Value> MakeNewKeyByStructure() override;
    smart_ptr<I_Value> MakeNewKeyByStructureMaxAllocated() override;
    smart_ptr<I_Value> KeyFromString(String const& text) override;
    String KeyToString(smart_ptr<I_Value const> key) override;
    void InitWithKey(smart_ptr<KeyStructure> structure) override;

    smart_ptr<I_Value> Get(smart_ptr<I_Value const> key) override;
    smart_ptr<I_Value> Get(String const& key) override;
    void Insert(smart_ptr<I_Value const> key, smart_ptr<I_Value const> value) override;
    void Insert(String const& key, smart_ptr<I_Value const> value) override;
    void Update(smart_ptr<I_Value const> key, smart_ptr<I_Value const> value) override;
    void Update(String const& key, smart_ptr<I_Value const> value) override;
    void Upsert(smart_ptr<I_Value const> key, smart_ptr<I_Value const> value) override;
    void Upsert(String const& key, smart_ptr<I_Value const> value) override;
    bool Delete(smart_ptr<I_Value const> key) override;
    bool Delete(String const& key) override;
    void Insert_Raw(smart_ptr<I_Value const> key, smart_ptr<Value_Variant const> value) override;
    void Update_Raw(smart_ptr<I_Value const> key, smart_ptr<Value_Variant const> value) override;
    void Upsert_Raw(smart_ptr<I_Value const> key, smart_ptr<Value_Variant const> value) override;
    smart_ptr<Value_Variant> Get_Raw(smart_ptr<I_Value const> key) override;
    std::uint32_t GetValueRecID(smart_ptr<I_Value const> key) override;
    smart_ptr<Value_Variant> GetValue_Raw(std::uint32_t slot) override;

    // A store with a VarChar key has no masks.
    std::uint32_t DeleteLike(smart_ptr<I_ValueCompound> mask) override;
    std::uint32_t DeleteLike(String const& mask) override;
    std::uint32_t DeleteRegEx(String const& pattern) override;
    std::uint32_t DeleteAll() override;
    smart_ptr<KeyValueVariants> GetLike_Raw(smart_ptr<I_ValueCompound> mask) override;
    smart_ptr<KeyValueMatrix> GetLike_Matrix(String const& mask, std::uint32_t limit, std::uint32_t offset) override;
    smart_ptr<I_KeyValueIterator> MakeNewIterator() override;

    void PutOwnerCipherPair(bool rewrite) override;

    bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) override;
    bool Diagnose(smart_ptr<I_Location> location, EVerboseLevel level) override;
    bool DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* explain) override;
    bool DiagnoseWithExplain(smart_ptr<I_Location> location, EVerboseLevel level, Node_Explain* explain) override;

    // ---- schema ----
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind, std::uint32_t) override { return nullptr; }
    void WriteProperties() override;
    void ReadProperties() override;
    void FinishReadFromSchema() override;

    // ---- for the subclasses, the iterator and tests ----
    // Refuses a key the store cannot hold (xKeyValueError 0x69507).
    virtual void CheckKey(smart_ptr<I_Value const> const& key);
    // The slot for the key: its own when held, else a free one (appended
    // tells that it is new at the end).
    virtual std::uint32_t DefineKeyRecID(I_Value const& key, bool& appended);
    // A free slot, or the one after the last (appended).
    std::uint32_t FreeSlot(bool& appended);
    virtual void MakeDefaultKeyStructure();
    virtual void MakeNewIndexFile(smart_ptr<I_Volume> const& volume);
    // Whether the index keeps the key whole: only such keys can be held, so
    // a lookup of any other finds nothing.
    virtual bool KeyFitsIndex(I_Value const& key) const;
    // The mask of a structured-key store from its text.
    smart_ptr<I_Value> KeyPatternFromString(String const& text);

    void ReadValue(std::uint32_t slot, Value_Variant& value);
    void WriteValue(std::uint32_t slot, Value_Variant const& value);
    std::uint32_t ReadFirstSegmentNumber(std::uint32_t slot);
    // The slot the index gives the key, 0 when none.
    std::uint32_t FindSlot(I_Value const& key) const;
    // Frees a slot whose index entry is gone: clears its value and bit,
    // trims the files when it was the last, counts the pair off.
    void ReleaseSlot(std::uint32_t slot);
    I_Index* get_Index() const { return mIndex.get(); }
    FileOfBits* get_SlotMap() const { return mSlotMap.get(); }
    VarCharFile* get_ValueFile() const { return mValueFile.get(); }
    SegmentFile* get_SegmentFile() const { return mSegmentFile.get(); }
    std::uint32_t get_PhysicalSlotCount() const { return mPhysicalCount; }
    std::uint32_t get_OwnerCode() const { return mOwnerCode; }
    bool get_InMemory() const { return mInMemory; }
    char16_t get_KeyDelimiter() const;
    I_Localizable* get_Localizable() const;
    // The 64-bit name of embedded file `number` of this store.
    std::uint64_t EmbeddedFileName(std::uint32_t number) const;
    // Holds the database's serialisation while it lives.
    std::unique_lock<DatabaseSerial> Serial() const;
    // ---- undo of a statement or transaction (tables/changes/change_log.h) ----
    // Whether the database's log takes undo steps now.
    bool get_LogsChanges() const;
    // The pair of the key as it is now (held in the slot, or not held when
    // slot is 0) comes back at an undo.
    void NoteBeforeChange(I_Value const& key, std::uint32_t slot);
    // Every pair comes back.
    void NoteBeforeEmptying();

    // Counts the changes of the index's pairs (and new index files): a walk
    // that finds it moved since its last step finds its place again by key.
    std::uint64_t get_IndexChanges() const { return mIndexChanges; }

protected:
    // The ID of the table or link that owns the store (0 for the database's).
    virtual std::uint32_t OwnerObjectID() const { return 0; }
    // Whose cipher pair the files are kept under: the database's; a
    // table's store its table's.
    virtual Encryptable_Imp const* CipherOwner_() const;
    // The owner needs a key that it was not given yet.
    bool OwnerAwaitsKey_() const;
    // The files that hold keys and values (the index, the value file, the
    // segments) as their volume keeps them; the slot map and the page
    // references hold neither.
    void ForEachDataFile_(std::function<void(I_File*)> const& step) const;
    void MakeNewFiles();
    void WriteHeader();
    void ReadHeader();
    // The volume of the store's files (null in memory).
    smart_ptr<I_Volume> ChooseVolume() const;
    // A new file for file `number`: in memory or on the volume.
    smart_ptr<I_File> MakeFile(smart_ptr<I_Volume> const& volume, std::uint32_t number) const;
    // Refuses operations on a store whose files are not open.
    void CheckOpen() const;
    // Refuses changes on a read-only database (xDBError 0x51503), as tables do.
    void CheckWritable() const;
    // Refuses keys the index cannot keep whole, as CheckKey does.
    void CheckKeyFits(I_Value const& key);
    void DeleteLastPhysicalRecord(std::uint32_t slot);
    // The rest of a new pair once the index holds it: its value, bit and
    // counts (the index pair taken back when the value cannot be written).
    void FillNewSlot_(I_Value const& key, std::uint32_t slot, bool appended, Value_Variant const& value);
    // Refuses a slot the index names that the store does not have (damage).
    void CheckHeldSlot_(std::uint32_t slot) const;
    std::uint32_t FirstSegmentOf(char const* record, std::uint32_t length) const;
    void WriteFirstSegmentNumber(std::uint32_t slot, std::uint32_t segment);
    void ForEachFile(void (*step)(I_Storage&)) const;
    void ReleaseFiles();

    // Compression.
    void CompressAllRecords();
    void DecompressAllRecords();
    void CompressRecord(std::uint32_t slot, Value_Variant& scratch);
    void DeCompressRecord(std::uint32_t slot);
    void SetCompressedProperty(bool on);

    // Diagnose parts.
    bool DiagnoseSlots(I_OStream* out, EVerboseLevel level);
    bool DiagnoseSegments(smart_ptr<I_OStream> const& stream, EVerboseLevel level, bool& unique);

    I_DatabaseEx* mDatabase;
    // Set once the store has left its owner; Serial, which every operation
    // takes first, answers it.
    GoneMark mGone;
    String mName;
    std::int32_t mID;
    std::uint32_t mOwnerCode = kOwnerDatabase;
    bool mInMemory;
    smart_ptr<KeyStructure> mKeyStructure;
    std::uint32_t mPairCount = 0;
    std::uint32_t mPhysicalCount = 0;
    smart_ptr<FileOfBits> mSlotMap;
    smart_ptr<I_Index> mIndex;
    std::uint64_t mIndexChanges = 0;
    smart_ptr<Value_Variant> mWorkValue;
    smart_ptr<I_LogicalFile> mRefFile;
    smart_ptr<VarCharFile> mValueFile;
    smart_ptr<SegmentFile> mSegmentFile;
    smart_ptr<I_Compressor> mCompressor;
    // Set at open when the schema names the store but its files are gone.
    bool mFilesMissing = false;
    // Opened from the schema while its owner's key was missing.
    bool mAwaitingKey = false;
};

}  // namespace orx
