#include "tree_walk_support.h"

#include <sqlite3.h>

#include <antlr/ANTLRException.hpp>
#include <antlr/ASTFactory.hpp>
#include <cstdio>
#include <memory>

#include "ZSQL_Parser.hpp"
#include "ZSQL_TreeParser.hpp"
#include "expressions/environment.h"
#include "kernel/exceptions.h"
#include "sql/grammar/zlexer_to_antlr.h"

namespace orx::zsql::test {

namespace {

std::string Real(double d) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", d);
    return std::string("real ") + text;
}

std::string Coded(xException const& e) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", e.get_ErrorCode());
    std::string out = std::string("error ") + code;
    if (char16_t const* a = e.get_Arg(0)) out += " " + String(a).toUtf8();
    return out;
}

}  // namespace

ENodeRef BuildExpression(std::string const& text, I_DatabaseEx* db) {
    ZLexerToAntlr lexer(text.data(), text.data() + text.size());
    antlr::ASTFactory factory;
    ZSQL_Parser parser(lexer);
    parser.initializeASTFactory(factory);
    parser.setASTFactory(&factory);
    parser.Reset(text.data());
    parser.expr();
    if (parser.LA(1) != antlr::Token::EOF_TYPE)
        throw antlr::ANTLRException("not one expression: " + parser.LT(1)->getText());
    return WalkExpression(parser.getAST(), db);
}

ENodeRef WalkExpression(antlr::RefAST tree, I_DatabaseEx* db) {
    ZSQL_TreeParser walker;
    walker.put_BaseDatabase(db);
    return walker.expr(tree, SelectListRef(), XNodeRef());
}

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
        return Coded(e);
    }
}

std::string OutcomeOfTree(antlr::RefAST tree, I_DatabaseEx* db) {
    try {
        return ValueOf(WalkExpression(tree, db), db);
    } catch (xException const& e) {
        return Coded(e);
    } catch (antlr::ANTLRException const& e) {
        return "recognition: " + e.toString();
    }
}

std::string Outcome(std::string const& text, I_DatabaseEx* db) {
    try {
        return ValueOf(BuildExpression(text, db), db);
    } catch (xException const& e) {
        return Coded(e);
    } catch (antlr::ANTLRException const& e) {
        return "recognition: " + e.toString();
    }
}

std::string SqliteOutcome(std::string const& text) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    std::string sql = "SELECT " + text;
    sqlite3_stmt* st = nullptr;
    std::string out = "NULL";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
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
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

}  // namespace orx::zsql::test
