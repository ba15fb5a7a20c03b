// Where the SQL parser can report a recognition error as text: a stream
// that takes UTF-16 text and single characters. Nothing attaches one by
// default.
#pragma once

#include <string>

#include "zshared/strings/string.h"

namespace orx::zsql {

class ParserErrorStream {
public:
    virtual ~ParserErrorStream() = default;
    virtual void Write(String const& text) = 0;
    virtual void Put(char16_t c) = 0;
};

// Writes the UTF-8 rendering of an error as UTF-16, then a line feed.
void WriteParserError(ParserErrorStream& stream, std::string const& utf8);

}  // namespace orx::zsql
