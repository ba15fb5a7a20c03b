// I_Method: the method of a calculated field: an expression computed per
// record instead of a stored value.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"
#include "zshared/values/i_value.h"
#include "zshared/strings/string.h"
#include "zshared/values/types.h"

namespace orx {

class I_FieldEx;

class I_Method : public I_Unknown {
public:
    virtual String get_Text() const = 0;
    virtual void put_Text(String const& text) = 0;
    // 1 = SQL.
    virtual std::uint32_t get_Language() const = 0;
    virtual bool get_IsDirty() const = 0;
    virtual void UsePrevValues(bool use) = 0;
    // Computes the value of record id into value.
    virtual void Evaluate(RecID id, I_Value* value) = 0;
    // Whether the method reads the field.
    virtual bool DependOn(I_FieldEx const* /*field*/) const { return false; }
    // Whether the method has code to run (a text is compiled now when it has
    // none yet), and why not when it has none.
    virtual bool get_IsCorrect() { return true; }
    virtual String get_CompileError() const { return String(); }
    // Called by the calculated field once it holds the method.
    virtual void FinishCreate(I_FieldEx*) {}
    // Drops what was compiled from the text (an object it named changed or
    // went); the next use compiles it again.
    virtual void ForgetCompiledCode() {}
};

}  // namespace orx
