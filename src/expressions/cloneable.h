// Cloneable: the Clone of a node class that copies itself whole, written
// once. A class derives from Cloneable<Itself, Base> in the place of Base,
// and its constructors name that base Cloneable.
#pragma once

#include "expressions/i_node.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

template <class Derived, class Base>
class Cloneable : public Base {
public:
    using Base::Base;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Derived(static_cast<Derived const&>(*this))); }
};

}  // namespace orx
