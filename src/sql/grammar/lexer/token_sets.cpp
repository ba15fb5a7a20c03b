/*
 * Answers the parser's lookahead questions by testing a token type against prepared bit sets.
 * Larger sets grow out of smaller ones: the statement words go into the statement starts, these
 * into the statement ends, and the ends into the sets of what may follow a literal or a part of a
 * query, so a word added at the bottom reaches everything built on it. The sets are function-local
 * statics, filled on first use and constant afterwards, which lets them refer to each other
 * whatever the order of calls. The word comparison and the keyword test stand apart from this
 * chain.
 */
#include "sql/grammar/lexer/token_sets.h"

#include <bitset>

#include "sql/grammar/lexer/token_type_set.h"
#include "sql/grammar/lexer/keyword_table.h"
#include "sql/grammar/token_types.h"

namespace orx::zsql {

// The reference is to one shared constant object, filled on the first call. StartSet copies it, so
// a word added here also becomes a statement start, a statement end and a permitted follower of
// string literals, table references and sort keys.
TypeSet const& StatementWords() {
    static TypeSet const set = MakeTypeSet({
        tok::LITERAL_set,      tok::LITERAL_begin,    tok::LITERAL_commit,     tok::LITERAL_rollback,
        tok::LITERAL_create,   tok::LITERAL_drop,     tok::LITERAL_alter,      tok::LITERAL_delete,
        tok::LITERAL_update,   tok::LITERAL_grant,    tok::LITERAL_keyvalue,   tok::LITERAL_revoke,
        tok::LITERAL_get,      tok::LITERAL_merge,    tok::LITERAL_unlink,     tok::LITERAL_call,
        tok::LITERAL_use,      tok::LITERAL_report,   tok::LITERAL_backup,     tok::LITERAL_diagnose,
        tok::LITERAL_clone,    tok::LITERAL_convert,  tok::LITERAL_copy,       tok::LITERAL_print,
        tok::LITERAL_show,     tok::LITERAL_compact,  tok::LITERAL_defragment, tok::LITERAL_repair,
        tok::LITERAL_reindex,  tok::LITERAL___mail,   tok::LITERAL_subscribe,  tok::LITERAL_unsubscribe,
        tok::LITERAL_notify,   tok::LITERAL_register, tok::LITERAL_unregister});
    return set;
}

namespace {

// The base set comes by value, so the caller's set stays unchanged and the result is the union. A
// type outside 0 to 716 makes bitset::set throw std::out_of_range when the set is first built.
TypeSet Make(std::initializer_list<int> types, TypeSet set = {}) { return MakeTypeSet(types, set); }
// The range is checked before the bit is read, so a negative type or one from 717 up gives false
// instead of an exception.
bool In(TypeSet const& set, int type) { return InTypeSet(set, type); }

// Names and "(" are starts too. Every set built on this one therefore accepts IDENTIFIER and
// DELIMITED, which matters wherever the same name could also be an alias.
TypeSet const& StartSet() {
    static TypeSet const set =
        Make({tok::IDENTIFIER,        tok::DELIMITED,          tok::LEFT_PAREN,         tok::LITERAL_with,
              tok::LITERAL_new,       tok::LITERAL_old,        tok::LITERAL_insert,     tok::LITERAL_truncate,
              tok::LITERAL_values,    tok::LITERAL_select,     tok::LITERAL_table,      tok::LITERAL_link,
              tok::LITERAL_descendants, tok::LITERAL_ascendants, tok::LITERAL_ancestors, tok::LITERAL_brothers},
             StatementWords());
    return set;
}

// StartSet is included because no ";" is needed between statements: in "commit select", the SELECT
// ends the COMMIT.
TypeSet const& EndSet() {
    static TypeSet const set = Make({tok::EOF_, tok::SEMICOLON}, StartSet());
    return set;
}

// Every statement end, and inside a statement whatever may follow a hex
// string literal.
TypeSet const& HexFollowers() {
    // StringFollowers is built on this set, so a token added here counts after both kinds of
    // string. One that may stand only after a plain string belongs in StringFollowers instead.
    static TypeSet const set = Make({tok::LITERAL_like_regex, tok::LITERAL_member, tok::LITERAL_similar,
                                    tok::LITERAL_submultiset, tok::STRING_LITERAL, tok::PLUS, tok::MINUS, tok::DOT,
                                    tok::COMMA, tok::RIGHT_PAREN, tok::LEFT_BRACKET, tok::RIGHT_BRACKET, tok::COLON,
                                    tok::LITERAL_null, tok::LITERAL_default, tok::ASTERISK, tok::LITERAL_end,
                                    tok::LITERAL_when, tok::LITERAL_then, tok::LITERAL_else, tok::LITERAL_as,
                                    tok::DOUBLE_COLON, tok::SHIFT_LEFT, tok::SHIFT_RIGHT, tok::CONCAT_OP,
                                    tok::SOLIDUS, tok::PERCENT, tok::LITERAL_left, tok::LITERAL_right,
                                    tok::LITERAL_not, tok::LITERAL_in, tok::LITERAL_from, tok::LITERAL_for,
                                    tok::LITERAL_or, tok::LITERAL_and, tok::LITERAL_is, tok::LITERAL_natural,
                                    tok::LITERAL_join, tok::LITERAL_on, tok::LITERAL_pivot, tok::LITERAL_full,
                                    tok::LITERAL_inner, tok::LITERAL_cross, tok::LITERAL_where, tok::LITERAL_group,
                                    tok::LITERAL_having, tok::LITERAL_into, tok::LITERAL_order, tok::LITERAL_union,
                                    tok::LITERAL_except, tok::LITERAL_intersect, tok::EQUALS_OP, tok::NOT_EQUALS_OP,
                                    tok::NOT_EQUALS_OP_2, tok::LESS_THAN_OP, tok::GREATER_THAN_OP,
                                    tok::LESS_OR_EQUALS_OP, tok::GREATER_OR_EQUALS_OP, tok::LEFT_OUTER_JOIN_OP,
                                    tok::RIGHT_OUTER_JOIN_OP, tok::FULL_OUTER_JOIN_OP, tok::LITERAL_between,
                                    tok::LITERAL_like, tok::LITERAL_escape, tok::LITERAL_ilike, tok::LITERAL_regex,
                                    tok::LITERAL_regexp, tok::LITERAL_flag, tok::LITERAL_unique, tok::LITERAL_match,
                                    tok::LITERAL_overlaps, tok::LITERAL_method, tok::LITERAL_constraint,
                                    tok::LITERAL_separator, tok::LITERAL_max_length, tok::LITERAL_temporary,
                                    tok::LITERAL_indexed, tok::LITERAL_words, tok::LITERAL_hash,
                                    tok::LITERAL_compressed, tok::LITERAL_autoincrement, tok::LITERAL_auto_increment,
                                    tok::LITERAL_identity, tok::LITERAL_collate, tok::LITERAL_primary,
                                    tok::LITERAL_references, tok::LITERAL_check, tok::LITERAL_do, tok::LITERAL_limit},
                                    EndSet());
    return set;
}

// The hex string's followers and the words that may follow only a plain
// string.
TypeSet const& StringFollowers() {
    // Only the additions are listed. USING, for example, passes IsStringLiteralFollower but fails
    // IsHexStringFollower, and no token does the reverse.
    static TypeSet const set = Make({tok::LITERAL_using, tok::LITERAL_to, tok::LITERAL_pages, tok::LITERAL_encode,
                                    tok::LITERAL___to, tok::LITERAL___subject, tok::LITERAL___body,
                                    tok::LITERAL___attach, tok::LITERAL___smtp, tok::LITERAL___port,
                                    tok::LITERAL___password, tok::LITERAL___ssl, tok::LITERAL_enabled,
                                    tok::LITERAL_disabled},
                                    HexFollowers());
    return set;
}

// One set serves both the object kinds (TABLE, VIEW, INDEX) and the words such as INSERT and
// DELETE. OR is also in ServerStatementSecond, so that word alone does not tell the two kinds of
// statement apart.
TypeSet const& SchemaSecond() {
    static TypeSet const set =
        Make({tok::LITERAL_user,      tok::LITERAL_insert,     tok::LITERAL_or,       tok::LITERAL_all,
              tok::LITERAL_table,     tok::LITERAL_link,       tok::LITERAL_unique,   tok::LITERAL_function,
              tok::LITERAL_procedure, tok::LITERAL_schema,     tok::LITERAL_alter,    tok::LITERAL_global,
              tok::LITERAL_local,     tok::LITERAL_temporary,  tok::LITERAL_ram,      tok::LITERAL_system,
              tok::LITERAL_delete,    tok::LITERAL_compressed, tok::LITERAL_update,   tok::LITERAL_index,
              tok::LITERAL_view,      tok::LITERAL_domain,     tok::LITERAL_trigger,  tok::LITERAL_type,
              tok::LITERAL_sequence,  tok::LITERAL_binary,     tok::LITERAL_keyvalue, tok::LITERAL_none,
              tok::LITERAL_read});
    return set;
}

// Built on no other set, so a new statement start does not turn up here by itself. IDENTIFIER and
// DELIMITED are shared with TableReferenceSecond; "=" and ":=" are in this set alone of the two.
TypeSet const& DataChangeSecond() {
    static TypeSet const set =
        Make({tok::IDENTIFIER, tok::DELIMITED, tok::DOT, tok::COMMA, tok::ARROW, tok::LITERAL_new, tok::LITERAL_old,
              tok::LITERAL_from, tok::LITERAL_into, tok::LITERAL_table, tok::EQUALS_OP, tok::ASSIGN_OP,
              tok::LITERAL_record, tok::LITERAL_records, tok::LITERAL_property});
    return set;
}

TypeSet const& TransactionSecondInBody() {
    static TypeSet const set = Make({tok::SEMICOLON, tok::LITERAL_transaction, tok::LITERAL_tran, tok::LITERAL_work});
    return set;
}

// Adds the end of the input and the statement starts to the set used in a body. BEGIN followed by
// SELECT passes here, while IsTransactionSecondInBody rejects it.
TypeSet const& TransactionSecond() {
    static TypeSet const set = Make({tok::EOF_}, TransactionSecondInBody() | StartSet());
    return set;
}

// END is included, so BEGIN directly followed by END counts as a block. Both this set and
// TransactionSecond contain StartSet: BEGIN followed by SELECT passes both tests, and a caller
// needs more than these two answers to choose between a block and a transaction.
TypeSet const& BlockStatementStart() {
    static TypeSet const set =
        Make({tok::LITERAL_case, tok::LITERAL_end, tok::LITERAL_if, tok::LITERAL_repeat, tok::LITERAL_execute,
              tok::LITERAL_declare, tok::LITERAL_raise, tok::LITERAL_raiseerror, tok::LITERAL_exception,
              tok::LITERAL_while, tok::LITERAL_loop, tok::LITERAL_iterate, tok::LITERAL_leave, tok::LITERAL_open,
              tok::LITERAL_fetch, tok::LITERAL_close, tok::LITERAL_return},
             StartSet());
    return set;
}

// The added words close a branch or a loop body. END does the same but already comes with
// BlockStatementStart.
TypeSet const& LabelFollowers() {
    static TypeSet const set = Make({tok::LITERAL_when, tok::LITERAL_else, tok::LITERAL_elseif, tok::LITERAL_until},
                                    BlockStatementStart());
    return set;
}

// Through StartSet this also holds TABLE, so CREATE TABLE passes both this test and
// IsSchemaStatementSecond. The order in which a caller asks the two therefore matters.
TypeSet const& DatabaseStatementSecond() {
    static TypeSet const set = Make({tok::EOF_, tok::SEMICOLON, tok::LITERAL_to, tok::LITERAL_database}, StartSet());
    return set;
}

TypeSet const& ServerStatementSecond() {
    static TypeSet const set = Make({tok::LITERAL_log, tok::LITERAL_or, tok::LITERAL_database, tok::LITERAL_project,
                                     tok::LITERAL_connections, tok::LITERAL_event});
    return set;
}

// The token after NULL decides: with "," or ")" the NULL is the whole argument, while with "+" the
// answer is false. LITERAL_null is here for the NOT NULL case, where the first word is NOT.
TypeSet const& NullArgumentSecond() {
    static TypeSet const set =
        Make({tok::COMMA, tok::RIGHT_PAREN, tok::LITERAL_null, tok::LITERAL_in, tok::LITERAL_from, tok::LITERAL_for,
              tok::LITERAL_order, tok::LITERAL_separator, tok::LITERAL_max_length});
    return set;
}

// UNION, EXCEPT and INTERSECT are absent, unlike in RecursiveQueryFollowers, so a set operator
// straight after a LIMIT clause gives false.
TypeSet const& LimitFollowers() {
    static TypeSet const set =
        Make({tok::RIGHT_PAREN, tok::LITERAL_for, tok::LITERAL_on, tok::LITERAL_order}, EndSet());
    return set;
}

// IsShowStatementEnd ends up with the same tokens, since WITH already comes in through StartSet.
// It keeps a set of its own, so a change here does not reach it.
TypeSet const& RecursiveQueryFollowers() {
    static TypeSet const set =
        Make({tok::RIGHT_PAREN, tok::LITERAL_with, tok::LITERAL_order, tok::LITERAL_limit, tok::LITERAL_union,
              tok::LITERAL_except, tok::LITERAL_intersect, tok::LITERAL_for, tok::LITERAL_on},
             EndSet());
    return set;
}

// The words of a join or a PIVOT after a table reference.
std::initializer_list<int> const kJoinWords = {tok::LITERAL_natural, tok::LITERAL_join,  tok::LITERAL_left,
                                               tok::LITERAL_right,   tok::LITERAL_full,  tok::LITERAL_inner,
                                               tok::LITERAL_cross,   tok::LITERAL_pivot};

// IDENTIFIER and DELIMITED arrive through EndSet, so a true answer does not rule out an alias: in
// "from t a" the name "a" passes this test as the possible start of a next statement. The join
// words are added by the inner Make before the clause words.
TypeSet const& TableReferenceFollowers() {
    static TypeSet const set =
        Make({tok::RIGHT_PAREN,       tok::COMMA,           tok::LITERAL_where,   tok::LITERAL_group,
              tok::LITERAL_having,    tok::LITERAL_order,   tok::LITERAL_limit,   tok::LITERAL_for,
              tok::LITERAL_on,        tok::LITERAL_using,   tok::LITERAL_union,   tok::LITERAL_except,
              tok::LITERAL_intersect, tok::LITERAL_else,    tok::LITERAL_elseif,  tok::LITERAL_end,
              tok::LITERAL_when,      tok::LITERAL_exception, tok::LITERAL_others},
             Make(kJoinWords, EndSet()));
    return set;
}

// The "," between elements comes from TableReferenceFollowers; FROM and INTO are the only
// additions.
TypeSet const& SelectElementFollowers() {
    static TypeSet const set = Make({tok::LITERAL_from, tok::LITERAL_into}, TableReferenceFollowers());
    return set;
}

// EndSet is left out on purpose of the question asked: a name followed by ";" gives false, while
// "t a", "t as" and "t join" give true.
TypeSet const& TableReferenceSecond() {
    static TypeSet const set = Make({tok::IDENTIFIER, tok::DELIMITED, tok::LITERAL_as}, Make(kJoinWords));
    return set;
}

// The "," before the next key and the ")" that closes an aggregate come from
// TableReferenceFollowers.
TypeSet const& SortSpecificationFollowers() {
    static TypeSet const set = Make({tok::LITERAL_nulls, tok::LITERAL_separator, tok::LITERAL_max_length},
                                    TableReferenceFollowers());
    return set;
}

}  // namespace

bool IsSortSpecificationFollow(int type) { return In(SortSpecificationFollowers(), type); }
bool IsTableReferenceFollow(int type) { return In(TableReferenceFollowers(), type); }
bool IsSelectElementFollow(int type) { return In(SelectElementFollowers(), type); }
bool IsTableReferenceSecond(int type) { return In(TableReferenceSecond(), type); }
bool IsSchemaStatementSecond(int type) { return In(SchemaSecond(), type); }
bool IsDataChangeSecond(int type) { return In(DataChangeSecond(), type); }
bool IsTransactionSecond(int type) { return In(TransactionSecond(), type); }
bool IsTransactionSecondInBody(int type) { return In(TransactionSecondInBody(), type); }
bool IsBlockStatementStart(int type) { return In(BlockStatementStart(), type); }
// Only the text is folded, and only for A to Z, so the word must be given in lower case or it
// cannot match. The final test demands that both end together: "CONDITION" matches "condition",
// while "cond" stops at i = 4 with word[4] still 'i' and gives false.
bool IsWord(std::string const& text, char const* word) {
    std::size_t i = 0;
    for (; i < text.size() && word[i] != '\0'; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return i == text.size() && word[i] == '\0';
}

bool IsBlockStart(int second, int third) {
    return IsBlockStatementStart(second) ||
           ((second == tok::IDENTIFIER || second == tok::DELIMITED) && third == tok::COLON);
}
bool IsLabelFollower(int type) { return In(LabelFollowers(), type); }
bool IsDatabaseStatementSecond(int type) { return In(DatabaseStatementSecond(), type); }
bool IsServerStatementSecond(int type) { return In(ServerStatementSecond(), type); }
bool IsNullArgumentSecond(int type) { return In(NullArgumentSecond(), type); }
bool IsLimitFollower(int type) { return In(LimitFollowers(), type); }
bool IsRecursiveQueryFollow(int type) { return In(RecursiveQueryFollowers(), type); }

bool IsStatementStart(int type) { return In(StartSet(), type); }
bool IsStatementEnd(int type) { return In(EndSet(), type); }
bool IsShowStatementEnd(int type) {
    static TypeSet const set =
        Make({tok::RIGHT_PAREN, tok::LITERAL_for, tok::LITERAL_on, tok::LITERAL_order, tok::LITERAL_limit,
              tok::LITERAL_union, tok::LITERAL_except, tok::LITERAL_intersect},
             EndSet());
    return In(set, type);
}
bool IsStringLiteralFollower(int type) { return In(StringFollowers(), type); }
bool IsHexStringFollower(int type) { return In(HexFollowers(), type); }

// Collects the token types of the whole keyword table once, so a call costs one bit test instead
// of a search. Keywords that share a token type set the same bit.
bool IsKeywordToken(int type) {
    static std::bitset<1024> const keywords = [] {
        std::bitset<1024> set;
        for (std::uint32_t i = 0; i < NumScanKeywords; ++i) set.set(ScanKeywords_ZDB[i].tokenType);
        return set;
    }();
    // bitset::test throws for an index past its size, so the range is checked first. Type 0 and
    // negative types are answered with false.
    return type > 0 && type < 1024 && keywords.test(static_cast<std::size_t>(type));
}

}  // namespace orx::zsql
