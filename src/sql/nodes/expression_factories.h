// The expression node factories: every tree builder rule makes its lists,
// constants, keyword values, control functions, casts and type and
// parameter definitions through these, never naming a node class. Each
// makes one new node from its arguments (shared, not copied) and answers it
// held by a smart pointer; none keeps state or checks its arguments (the
// nodes check themselves when prepared).
#pragma once

#include <cstdint>
#include <string>

#include "expressions/constants/enode_const.h"
#include "expressions/enode.h"
#include "expressions/enode_type_def.h"
#include "expressions/parameter_def.h"
#include "kernel/locale/calendar_facilities.h"
#include "planner/predicates/enode_pred.h"
#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {
class ENode_Field;
class ENode_Func_SimpleCase;
class ENode_Func_SearchedCase;
}  // namespace orx

namespace orx::zsql {

using ExprList = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;
using FieldList = ArrayOfSmartPtrs<smart_ptr<ENode_Field>>;

// ---- lists, definitions and casts
// Empty, owning, room for 10 items at first.
smart_ptr<ExprList> make_enode_list();
smart_ptr<FieldList> make_enode_fields();
smart_ptr<ENode_TypeDef> make_enode_typedef();
smart_ptr<ENode_ParameterDef> make_enode_parameterdef(String const& name, smart_ptr<ENode_TypeDef> type,
                                                      EProcedureParamInOut direction, smart_ptr<ENode> defaultValue);
// CAST (value AS type).
smart_ptr<ENode> make_enode_type_cast(smart_ptr<ENode> value, smart_ptr<ENode_TypeDef> type);

// ---- constants from values
smart_ptr<ENode> make_enode_null();
smart_ptr<ENode> make_enode_int(long long value);
smart_ptr<ENode> make_enode_bool(bool value);
smart_ptr<ENode> make_enode_double(double value);
// An integer literal past the signed 64-bit range, by its digits.
smart_ptr<ENode> make_enode_wide_integer(std::string const& digits);
smart_ptr<ENode> make_enode_str(char const* utf8);
smart_ptr<ENode> make_enode_str(String const& text);
// The bytes as they are (a key of a key-value statement written as a string).
smart_ptr<ENode> make_enode_str_utf8(char const* bytes);
// The bytes the hexadecimal digits encode.
smart_ptr<ENode> make_enode_hexstr(char const* hexDigits);
// The formula text of a calculated field.
smart_ptr<ENode> make_enode_method_str(String const& text);
// Date and time literals keep their text and read it, in the database's
// date-time format, when prepared: whatever the text, nothing fails here.
smart_ptr<ENode> make_enode_date(char const* text);
smart_ptr<ENode> make_enode_time(char const* text);
smart_ptr<ENode> make_enode_datetime(char const* text);
smart_ptr<ENode> make_enode_timeinterval(std::uint16_t count, ETimeIntervalType unit);

// ---- typed constants from a typed literal's text
// The value is kept as read, beside its type code: no range check here.
smart_ptr<ENode> make_enode_const_bit(char const* text);
smart_ptr<ENode> make_enode_const_bool(char const* text);
smart_ptr<ENode> make_enode_const_byte(char const* text);
smart_ptr<ENode> make_enode_const_short(char const* text);
smart_ptr<ENode> make_enode_const_ushort(char const* text);
smart_ptr<ENode> make_enode_const_medium(char const* text);
smart_ptr<ENode> make_enode_const_umedium(char const* text);
smart_ptr<ENode> make_enode_const_long(char const* text);
smart_ptr<ENode> make_enode_const_ulong(char const* text);
smart_ptr<ENode> make_enode_const_llong(char const* text);
smart_ptr<ENode> make_enode_const_ullong(char const* text);
smart_ptr<ENode> make_enode_const_money(char const* text);
smart_ptr<ENode> make_enode_const_binary_fixed(char const* hexDigits);
smart_ptr<ENode> make_enode_const_binary_var(char const* hexDigits);
smart_ptr<ENode> make_enode_const_blob(char const* hexDigits);
smart_ptr<ENode> make_enode_const_blob_picture(char const* hexDigits);
smart_ptr<ENode> make_enode_const_blob_text(char const* text);

// ---- keyword values
smart_ptr<ENode_Const> make_enode_user();
smart_ptr<ENode_Const> make_enode_current_user();
smart_ptr<ENode_Const> make_enode_session_user();
smart_ptr<ENode_Const> make_enode_system_user();
smart_ptr<ENode_Const> make_enode_value();
// CURRENT_TIMESTAMP: the date-time NOW() answers, read at every evaluation.
smart_ptr<ENode> make_enode_current_timestamp();
smart_ptr<ENode_Const> make_enode_default();
// The value of the n-th bound parameter (from 1) of the statement.
smart_ptr<ENode_Const> make_enode_binding(std::uint32_t number);

// ---- control functions and arrays
smart_ptr<ENode> make_enode_func_nullif(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second);
smart_ptr<ENode> make_enode_func_coalesce(smart_ptr<ExprList> items);
// Empty: the caller sets the operand, the WHEN/THEN pairs and ELSE.
smart_ptr<ENode_Func_SimpleCase> make_enode_func_simplecase();
smart_ptr<ENode_Func_SearchedCase> make_enode_func_searchedcase();
smart_ptr<ENode> make_enode_func_if(smart_ptr<I_ENode> condition, smart_ptr<I_ENode> whenTrue,
                                    smart_ptr<I_ENode> whenFalse);
// ARRAY [...]; a null list gives the empty array.
smart_ptr<ENode> make_enode_array_value(smart_ptr<ExprList> items);

}  // namespace orx::zsql
