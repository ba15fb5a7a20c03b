// The value factory: makes a new value object from a field type code. Each
// value class registers a maker for its codes; the standard makers (numbers,
// raw bytes) are registered by RegisterStandardValues at start-up, or on the
// first CreateValue when start-up has not run.
#pragma once

#include <cstdint>

#include "zshared/values/i_value.h"
#include "zshared/containers/smart_ptr.h"

namespace orx::internal {

// Flag bit of CreateValue: the value can be NULL (and starts NULL).
inline constexpr std::uint32_t kValueNullable = 0x0001;

// Makes a new value for a code; the two arguments are the code's own (a
// database, a locale, a size), passed through unchanged.
using ValueMaker = smart_ptr<I_Value> (*)(std::uint32_t inType, std::uint32_t inFlags,
                                          void* inArg1, void* inArg2);

// Installs or replaces the maker of a type code (codes 0 to 127).
void RegisterValueMaker(std::uint32_t inType, ValueMaker inMaker);

// A new value of the type code, with IsRemote set as asked; an empty pointer
// for a code that has no maker.
smart_ptr<I_Value> CreateValue(std::uint32_t inType, std::uint32_t inFlags = 0,
                               void* inArg1 = nullptr, void* inArg2 = nullptr,
                               bool inRemote = false);

// A new binary value (codes 21, 22, 25) with room for `inCapacity` bytes; an
// empty pointer for any other code.
smart_ptr<I_Value> CreateValue_Raw(std::uint32_t inType, std::uint32_t inFlags,
                                   std::uint32_t inCapacity, bool inRemote = false);

// Registers the makers of the value classes of the kernel. Safe to call more
// than once; register replacement makers after it. Defined beside those
// classes.
void RegisterStandardValues();

}  // namespace orx::internal

namespace orx {

// A value for a host to search with, bind or store as a key-value pair: a
// new value of the type code (kType... of zshared/values/field_types.h), NULL when
// nullable is asked for; an empty pointer for a code that has no value
// class. A text value comes from CreateValueString (zshared/values/value_string.h).
smart_ptr<I_Value> CreateValueOfType(std::uint32_t type, bool nullable = false);

}  // namespace orx
