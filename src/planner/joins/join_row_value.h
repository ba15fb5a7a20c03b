// JoinRowValue: a key value over several tables of a join's rows (a
// COALESCE over the side an outer step left missing and the side that
// kept its record), computed once a row: its fields are put on the row's
// records, a missing record read as NULL, as the ON reads them. While it
// lives the fields may hold the row's values; then they read their tables
// again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "expressions/i_enode.h"
#include "storage/tables/table_or_alias.h"
#include "zshared/containers/mem_ptr.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class ENode_Field;

class JoinRowValue {
public:
    // What columnOf answers for a table the rows do not hold.
    static constexpr std::size_t kNoColumn = ~std::size_t{0};

    // tables: each table the value reads at the index of its position in
    // the statement's tables less one (null elsewhere); columnOf: where a
    // table's records stand in the rows Bind is given.
    JoinRowValue(I_ENode& value, std::vector<smart_ptr<TableOrAlias>> const& tables,
                 std::function<std::size_t(TableOrAlias const*)> const& columnOf);
    ~JoinRowValue();
    JoinRowValue(JoinRowValue const&) = delete;
    JoinRowValue& operator=(JoinRowValue const&) = delete;

    // Whether every table the value reads has a column in the rows.
    bool get_Placed() const { return mPlaced; }
    // Puts the value's fields on the row whose record in a column
    // recordAt(column) gives; the value then reads over record 0.
    template <class RecordAt>
    void Bind(RecordAt&& recordAt) {
        for (auto const& [at, column] : mColumns) mBound.get()[at] = recordAt(column);
        mValue.Set_JoinMixedFields_Values(&mBound);
    }

    // The field nodes of the tree (a CASE's parts among them).
    static void CollectFields(I_ENode& node, std::vector<ENode_Field*>& fields);

private:
    I_ENode& mValue;
    std::vector<ENode_Field*> mFields;
    MemPtr<unsigned int> mBound;
    std::vector<std::pair<std::size_t, std::size_t>> mColumns;  // (at in mBound, column of the rows)
    bool mPlaced = true;
};

}  // namespace orx
