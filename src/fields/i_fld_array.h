// I_FldArray (interface id 611) and I_FldVariant (610): the faces of the
// array and variant fields. Changing an array field's item type or count
// rewrites every stored array in the new shape.
#pragma once

#include <cstdint>

namespace orx {

class I_FldVariant {
public:
    static constexpr unsigned int kIID = 610;
    virtual bool get_Compressed() const = 0;
    virtual void put_Compressed(bool on) = 0;

protected:
    ~I_FldVariant() = default;
};

class I_FldArray {
public:
    static constexpr unsigned int kIID = 611;
    virtual bool get_Compressed() const = 0;
    virtual void put_Compressed(bool on) = 0;
    virtual std::uint32_t get_DimSize() const = 0;
    virtual void put_DimSize(std::uint32_t count) = 0;
    virtual std::uint32_t get_ItemsType() const = 0;
    virtual void put_ItemsType(std::uint32_t type) = 0;

protected:
    ~I_FldArray() = default;
};

}  // namespace orx
