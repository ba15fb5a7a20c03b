// TableOrAlias: a table as a query names it, with the alias it goes by
// there (empty when it goes by its own name). The joined tables of a join
// result are a list of these, in join order; the object itself, not its
// table, tells two columns apart, so one table under two aliases is two
// columns. The outer joins read the narrowing condition and the no-restore
// flag to add back, once, the records a filter took out of the table.
#pragma once

#include "database/i_view.h"
#include "expressions/i_enode.h"
#include "tables/i_table_ex.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class TableOrAlias : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit TableOrAlias(smart_ptr<I_TableEx> table, String alias = String())
        : mTable(std::move(table)), mAlias(std::move(alias)) {}
    // A null text gives an empty alias.
    TableOrAlias(smart_ptr<I_TableEx> table, char16_t const* alias)
        : mTable(std::move(table)), mAlias(alias ? String(alias) : String()) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }

    I_TableEx* get_Table() const { return mTable.get(); }
    String const& get_Alias() const { return mAlias; }
    // The alias, or the table's own name without one.
    String get_VisibleName() const { return mAlias.isEmpty() && mTable ? mTable->get_Name() : mAlias; }

    // The condition on this table alone by which the caller filtered its
    // records for the join; null when none.
    I_ENode* get_NarrowingCondition() const { return mCondition.get(); }
    void put_NarrowingCondition(smart_ptr<I_ENode> condition) { mCondition = std::move(condition); }
    bool get_NoRestore() const { return mNoRestore; }
    void put_NoRestore(bool value) { mNoRestore = value; }
    // The view this reference stands for; null for a table.
    I_View* get_View() const { return mView.get(); }
    void put_View(smart_ptr<I_View> view) { mView = std::move(view); }

private:
    smart_ptr<I_TableEx> mTable;
    String mAlias;
    smart_ptr<I_ENode> mCondition;
    bool mNoRestore = false;
    smart_ptr<I_View> mView;
};

}  // namespace orx
