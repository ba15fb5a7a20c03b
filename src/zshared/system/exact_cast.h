// ExactCast: a dynamic_cast for calls made on every run of a statement where
// the object is as a rule of the very class asked for. Its type is compared
// first, which costs a pointer comparison when it is that class; any other
// class (a subclass among them) goes through dynamic_cast, which walks the
// class graph and compares the types' names as texts across the libraries.
#pragma once

#include <typeinfo>

namespace orx {

template <class To, class From>
To* ExactCast(From* object) {
    if (!object) return nullptr;
    if (typeid(*object) == typeid(To)) return static_cast<To*>(object);
    return dynamic_cast<To*>(object);
}

}  // namespace orx
