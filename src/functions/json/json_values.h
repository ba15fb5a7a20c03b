// Between expression values and JSON documents: the JSON value of a node's
// value for a record (numbers as numbers, texts as strings, arrays as
// arrays, NULL as null), and the array node of a JSON array.
#pragma once

#include "expressions/enode_array.h"
#include "zshared/strings/json.h"

namespace orx {

// The family of the JSON functions (listed with an empty category).
inline constexpr std::uint32_t kFamilyJson = 14;

// The node's value for the record as JSON: INT as an integer, DOUBLE and
// MONEY as a number, ARRAY as an array of its items' values, NULL as null,
// every other type as the string of its text.
Json JsonOfValue(I_ENode& node, RecID id);
// The array of an array node's items' values for the record.
Json JsonOfArray(ENode_Array& array, RecID id);

// An array node of constants from a JSON array: numbers as INT (whole
// numbers within 64 bits) or DOUBLE, strings as texts, true and false as 1
// and 0, null as NULL, arrays as nested arrays, objects as their compact
// text. Null for a document that is not an array.
smart_ptr<ENode_Array> ArrayOfJson(Json const& document);

// The JSON document of a node's text for the record; invalid for NULL.
Json ReadJson(I_ENode& node, RecID id, bool& isNull);

}  // namespace orx
