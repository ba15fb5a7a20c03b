// Table: its compound indexes: making one under a name together with its
// constraint, dropping, rebuilding and closing them, finding the ones over
// a field, and their files and schema items.
#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "indexes/index_factory.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "kernel/objects/name_checks.h"
#include "storage/files/file_cipher_pair.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/files/i_logical_file.h"
#include "storage/tables/table_storage.h"
#include "tables/index_upkeep/compound_index_fill.h"
#include "tables/index_upkeep/compound_index_items.h"
#include "tables/index_upkeep/schema_storable_index.h"
#include "tables/constraints/referred_keys.h"
#include "tables/table.h"
#include "zshared/system/property_container.h"

namespace orx {

namespace {

I_LogicalFile* FileOf(I_Index& index) { return static_cast<I_LogicalFile*>(index.QueryInterface(I_LogicalFile::kIID)); }

}  // namespace

I_Index* Table::get_CompoundIndex(std::uint32_t i) const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    return get_CompoundIndex_Internal(i);
}

I_Index* Table::get_CompoundIndex(String const& name) const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    for (auto const& e : mCompound)
        if (e.index->get_Name().caseCompare(name) == 0) return e.index.get();
    return nullptr;
}

std::size_t Table::FindCompound(I_Index const* index) const {
    for (std::size_t i = 0; i < mCompound.size(); ++i)
        if (mCompound[i].index.get() == index) return i;
    return mCompound.size();
}

SchemaStorable_Index* Table::get_CompoundIndexWorker(I_Index const* index) const {
    std::size_t i = FindCompound(index);
    return i < mCompound.size() ? mCompound[i].worker.get() : nullptr;
}

std::uint32_t Table::get_CompoundIndexSchemaID(I_Index const* index) const {
    SchemaStorable_Index const* worker = get_CompoundIndexWorker(index);
    return worker ? worker->get_SchemaObjectID() : 0;
}

// The drop threw its file out: read from its item, it is built again over
// the records, as after a rollback through the journal.
smart_ptr<I_Index> Table::RestoreCompoundIndex(std::uint32_t schemaID, smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields) {
    StDatabaseSerial serial(mSerial);
    return CreateCompoundIndexInstance_FromSchema(schemaID, std::move(fields));
}

void Table::RemakeCompoundMarks() {
    mCompoundMarks = mCompound.empty() ? nullptr : smart_ptr<BitSet>(new BitSet(static_cast<RecID>(mCompound.size())));
}

void Table::CheckCompoundIndexName(String const& name) const {
    if (name.isEmpty()) throw xConstraintError(0x2350A, name);
    CheckIndexNameIsUnique(mDatabase, name);
    if (!get_IsConstraintNameUnique(name) || get_CompoundIndex(name)) throw xConstraintError(0x2350A, name);
}

smart_ptr<I_Index> Table::CreateCompoundIndex(String const& name, smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields,
                                              bool unique) {
    StDatabaseSerial serial(mSerial);
    CheckCanDefine_();
    if (!mStorage || !mStorage->get_IsOpen()) throw xOSFileError(0x59505, mDatabase ? mDatabase->get_DatabaseName() : get_Name());
    CheckCompoundIndexName(name);
    return MakeCompoundIndex(name, std::move(fields), unique, get_IsTemporary(), 0);
}

smart_ptr<I_Index> Table::CreateCompoundIndexInstance_FromSchema(std::uint32_t id,
                                                                 smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields) {
    I_Schema* schema = get_Schema();
    if (!schema) return nullptr;
    String name = schema->GetProperty(id, kProp_CompoundIndexName);
    bool unique = schema->GetPropertyAsLong(id, kProp_CompoundIndexUnique) != 0;
    String items = schema->GetProperty(id, kProp_CompoundIndexItems);
    // The item names its file; an item without the number takes its place
    // among the table's items.
    ++mCompoundReadOrdinal;
    bool found = false;
    long long stored = schema->GetPropertyAsLong(id, kProp_CompoundIndexID, &found);
    std::uint16_t number = found ? static_cast<std::uint16_t>(stored) : mCompoundReadOrdinal;
    if (found && (stored < 1 || stored > 0xFFFF)) throw xIndexError(0x83500, "a compound index names no file");
    if (CompoundFileNumberInUse(number)) throw xIndexError(0x83500, "two compound indexes name one file");
    // The number stays taken even when the index does not open.
    mReservedCompoundNumbers.push_back(number);
    if (!mStorage || !mStorage->get_IsOpen()) throw xOSFileError(0x59505, mDatabase ? mDatabase->get_DatabaseName() : get_Name());
    smart_ptr<I_Index> index =
        MakeCompoundIndex(name, fields ? std::move(fields) : FieldsFromList(*this, items), unique, false, number);
    mReservedCompoundNumbers.pop_back();
    mCompound.back().worker->put_SchemaObjectID(id);
    return index;
}

bool Table::CompoundFileNumberInUse(std::uint16_t number) const {
    for (auto const& e : mCompound)
        if (e.fileNumber == number) return true;
    for (std::uint16_t n : mReservedCompoundNumbers)
        if (n == number) return true;
    return false;
}

smart_ptr<I_Index> Table::MakeCompoundIndex(String const& name, smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields,
                                            bool unique, bool temporary, std::uint16_t storedNumber) {
    bool create = storedNumber == 0;
    std::uint32_t count = fields ? fields->get_Count() : 0;
    if (count == 0) throw xMethodError(0x9050B, "CreateCompoundIndex", "inFields");
    for (std::uint32_t i = 1; i <= count; ++i) {
        I_FieldEx* f = fields->get_ItemAt(i);
        if (f) f->CheckUsable();
        if (!f || f->get_TableEx() != this) throw xMethodError(0x9050B, "CreateCompoundIndex", "inFields");
    }
    // A new index takes the lowest number no other index uses: its file is
    // never another's, and the number is stored with its item.
    std::uint16_t number = storedNumber;
    for (std::uint32_t n = 1; create && number == 0 && n <= 0xFFFF; ++n)
        if (!CompoundFileNumberInUse(static_cast<std::uint16_t>(n))) number = static_cast<std::uint16_t>(n);
    if (number == 0) throw xIndexError(0x83500, "no compound index file number is left");
    smart_ptr<I_File> file =
        mStorage->MakeNewFile(kEmbeded_CompoundIndex, number, mStorage->get_StorageType(), true, temporary);
    if (!file) throw xOSFileError(0x59505, mDatabase ? mDatabase->get_DatabaseName() : get_Name());
    // Its keys are the table's values: the file is kept under the table's
    // pair, or under the key of a field of it that has one.
    std::vector<I_FieldEx*> parts;
    for (std::uint32_t i = 1; i <= count; ++i) parts.push_back(fields->get_ItemAt(i));
    Encryptable_Imp const* owner = CompoundCipherOwner_(parts);
    PutCipherPair(file.get(), owner->get_Encryptor().get(), owner->get_Decryptor().get(),
                  owner->RequiresEncryptionKey(), true);
    std::uint32_t indexID = mDatabase ? mDatabase->GetNextIndexID(false) : 0;
    smart_ptr<I_Index> index =
        orx::CreateCompoundIndex(unique, fields, file, static_cast<int>(indexID), name, nullptr);
    // A rollback from the journal makes the index volume anew: a stored
    // index whose file went with it is built again, as the fields' are;
    // under a key not supplied yet, once the key comes.
    bool rebuild = !create && !file->get_Exists();
    bool awaitingKey = rebuild && LacksRequiredKey(file.get());
    if (awaitingKey)
        rebuild = false;
    else if (create || rebuild)
        index->Create();
    else
        index->Open();

    CompoundEntry entry;
    entry.index = index;
    entry.worker = new SchemaStorable_Index(this, index.get(), number);
    entry.fileNumber = number;
    entry.awaitingKey = awaitingKey;
    if (mDatabase) mDatabase->OnCreateIndex(index.get());
    mCompound.push_back(entry);
    RemakeCompoundMarks();

    // The constraint of the same name stands for the index among the
    // table's constraints; dropping it drops the index.
    smart_ptr<PropertyContainer> props = new PropertyContainer;
    props->Add(new Prop_Simple(String("IndexName"), name));
    props->Add(new Prop_Simple(String("Database"), smart_ptr<I_Unknown>(mDatabase)));
    try {
        CreateConstraint(name, unique ? kConstraint_Unique : kConstraint_Index, temporary,
                         smart_ptr<I_PropertyContainer const>(props.get()));
    } catch (...) {
        // A refused new constraint leaves no index behind (its own refusal
        // dropped it already); one read back keeps its file and item.
        if (std::size_t at = FindCompound(index.get()); at < mCompound.size()) {
            if (create) {
                DropCompoundIndex_Algorithm(index.get());
            } else {
                if (index->get_IsOpen()) index->Close();
                if (mDatabase) mDatabase->OnDropIndex(index.get());
                mCompound.erase(mCompound.begin() + static_cast<std::ptrdiff_t>(at));
                RemakeCompoundMarks();
            }
        }
        throw;
    }
    if (create) {
        std::size_t at = FindCompound(index.get());
        if (at < mCompound.size()) AddElement_CompoundIndex(mCompound[at]);
    }
    // Outside the schema's reading (an index made again by a rollback in
    // place) its constraint filled it as it joined the table.
    if (rebuild && get_DbOpening()) {
        try {
            FillCompoundIndex(*index, *this);
        } catch (xException const& e) {
            LogWarning("Compound index rebuild failed", String(name) << ": " << e.get_ErrorString());
            if (std::size_t at = FindCompound(index.get()); at < mCompound.size()) mCompound[at].damaged = true;
        }
    }
    return index;
}

void Table::BuildCompoundIndexesAwaitingKey_() {
    for (CompoundEntry& e : mCompound) {
        if (!e.awaitingKey) continue;
        I_LogicalFile* file = FileOf(*e.index);
        if (!file || LacksRequiredKey(file->get_FileStorage().get())) continue;
        e.awaitingKey = false;
        try {
            e.index->Create();
            FillCompoundIndex(*e.index, *this);
        } catch (xException const& x) {
            LogWarning("Compound index rebuild failed", String(e.index->get_Name()) << ": " << x.get_ErrorString());
            e.damaged = true;
        }
    }
}

void Table::AddElement_CompoundIndex(CompoundEntry& entry) {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    if (get_IsTemporary()) {
        schema->IncreaseObjectsChangesCounter();
        return;
    }
    entry.worker->put_ParentObject(this);
    entry.worker->WriteToSchema(false, false);
}

void Table::DropElement_CompoundIndex(CompoundEntry& entry) {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    if (get_IsTemporary() || entry.worker->get_SchemaObjectID() == 0)
        schema->IncreaseObjectsChangesCounter();
    else
        schema->DropElement(*entry.worker);
}

void Table::DropCompoundIndex(I_Index* index) {
    StDatabaseSerial serial(mSerial);
    CheckCanDefine_();
    if (FindCompound(index) >= mCompound.size()) return;
    // A foreign key over its fields needs them unique together.
    RefuseDropOfAKeyLinksNeed(*index, index->get_Name());
    DropCompoundIndexWithItsConstraint_(index);
}

void Table::DropCompoundIndexWithItsConstraint_(I_Index* index) {
    // Through its constraint, which drops the index as it goes.
    std::uint16_t position = 0;
    if (smart_ptr<I_Constraint> c = FindConstraintByName(mConstraints, index->get_Name(), &position))
        DropConstraint(position, c);
    else
        DropCompoundIndex_Algorithm(index);
}

void Table::DropCompoundIndex_Algorithm(I_Index* index) {
    StDatabaseSerial serial(mSerial);
    std::size_t at = FindCompound(index);
    if (at >= mCompound.size()) return;
    CompoundEntry entry = mCompound[at];
    if (I_LogicalFile* file = FileOf(*entry.index)) {
        if (file->get_IsOpen()) file->Close();
        file->ThrowOut();
    }
    if (mDatabase) mDatabase->OnDropIndex(entry.index.get());
    mCompound.erase(mCompound.begin() + static_cast<std::ptrdiff_t>(at));
    RemakeCompoundMarks();
    DropElement_CompoundIndex(entry);
    GoneMark dropped;
    dropped.Set(xConstraintError(0x2350C, mName, entry.index->get_Name()));
    entry.index->OnLeaveOwner(dropped);
}

void Table::ReindexCompoundIndex(I_Index* index) {
    StDatabaseSerial serial(mSerial);
    if (FindCompound(index) >= mCompound.size()) return;
    // Without its key it could not be filled again: it is kept as it is.
    if (I_LogicalFile* file = FileOf(*index); file && LacksRequiredKey(file->get_FileStorage().get()))
        throw xEncryptionError(kErrWrongEncryptionKey, index->get_Name());
    smart_ptr<I_Index> keep(index);
    String name = index->get_Name();
    bool unique = index->get_IsUnique();
    std::uint32_t count = index->get_FieldCount();
    smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields = new ArrayOfPtrs<I_FieldEx*>(count, kNotOwnItems);
    for (std::uint32_t i = 1; i <= count; ++i) fields->AddItem(index->get_FieldEx(i));
    // Made again at once: the foreign keys over its fields keep their key.
    CheckCanDefine_();
    DropCompoundIndexWithItsConstraint_(index);
    CreateCompoundIndex(name, fields, unique);
}

void Table::ReindexCompoundIndexes() {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    // Each rebuild moves the index to the end: every one is rebuilt once
    // and their order stays.
    std::size_t n = mCompound.size();
    for (std::size_t i = 0; i < n && !mCompound.empty(); ++i) ReindexCompoundIndex(mCompound.front().index.get());
}

void Table::CloseAllCompoundIndexes() {
    StDatabaseSerial serial(mSerial);
    // The next open makes both objects anew from the schema: a host that
    // holds the old ones finds them closed.
    GoneMark closed;
    if (mDatabase)
        closed = mDatabase->get_WhyObjectsGo();
    else
        closed.Set(xOSFileError(0x59505, String()));
    for (CompoundEntry& e : mCompound) {
        if (e.index->get_IsOpen()) e.index->Close();
        // The constraint leaves the list only: the schema keeps both.
        std::uint16_t position = 0;
        if (smart_ptr<I_Constraint> c = FindConstraintByName(mConstraints, e.index->get_Name(), &position)) {
            RemoveConstraintAt(position);
            c->OnLeaveTable(closed);
        }
        if (mDatabase) mDatabase->OnDropIndex(e.index.get());
        e.index->OnLeaveOwner(closed);
    }
    mCompound.clear();
    mReservedCompoundNumbers.clear();
    mCompoundReadOrdinal = 0;
    mCompoundMarks = nullptr;
}

Encryptable_Imp const* Table::CompoundCipherOwner_(std::vector<I_FieldEx*> const& fields) const {
    auto keeps = [](Encryptable_Imp const* e) {
        return e && (e->get_Encryptor() || e->get_Decryptor() || e->RequiresEncryptionKey());
    };
    if (keeps(this)) return this;
    for (I_FieldEx* f : fields)
        if (auto const* field = dynamic_cast<Encryptable_Imp const*>(f); keeps(field)) return field;
    return this;
}

Encryptable_Imp const* Table::CompoundCipherOwner_(I_Index const& index) const {
    std::vector<I_FieldEx*> fields;
    for (std::uint32_t i = 1; i <= index.get_FieldCount(); ++i) fields.push_back(index.get_FieldEx(i));
    return CompoundCipherOwner_(fields);
}

void Table::PutPairToCompoundIndexes_(bool rewrite, I_FieldEx const* over) {
    for (CompoundEntry& e : mCompound) {
        if (over && !e.index->get_DependOn(over)) continue;
        I_LogicalFile* file = FileOf(*e.index);
        if (!file) continue;
        smart_ptr<I_File> storage = file->get_FileStorage();
        Encryptable_Imp const* owner = CompoundCipherOwner_(*e.index);
        I_Encryptor* encryptor = owner->get_Encryptor().get();
        I_Encryptor* decryptor = owner->get_Decryptor().get();
        bool required = owner->RequiresEncryptionKey();
        // Each field of the index passes the change on: the file is
        // rewritten once.
        if (HasCipherPair(storage.get(), encryptor, decryptor, required)) continue;
        if (!rewrite) {
            PutCipherPair(storage.get(), encryptor, decryptor, required, true);
            continue;
        }
        // What the index still holds in memory goes to the file first, so
        // the rewrite takes it along.
        if (e.index->get_IsOpen()) e.index->Flush();
        RewriteUnderCipherPair(storage.get(), encryptor, decryptor, required);
    }
}

void Table::OnFieldCipherPairChanged(I_FieldEx* field, bool rewrite) {
    StDatabaseSerial serial(mSerial);
    if (!field) return;
    PutPairToCompoundIndexes_(rewrite, field);
    // A field's own key may be the one an index waited for: it is built
    // once the field's files are open under it.
    smart_ptr<I_FldStorage> storage = field->get_Storage();
    if (storage && storage->get_File()) BuildCompoundIndexesAwaitingKey_();
}

void Table::GetDependedCompoundIndexes(I_FieldEx const* field) {
    if (!mCompoundMarks) return;
    for (std::size_t i = 0; i < mCompound.size(); ++i)
        if (mCompound[i].index->get_DependOn(field)) mCompoundMarks->Include(static_cast<RecID>(i + 1));
}

void Table::OnFieldRenamed(I_FieldEx* field) {
    for (auto const& entry : mCompound)
        if (entry.worker && entry.index->get_DependOn(field)) entry.worker->WriteProperties();
}

void Table::DropDependedCompoundIndexes(I_FieldEx* field) {
    StDatabaseSerial serial(mSerial);
    std::size_t i = 0;
    while (i < mCompound.size()) {
        if (mCompound[i].index->get_DependOn(field))
            DropCompoundIndex(mCompound[i].index.get());
        else
            ++i;
    }
}

}  // namespace orx
