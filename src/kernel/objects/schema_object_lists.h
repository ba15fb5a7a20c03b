// Lists of the persistent schema objects of one kind in a database (its
// permanent tables, system tables, index styles, links and views, and all
// its stored procedures and triggers), for clones, dumps and SHOW, so that temporary objects never
// reach them; the forms ending in Pointers put the objects in name order
// when the dump order asks for it. Also the exported call through which a
// host server tells the kernel that a client went away.
//
// A list holds raw pointers without references: it is valid only while the
// database keeps its objects.
#pragma once

#include <cstdint>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "kernel/process/startup.h"
#include "links/i_link.h"
#include "storage/tables/i_table_storage.h"
#include "tables/i_table_ex.h"
#include "values/array_forms.h"
#include "zshared/system/i_index_style.h"

namespace orx {

using TableExList = ArrayOfClasses<I_TableEx*>;
using IndexStyleList = ArrayOfClasses<I_IndexStyle*>;
using LinkList = ArrayOfClasses<I_Link*>;
using StoredProcedureList = ArrayOfClasses<I_StoredProcedure*>;
using ViewList = ArrayOfClasses<I_View*>;
using TriggerList = ArrayOfClasses<I_Trigger*>;

// The objects of kind T for which the predicate holds, in the database's
// order, in a list made with room for all of them.
template <class T, class Count, class At, class Keep>
smart_ptr<ArrayOfClasses<T*>> GetObjectsIf(Count count, At at, Keep keep) {
    std::uint32_t n = count();
    smart_ptr<ArrayOfClasses<T*>> list(new ArrayOfClasses<T*>(n, kNotOwnItems));
    for (std::uint32_t i = 1; i <= n; ++i) {
        smart_ptr<T> object = at(i);
        if (object && keep(object)) list->AddItem(object.get());
    }
    return list;
}

// A list function's result, sorted by the key when GetDumpSortOrder() is 1
// (by name); otherwise in the database's order.
template <class T>
smart_ptr<ArrayOfClasses<T*>> GetPointersUsing(smart_ptr<I_DatabaseEx> db,
                                               smart_ptr<ArrayOfClasses<T*>> (*list)(smart_ptr<I_DatabaseEx>),
                                               String (*key)(T*));

smart_ptr<TableExList> GetPermanentTablesEx(smart_ptr<I_DatabaseEx> db);
smart_ptr<TableExList> GetPermanentAndSystemTablesEx(smart_ptr<I_DatabaseEx> db);
smart_ptr<TableExList> GetSystemTablesEx(smart_ptr<I_DatabaseEx> db);
smart_ptr<IndexStyleList> GetPermanentIndexStyles(smart_ptr<I_DatabaseEx> db);
smart_ptr<LinkList> GetPermanentLinks(smart_ptr<I_DatabaseEx> db);
smart_ptr<ViewList> GetPermanentViews(smart_ptr<I_DatabaseEx> db);
smart_ptr<StoredProcedureList> GetPermanentSPs(smart_ptr<I_DatabaseEx> db);
smart_ptr<TriggerList> GetPermanentTriggers(smart_ptr<I_DatabaseEx> db);

// The same lists, sorted by name when the dump order is by name.
smart_ptr<TableExList> GetPermanentTablesExPointers(smart_ptr<I_DatabaseEx> db);
smart_ptr<TableExList> GetPermanentAndSystemTablesExPointers(smart_ptr<I_DatabaseEx> db);
smart_ptr<TableExList> GetSystemTablesExPointers(smart_ptr<I_DatabaseEx> db);
smart_ptr<IndexStyleList> GetPermanentIndexStylesPointers(smart_ptr<I_DatabaseEx> db);
smart_ptr<LinkList> GetPermanentLinksPointers(smart_ptr<I_DatabaseEx> db);
smart_ptr<ViewList> GetPermanentViewPointers(smart_ptr<I_DatabaseEx> db);
smart_ptr<StoredProcedureList> GetPermanentSPPointers(smart_ptr<I_DatabaseEx> db);
smart_ptr<TriggerList> GetPermanentTriggerPointers(smart_ptr<I_DatabaseEx> db);

// The client with that key is gone: every user variable and every open
// database forget what they keep for it.
ORX_EXPORT void OnClientDestroy(std::uintptr_t clientKey);

}  // namespace orx
