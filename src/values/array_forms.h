// The four named forms of orx::Array, one per kind of item. They add no
// fields and no operations; they fix the item and range policies.
#pragma once

#include <cstdint>

#include "values/array.h"

namespace orx {

// T is a smart_ptr. Each item holds one reference; a removal always gives it
// back, and a non-owning array still releases what it holds when it goes.
template <class T>
class ArrayOfSmartPtrs : public Array<T, SmartPtrItems<T>, RPSetZero<T>> {
public:
    ArrayOfSmartPtrs(std::uint32_t capacity, Ownership ownership)
        : Array<T, SmartPtrItems<T>, RPSetZero<T>>(capacity, ownership) {}
};

// T is a raw pointer; an owning array deletes the objects.
template <class T>
class ArrayOfPtrs : public Array<T, PtrItems<T>, RPNothing<T>> {
public:
    ArrayOfPtrs(std::uint32_t capacity, Ownership ownership)
        : Array<T, PtrItems<T>, RPNothing<T>>(capacity, ownership) {}
};

// T is a class value copied into the array, or a pointer never deleted.
template <class T>
class ArrayOfClasses : public Array<T, ClassItems<T>, RPNothing<T>> {
public:
    ArrayOfClasses(std::uint32_t capacity, Ownership ownership)
        : Array<T, ClassItems<T>, RPNothing<T>>(capacity, ownership) {}
};

// T is a plain value (numbers, bool, pairs of pointers).
template <class T>
class ArrayOfSimples : public Array<T, NativeItems<T>, RPNothing<T>> {
public:
    ArrayOfSimples(std::uint32_t capacity, Ownership ownership)
        : Array<T, NativeItems<T>, RPNothing<T>>(capacity, ownership) {}
};

}  // namespace orx
