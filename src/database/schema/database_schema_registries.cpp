// Database_imp: the registries of the schema objects above tables (user
// types, sequences, stored procedures, index styles): lookups by position,
// name and ID, the ID counters, creating with every check, and dropping.
// The objects themselves come from the schema layer through its makers.
#include <algorithm>

#include "database/database_imp.h"
#include "kernel/process/notification_center.h"
#include "database/schema_object_hooks.h"
#include "fields/i_field_ex.h"
#include "indexes/index_style.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "kernel/objects/name_checks.h"
#include "kernel/objects/type_checks.h"
#include "schema/i_goods.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/st_value_changer.h"

namespace orx {

namespace {

using Quiet = StValueChanger2<GTLS_Var<unsigned short>>;

bool Warnings() { return gWarningsMode.get_value() != 0; }

I_SchemaStorable* StorableOf(I_Unknown* object) {
    return object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
}

[[noreturn]] void MissingMaker(char const* what) { throw xFeatureError(0xA000, String(what)); }

// The entry at a 1-based position, or null with a warning.
template <class T>
smart_ptr<T> AtPosition(std::vector<smart_ptr<T>> const& list, std::uint32_t position, char const* title,
                        char const* text) {
    if (position >= 1 && position <= list.size()) return list[position - 1];
    if (Warnings()) LogWarning(title, String(text) << position);
    return nullptr;
}

template <class T>
void RemoveFrom(std::vector<smart_ptr<T>>& list, T* object) {
    auto at = std::find_if(list.begin(), list.end(), [&](auto const& o) { return o.get() == object; });
    if (at != list.end()) list.erase(at);
}

}  // namespace

// ---- types ----------------------------------------------------------------------------

std::uint32_t Database_imp::get_TypeCount() const {
    std::lock_guard lock(mMutex);
    return mTypes.Count();
}

smart_ptr<I_Type> Database_imp::get_Type(std::uint32_t position) const {
    std::lock_guard lock(mMutex);
    return mTypes.At(position);
}

smart_ptr<I_Type> Database_imp::get_Type(String const& name) const {
    std::lock_guard lock(mMutex);
    return mTypes.Named(name);
}

smart_ptr<I_Type> Database_imp::GetTypeByID(std::int32_t id) const {
    std::lock_guard lock(mMutex);
    return mTypes.ByID(id);
}

void Database_imp::AddType(smart_ptr<I_Type> type) {
    std::lock_guard lock(mMutex);
    mTypes.Add(type);
}

bool Database_imp::ChangeNameHashOf(I_Type* type, String const& newName) {
    std::lock_guard lock(mMutex);
    return mTypes.Rename(type, newName);
}

smart_ptr<I_Type> Database_imp::CreateType(String const& name, TYPE_CATEGORY category) {
    std::lock_guard lock(mMutex);
    if (CheckTypeIsInternal(category)) throw xTypeError(0x96508, name);
    if (!isWellFormedName(name, false)) throw xTypeError(0x96503, name);
    if (IsReadOnlyOpen()) throw xDBError(0x51503);
    CheckTypeNameIsUnique(this, name);
    std::int32_t id = GetNextTypeID();
    if (!pCreateTypeInstance) MissingMaker("Type");
    smart_ptr<I_Type> type = pCreateTypeInstance(id, this, category);
    type->put_TypeName(name);
    if (mStorage->get_IsOpen()) {
        AddType(type);
        if (I_SchemaStorable* storable = StorableOf(type.get())) storable->WriteToSchema(false, true);
        Count(10);
    }
    return type;
}

void Database_imp::DropType(smart_ptr<I_Type> type) {
    std::lock_guard lock(mMutex);
    ReadAllDeferredTables();
    if (!type) return;
    if (CheckTypeIsInternal(type->get_Category())) throw xTypeError(0x96508, type->get_TypeName());
    if (IsReadOnlyOpen()) throw xDBError(0x51503);
    if (type->get_DerivedTypeCount() > 0) throw xTypeError(0x96506, type->get_TypeName());
    CheckTypeIsInUse(type);
    if (smart_ptr<I_Type> base = type->get_BaseType()) base->UnRegisterDerivedType(type);
    mTypes.Remove(type.get());
    if (mSchema) {
        if (I_SchemaStorable* storable = StorableOf(type.get()))
            mSchema->DropElement(*storable);
        else
            mSchema->IncreaseObjectsChangesCounter();
    }
    Count(20);
}

// ---- sequences --------------------------------------------------------------------------

std::uint32_t Database_imp::get_SequenceCount() const {
    std::lock_guard lock(mMutex);
    return mSequences.Count();
}

smart_ptr<I_Sequence> Database_imp::get_Sequence(std::uint32_t position) const {
    std::lock_guard lock(mMutex);
    return mSequences.At(position);
}

smart_ptr<I_Sequence> Database_imp::get_Sequence(String const& name) const {
    std::lock_guard lock(mMutex);
    return mSequences.Named(name);
}

smart_ptr<I_Sequence> Database_imp::GetSequenceByID(std::int32_t id) const {
    std::lock_guard lock(mMutex);
    return mSequences.ByID(id);
}

void Database_imp::AddSequence(smart_ptr<I_Sequence> sequence) {
    std::lock_guard lock(mMutex);
    mSequences.Add(sequence);
}

bool Database_imp::ChangeNameHashOf(I_Sequence* sequence, String const& newName) {
    std::lock_guard lock(mMutex);
    return mSequences.Rename(sequence, newName);
}

smart_ptr<I_Sequence> Database_imp::CreateSequence(String const& inName, bool autoDropped, bool temporary,
                                                   long long minimum, long long maximum, long long increment,
                                                   bool cycled, long long start) {
    std::lock_guard lock(mMutex);
    if (!temporary && IsReadOnlyOpen()) throw xDBError(0x51503);
    std::int32_t id = GetNextSequenceID(temporary);
    String name = inName.isEmpty() ? ChooseUniqueSequenceName(this, id) : inName;
    if (!isWellFormedName(name, false)) throw xSequenceError(0x52503, name);
    CheckSequenceNameIsUnique(this, name);
    CheckSequenceParams(name, minimum, maximum, increment, start);
    if (!pCreateSequence) MissingMaker("Sequence");
    smart_ptr<I_Sequence> sequence =
        pCreateSequence(this, autoDropped, name, id, temporary, minimum, maximum, increment, cycled, start);
    if (mStorage->get_IsOpen()) {
        AddSequence(sequence);
        if (!temporary)
            if (I_SchemaStorable* storable = StorableOf(sequence.get())) storable->WriteToSchema(false, false);
    }
    return sequence;
}

void Database_imp::DropSequence(smart_ptr<I_Sequence> sequence) {
    std::lock_guard lock(mMutex);
    ReadAllDeferredTables();
    if (!sequence) return;
    bool temporary = sequence->get_IsTemporary();
    if (!temporary && IsReadOnlyOpen()) throw xDBError(0x51503);
    // A CHECK constraint that calls the sequence refuses here (0x52509).
    if (auto* goods = static_cast<I_Goods*>(sequence->QueryInterface(I_Goods::kIID))) goods->NotifyAllConsumers();
    if (mSchema) {
        I_SchemaStorable* storable = StorableOf(sequence.get());
        if (!temporary && storable)
            mSchema->DropElement(*storable);
        else
            mSchema->IncreaseObjectsChangesCounter();
    }
    mSequences.Remove(sequence.get());
}

// ---- stored procedures ----------------------------------------------------------------------

std::uint32_t Database_imp::get_StoredProcedureCount() const {
    std::lock_guard lock(mMutex);
    return mStoredProcedures.Count();
}

smart_ptr<I_StoredProcedure> Database_imp::get_StoredProcedure(std::uint32_t position) const {
    std::lock_guard lock(mMutex);
    return mStoredProcedures.At(position);
}

smart_ptr<I_StoredProcedure> Database_imp::get_StoredProcedure(String const& name) const {
    std::lock_guard lock(mMutex);
    return mStoredProcedures.Named(name);
}

smart_ptr<I_StoredProcedure> Database_imp::GetStoredProcedureByID(std::int32_t id) const {
    std::lock_guard lock(mMutex);
    return mStoredProcedures.ByID(id);
}

void Database_imp::AddStoredProcedure(smart_ptr<I_StoredProcedure> procedure) {
    std::lock_guard lock(mMutex);
    mStoredProcedures.Add(procedure);
}

bool Database_imp::ChangeNameHashOf(I_StoredProcedure* procedure, String const& newName) {
    std::lock_guard lock(mMutex);
    return mStoredProcedures.Rename(procedure, newName);
}

smart_ptr<I_StoredProcedure> Database_imp::CreateStoredProcedure(String const& name, String const& text,
                                                                 smart_ptr<I_Node> body) {
    std::lock_guard lock(mMutex);
    if (!isWellFormedName(name, false)) throw xStoredProcedureError(0x92503, name);
    if (IsReadOnlyOpen()) throw xDBError(0x51503);
    CheckStoredProcedureNameIsUnique(this, name);
    std::int32_t id = GetNextStoredProcedureID();
    if (!pCreateStoredProcedure) MissingMaker("StoredProcedure");
    bool const undoable = SchemaUndoable_();
    smart_ptr<I_StoredProcedure> procedure = pCreateStoredProcedure(this, id, name, text, std::move(body));
    if (mStorage->get_IsOpen()) {
        AddStoredProcedure(procedure);
        if (I_SchemaStorable* storable = StorableOf(procedure.get()))
            storable->WriteToSchema(false, false);
        else if (mSchema)
            mSchema->IncreaseObjectsChangesCounter();
    }
    Count(4);
    NotifySchemaChange(1, 7, name);
    // A ROLLBACK in place lets go of it; its items go with the record undo.
    NoteSchemaUndo(undoable, [this, procedure] {
        if (!mStoredProcedures.Contains(procedure.get())) return;
        mStoredProcedures.Remove(procedure.get());
        NotifySchemaChange(2, 7, procedure->get_Name());
    });
    return procedure;
}

void Database_imp::DropStoredProcedure(smart_ptr<I_StoredProcedure> procedure) {
    std::lock_guard lock(mMutex);
    ReadAllDeferredTables();
    if (!procedure) return;
    if (IsReadOnlyOpen()) throw xDBError(0x51503);
    bool const undoable = SchemaUndoable_();
    I_SchemaStorable* storable = StorableOf(procedure.get());
    std::uint32_t const schemaID = storable ? storable->get_SchemaObjectID() : 0;
    if (mSchema) {
        if (storable)
            mSchema->DropElement(*storable);
        else
            mSchema->IncreaseObjectsChangesCounter();
    }
    String const name = procedure->get_Name();
    mStoredProcedures.Remove(procedure.get());
    Count(14);
    NotifySchemaChange(2, 7, name);
    NoteSchemaUndo(undoable, [this, procedure, schemaID] { RestoreDroppedProcedure_(procedure, schemaID); });
}

void Database_imp::RestoreDroppedProcedure_(smart_ptr<I_StoredProcedure> const& procedure, std::uint32_t schemaID) {
    String const name = procedure->get_Name();
    if (mStoredProcedures.Contains(procedure.get())) return;
    if (mStoredProcedures.Names().Find(name)) throw xStoredProcedureError(0x92502, name);
    if (I_SchemaStorable* storable = StorableOf(procedure.get())) storable->put_SchemaObjectID(schemaID);
    mStoredProcedures.Add(procedure);
    NotifySchemaChange(1, 7, name);
}

// ---- index styles ---------------------------------------------------------------------------

std::uint32_t Database_imp::get_IndexStyleCount() const {
    std::lock_guard lock(mMutex);
    return static_cast<std::uint32_t>(mIndexStyles.size());
}

smart_ptr<I_IndexStyle> Database_imp::get_IndexStyle_ByIndex(std::uint32_t position) const {
    std::lock_guard lock(mMutex);
    return AtPosition(mIndexStyles, position, "Get Index style", "No index style with index ");
}

smart_ptr<I_IndexStyle> Database_imp::get_IndexStyle(std::uint32_t id) const {
    std::lock_guard lock(mMutex);
    for (auto const& s : mIndexStyles)
        if (s->get_ID() == id) return s;
    if (Warnings()) LogWarning("Get Index style", String("No index style with ID ") << id);
    return nullptr;
}

smart_ptr<I_IndexStyle> Database_imp::get_IndexStyle(String const& name) const {
    std::lock_guard lock(mMutex);
    for (auto const& s : mIndexStyles)
        if (s->get_Name() == name) return s;
    if (Warnings()) LogWarning("Get Index style", String("No index style with name ") << name);
    return nullptr;
}

smart_ptr<I_IndexStyle> Database_imp::CreateIndexStyle(String const& name, bool temporary) {
    std::lock_guard lock(mMutex);
    if (!temporary && IsReadOnlyOpen()) throw xDBError(0x51503);
    smart_ptr<I_IndexStyle> existing;
    {
        Quiet silent(gWarningsMode, 0);
        existing = get_IndexStyle(name);
    }
    if (existing) {
        if (get_DbOpening()) return existing;
        throw xIndexStyleError(0x84501, name);
    }
    std::uint32_t id = GetNextIndStyleID(temporary);
    smart_ptr<IndexStyle> style(new IndexStyle(static_cast<I_DatabaseEx*>(this), name, temporary, id));
    style->put_ParentObject(this);
    style->put_Schema(mSchema.get());
    if (temporary) {
        if (mSchema) mSchema->IncreaseObjectsChangesCounter();
    } else {
        mIndexStyles.push_back(smart_ptr<I_IndexStyle>(style.get()));
        if (mStorage->get_IsOpen()) style->WriteToSchema(false, false);
        Count(1);
    }
    return smart_ptr<I_IndexStyle>(style.get());
}

void Database_imp::DropIndexStyle(smart_ptr<I_IndexStyle> style) {
    std::lock_guard lock(mMutex);
    ReadAllDeferredTables();
    if (!style) return;
    bool temporary = style->get_IsTemporary();
    if (!temporary && IsReadOnlyOpen()) throw xDBError(0x51503);
    // Only the fields that use this style go back to none; the others keep
    // theirs.
    for (auto const& t : mTables)
        for (std::uint16_t i = 1, n = t->get_FieldCount(); i <= n; ++i)
            if (I_FieldEx* f = t->get_FieldEx(i)) f->DetachIndexStyle(style.get());
    RemoveFrom(mIndexStyles, style.get());
    I_SchemaStorable* storable = StorableOf(style.get());
    if (mSchema) {
        if (!temporary && storable)
            mSchema->DropElement(*storable);
        else
            mSchema->IncreaseObjectsChangesCounter();
    }
    Count(11);
}

// ---- clients --------------------------------------------------------------------------------

void Database_imp::OnClientDestroy(std::uintptr_t clientKey) { DropLocalTmpTables(clientKey, nullptr); }

// ---- the schema -----------------------------------------------------------------------------

void Database_imp::WriteSchemaObjects() {
    auto write = [this](I_Unknown* object) {
        if (I_SchemaStorable* s = StorableOf(object)) {
            s->put_ParentObject(this);
            s->WriteToSchema(false, false);
        }
    };
    for (auto const& t : mTypes.Items())
        if (!CheckTypeIsInternal(t->get_Category())) write(t.get());
    for (auto const& s : mIndexStyles)
        if (!s->get_IsTemporary()) write(s.get());
    for (auto const& s : mSequences.Items())
        if (!s->get_IsTemporary()) write(s.get());
    for (auto const& p : mStoredProcedures.Items()) write(p.get());
}

void Database_imp::ResetSchemaObjectCounters() {
    std::uint32_t styles = 0;
    for (auto const& s : mIndexStyles) styles = std::max(styles, s->get_ID());
    mNextTypeID = mTypes.MaxID(0) + 1;
    mNextSequenceID = mSequences.MaxID(0) + 1;
    mNextStoredProcedureID = mStoredProcedures.MaxID(0) + 1;
    mNextIndStyleID = styles + 1;
}

smart_ptr<I_SchemaStorable> Database_imp::CreateTypeInstance_FromSchema(std::uint32_t id) {
    String name = mSchema->GetProperty(id, kProp_TypeName);
    auto category = static_cast<TYPE_CATEGORY>(mSchema->GetPropertyAsLong(id, kProp_TypeCategory));
    // Built-in types are never stored: such an item is damage.
    if (CheckTypeIsInternal(category)) throw xTypeError(0x96508, name);
    if (!pCreateTypeInstance) MissingMaker("Type");
    smart_ptr<I_Type> type = pCreateTypeInstance(0, this, category);
    type->put_TypeName(name);
    {
        Quiet silent(gWarningsMode, 0);
        if (get_Type(name)) throw xTypeError(0x96502, name);
    }
    AddType(type);
    return smart_ptr<I_SchemaStorable>(StorableOf(type.get()));
}

smart_ptr<I_SchemaStorable> Database_imp::CreateSequenceInstance_FromSchema(std::uint32_t id) {
    String name = mSchema->GetProperty(id, kProp_SequenceName);
    if (!pCreateStoredSequence) MissingMaker("Sequence");
    {
        Quiet silent(gWarningsMode, 0);
        if (get_Sequence(name)) throw xSequenceError(0x52502, name);
    }
    smart_ptr<I_Sequence> sequence = pCreateStoredSequence(this, name);
    AddSequence(sequence);
    return smart_ptr<I_SchemaStorable>(StorableOf(sequence.get()));
}

smart_ptr<I_SchemaStorable> Database_imp::CreateStoredProcedureInstance_FromSchema(std::uint32_t id) {
    String name = mSchema->GetProperty(id, kProp_ProcName);
    if (!pCreateStoredProcedure) MissingMaker("StoredProcedure");
    {
        Quiet silent(gWarningsMode, 0);
        if (get_StoredProcedure(name)) throw xStoredProcedureError(0x92502, name);
    }
    smart_ptr<I_StoredProcedure> procedure = pCreateStoredProcedure(this, 0, name, String(), nullptr);
    AddStoredProcedure(procedure);
    return smart_ptr<I_SchemaStorable>(StorableOf(procedure.get()));
}

smart_ptr<I_SchemaStorable> Database_imp::CreateIndexStyleInstance_FromSchema(std::uint32_t id) {
    String name = mSchema->GetProperty(id, kProp_IndexStyle_Name);
    smart_ptr<I_IndexStyle> existing;
    {
        Quiet silent(gWarningsMode, 0);
        existing = get_IndexStyle(name);
    }
    if (existing) return smart_ptr<I_SchemaStorable>(StorableOf(existing.get()));
    smart_ptr<IndexStyle> style(new IndexStyle(static_cast<I_DatabaseEx*>(this), name, false, 0));
    style->put_Schema(mSchema.get());
    mIndexStyles.push_back(smart_ptr<I_IndexStyle>(style.get()));
    return smart_ptr<I_SchemaStorable>(style.get());
}

bool Database_imp::ForgetFailedSchemaObject(I_SchemaStorable* child) {
    if (auto* type = static_cast<I_Type*>(child->QueryInterface(IID_I_Type))) {
        mTypes.Remove(type);
        return true;
    }
    if (auto* sequence = static_cast<I_Sequence*>(child->QueryInterface(I_Sequence::kIID))) {
        mSequences.Remove(sequence);
        return true;
    }
    if (auto* procedure = static_cast<I_StoredProcedure*>(child->QueryInterface(I_StoredProcedure::kIID))) {
        mStoredProcedures.Remove(procedure);
        return true;
    }
    if (auto* style = static_cast<I_IndexStyle*>(child->QueryInterface(I_IndexStyle::kIID))) {
        RemoveFrom(mIndexStyles, style);
        return true;
    }
    return false;
}

void Database_imp::StoreSequenceValues() {
    for (auto const& s : mSequences.Items())
        if (s && !s->get_IsTemporary()) s->StoreNextValue();
}

void Database_imp::ForgetSchemaObjects() {
    for (auto const& t : mTypes.Items())
        if (t) t->ForgetTypeLinks();
    mTypes.Clear();
    mSequences.Clear();
    mStoredProcedures.Clear();
    mIndexStyles.clear();
    mSystemTypeCount = 0;
}

}  // namespace orx
