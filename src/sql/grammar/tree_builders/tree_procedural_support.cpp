/*
 * Tells statements that begin alike apart by the token types of neighbouring nodes, and checks
 * FETCH counts and labels before they reach a node. The CALL test relies on the REPORT test, since
 * both must know whether a sibling belongs to this statement or starts the next one.
 */
#include "sql/grammar/tree_builders/tree_procedural_support.h"

#include <charconv>

#include "kernel/errors/exceptions.h"
#include "sql/grammar/token_types.h"
#include "sql/procedural/node_flow.h"

namespace orx::zsql {

bool IsCallStatement(antlr::RefAST const& node) {
    if (!node || node->getType() != tok::QUERY_EXPRESSION) return false;
    // In a block the next statement follows; a result form makes it a query.
    if (antlr::RefAST next = node->getNextSibling()) {
        int const type = next->getType();
        if (type == tok::LITERAL_xml || type == tok::LITERAL_json) return false;
        // A report sibling either turns the CALL into a query, as its result form, or starts the
        // next statement and leaves the CALL as it is.
        if (type == tok::LITERAL_report && !IsReportStatement(next)) return false;
    }
    antlr::RefAST body = node->getFirstChild();
    return body && body->getType() == tok::LITERAL_call && !body->getNextSibling();
}

bool IsReportStatement(antlr::RefAST const& node) {
    if (!node || node->getType() != tok::LITERAL_report) return false;
    antlr::RefAST after = node;
    // Three steps lead from report over the two names to the place of FROM; the walk stops at null
    // when fewer siblings follow.
    for (int i = 0; i < 3 && after; ++i) after = after->getNextSibling();
    return after && after->getType() == tok::LITERAL_from;
}

std::int32_t FetchOffset(std::string const& digits) {
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that is no digit without an error, so "12x" is
    // caught only by comparing end; 2147483648 is caught by the error code.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        std::string text = "FETCH offset " + digits + " is out of range";
        throw xZSQL_Semantic(0x55502, String(text.c_str()));
    }
    return value;
}

void put_StatementLabel(smart_ptr<SqlNode> const& statement, String const& label, String const& closing) {
    // An empty closing label means none was written after END, which is accepted for a labelled
    // statement too.
    if (!closing.isEmpty() && !SameLabel(label, closing)) {
        String text("END ");
        text << closing << " closes the statement labelled " << label;
        throw xZSQL_Semantic(0x55501, text);
    }
    // Only loops and blocks carry a label; for another node, or null, both casts give null and
    // nothing is set.
    if (auto* loop = dynamic_cast<Node_LoopBase*>(statement.get())) loop->put_Label(label);
    else if (auto* block = dynamic_cast<Node_Block*>(statement.get())) block->put_Label(label);
}

}  // namespace orx::zsql
