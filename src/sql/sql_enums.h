// The modes of every SQL call that returns a cursor, and the flags of a
// query's result.
#pragma once

#include <cstdint>

#include "values/array_forms.h"
#include "zshared/values/i_value.h"
#include "zshared/containers/smart_ptr.h"

namespace orx::zsql {

enum ECursorLocation : std::uint32_t {
    kClientSide = 1,  // rows live with the client
    kServerSide = 2,  // rows stay in the engine; the statement default
};

enum ELockType : std::uint32_t {
    kNoLocks = 1,    // no record locks; changes through the cursor allowed
    kReadOnly = 2,   // records locked shared; every change refused
    kReadWrite = 3,  // records locked exclusive; changes allowed
};

// Stored with a cursor and not interpreted by the engine.
enum ECursorDirection : std::uint32_t {
    kForwardOnly = 1,
    kScrollable = 2,
};

// Flags a statement leaves for its result; bit 1: it changed the schema.
enum EQueryFlags : std::uint16_t {
    kQueryFlagNone = 0,
    kQueryFlagSchemaChanged = 1,
    // USE chose another active database.
    kQueryFlagActiveDbChanged = 2,
};

// The values bound to a statement, by placeholder number from 1.
using BindValues = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
// One entry per placeholder, each with that placeholder's value for every run.
using BindColumns = ArrayOfSmartPtrs<smart_ptr<BindValues>>;

}  // namespace orx::zsql
