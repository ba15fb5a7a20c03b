// The I_Storage part of the forwarding layers that make an object's
// operations take the serialisation (kernel/objects/database_serial.h): indexes,
// links. get_Size is left to each layer, since a field that is also a link
// answers it for both.
#pragma once

#include "kernel/objects/database_serial.h"

namespace orx {

template <class Base>
class SerialisedStorage : public Base {
public:
    using Base::Base;

    bool get_Exists() const override { StEntrySerial s; return Base::get_Exists(); }
    bool get_IsOpen() const override { StEntrySerial s; return Base::get_IsOpen(); }
    bool get_IsReadOnly() const override { StEntrySerial s; return Base::get_IsReadOnly(); }
    void put_IsReadOnly(bool readOnly) override { StEntrySerial s; Base::put_IsReadOnly(readOnly); }
    void Create() override { StEntrySerial s; Base::Create(); }
    void Open() override { StEntrySerial s; Base::Open(); }
    void Close() override { StEntrySerial s; Base::Close(); }
    void Flush() override { StEntrySerial s; Base::Flush(); }
    void ThrowOut() override { StEntrySerial s; Base::ThrowOut(); }
};

}  // namespace orx
