/*
 * Supports the query rules with statement lists, checks that throw before an unsupported form
 * becomes a node, and the building of set operation chains. SetOperationChain is the one part with
 * state: it is constructed with the kinds of its steps before the operands are built, takes the
 * first operand through Start, then one Add per step in order, and is read through get_Result. Its
 * constructor raises and its destructor lowers a counter that the caller owns, so the counter must
 * outlive the chain.
 */
#include "sql/grammar/tree_builders/tree_query_support.h"

#include <antlr/RecognitionException.hpp>
#include <charconv>

#include "kernel/errors/exceptions.h"
#include "sql/grammar/token_types.h"

namespace orx::zsql {

SqlNodeListRef NewStatementList() { return SqlNodeListRef(new SqlNodeList(10, kOwnItems)); }

void AppendStatement(SqlNodeList& list, SqlNodeRef const& node) {
    if (node) {
        list.AddItem(smart_ptr<I_SqlNode>(node.get()));
        return;
    }
    list.AddItem(smart_ptr<I_SqlNode>(make_empty_expr().get()));
}

void RefuseStatement(char const* name) { throw xFeatureError(0x0A000, String::fromUtf8(name)); }

namespace {

bool IsWordNode(antlr::RefAST const& node) {
    // ANTLR puts a placeholder of this type where a rule looks past the last sibling; it is a
    // node, not null, so it needs its own test.
    if (!node || node->getType() == antlr::Token::NULL_TREE_LOOKAHEAD) return false;
    std::string const text = node->getText();
    if (text.empty()) return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')) return false;
    // Keywords come after the parser's own node types; names and strings
    // are no keywords even when they read like words.
    int const type = node->getType();
    return type > tok::LAST_IMAGINARY_TOKEN && type != tok::IDENTIFIER && type != tok::DELIMITED &&
           type != tok::STRING_LITERAL && type != tok::STRING_LITERAL_HEX;
}

}  // namespace

void RefuseStatementWords(antlr::RefAST const& first) {
    std::string name;
    int words = 0;
    // Stops at the first sibling that is no keyword and after eight words at the latest, so
    // create, view and an identifier give "CREATE VIEW".
    for (antlr::RefAST n = first; IsWordNode(n) && words < 8; n = n->getNextSibling(), ++words) {
        if (!name.empty()) name += ' ';
        for (char c : n->getText()) name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    RefuseStatement(name.empty() ? "statement" : name.c_str());
}

std::uint32_t CheckedNumber(std::string const& digits, char const* clause) {
    std::uint32_t value = 0;
    // 4294967295 is read, while 4294967296 sets ec. Trailing text such as in "12a" sets no error
    // and shows only in end.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size())
        throw xZSQL_Semantic(0x55502, String::fromUtf8(std::string(clause) + " " + digits + " is out of range"));
    return value;
}

FieldDescRef AsFieldDesc(ENodeRef const& field, char const* clause) {
    auto* desc = dynamic_cast<ENode_Field_Desc*>(field.get());
    if (!desc) throw xFeatureError(0x0A000, String::fromUtf8(clause));
    return FieldDescRef(desc);
}

void KeepOwnOrder(Node_QueryExpr const& query) {
    if (query.get_HasLimit()) RefuseStatement("ORDER BY over a parenthesised query with a LIMIT");
}

void KeepOwnLimit(Node_QueryExpr const& query) {
    if (query.get_HasLimit()) RefuseStatement("LIMIT over a parenthesised query with a LIMIT");
}

void RequireColumns(Node_SelectList const& list) {
    if (list.get_Count() == 0) throw xZSQL_Semantic(0x55502, String("select list without a column"));
}

EOrderNulls NullsOrder(bool first, bool last) {
    // FIRST wins should both flags be set.
    if (first) return kNullsFirst;
    return last ? kNullsLast : kNullsUnwritten;
}

bool IsParenthesisedJoin(antlr::RefAST const& item) {
    if (!item || item->getType() != tok::NON_JOIN_TABLE) return false;
    antlr::RefAST const query = item->getFirstChild();
    // An alias would stand as a sibling of the query, and an ORDER BY or LIMIT as a sibling of the
    // join below it; either one makes the item a derived table.
    if (!query || query->getType() != tok::QUERY_EXPRESSION || query->getNextSibling()) return false;
    antlr::RefAST const body = query->getFirstChild();
    return body && body->getType() == tok::LITERAL_join && !body->getNextSibling();
}

// ---- chains of set operations

SetOperationChain::SetOperationChain(std::vector<Node_RelationalAlgebra::EKind> kinds, std::uint32_t& nesting)
    : mKinds(std::move(kinds)), mNesting(nesting) {
    // Counts the nodes Add will make: one for each step except a UNION right after a UNION. UNION,
    // UNION, EXCEPT, UNION count 1 + 0 + 1 + 1 = 3.
    for (std::size_t k = 0; k < mKinds.size(); ++k)
        if (k == 0 || mKinds[k] != Node_RelationalAlgebra::kUnion || mKinds[k - 1] != Node_RelationalAlgebra::kUnion)
            ++mNodes;
    mNesting += mNodes;
    if (mNesting > kMaxSetOperationNesting) {
        // A constructor that throws gets no destructor call, so the count is taken back here;
        // otherwise the caller's counter would stay too high.
        mNesting -= mNodes;
        mNodes = 0;
        throw antlr::RecognitionException("statement nested too deeply");
    }
}

void SetOperationChain::Add(bool all, QueryExprRef operand) {
    // The kind comes from the constructor's list, so calls must match it in number and order; at()
    // throws on a step beyond its end.
    Node_RelationalAlgebra::EKind const kind = mKinds.at(mNext++);
    // mUnion is set only by a UNION step of this chain, so a first operand that is itself a union
    // is not extended but becomes the left operand of a new node.
    if (kind == Node_RelationalAlgebra::kUnion && mUnion && mResult.get() == mUnion) {
        mUnion->AppendUnionOperand(std::move(operand), all);
        return;
    }
    switch (kind) {
        case Node_RelationalAlgebra::kUnion: mResult = make_query_union(mResult, operand, all); break;
        case Node_RelationalAlgebra::kExcept: mResult = make_query_except(mResult, operand, all); break;
        case Node_RelationalAlgebra::kIntersect: mResult = make_query_intersect(mResult, operand, all); break;
    }
    // Another kind of step clears the pointer, so the next UNION starts a node over the result so
    // far instead of joining an earlier one.
    mUnion = kind == Node_RelationalAlgebra::kUnion ? dynamic_cast<Node_RelationalAlgebra*>(mResult.get()) : nullptr;
    // The UNIONs right after join this node: room for them all at once,
    // not a copy of the operands at each growth.
    if (!mUnion) return;
    std::size_t unions = 0;
    while (mNext + unions < mKinds.size() && mKinds[mNext + unions] == Node_RelationalAlgebra::kUnion) ++unions;
    // The node already has two operands, and each UNION right after adds one: for a UNION b UNION
    // c UNION d, two more follow the first step, giving room for 4.
    mUnion->ReserveOperands(2 + unions);
}

}  // namespace orx::zsql
