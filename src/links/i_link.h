// I_Link: a link between tables. A link is itself a storage, flushed and
// closed with its database; a static link outlives a close of only the
// database's non-static parts.
#pragma once

#include "zshared/i_storage.h"

namespace orx {

class I_Link : public I_Storage {
public:
    virtual bool get_IsStatic() const = 0;
};

}  // namespace orx
