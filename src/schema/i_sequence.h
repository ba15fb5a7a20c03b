// I_Sequence (interface id 1957): a named schema object that hands out
// signed 64-bit integers, advancing by its increment within [minimum,
// maximum], and remembers per client connection the value that client's
// last call left behind.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"
#include "zshared/strings/string.h"

namespace orx {

class I_Sequence : public I_Unknown {
public:
    static constexpr unsigned int kIID = 1957;

    virtual std::int32_t get_ID() const = 0;
    virtual bool get_IsTemporary() const = 0;
    // An auto-dropped sequence goes when its only consumer changes.
    virtual bool get_IsAutoDropped() const = 0;
    virtual long long get_MinValue() const = 0;
    virtual long long get_MaxValue() const = 0;
    virtual long long get_StartValue() const = 0;
    virtual long long get_IncrementValue() const = 0;
    virtual String const& get_Name() const = 0;
    virtual void put_Name(String const& name) = 0;
    // The value the calling client's last get_NextValue returned (minus the
    // increment before its first one).
    virtual long long get_CurrentValue() = 0;
    // The value the next get_NextValue returns.
    virtual void put_CurrentValue(long long value) = 0;
    // The shared next value, no client involved.
    virtual long long get_CurrentValue_Simple() const = 0;
    virtual bool get_IsCycled() const = 0;
    virtual void put_IsCycled(bool cycled) = 0;
    virtual void put_BoundaryParams(long long minimum, long long maximum, long long increment, long long start) = 0;
    virtual long long get_NextValue() = 0;
    // Writes the next value into the schema when get_NextValue moved it
    // since the last write: a database calls it before each flush commits
    // and before it lets its sequences go, so a value handed out is stored
    // by the commit that makes the rest of its work durable, and a number
    // costs no schema change of its own.
    virtual void StoreNextValue() {}
    // Whether the next value moved since it was last written.
    virtual bool get_ValueUnstored() const { return false; }
    // Forgets what the sequence keeps for that client.
    virtual void OnClientDestroy(std::uintptr_t clientKey) = 0;
};

}  // namespace orx
