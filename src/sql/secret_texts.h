// Statement texts kept or shown where others may read them (the last
// error's query, a procedure's text, the warnings of a dump's load) keep no
// password: the literal of each password clause (IDENTIFIED BY [PASSWORD]
// 'x' of CREATE USER, __password 'x' of MAIL) becomes '***'.
#pragma once

#include "zshared/strings/string.h"

namespace orx::zsql {

String WithoutPasswords(String const& text);

}  // namespace orx::zsql
