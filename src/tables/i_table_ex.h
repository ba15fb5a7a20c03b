// I_TableEx (interface id 2051): a table as the storage engine sees it.
#pragma once

#include "zshared/i_unknown.h"
#include "zshared/smart_ptr.h"

namespace orx {

class I_TableStorage;

class I_TableEx : public I_Unknown {
public:
    static constexpr unsigned int kIID = 2051;

    virtual bool get_IsTemporary() const = 0;
    virtual bool get_IsStatic() const = 0;
    // The table's record storage, or null when it has none yet.
    virtual smart_ptr<I_TableStorage> get_Storage() const = 0;
};

}  // namespace orx
