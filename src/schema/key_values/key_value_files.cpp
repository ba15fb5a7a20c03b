// KeyValue_OnIndex_imp: construction, the five files and their life (create,
// open, flush, close, throw out), the header, and the store's properties in
// the schema.
#include <cinttypes>

#include "indexes/index_factory.h"
#include "kernel/encryption/encryptable_imp.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "schema/constraints/key_texts.h"
#include "schema/key_values/key_value_on_index_imp.h"
#include "storage/files/file_cipher_pair.h"
#include "storage/i_database_storage.h"
#include "storage/files/logical_file.h"
#include "storage/volume/file_aspect_byte_swapped.h"
#include "storage/volume/i_volume.h"
#include "zshared/streams/file_ram.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/values/value_string.h"

namespace orx {

namespace {

enum : std::uint32_t { kFileSlotMap = 0, kFileIndex = 1, kFileValues = 2, kFileReferences = 3, kFileSegments = 4 };

// The slot map's header: pair count, physical slot count.
constexpr std::uint16_t kHeaderSize = 8;
constexpr std::uint64_t kPairCountAt = 0;
constexpr std::uint64_t kPhysicalCountAt = 4;

}  // namespace

KeyValue_OnIndex_imp::KeyValue_OnIndex_imp(smart_ptr<I_DatabaseEx> const& database, std::int32_t id, String name,
                                           bool inMemory)
    : I_SchemaStorable_Impl(kSysItem_KeyValue),
      mDatabase(database.get()),
      mName(std::move(name)),
      mID(id),
      mInMemory(inMemory),
      mWorkValue(new Value_Variant(get_Localizable())) {}

KeyValue_OnIndex_imp::~KeyValue_OnIndex_imp() = default;

void KeyValue_OnIndex_imp::OnLeaveOwner(GoneMark const& why) {
    // Only the first leave counts: a dropped store of a table that goes
    // later still answers that it was dropped.
    if (mGone.get_IsGone()) return;
    {
        DatabaseSerial* mutex = mDatabase ? mDatabase->get_Mutex() : nullptr;
        auto serial = mutex ? std::unique_lock<DatabaseSerial>(*mutex) : std::unique_lock<DatabaseSerial>();
        mGone.Set(why);
        try {
            ForEachFile([](I_Storage& f) {
                if (f.get_IsOpen()) f.Close();
            });
        } catch (xException const&) {
            // Files that will not close are of no use to anyone now either.
        }
        ReleaseFiles();
    }
    mDatabase = nullptr;
}

std::unique_lock<DatabaseSerial> KeyValue_OnIndex_imp::Serial() const {
    mGone.Check();
    DatabaseSerial* mutex = mDatabase ? mDatabase->get_Mutex() : nullptr;
    return mutex ? std::unique_lock<DatabaseSerial>(*mutex) : std::unique_lock<DatabaseSerial>();
}

char16_t KeyValue_OnIndex_imp::get_KeyDelimiter() const { return mDatabase ? mDatabase->get_KeyDelimiter() : u'.'; }

I_Localizable* KeyValue_OnIndex_imp::get_Localizable() const {
    return mDatabase ? static_cast<I_Localizable*>(mDatabase->QueryInterface(IID_I_Localizable)) : nullptr;
}

// ---- I_Storage ---------------------------------------------------------------------------

bool KeyValue_OnIndex_imp::get_Exists() const { return mIndex && mIndex->get_Exists(); }

bool KeyValue_OnIndex_imp::get_IsOpen() const { return mIndex && mIndex->get_IsOpen(); }

bool KeyValue_OnIndex_imp::get_IsReadOnly() const {
    if (!mDatabase) throw xFeatureError(0xA000, String("get_IsReadOnly() for not-inited KeyValue"));
    return mDatabase->get_IsReadOnly();
}

void KeyValue_OnIndex_imp::put_IsReadOnly(bool) {
    throw xFeatureError(0xA000, String("Read-only access for particular KeyVaule"));
}

std::uint64_t KeyValue_OnIndex_imp::get_Size() const {
    std::uint64_t size = 0;
    if (mSlotMap) size += mSlotMap->get_Size();
    if (mIndex) size += mIndex->get_Size();
    if (mRefFile) size += mRefFile->get_Size();
    if (mValueFile) size += mValueFile->get_Size();
    if (mSegmentFile) size += mSegmentFile->get_Size();
    return size;
}

// ---- files --------------------------------------------------------------------------------

std::uint64_t KeyValue_OnIndex_imp::EmbeddedFileName(std::uint32_t number) const {
    std::uint64_t owner = static_cast<std::uint64_t>(mOwnerCode & 0xFFFF);
    if (mOwnerCode == kOwnerDatabase)
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(mID)) | owner << 32 |
               static_cast<std::uint64_t>(number) << 48;
    // The stores of tables and links are numbered per owner: the owner's ID
    // keeps the stores of two tables (or links) apart, the store's ID sits
    // above the owner code, which stays in the byte that table files keep
    // their kind in.
    return static_cast<std::uint64_t>(OwnerObjectID()) | (owner & 0xFF) << 32 |
           static_cast<std::uint64_t>(static_cast<std::uint16_t>(mID)) << 40 |
           static_cast<std::uint64_t>(number & 0xFF) << 56;
}

smart_ptr<I_Volume> KeyValue_OnIndex_imp::ChooseVolume() const {
    if (mInMemory || !mDatabase) return nullptr;
    I_DatabaseStorage* storage = mDatabase->get_Storage();
    if (!storage) return nullptr;
    // A temporary store lives until its database closes: on the temporary
    // volume, which every open makes anew, its files never outlive it.
    return storage->get_Volume(mID < 0 ? kSlotTemporary : kSlotData, false);
}

smart_ptr<I_File> KeyValue_OnIndex_imp::MakeFile(smart_ptr<I_Volume> const& volume, std::uint32_t number) const {
    smart_ptr<I_File> file;
    if (mInMemory) {
        file = smart_ptr<I_File>(new File_RAM);
    } else {
        if (!volume) throw xKeyValueError(0x69509, mName, String("the database has no volume for the store"));
        file = volume->MakeNewEmbeddedFile(EmbeddedFileName(number));
    }
    // The pairs are the database's data too: a reader that kept what it read
    // of them (rows a procedure's GET gave a derived table) learns of each
    // change through the database's tally, as of its tables'.
    CountChangesInTally(file.get(), mDatabase ? mDatabase->get_Storage() : nullptr);
    return file;
}

void KeyValue_OnIndex_imp::MakeNewFiles() {
    if (mSlotMap) return;
    smart_ptr<I_Volume> volume = ChooseVolume();
    smart_ptr<I_File> slots = MakeFile(volume, kFileSlotMap);
    smart_ptr<I_File> values = MakeFile(volume, kFileValues);
    smart_ptr<I_File> references = MakeFile(volume, kFileReferences);
    smart_ptr<I_File> segments = MakeFile(volume, kFileSegments);
    smart_ptr<FileOfBits> slotMap(new FileOfBits(slots, 1, kHeaderSize));
    smart_ptr<I_LogicalFile> refFile = CreateLogicalFile(references, 1);
    smart_ptr<VarCharFile> valueFile(new VarCharFile(values, 2044));
    valueFile->put_RefFile(refFile);
    // On a volume of the other byte order the pages' counts and offsets are
    // converted as the cache moves them; the records are bytes as they are.
    if (!mInMemory)
        new File_Aspect_ByteSwapped(values, smart_ptr<I_Page_ByteSwapper>(valueFile->get_ByteSwapper().get()));
    smart_ptr<SegmentFile> segmentFile(new SegmentFile(segments, sSegmentSize, mName));
    mSlotMap = slotMap;
    mRefFile = refFile;
    mValueFile = valueFile;
    mSegmentFile = segmentFile;
    try {
        MakeNewIndexFile(volume);
    } catch (...) {
        ReleaseFiles();
        throw;
    }
    // Keys and values are the owner's data: kept under its pair.
    Encryptable_Imp const* owner = CipherOwner_();
    if (!owner) return;
    ForEachDataFile_([owner](I_File* file) {
        PutCipherPair(file, owner->get_Encryptor().get(), owner->get_Decryptor().get(), owner->RequiresEncryptionKey(),
                      true);
    });
}

Encryptable_Imp const* KeyValue_OnIndex_imp::CipherOwner_() const {
    return dynamic_cast<Encryptable_Imp const*>(mDatabase);
}

bool KeyValue_OnIndex_imp::OwnerAwaitsKey_() const {
    Encryptable_Imp const* owner = CipherOwner_();
    return owner && owner->RequiresEncryptionKey() && !owner->get_IsEncrypted();
}

void KeyValue_OnIndex_imp::ForEachDataFile_(std::function<void(I_File*)> const& step) const {
    auto raw = [&](I_LogicalFile const* f) {
        if (!f) return;
        if (smart_ptr<I_File> file = f->get_FileStorage()) step(file.get());
    };
    raw(mIndex ? static_cast<I_LogicalFile*>(mIndex->QueryInterface(I_LogicalFile::kIID)) : nullptr);
    raw(mValueFile.get());
    raw(mSegmentFile.get());
}

void KeyValue_OnIndex_imp::PutOwnerCipherPair(bool rewrite) {
    auto serial = Serial();
    Encryptable_Imp const* owner = CipherOwner_();
    if (!owner || !mSlotMap) return;
    I_Encryptor* encryptor = owner->get_Encryptor().get();
    I_Encryptor* decryptor = owner->get_Decryptor().get();
    bool required = owner->RequiresEncryptionKey();
    if (rewrite && get_IsOpen()) Flush();
    ForEachDataFile_([&](I_File* file) {
        if (HasCipherPair(file, encryptor, decryptor, required)) return;
        if (rewrite)
            RewriteUnderCipherPair(file, encryptor, decryptor, required);
        else
            PutCipherPair(file, encryptor, decryptor, required, true);
    });
    // The key has come: the store opens as it would have with its owner.
    if (!rewrite && mAwaitingKey && !OwnerAwaitsKey_()) Open();
}

void KeyValue_OnIndex_imp::MakeNewIndexFile(smart_ptr<I_Volume> const& volume) {
    smart_ptr<I_File> file = MakeFile(volume, kFileIndex);
    I_Localizable* localizable = get_Localizable();
    smart_ptr<Value_string> key(new Value_string(kTypeString, kKeyTextMaxChars, localizable, false));
    key->put_CompareType(kCompareOwn);
    auto id = static_cast<std::int32_t>(mDatabase ? mDatabase->GetNextIndexID(false) : 0);
    I_Converter* converter = localizable ? localizable->get_StorageConverter() : nullptr;
    ++mIndexChanges;
    mIndex = CreateIndex(kIndexKindStringUnique, nullptr, smart_ptr<I_Value const>(key.get()), file, id,
                         String("KeyValue_UniqueIndex"), nullptr, converter);
    if (!mIndex) throw xKeyValueError(0x69509, mName, String("no index for the store"));
}

void KeyValue_OnIndex_imp::ForEachFile(void (*step)(I_Storage&)) const {
    if (mSlotMap) step(*mSlotMap);
    if (mIndex) step(*mIndex);
    if (mRefFile) step(*mRefFile);
    if (mValueFile) step(*mValueFile);
    if (mSegmentFile) step(*mSegmentFile);
}

void KeyValue_OnIndex_imp::ReleaseFiles() {
    mSlotMap = nullptr;
    mIndex = nullptr;
    ++mIndexChanges;
    mRefFile = nullptr;
    mValueFile = nullptr;
    mSegmentFile = nullptr;
}

void KeyValue_OnIndex_imp::Create() {
    auto serial = Serial();
    MakeNewFiles();
    ForEachFile([](I_Storage& f) { f.Create(); });
    mPairCount = 0;
    mPhysicalCount = 0;
    mFilesMissing = false;
    WriteHeader();
}

void KeyValue_OnIndex_imp::Open() {
    auto serial = Serial();
    MakeNewFiles();
    try {
        ForEachFile([](I_Storage& f) { f.Open(); });
        ReadHeader();
    } catch (...) {
        ForEachFile([](I_Storage& f) {
            if (f.get_IsOpen()) f.Close();
        });
        ReleaseFiles();
        throw;
    }
    mFilesMissing = false;
    mAwaitingKey = false;
}

void KeyValue_OnIndex_imp::Close() {
    auto serial = Serial();
    if (mSlotMap && mSlotMap->get_IsOpen() && mDatabase && !get_IsReadOnly()) WriteHeader();
    ForEachFile([](I_Storage& f) {
        if (f.get_IsOpen()) f.Close();
    });
    ReleaseFiles();
}

void KeyValue_OnIndex_imp::Flush() {
    auto serial = Serial();
    if (mInMemory || !get_IsOpen()) return;
    WriteHeader();
    ForEachFile([](I_Storage& f) { f.Flush(); });
}

void KeyValue_OnIndex_imp::ThrowOut() {
    auto serial = Serial();
    // A closed store (or one whose open failed) has let its files go: they
    // are made again by name so that the stored ones are thrown out too.
    if (!mInMemory && mDatabase) MakeNewFiles();
    mPairCount = 0;
    mPhysicalCount = 0;
    if (mSlotMap && mSlotMap->get_IsOpen()) WriteHeader();
    ForEachFile([](I_Storage& f) {
        if (f.get_IsOpen()) f.Close();
        if (f.get_Exists()) f.ThrowOut();
    });
    ReleaseFiles();
}

void KeyValue_OnIndex_imp::WriteHeader() {
    if (!mSlotMap) return;
    mSlotMap->Write_ulong(kPairCountAt, mPairCount);
    mSlotMap->Write_ulong(kPhysicalCountAt, mPhysicalCount);
}

void KeyValue_OnIndex_imp::ReadHeader() {
    if (!mSlotMap) return;
    std::uint32_t pairs = mSlotMap->Read_ulong(kPairCountAt);
    std::uint32_t physical = mSlotMap->Read_ulong(kPhysicalCountAt);
    // Counts that the files cannot hold are damage: the store is not opened
    // on them, so no operation is driven by them.
    std::uint64_t bitBytes = mSlotMap->get_Length() > kHeaderSize ? mSlotMap->get_Length() - kHeaderSize : 0;
    char const* fault = nullptr;
    if (pairs > physical)
        fault = "more pairs than slots";
    else if ((static_cast<std::uint64_t>(physical) + 7) / 8 > bitBytes)
        fault = "more slots than the slot map holds";
    else if (mValueFile->get_RecordCount() != physical)
        fault = "the value file does not hold one record a slot";
    else if (mIndex->get_RecordCount() != pairs)
        fault = "the index does not hold one key a pair";
    if (fault) throw xKeyValueError(0x69509, mName, String("damaged header: ") << fault);
    mPairCount = pairs;
    mPhysicalCount = physical;
}

void KeyValue_OnIndex_imp::CheckOpen() const {
    if (get_IsOpen()) return;
    if (mAwaitingKey) throw xEncryptionError(kErrWrongEncryptionKey);
    throw xKeyValueError(0x69509, mName,
                         String(mFilesMissing ? "the files of the store are missing" : "the store is not open"));
}

void KeyValue_OnIndex_imp::CheckWritable() const {
    CheckOpen();
    if (get_IsReadOnly()) throw xDBError(0x51503);
}

// ---- schema --------------------------------------------------------------------------------

void KeyValue_OnIndex_imp::WriteProperties() {
    I_Schema* schema = get_Schema();
    if (!schema || get_IsTemporary()) return;
    std::uint32_t id = get_SchemaObjectID();
    schema->SetProperty(id, kProp_KeyValueID, static_cast<long long>(mID), true);
    schema->SetProperty(id, kProp_KeyValueName, mName, true);
    schema->SetProperty(id, kProp_KeyValueKind, static_cast<long long>(get_Kind()), true);
    if (mKeyStructure) schema->SetProperty(id, kProp_KeyValueKeyStructure, KeyStructureToList(*mKeyStructure, false), true);
    schema->SetProperty(id, kProp_KeyValueCompressed, mCompressor ? 1LL : 0LL, true);
}

void KeyValue_OnIndex_imp::ReadProperties() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    std::uint32_t id = get_SchemaObjectID();
    bool found = false;
    String structure = schema->GetProperty(id, kProp_KeyValueKeyStructure, &found);
    if (found) mKeyStructure = KeyStructureFromList(structure, false, false);
    // The stored values are already in their stored form: nothing is rewritten.
    if (schema->GetPropertyAsLong(id, kProp_KeyValueCompressed) != 0)
        mCompressor = new ZipCompressor(kCompressionLevel, kCompressionChunk);
}

void KeyValue_OnIndex_imp::FinishReadFromSchema() {
    auto serial = Serial();
    MakeNewFiles();
    if (get_Exists()) {
        // Read without its owner's key the files would be noise: the store
        // opens when the key is supplied.
        if (OwnerAwaitsKey_()) {
            mAwaitingKey = true;
            return;
        }
        Open();
        return;
    }
    // The schema knows the store but its files are gone: that is lost data,
    // reported as such; the store is not made anew behind the host's back.
    mFilesMissing = true;
    LogWarning("KeyValue", String() << mName << " - the files of the store are missing.");
}

void KeyValue_OnIndex_imp::SetCompressedProperty(bool on) {
    I_Schema* schema = get_Schema();
    if (!schema || get_IsTemporary() || get_SchemaObjectID() == 0) return;
    schema->SetProperty(get_SchemaObjectID(), kProp_KeyValueCompressed, on ? 1LL : 0LL, true);
}

}  // namespace orx
