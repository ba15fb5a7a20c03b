// I_SqlGrammar: what the statement run needs of the generated grammar: the
// parser (start rule `sql`, the statement bounds it records) and the tree
// builder (one statement node per statement, empty statements included).
// The SQL parser object owns one grammar beside its lexer; the grammar reads
// its tokens from that lexer.
//
// The statement run cuts its UTF-16 script by the bounds in UTF-16 units, the
// dump loader its UTF-8 chunks by the bounds in bytes (ZToken carries both).
//
// Until a grammar is installed (SetSqlGrammarMaker) SQL text cannot be
// parsed, and every parse fails with xFeatureError 0xA000.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sql/i_sql_node.h"
#include "values/array_forms.h"

namespace orx {
class I_DatabaseEx;
}

namespace orx::zsql {

class ZLexerToAntlr;

using SqlNodeList = ArrayOfSmartPtrs<smart_ptr<I_SqlNode>>;

// Where one statement of a parsed text lies: its first character and the
// place just after its ";" (after its last token when it has none), in
// UTF-16 units and in bytes, from 1. An end the parser did not record is 0
// (a statement followed directly by the next one): the statement then ends
// where the next one begins.
struct StatementBounds {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t startByte = 0;
    std::uint32_t endByte = 0;
};

class I_SqlGrammar {
public:
    virtual ~I_SqlGrammar() = default;

    // On: the whole text; off: one statement ended by ";" at a time, its
    // recognition errors reaching the caller unconverted.
    virtual void put_DoAllCommands(bool on) = 0;
    virtual bool get_DoAllCommands() const = 0;
    // The offset of the text's first byte within the positions the tokens
    // carry (the rule that copies a CHECK condition's text subtracts it).
    virtual void put_TextBase(std::uint32_t base) = 0;

    // Resets the parser to the text and runs the start rule over the
    // lexer's tokens. Recognition errors leave as antlr::ANTLRException.
    virtual void Parse(ZLexerToAntlr& lexer, char const* text) = 0;
    // The bounds of the statements of the last parse, in order.
    virtual std::vector<StatementBounds> const& get_Statements() const = 0;
    // The statement nodes of the last parse, made for the database;
    // recognition errors leave as antlr::ANTLRException. Null: none.
    virtual smart_ptr<SqlNodeList> BuildStatements(I_DatabaseEx* db) = 0;
};

using SqlGrammarMaker = std::unique_ptr<I_SqlGrammar> (*)();

// The maker of the grammar every SQL parser object uses; parsers made
// before a change keep theirs.
void SetSqlGrammarMaker(SqlGrammarMaker maker);
SqlGrammarMaker GetSqlGrammarMaker();

}  // namespace orx::zsql
