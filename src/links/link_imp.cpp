/*
 * Implements what link kinds share: checked setters, the common schema properties, and the
 * comparison of a static link with its stored form. A public setter first checks that the link has
 * not left its database and that the schema accepts a change, then validates, changes the member
 * and calls WriteChange. The schema side reaches its schema through its parent or the database and
 * forwards reading and writing to the link's virtual methods, so a kind's overrides run. Once
 * OnLeaveDatabase has run, those routes end in null and the setters are stopped by the gone mark.
 */
#include "links/link_imp.h"

#include "database/i_database_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "kernel/objects/name_checks.h"
#include "kernel/logs/statistics.h"
#include "schema/i_key_value.h"
#include "tables/i_table_ex.h"

namespace orx {

// Link_Statistics is a complete type here, while the header only declares it, so the owning
// pointer needs this out-of-line delete.
void LinkStatisticsDeleter::operator()(Link_Statistics* s) const { delete s; }

namespace {

I_SchemaStorable* StorableOfDatabase(I_DatabaseEx* db) {
    return db ? static_cast<I_SchemaStorable*>(db->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
}

}  // namespace

// ---- the schema side ---------------------------------------------------------------

std::uint32_t LinkSchemaSide::AddRef() const { return mLink.AddRef(); }
// The count is the link's own, so a reference held on the schema side keeps the whole link alive.
std::uint32_t LinkSchemaSide::Release() const { return mLink.Release(); }

void* LinkSchemaSide::QueryInterface(unsigned int iid) const {
    // Answered here before the link is asked, so the caller gets this very object as the schema
    // item.
    if (iid == I_SchemaStorable::kIID) return const_cast<LinkSchemaSide*>(this);
    return mLink.QueryInterface(iid);
}

// Without an explicit parent the database is asked on each call, so a database set later by
// put_DatabaseEx is picked up. The result is null when there is neither.
I_SchemaStorable* LinkSchemaSide::get_ParentObject() const {
    return mParent ? mParent : StorableOfDatabase(mLink.get_DatabaseEx());
}

// A schema set directly wins; otherwise the question climbs to the parent. Callers must expect
// null, as for a link made outside a database.
I_Schema* LinkSchemaSide::get_Schema() const {
    if (mSchema) return mSchema;
    I_SchemaStorable* parent = get_ParentObject();
    return parent ? parent->get_Schema() : nullptr;
}

bool LinkSchemaSide::get_DbOpening() const {
    I_SchemaStorable* parent = get_ParentObject();
    return parent ? parent->get_DbOpening() : mDbOpening;
}

// The flag lives in the parent when there is one. The local copy counts only while there is none,
// and a parent that appears later hides it.
void LinkSchemaSide::put_DbOpening(bool opening) {
    if (I_SchemaStorable* parent = get_ParentObject())
        parent->put_DbOpening(opening);
    else
        mDbOpening = opening;
}

void LinkSchemaSide::WriteProperties() { mLink.WriteLinkProperties(); }
void LinkSchemaSide::ReadProperties() { mLink.ReadLinkProperties(); }
void LinkSchemaSide::WriteElements() { mLink.WriteLinkElements(); }
void LinkSchemaSide::ReadElements() { mLink.ReadLinkElements(); }
smart_ptr<I_SchemaStorable> LinkSchemaSide::CreateElementInstance(SysItemKind kind, std::uint32_t id) {
    return mLink.CreateLinkElement(kind, id);
}

// ---- the link ------------------------------------------------------------------------

Link_Imp::Link_Imp(I_DatabaseEx* database, std::int32_t id, String const& name, EOnDeletion onDelete,
                   EOnUpdate onUpdate, bool registration, bool temporary)
    : mDatabase(database),
      mID(id),
      mOnDelete(onDelete),
      mOnUpdate(onUpdate),
      mTemporary(temporary),
      mRegistered(registration),
      mSchemaSide(*this) {
    // This class's own version: a kind's override is not in force yet.
    Link_Imp::put_LinkName_(name);
}

Link_Imp::~Link_Imp() = default;

// Clearing the schema side alone would not be enough, because its parent lookup falls back to
// mDatabase; both must be null before get_Schema answers null.
void Link_Imp::OnLeaveDatabase(GoneMark const& why) {
    mGone.Set(why);
    ForgetTables_();
    mSchemaSide.Forget();
    mDatabase = nullptr;
}

Link_Statistics& Link_Imp::get_Statistics() const {
    // Made on first use, so a link that is never counted carries no statistics object.
    if (!mStatistics) mStatistics.reset(new Link_Statistics);
    return *mStatistics;
}

void Link_Imp::Count(std::uint32_t counter) const { get_Statistics().Increment(counter); }

smart_ptr<I_Unknown> Link_Imp::get_Database() const { return smart_ptr<I_Unknown>(mDatabase); }

void Link_Imp::put_DatabaseEx(I_DatabaseEx* database) { mDatabase = database; }

bool Link_Imp::get_IsReadOnly() const {
    if (!mDatabase) throw xFeatureError(0xA000, "get_IsReadOnly() for not-inited link");
    return mDatabase->get_IsReadOnly();
}

void Link_Imp::put_IsReadOnly(bool) { throw xFeatureError(0xA000, "Read-only access for particular link"); }

std::uint64_t Link_Imp::get_Size() const {
    std::uint64_t size = 0;
    // Stores are numbered from 1 to the count inclusive, and a null one adds nothing.
    for (std::uint32_t i = 1, n = get_KeyValueCount(); i <= n; ++i)
        if (I_KeyValue* store = get_KeyValue(i)) size += store->get_Size();
    return size + get_SizeOfLink();
}

bool Link_Imp::NamesEqual(String const& a, String const& b) const {
    // Without a database the comparison ignores case: "Owner" and "OWNER" are then the same name.
    bool caseSensitive = mDatabase && mDatabase->get_IdentsCaseSensitive();
    return caseSensitive ? a == b : a.caseCompare(b) == 0;
}

// ---- the setter protocol -----------------------------------------------------------------

bool Link_Imp::IsSchemaChangeWritten() const {
    I_Schema* schema = get_Schema();
    // While the database is opening, setters change memory only and leave the stored properties
    // alone.
    return schema && schema->get_IsOpen() && !get_DbOpening();
}

void Link_Imp::CheckSchemaForChange() const {
    I_Schema* schema = get_Schema();
    // A temporary link passes even under a read-only schema, since WriteChange stores no property
    // for it.
    if (schema && !mTemporary && IsSchemaChangeWritten() && schema->get_IsReadOnly()) throw xDBError(0x51503);
}

void Link_Imp::WriteChange(SysItemKind kind, long long value) {
    if (!IsSchemaChangeWritten()) return;
    I_Schema* schema = get_Schema();
    if (mTemporary)
        schema->IncreaseObjectsChangesCounter();
    else
        schema->SetProperty(get_SchemaObjectID(), kind, value, true);
}

void Link_Imp::WriteChange(SysItemKind kind, String const& text) {
    if (!IsSchemaChangeWritten()) return;
    I_Schema* schema = get_Schema();
    if (mTemporary)
        schema->IncreaseObjectsChangesCounter();
    else
        schema->SetProperty(get_SchemaObjectID(), kind, text, true);
}

void Link_Imp::put_LinkName(String const& name) {
    mGone.Check();
    CheckSchemaForChange();
    if (!isWellFormedName(name, false)) throw xLinkError(0x81507, name);
    // This comes before the uniqueness check, so a link is not tested against its own name. Where
    // case is ignored, "Owner" set to "OWNER" returns here and keeps the old spelling.
    if (NamesEqual(name, mName)) return;
    if (mDatabase) CheckLinkNameIsUnique(mDatabase, name);
    put_LinkName_(name);
    WriteChange(kProp_LinkName, name);
}

void Link_Imp::put_LinkName_(String const& name) {
    // The index is told while mName still holds the old name, so get_LinkName answers the old one
    // during the call. An override that informs tables must likewise do so before calling this
    // version.
    if (mDatabase && mRegistered) mDatabase->ChangeNameHashOf(this, name);
    mName = name;
}

void Link_Imp::put_OnDelete(EOnDeletion rule) {
    mGone.Check();
    CheckSchemaForChange();
    // Tested before the assignment, so a refused rule leaves the old one in force.
    if (!IsItOnDelete(rule)) throw xLinkError(0x81522, mName);
    mOnDelete = rule;
    WriteChange(kProp_LinkDeletionControl, static_cast<long long>(rule));
}

void Link_Imp::put_OnUpdate(EOnUpdate rule) {
    mGone.Check();
    CheckSchemaForChange();
    if (!IsItOnUpdate(rule)) throw xLinkError(0x81523, mName);
    mOnUpdate = rule;
    WriteChange(kProp_LinkUpdateControl, static_cast<long long>(rule));
}

// ---- the schema item -----------------------------------------------------------------------

void Link_Imp::WriteLinkProperties() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    // Nothing of a temporary link is stored; the schema only learns that something changed.
    if (mTemporary) {
        schema->IncreaseObjectsChangesCounter();
        return;
    }
    std::uint32_t item = get_SchemaObjectID();
    schema->SetProperty(item, kProp_LinkID, static_cast<long long>(mID), true);
    schema->SetProperty(item, kProp_LinkName, mName, true);
    schema->SetProperty(item, kProp_LinkType, static_cast<long long>(get_Kind()), true);
    schema->SetProperty(item, kProp_LinkDeletionControl, static_cast<long long>(mOnDelete), true);
    schema->SetProperty(item, kProp_LinkUpdateControl, static_cast<long long>(mOnUpdate), true);
}

void Link_Imp::ReadLinkProperties() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    std::uint32_t item = get_SchemaObjectID();
    // The stored ID replaces the one given at construction, for static links too. Name and rules
    // are not taken from the schema here.
    mID = static_cast<std::int32_t>(schema->GetPropertyAsLong(item, kProp_LinkID));
    if (!get_IsStatic()) return;
    auto stored = static_cast<std::uint32_t>(schema->GetPropertyAsLong(item, kProp_LinkType));
    if (stored != get_Kind()) throw xLinkError(0x81516, mName, String() << get_Kind());
}

// Compares pointers and rule numbers and throws at the first difference; it changes neither the
// link nor the schema.
void Link_Imp::CheckLink_StaticWay() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    std::uint32_t item = get_SchemaObjectID();
    auto tableOf = [&](SysItemKind kind, std::uint32_t& id) -> I_TableEx* {
        id = static_cast<std::uint16_t>(schema->GetPropertyAsLong(item, kind));
        // A stored ID of 0 gives null without a lookup, so it matches only a branch that has no
        // table.
        return mDatabase && id ? mDatabase->GetTableByID(static_cast<std::int32_t>(id)).get() : nullptr;
    };
    // Lets an error be raised for a missing table too, with an empty name in its text.
    auto nameOf = [](I_TableEx const* t) { return t ? t->get_Name() : String(); };
    std::uint32_t ownerID = 0, rightID = 0, leftID = 0;
    I_TableEx* owner = tableOf(kProp_LinkOwner, ownerID);
    I_TableEx* right = tableOf(kProp_LinkRightTable, rightID);
    I_TableEx* left = tableOf(kProp_LinkLeftTable, leftID);
    // The owner is compared only when the schema holds an ID for it, unlike the two tables below.
    if (ownerID != 0 && get_Owner() != owner) throw xLinkError(0x81506, nameOf(get_Owner()), mName);
    if (get_Table(1) != left) throw xLinkError(0x81505, nameOf(get_Table(1)), mName);
    if (get_Table(2) != right) throw xLinkError(0x81505, nameOf(get_Table(2)), mName);
    if (static_cast<long long>(mOnDelete) != schema->GetPropertyAsLong(item, kProp_LinkDeletionControl))
        throw xLinkError(0x81522, mName);
    if (static_cast<long long>(mOnUpdate) != schema->GetPropertyAsLong(item, kProp_LinkUpdateControl))
        throw xLinkError(0x81523, mName);
}

// ---- report ------------------------------------------------------------------------------------

bool Link_Imp::Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    // Checked here once, so a kind's DiagnoseLink need not repeat it.
    mGone.Check();
    return DiagnoseLink(std::move(stream), level);
}

bool Link_Imp::DiagnoseLink(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    DiagnoseReporter reporter(stream, level, kObject_Table, String("Link: ") << mName);
    reporter.put_Result(true);
    return true;
}

I_Link* FindLink(std::vector<smart_ptr<I_Link>> const& links, String const& name) {
    if (!links.empty()) {
        I_DatabaseEx* db = links.front()->get_DatabaseEx();
        bool caseSensitive = db && db->get_IdentsCaseSensitive();
        for (auto const& l : links) {
            String other = l->get_LinkName();
            // The pointer returned is not counted: it stays valid as long as the list or another
            // holder keeps the link.
            if (caseSensitive ? other == name : other.caseCompare(name) == 0) return l.get();
        }
    }
    // An empty list comes here as well and gives the same warning.
    if (gWarningsMode.get_value() != 0) LogWarning("Get Link", String("No link with name ") << name);
    return nullptr;
}

void Link_Imp::RenameInTables(I_TableEx* first, I_TableEx* second, String const& name) {
    if (!mRegistered) return;
    if (first) first->ChangeNameHashOf(this, name);
    // A table linked to itself is told once, not twice.
    if (second && second != first) second->ChangeNameHashOf(this, name);
}

bool Link_Imp::WriteTablesOfLink(I_TableEx const* first, I_TableEx const* second) {
    I_Schema* schema = get_Schema();
    if (!schema) return false;
    if (mTemporary) {
        schema->IncreaseObjectsChangesCounter();
        return false;
    }
    // The qualified call is needed: a kind's WriteLinkProperties calls this method, and a virtual
    // call would come back to it without end.
    Link_Imp::WriteLinkProperties();
    std::uint32_t item = get_SchemaObjectID();
    // From here both tables must be non-null; the earlier returns do not look at them.
    schema->SetProperty(item, kProp_LinkLeftTable, static_cast<long long>(first->get_ID()), true);
    schema->SetProperty(item, kProp_LinkRightTable, static_cast<long long>(second->get_ID()), true);
    return true;
}

}  // namespace orx
