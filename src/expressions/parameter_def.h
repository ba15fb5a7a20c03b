// ENode_ParameterDef: the definition of an SQL variable or parameter. The
// process-wide lists of user and system variables hold these; what the
// expression engine adds (type, direction, default) joins them later.
#pragma once

#include "zshared/i_unknown.h"
#include "zshared/string.h"

namespace orx {

class ENode_ParameterDef : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit ENode_ParameterDef(String name) : mName(std::move(name)) {}

    void* QueryInterface(unsigned int) const override { return nullptr; }

    String const& get_Name() const { return mName; }

    // Drops the value that the variable holds for one client; a definition
    // without per-client values has nothing to drop.
    virtual void OnClientDestroy(unsigned long /*clientKey*/) {}

private:
    String mName;
};

}  // namespace orx
