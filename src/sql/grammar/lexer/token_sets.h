// Sets of token types the parser's decisions test beyond its own lookahead:
// where a statement may begin or end, and what may follow a string literal
// anywhere in the dialect (so that adjacent strings are joined only where
// the joined literal can stand).
#pragma once

#include "sql/grammar/lexer/token_type_set.h"

namespace orx::zsql {

// The 35 words that begin a statement other than a query, where a statement
// start ends the text before it.
TypeSet const& StatementWords();

// The 51 tokens that can begin a statement.
bool IsStatementStart(int type);
// The end of the input, ";" and every statement-start token: where an
// optional clause at the end of a statement may be left out.
bool IsStatementEnd(int type);
// Where a SHOW statement may end: the statement ends, and the words and
// marks that may follow a query (")", FOR, ON, ORDER, LIMIT, the set operators).
bool IsShowStatementEnd(int type);
// A token that may follow a character string literal (STRING_LITERAL too).
bool IsStringLiteralFollower(int type);
// The same without the words that may follow only a plain string ("using",
// "to", the mail clause words ...): what may follow a hex string literal.
bool IsHexStringFollower(int type);

// The second tokens the statement dispatch tests.
// "create", "drop", "alter", "grant", "revoke" then one of these: a schema
// statement (otherwise an extension statement such as CREATE DATABASE).
bool IsSchemaStatementSecond(int type);
// What may come second in a data change (not a query).
bool IsDataChangeSecond(int type);
// After "set", "begin", "commit", "rollback": the end of the input, ";",
// "transaction", "tran", "work" or a statement-start token.
bool IsTransactionSecond(int type);
// The same inside a procedure or block body: ";", "transaction", "tran",
// "work" only.
bool IsTransactionSecondInBody(int type);
// After "begin": a token that can begin a statement inside a block.
bool IsBlockStatementStart(int type);
// After "begin", the second and third tokens: a block's first statement,
// also a labelled one ("name :").
bool IsBlockStart(int second, int third);
// Whether a token's text is the word (letter case aside): words of the
// dialect that are no keywords ("condition" of DECLARE ... CONDITION).
bool IsWord(std::string const& text, char const* word);
// After the name of ITERATE or LEAVE: what makes the name their label (a
// statement of a block, or a word that ends a statement list).
bool IsLabelFollower(int type);
// After "create", "drop", "use", "backup", "clone": a database statement.
bool IsDatabaseStatementSecond(int type);
// After "create", "drop", "alter", "register", "unregister": a server
// administration statement.
bool IsServerStatementSecond(int type);

// After "null" or "not" in an argument: NULL (or NOT NULL) alone.
bool IsNullArgumentSecond(int type);
// What may follow the LIMIT clause of a query.
bool IsLimitFollower(int type);
// What may follow a recursive query (DESCENDANTS OF ... USING name): after
// USING, a name followed by one of these is the link's name.
bool IsRecursiveQueryFollow(int type);

// The query decisions.
// What may follow a table reference of FROM (or a whole query
// specification): where an alias, a join specification or a clause is
// left out.
bool IsTableReferenceFollow(int type);
// What may follow an element of a select list: "," and "from", "into" and
// what may follow a query specification.
bool IsSelectElementFollow(int type);
// After a name that begins a statement: what makes the name the first table
// of a query (an alias, a join or PIVOT) rather than the target of an
// assignment.
bool IsTableReferenceSecond(int type);
// What may follow a sort key without ASC or DESC: NULLS, the list's next
// key, the end of an aggregate's ORDER BY and what may follow a table
// reference.
bool IsSortSpecificationFollow(int type);

// A keyword of the dialect: where a name may be any word (a property's
// name), a keyword stands for the name it spells.
bool IsKeywordToken(int type);

}  // namespace orx::zsql
