// View: a view's text, name and schema item, and its trigger slots.
#include "database/registries/view.h"

#include <string>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_schema.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/name_checks.h"
#include "kernel/objects/trigger_events.h"
#include "schema/name_change_hooks.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/st_value_changer.h"

namespace orx {

namespace {

// Texts of up to this many characters are kept in the property itself,
// longer ones in the schema's text storage.
constexpr int kMaxPropertyText = 503;

// The index is the slot number in mTriggers and in CheckTrigger's list of names, so all three must
// keep the same order.
constexpr std::uint16_t kSlotEvents[3] = {kTriggerInsert, kTriggerUpdate, kTriggerDelete};

}  // namespace

// ID and text stay empty until ReadProperties fills them from the schema item.
View::View(I_DatabaseEx* database, String name)
    : I_SchemaStorable_Impl(kSysItem_View), mDatabase(database), mName(std::move(name)) {}

View::View(I_DatabaseEx* database, std::int32_t id, String name, String const& text, smart_ptr<I_Node> columns,
           smart_ptr<I_Node> query, bool temporary)
    : I_SchemaStorable_Impl(kSysItem_View),
      mDatabase(database),
      mID(id),
      mName(std::move(name)),
      mText(FixText(text)),
      mTemporary(temporary),
      mQuery(std::move(query)),
      mColumnNameList(std::move(columns)) {}

View::~View() {
    try {
        put_MaterialView(nullptr);
    } catch (...) {
        // A view that goes cannot refuse to: its table is left to its database.
    }
    // While the object is whole: no goods may keep a pointer to it.
    UnregisterFromAllGoods();
}

// Each case casts to its own base first. With several bases their addresses differ, and the caller
// casts the void pointer straight back to the interface it asked for.
void* View::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<View*>(this);
    switch (iid) {
        case I_View::kIID: return static_cast<I_View*>(self);
        case I_Goods::kIID: return static_cast<I_Goods*>(self);
        case I_Consumer::kIID: return static_cast<I_Consumer*>(self);
        case I_SchemaStorable::kIID: return static_cast<I_SchemaStorable*>(self);
        case IID_I_ForeignPlugin: return static_cast<I_ForeignPlugin*>(self);
        default: return nullptr;
    }
}

smart_ptr<I_Node> View::get_Query() {
    // Each read of the query is counted, which is why this getter is not const.
    mStatistics.Increment(0);
    return mQuery;
}

void View::put_Query(smart_ptr<I_Node> query) {
    // The stored rows came from the old query, so their table goes first. A new query ends the
    // work there; a null one also discards the preprocessed form and tells the consumers.
    put_MaterialView(nullptr);
    mQuery = std::move(query);
    if (mQuery) return;
    mPreprocessedQuery = nullptr;
    NotifyAllConsumers();
}

// Replaces the table of rows and drops the old one. The member is changed before DropTable runs,
// so the view no longer points to a table being dropped, while the local pointer keeps that table
// alive.
void View::put_MaterialView(smart_ptr<I_TableEx> table) {
    smart_ptr<I_TableEx> old = mMaterialView;
    mMaterialView = table;
    // Setting the same table again must not drop it.
    if (!old || old == table) return;
    I_DatabaseEx* db = old->get_DatabaseEx();
    auto* face = db ? static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)) : nullptr;
    // A closed database is not asked to drop anything; the view just lets go.
    if (face && face->get_IsOpen()) face->DropTable(old);
}

// Example: "create or replace view V as select 1" has REPLACE at 10 and VIEW at 18, so the result
// is "CREATE OR REPLACE view V as select 1". Without VIEW the whole text follows "CREATE ".
String View::FixText(String const& text) {
    std::u16string s(text.c_str(), static_cast<std::size_t>(text.length()));
    std::u16string upper = s;
    // Folds ASCII letters one for one, so positions found in the copy also hold in the original,
    // whose own spelling is kept.
    for (char16_t& c : upper)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    std::size_t v = upper.find(u"VIEW");
    std::size_t r = upper.find(u"REPLACE");
    if (v == std::u16string::npos) v = 0;
    bool replace = r != std::u16string::npos && r < v;
    return String(replace ? u"CREATE OR REPLACE " : u"CREATE ") << String(s.data() + v, static_cast<int>(s.size() - v));
}

bool View::SchemaWriteTest() const {
    bool readOnly = false;
    // For a temporary view the schema is not asked at all, so the read-only flag stays false and
    // the change is allowed.
    bool live = !mTemporary && IsLiveInSchema(&readOnly);
    if (live && readOnly) throw xDBError(0x51503);
    return live;
}

void View::WriteText(I_Schema& schema) const {
    // A text of 503 characters still goes into the property, one of 504 into the text storage.
    // ReadProperties reads with a call that takes either.
    if (mText.length() <= kMaxPropertyText)
        schema.SetProperty(get_SchemaObjectID(), kProp_ViewText, mText, true);
    else
        schema.SetPropertyText(get_SchemaObjectID(), kProp_ViewText, mText, true);
}

void View::put_Text(String const& text) {
    // Asked first, so that a refusal leaves the old text and query in place.
    bool write = SchemaWriteTest();
    mText = FixText(text);
    // Query and column names were compiled from the old text and must not outlive it.
    mQuery = nullptr;
    mColumnNameList = nullptr;
    put_MaterialView(nullptr);
    if (write) WriteText(*get_Schema());
}

void View::put_Name(String const& name) {
    bool write = SchemaWriteTest();
    bool sensitive = mDatabase && mDatabase->get_IdentsCaseSensitive();
    // Without case sensitivity, renaming "Orders" to "ORDERS" counts as no change and the old
    // spelling stays.
    if (sensitive ? name == mName : name.caseCompare(mName) == 0) return;
    if (!NameFitsInTexts(name)) throw xTableError(0x70502, name);
    // Every statement refuses a name a table and a view both hold, so a
    // view takes no table's name, as a table takes no view's (ALTER TABLE
    // ... RENAME): refused, not warned of.
    {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        CheckViewNameIsUnique(mDatabase, name);
        if (mDatabase && mDatabase->get_Table(name)) throw xDBError(0x51508, name);
    }
    // Written before anything in memory changes: if this throws, the name map and the view still
    // agree on the old name.
    if (write) get_Schema()->SetProperty(get_SchemaObjectID(), kProp_ViewName, name, true);
    // Must come before mName is set, because ChangeNameHashOf takes the old key from get_Name().
    if (mDatabase) mDatabase->ChangeNameHashOf(this, name);
    String const oldName = mName;
    mName = name;
    TellNameChanged(mDatabase, nullptr, this, nullptr, oldName, name);
    NotifyAllGoods();
}

std::uint32_t View::get_TriggerCount() const {
    // Counts filled slots, so one trigger for both insert and update counts as two.
    std::uint32_t n = 0;
    for (I_Trigger* t : mTriggers)
        if (t) ++n;
    return n;
}

// Expects a single event; a combination of bits equals no entry and gives null.
I_Trigger* View::get_Trigger(std::uint16_t event) const {
    for (std::size_t i = 0; i < 3; ++i)
        if (event == kSlotEvents[i]) return mTriggers[i];
    return nullptr;
}

// Only INSTEAD OF triggers may stand on a view. This must pass before RegisterTrigger, which
// overwrites the slots.
void View::CheckTrigger(I_Trigger* trigger) const {
    if (!trigger) return;
    String name = trigger->get_Name();
    std::uint32_t time = trigger->get_TriggerTime();
    std::uint16_t events = trigger->get_TriggerEvents();
    switch (time) {
        case kTriggerTimeNone: throw xTriggerError(0x91504, name, String("Unknown"));
        case kTriggerBefore: throw xTriggerError(0x91504, name, String("Before"));
        case kTriggerAfter: throw xTriggerError(0x91504, name, String("After"));
        case kTriggerInsteadOf: break;
        default: return;
    }
    static char const* const kTaken[3] = {"InsertInsteadOf", "UpdateInsteadOf", "DeleteInsteadOf"};
    for (std::size_t i = 0; i < 3; ++i)
        if ((events & kSlotEvents[i]) && mTriggers[i]) throw xTriggerError(0x91506, name, String(kTaken[i]), mName);
    CheckTriggerEvents(events, 0x7F8, name);
}

void View::RegisterTrigger(I_Trigger* trigger) {
    if (!trigger) return;
    for (std::size_t i = 0; i < 3; ++i)
        if (trigger->get_TriggerEvents() & kSlotEvents[i]) mTriggers[i] = trigger;
    // Makes the view a consumer of the trigger, so that it hears of the trigger's changes.
    AddGoods(static_cast<I_Goods*>(trigger->QueryInterface(I_Goods::kIID)));
}

void View::UnRegisterTrigger(I_Trigger* trigger) {
    if (!trigger) return;
    // Finds the slots by the trigger's present events, so these must be the same as when it was
    // registered.
    for (std::size_t i = 0; i < 3; ++i)
        if (trigger->get_TriggerEvents() & kSlotEvents[i]) mTriggers[i] = nullptr;
    RemoveGoods(static_cast<I_Goods*>(trigger->QueryInterface(I_Goods::kIID)));
}

void View::WriteProperties() {
    I_Schema* schema = get_Schema();
    if (!schema || mTemporary) return;
    schema->SetProperty(get_SchemaObjectID(), kProp_ViewID, static_cast<long long>(mID), true);
    schema->SetProperty(get_SchemaObjectID(), kProp_ViewName, mName, true);
    WriteText(*schema);
}

void View::ReadProperties() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    mID = static_cast<std::int32_t>(schema->GetPropertyAsLong(get_SchemaObjectID(), kProp_ViewID));
    mName = schema->GetProperty(get_SchemaObjectID(), kProp_ViewName);
    // Taken as stored, since FixText ran before the text was written.
    mText = schema->GetPropertyEitherText(get_SchemaObjectID(), kProp_ViewText);
}

}  // namespace orx
