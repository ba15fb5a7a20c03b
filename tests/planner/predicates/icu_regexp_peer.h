// SQLite's regexp(pattern, text) by ICU's own engine, so that a peer's
// X REGEXP Y answers what ICU's regular expressions answer: a search
// anywhere in X; NULL for a NULL operand, false for a pattern ICU refuses.
// notregexp(pattern, text) is the kernel's X NOT REGEX Y: the negation of
// the search, NULL for a NULL operand, and false too for a refused pattern
// (which SQLite's NOT X REGEXP Y would make true).
#pragma once

#include <sqlite3.h>
#include <unicode/uregex.h>

namespace orx::test {

// 1 found, 0 not found, -1 a NULL operand, -2 a pattern ICU refuses.
inline int SearchOfIcu(sqlite3_value** args) {
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) return -1;
    auto const* pattern = static_cast<UChar const*>(sqlite3_value_text16(args[0]));
    int patternLength = sqlite3_value_bytes16(args[0]) / 2;
    auto const* text = static_cast<UChar const*>(sqlite3_value_text16(args[1]));
    int textLength = sqlite3_value_bytes16(args[1]) / 2;
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* re = uregex_open(pattern, patternLength, 0, nullptr, &status);
    if (U_FAILURE(status)) return -2;
    uregex_setText(re, text, textLength, &status);
    int found = uregex_find(re, 0, &status) ? 1 : 0;
    uregex_close(re);
    return found;
}

// regexp, or notregexp when the function's user data is set.
inline void RegexpOfIcu(sqlite3_context* context, int, sqlite3_value** args) {
    int found = SearchOfIcu(args);
    bool negated = sqlite3_user_data(context) != nullptr;
    if (found == -1)
        sqlite3_result_null(context);
    else
        sqlite3_result_int(context, found == (negated ? 0 : 1) ? 1 : 0);
}

// Both functions on the connection.
inline void AddRegexpOfIcu(sqlite3* db) {
    static int negated = 1;
    sqlite3_create_function(db, "regexp", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &RegexpOfIcu, nullptr,
                            nullptr);
    sqlite3_create_function(db, "notregexp", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &negated, &RegexpOfIcu, nullptr,
                            nullptr);
}

}  // namespace orx::test
