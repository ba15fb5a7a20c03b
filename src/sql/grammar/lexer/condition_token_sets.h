// Sets of token types the decisions of the condition and row rules test.
// They are written out rather than left to the parser generator so that
// what may begin a predicand, a condition or a row does not shrink or grow
// with the rules that happen to be written.
#pragma once

namespace orx::zsql {

// The 100 tokens a row value predicand can begin with: the expression
// starts, ROW and NULL.
bool IsPredicandStart(int type);
// The 102 tokens a condition can begin with: the predicand starts, EXISTS
// and UNIQUE.
bool IsBooleanStart(int type);
// What may begin a query in parentheses: a name, "(" and the query words.
bool IsQueryStart(int type);
// The 29 tokens that carry a value on into a predicate or a condition:
// comparisons, IN, IS, OR, AND, BETWEEN, the pattern words, EXISTS,
// UNIQUE, ROW and NULL.
bool IsPredicateOperator(int type);
// The ten comparison operators (the outer-join ones included).
bool IsComparisonOperator(int type);
// The tokens that may follow a whole condition.
bool IsConditionFollow(int type);
// The operators that carry a value on after a closing parenthesis: the
// arithmetic, string and shift operators and "::".
bool IsValueOperator(int type);
// ROW, NULL, EXISTS and UNIQUE: as the second token of a predicand they
// end a value rather than continue it.
bool IsNonValueSecond(int type);
// MULTISET, ARRAY, NULL and DEFAULT: the words of a value of INSERT ...
// VALUES that takes its type from its column.
bool IsContextualValueWord(int type);
// What may follow such a value written without parentheses: the end of the
// statement, ",", ON, "(", "[" or a name.
bool IsInsertRowEnd(int type);
// What may follow a domain constraint: the end of the statement, a
// further CONSTRAINT or CHECK, and X.
bool IsDomainConstraintFollow(int type);

}  // namespace orx::zsql
