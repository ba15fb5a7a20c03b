// I_Constrainable (interface id 351): the owner of constraints, a table. It
// keeps them in one list sorted by kind (a primary key is always number 1),
// constraints of one kind in the order they came. Positions count from 1.
#pragma once

#include <cstdint>

#include "schema/i_constraint.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_Constrainable : public I_Unknown {
public:
    static constexpr unsigned int kIID = 351;

    virtual std::uint16_t get_ConstraintCount() const = 0;
    // Null for 0 or a position past the count.
    virtual smart_ptr<I_Constraint> get_Constraint(std::uint16_t position) const = 0;
    // By name, letter case ignored; null when none.
    virtual smart_ptr<I_Constraint> get_Constraint(String const& name) const = 0;
    // While blocked the owner neither takes nor stores constraints.
    virtual void Block_ConstraintsArray(bool block) = 0;
    // Takes the constraint for good: it prepares itself on the table, checks
    // the stored records and is written to the schema.
    virtual void AddConstraint(smart_ptr<I_Constraint> constraint) = 0;
    // Puts the constraint into the list (named when it has no name).
    virtual void AppendConstraint(smart_ptr<I_Constraint> constraint) = 0;
    virtual void DropConstraint(String const& name) = 0;
    virtual void DropConstraint(smart_ptr<I_Constraint> constraint) = 0;
    // Rebuilds the maps between fields and constraints.
    virtual void Refresh() = 0;
};

}  // namespace orx
