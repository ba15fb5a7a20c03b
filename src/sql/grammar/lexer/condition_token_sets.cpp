/*
 * Answers, for a single token type, whether it may begin, continue or follow a predicand, a
 * condition, a query or a value being inserted. The larger groups are sets held in function-local
 * statics, built on first use and constant afterwards. They are layered: the condition starts
 * extend the predicand starts, which in turn are gathered from the expression starts. Small groups
 * are tested by direct comparison, and two of those fall back on the statement-end test. The
 * groups overlap, so a yes from one predicate does not imply a no from another.
 */
#include "sql/grammar/lexer/condition_token_sets.h"

#include "sql/grammar/lexer/expression_token_sets.h"
#include "sql/grammar/lexer/token_sets.h"
#include "sql/grammar/lexer/token_type_set.h"
#include "sql/grammar/token_types.h"

namespace orx::zsql {
namespace {

// The second argument is the set to start from, so passing another set's result yields the union
// of both.
TypeSet Make(std::initializer_list<int> types, TypeSet set = {}) { return MakeTypeSet(types, set); }
bool In(TypeSet const& set, int type) { return InTypeSet(set, type); }

TypeSet const& PredicandStart() {
    static TypeSet const set = [] {
        TypeSet s = Make({tok::LITERAL_row, tok::LITERAL_null});
        // The expression set is private to its own source file, so it is copied through its public
        // test, one token type at a time. A token added there reaches the predicands and
        // conditions by itself.
        for (int t = 0; t < kTokenTypes; ++t)
            if (IsExpressionStart(t)) s.set(static_cast<std::size_t>(t));
        return s;
    }();
    return set;
}

TypeSet const& BooleanStart() {
    static TypeSet const set = Make({tok::LITERAL_exists, tok::LITERAL_unique}, PredicandStart());
    return set;
}

// The array behind a namespace-scope initializer_list lives as long as the list, so a set built
// later may still read it.
std::initializer_list<int> const kQueryWords = {
    tok::LITERAL_values,    tok::LITERAL_select,    tok::LITERAL_table,     tok::LITERAL_link,
    tok::LITERAL_descendants, tok::LITERAL_ascendants, tok::LITERAL_ancestors, tok::LITERAL_brothers,
    tok::LITERAL_get,       tok::LITERAL_call,      tok::LITERAL_show};

// "(" is included because a query may itself be wrapped in further parentheses.
TypeSet const& QueryStart() {
    static TypeSet const set = Make({tok::IDENTIFIER, tok::DELIMITED, tok::LEFT_PAREN}, Make(kQueryWords));
    return set;
}

// One list serves both PredicateOperators and IsComparisonOperator, so an operator added here is
// known to both.
std::initializer_list<int> const kComparisons = {
    tok::EQUALS_OP,         tok::NOT_EQUALS_OP,        tok::NOT_EQUALS_OP_2,     tok::LESS_THAN_OP,
    tok::GREATER_THAN_OP,   tok::LESS_OR_EQUALS_OP,    tok::GREATER_OR_EQUALS_OP, tok::LEFT_OUTER_JOIN_OP,
    tok::RIGHT_OUTER_JOIN_OP, tok::FULL_OUTER_JOIN_OP};

TypeSet const& PredicateOperators() {
    static TypeSet const set = Make(
        {tok::LITERAL_in, tok::LITERAL_is, tok::LITERAL_or, tok::LITERAL_and, tok::LITERAL_between,
         tok::LITERAL_like, tok::LITERAL_ilike, tok::LITERAL_regex, tok::LITERAL_regexp, tok::LITERAL_like_regex,
         tok::LITERAL_member, tok::LITERAL_similar, tok::LITERAL_submultiset, tok::LITERAL_match,
         tok::LITERAL_overlaps, tok::LITERAL_exists, tok::LITERAL_unique, tok::LITERAL_row, tok::LITERAL_null},
        Make(kComparisons));
    return set;
}

// OR, AND and IS are here and in PredicateOperators too: each can end one condition and carry on a
// larger one. A caller that must tell the two readings apart has to choose which test it makes
// first.
TypeSet const& ConditionFollow() {
    static TypeSet const set = Make(
        {tok::EOF_, tok::SEMICOLON, tok::COMMA, tok::LEFT_PAREN, tok::RIGHT_PAREN, tok::IDENTIFIER, tok::DELIMITED,
         tok::STRING_LITERAL, tok::LITERAL_x, tok::LITERAL_with, tok::LITERAL_new, tok::LITERAL_old,
         tok::LITERAL_end, tok::LITERAL_when, tok::LITERAL_then, tok::LITERAL_as, tok::LITERAL_left,
         tok::LITERAL_right, tok::LITERAL_insert, tok::LITERAL_truncate, tok::LITERAL_from, tok::LITERAL_for,
         tok::LITERAL_or, tok::LITERAL_and, tok::LITERAL_is, tok::LITERAL_values, tok::LITERAL_natural,
         tok::LITERAL_join, tok::LITERAL_on, tok::LITERAL_pivot, tok::LITERAL_full, tok::LITERAL_inner,
         tok::LITERAL_cross, tok::LITERAL_where, tok::LITERAL_group, tok::LITERAL_having, tok::LITERAL_select,
         tok::LITERAL_into, tok::LITERAL_order, tok::LITERAL_union, tok::LITERAL_except, tok::LITERAL_intersect,
         tok::LITERAL_table, tok::LITERAL_link, tok::LITERAL_descendants, tok::LITERAL_ascendants,
         tok::LITERAL_ancestors, tok::LITERAL_brothers, tok::LITERAL_limit, tok::LITERAL_do},
        StatementWords());
    return set;
}

}  // namespace

bool IsPredicandStart(int type) { return In(PredicandStart(), type); }
bool IsBooleanStart(int type) { return In(BooleanStart(), type); }
bool IsQueryStart(int type) { return In(QueryStart(), type); }
bool IsPredicateOperator(int type) { return In(PredicateOperators(), type); }
// The list has ten entries, so it is scanned directly and needs no set of its own.
bool IsComparisonOperator(int type) {
    for (int t : kComparisons)
        if (t == type) return true;
    return false;
}
bool IsConditionFollow(int type) { return In(ConditionFollow(), type); }

// PLUS and MINUS can also begin an expression. After a closing parenthesis this test reads them as
// binary: in "(a) - 1" the minus continues the value.
bool IsValueOperator(int type) {
    switch (type) {
        case tok::PLUS:
        case tok::MINUS:
        case tok::ASTERISK:
        case tok::SOLIDUS:
        case tok::PERCENT:
        case tok::CONCAT_OP:
        case tok::SHIFT_LEFT:
        case tok::SHIFT_RIGHT:
        case tok::DOUBLE_COLON: return true;
        default: return false;
    }
}

// These four are also in PredicateOperators, so there too they count as leading into a condition.
bool IsNonValueSecond(int type) {
    return type == tok::LITERAL_row || type == tok::LITERAL_null || type == tok::LITERAL_exists ||
           type == tok::LITERAL_unique;
}

// NULL is the one word here that PredicandStart names as well, so it can be read either as such a
// value or as a predicand.
bool IsContextualValueWord(int type) {
    return type == tok::LITERAL_multiset || type == tok::LITERAL_array || type == tok::LITERAL_null ||
           type == tok::LITERAL_default;
}

// The cases only add to the statement ends: whatever IsStatementEnd accepts is accepted here
// without being listed.
bool IsInsertRowEnd(int type) {
    switch (type) {
        case tok::COMMA:
        case tok::LITERAL_on:
        case tok::LEFT_PAREN:
        case tok::LEFT_BRACKET:
        case tok::IDENTIFIER:
        case tok::DELIMITED: return true;
        default: return IsStatementEnd(type);
    }
}

// CONSTRAINT and CHECK are accepted so that several constraints can stand one after another.
bool IsDomainConstraintFollow(int type) {
    return type == tok::LITERAL_constraint || type == tok::LITERAL_check || type == tok::LITERAL_x ||
           IsStatementEnd(type);
}

}  // namespace orx::zsql
