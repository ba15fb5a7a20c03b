// I_TableStorage_Join (interface id 2054): the storage of a join table. Each
// of its records is a join row: one record id per joined table (column),
// read after standing on the row with GoTo.
#pragma once

#include <cstdint>

#include "storage/i_table_storage.h"
#include "zshared/types.h"

namespace orx {

class I_TableStorage_Join : public I_TableStorage {
public:
    static constexpr unsigned int kIID = 2054;

    // The number of joined tables, so the length of a row.
    virtual std::uint32_t get_ColumnCount() const = 0;
    // Fills ids[0 .. get_ColumnCount() - 1] with the record ids of the row
    // the storage stands on (0 for a column without a record).
    virtual void Read(RecID* ids) = 0;
};

}  // namespace orx
