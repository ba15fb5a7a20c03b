/*
 * Writes a tree depth first into one string that every call appends to. Children are reached by
 * recursion and siblings by a loop, so the stack grows with the nesting, not with the length of a
 * sibling list.
 */
#include "sql/grammar/parser/ast_dump.h"

#include <cctype>

#include "sql/grammar/token_types.h"

namespace orx::zsql {
namespace {

bool SameWord(std::string const& text, std::string const& name) {
    if (text.size() != name.size()) return false;
    // tolower is undefined for negative values, which a plain char gives for non-ASCII bytes where
    // it is signed.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

void DumpNode(antlr::RefAST const& node, std::string& out) {
    int type = node->getType();
    std::string name = type >= 0 && type < kParserTokenCount ? kParserTokenNames[type] : std::to_string(type);
    std::string text = node->getText();
    // "select" and ';' name their own text.
    std::string bare = name;
    // A node of type "select" with the text SELECT matches the bare word, so no "=SELECT" is
    // added.
    if (bare.size() >= 2 && (bare.front() == '"' || bare.front() == '\'') && bare.back() == bare.front())
        bare = bare.substr(1, bare.size() - 2);
    antlr::RefAST child = node->getFirstChild();
    if (child) out += '(';
    out += name;
    if (!SameWord(text, bare) && !SameWord(text, name)) out += "=" + text;
    for (; child; child = child->getNextSibling()) {
        out += ' ';
        DumpNode(child, out);
    }
    // The loop has left child null, so the first child is asked for again to match the opening
    // parenthesis.
    if (node->getFirstChild()) out += ')';
}

}  // namespace

std::string DumpTree(antlr::RefAST const& first) {
    std::string out;
    for (antlr::RefAST n = first; n; n = n->getNextSibling()) {
        if (!out.empty()) out += ' ';
        DumpNode(n, out);
    }
    return out;
}

}  // namespace orx::zsql
