/*
 * Creates and drops key-value stores through a fixed sequence of steps that subclasses fill in.
 * For a create, ExecuteSql checks the right, asks FindOwner for an Owner, deals with an existing
 * store of the name and then calls Create; the WITH KEY, FOR TABLE and FOR LINK forms override
 * some of these steps and the tail of the dump. For a drop, ExecuteSql calls Find and then Drop,
 * and the table and link forms pass the owner from one to the other in mOwner, so the two must run
 * in that order. Both sequences mark the schema changed only after the owner's call has returned.
 */
#include "sql/keyvalue/node_keyvalue_def.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/name_checks.h"
#include "schema/constraints/key_texts.h"
#include "sql/data_change/data_change_frame.h"
#include "sql/sql_environment.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

namespace {

// The database's own stores are created and dropped through I_Database, while the statement holds
// an I_DatabaseEx. A database that does not offer that interface gives the same error as a
// statement without a database.
I_Database& KernelDatabase(I_DatabaseEx& db) {
    auto* kernel = static_cast<I_Database*>(db.QueryInterface(I_Database::kIID));
    if (!kernel) throw xDBError(0x51505);
    return *kernel;
}

char const* LinkKindText(std::uint32_t kind) {
    switch (kind) {
        case kLink_ObjectPtr: return "ObjectPtr";
        case kLink_ObjectsPtr: return "ObjectsPtr";
        case kLink_Binary: return "Binary";
        case kLink_OnValues: return "OnValues";
        case kLink_Binary2: return "Binary2";
        default: return "Unknown";
    }
}

}  // namespace

// ---- CREATE KEYVALUE

smart_ptr<I_Node> Node_CreateKeyValue::Clone() { return smart_ptr<I_Node>(new Node_CreateKeyValue(*this)); }

// Collects only what the store itself keeps: TEMPORARY RAM gives kKeyValueFlag_Temporary |
// kKeyValueFlag_InMemory, and a plain create gives 0. OR REPLACE and IF NOT EXISTS are left out
// because ExecuteSql settles them before Create sees the flags.
std::uint64_t Node_CreateKeyValue::get_CreationFlags() const {
    std::uint64_t flags = 0;
    if (mTemporary) flags |= kKeyValueFlag_Temporary;
    if (mCompressed) flags |= kKeyValueFlag_Compressed;
    if (mRam) flags |= kKeyValueFlag_InMemory;
    return flags;
}

void Node_CreateKeyValue::DumpFlags(I_OStream& stream) {
    stream.IndentRight();
    printIf(stream, mOrReplace, String("OrReplace"));
    printIf(stream, mIfNotExists, String("IfNotExists"));
    printIf(stream, mTemporary, String("Temporary"));
    printIf(stream, mRam, String("Ram"));
    printIf(stream, mCompressed, String("Compressed"));
    stream.IndentLeft();
}

// The layout is shared by all create forms; a subclass changes only the title and what DumpTail
// prints after the flags.
void Node_CreateKeyValue::Dump(I_OStream& stream) {
    print(stream, DumpTitle());
    stream.IndentRight();
    print(stream, mName);
    DumpFlags(stream);
    DumpTail(stream);
    stream.IndentLeft();
}

void Node_CreateKeyValue::PreprocessSql(SqlEnvironment&) {
    if (!isWellFormedName(mName, false)) throw xKeyValueError(0x69501, mName);
}

// Leaves table and link null, which StoreOf and Drop read as the database itself being the owner.
Node_CreateKeyValue::Owner Node_CreateKeyValue::FindOwner(SqlEnvironment& env) {
    Owner owner;
    owner.db = &StatementDatabase(env);
    return owner;
}

// The overrides call this first, so a read-only database is reported before any complaint about
// key parts or temporariness.
void Node_CreateKeyValue::CheckCreation(Owner const& owner) {
    if (owner.db->get_IsReadOnly()) throw xDBError(0x51503);
}

void Node_CreateKeyValue::Create(Owner const& owner, std::uint64_t flags) {
    KernelDatabase(*owner.db).CreateKeyValue(mName, flags);
}

I_KeyValue* Node_CreateKeyValue::StoreOf(Owner const& owner, String const& name) {
    if (owner.table) return owner.table->get_KeyValue(name);
    if (owner.link) return owner.link->get_KeyValue(name);
    return owner.db->get_KeyValue(name).get();
}

// The FindOwner versions set db and at most one of table and link, so the order of the tests does
// not matter and neither being set means the database. Unlike Create this is not virtual: a new
// kind of owner needs a branch here and in StoreOf.
void Node_CreateKeyValue::Drop(Owner const& owner, I_KeyValue* store) {
    if (owner.table)
        owner.table->DropKeyValue(store);
    else if (owner.link)
        owner.link->DropKeyValue(store);
    else
        KernelDatabase(*owner.db).DropKeyValue(smart_ptr<I_KeyValue>(store));
}

void Node_CreateKeyValue::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    CheckRight(env, kPrivilegeAlterSchema, "CREATE KEYVALUE");
    // The owners' look-ups of a missing store write no warning.
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    Owner owner = FindOwner(env);
    // With neither option no look-up is made and a name already taken is left to the owner's
    // create call. When a store is found, IF NOT EXISTS alone ends the statement without a change,
    // while OR REPLACE wins if both are set. CheckCreation runs only on this replace path, and it
    // has to come before Drop, since a refusal after it would leave the user with neither store.
    if (mOrReplace || mIfNotExists) {
        smart_ptr<I_KeyValue> old(StoreOf(owner, mName));
        if (old) {
            if (!mOrReplace) return;
            CheckCreation(owner);
            Drop(owner, old.get());
        }
    }
    Create(owner, get_CreationFlags());
    env.MarkSchemaChanged();
}

smart_ptr<I_Node> Node_CreateKeyValueDef_ForTables::Clone() {
    return smart_ptr<I_Node>(new Node_CreateKeyValueDef_ForTables(*this));
}

// ---- WITH KEY

smart_ptr<I_Node> Node_CreateKeyValueDef_WithKey::Clone() {
    // The copy shares the key parts with this node, so code here must treat them as read-only.
    return smart_ptr<I_Node>(new Node_CreateKeyValueDef_WithKey(*this));
}

// Items count from 1, and the first part of an unsuitable type refuses the whole key. A statement
// without parts passes, as Create then makes a plain store.
void Node_CreateKeyValueDef_WithKey::CheckCreation(Owner const& owner) {
    Node_CreateKeyValue::CheckCreation(owner);
    for (std::uint32_t i = 1; mParts && i <= mParts->get_Count(); ++i)
        if (!IsKeyPartType(mParts->get_ItemAt(i)))
            throw xFeatureError(0xA000, String("This type as KEY"));
}

void Node_CreateKeyValueDef_WithKey::Create(Owner const& owner, std::uint64_t flags) {
    if (mParts)
        KernelDatabase(*owner.db).CreateKeyValueWithKey(mName, mParts, flags);
    else
        KernelDatabase(*owner.db).CreateKeyValue(mName, flags);
}

void Node_CreateKeyValueDef_WithKey::DumpTail(I_OStream& stream) {
    stream.IndentRight();
    for (std::uint32_t i = 1; mParts && i <= mParts->get_Count(); ++i)
        print(stream, static_cast<int>(mParts->get_ItemAt(i)));
    stream.IndentLeft();
}

// ---- FOR TABLE

smart_ptr<I_Node> Node_CreateKeyValueDef_ForTable::Clone() {
    return smart_ptr<I_Node>(new Node_CreateKeyValueDef_ForTable(*this));
}

Node_CreateKeyValue::Owner Node_CreateKeyValueDef_ForTable::FindOwner(SqlEnvironment& env) {
    Owner owner;
    owner.db = &StatementDatabase(env);
    owner.table = OwnerTable(*owner.db, mTable);
    // Refused while looking for the owner, so a system table is an error even when IF NOT EXISTS
    // would have found a store and stopped.
    if (owner.table->get_IsSystem()) throw xFeatureError(0xA000, String("KeyValue for system table"));
    return owner;
}

void Node_CreateKeyValueDef_ForTable::CheckCreation(Owner const& owner) {
    Node_CreateKeyValue::CheckCreation(owner);
    // The store must live as long as its table: both temporary or both persistent. The two mixed
    // cases get separate messages, so the user can tell which side to change.
    bool const temporaryTable = owner.table->get_IsTemporary();
    if (temporaryTable && !mTemporary)
        throw xFeatureError(0xA000, String("Create persistent KeyValue for tmp table"));
    if (!temporaryTable && mTemporary)
        throw xFeatureError(0xA000, String("Create tmp KeyValue for persistent table"));
}

void Node_CreateKeyValueDef_ForTable::Create(Owner const& owner, std::uint64_t flags) {
    owner.table->CreateKeyValue(mName, flags);
}

// FOR TABLES and FOR TABLE print the same title; the table's name written here is what tells their
// dumps apart.
void Node_CreateKeyValueDef_ForTable::DumpTail(I_OStream& stream) { print(stream, mTable); }

// ---- FOR LINK

smart_ptr<I_Node> Node_CreateKeyValueDef_ForLink::Clone() {
    return smart_ptr<I_Node>(new Node_CreateKeyValueDef_ForLink(*this));
}

Node_CreateKeyValue::Owner Node_CreateKeyValueDef_ForLink::FindOwner(SqlEnvironment& env) {
    Owner owner;
    owner.db = &StatementDatabase(env);
    owner.link = OwnerLink(*owner.db, mLink);
    if (owner.link->get_IsSystem()) throw xFeatureError(0xA000, String("KeyValue for system link"));
    std::uint32_t const kind = owner.link->get_Kind();
    // Only binary links may own a store. The others are refused by kind, for example "KeyValue for
    // OnValues link type"; a kind LinkKindText does not list reads "Unknown".
    if (kind != kLink_Binary) {
        String text("KeyValue for ");
        text << LinkKindText(kind) << " link type";
        throw xFeatureError(0xA000, text);
    }
    return owner;
}

void Node_CreateKeyValueDef_ForLink::CheckCreation(Owner const& owner) {
    Node_CreateKeyValue::CheckCreation(owner);
    bool const temporaryLink = owner.link->get_IsTemporary();
    if (temporaryLink && !mTemporary) throw xFeatureError(0xA000, String("Create persistent KeyValue for tmp link"));
    if (!temporaryLink && mTemporary) throw xFeatureError(0xA000, String("Create tmp KeyValue for persistent link"));
}

void Node_CreateKeyValueDef_ForLink::Create(Owner const& owner, std::uint64_t flags) {
    // The link reports a refusal by its result, not only by throwing, so the result must be tested
    // or the statement would end as if the store existed.
    if (!owner.link->CreateKeyValue(mName, flags)) throw xFeatureError(0xA000, String("KeyValue_ForLink"));
}

void Node_CreateKeyValueDef_ForLink::DumpTail(I_OStream& stream) { print(stream, mLink); }

// ---- DROP KEYVALUE

smart_ptr<I_Node> Node_DropKeyValue_Default::Clone() { return smart_ptr<I_Node>(new Node_DropKeyValue_Default(*this)); }

void Node_DropKeyValue_Default::Dump(I_OStream& stream) {
    print(stream, "Drop_KeyValue_Default");
    stream.IndentRight();
    print(stream, mName);
    print(stream, mIfExists ? 1 : 0);
    stream.IndentLeft();
}

smart_ptr<I_KeyValue> Node_DropKeyValue_Default::Find(I_DatabaseEx& db) { return db.get_KeyValue(mName); }

void Node_DropKeyValue_Default::Drop(I_DatabaseEx& db, smart_ptr<I_KeyValue> const& store) {
    KernelDatabase(db).DropKeyValue(store);
}

void Node_DropKeyValue_Default::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    CheckRight(env, kPrivilegeAlterSchema, "DROP KEYVALUE");
    // A named local, so it holds until the method returns and covers Drop as well as Find.
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    I_DatabaseEx& db = StatementDatabase(env);
    smart_ptr<I_KeyValue> store = Find(db);
    // IF EXISTS excuses only a missing store: a missing table or link has already thrown inside
    // Find.
    if (!store) {
        if (mIfExists) return;
        throw xKeyValueError(0x69503, mName);
    }
    Drop(db, store);
    env.MarkSchemaChanged();
}

// Built from the names instead of copied, so an owner held in mOwner by a run of this node does
// not reach the clone.
smart_ptr<I_Node> Node_DropKeyValue_ForTable::Clone() {
    return smart_ptr<I_Node>(new Node_DropKeyValue_ForTable(mName, mTable, mIfExists));
}

void Node_DropKeyValue_ForTable::Dump(I_OStream& stream) {
    print(stream, "Node_DropKeyValue_ForTable");
    stream.IndentRight();
    print(stream, mTable);
    print(stream, mName);
    print(stream, mIfExists ? 1 : 0);
    stream.IndentLeft();
}

smart_ptr<I_KeyValue> Node_DropKeyValue_ForTable::Find(I_DatabaseEx& db) {
    // Kept in the member because Drop receives only the database and the store, and needs the same
    // table again.
    mOwner = OwnerTable(db, mTable);
    return smart_ptr<I_KeyValue>(mOwner->get_KeyValue(mName));
}

void Node_DropKeyValue_ForTable::Drop(I_DatabaseEx&, smart_ptr<I_KeyValue> const& store) {
    // Moving the owner into a local keeps the table held during the call and lets it go when the
    // method ends, also when DropKeyValue throws. Calling Drop without a preceding Find would
    // leave no table to call.
    smart_ptr<I_TableEx> owner = std::move(mOwner);
    owner->DropKeyValue(store.get());
}

smart_ptr<I_Node> Node_DropKeyValue_ForLink::Clone() {
    return smart_ptr<I_Node>(new Node_DropKeyValue_ForLink(mName, mLink, mIfExists));
}

void Node_DropKeyValue_ForLink::Dump(I_OStream& stream) {
    print(stream, "Node_DropKeyValue_ForLink");
    stream.IndentRight();
    print(stream, mLink);
    print(stream, mName);
    print(stream, mIfExists ? 1 : 0);
    stream.IndentLeft();
}

smart_ptr<I_KeyValue> Node_DropKeyValue_ForLink::Find(I_DatabaseEx& db) {
    mOwner = OwnerLink(db, mLink);
    return smart_ptr<I_KeyValue>(mOwner->get_KeyValue(mName));
}

void Node_DropKeyValue_ForLink::Drop(I_DatabaseEx&, smart_ptr<I_KeyValue> const& store) {
    // As for a table: the link found by Find is held just for this call.
    smart_ptr<I_Link> owner = std::move(mOwner);
    owner->DropKeyValue(store.get());
}

}  // namespace orx::zsql
