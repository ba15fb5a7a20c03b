// Database_imp: the registry of views: a list with a name map that follows
// the identifier case setting, IDs from 1 up, also for temporary views.
// A view is stored as its name and text; the compiled query and column
// names the SQL engine hands over live with the object.
#include <algorithm>
#include <vector>

#include "database/database_imp.h"
#include "kernel/process/notification_center.h"
#include "database/registries/view.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/name_checks.h"
#include "zshared/containers/st_value_changer.h"

namespace orx {

namespace {

I_SchemaStorable* StorableOf(I_Unknown* object) {
    return object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
}

}  // namespace

std::uint32_t Database_imp::get_ViewCount() const {
    std::lock_guard lock(mMutex);
    return mViews.Count();
}

smart_ptr<I_View> Database_imp::get_View(std::uint32_t position) const {
    std::lock_guard lock(mMutex);
    return mViews.At(position);
}

smart_ptr<I_View> Database_imp::get_View(String const& name) const {
    std::lock_guard lock(mMutex);
    return mViews.Named(name);
}

smart_ptr<I_View> Database_imp::GetViewByID(std::int32_t id) const {
    std::lock_guard lock(mMutex);
    return mViews.ByID(id);
}

void Database_imp::AddView(smart_ptr<I_View> view) {
    std::lock_guard lock(mMutex);
    mViews.Add(view);
}

bool Database_imp::ChangeNameHashOf(I_View* view, String const& newName) {
    std::lock_guard lock(mMutex);
    if (!view) return false;
    return mViews.Names().Change(view->get_Name(), newName, view);
}

smart_ptr<I_View> Database_imp::CreateView(String const& name, String const& text, I_Node* columns, I_Node* query,
                                           bool temporary) {
    std::lock_guard lock(mMutex);
    if (!isWellFormedName(name, false)) throw xViewError(0x88503, name);
    if (!temporary && IsReadOnlyOpen()) throw xDBError(0x51503);
    // Every read of a name both a table and a view have is refused: a view
    // must not take a table's name (refused, so not warned of).
    bool table = false;
    {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        CheckViewNameIsUnique(this, name);
        table = static_cast<bool>(get_Table(name));
    }
    if (table) throw xViewError(0x88502, name);
    smart_ptr<View> view(new View(this, mNextViewID++, name, text, smart_ptr<I_Node>(columns), smart_ptr<I_Node>(query),
                                  temporary));
    if (get_IsOpen()) {
        AddView(smart_ptr<I_View>(view.get()));
        // A temporary view leaves no item: it would come back nameless.
        if (!temporary && mSchema) {
            view->put_ParentObject(this);
            view->put_Schema(mSchema.get());
            try {
                view->WriteToSchema(false, false);
            } catch (...) {
                mViews.Remove(view.get());
                throw;
            }
        } else if (mSchema) {
            mSchema->IncreaseObjectsChangesCounter();
        }
    }
    Count(9);
    NotifySchemaChange(1, 3, name);
    return smart_ptr<I_View>(view.get());
}

void Database_imp::DropView(smart_ptr<I_View> view) {
    std::lock_guard lock(mMutex);
    if (!view) return;
    if (!view->get_IsTemporary() && IsReadOnlyOpen()) throw xDBError(0x51503);
    // The view's triggers go with it.
    std::vector<smart_ptr<I_Trigger>> triggers;
    for (std::uint16_t event : {kTriggerInsert, kTriggerUpdate, kTriggerDelete})
        if (I_Trigger* t = view->get_Trigger(event))
            if (std::none_of(triggers.begin(), triggers.end(), [&](auto const& x) { return x.get() == t; }))
                triggers.emplace_back(t);
    for (auto const& t : triggers) DropTrigger(t);
    I_SchemaStorable* storable = StorableOf(view.get());
    // Its triggers told their own undo: a ROLLBACK puts the view back first.
    bool const undoable = SchemaUndoable_();
    std::uint32_t const schemaID = storable ? storable->get_SchemaObjectID() : 0;
    if (mSchema) {
        if (storable && storable->get_SchemaObjectID() != 0)
            mSchema->DropElement(*storable);
        else
            mSchema->IncreaseObjectsChangesCounter();
    }
    String const name = view->get_Name();
    // What was compiled from the view reads it no more: it parses its text
    // again at its next use, and says then what it misses.
    if (auto* goods = static_cast<I_Goods*>(view->QueryInterface(I_Goods::kIID))) goods->NotifyAllConsumers();
    view->put_MaterialView(nullptr);
    mViews.Remove(view.get());
    Count(19);
    NotifySchemaChange(2, 3, name);
    NoteSchemaUndo(undoable, [this, view, schemaID] { RestoreDroppedView_(view, schemaID); });
}

void Database_imp::RestoreDroppedView_(smart_ptr<I_View> const& view, std::uint32_t schemaID) {
    String const name = view->get_Name();
    if (mViews.Contains(view.get())) return;
    if (mViews.Names().Find(name) || mTableNames.Find(name))
        throw xViewError(0x88502, name);
    mViews.Add(view);
    if (I_SchemaStorable* storable = StorableOf(view.get())) storable->put_SchemaObjectID(schemaID);
    NotifySchemaChange(1, 3, name);
}

void Database_imp::ForgetViews() { mViews.Clear(); }

smart_ptr<I_SchemaStorable> Database_imp::CreateViewInstance_FromSchema(std::uint32_t id) {
    if (!mSchema) return nullptr;
    smart_ptr<View> view(new View(this, mSchema->GetProperty(id, kProp_ViewName)));
    view->put_Schema(mSchema.get());
    AddView(smart_ptr<I_View>(view.get()));
    return smart_ptr<I_SchemaStorable>(static_cast<I_SchemaStorable*>(view.get()));
}

void Database_imp::RemoveView(I_View* view) { mViews.Remove(view); }

}  // namespace orx
