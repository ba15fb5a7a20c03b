// I_Index: the index of a field as its field storage sees it. The field
// storage keeps one while the field is indexed; its file is reached through
// QueryInterface(I_LogicalFile::kIID).
#pragma once

#include <cstdint>

#include "zshared/i_storage.h"
#include "zshared/string.h"

namespace orx {

class I_FieldEx;

class I_Index : public I_Storage {
public:
    virtual std::uint32_t get_ID() const = 0;
    virtual String get_Name() const = 0;
    virtual bool get_IsUnique() const = 0;
    virtual void OpenIndex2(I_FieldEx* field) = 0;
    virtual void ThrowOutIndex2(I_FieldEx* field) = 0;
};

}  // namespace orx
