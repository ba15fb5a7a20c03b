// ZDate, ZTime and ZDateTime: date-time fields whose values are made with
// their database's date settings and whose default is kept in the schema as
// the decimal text of its integer form, whatever date format is in force.
#pragma once

#include "fields/date_time/fld_date_time_imp.h"
#include "zshared/values/field_types.h"

namespace orx {

// kCode picks the class; the integer accessor follows from it (signed
// 32-bit for dates, unsigned 32-bit for times, signed 64-bit for both).
template <std::uint32_t kCode>
class ZDateTimeKind : public FldDateTime_Imp {
    ORX_FIELD_UNKNOWN
public:
    using FldDateTime_Imp::FldDateTime_Imp;

protected:
    void MakeValue(std::uint32_t type, std::uint16_t flags, I_PropertyContainer const* props) override;
    void WriteDefaultValueProperty() override;
    void ReadDefaultValueProperty() override;
};

using ZDate = ZDateTimeKind<kTypeDate>;
using ZTime = ZDateTimeKind<kTypeTime>;
using ZDateTime = ZDateTimeKind<kTypeDateTime>;


}  // namespace orx
