// What the tree builder's rule actions share: operator nodes made through
// the node builders, and the text of a recognition error for the sink.
#pragma once

#include <cstdint>
#include <string>

#include "sql/grammar/tree_builders/tree_parser_types.h"
#include "sql/nodes/enode_agr.h"
#include "sql/query/node_order_by_elem.h"

namespace orx::zsql {

// make_enode of the request over the operands given (b and c may be null
// where the request takes fewer). An operand that came back null (an XML
// call or an array slice used as an operand) has no value to work on: the
// expression is refused with xFeatureError 0xA000 naming the operator,
// before any node could meet the missing operand.
// SUBSTRING's length and TRIM's characters may be null: none written.
ENodeRef MakeOperator(std::uint32_t request, ENodeRef a, ENodeRef b = nullptr, ENodeRef c = nullptr);

// The scalar function of the name over two arguments, through make_func.
ENodeRef ScalarCall(char const* name, ENodeRef a, ENodeRef b, I_DatabaseEx* db);

// The aggregate of the kind over its argument(s), all values or DISTINCT
// (FIRST and LAST through their own factory).
ENodeRef MakeAggregate(std::uint32_t kind, ENodeRef a, ENodeRef b = nullptr, bool allValues = true);
// The same for the aggregates without a kind ("STDDEV_POP"; any other name:
// xFeatureError 0xA000 naming it).
ENodeRef MakeAggregate(char const* name, ENodeRef a, bool allValues = true);
// GROUP_CONCAT with its separator (the literal's text) and ORDER BY (may be null).
ENodeRef MakeGroupConcat(ENodeRef a, bool allValues, std::string const& separator,
                         smart_ptr<OrderByList> orderBy = nullptr);
// FIRST (kind 12) or LAST with ORDER BY (may be null).
ENodeRef MakeFirstLast(std::uint32_t kind, ENodeRef a, smart_ptr<OrderByList> orderBy);

// What the XML calls do with each value: an attribute (under parent),
// an element's content, a forest element (an element of its name when
// named); each value not null becomes a column of the select list, under
// the forest element's name.
void AddXmlAttribute(SelectListRef list, XNodeRef parent, std::string const& name, ENodeRef value);
void AddXmlContent(SelectListRef list, XNodeRef parent, ENodeRef value);
void AddForestElement(SelectListRef list, XNodeRef parent, std::string const& name, ENodeRef value);
// No XML value is built from a query: an XML constructor (its name given)
// is refused with xFeatureError 0xA000.
[[noreturn]] void RefuseXmlConstructor(char const* name);

// A cast over an operand that came back null is refused as an operator is.
ENodeRef CastOf(ENodeRef value, TypeDefRef type);

// The constant of a decimal number's digits: an integer while a signed
// 64-bit one holds it, a real beyond.
ENodeRef UnsignedInteger(std::string const& digits);
// The same digits negated: an integer down to -2^63, a real beyond that
// keeps its digits (as UnsignedInteger's past the signed range).
ENodeRef NegatedInteger(std::string const& digits);
// The minus of a real's digits as the minus operator answers it (a zero
// gives +0).
ENodeRef NegatedReal(std::string const& digits);
// The 64 bits of a hexadecimal number (an optional 0x prefix), as an
// integer: 0x8000000000000000 and above are negative.
long long HexInteger(std::string const& digits);
// The number a parameter's text begins with (its leading decimal digits).
std::uint32_t LeadingNumber(std::string const& text);

// t.f, or t.f followed by a chain when named (the chain and its asterisk
// count passed on); inside a trigger, t.f where t is the NEW or OLD alias
// (compared lower-cased) is that row's field, NEW first.
ENodeRef QualifiedField(std::string const& table, std::string const& field, smart_ptr<ArrayOfPtrs<String*>> chain,
                        int stars, bool named, bool inTrigger, std::string const& newAlias,
                        std::string const& oldAlias);

// Appends text (8-bit, as the runtime renders errors) and one line feed.
void AppendErrorText(std::u16string& sink, std::string const& text);

}  // namespace orx::zsql
