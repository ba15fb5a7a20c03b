// Table: construction, identity, flags, renaming and destruction.
#include "tables/index_upkeep/schema_storable_index.h"
#include "tables/table.h"

#include "database/i_database_ex.h"
#include "database/i_schema.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "schema/name_change_hooks.h"
#include "schema/i_key_value_ex.h"
#include "storage/i_database_storage.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/tables/table_storage.h"
#include "storage/volume/i_volume.h"

namespace orx {

Table::Table(I_DatabaseEx* db) : mDatabase(db) { CommonInit2(); }

Table::Table(I_DatabaseEx* db, String const& name, std::int32_t id, std::uint32_t kind, EStorageType storageType,
             std::uint32_t structure)
    : mDatabase(db), mName(name), mID(id) {
    CommonInit2();
    CommonInit(kind, storageType, structure);
}

Table::~Table() {
    // A host may still hold a field, constraint or compound index of the
    // table: they must not reach it once it is gone.
    mGone.Set(xTableError(0x70503, mName));
    LetPartsGo_();
    // Constraints and compound indexes point at fields; fields point back at
    // their record buffer: let them go in that order.
    DeallocateConstrMaps();
    mCompound.clear();
    mMethods.clear();
    mLinkNames.DisposeItems();
    mLinks.clear();
    mRecord = nullptr;
}

void Table::CommonInit2() {
    AllocateConstrMaps();
    mDefaultClient = new REC_ID_Value;
    mCurrentClient = mDefaultClient;
    if (!mDatabase) return;
    mIdentsCaseSensitive = mDatabase->get_IdentsCaseSensitive();
    mSerial = mDatabase->get_Mutex();
    mParent = static_cast<I_SchemaStorable*>(mDatabase->QueryInterface(I_SchemaStorable::kIID));
    if (mParent) {
        mSchema = mParent->get_Schema();
        mIsStatic = mParent->get_IsStatic();
    }
}

void Table::CommonInit(std::uint32_t kind, EStorageType storageType, std::uint32_t structure) {
    // The steps may hand the table out as a smart pointer: hold one
    // reference meanwhile, and give it back without deleting the table.
    mRefCount.Increment();
    CommonInitFlags_();
    MakeNewStorage(kind, storageType, structure);
    MakeNewRecord(structure);
    // A structure without a record buffer has nowhere to keep fields.
    if (kind != kTable_TemporaryResult && mRecord) MakeNewDefaultFields();
    mRefCount.Decrement();
}

void Table::CommonInitFlags_() {
    mIsStatic = !(mDatabase && mDatabase->get_IsOpen());
    mForceRead = false;
    mIndexChanges = true;
}

void Table::MakeWaitingParts_() {
    if (!mPartsWait) return;
    mPartsWait = false;
    // CommonInit would take the table for static here: the database is
    // open by now, as it was when the table's properties were read.
    bool isStatic = mIsStatic;
    CommonInit(mWaitingKind, kStorage_Default, mWaitingStructure);
    mIsStatic = isStatic;
}

void Table::MakeNewStorage(std::uint32_t kind, EStorageType storageType, std::uint32_t structure) {
    if (mStorage) return;
    mStorage = CreateTableStorage(this, static_cast<ETableKind>(kind), storageType, structure);
}

void Table::MakeNewRecord(std::uint32_t structure) {
    if (mRecord) return;
    mRecord = CreateRecord(structure, this);
    if (mRecord) mRecord->put_IdentsCaseSensitive(mIdentsCaseSensitive);
}

void* Table::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<Table*>(this);
    switch (iid) {
        case I_TableEx::kIID:
        case I_TableEx::kIID_Table: return static_cast<I_TableEx*>(self);
        case I_SchemaStorable::kIID: return static_cast<I_SchemaStorable*>(self);
        case I_Constrainable::kIID: return static_cast<I_Constrainable*>(self);
        case I_Encryptable::kIID: return static_cast<I_Encryptable*>(self);
        case I_EncryptableEx::kIID: return static_cast<I_EncryptableEx*>(self);
        case Encryptable_Imp::kIID_Imp: return static_cast<Encryptable_Imp*>(self);
        default: return nullptr;
    }
}

bool Table::get_IsTemporary() const {
    if (!mStorage) return mID < 0;
    return (static_cast<std::uint32_t>(mStorage->get_TableKind()) & ~2u) == 1;
}

I_Schema* Table::get_Schema() const {
    if (mSchema) return mSchema;
    return mParent ? mParent->get_Schema() : nullptr;
}

bool Table::get_DbOpening() const { return mParent ? mParent->get_DbOpening() : mDbOpening; }

void Table::put_DbOpening(bool opening) {
    if (mParent)
        mParent->put_DbOpening(opening);
    else
        mDbOpening = opening;
}

void Table::put_Name(String const& name) {
    StDatabaseSerial serial(mSerial);
    CheckCanDefine_();
    I_Schema* schema = get_Schema();
    bool write = schema && schema->get_IsOpen() && !get_DbOpening() && !get_IsTemporary();
    if (write && schema->get_IsReadOnly()) throw xDBError(0x51503);
    if (!isWellFormedName(name, false) || !NameFitsInTexts(name)) throw xTableError(0x70502, name);
    bool caseSensitive = mDatabase ? mDatabase->get_IdentsCaseSensitive() : mIdentsCaseSensitive;
    bool same = caseSensitive ? name == mName : name.caseCompare(mName) == 0;
    if (same) return;
    CheckTableNameIsUnique(mDatabase, name);
    // A table the schema holds no element of yet has nothing to rename there.
    if (write && mSchemaObjectID != 0) schema->SetProperty(mSchemaObjectID, kProp_TableName, name, true);
    if (mDatabase) mDatabase->ChangeNameHashOf(this, name);
    String const oldName = mName;
    mName = name;
    if (mDatabase && !get_DbOpening()) TellNameChanged(mDatabase, this, nullptr, nullptr, oldName, name);
}

void Table::put_IdentsCaseSensitive(bool caseSensitive) {
    StDatabaseSerial serial(mSerial);
    if (mRecord) mRecord->put_IdentsCaseSensitive(caseSensitive);
    mIdentsCaseSensitive = caseSensitive;
}

void Table::put_InUse(bool use) {
    StDatabaseSerial serial(mSerial);
    if (use)
        ++mInUse;
    else if (mInUse)
        --mInUse;
}

std::uint64_t Table::get_OID() const {
    StDatabaseSerial serial(mSerial);
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(mID)) << 32 | get_RecID();
}

std::uint16_t Table::get_IndexCount() const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    std::uint16_t n = 0, count = get_FieldCount_Internal();
    for (std::uint16_t i = 1; i <= count; ++i)
        if (I_FieldEx* f = get_FieldEx_Internal(i); f && f->get_Indexed()) ++n;
    return n;
}

std::uint64_t Table::get_Size() const {
    StDatabaseSerial serial(mSerial);
    // A table gone has no size to tell, not a size of 0.
    mGone.Check();
    return mStorage ? mStorage->get_Size() : 0;
}

std::uint64_t Table::get_IndexSize() const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    std::uint64_t size = 0;
    std::uint16_t count = get_FieldCount_Internal();
    for (std::uint16_t i = 1; i <= count; ++i) {
        I_FieldEx* f = get_FieldEx_Internal(i);
        if (!f || !f->get_Indexed()) continue;
        if (smart_ptr<I_FldStorage> s = f->get_Storage())
            if (smart_ptr<I_Index> index = s->get_IndexFile(false)) size += index->get_Size();
    }
    return size;
}

void Table::OnDropTable() {
    mGone.Set(xTableError(0x70503, mName));
    // A field or store held from before answers as its table, as long as
    // the drop lasts.
    for (std::uint16_t i = 1, n = mRecord ? mRecord->get_FieldCount() : 0; i <= n; ++i)
        if (I_FieldEx* f = mRecord->get_FieldEx(i)) f->OnTableDropped(mGone);
    for (auto const& store : mKeyValues) store->OnOwnerDropped(mGone);
}

void Table::OnDropUndone() {
    for (std::uint16_t i = 1, n = mRecord ? mRecord->get_FieldCount() : 0; i <= n; ++i)
        if (I_FieldEx* f = mRecord->get_FieldEx(i)) f->OnTableDropUndone(mGone);
    for (auto const& store : mKeyValues) store->OnOwnerDropUndone(mGone);
    mGone.Clear();
}

void Table::CheckCanDefine_() const {
    mGone.Check();
    // A table holding an item of the files writes its definitions there.
    if (mDatabase && (mDatabase->get_UsedBefore() || mSchemaObjectID != 0) && !mDatabase->get_IsOpen())
        throw xOSFileError(0x59505, mDatabase->get_DatabaseName());
}

void Table::LetPartsGo_() {
    for (auto const& c : mConstraints) c->OnLeaveTable(mGone);
    for (auto const& store : mKeyValues) store->OnLeaveOwner(mGone);
    for (auto const& entry : mCompound) entry.index->OnLeaveOwner(mGone);
    if (!mRecord) return;
    for (std::uint16_t i = 1, n = mRecord->get_FieldCount(); i <= n; ++i)
        if (I_FieldEx* f = mRecord->get_FieldEx(i)) f->OnLeaveTable(mGone);
}

void Table::OnDatabaseDestroy() {
    GoneMark why;
    if (mDatabase)
        why = mDatabase->get_WhyObjectsGo();
    else
        why.Set(xOSFileError(0x59505, String()));
    OnDatabaseDestroy(why);
}

void Table::OnDatabaseDestroy(GoneMark const& why) {
    mGone.Set(why);
    LetPartsGo_();
    // The links go with the database; a link keeps no reference on a table.
    mLinkNames.DisposeItems();
    mLinks.clear();
    // Compound indexes keep their files in the database's volumes.
    DeallocateConstrMaps();
    mCompound.clear();
    mCompoundMarks = nullptr;
    mStorage = nullptr;
    mDatabase = nullptr;
    mSerial = nullptr;
    mParent = nullptr;
    mSchema = nullptr;
}

bool Table::get_NeedSwap() const {
    I_DatabaseStorage* storage = mDatabase ? mDatabase->get_Storage() : nullptr;
    smart_ptr<I_Volume> volume = storage ? storage->get_Volume(kSlotDescription, false) : nullptr;
    return volume && volume->get_NeedSwap();
}

// ---- encryption ------------------------------------------------------------------------------

std::vector<Encryptable_Imp*> Table::EncryptableChildren_() const {
    std::vector<Encryptable_Imp*> fields;
    std::uint16_t count = get_FieldCount_Internal();
    for (std::uint16_t i = 1; i <= count; ++i)
        if (auto* f = dynamic_cast<Encryptable_Imp*>(get_FieldEx_Internal(i))) fields.push_back(f);
    return fields;
}

bool Table::TakesEncryption_() const {
    return !get_IsTemporary() && !(mStorage && mStorage->get_StorageType() == kStorage_RAM);
}

void Table::KeepEncryptionAttributes(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    if (TakesEncryption_()) Encryptable_Imp::KeepEncryptionAttributes(std::move(encryptor), std::move(decryptor));
}

void Table::SetEncryptionAttributes(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    if (TakesEncryption_()) Encryptable_Imp::SetEncryptionAttributes(std::move(encryptor), std::move(decryptor));
}

void Table::ApplyEncryptionAttributes() {
    Encryptable_Imp::ApplyEncryptionAttributes();
    PutPairToCompoundIndexes_(true);
    PutPairToKeyValues_(true);
}

void Table::PropagateEncryptionAttributes() {
    Encryptable_Imp::PropagateEncryptionAttributes();
    PutPairToCompoundIndexes_(false);
    PutPairToKeyValues_(false);
}

void Table::PutPairToKeyValues_(bool rewrite) {
    for (auto const& store : mKeyValues)
        if (auto* kv = store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr)
            kv->PutOwnerCipherPair(rewrite);
}

void Table::UseEncryptionKey(smart_ptr<EncryptionKey> const& key) {
    StDatabaseSerial serial(mSerial);
    bool reopen = mStorage && mStorage->get_IsOpen();
    // The compound indexes and the key-value stores stay as they are (a
    // store whose files were never read without the key opens when the
    // pair reaches it): without the key nothing of them was read, and the
    // pair reaches their files below. Closing the storage would close them
    // for good.
    std::vector<CompoundEntry> compound;
    std::vector<smart_ptr<I_KeyValue>> stores;
    compound.swap(mCompound);
    stores.swap(mKeyValues);
    if (reopen) mStorage->Close();
    auto open = [&] {
        mCompound.swap(compound);
        mKeyValues.swap(stores);
        RemakeCompoundMarks();
        if (reopen) mStorage->Open();
    };
    try {
        Encryptable_Imp::UseEncryptionKey(key);
    } catch (...) {
        open();
        throw;
    }
    open();
    PutPairToCompoundIndexes_(false);
    PutPairToKeyValues_(false);
    BuildCompoundIndexesAwaitingKey_();
}

// A table outside any database (no schema) has nothing to refuse with.
void Table::CheckEncryptionChangeAllowed_() const {
    if (I_Schema* schema = get_Schema()) CheckEncryptionSchemaWritable(schema);
}

void Table::WriteEncryptionSchemaEntries() {
    if (get_IsTemporary()) return;
    WriteEncryptionEntries(get_Schema(), mSchemaObjectID, kProp_TableIsEncrypted, kProp_TableEncryptedExample,
                           RequiresEncryptionKey() && get_IsEncrypted(), get_EncryptedExample());
}

void Table::OnDataRewritten_() {
    if (I_DatabaseStorage* storage = mDatabase ? mDatabase->get_Storage() : nullptr) storage->ClearFreeSegments();
}

SysItemKind Table::ItemKindFromCode(std::uint32_t code) const {
    if (code == kItem_IsEncrypted) return kProp_TableIsEncrypted;
    if (code == kItem_EncryptedExample) return kProp_TableEncryptedExample;
    throw xInternalError(0x99000, String("Invalid enum value specified in Table::ItemKindFromCode()"));
}

}  // namespace orx
