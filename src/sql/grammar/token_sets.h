// Sets of token types the parser's decisions test beyond its own lookahead:
// where a statement may begin or end, and what may follow a string literal
// anywhere in the dialect (so that adjacent strings are joined only where
// the joined literal can stand).
#pragma once

namespace orx::zsql {

// The 51 tokens that can begin a statement.
bool IsStatementStart(int type);
// The end of the input, ";" and every statement-start token: where an
// optional clause at the end of a statement may be left out.
bool IsStatementEnd(int type);
// A token that may follow a character string literal (STRING_LITERAL too).
bool IsStringLiteralFollower(int type);
// The same without the words that may follow only a plain string ("using",
// "to", the mail clause words ...): what may follow a hex string literal.
bool IsHexStringFollower(int type);

}  // namespace orx::zsql
