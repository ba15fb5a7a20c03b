#include "sql/show/node_show.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_schema_storable.h"
#include "fields/i_field_ex.h"
#include "kernel/encryption/encryptable_imp.h"
#include "kernel/errors/exceptions.h"
#include "sql/cursor.h"
#include "sql/sql_environment.h"
#include "zshared/system/property_container.h"
#include "zshared/values/field_types.h"
#include "zshared/system/i_property_container.h"
#include "zshared/values/storage_type.h"

namespace orx::zsql {

Node_Show::Node_Show(Node_Show const& other) : Node_QueryExpr(other) {}

Node_Show::~Node_Show() = default;

Node_SelectList* Node_Show::get_SelectList() const { throw xZSQL_Semantic(0x55000); }

void Node_Show::DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    I_DatabaseEx* db = env.get_Database();
    if (!db) throw xDBError(0x51504, String());
    auto* face = static_cast<I_Database*>(db->QueryInterface(I_Database::kIID));
    if (!face) throw xDBError(0x51504, String());
    mValues.clear();
    mResult = face->CreateTable(String(), kTableKindInternalTemporary, kStorage_RAM);
    try {
        CreateResult(env, explain);
        CreateCursor(env);
    } catch (...) {
        mValues.clear();
        DropUnownedResult(mResult);
        throw;
    }
    // The cursor owns the table now; the node keeps nothing of the run.
    mValues.clear();
    mResult = nullptr;
}

void Node_Show::CreateCursor(SqlEnvironment& env) {
    auto* cursor = new Cursor(env.get_SqlDatabase(), mResult, env.mCursorLocation, env.mLockType,
                              env.mCursorDirection, env.mText);
    env.mCursor = smart_ptr<I_Cursor>(cursor);
    cursor->put_OwnsTable(mResult);
    mCursor = env.mCursor.get();
}

I_Value* Node_Show::Keep(smart_ptr<I_FieldEx> field) {
    smart_ptr<I_Value> value = field ? field->get_Value(kValueAccessNew) : nullptr;
    if (!value) throw xInternalError(0x99000, "SHOW column without a value");
    mValues.push_back(value);
    return value.get();
}

I_Value* Node_Show::AddColumn(char const* name, std::uint32_t type, bool nullable) {
    return Keep(mResult->CreateField(String(name), type, nullable ? kFieldNullable : 0, nullptr));
}

namespace {

smart_ptr<I_PropertyContainer> MaxLength(std::uint32_t maxLength) {
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(new Prop_MaxLen(maxLength));
    return smart_ptr<I_PropertyContainer>(props.get());
}

}  // namespace

I_Value* Node_Show::AddVarCharColumn(char const* name, bool nullable, std::uint32_t maxLength) {
    return Keep(mResult->CreateField(String(name), kTypeVarChar, nullable ? kFieldNullable : 0, MaxLength(maxLength)));
}

I_Value* Node_Show::AddStringColumn(char const* name, std::uint32_t maxLength, bool nullable) {
    return Keep(mResult->CreateField(String(name), kTypeString, nullable ? kFieldNullable : 0, MaxLength(maxLength)));
}

I_Value* Node_Show::AddTextColumn(char const* name, std::uint32_t segmentSize, bool nullable) {
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(new Prop_SegmentSize(segmentSize));
    return Keep(mResult->CreateField(String(name), kTypeText, nullable ? kFieldNullable : 0,
                                     smart_ptr<I_PropertyContainer>(props.get())));
}

void Node_Show::BeginRow() { mResult->SetBlank(kValueAccessNew); }

void Node_Show::EndRow() { mResult->AddRecord(); }

void PutEncryption(I_Unknown const* object, I_Value* encrypted, I_Value* structure, I_Value* requiresKey) {
    auto const* face = dynamic_cast<Encryptable_Imp const*>(object);
    if (!face) return;
    encrypted->put_Boolean(face->get_IsEncrypted());
    structure->put_Boolean(face->get_IsStructureEncrypted());
    requiresKey->put_Boolean(face->RequiresEncryptionKey());
}

void PutCustomPropertyCount(I_Unknown const* object, I_Value* count) {
    auto* storable = object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
    if (!storable) return;
    I_PropertyContainer* custom = storable->get_CustomProperties();
    count->put_ULong(custom ? custom->get_Count() : 0);
}

char const* TableKindText(std::uint32_t kind) {
    switch (kind) {
        case 0: return "USER";
        case 1: return "TMP";
        case 2: return "SYSTEM";
        case 3: return "INTERNAL_TMP";
        default: return nullptr;
    }
}

char const* StorageTypeText(std::uint32_t type) {
    switch (type) {
        case kStorage_RAM: return "RAM";
        case kStorage_Disk: return "DISK";
        case kStorage_Default: return "DEFAULT";
        default: return nullptr;
    }
}

}  // namespace orx::zsql
