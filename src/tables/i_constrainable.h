// I_Constrainable (interface id 351): the constraints a table holds.
#pragma once

#include <cstdint>

#include "zshared/i_unknown.h"
#include "zshared/smart_ptr.h"

namespace orx {

class I_Constrainable : public I_Unknown {
public:
    static constexpr unsigned int kIID = 351;

    virtual std::uint16_t get_ConstraintCount() const = 0;
    virtual smart_ptr<I_Unknown> get_Constraint(std::uint16_t position) const = 0;  // from 1
};

}  // namespace orx
