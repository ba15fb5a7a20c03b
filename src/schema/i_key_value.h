// I_KeyValue: a key-value store of a database. It is itself a storage,
// flushed and closed with its database.
#pragma once

#include "zshared/i_storage.h"

namespace orx {

class I_KeyValue : public I_Storage {};

}  // namespace orx
