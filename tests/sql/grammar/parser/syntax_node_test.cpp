// The parser's syntax node: its text, kept inside the node up to
// SyntaxNode::kInlineText bytes and in a block of its own past them, reads
// back as set across that length, over a text of the other form, and in a
// clone; and the room a parse holds for a long UNION chain follows its
// branches.
#include <gtest/gtest.h>
#include <malloc.h>

#include <string>

#include "sql/grammar/lexer/zlexer_to_antlr.h"
#include "sql/grammar/parser/syntax_node.h"
#include "sql/grammar/sql_grammar.h"
#include "support/text_chain.h"

namespace orx::zsql {
namespace {

TEST(SyntaxNodeText, ReadsBackAsSetAtEveryLengthAndForm) {
    std::size_t const inlineText = SyntaxNode::kInlineText;
    std::string const lengths[] = {
        "",
        "a",
        std::string(inlineText - 1, 'b'),
        std::string(inlineText, 'c'),
        std::string(inlineText + 1, 'd'),
        std::string(1000, 'e'),
        std::string("x\0y", 3),
        std::string("SELECT_ELEM_LIST"),
    };
    for (std::string const& first : lengths)
        for (std::string const& second : lengths) {
            antlr::RefAST node = SyntaxNode::factory();
            node->initialize(7, first);
            EXPECT_EQ(node->getText(), first);
            EXPECT_EQ(node->getType(), 7);
            // A text of the other form in its place, then a copy of each.
            antlr::RefAST const copy = node->clone();
            node->setText(second);
            EXPECT_EQ(node->getText(), second);
            EXPECT_EQ(copy->getText(), first);
            EXPECT_EQ(copy->getType(), 7);
            antlr::RefAST other = SyntaxNode::factory();
            other->initialize(node);
            EXPECT_EQ(other->getText(), second);
        }
}

std::size_t HeapInUse() {
    struct mallinfo2 const m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
}

TEST(SyntaxNodeText, AParseHoldsRoomThatFollowsTheBranchesOfAUnion) {
#ifdef ZK_SANITIZED
    GTEST_SKIP() << "the sanitizers' allocators count blocks their own way";
#endif
    // A parse holds every token and syntax node of its text at once, the
    // statement's peak: a branch `SELECT i UNION ALL ` held 1.31 to 1.36 KB
    // while each of its eight or so nodes kept a string beside its type,
    // 1.17 to 1.21 KB now. Counted at two sizes ten times apart, a branch
    // takes no more at the larger.
    int const sizes[] = {2000, 20000};
    double perBranch[2] = {};
    for (int k = 0; k < 2; ++k) {
        std::string const text = orx::test::Chain(sizes[k], " UNION ALL ", [](int i) {
            return "SELECT " + std::to_string(i);
        });
        std::size_t const before = HeapInUse();
        {
            // As the statement run's parser reads a text: its lexer keeps
            // no white space.
            ZLexerToAntlr lexer;
            lexer.put_KeepsSpace(false);
            lexer.reset(text.data(), text.data() + text.size());
            SqlGrammar grammar;
            grammar.Parse(lexer, text.data());
            ASSERT_TRUE(grammar.get_Tree());
            perBranch[k] = static_cast<double>(HeapInUse() - before) / sizes[k];
        }
        EXPECT_LE(perBranch[k], 1260.0) << sizes[k] << " branches";
    }
    EXPECT_LE(perBranch[1], perBranch[0] * 1.1);
}

}  // namespace
}  // namespace orx::zsql
