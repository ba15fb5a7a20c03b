// I_Storage: what every stored object of a database can do with its files:
// volumes, database and table storages, field storages, indexes, logical
// files, links and key-value stores.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"

namespace orx {

class I_Storage : public I_Unknown {
public:
    virtual bool get_Exists() const = 0;
    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    virtual void put_IsReadOnly(bool readOnly) = 0;
    // Bytes the object takes on its medium.
    virtual std::uint64_t get_Size() const = 0;
    virtual void Create() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Flush() = 0;
    // Deletes the object's files.
    virtual void ThrowOut() = 0;
};

}  // namespace orx
