// The token sets of the value-expression decisions: which tokens may begin
// an expression or a primary, and, for the choice between a value, a
// condition and a row, which second tokens allow each reading.
#pragma once

namespace orx::zsql {

// The 98 tokens with which an expression can begin.
bool IsExpressionStart(int type);
// The 74 tokens with which a primary without a sign or a keyword-named
// function can begin.
bool IsPrimaryStart(int type);
// The 168 second tokens with which a common value expression is tried:
// what may begin, continue or end an operand (no comparison, no predicate
// word).
bool IsOperandContinuation(int type);
// The 197 second tokens with which a condition is tried.
bool IsBooleanSecond(int type);
// The 165 second tokens of a row value.
bool IsRowSecond(int type);
// After "(" or "row": what may begin the row's first element.
bool IsRowConstructorSecond(int type);
// The names of a call: an identifier or one of the eight reserved words
// that name built-in functions.
bool IsFunctionName(int type);

}  // namespace orx::zsql
