// SQLite's regexp(pattern, text) by ICU's own engine, so that a peer's
// X REGEXP Y answers what ICU's regular expressions answer: a search
// anywhere in X; NULL for a NULL operand and for a pattern ICU refuses.
#pragma once

#include <sqlite3.h>
#include <unicode/uregex.h>

namespace orx::test {

inline void RegexpOfIcu(sqlite3_context* context, int, sqlite3_value** args) {
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    auto const* pattern = static_cast<UChar const*>(sqlite3_value_text16(args[0]));
    int patternLength = sqlite3_value_bytes16(args[0]) / 2;
    auto const* text = static_cast<UChar const*>(sqlite3_value_text16(args[1]));
    int textLength = sqlite3_value_bytes16(args[1]) / 2;
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* re = uregex_open(pattern, patternLength, 0, nullptr, &status);
    if (U_FAILURE(status)) {
        sqlite3_result_null(context);
        return;
    }
    uregex_setText(re, text, textLength, &status);
    int found = uregex_find(re, 0, &status) ? 1 : 0;
    uregex_close(re);
    sqlite3_result_int(context, found);
}

}  // namespace orx::test
