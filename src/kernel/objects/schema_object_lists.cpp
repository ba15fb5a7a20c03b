/*
 * Collects a database's objects of one kind into lists of raw pointers. Each plain function hands
 * GetObjectsIf a count, a getter by position and a filter: tables are chosen by the kind of their
 * storage, index styles, links and views by their temporary flag, and stored procedures and
 * triggers are all taken. Each Pointers form runs its plain function through GetPointersUsing,
 * which may then sort by name. A null database gives an empty list rather than a null one.
 */
#include "kernel/objects/schema_object_lists.h"

#include <algorithm>

#include "kernel/process/client_context.h"

namespace orx {

namespace {

ETableKind KindOf(smart_ptr<I_TableEx> const& table) {
    smart_ptr<I_TableStorage> storage = table->get_Storage();
    // A table without storage is of no kind the lists keep.
    return storage ? storage->get_TableKind() : static_cast<ETableKind>(1);
}

// The two flags add up: either one keeps its own kind, both together keep default and system
// tables. Other kinds are left out in every case.
smart_ptr<TableExList> TablesOfKind(smart_ptr<I_DatabaseEx> const& db, bool permanent, bool system) {
    if (!db) return smart_ptr<TableExList>(new TableExList(0, kNotOwnItems));
    // The lambdas capture locals by reference, which holds because GetObjectsIf calls them before
    // it returns and keeps none of them.
    return GetObjectsIf<I_TableEx>([&] { return db->get_TableCount(); }, [&](std::uint32_t i) { return db->get_TableEx(i); },
                                   [&](smart_ptr<I_TableEx> const& t) {
                                       ETableKind kind = KindOf(t);
                                       return (permanent && kind == kTableKind_Default) ||
                                              (system && kind == kTableKind_System);
                                   });
}

// The sort keys are free functions because GetPointersUsing takes a plain function pointer; they
// also hide that links name their getter differently.
String TableName(I_TableEx* t) { return t->get_Name(); }
String StyleName(I_IndexStyle* s) { return s->get_Name(); }
String LinkName(I_Link* l) { return l->get_LinkName(); }
String ProcedureName(I_StoredProcedure* p) { return p->get_Name(); }
String ViewName(I_View* v) { return v->get_Name(); }
String TriggerName(I_Trigger* t) { return t->get_Name(); }

// Views and triggers are counted on the database's public side.
I_Database* PublicSide(smart_ptr<I_DatabaseEx> const& db) {
    // The result is a bare pointer into the database, so callers use it only while they hold db.
    // They test it for null and answer with an empty list.
    return db ? static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)) : nullptr;
}

}  // namespace

// The header only declares this template, and its instances come from the calls at the end here.
// An element type used only elsewhere would not link without an instance made here.
template <class T>
smart_ptr<ArrayOfClasses<T*>> GetPointersUsing(smart_ptr<I_DatabaseEx> db,
                                               smart_ptr<ArrayOfClasses<T*>> (*list)(smart_ptr<I_DatabaseEx>),
                                               String (*key)(T*)) {
    smart_ptr<ArrayOfClasses<T*>> result = list(db);
    // Fewer than two items need no sorting, and the count test also keeps item 1 from being asked
    // of an empty list.
    if (GetDumpSortOrder() != 1 || !result || result->get_Count() < 2) return result;
    // Items are numbered from 1 and must lie side by side: the address of item 1 is the begin of
    // the range, and adding the count gives its end.
    T** first = &result->get_ItemAt(1);
    // Only the pointers in this list move. std::sort is not stable, so objects with equal keys may
    // come out in any order, and the key is fetched again for each comparison.
    std::sort(first, first + result->get_Count(), [key](T* a, T* b) { return key(a) < key(b); });
    return result;
}

smart_ptr<TableExList> GetPermanentTablesEx(smart_ptr<I_DatabaseEx> db) { return TablesOfKind(db, true, false); }

smart_ptr<TableExList> GetPermanentAndSystemTablesEx(smart_ptr<I_DatabaseEx> db) {
    return TablesOfKind(db, true, true);
}

smart_ptr<TableExList> GetSystemTablesEx(smart_ptr<I_DatabaseEx> db) { return TablesOfKind(db, false, true); }

smart_ptr<IndexStyleList> GetPermanentIndexStyles(smart_ptr<I_DatabaseEx> db) {
    if (!db) return smart_ptr<IndexStyleList>(new IndexStyleList(0, kNotOwnItems));
    return GetObjectsIf<I_IndexStyle>([&] { return db->get_IndexStyleCount(); },
                                      [&](std::uint32_t i) { return db->get_IndexStyle_ByIndex(i); },
                                      [](smart_ptr<I_IndexStyle> const& s) { return !s->get_IsTemporary(); });
}

smart_ptr<LinkList> GetPermanentLinks(smart_ptr<I_DatabaseEx> db) {
    if (!db) return smart_ptr<LinkList>(new LinkList(0, kNotOwnItems));
    return GetObjectsIf<I_Link>([&] { return db->get_LinkCount(); }, [&](std::uint32_t i) { return db->get_Link(i); },
                                [](smart_ptr<I_Link> const& l) { return !l->get_IsTemporary(); });
}

// No temporary flag is asked here, so the filter accepts everything; GetObjectsIf itself drops
// null objects.
smart_ptr<StoredProcedureList> GetPermanentSPs(smart_ptr<I_DatabaseEx> db) {
    if (!db) return smart_ptr<StoredProcedureList>(new StoredProcedureList(0, kNotOwnItems));
    return GetObjectsIf<I_StoredProcedure>([&] { return db->get_StoredProcedureCount(); },
                                           [&](std::uint32_t i) { return db->get_StoredProcedure(i); },
                                           [](smart_ptr<I_StoredProcedure> const&) { return true; });
}

smart_ptr<ViewList> GetPermanentViews(smart_ptr<I_DatabaseEx> db) {
    I_Database* d = PublicSide(db);
    if (!d) return smart_ptr<ViewList>(new ViewList(0, kNotOwnItems));
    return GetObjectsIf<I_View>([&] { return d->get_ViewCount(); }, [&](std::uint32_t i) { return d->get_View(i); },
                                [](smart_ptr<I_View> const& v) { return !v->get_IsTemporary(); });
}

// Takes the public side, as views do, but filters nothing, as stored procedures do.
smart_ptr<TriggerList> GetPermanentTriggers(smart_ptr<I_DatabaseEx> db) {
    I_Database* d = PublicSide(db);
    if (!d) return smart_ptr<TriggerList>(new TriggerList(0, kNotOwnItems));
    return GetObjectsIf<I_Trigger>([&] { return d->get_TriggerCount(); },
                                   [&](std::uint32_t i) { return d->get_Trigger(i); },
                                   [](smart_ptr<I_Trigger> const&) { return true; });
}

// Here and below, a list function is paired with its sort key. Both depend on the same T, so a key
// for another kind of object does not compile.
smart_ptr<TableExList> GetPermanentTablesExPointers(smart_ptr<I_DatabaseEx> db) {
    return GetPointersUsing<I_TableEx>(db, &GetPermanentTablesEx, &TableName);
}

smart_ptr<TableExList> GetPermanentAndSystemTablesExPointers(smart_ptr<I_DatabaseEx> db) {
    return GetPointersUsing<I_TableEx>(db, &GetPermanentAndSystemTablesEx, &TableName);
}

smart_ptr<TableExList> GetSystemTablesExPointers(smart_ptr<I_DatabaseEx> db) {
    return GetPointersUsing<I_TableEx>(db, &GetSystemTablesEx, &TableName);
}

smart_ptr<IndexStyleList> GetPermanentIndexStylesPointers(smart_ptr<I_DatabaseEx> db) {
    return GetPointersUsing<I_IndexStyle>(db, &GetPermanentIndexStyles, &StyleName);
}

smart_ptr<LinkList> GetPermanentLinksPointers(smart_ptr<I_DatabaseEx> db) {
    return GetPointersUsing<I_Link>(db, &GetPermanentLinks, &LinkName);
}

smart_ptr<StoredProcedureList> GetPermanentSPPointers(smart_ptr<I_DatabaseEx> db) {
    return GetPointersUsing<I_StoredProcedure>(db, &GetPermanentSPs, &ProcedureName);
}

smart_ptr<ViewList> GetPermanentViewPointers(smart_ptr<I_DatabaseEx> db) {
    return GetPointersUsing<I_View>(db, &GetPermanentViews, &ViewName);
}

smart_ptr<TriggerList> GetPermanentTriggerPointers(smart_ptr<I_DatabaseEx> db) {
    return GetPointersUsing<I_Trigger>(db, &GetPermanentTriggers, &TriggerName);
}

}  // namespace orx
