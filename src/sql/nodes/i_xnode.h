// I_XNode: a node of the XML structure that a query's XMLELEMENT calls
// describe. Nothing in the system makes one yet (the XML node factory
// answers null), so the expression rules only carry it and hand it on.
#pragma once

#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class I_XNode : public virtual I_Unknown {
public:
    // Appends child (an element or an attribute) under this node.
    virtual void AddChild(smart_ptr<I_XNode> child) = 0;
};

}  // namespace orx
