/*
 * Holds a procedure's name, text and parsed body, and keeps its stored properties in step with the
 * schema. Setters of stored properties first ask CheckPersistent, then change the member and, for
 * a live object, write the property. The body is only a cache of the text: a new text drops it,
 * and the SQL layer hands in another through put_Query. WriteProperties and ReadProperties move
 * the whole set at once and must name the same properties.
 */
#include "schema/routines/stored_procedure.h"

#include "database/i_database_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "kernel/logs/statistics.h"

namespace orx {

namespace {

I_SchemaStorable* StorableOf(I_DatabaseEx* database) {
    return database ? static_cast<I_SchemaStorable*>(database->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
}

}  // namespace

// Defined here because delete needs the complete SP_Statistics type, which this file includes.
void SPStatisticsDeleter::operator()(SP_Statistics* s) const { delete s; }

StoredProcedure::StoredProcedure(I_DatabaseEx* database, String const& name)
    : StoredProcedure(database, 0, name, String(), nullptr) {}

StoredProcedure::StoredProcedure(I_DatabaseEx* database, std::int32_t id, String const& name, String const& text,
                                 smart_ptr<I_Node> body)
    : I_SchemaStorable_Impl(kSysItem_Procedure, StorableOf(database)),
      mDatabase(database),
      mID(id),
      mName(name),
      mText(text),
      mQuery(std::move(body)),
      mStatistics(new SP_Statistics) {}

StoredProcedure::~StoredProcedure() {
    // While the object is whole: no goods may keep a pointer to it.
    UnregisterFromAllGoods();
}

// Each interface is a separate base with its own address inside the object, so the cast must match
// the id: the caller turns the void pointer straight back into that interface.
void* StoredProcedure::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<StoredProcedure*>(this);
    switch (iid) {
        case I_StoredProcedure::kIID: return static_cast<I_StoredProcedure*>(self);
        case I_Goods::kIID: return static_cast<I_Goods*>(self);
        case I_Consumer::kIID: return static_cast<I_Consumer*>(self);
        case I_SchemaStorable::kIID: return static_cast<I_SchemaStorable*>(self);
        case IID_I_ForeignPlugin: return static_cast<I_ForeignPlugin*>(self);
        default: return nullptr;
    }
}

// False means the change stays in memory only. The setters call it before touching a member, so
// the throw for a read-only schema leaves the object unchanged.
bool StoredProcedure::CheckPersistent() const {
    if (!IsLive()) return false;
    if (get_Schema()->get_IsReadOnly()) throw xDBError(0x51503);
    return true;
}

void StoredProcedure::put_Name(String const& name) {
    bool persistent = CheckPersistent();
    // A name that caseCompare finds equal ends here, with no uniqueness check, schema write or
    // hash change.
    if (name.caseCompare(mName) == 0) return;
    // Throws, if it does, before anything has changed. mName is assigned last, so the hash is
    // moved while the object still carries its old name.
    CheckStoredProcedureNameIsUnique(mDatabase, name);
    if (persistent) get_Schema()->SetProperty(get_SchemaObjectID(), kProp_ProcName, name, true);
    if (mDatabase) mDatabase->ChangeNameHashOf(static_cast<I_StoredProcedure*>(this), name);
    mName = name;
}

void StoredProcedure::put_Text(String const& text) {
    bool persistent = CheckPersistent();
    mText = text;
    // The SQL layer parses the new text when it next needs the body.
    mQuery = nullptr;
    if (persistent) WriteTextProperty(kProp_ProcText, mText, true);
}

// Counts every call, also one that answers null because the body has yet to be parsed.
smart_ptr<I_Node> StoredProcedure::get_Query() {
    mStatistics->Increment(0);
    return mQuery;
}

void StoredProcedure::put_Query(smart_ptr<I_Node> body) {
    mQuery = std::move(body);
    // Consumers are told only when the body is taken away; setting a new one is silent.
    if (!mQuery) NotifyAllConsumers();
}

void StoredProcedure::put_IsUDF(bool isUDF) {
    bool persistent = CheckPersistent();
    mIsUDF = isUDF;
    if (persistent) get_Schema()->SetProperty(get_SchemaObjectID(), kProp_ProcUDF, isUDF ? 1LL : 0LL, true);
}

void StoredProcedure::put_ReturnLength(std::uint32_t length) {
    bool persistent = CheckPersistent();
    mReturnLength = length;
    // Widened to long long, so a length above 2147483647 is not written as a negative number.
    if (persistent)
        get_Schema()->SetProperty(get_SchemaObjectID(), kProp_ProcUDFResultLength, static_cast<long long>(length),
                                  true);
}

// The bounds live in memory only: neither this nor WriteProperties stores them, so they must be
// set again after the procedure is read.
void StoredProcedure::put_ExpectedArgsCount(std::uint16_t minimum, std::uint16_t maximum) {
    mMinArgs = minimum;
    mMaxArgs = maximum;
}

void StoredProcedure::WriteProperties() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    std::uint32_t id = get_SchemaObjectID();
    schema->SetProperty(id, kProp_ProcID, static_cast<long long>(mID), true);
    schema->SetProperty(id, kProp_ProcName, mName, true);
    WriteTextProperty(kProp_ProcText, mText, true);
    schema->SetProperty(id, kProp_ProcUDF, mIsUDF ? 1LL : 0LL, true);
    schema->SetProperty(id, kProp_ProcUDFResultLength, static_cast<long long>(mReturnLength), true);
}

// Assigns the members directly, since the setters could write the values back to the schema they
// come from. The parsed body is not touched.
void StoredProcedure::ReadProperties() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    std::uint32_t id = get_SchemaObjectID();
    mID = static_cast<std::int32_t>(schema->GetPropertyAsLong(id, kProp_ProcID));
    mName = schema->GetProperty(id, kProp_ProcName);
    // The text was written by WriteTextProperty, so it is read by its counterpart and not by
    // GetProperty as the name is.
    mText = ReadTextProperty(kProp_ProcText);
    mIsUDF = schema->GetPropertyAsLong(id, kProp_ProcUDF) != 0;
    mReturnLength = static_cast<std::uint32_t>(schema->GetPropertyAsLong(id, kProp_ProcUDFResultLength));
}

}  // namespace orx
