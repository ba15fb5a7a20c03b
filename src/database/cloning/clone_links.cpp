// The last schema steps of a clone: views, links, stored procedures and
// (after the data) triggers, each made by the target's registry from the
// source object's name and settings, then given its custom properties.
#include "database/cloning/database_clone.h"
#include "database/registries/link_foreign_key.h"
#include "links/binary_link_imp.h"
#include "links/i_link2.h"
#include "links/i_link2_with_order.h"
#include "links/i_link_on_values.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_constraint.h"
#include "kernel/objects/i_trigger.h"
#include "tables/constraints/i_constrainable.h"
#include "zshared/system/property_container.h"

namespace orx {

namespace {

I_FieldEx* SameField(I_DatabaseEx& target, I_FieldEx* field) {
    I_TableEx* table = field ? field->get_TableEx() : nullptr;
    smart_ptr<I_TableEx> mine = table ? target.get_Table(table->get_Name()) : nullptr;
    return mine ? mine->get_Field(field->get_Name()) : nullptr;
}

}  // namespace

void CloneViews(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target) {
    I_Database* from = PublicSideOf(source.get());
    I_Database* to = PublicSideOf(target.get());
    if (!from || !to) return;
    for (std::uint32_t i = 1, n = from->get_ViewCount(); i <= n; ++i) {
        smart_ptr<I_View> view = from->get_View(i);
        if (!view) continue;
        smart_ptr<I_View> made = to->CreateView(view->get_Name(), view->get_Text(), nullptr, nullptr, view->get_IsTemporary());
        CloneCustomProperties(view.get(), made.get());
    }
}

namespace {

// A binary link over the target's tables of the same names, with its sides,
// deletion rule and storage kind (the target chooses the storage type), and
// its persistent key-value stores (their pairs come with the data).
void CloneBinaryLink(I_Link& link, I_DatabaseEx& target, I_Database& to) {
    auto* two = static_cast<I_Link2*>(link.QueryInterface(I_Link2::kIID));
    I_TableEx* l = link.get_Table(1);
    I_TableEx* r = link.get_Table(2);
    smart_ptr<I_TableEx> left = l ? target.get_Table(l->get_Name()) : nullptr;
    smart_ptr<I_TableEx> right = r ? target.get_Table(r->get_Name()) : nullptr;
    if (!two || !left || !right) return;
    smart_ptr<PropertyContainer> props = new PropertyContainer;
    props->Add(new Prop_Simple(String("LeftTable"), smart_ptr<I_Unknown>(left.get())));
    props->Add(new Prop_Simple(String("RightTable"), smart_ptr<I_Unknown>(right.get())));
    props->Add(new Prop_Simple(String("LeftType"), static_cast<long long>(two->get_LeftType())));
    props->Add(new Prop_Simple(String("RightType"), static_cast<long long>(two->get_RightType())));
    props->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(link.get_OnDelete())));
    props->Add(new Prop_Simple(String("StorageType"), static_cast<long long>(kStorage_Default)));
    props->Add(new Prop_Simple(String("StorageKind"),
                               static_cast<long long>(link.get_IsSystem() ? kLinkStorage_System : kLinkStorage_User)));
    // An ordered link reports the kind of the plain ones; its copy keeps
    // the partners of each record in the order given too.
    bool ordered = link.QueryInterface(I_Link2_WithOrder::kIID) != nullptr;
    smart_ptr<I_Link> made = to.CreateLink(link.get_LinkName(), ordered ? kLink_Binary2 : kLink_Binary,
                                           smart_ptr<I_PropertyContainer const>(props.get()), false, true);
    auto* binary = dynamic_cast<Binary_Link_Imp*>(made.get());
    for (std::uint32_t j = 1; binary && j <= link.get_KeyValueCount(); ++j) {
        I_KeyValue* store = link.get_KeyValue(j);
        if (!store || store->get_IsTemporary()) continue;
        smart_ptr<I_KeyValue> copy = binary->CreateKeyValue(store->get_Name(), 0);
        auto* pairs = static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID));
        if (copy && pairs) copy->put_Compressed(pairs->get_Compressed());
        CloneCustomProperties(store, copy.get());
    }
    if (made) CloneCustomProperties(&link, made.get());
}

}  // namespace

// ObjectPtr fields brought their links with them (CloneFields). A link on
// values that a foreign key stands for comes back as that foreign key, so
// the target checks what the source checked; the others as plain links.
// Temporary links, and links whose tables or fields the target lacks, are
// left out.
void Clone_Links(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target) {
    I_Database* to = PublicSideOf(target.get());
    if (!to) return;
    for (std::uint32_t i = 1, n = source->get_LinkCount(); i <= n; ++i) {
        smart_ptr<I_Link> link = source->get_Link(i);
        if (!link || link->get_IsTemporary()) continue;
        if (link->get_Kind() == kLink_Binary || link->get_Kind() == kLink_Binary2) {
            CloneBinaryLink(*link, *target, *to);
            continue;
        }
        if (link->get_Kind() != kLink_OnValues) continue;
        auto* values = static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID));
        if (!values || values->get_FieldCount() != 1) continue;
        I_FieldEx* sourcePtr = values->get_ForeignKeyField(1);
        I_FieldEx* key = SameField(*target, values->get_PrimaryKeyField(1));
        I_FieldEx* ptr = SameField(*target, sourcePtr);
        if (!key || !ptr) continue;
        smart_ptr<PropertyContainer> props = new PropertyContainer;
        props->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(key)));
        props->Add(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(ptr)));
        props->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(link->get_OnDelete())));
        props->Add(new Prop_Simple(String("OnUpdate"), static_cast<long long>(link->get_OnUpdate())));
        smart_ptr<I_Link> made;
        if (smart_ptr<I_Constraint> fk = ForeignKeyOf(*link, sourcePtr->get_TableEx())) {
            smart_ptr<I_Constraint> c = ptr->get_TableEx()->CreateConstraint(
                fk->get_Name(), kConstraint_ForeignKey, false, smart_ptr<I_PropertyContainer const>(props.get()));
            made = c ? c->get_Link() : nullptr;
            if (made && made->get_LinkName() != link->get_LinkName()) made->put_LinkName(link->get_LinkName());
        } else {
            made = to->CreateLink(link->get_LinkName(), kLink_OnValues, smart_ptr<I_PropertyContainer const>(props.get()),
                                  false, true);
        }
        if (made) CloneCustomProperties(link.get(), made.get());
    }
    to->Flush();
}

void CloneStoredProcedures(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target) {
    for (std::uint32_t i = 1, n = source->get_StoredProcedureCount(); i <= n; ++i) {
        smart_ptr<I_StoredProcedure> p = source->get_StoredProcedure(i);
        if (!p) continue;
        smart_ptr<I_StoredProcedure> made = target->CreateStoredProcedure(p->get_Name(), p->get_Text(), nullptr);
        if (!made) continue;
        made->put_IsUDF(p->get_IsUDF());
        made->put_ReturnLength(p->get_ReturnLength());
        CloneCustomProperties(p.get(), made.get());
    }
}

namespace {

// The first event bit of the trigger that a table or view slot would hold.
std::uint16_t FirstEvent(I_Trigger const& t) {
    std::uint16_t events = t.get_TriggerEvents();
    return static_cast<std::uint16_t>(events & (~events + 1));
}

// The table whose slot holds the trigger, null when none does.
I_TableEx* TableOf(I_Trigger* t, I_DatabaseEx& db) {
    std::uint16_t event = FirstEvent(*t);
    for (std::uint32_t i = 1; event && i <= db.get_TableCount(); ++i)
        if (smart_ptr<I_TableEx> table = db.get_TableEx(i))
            if (table->get_Trigger(event, t->get_TriggerTime(), t->get_ForEachRow()) == t) return table.get();
    return nullptr;
}

I_View* ViewOf(I_Trigger* t, I_Database& db) {
    std::uint16_t event = FirstEvent(*t);
    for (std::uint32_t i = 1; event && i <= db.get_ViewCount(); ++i)
        if (smart_ptr<I_View> view = db.get_View(i))
            if (view->get_Trigger(event) == t) return view.get();
    return nullptr;
}

}  // namespace

// A trigger whose table or view the target lacks is left out rather than
// made a trigger of the whole database.
void CloneTriggers(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target) {
    I_Database* from = PublicSideOf(source.get());
    I_Database* to = PublicSideOf(target.get());
    if (!from || !to) return;
    for (std::uint32_t i = 1, n = from->get_TriggerCount(); i <= n; ++i) {
        smart_ptr<I_Trigger> t = from->get_Trigger(i);
        if (!t) continue;
        smart_ptr<I_Trigger> made;
        switch (t->get_TriggeringObjectType()) {
            case kTriggering_Database:
                made = to->CreateTrigger(t->get_Name(), t->get_Text(), t->get_StoredEnabled(), t->get_TriggerTime(),
                                         t->get_TriggerEvents());
                break;
            case kTriggering_View:
                if (I_View* v = ViewOf(t.get(), *from))
                    if (smart_ptr<I_View> mine = to->get_View(v->get_Name()))
                        made = to->CreateTrigger(t->get_Name(), mine, t->get_ForEachRow(), t->get_Text(),
                                                 t->get_StoredEnabled(), t->get_TriggerTime(), t->get_TriggerEvents());
                break;
            case kTriggering_Table:
                if (I_TableEx* table = TableOf(t.get(), *source))
                    if (smart_ptr<I_TableEx> mine = to->get_Table(table->get_Name()))
                        made = to->CreateTrigger(t->get_Name(), mine, t->get_ForEachRow(), t->get_Text(),
                                                 t->get_StoredEnabled(), t->get_TriggerTime(), t->get_TriggerEvents());
                break;
            default: break;
        }
        if (made) CloneCustomProperties(t.get(), made.get());
    }
}

}  // namespace orx
