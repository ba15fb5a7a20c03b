// The SQL parser's script rules over arbitrary texts, with DoAllCommands on
// and off, as the statement run and the dump loader parse them. A parse
// either ends with statement bounds in order inside the text, or with the
// runtime's recognition (or token stream) error; anything else escapes and
// is a fault. A broken invariant aborts.
//
// Input: the first byte's low bit turns DoAllCommands off; its second bit
// makes the rest no text but a splice of SQL tokens, one a byte, so that the
// fuzzer reaches statement sequences a byte-level mutation rarely makes.
#include <antlr/ANTLRException.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "fuzz/support/fuzz_target.h"
#include "fuzz/support/fuzz_text.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"

namespace orx::fuzz {
namespace {

void Check(bool ok, char const* what) {
    if (ok) return;
    std::fprintf(stderr, "parser_fuzz: invariant broken: %s\n", what);
    std::abort();
}

char const* const kPieces[] = {
    "select", ";", "1", "x", "'ü'", "\"q😀\"", "-- c\n", "/* c */", "(", ")", "'open", "{", "\n", " ",
    "set",    "begin", "?", "12.5e3", "X'0A'", "->", ",", ".", ":=", "=", "é", "\t", "select 1", ";;",
    // The words of the statements, the clauses and the literals.
    "create", "or", "replace", "view", "table", "temporary", "binary", "link", "drop", "alter", "insert", "into",
    "values", "update", "delete", "from", "where", "merge", "using", "on", "when", "matched", "then", "call",
    "records", "to", "unlink", "keyvalue", "truncate", "commit", "rollback", "transaction", "end", "exception",
    "for", "xml", "json", "report", "raw", "cdata", "with", "as", "limit", "offset", "order", "by", "not", "null",
    "and", "+", "-", "*", "<<", "||", "new", "old", "date '2001-02-03'", "int '5'", "'a' 'b'", "print", "__mail",
    "use", "database", "property", "of", ":1", "0x1F", "true", "default", "(1+", "not not", "begin select 1;",
    "between", "in", "is", "like", "escape", "exists", "row", "(a, b)", "any", "all", "match", "overlaps",
    "distinct", "unknown", "not (", "a = 1", "<>", "*=",
    // Recursive queries.
    "descendants", "ancestors", "ascendants", "brothers", "level", "last", "root", "roots", "column", "columns",
    "is_leaf", "t.p = t.id",
    // Procedural blocks: declarations, control statements, handlers, cursors, routines.
    "declare", "integer", "if", "elseif", "else", "end if", "case", "end case", "while", "do", "end while",
    "repeat", "until", "loop", "end loop", "leave", "iterate", "lbl:", "raise", "70001", "condition", "cursor",
    "open", "fetch", "prior", "absolute", "into", "close", "execute", "procedure", "function", "returns", "return",
    "out", "inout", "if 1 = 1 then",
};

void CheckBounds(zsql::SqlGrammar const& grammar, std::size_t size) {
    std::uint32_t after = 1;  // no statement starts before the end of the one before it
    for (zsql::StatementBounds const& b : grammar.get_Statements()) {
        Check(b.start >= 1 && b.startByte >= 1, "starts count from 1");
        Check(b.start <= b.startByte, "units no further than bytes");
        Check(b.startByte >= after, "statements in order");
        Check(b.startByte <= size, "a statement starts inside the text");
        if (b.end) {
            Check(b.end > b.start && b.endByte > b.startByte, "an end after its start");
            Check(b.endByte <= size + 1, "an end inside the text");
            Check(b.end <= b.endByte, "units no further than bytes");
            after = b.endByte;
        } else {
            after = b.startByte + 1;
        }
    }
    auto starts = grammar.get_StartsArray();
    Check(starts.size() >= grammar.get_Statements().size(), "every statement has its start offset");
    for (std::size_t i = 1; i < starts.size(); ++i) Check(starts[i] >= starts[i - 1], "offsets grow");
}

ZK_FUZZ_TARGET(parser_fuzz) {
    if (size == 0) return 0;
    bool const all = (data[0] & 1) == 0;
    std::string const text = TextOrSplice(data, size, (data[0] & 2) != 0, kPieces, std::size(kPieces));
    ExactCopy copy(text);
    zsql::ZLexerToAntlr lexer(copy.begin(), copy.end());
    zsql::SqlGrammar grammar;
    grammar.put_DoAllCommands(all);
    bool parsed = false;
    try {
        grammar.Parse(lexer, copy.begin());
        parsed = true;
    } catch (antlr::ANTLRException const&) {
        // A recognition error or an invalid token: 0x71000 for the caller.
    }
    CheckBounds(grammar, text.size());
    if (parsed) {
        // The last statement read is closed; one at a time, there is one.
        auto const& s = grammar.get_Statements();
        Check(all || !s.empty(), "one at a time a parse reads a statement");
        Check(s.empty() || s.back().end != 0, "the last statement has its end");
    }
    return 0;
}

}  // namespace
}  // namespace orx::fuzz
