/*
 * Sends an error as two calls, the converted text first, then the line feed.
 */
#include "sql/grammar/parser/parser_error_stream.h"

namespace orx::zsql {

void WriteParserError(ParserErrorStream& stream, std::string const& utf8) {
    stream.Write(String(utf8.c_str(), static_cast<int>(utf8.size()), "UTF-8"));
    stream.Put(u'\n');
}

}  // namespace orx::zsql
