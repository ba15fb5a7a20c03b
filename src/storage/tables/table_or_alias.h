// TableOrAlias: a table as a query names it, with the alias it goes by
// there (empty when it goes by its own name). The joined tables of a join
// result are a list of these, in join order; the object itself, not its
// table, tells two columns apart, so one table under two aliases is two
// columns. The outer joins read the narrowing condition and the no-restore
// flag to add back, once, the records a filter took out of the table.
//
// A reference joined USING (or NATURAL) columns records each as shared with
// the earlier reference it was joined to: an unqualified name of such a
// column is one column of the query, not two.
//
// A derived table, view or named query whose query fills a column with
// the NULL constant alone gives that column no type: the references to it
// read as that constant does (a choice over it takes the other values'
// type), whatever type its result column was made with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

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

    // The columns of no type (see above), by the table's own fields.
    void AddColumnOfNoType(I_FieldEx const* field) { mOfNoType.push_back(field); }
    bool get_IsColumnOfNoType(I_FieldEx const* field) const {
        return std::find(mOfNoType.begin(), mOfNoType.end(), field) != mOfNoType.end();
    }

    // Which side's value the shared column reads: the earlier reference's
    // (inner and left joins), this one's (right joins), or the first of the
    // two that has a row (full joins).
    enum class ESharedReading : std::uint8_t { kEarlier, kThis, kEither };
    struct SharedColumn {
        String name;
        std::uint32_t with;  // the earlier reference's position in the query's table list
        ESharedReading reading;
        // False where a later join over the name compares another table's
        // column than this one: such a join passes over this table.
        bool joinable = true;
        // The position of the first table of the join (in parentheses, or
        // the whole one) whose step shares the name.
        std::uint32_t scope = 0;
    };
    void AddSharedColumn(SharedColumn column) { mShared.push_back(std::move(column)); }
    std::vector<SharedColumn> const& get_SharedColumns() const { return mShared; }
    // The last column of the name this reference shares with an earlier one
    // `isEarlier` takes (by its position); null when none.
    template <class IsEarlier>
    SharedColumn const* FindSharedColumn(String const& name, bool caseSensitive, IsEarlier isEarlier) const {
        SharedColumn const* found = nullptr;
        for (SharedColumn const& column : mShared)
            if ((caseSensitive ? column.name == name : column.name.caseCompare(name) == 0) && isEarlier(column.with))
                found = &column;
        return found;
    }
    // The references a shared name reads once a later one (`later`) shares
    // it: an inner or left join keeps them, a right join reads its own side
    // alone, a full join adds its side.
    template <class Reference>
    static void FollowSharedReading(ESharedReading reading, Reference const& later, std::vector<Reference>& reads) {
        switch (reading) {
            case ESharedReading::kEarlier: break;
            case ESharedReading::kThis: reads = {later}; break;
            case ESharedReading::kEither: reads.push_back(later); break;
        }
    }

private:
    smart_ptr<I_TableEx> mTable;
    String mAlias;
    smart_ptr<I_ENode> mCondition;
    bool mNoRestore = false;
    smart_ptr<I_View> mView;
    std::vector<SharedColumn> mShared;
    std::vector<I_FieldEx const*> mOfNoType;
};

}  // namespace orx
