// Dump lines.
#include "expressions/dump_helpers.h"

namespace orx {
namespace {

// The overloads narrow their argument to one text and pass it to Line, which writes indentation,
// text and line feed; the char16_t form does this itself, and the node form leaves the output to
// the node.
void EndLine(I_OStream& stream) { stream.put(u"\n", 1); }

void Line(I_OStream& stream, String const& text) {
    stream.WriteIndent();
    stream.put(text.c_str(), text.length());
    EndLine(stream);
}

}  // namespace

// The explicit String selects the overload below; passing label on unchanged would call this
// function again.
void print(I_OStream& stream, int value, char const* label) { print(stream, value, String(label)); }

void print(I_OStream& stream, int value, String const& label) {
    String line = label;
    line << " = " << value;
    Line(stream, line);
}

void printIf(I_OStream& stream, int value, String const& label) {
    if (value != 0) print(stream, value, label);
}

void print(I_OStream& stream, int value) {
    String line;
    line << value;
    Line(stream, line);
}

void print(I_OStream& stream, char const* text) { print(stream, String(text)); }

void print(I_OStream& stream, String const& text) {
    if (!text.isEmpty()) Line(stream, text);
}

void print(I_OStream& stream, char16_t const* text) {
    stream.WriteIndent();
    if (text != nullptr) stream.put(text, -1);
    EndLine(stream);
}

void print(I_OStream& stream, smart_ptr<I_Node> node) {
    if (node) node->Dump(stream);
}

void print_array(I_OStream& stream, smart_ptr<ArrayOfPtrs<String*>> strings) {
    if (!strings) return;
    for (std::uint32_t i = 1; i <= strings->get_Count(); ++i) {
        String const* s = strings->get_ItemAt(i);
        // Line is called directly because print would drop an empty text, and the slot would lose
        // its line.
        Line(stream, s ? *s : String());
    }
}

}  // namespace orx
