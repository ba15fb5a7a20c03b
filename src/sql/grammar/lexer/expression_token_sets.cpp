/*
 * Classifies a token type for the choice between reading a value, a condition or a row. The sets
 * are built in layers: the primary starts lie within the expression starts, those within the
 * operand continuations, and those within the second tokens of a condition. The row set takes the
 * operand continuations, removes the tight operators and adds four words. A token added to a lower
 * layer therefore shows up in the layers above it, and can change decisions far from the place of
 * the edit. Each set is built on first use, after the sets it depends on, and stays constant.
 */
#include "sql/grammar/lexer/expression_token_sets.h"

#include "sql/grammar/lexer/token_sets.h"
#include "sql/grammar/lexer/token_type_set.h"
#include "sql/grammar/token_types.h"

namespace orx::zsql {
namespace {

// set is taken by value, so extending a shared set such as PrimaryStart() changes a copy and
// leaves the original as it was.
TypeSet Make(std::initializer_list<int> types, TypeSet set = {}) { return MakeTypeSet(types, set); }
bool In(TypeSet const& set, int type) { return InTypeSet(set, type); }

// What begins a primary of its own: names, literals and the keywords of the
// primaries (typed literals, parameters, CASE, CAST, aggregates ...).
TypeSet const& PrimaryStart() {
    // A static inside a function is built on the first call, so sets that depend on this one find
    // it ready whatever the order in which source files are initialized.
    static TypeSet const set = Make({
        tok::IDENTIFIER, tok::DELIMITED, tok::STRING_LITERAL, tok::STRING_LITERAL_HEX, tok::UINT, tok::NUM_FLOAT,
        tok::NUM_HEX,
        // typed literals
        tok::LITERAL_date, tok::LITERAL_time, tok::LITERAL_datetime, tok::LITERAL_timestamp, tok::LITERAL_bit,
        tok::LITERAL_tinyint, tok::LITERAL_smallint, tok::LITERAL_mediumint, tok::LITERAL_integer, tok::LITERAL_int,
        tok::LITERAL_bigint, tok::LITERAL_boolean, tok::LITERAL_byte, tok::LITERAL_uchar, tok::LITERAL_short,
        tok::LITERAL_ushort, tok::LITERAL_medium, tok::LITERAL_umedium, tok::LITERAL_long, tok::LITERAL_ulong,
        tok::LITERAL_llong, tok::LITERAL_ullong, tok::LITERAL_float, tok::LITERAL_double, tok::LITERAL_money,
        tok::LITERAL_fixedbinary, tok::LITERAL_varbinary, tok::LITERAL_blob, tok::LITERAL_picture,
        tok::LITERAL_tinytext, tok::LITERAL_text, tok::LITERAL_mediumtext, tok::LITERAL_longtext,
        // parentheses, arrays, parameters, special values, conditional forms
        tok::LEFT_PAREN, tok::LITERAL_array, tok::COLON, tok::QUESTION_MARK, tok::LITERAL_user,
        tok::LITERAL_current_user, tok::LITERAL_session_user, tok::LITERAL_system_user, tok::LITERAL_value,
        tok::LITERAL_new, tok::LITERAL_old, tok::LITERAL_nullif, tok::LITERAL_coalesce, tok::LITERAL_case,
        tok::LITERAL_if, tok::LITERAL_cast, tok::LITERAL_true, tok::LITERAL_false, tok::LITERAL_unknown,
        tok::LITERAL_current_timestamp,
        // aggregates
        tok::LITERAL_grouping, tok::LITERAL_last, tok::LITERAL_count, tok::LITERAL_group_concat, tok::LITERAL_first,
        tok::LITERAL_avg, tok::LITERAL_max, tok::LITERAL_min, tok::LITERAL_sum, tok::LITERAL_std,
        tok::LITERAL_stddev, tok::LITERAL_stddev_pop, tok::LITERAL_corr, tok::LITERAL_covar, tok::LITERAL_xmlagg});
    return set;
}

// Signs and keyword-named functions are added here and kept out of PrimaryStart: "-" begins the
// expression "-5" but not a primary.
TypeSet const& ExpressionStart() {
    static TypeSet const set = Make(
        {tok::PLUS, tok::MINUS,
         // the keyword-named functions
         tok::LITERAL_left, tok::LITERAL_log, tok::LITERAL_right, tok::LITERAL_not, tok::LITERAL_replace,
         tok::LITERAL_insert, tok::LITERAL_repeat, tok::LITERAL_truncate, tok::LITERAL_position,
         tok::LITERAL_char_length, tok::LITERAL_chararacter_length, tok::LITERAL_octet_length,
         tok::LITERAL_bit_length, tok::LITERAL_bit_and, tok::LITERAL_bit_or, tok::LITERAL_bit_xor,
         tok::LITERAL_substring, tok::LITERAL_upper, tok::LITERAL_lower, tok::LITERAL_trim,
         // XML
         tok::LITERAL_xmlelement, tok::LITERAL_xmlforest},
        PrimaryStart());
    return set;
}

// The operators that only continue an operand.
TypeSet const& TightOperators() {
    // PLUS and MINUS are left out on purpose: they also begin expressions, and RowSecond, which
    // subtracts this set, has to keep them.
    static TypeSet const set = Make({tok::ASTERISK, tok::SOLIDUS, tok::PERCENT, tok::DOUBLE_COLON, tok::SHIFT_LEFT,
                                     tok::SHIFT_RIGHT, tok::CONCAT_OP});
    return set;
}

// The token tested is the second one, so it may belong to a new operand as well as continue the
// first. In "- 5" the 5 is allowed by ExpressionStart, in "a * 2" the asterisk by TightOperators,
// in "a.b" the dot by the list here, and in "a;" the semicolon as an end. In "a = 1" the "=" is
// refused, which leaves the text to the condition reading.
TypeSet const& OperandContinuation() {
    static TypeSet const set =
        Make({tok::DOT, tok::LEFT_BRACKET, tok::ARROW,
              // what may end an operand
              tok::EOF_, tok::SEMICOLON, tok::RIGHT_PAREN, tok::COMMA, tok::LITERAL_x, tok::LITERAL_with,
              tok::LITERAL_when, tok::LITERAL_as, tok::LITERAL_from, tok::LITERAL_for, tok::LITERAL_values,
              tok::LITERAL_on, tok::LITERAL_select, tok::LITERAL_into, tok::LITERAL_order, tok::LITERAL_union,
              tok::LITERAL_except, tok::LITERAL_intersect, tok::LITERAL_table, tok::LITERAL_link,
              tok::LITERAL_descendants, tok::LITERAL_ascendants, tok::LITERAL_ancestors, tok::LITERAL_brothers,
              tok::LITERAL_limit},
             ExpressionStart() | StatementWords() | TightOperators());
    return set;
}

// This contains all of OperandContinuation, so a yes does not prove a condition: "a + 1" passes
// both tests, while "a = 1" passes only this one. EXISTS, UNIQUE, NULL and ROW are listed because
// they can follow a first token such as NOT or "(".
TypeSet const& BooleanSecond() {
    static TypeSet const set = Make(
        {tok::EQUALS_OP, tok::NOT_EQUALS_OP, tok::NOT_EQUALS_OP_2, tok::LESS_THAN_OP, tok::GREATER_THAN_OP,
         tok::LESS_OR_EQUALS_OP, tok::GREATER_OR_EQUALS_OP, tok::LEFT_OUTER_JOIN_OP, tok::RIGHT_OUTER_JOIN_OP,
         tok::FULL_OUTER_JOIN_OP, tok::LITERAL_and, tok::LITERAL_or, tok::LITERAL_is, tok::LITERAL_in,
         tok::LITERAL_between, tok::LITERAL_like, tok::LITERAL_ilike, tok::LITERAL_regex, tok::LITERAL_regexp,
         tok::LITERAL_match, tok::LITERAL_overlaps, tok::LITERAL_like_regex, tok::LITERAL_member,
         tok::LITERAL_similar, tok::LITERAL_submultiset, tok::LITERAL_exists, tok::LITERAL_unique, tok::LITERAL_null,
         tok::LITERAL_row},
        OperandContinuation());
    return set;
}

// The complement mask drops the seven tight operators and the list then adds four words, so 168
// second tokens become 168 - 7 + 4 = 165. "a * 2" is refused by its second token, while "a + 1"
// still passes because PLUS remains as an expression start.
TypeSet const& RowSecond() {
    static TypeSet const set = Make({tok::LITERAL_exists, tok::LITERAL_null, tok::LITERAL_row, tok::LITERAL_unique},
                                    OperandContinuation() & ~TightOperators());
    return set;
}

// Built on ExpressionStart and not on OperandContinuation, because an element must begin here: ")"
// is not in the set, so an empty "()" is refused. The query words repeat the list behind
// IsQueryStart, which is private to its own file, so a new query word has to be added in both
// places.
TypeSet const& RowConstructorSecond() {
    static TypeSet const set =
        Make({tok::LITERAL_row, tok::LITERAL_null, tok::LITERAL_exists, tok::LITERAL_unique, tok::LITERAL_select,
              tok::LITERAL_values, tok::LITERAL_table, tok::LITERAL_link, tok::LITERAL_descendants,
              tok::LITERAL_ascendants, tok::LITERAL_ancestors, tok::LITERAL_brothers, tok::LITERAL_get,
              tok::LITERAL_call, tok::LITERAL_show},
             ExpressionStart());
    return set;
}

// Narrower than the functions ExpressionStart knows: words such as SUBSTRING, POSITION and TRIM
// begin an expression but are not accepted here as the name of a call.
TypeSet const& FunctionNames() {
    static TypeSet const set =
        Make({tok::IDENTIFIER, tok::DELIMITED, tok::LITERAL_left, tok::LITERAL_log, tok::LITERAL_right,
              tok::LITERAL_not, tok::LITERAL_replace, tok::LITERAL_insert, tok::LITERAL_repeat, tok::LITERAL_truncate});
    return set;
}

}  // namespace

// These tests return a lookup in a finished set. Only the first call builds, and C++ makes other
// threads wait for that.
bool IsExpressionStart(int type) { return In(ExpressionStart(), type); }
bool IsPrimaryStart(int type) { return In(PrimaryStart(), type); }
bool IsOperandContinuation(int type) { return In(OperandContinuation(), type); }
bool IsBooleanSecond(int type) { return In(BooleanSecond(), type); }
bool IsRowSecond(int type) { return In(RowSecond(), type); }
bool IsRowConstructorSecond(int type) { return In(RowConstructorSecond(), type); }
bool IsFunctionName(int type) { return In(FunctionNames(), type); }

}  // namespace orx::zsql
