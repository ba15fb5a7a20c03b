// I_TableStorage (interface id 2053): the record storage of one table. The
// database storage flushes and closes it with the rest of the database.
#pragma once

#include "zshared/i_storage.h"

namespace orx {

class I_TableStorage : public I_Storage {
public:
    static constexpr unsigned int kIID = 2053;
};

}  // namespace orx
