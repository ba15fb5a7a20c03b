// ZLexerWithAllocator: tokenises a whole text at once. Its tokens come from
// a memory pool and live until the next Reset; it keeps them in lists (all,
// significant, parentheses), matches parentheses and hides the
// redundant ones, so "((a))" reaches the parser as "(a)". A lexer that keeps
// no white space keeps neither white space nor comments: its list of all
// tokens stays empty and their room is taken again by the next token.
//
// Matching and hiding take time linear in the number of parentheses, however
// deep they nest. A reset keeps the pool's newest chunk and the lists' room,
// so tokenising short texts again allocates nothing.
#pragma once

#include <cstddef>
#include <vector>

#include "sql/grammar/lexer/mem_pool.h"
#include "sql/grammar/lexer/zlexer.h"

namespace orx::zsql {

class ZLexerWithAllocator : public ZLexer {
public:
    using TokenList = std::vector<Token*>;

    ZLexerWithAllocator() = default;

    // Whether white space and comments are kept as tokens (the default), as
    // the callers that look at every token need; the parser needs only the
    // others, and a text's white space and comments can be most of its
    // tokens (each takes a token's room for as little as one byte).
    void put_KeepsSpace(bool keeps) noexcept { mKeepsSpace = keeps; }

    // Tokenises the whole text given by put_SqlString into the lists, up to
    // and including the EOF token.
    void GetAllTokens();
    // Diagnostic: the text, then every token and the keyword tokens.
    void PrintAllTokens(std::ostream& out);
    using ZLexer::GetAllTokens;

    // Empties the lists and the pool (keeping one chunk).
    void Reset() noexcept;
    // Empties them as Reset does once a text's tokens are read, and lets go
    // of the room a long text grew: its tokens take tens of times the
    // text's bytes, and were held until the next text, their lists' room
    // for good.
    void LetGo() noexcept;
    // The tokens a list keeps room for after LetGo: a short text's.
    static constexpr std::size_t kKeptTokens = 4096;

    // The token's value: a string literal unescaped, a delimited token
    // without its delimiters, any other token its text.
    char const* GetNormalTokenStr(Token& token, std::size_t& length);
    // The value of a string literal: the text between the quotes, with its
    // escapes resolved when it has any (the copy is made once, in the pool).
    char const* GetUnescapedLiteral(Token& token, std::size_t& length);

    TokenList const& get_AllTokens() const noexcept { return mAll; }
    TokenList const& get_SignificantTokens() const noexcept { return mSignificant; }
    TokenList const& get_Parentheses() const noexcept { return mParens; }
    std::uint32_t get_Depth() const noexcept { return mDepth; }

protected:
    MemPool mPool;
    TokenList mAll;
    TokenList mSignificant;
    TokenList mParens;
    std::uint32_t mDepth = 0;
    bool mKeepsSpace = true;

private:
    void OnClose(Token* close);
    void HideRedundantPairs(std::size_t fromList, std::size_t toList) noexcept;

    std::vector<std::uint32_t> mOpenStack;  // list indexes (from 0) of the open "("
};

}  // namespace orx::zsql
