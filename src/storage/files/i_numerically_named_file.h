// I_NumericallyNamedFile: a file inside a volume, named by a 64-bit number
// (table ID, file kind, field ID). Field storages rename their files through
// it when the field or its table takes a new ID.
#pragma once

#include <cstdint>

namespace orx {

class I_NumericallyNamedFile {
public:
    // A private id, answered beside I_File_Embedded.
    static constexpr unsigned int kIID = 0x7FFF0103;
    virtual std::uint64_t get_NumericName() const = 0;
    // False when the name is taken.
    virtual bool put_NumericName(std::uint64_t name) = 0;

protected:
    ~I_NumericallyNamedFile() = default;
};

}  // namespace orx
