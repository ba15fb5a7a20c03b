// I_Node: the face of every tree node (expression, statement, plan and
// EXPLAIN nodes) that can write itself into a dump and copy itself.
#pragma once

#include "zshared/streams/i_stream.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

inline constexpr unsigned int IID_I_Node = 1451;

class I_Node : public virtual I_Unknown {
public:
    // Writes the node, children included, as indented lines.
    virtual void Dump(I_OStream& stream) = 0;
    virtual smart_ptr<I_Node> Clone() = 0;
};

}  // namespace orx
