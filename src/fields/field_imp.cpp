// Field_Imp: construction, the creation paths, settings and their schema
// properties, flags and the connection to the table.
#include "fields/field_imp.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "fields/create_method.h"
#include "fields/field_factory.h"
#include "fields/convert_data.h"
#include "fields/method_sql_maker.h"
#include "fields/stored_flag_property.h"
#include "kernel/logs/logs.h"
#include "indexes/i_index.h"
#include "storage/i_database_storage.h"
#include "storage/tables/i_table_storage.h"
#include "storage/files/file_cipher_pair.h"
#include "storage/files/segment_file.h"
#include "storage/files/i_logical_file.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "schema/routines/i_method.h"
#include "schema/name_change_hooks.h"
#include "tables/i_record.h"
#include "tables/i_table_ex.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_factory.h"

namespace orx {

void* FieldQueryInterface(Field_Imp const* field, unsigned int iid) {
    auto* f = const_cast<Field_Imp*>(field);
    switch (iid) {
        case I_FieldEx::kIID_Field:
        case I_FieldEx::kIID: return static_cast<I_FieldEx*>(f);
        case I_Encryptable::kIID: return static_cast<I_Encryptable*>(static_cast<Encryptable_Imp*>(f));
        case I_EncryptableEx::kIID: return static_cast<I_EncryptableEx*>(static_cast<Encryptable_Imp*>(f));
        case I_SchemaStorable::kIID: return static_cast<I_SchemaStorable*>(f);
        case IID_I_ForeignPlugin: return static_cast<I_ForeignPlugin*>(f);
        case I_Consumer::kIID: return static_cast<I_Consumer*>(f);
        default: return nullptr;
    }
}

bool AreBrothers(I_FieldEx const* a, I_FieldEx const* b) {
    if (!a || !b) return false;
    return a->get_Storage().get() == b->get_Storage().get();
}

bool IsCustomerMethod(I_FieldEx const* field) {
    return field && field->get_IsMethod() && field->get_Type() != 28 && field->get_Type() != 29;
}

Field_Imp::Field_Imp(String name) : mName(std::move(name)) {}

Field_Imp::~Field_Imp() {
    // While the field is whole: no goods may keep a pointer to it.
    UnregisterFromAllGoods();
    if (mpStorage && !mIsClone) {
        mpStorage->DropDeferral();
        mpStorage->put_Field(nullptr);
    }
}

void Field_Imp::OnLeaveTable(GoneMark const& why) {
    mGone.Set(why);
    // The storage's back pointers name the table's storage and this field:
    // a clone that shares it must not reach either any more.
    if (mpStorage && !mIsClone) {
        // Files never used are not made for the leave.
        mpStorage->DropDeferral();
        if (smart_ptr<I_Index> index = mpStorage->get_IndexFile(false)) index->OnLeaveOwner(mGone);
        mpStorage->put_Field(nullptr);
        mpStorage->put_TableStorage(nullptr);
    }
    mpStorage = nullptr;
    mpStorageMaster = nullptr;
    mpRecord = nullptr;
    mParent = nullptr;
    mSchema = nullptr;
    // Its default's compiled tree holds the fields it names, this one too.
    mpDefaultExprTree = nullptr;
}

// ---- flags -----------------------------------------------------------------

bool Field_Imp::CheckFlags(std::uint16_t mask) const {
    return mpStorage && (mpStorage->get_FlagWord() & mask) == mask;
}

std::uint16_t Field_Imp::CorrectFlags(std::uint16_t flags, I_PropertyContainer const* props) const {
    std::uint16_t f = static_cast<std::uint16_t>((flags | get_FlagsAlwaysON()) & ~get_FlagsAlwaysOFF());
    if (f & kFieldUnique) f |= kFieldIndexed;
    if (props && (props->get_Property(property_names::MethodText()) || props->get_Property(property_names::MethodTree())))
        f |= kFieldMethod;
    return f;
}

std::uint32_t Field_Imp::DefineIndexType(bool notUnique) const {
    bool unique = !notUnique && get_Unique();
    if (get_IndexHashed()) return unique ? 7 : 6;
    return unique ? 2 : 3;
}

// ---- table -----------------------------------------------------------------

I_TableEx* Field_Imp::get_TableEx() const { return mpRecord ? mpRecord->get_TableEx() : nullptr; }

RecID Field_Imp::get_RecID() const { return mpRecord ? mpRecord->get_RecID() : 0; }

void Field_Imp::ConnectToTable(I_TableEx* table) {
    if (!table) return;
    mpRecord = table->get_Record();
    put_IsStatic(table->get_IsStatic());
    if (mpRecord) mpRecord->AddField(this);
    if (mID == 0) {
        mID = table->GetNextFieldID();
        mColumnIndex = mpRecord ? mpRecord->get_FieldCount() : 0;
    }
    put_ParentObject(static_cast<I_SchemaStorable*>(table->QueryInterface(I_SchemaStorable::kIID)));
}

// ---- creation paths ----------------------------------------------------------

void Field_Imp::RefuseMethodWithoutCode_(I_TableEx* table, I_PropertyContainer const* props) const {
    if (!props) return;
    smart_ptr<I_Property> p;
    String reason;
    if (props->get_Property(property_names::MethodTree())) {
        if (get_MethodSqlMaker()) return;
        p = props->get_Property(property_names::MethodTree());
    } else {
        p = props->get_Property(property_names::MethodText());
        if (!p) return;
        smart_ptr<I_Method> method = CreateMethod(table, p.get());
        // While the database reads its schema a method compiles when it is
        // first used: the fields it names may be read after this one.
        auto* storable = table ? static_cast<I_SchemaStorable*>(table->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
        if (method && ((storable && storable->get_DbOpening()) || method->get_IsCorrect())) return;
        if (method) reason = method->get_CompileError();
    }
    String warning("Method compilation failed - ");
    if (table) warning << table->get_Name() << ".";
    warning << mName << " (" << p->get_StringValue() << ")";
    if (!reason.isEmpty()) warning << ": " << reason;
    LogWarning("Method", warning, true);
    throw xFieldError(0x80514, mName, warning);
}

void Field_Imp::FinishCreate(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                             smart_ptr<I_PropertyContainer> props) {
    RefuseMethodWithoutCode_(table, props.get());
    std::uint16_t f = CorrectFlags(flags, props.get());
    ConnectToTable(table);
    MakeValue(type, f, props.get());
    MakeNewStorage(f);
    if (props) ProcessProperties(props.get());
    MakeNewStorageMaster();
    // Read from the schema of a database being opened: the files are made
    // and opened when first used, not for every field of every table.
    if (mpStorage && get_DbOpening() && mpStorage->get_TableStorage() &&
        mpStorage->get_TableStorage()->get_StorageType() != kStorage_RAM)
        mpStorage->DeferFiles();
    else
        MakeNewFiles(false);
}

void Field_Imp::FinishConvert(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                              smart_ptr<I_PropertyContainer> props) {
    RefuseMethodWithoutCode_(table, props.get());
    std::uint16_t f = CorrectFlags(flags, props.get());
    if (table) mpRecord = table->get_Record();
    MakeValue(type, f, props.get());
    MakeNewStorage(f);
    if (props) ProcessProperties(props.get());
    MakeNewStorageMaster();
    mID = 0xFFFF;
    mpStorage->MakeNewFile();
    mpStorage->MakeNewNullFile();
}

void Field_Imp::InitClonedValues(I_FieldEx* source, I_TableEx*) {
    smart_ptr<I_Value> sv = source->get_Value();
    std::uint32_t t = sv->get_Type();
    std::uint32_t flags = sv->get_IsNullable() ? internal::kValueNullable : 0;
    if (t == 28 || t == 30)
        mpValue = internal::CreateValue(9, flags);
    else if (t == 29)
        mpValue = internal::CreateValue(10, flags);
    else {
        mpValue = sv->Clone(true);
        if (smart_ptr<I_Value> d = source->get_DefaultValue()) mpDefaultValue = d->Clone(true);
    }
    mpPrevValue = mpValue->Clone(true);
    // A host writing through a cursor's column writes into the source's.
    BindValueToColumn();
}

void Field_Imp::InitCloned(I_FieldEx* source, I_TableEx* table) {
    ConnectToTable(table);
    InitClonedValues(source, table);
    smart_ptr<I_FldStorage> shared = source->get_Storage();
    mpStorage = static_cast<FldStorage*>(shared.get());
    if (mpStorage && get_IsMethod()) {
        std::uint32_t st = source->get_Type();
        if (st == 28 || st == 29) {
            Prop_MethodSql prop(String(st == 28 ? "RecID" : "OID"));
            mpStorage->put_Method(CreateMethod(source->get_TableEx(), &prop));
            if (st == 28) mpStorage->put_Flags(kFieldRecIDClone);
        }
        // Any other calculated source keeps its method in the shared storage.
    }
    MakeNewStorageMaster();
    mJoinColumnIndex = source->get_JoinColumnIndex();
    mNullableForOuterJoin = source->get_NullableForOuterJoin();
    mIsClone = true;
}

void Field_Imp::ProcessProperties(I_PropertyContainer const* props) {
    if (!props) return;
    if (auto p = props->get_Property(property_names::IndexName())) mIndexName = p->get_StringValue();
    if (auto p = props->get_Property(property_names::JoinColumnIndex()))
        mJoinColumnIndex = static_cast<std::uint32_t>(p->get_LongValue());
    smart_ptr<I_Method> method;
    if (auto p = props->get_Property(property_names::MethodTree())) {
        // The property carries the expression; the method has no text.
        smart_ptr<I_Unknown> o = p->get_Object();
        smart_ptr<I_ENode> tree(o ? static_cast<I_ENode*>(o->QueryInterface(I_ENode::kIID)) : nullptr);
        method = MakeMethodSqlThroughHook(tree, String(), get_TableEx());
    } else if (auto p = props->get_Property(property_names::MethodText())) {
        method = CreateMethod(get_TableEx(), p.get());
    }
    if (!method) return;
    method->FinishCreate(this);
    if (mpStorage) mpStorage->put_Method(method);
}

std::uint16_t Field_Imp::get_OriginalFieldID() const {
    I_FieldEx* brother = get_Brother();
    return brother && brother != this ? brother->get_ID() : 0;
}

std::uint32_t Field_Imp::get_OriginalTableID() const {
    I_FieldEx* brother = get_Brother();
    I_TableEx* table = brother && brother != this ? brother->get_TableEx() : nullptr;
    return table ? table->get_ID() : 0;
}

// ---- settings ---------------------------------------------------------------

std::uint32_t Field_Imp::get_Type() const { return mpValue ? mpValue->get_Type() : 0; }

String Field_Imp::get_TypeString(char const* locale) const {
    return mpValue ? mpValue->get_TypeString(locale) : String();
}

smart_ptr<I_Method> Field_Imp::get_Method() const { return mpStorage ? mpStorage->get_Method() : nullptr; }

String Field_Imp::get_MethodText() const {
    smart_ptr<I_Method> m = get_Method();
    return m ? m->get_Text() : String();
}

void Field_Imp::put_MethodText(String const& text) {
    mGone.Check();
    if (smart_ptr<I_Method> m = get_Method()) m->put_Text(text);
}

smart_ptr<I_PropertyContainer> Field_Imp::get_Properties() const {
    smart_ptr<I_PropertyContainer> c(new PropertyContainer);
    smart_ptr<I_Method> m = get_Method();
    if (m && m->get_Language() == 1) c->Add(smart_ptr<I_Property>(new Prop_MethodSql(m->get_Text())));
    return c;
}

String Field_Imp::DescribeSelf() const {
    String s("field '");
    if (I_TableEx* t = get_TableEx()) s << t->get_Name() << ".";
    s << mName << "'";
    return s;
}

void Field_Imp::put_Name(String const& name) {
    mGone.Check();
    if (!mIsClone) CheckSchemaNotReadOnly_();
    if (!isWellFormedName(name, false) || (!mIsClone && !NameFitsInTexts(name))) throw xFieldError(0x80502, name);
    I_TableEx* table = get_TableEx();
    I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
    bool caseSensitive = db && db->get_IdentsCaseSensitive();
    bool same = caseSensitive ? name == mName : name.caseCompare(mName) == 0;
    if (same) return;
    CheckFieldNameIsUnique(table, name);
    if (!mIsClone) WriteTextProperty_(kProp_Name, name, false);
    if (mpRecord) mpRecord->ChangeNameHashOf(this, name);
    String const oldName = mName;
    mName = name;
    if (!mIsClone && table) {
        table->OnFieldRenamed(this);
        TellNameChanged(db, table, nullptr, this, oldName, name);
    }
}

void Field_Imp::put_ColumnIndex(std::uint16_t index) {
    mGone.Check();
    CheckSchemaNotReadOnly_();
    mColumnIndex = index;
    WriteLongProperty_(kProp_Field_Index, index);
}

void Field_Imp::ConvertStorage(std::uint32_t length) {
    I_TableEx* table = get_TableEx();
    I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
    if (!db || !db->get_IsOpen() || get_IsMethod() || !mpStorage) return;
    smart_ptr<I_FieldEx> fresh = MakeNewField(mName, get_Type());
    auto* target = dynamic_cast<Field_Imp*>(fresh.get());
    if (!target) throw xFieldError(0x80511, mName);
    smart_ptr<I_PropertyContainer> props = get_Properties();
    props->Remove(String("maxLen"));
    props->Add(smart_ptr<I_Property>(new Prop_MaxLen(length)));
    // The new field never has an index: this field rebuilds its own.
    target->FinishConvert(table, get_Type(), static_cast<std::uint16_t>(mpStorage->get_FlagWord() & 0xFFFD), props);
    FldStorage* storage = target->get_FldStorage();
    storage->Create();
    target->SetEncryptionAttributes(get_Encryptor(), get_Decryptor());
    try {
        Convert_Data(target, this);
    } catch (...) {
        // This field keeps its files; the half-filled ones go.
        storage->ThrowOut();
        throw;
    }
    mpStorage->OnDropField();
    mpStorage->put_ConvertedFiles(storage);
}

bool Field_Imp::put_MaxLength(std::uint32_t length) {
    mGone.Check();
    CheckSchemaNotReadOnly_();
    ConvertStorage(length);
    bool accepted = mpValue->put_Allocated(length) != 0;
    mpPrevValue = mpValue->Clone(false);
    if (mpStorage) mpStorage->Reindex();
    WriteLongProperty_(kProp_MaxLength, length);
    return accepted;
}

// ---- schema write-through -----------------------------------------------------

bool Field_Imp::IsTableTemporary_() const {
    I_TableEx* t = get_TableEx();
    return t && t->get_IsTemporary();
}

void Field_Imp::NoteTemporaryChange_() const {
    I_TableEx* t = get_TableEx();
    smart_ptr<I_TableStorage> storage = t ? t->get_Storage() : nullptr;
    if (storage && static_cast<std::uint32_t>(storage->get_TableKind()) == kTableKindInternalTemporary) return;
    if (mSchema) mSchema->IncreaseObjectsChangesCounter();
}

bool Field_Imp::IsSchemaWritable_() const { return mSchema && mSchema->get_IsOpen() && !get_DbOpening(); }

void Field_Imp::CheckSchemaNotReadOnly_() const {
    if (IsSchemaWritable_() && !IsTableTemporary_() && mSchema->get_IsReadOnly()) throw xDBError(0x51503);
}

void Field_Imp::WriteLongProperty_(SysItemKind kind, long long value) {
    if (!IsSchemaWritable_()) return;
    if (IsTableTemporary_())
        NoteTemporaryChange_();
    else
        mSchema->SetProperty(mSchemaObjectID, kind, value, true);
}

void Field_Imp::WriteTextProperty_(SysItemKind kind, String const& text, bool allowLong) {
    if (!IsSchemaWritable_()) return;
    if (IsTableTemporary_()) {
        NoteTemporaryChange_();
    } else if (allowLong) {
        SetTextProperty_(kind, text);
    } else {
        mSchema->SetProperty(mSchemaObjectID, kind, text, true);
    }
}

String Field_Imp::ReadTextProperty_(SysItemKind kind) const {
    return mSchema->GetPropertyEitherText(mSchemaObjectID, kind);
}

void Field_Imp::SetTextProperty_(SysItemKind kind, String const& text) {
    if (text.length() < 504)
        mSchema->SetProperty(mSchemaObjectID, kind, text, true);
    else
        mSchema->SetPropertyText(mSchemaObjectID, kind, text, true);
}

bool Field_Imp::ReadFlagProperty_(SysItemKind kind) const {
    return mSchema->GetPropertyAsLong(mSchemaObjectID, kind) != 0;
}

void Field_Imp::WriteProperties() {
    if (!mSchema) return;
    if (IsTableTemporary_()) {
        NoteTemporaryChange_();
        return;
    }
    std::uint32_t id = mSchemaObjectID;
    mSchema->SetProperty(id, kProp_Name, mName, true);
    mSchema->SetProperty(id, kProp_Type, static_cast<long long>(get_Type()), true);
    mSchema->SetProperty(id, kProp_FieldID, static_cast<long long>(mID), true);
    mSchema->SetProperty(id, kProp_Field_Index, static_cast<long long>(mColumnIndex), true);
    mSchema->SetProperty(id, kProp_IsMethod, get_IsMethod() ? 1LL : 0LL, true);
    mSchema->SetProperty(id, kProp_IndexName, mIndexName, true);
    if (smart_ptr<I_Method> m = get_Method()) {
        String text = m->get_Text();
        if (text.length() <= 503)
            mSchema->SetProperty(id, kProp_MethodText, text, true);
        else
            mSchema->SetPropertyText(id, kProp_MethodText, text, true);
    }
    WriteProperties_Flags();
    WriteDefaultValueProperty();
    WriteDefaultExprProperty();
    // Encryption entries.
    if (RequiresEncryptionKey()) {
        mSchema->SetProperty(id, ItemKindFromCode(0), 1LL, true);
        mSchema->SetProperty(id, ItemKindFromCode(1), String(get_EncryptedExample().c_str()), true);
    }
}

void Field_Imp::WriteProperties_Flags() {
    if (!mSchema) return;
    if (IsTableTemporary_()) {
        NoteTemporaryChange_();
        return;
    }
    std::uint32_t id = mSchemaObjectID;
    mSchema->SetProperty(id, kProp_Nullable, get_Nullable() ? 1LL : 0LL, true);
    mSchema->SetProperty(id, kProp_Indexed, get_Indexed() ? 1LL : 0LL, true);
    mSchema->SetProperty(id, kProp_Unique, get_Unique() ? 1LL : 0LL, true);
    mSchema->SetProperty(id, kProp_AutoInc, get_Identity() ? 1LL : 0LL, true);
    mSchema->SetProperty(id, kProp_IndexHashed, get_IndexHashed() ? 1LL : 0LL, true);
}

void Field_Imp::CollectProperties(std::uint16_t& flags, I_PropertyContainer& container) {
    if (ReadFlagProperty_(kProp_IsMethod))
        container.Add(smart_ptr<I_Property>(new Prop_MethodSql(ReadTextProperty_(kProp_MethodText))));
    if (ReadFlagProperty_(kProp_Nullable)) flags |= kFieldNullable;
    if (ReadFlagProperty_(kProp_Indexed)) flags |= kFieldIndexed;
    if (ReadFlagProperty_(kProp_Unique)) flags |= kFieldUnique;
    if (ReadFlagProperty_(kProp_AutoInc)) flags |= kFieldIdentity;
}

void Field_Imp::Check_AllFlags_Presented_In_Schema() {
    auto check = [&](bool mine, SysItemKind kind, char const* setting) {
        if (mine != ReadFlagProperty_(kind)) throw xFieldError(0x8050F, mName, String(setting));
    };
    check(get_IsMethod(), kProp_IsMethod, "IsMethod");
    if (ReadFlagProperty_(kProp_IsMethod) && get_MethodText() != ReadTextProperty_(kProp_MethodText))
        throw xFieldError(0x8050F, mName, String("MethodText"));
    check(get_Nullable(), kProp_Nullable, "Nullable");
    check(get_Unique(), kProp_Unique, "Unique");
    check(get_Identity(), kProp_AutoInc, "Identity");
    check(get_IndexHashed(), kProp_IndexHashed, "IndexHashed");
}

void Field_Imp::ReadProperties() {
    if (!mSchema) return;
    I_TableEx* table =
        mParent ? static_cast<I_TableEx*>(mParent->QueryInterface(I_TableEx::kIID)) : nullptr;
    std::uint32_t id = mSchemaObjectID;
    std::uint32_t type = static_cast<std::uint32_t>(mSchema->GetPropertyAsLong(id, kProp_Type));
    mID = static_cast<std::uint16_t>(mSchema->GetPropertyAsLong(id, kProp_FieldID));
    mColumnIndex = static_cast<std::uint16_t>(mSchema->GetPropertyAsLong(id, kProp_Field_Index));
    mIndexName = mSchema->GetProperty(id, kProp_IndexName);
    if (ReadFlagProperty_(kProp_IsEncrypted)) {
        put_RequiresEncryptionKey(true);
        put_EncryptedExample(mSchema->GetProperty(id, kProp_EncryptedExample).toUtf8());
    }
    if (!get_IsStatic()) {
        smart_ptr<I_PropertyContainer> container(new PropertyContainer);
        std::uint16_t flags = 0;
        CollectProperties(flags, *container);
        FinishCreate(table, type, flags, container);
    } else {
        if (type != get_Type()) throw xFieldError(0x8050A, mName, get_TypeString("en_US"));
        if (ReadFlagProperty_(kProp_Indexed) && mpStorage) mpStorage->put_Flags(kFieldIndexed);
        Check_AllFlags_Presented_In_Schema();
    }
    ReadDefaultValueProperty();
    ReadDefaultExprProperty();
}

// ---- storage set-up and encryption --------------------------------------------

void Field_Imp::MakeNewStorage(std::uint16_t flags) {
    if (mpStorage) return;
    I_TableEx* table = get_TableEx();
    smart_ptr<I_TableStorage> ts = table ? table->get_Storage() : nullptr;
    mpStorage = new FldStorage(this, ts.get(), flags);
}

void Field_Imp::MakeNewStorageMaster() {
    mpStorageMaster = CreateStorageMaster(get_Type(), get_Nullable(), get_IsMethod(), mpStorage);
}

void Field_Imp::MakeNewFiles(bool flag) {
    mGone.Check();
    if (!mpStorage) return;
    mpStorage->MakeNewFile();
    mpStorage->MakeNewNullFile();
    mpStorage->MakeNewIndexFile(flag, 0);
}

void Field_Imp::OnAfterMakeNewFileStorage(smart_ptr<I_File> file) { AssignEncryptionAttributes(file, true); }

bool Field_Imp::FilesNeedKey_() const {
    if (RequiresEncryptionKey()) return true;
    // A field of a table with a key of its own: its files are no more
    // readable without that key than the table's.
    auto const* table = dynamic_cast<Encryptable_Imp const*>(get_TableEx());
    return table && table->RequiresEncryptionKey();
}

void Field_Imp::AssignEncryptionAttributes(smart_ptr<I_File> const& file, bool applied) {
    PutCipherPair(file.get(), get_Encryptor().get(), get_Decryptor().get(), FilesNeedKey_(), applied);
}

void Field_Imp::ApplyEncryptionAttributes() {
    if (!mpStorage) return;
    auto apply = [&](smart_ptr<I_File> const& file) {
        RewriteUnderCipherPair(file.get(), get_Encryptor().get(), get_Decryptor().get(), FilesNeedKey_());
    };
    I_LogicalFile* f = mpStorage->get_File();
    if (f) apply(f->get_FileStorage());
    if (f && !get_Encryptor()) mpStorage->DropCipherPadding();
    // Long values of array and variant fields stand in their segment file.
    if (SegmentFile* segments = mpStorage->get_SegmentFile()) apply(segments->get_FileStorage());
    // An index is built only over a field whose files are open; a field
    // still being made (converted) gets its index later.
    if (smart_ptr<I_Index> index = mpStorage->get_IndexFile(f && f->get_IsOpen())) {
        if (auto* lf = static_cast<I_LogicalFile*>(index->QueryInterface(I_LogicalFile::kIID)))
            apply(lf->get_FileStorage());
    }
    if (I_TableEx* table = get_TableEx()) table->OnFieldCipherPairChanged(this, true);
}

void Field_Imp::PropagateEncryptionAttributes() {
    if (!mpStorage) return;
    if (I_LogicalFile* f = mpStorage->get_File()) AssignEncryptionAttributes(f->get_FileStorage(), true);
    if (SegmentFile* segments = mpStorage->get_SegmentFile()) AssignEncryptionAttributes(segments->get_FileStorage(), true);
    if (smart_ptr<I_Index> index = mpStorage->get_IndexFile(false)) {
        if (auto* lf = static_cast<I_LogicalFile*>(index->QueryInterface(I_LogicalFile::kIID)))
            AssignEncryptionAttributes(lf->get_FileStorage(), true);
    }
    if (I_TableEx* table = get_TableEx()) table->OnFieldCipherPairChanged(this, false);
}

SysItemKind Field_Imp::ItemKindFromCode(std::uint32_t code) const {
    if (code == 0) return kProp_IsEncrypted;
    if (code == 1) return kProp_EncryptedExample;
    throw xInternalError(0x99000, "Invalid enum value specified in Field_Imp::ItemKindFromCode()");
}

void Field_Imp::SetEncryptionAttributes(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    StoreKeyPair_(std::move(encryptor), std::move(decryptor));
    ApplyEncryptionAttributes();
}

void Field_Imp::UseEncryptionKey(smart_ptr<EncryptionKey> const& key) {
    mGone.Check();
    if (mpStorage) mpStorage->Close();
    try {
        Encryptable_Imp::UseEncryptionKey(key);
    } catch (...) {
        // A refused key leaves the field as it was, files open: a closed
        // storage would leave the field without cells to read or write.
        if (mpStorage) mpStorage->Open();
        throw;
    }
    if (mpStorage) mpStorage->Open();
    // Its files are open under the key now: what waited for it can read them.
    if (I_TableEx* table = get_TableEx()) table->OnFieldCipherPairChanged(this, false);
}

void Field_Imp::WriteEncryptionSchemaEntries() {
    if (IsTableTemporary_()) return;
    WriteEncryptionEntries(mSchema, mSchemaObjectID, ItemKindFromCode(kItem_IsEncrypted),
                           ItemKindFromCode(kItem_EncryptedExample), RequiresEncryptionKey() && get_IsEncrypted(),
                           get_EncryptedExample());
}

void Field_Imp::OnDataRewritten_() {
    I_TableEx* table = get_TableEx();
    I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
    if (I_DatabaseStorage* storage = db ? db->get_Storage() : nullptr) storage->ClearFreeSegments();
}

// A field outside any database (no schema) has nothing to refuse with.
void Field_Imp::CheckEncryptionChangeAllowed_() const {
    if (mSchema) CheckEncryptionSchemaWritable(mSchema);
}

}  // namespace orx
