/*
 * Builds expression nodes, each wrapped in a smart pointer as soon as it is allocated. Where the
 * caller needs nothing beyond the general node, the result goes through Own and comes back as
 * ENode; keyword constants come back as ENode_Const, and CASE nodes, lists and definitions as
 * their own classes, because callers go on to fill them. Literal text is handed to the node
 * constructors as it stands.
 */
#include "sql/nodes/expression_factories.h"

#include <utility>

#include "expressions/constants/enode_const.h"
#include "expressions/constants/enode_date_time.h"
#include "expressions/constants/enode_markers.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_wide_integer.h"
#include "expressions/constants/enode_text.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/functions/enode_func_case.h"
#include "expressions/functions/enode_func_cast.h"
#include "expressions/functions/enode_func_conditional.h"
#include "expressions/functions/enode_func_date_time.h"
#include "expressions/node_builders.h"
#include "sql/enode_const_bind.h"

namespace orx::zsql {

namespace {

// Converts to the ENode base before wrapping, so the factories below can pass any node class
// derived from it without spelling out the conversion.
template <class T>
smart_ptr<ENode> Own(T* node) {
    return smart_ptr<ENode>(static_cast<ENode*>(node));
}

}  // namespace

smart_ptr<ExprList> make_enode_list() { return smart_ptr<ExprList>(new ExprList(10, kOwnItems)); }

smart_ptr<FieldList> make_enode_fields() { return smart_ptr<FieldList>(new FieldList(10, kOwnItems)); }

smart_ptr<ENode_TypeDef> make_enode_typedef() { return smart_ptr<ENode_TypeDef>(new ENode_TypeDef()); }

smart_ptr<ENode_ParameterDef> make_enode_parameterdef(String const& name, smart_ptr<ENode_TypeDef> type,
                                                      EProcedureParamInOut direction, smart_ptr<ENode> defaultValue) {
    return smart_ptr<ENode_ParameterDef>(
        new ENode_ParameterDef(name, std::move(type), direction, std::move(defaultValue)));
}

// The cast node takes its operand as I_ENode, so a second smart pointer of that type is made from
// value; both refer to the same operand node.
smart_ptr<ENode> make_enode_type_cast(smart_ptr<ENode> value, smart_ptr<ENode_TypeDef> type) {
    return Own(new ENode_Func_Cast(smart_ptr<I_ENode>(value), std::move(type)));
}

smart_ptr<ENode> make_enode_null() { return Own(new ENode_Null()); }
smart_ptr<ENode> make_enode_int(long long value) { return Own(new ENode_Int(value)); }
smart_ptr<ENode> make_enode_bool(bool value) { return Own(new ENode_Bool(value)); }
smart_ptr<ENode> make_enode_double(double value) { return Own(new ENode_Double(value)); }
// Takes digits because the number does not fit a long long: 9223372036854775808 is already one
// past the largest.
smart_ptr<ENode> make_enode_wide_integer(std::string const& digits) { return Own(new ENode_WideInteger(digits)); }
smart_ptr<ENode> make_enode_str(char const* utf8) { return Own(new ENode_Str(utf8)); }
smart_ptr<ENode> make_enode_str(String const& text) { return Own(new ENode_Str(text)); }
smart_ptr<ENode> make_enode_str_utf8(char const* bytes) { return Own(new ENode_Str_UTF8(bytes)); }
smart_ptr<ENode> make_enode_hexstr(char const* hexDigits) { return Own(new ENode_HexStr(hexDigits)); }
smart_ptr<ENode> make_enode_method_str(String const& text) { return Own(new ENode_Method_Str(text)); }
smart_ptr<ENode> make_enode_date(char const* text) { return Own(new ENode_Date(text, nullptr)); }
smart_ptr<ENode> make_enode_time(char const* text) { return Own(new ENode_Time(text, nullptr)); }
smart_ptr<ENode> make_enode_datetime(char const* text) { return Own(new ENode_DateTime(text, nullptr)); }

// The count has 16 bits, so callers must stay within 65535; 65536 would arrive here as 0. The node
// stores its unit as a plain number, hence the cast.
smart_ptr<ENode> make_enode_timeinterval(std::uint16_t count, ETimeIntervalType unit) {
    return Own(new ENode_TimeInterval(count, static_cast<std::uint32_t>(unit)));
}

// In this group the function chosen fixes the constant's type, and the text does not influence it:
// "1" becomes a bit, a byte or a money value depending on the factory called.
smart_ptr<ENode> make_enode_const_bit(char const* text) { return Own(new ENode_Bit(text)); }
// A pointer also converts implicitly to bool, so this call depends on ENode_Bool accepting char
// const* as text. With a bool constructor alone, "false" would become true.
smart_ptr<ENode> make_enode_const_bool(char const* text) { return Own(new ENode_Bool(text)); }
smart_ptr<ENode> make_enode_const_byte(char const* text) { return Own(new ENode_Byte(text)); }
smart_ptr<ENode> make_enode_const_short(char const* text) { return Own(new ENode_Short(text)); }
smart_ptr<ENode> make_enode_const_ushort(char const* text) { return Own(new ENode_UShort(text)); }
smart_ptr<ENode> make_enode_const_medium(char const* text) { return Own(new ENode_Medium(text)); }
smart_ptr<ENode> make_enode_const_umedium(char const* text) { return Own(new ENode_UMedium(text)); }
smart_ptr<ENode> make_enode_const_long(char const* text) { return Own(new ENode_Long(text)); }
smart_ptr<ENode> make_enode_const_ulong(char const* text) { return Own(new ENode_ULong(text)); }
smart_ptr<ENode> make_enode_const_llong(char const* text) { return Own(new ENode_LLong(text)); }
smart_ptr<ENode> make_enode_const_ullong(char const* text) { return Own(new ENode_ULLong(text)); }
smart_ptr<ENode> make_enode_const_money(char const* text) { return Own(new ENode_Money(text)); }
smart_ptr<ENode> make_enode_const_binary_fixed(char const* hexDigits) { return Own(new ENode_FixedBinary(hexDigits)); }
smart_ptr<ENode> make_enode_const_binary_var(char const* hexDigits) { return Own(new ENode_VarBinary(hexDigits)); }
smart_ptr<ENode> make_enode_const_blob(char const* hexDigits) { return Own(new ENode_Blob(hexDigits)); }
smart_ptr<ENode> make_enode_const_blob_picture(char const* hexDigits) { return Own(new ENode_BlobPicture(hexDigits)); }
// Takes plain text, unlike the binary and blob factories just above, which take hexadecimal
// digits.
smart_ptr<ENode> make_enode_const_blob_text(char const* text) { return Own(new ENode_BlobText(text)); }

smart_ptr<ENode_Const> make_enode_user() { return smart_ptr<ENode_Const>(new ENode_User()); }
smart_ptr<ENode_Const> make_enode_current_user() { return smart_ptr<ENode_Const>(new ENode_Current_User()); }
smart_ptr<ENode_Const> make_enode_session_user() { return smart_ptr<ENode_Const>(new ENode_Session_User()); }
smart_ptr<ENode_Const> make_enode_system_user() { return smart_ptr<ENode_Const>(new ENode_System_User()); }
smart_ptr<ENode_Const> make_enode_value() { return smart_ptr<ENode_Const>(new ENode_Value()); }
// This is a function node, not a constant, which is why the answer is ENode where the neighbouring
// keywords give ENode_Const.
smart_ptr<ENode> make_enode_current_timestamp() { return smart_ptr<ENode>(new ENode_Func_Now()); }
smart_ptr<ENode_Const> make_enode_default() { return smart_ptr<ENode_Const>(new ENode_Default()); }

// The parameter number is passed on as it is, counted from 1; no shift to a zero-based index
// happens here.
smart_ptr<ENode_Const> make_enode_binding(std::uint32_t number) {
    return smart_ptr<ENode_Const>(new ENode_Const_Bind(number));
}

// Operand order matters: NULLIF(a, b) gives a unless the two are equal, so swapping them changes
// the result.
smart_ptr<ENode> make_enode_func_nullif(smart_ptr<I_ENode> first, smart_ptr<I_ENode> second) {
    return Own(new ENode_Func_NullIf(std::move(first), std::move(second)));
}

smart_ptr<ENode> make_enode_func_coalesce(smart_ptr<ExprList> items) {
    return Own(new ENode_Func_Coalesce(std::move(items)));
}

// Answered as its own class, not as ENode, so that the caller can reach the members that set the
// operand and branches.
smart_ptr<ENode_Func_SimpleCase> make_enode_func_simplecase() {
    return smart_ptr<ENode_Func_SimpleCase>(new ENode_Func_SimpleCase());
}

smart_ptr<ENode_Func_SearchedCase> make_enode_func_searchedcase() {
    return smart_ptr<ENode_Func_SearchedCase>(new ENode_Func_SearchedCase());
}

smart_ptr<ENode> make_enode_func_if(smart_ptr<I_ENode> condition, smart_ptr<I_ENode> whenTrue,
                                    smart_ptr<I_ENode> whenFalse) {
    return Own(new ENode_Func_If(std::move(condition), std::move(whenTrue), std::move(whenFalse)));
}

smart_ptr<ENode> make_enode_array_value(smart_ptr<ExprList> items) {
    // ARRAY[] may come without a list; an empty one is put in its place so that make_enode_array
    // is never given null.
    if (!items) items = make_enode_list();
    smart_ptr<I_ENode> made = make_enode_array(std::move(items));
    // make_enode_array answers the interface, so the cast gets back to the ENode class; it would
    // give null for a node not derived from ENode. The local pointer made keeps the node alive
    // until the new smart pointer holds it too.
    return smart_ptr<ENode>(dynamic_cast<ENode*>(made.get()));
}

}  // namespace orx::zsql
