/*
 * Turns what the tree rules have read into calls of the node factories, settling first what
 * depends on the source text: missing operands, the DISTINCT flag, the range of numeric constants
 * and the meaning of a qualified name. A form that gets no node is thrown as a feature error. The
 * XML helpers write to two places, the select list and the parent XML node, and either may be
 * null. Integer constants pass through DecimalDigits, so their magnitude is known before a signed
 * type is used. No state is kept between calls.
 */
#include "sql/grammar/tree_builders/tree_rule_support.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "expressions/node_builders.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/functions/enode_func.h"
#include "expressions/functions/func_factory.h"
#include "kernel/errors/exceptions.h"
#include "sql/aggregates/aggregate_factories.h"
#include "sql/nodes/expression_factories.h"
#include "sql/nodes/xml_node_factory.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

ENodeRef MakeOperator(std::uint32_t request, ENodeRef a, ENodeRef b, ENodeRef c) {
    std::uint32_t const count = OperandCount(request);
    bool const lastOptional = request == kENode_SubStr || request == kENode_Trim || request == kENode_LTrim ||
                              request == kENode_RTrim;
    // With a last operand that may be left out, one fewer is demanded: of three operands, the
    // first two are checked and the third may be null.
    std::uint32_t const required = lastOptional ? count - 1 : count;
    ENodeRef const operands[3] = {a, b, c};
    for (std::uint32_t i = 0; i < required && i < 3; ++i)
        if (!operands[i])
            throw xFeatureError(0x0A000, String::fromUtf8(std::string("operand missing: ") +
                                                           OperatorClassName(request)));
    smart_ptr<I_ENode> made;
    switch (count) {
        case 1: made = make_enode(request, smart_ptr<I_ENode>(a)); break;
        case 2: made = make_enode(request, smart_ptr<I_ENode>(a), smart_ptr<I_ENode>(b)); break;
        case 3:
            made = make_enode(request, smart_ptr<I_ENode>(a), smart_ptr<I_ENode>(b), smart_ptr<I_ENode>(c));
            break;
        default: break;
    }
    // Reached with null both when the builder answers no node and when the count is outside 1 to
    // 3, where the switch calls no builder. The request's number stands in the message.
    if (!made) throw xFeatureError(0x0A000, String::fromUtf8(std::string("operator ") + std::to_string(request)));
    return AsENode(made);
}

ENodeRef ScalarCall(char const* name, ENodeRef a, ENodeRef b, I_DatabaseEx* db) {
    smart_ptr<ExprList> args = make_enode_list();
    args->AddItem(smart_ptr<I_ENode>(a));
    args->AddItem(smart_ptr<I_ENode>(b));
    return AsENode(smart_ptr<I_ENode>(make_func(name, args, db).get()));
}

ENodeRef MakeAggregate(std::uint32_t kind, ENodeRef a, ENodeRef b, bool allValues) {
    smart_ptr<I_ENode> const first(a), second(b);
    if (kind == kAgrFirst || kind == kAgrLast) return MakeFirstLast(kind, a, nullptr);
    // The factories take the opposite flag, true for DISTINCT, hence the negation of allValues. A
    // second argument selects the overload with two operands.
    if (second) return AsENode(make_enodeAgr(kind, first, second, !allValues, String()));
    return AsENode(make_enodeAgr(kind, first, !allValues, String()));
}

ENodeRef MakeAggregate(char const* name, ENodeRef a, bool allValues) {
    if (std::string(name) == "STDDEV_POP") return AsENode(make_enodeAgr_StdDevPop(smart_ptr<I_ENode>(a), !allValues, String()));
    // GROUP_CONCAT is taken by name as well, with a comma as separator and no ORDER BY.
    if (std::string(name) == "GROUP_CONCAT") return MakeGroupConcat(a, allValues, ",");
    throw xFeatureError(0x0A000, String::fromUtf8(std::string("aggregate ") + name));
}

ENodeRef MakeGroupConcat(ENodeRef a, bool allValues, std::string const& separator, smart_ptr<OrderByList> orderBy) {
    return AsENode(make_enodeAgr_GroupConcat(smart_ptr<I_ENode>(a), !allValues, String::fromUtf8(separator),
                                             orderBy, String()));
}

ENodeRef MakeFirstLast(std::uint32_t kind, ENodeRef a, smart_ptr<OrderByList> orderBy) {
    return AsENode(make_enodeAgr_FirstLast(kind, smart_ptr<I_ENode>(a), orderBy, String()));
}

namespace {

void AddColumn(SelectListRef const& list, ENodeRef const& value, String const& alias) {
    // Without a select list, or without a value, there is no column to add, so callers need not
    // test for either.
    if (list && value) list->AddItem(smart_ptr<SelectList_Elem>(make_selectlist_elem_expr(value, alias).get()));
}

}  // namespace

void AddXmlAttribute(SelectListRef list, XNodeRef parent, std::string const& name, ENodeRef value) {
    XNodeRef attribute = create_xml_attribute(parent, String::fromUtf8(name), value);
    // The attribute is attached only when both nodes exist, but its value becomes a column either
    // way, unlike a forest element's, which needs a parent.
    if (parent && attribute) parent->AddChild(attribute);
    AddColumn(list, value, String());
}

void AddXmlContent(SelectListRef list, XNodeRef parent, ENodeRef value) {
    (void)parent;  // the content goes under the element when elements exist
    AddColumn(list, value, String());
}

// A forest's elements belong to the XML structure alone: with no element
// to go under (none is made yet), they add nothing to the select list.
void AddForestElement(SelectListRef list, XNodeRef parent, std::string const& name, ENodeRef value) {
    if (!value || !parent) return;
    String const alias = String::fromUtf8(name);
    XNodeRef element = create_xml_element(parent, alias, value);
    if (element) parent->AddChild(element);
    AddColumn(list, value, alias);
}

void RefuseXmlConstructor(char const* name) {
    throw xFeatureError(0x0A000, String::fromUtf8(std::string(name) + " (a query builds no XML value)"));
}

ENodeRef CastOf(ENodeRef value, TypeDefRef type) {
    // Checked before the factory is called, so the error names the cast.
    if (!value) throw xFeatureError(0x0A000, String("operand missing: ENode_Func_Cast"));
    return make_enode_type_cast(value, type);
}

namespace {

// The digits' value, or nothing when it passes 2^64 - 1.
std::optional<unsigned long long> DecimalDigits(std::string const& digits) {
    unsigned long long v = 0;
    auto const [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    // 18446744073709551615 still has a value; one more sets ec and gives nothing, which callers
    // treat as too large for an integer.
    if (ec != std::errc()) return std::nullopt;
    (void)end;
    return v;
}

}  // namespace

ENodeRef UnsignedInteger(std::string const& digits) {
    std::optional<unsigned long long> const v = DecimalDigits(digits);
    // The comparison is made unsigned, before the cast: 9223372036854775807 becomes an integer
    // constant, and 9223372036854775808 goes on to the wide form with its digits.
    if (v && *v <= static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
        return make_enode_int(static_cast<long long>(*v));
    // Past the signed range a real, as SQLite reads it (an unsigned constant
    // would wrap where it meets signed operands), that an integer column
    // takes as the integer written.
    return make_enode_wide_integer(digits);
}

// Takes the digits without their minus, because -9223372036854775808 is an integer although its
// magnitude alone is past the range UnsignedInteger keeps as one.
ENodeRef NegatedInteger(std::string const& digits) {
    constexpr unsigned long long kMinMagnitude = 1ULL << 63;
    std::optional<unsigned long long> const v = DecimalDigits(digits);
    // Past -2^63 a real in a query, which a column of an integer type or a
    // CAST refuses by the integer written: -9223372036854775809 is no
    // -2^63, though it reads as that real.
    if (!v || *v > kMinMagnitude) return make_enode_wide_integer("-" + digits);
    // -2^63 is the one negative integer whose magnitude no long long holds.
    if (*v == kMinMagnitude) return make_enode_int(std::numeric_limits<long long>::min());
    // The magnitude is at most 2^63 - 1 here, as larger ones have returned, so neither the cast
    // nor the negation can overflow.
    return make_enode_int(-static_cast<long long>(*v));
}

ENodeRef NegatedReal(std::string const& digits) {
    double const x = std::atof(digits.c_str());
    // Plain negation of 0.0 would give -0.0, which keeps a sign bit although it compares equal to
    // zero.
    return make_enode_double(x == 0.0 ? 0.0 : -x);
}

long long HexInteger(std::string const& digits) {
    unsigned long long v = 0;
    // The %llx conversion accepts the 0x prefix itself; text without a hexadecimal digit gives 0
    // instead of an error. 0xFF gives 255, and 0xFFFFFFFFFFFFFFFF gives -1 after the cast.
    if (std::sscanf(digits.c_str(), "%llx", &v) != 1) v = 0;
    return static_cast<long long>(v);
}

std::uint32_t LeadingNumber(std::string const& text) {
    std::uint64_t n = 0;
    for (char c : text) {
        // Stops at the first other character: "12,3" gives 12, and text that begins with no digit
        // gives 0.
        if (c < '0' || c > '9') break;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        // Testing after each digit holds the result at 4294967295 and keeps n far below the 64-bit
        // limit, however long the text is.
        if (n > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(n);
}

namespace {

// Same length, and each byte of the alias equal to the name's byte lower-cased.
bool AliasMatches(std::string const& alias, std::string const& name) {
    // An empty alias matches nothing, so an alias that was not given catches no reference. Only
    // the name is lower-cased, so the alias must arrive in lower case: n matches N, but an alias N
    // matches neither.
    if (alias.empty() || alias.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (alias[i] != static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])))) return false;
    return true;
}

}  // namespace

ENodeRef QualifiedField(std::string const& table, std::string const& field, smart_ptr<ArrayOfPtrs<String*>> chain,
                        int stars, bool named, bool inTrigger, std::string const& newAlias,
                        std::string const& oldAlias) {
    String const t = String::fromUtf8(table);
    String const f = String::fromUtf8(field);
    // t.f->g, t.f->* and t.f->**: a chain from a qualified field.
    if (named || stars != 0) return make_field_pointed(t, f, chain, stars);
    // Chains have returned above, so the aliases are tried for a plain t.f only; the flag is true
    // for the NEW row and false for OLD. A table that matches neither alias falls through to an
    // ordinary field.
    if (inTrigger) {
        if (AliasMatches(newAlias, table)) return make_field_trigger(f, true);
        if (AliasMatches(oldAlias, table)) return make_field_trigger(f, false);
    }
    return make_field(t, f);
}

// Reads the text as UTF-8 and adds it behind what the sink already holds, so several errors gather
// there, one to a line.
void AppendErrorText(std::u16string& sink, std::string const& text) {
    String converted = String::fromUtf8(text);
    sink.append(converted.c_str(), static_cast<std::size_t>(converted.length()));
    sink.push_back(u'\n');
}

}  // namespace orx::zsql
