/*
 * Turns expression texts and hand-written tree notations into syntax trees, walks them into
 * expression nodes and renders the result, or the error, as one short string that tests can
 * compare. A text is lexed, parsed by the expr rule and walked; a notation is read by a recursive
 * parser that hands its {e:} and {c:} parts back to that same grammar. Evaluation prepares the
 * node and reads its value by result type. The SQLite side formats its answers alike, so both
 * strings can be compared directly.
 */
#include "tree_walk_support.h"

#include <sqlite3.h>

#include <antlr/ANTLRException.hpp>
#include <antlr/ASTFactory.hpp>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "ZSQL_Parser.hpp"
#include "ZSQL_TreeParser.hpp"
#include "expressions/environment.h"
#include "kernel/objects/compile_expression.h"
#include "kernel/errors/exceptions.h"
#include "sql/grammar/parser/syntax_node.h"
#include "sql/grammar/token_types.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"
#include "zshared/streams/string_stream.h"

namespace orx::zsql::test {

namespace {

// Fifteen significant digits hide differences in the last bits of a double: 0.1 + 0.2 prints as
// "real 0.3". A whole number shows no point, so 1.0 gives "real 1".
std::string Real(double d) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", d);
    return std::string("real ") + text;
}

// Built once, on first use. Quotes are stripped so that a notation can say case or + bare. Because
// emplace keeps an existing entry, two token names that become equal without their quotes resolve
// to the lower type number.
std::map<std::string, int> const& TypesByName() {
    static std::map<std::string, int> const types = [] {
        std::map<std::string, int> m;
        for (int t = 0; t < kTreeTokenCount; ++t) {
            std::string name = kTreeTokenNames[t];
            if (name.size() > 2 && (name.front() == '"' || name.front() == '\''))
                name = name.substr(1, name.size() - 2);
            m.emplace(name, t);
        }
        return m;
    }();
    return types;
}

// The tree the grammar's expr rule makes of the text (a copy the caller may
// give siblings).
antlr::RefAST Parsed(std::string const& text) {
    // Kept for the whole run and never freed.
    static antlr::ASTFactory* factory = new antlr::ASTFactory();
    ZLexerToAntlr lexer(text.data(), text.data() + text.size());
    ZSQL_Parser parser(lexer);
    parser.initializeASTFactory(*factory);
    parser.setASTFactory(factory);
    parser.Reset(text.data());
    parser.expr();
    // The expr rule stops where an expression ends, so "1 2" would parse as 1 alone; anything left
    // before the end of the text is refused here.
    if (parser.LA(1) != antlr::Token::EOF_TYPE) throw std::invalid_argument("not one whole text: " + text);
    // dupTree copies the root and what is below it, without siblings, so linking the copy into
    // another tree leaves the parser's own tree unchanged.
    return factory->dupTree(parser.getAST());
}

antlr::RefAST ParseTreeText(antlr::ASTFactory& f, std::string const& treeText, std::size_t& at);

// "left op right" (blank-separated, the operands expression texts) as the
// tree a search condition of one comparison has.
antlr::RefAST ComparisonTree(antlr::ASTFactory& f, std::string const& text) {
    // Only the first two blanks split the text, so the right operand may contain blanks and the
    // left may not. For "1 < 2" they stand at 1 and 3, giving the operator "<" and the operands
    // "1" and "2". The operator must be a node type's name.
    std::size_t first = text.find(' ');
    std::size_t second = text.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos)
        throw std::invalid_argument("no comparison: " + text);
    std::string treeText = "PRED_BOOL_OR(PRED_BOOL_AND(PRED_BOOL_NOT(PRED_BOOL_TEST(PRED_COMPARE(" +
                       text.substr(first + 1, second - first - 1) + ", ROW_VALUE_EXPR({e:" + text.substr(0, first) +
                       "}), ROW_VALUE_EXPR({e:" + text.substr(second + 1) + "}))))))";
    std::size_t at = 0;
    return ParseTreeText(f, treeText, at);
}

// Reads one node with its children and leaves `at` just past it. A following comma is not
// consumed: the caller decides whether it separates children or top-level siblings.
antlr::RefAST ParseTreeText(antlr::ASTFactory& f, std::string const& treeText, std::size_t& at) {
    auto stop = [&](char c) { return c == '(' || c == ')' || c == ',' || c == ':'; };
    while (at < treeText.size() && treeText[at] == ' ') ++at;
    if (at < treeText.size() && treeText[at] == '{') {
        std::size_t close = treeText.find('}', at);
        // The first closing brace ends the part, so the inner text cannot contain one. In "{e:1}"
        // the brace is at 4, and the inner text starts at 3 with length 4 - 0 - 3 = 1.
        if (close == std::string::npos || (treeText.compare(at + 1, 2, "e:") != 0 && treeText.compare(at + 1, 2, "c:") != 0))
            throw std::invalid_argument("bad {...} in " + treeText);
        bool const condition = treeText[at + 1] == 'c';
        std::string const inner = treeText.substr(at + 3, close - at - 3);
        at = close + 1;
        return condition ? ComparisonTree(f, inner) : Parsed(inner);
    }
    std::size_t start = at;
    while (at < treeText.size() && !stop(treeText[at])) ++at;
    std::string name = treeText.substr(start, at - start);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::string text = name;
    if (at < treeText.size() && treeText[at] == ':') {
        // Unlike the name, the text keeps its blanks and may hold further colons: "identifier:a:b"
        // has the text "a:b".
        start = ++at;
        while (at < treeText.size() && treeText[at] != '(' && treeText[at] != ')' && treeText[at] != ',') ++at;
        text = treeText.substr(start, at - start);
    }
    int type = 0;
    if (!name.empty() && name[0] == '#') {
        // A numbered type skips the name lookup; without a text of its own the node's text stays
        // "#N".
        type = std::stoi(name.substr(1));
    } else {
        auto found = TypesByName().find(name);
        if (found == TypesByName().end()) throw std::invalid_argument("no node type " + name);
        type = found->second;
    }
    antlr::RefAST node = f.create(type, text);
    if (at < treeText.size() && treeText[at] == '(') {
        ++at;
        for (;;) {
            // The recursion stops at this list's comma or closing parenthesis, which the checks
            // below then consume.
            node->addChild(ParseTreeText(f, treeText, at));
            if (at < treeText.size() && treeText[at] == ',') {
                ++at;
                continue;
            }
            if (at >= treeText.size() || treeText[at] != ')') throw std::invalid_argument("unclosed " + name);
            ++at;
            break;
        }
    }
    return node;
}

}  // namespace

std::string CodedText(xException const& e) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", e.get_ErrorCode());
    std::string out = std::string("error ") + code;
    if (char16_t const* a = e.get_Arg(0)) out += " " + String(a).toUtf8();
    return out;
}

// A blank is only remembered when met and written before the next visible character, so leading
// and trailing ones vanish: " a\n\tb " gives "a b".
std::string DumpLine(I_Node& node) {
    String_Stream stream;
    node.Dump(stream);
    std::string line;
    bool blank = false;
    for (char c : stream.get_String().toUtf8()) {
        if (c == '\n' || c == '\t' || c == ' ') {
            blank = !line.empty();
            continue;
        }
        if (blank) line += ' ';
        blank = false;
        line += c;
    }
    return line;
}

antlr::RefAST TreeOf(std::string const& treeText) {
    static antlr::ASTFactory* factory = [] {
        auto* f = new antlr::ASTFactory();
        // The factory picks a node's maker by its type, so its table is sized for the token types
        // before any node is created.
        f->setMaxNodeType(kTreeTokenCount);
        return f;
    }();
    std::size_t at = 0;
    antlr::RefAST first = ParseTreeText(*factory, treeText, at);
    // Top-level siblings: "if, cond, a, b".
    antlr::RefAST last = first;
    while (at < treeText.size() && treeText[at] == ',') {
        ++at;
        antlr::RefAST next = ParseTreeText(*factory, treeText, at);
        last->setNextSibling(next);
        last = next;
    }
    return first;
}

std::string CompiledConditionAnswer(std::string const& text) {
    // Parsing stands outside the try: a coded error raised here leaves the function instead of
    // becoming an "error N" answer.
    smart_ptr<I_ENode> node = ParseCommand_Alg(nullptr, String::fromUtf8(text).c_str());
    if (!node) return "no tree";
    try {
        Environment env;
        // Preprocess may answer a replacement node, which must be read instead of the original; a
        // null answer keeps the node as it is.
        if (smart_ptr<I_ENode> r = node->Preprocess(&env)) node = r;
        return std::to_string(node->long_val(1));
    } catch (xException const& e) {
        return "error " + std::to_string(e.get_ErrorCode());
    }
}

ENodeRef BuildExpression(std::string const& text, I_DatabaseEx* db) {
    ZLexerToAntlr lexer(text.data(), text.data() + text.size());
    SyntaxTreeFactory factory;
    ZSQL_Parser parser(lexer);
    parser.initializeASTFactory(factory);
    parser.setASTFactory(&factory);
    parser.Reset(text.data());
    parser.expr();
    if (parser.LA(1) != antlr::Token::EOF_TYPE)
        throw antlr::ANTLRException("not one expression: " + parser.LT(1)->getText());
    // The walk runs before this function returns, while the local factory and parser that made the
    // tree are still alive.
    return WalkExpression(parser.getAST(), db);
}

ENodeRef WalkExpression(antlr::RefAST tree, I_DatabaseEx* db) {
    ZSQL_TreeParser walker;
    walker.put_BaseDatabase(db);
    return walker.expr(tree, SelectListRef(), XNodeRef());
}

// Each branch reads the value first and asks is_null afterwards; keep that order when adding a
// type. Money is read as a double and so prints as "real".
std::string ValueOf(ENodeRef built, I_DatabaseEx* db) {
    try {
        smart_ptr<I_ENode> node(built);
        Environment env(db);
        if (smart_ptr<I_ENode> r = node->Preprocess(&env)) node = r;
        switch (node->get_ResultType()) {
            case I_ENode::kInt: {
                long long v = node->llong_val(0);
                return node->is_null() ? "NULL" : "int " + std::to_string(v);
            }
            case I_ENode::kDouble:
            case I_ENode::kMoney: {
                double v = node->double_val(0);
                return node->is_null() ? "NULL" : Real(v);
            }
            default: {
                std::unique_ptr<String> t = node->str_val(0, -1);
                return node->is_null() || !t ? "NULL" : "text '" + t->toUtf8() + "'";
            }
        }
    } catch (xException const& e) {
        return CodedText(e);
    }
}

std::string OutcomeOfTree(antlr::RefAST tree, I_DatabaseEx* db, SelectListRef list) {
    try {
        ZSQL_TreeParser walker;
        walker.put_BaseDatabase(db);
        ENodeRef built = walker.expr(tree, list, XNodeRef());
        std::string out = built ? ValueOf(built, db) : "no node";
        // Items count from 1, and the list is read only after the walk had its chance to fill it.
        // ValueOf turns a column's coded error into words, so one failing column does not hide the
        // others. A column without an expression value shows as "?".
        for (std::uint32_t i = 1; list && i <= list->get_Count(); ++i) {
            auto* column = dynamic_cast<SelectList_Elem_Expr*>(list->get_ItemAt(i).get());
            out += " | " + (column && column->get_Value() ? ValueOf(AsENode(column->get_Value()), db) : "?");
            if (column && !column->get_Alias().isEmpty()) out += " AS " + column->get_Alias().toUtf8();
        }
        return out;
    } catch (xException const& e) {
        return CodedText(e);
    } catch (antlr::ANTLRException const& e) {
        return "recognition: " + e.toString();
    }
}

std::string Outcome(std::string const& text, I_DatabaseEx* db) {
    try {
        // Coded errors of evaluation come back from ValueOf already in words; the handlers below
        // serve the parse and the walk.
        return ValueOf(BuildExpression(text, db), db);
    } catch (xException const& e) {
        return CodedText(e);
    } catch (antlr::ANTLRException const& e) {
        return "recognition: " + e.toString();
    }
}

std::string SqliteOutcome(std::string const& text) {
    sqlite3* db = nullptr;
    // Each call opens its own empty in-memory database, so the text can refer to no tables and
    // nothing carries over between calls.
    sqlite3_open(":memory:", &db);
    std::string sql = "SELECT " + text;
    sqlite3_stmt* st = nullptr;
    std::string out = "NULL";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        // The message belongs to the connection, so it is copied before the close.
        out = std::string("error: ") + sqlite3_errmsg(db);
    } else if (sqlite3_step(st) == SQLITE_ROW) {
        switch (sqlite3_column_type(st, 0)) {
            case SQLITE_INTEGER: out = "int " + std::to_string(sqlite3_column_int64(st, 0)); break;
            case SQLITE_FLOAT: out = Real(sqlite3_column_double(st, 0)); break;
            case SQLITE_TEXT:
                out = std::string("text '") + reinterpret_cast<char const*>(sqlite3_column_text(st, 0)) + "'";
                break;
            default: break;
        }
    }
    // The statement must go before its connection, since sqlite3_close refuses while one is open.
    // After a failed prepare the pointer is null, which finalize accepts.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

}  // namespace orx::zsql::test
