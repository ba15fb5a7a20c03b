// The texts an SQL dump writes and its statements read back: quoted texts
// escaped for the SQL lexer, the SQL names of the value types and the words
// of the database settings.
#pragma once

#include <cstdint>
#include <string>

#include "zshared/strings/sql_type_names.h"
#include "kernel/locale/setting_words.h"
#include "zshared/values/dt_format.h"
#include "zshared/strings/string.h"

namespace orx {

// The text with every backslash and every single quote escaped, so that the
// SQL lexer reads it back unchanged between single quotes.
std::u16string EscapeStringU(char16_t const* text, std::size_t length);
inline std::u16string EscapeStringU(String const& text) {
    return EscapeStringU(text.c_str(), static_cast<std::size_t>(text.length()));
}

// "true" / "false".
char const* Bool2String(bool value);
// A database mode (1 to 8) as its decimal text.
std::string DatabaseMode2String(std::uint16_t mode);

}  // namespace orx
