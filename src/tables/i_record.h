// I_Record: the record buffer of a table: its fields in order and the
// current record.
#pragma once

#include <cstdint>

#include "zshared/i_unknown.h"
#include "zshared/smart_ptr.h"
#include "zshared/string.h"
#include "zshared/types.h"

namespace orx {

class I_FieldEx;
class I_TableEx;

class I_Record : public I_Unknown {
public:
    virtual void AddField(I_FieldEx* field) = 0;
    virtual std::uint16_t get_FieldCount() const = 0;
    // The position of the field (from 1), 0 when it is not in the record.
    virtual std::uint16_t FindField(I_FieldEx const* field) const = 0;
    // Re-files the field under its new name; called while it has the old one.
    virtual void ChangeNameHashOf(I_FieldEx* field, String const& newName) = 0;
    virtual I_TableEx* get_TableEx() const = 0;
    virtual RecID get_RecID() const = 0;
};

}  // namespace orx
