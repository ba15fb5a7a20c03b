// Scripts through the parser and the tree builder, as the statement run
// reads them: a text (or a splice of SQL words) parsed whole, its tree
// walked into one node per statement. The parse fails with a recognition
// error, the walk with a recognition error or a coded one (a statement or
// form without a node); on success every statement has a node, in order,
// and its bounds. Another exception, a crash or a hang is a fault; a broken
// invariant aborts.
//
// Input: the first byte's low bit makes the rest a splice of SQL words,
// one a byte, weighted to queries; otherwise the rest is the text.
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
#include "sql/sql_node.h"
#include "zshared/errors/exception.h"

namespace orx::fuzz {
namespace {

void Check(bool ok, char const* what) {
    if (ok) return;
    std::fprintf(stderr, "statement_tree_fuzz: invariant broken: %s\n", what);
    std::abort();
}

char const* const kWords[] = {
    "select", "distinct", "all", "*", "**", "t.*", "a", "b", "t.a", "1", "'x'", "null", "as", ",", "from", "t", "u",
    "(", ")", "where", "a = 1", "b > 2", "and", "or", "not", "group", "by", "with", "rollup", "having", "order",
    "asc", "desc", "nulls", "first", "last", "limit", "offset", "5", "4294967296", "into", "@v", "union",
    "except", "intersect", "values", "table", "link", "join", "left", "outer", "natural", "cross", "inner", "on",
    "using", "(k)", "pivot", "(sum(v) for c in (x, y))", "for", "xml", "raw", "auto", "elements", "cdata", "json",
    "report", "p.r", ";", ";;", "insert into t values (1)", "commit", "begin", "end", "create table x",
    "drop view v", "call p()", "(select 1)", "a + 1", "'ü'", "-- c\n", "?", ":1", "count(*)", "x->y", "2",
    "descendants", "ancestors", "brothers", "of", "level", "root", "columns", "is_leaf", "t.a = t.b", "w as",
};

}  // namespace

ZK_FUZZ_TARGET(statement_tree_fuzz) {
    StartKernel();
    // Room for the corpus's wide texts (thousands of UNION branches, JOINs,
    // statements of a block); the fuzzer's own inputs stay within -max_len.
    if (size == 0 || size > 1 << 18) return 0;
    std::string const text = TextOrSplice(data, size, (data[0] & 1) != 0, kWords, std::size(kWords));
    ExactCopy copy(text);
    zsql::ZLexerToAntlr lexer(copy.begin(), copy.end());
    zsql::SqlGrammar grammar;
    grammar.put_DoAllCommands(true);
    try {
        grammar.Parse(lexer, copy.begin());
    } catch (antlr::ANTLRException const&) {
        return 0;
    }
    smart_ptr<zsql::SqlNodeList> nodes;
    try {
        nodes = grammar.BuildStatements(nullptr);
    } catch (antlr::ANTLRException const&) {
        return 0;
    } catch (xException const& e) {
        Check(e.get_ErrorCode() != 0, "a refusal has its code");
        return 0;
    }
    Check(nodes != nullptr, "a walk answers a list");
    Check(nodes->get_Count() == grammar.get_Statements().size(), "one node per statement");
    for (std::uint32_t i = 1; i <= nodes->get_Count(); ++i) {
        smart_ptr<zsql::I_SqlNode> node = nodes->get_ItemAt(i);
        Check(node != nullptr, "every statement has its node");
        Check(dynamic_cast<zsql::SqlNode*>(node.get()) != nullptr, "a statement node");
    }
    return 0;
}

}  // namespace orx::fuzz
