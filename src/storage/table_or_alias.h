// TableOrAlias: a table as a query names it, with the alias it goes by
// there (empty when it goes by its own name). The joined tables of a join
// result are a list of these, in join order.
#pragma once

#include "tables/i_table_ex.h"
#include "zshared/i_unknown.h"
#include "zshared/smart_ptr.h"
#include "zshared/string.h"

namespace orx {

class TableOrAlias : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit TableOrAlias(smart_ptr<I_TableEx> table, String alias = String())
        : mTable(std::move(table)), mAlias(std::move(alias)) {}
    void* QueryInterface(unsigned int) const override { return nullptr; }

    I_TableEx* get_Table() const { return mTable.get(); }
    String const& get_Alias() const { return mAlias; }
    // The alias, or the table's own name without one.
    String get_VisibleName() const { return mAlias.isEmpty() && mTable ? mTable->get_Name() : mAlias; }

private:
    smart_ptr<I_TableEx> mTable;
    String mAlias;
};

}  // namespace orx
