// I_VarCharDiagnoseTable: what the diagnosis of a VarChar file asks of the
// table that owns it: its number of record slots and whether a record
// exists (a deleted record must hold an empty string).
#pragma once

#include <cstdint>

#include "zshared/types.h"

namespace orx {

class I_VarCharDiagnoseTable {
public:
    // Record slots, deleted ones included: the highest RecID.
    virtual std::uint32_t get_PhysicalRecordCount() const = 0;
    // Whether the table's storage holds the record; true when it cannot tell.
    virtual bool get_RecordExists(RecID recID) const = 0;

protected:
    ~I_VarCharDiagnoseTable() = default;
};

}  // namespace orx
