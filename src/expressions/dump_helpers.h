// The free functions with which every node writes its dump lines. A line is
// the stream's current indentation, the text, then a line feed.
#pragma once

#include "expressions/i_node.h"
#include "values/array_forms.h"
#include "values/print_array.h"
#include "zshared/streams/i_stream.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

// "label = value".
void print(I_OStream& stream, int value, char const* label);
void print(I_OStream& stream, int value, String const& label);
// The same line, only when value is not 0.
void printIf(I_OStream& stream, int value, String const& label);
// A line holding only the number.
void print(I_OStream& stream, int value);
// Nothing for an empty text (not even the indentation), else a line.
void print(I_OStream& stream, char const* text);
void print(I_OStream& stream, String const& text);
// A line with the text; a null pointer gives a line with only the indentation.
void print(I_OStream& stream, char16_t const* text);
// The node's own dump; nothing for an empty pointer.
void print(I_OStream& stream, smart_ptr<I_Node> node);
// One line per string, in order (an empty slot writes an empty line).
void print_array(I_OStream& stream, smart_ptr<ArrayOfPtrs<String*>> strings);

}  // namespace orx
