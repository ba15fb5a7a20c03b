// Whole-text tokenising, parenthesis matching and unescaping.
#include "sql/grammar/lexer/zlexer_with_allocator.h"

#include <new>

#include "sql/grammar/token_types.h"

namespace orx::zsql {

// Scans a text into token records placed in mPool and links parentheses while scanning.
// GetAllTokens hands each ")" to OnClose, which pairs it with the latest open "(" and, once the
// nesting is back to zero, has HideRedundantPairs mark the finished group. The lists hold bare
// pointers into the pool, so both are emptied together, and a token pointer kept from an earlier
// text is invalid after that. GetAllTokens appends without clearing, so a new text needs this call
// first.
void ZLexerWithAllocator::Reset() noexcept {
    mAll.clear();
    mSignificant.clear();
    mParens.clear();
    mOpenStack.clear();
    mDepth = 0;
    mPool.reset(false);
}

void ZLexerWithAllocator::LetGo() noexcept {
    Reset();
    mPool.trim();
    // clear() keeps a vector's capacity; swapping with an empty temporary gives it back. Room for
    // 4096 entries is kept, room for 4097 is released.
    for (TokenList* list : {&mAll, &mSignificant, &mParens})
        if (list->capacity() > kKeptTokens) TokenList().swap(*list);
    if (mOpenStack.capacity() > kKeptTokens) std::vector<std::uint32_t>().swap(mOpenStack);
}

void ZLexerWithAllocator::GetAllTokens() {
    Token* spare = nullptr;  // a white space or comment token's room, not kept
    while (true) {
        // Token's members have no initialisers and a reused record still holds the last token's
        // fields, so the code below relies on GetNextToken to set them.
        Token* t = spare ? spare : new (mPool.allocateRaw(sizeof(Token), alignof(Token))) Token;
        spare = nullptr;
        GetNextToken(t);
        Advance(*t);
        bool const significant = t->type != tok::WS && t->type != tok::SL_COMMENT && t->type != tok::ML_COMMENT;
        if (mKeepsSpace) mAll.push_back(t);
        if (!significant) {
            if (!mKeepsSpace) spare = t;
        } else {
            mSignificant.push_back(t);
            t->significantIndex = static_cast<std::uint32_t>(mSignificant.size());
            if (t->type == tok::LEFT_PAREN) {
                // Taken before the push, so the size is the index from 0 that this "(" is about to
                // get.
                mOpenStack.push_back(static_cast<std::uint32_t>(mParens.size()));
                mParens.push_back(t);
                ++mDepth;
            } else if (t->type == tok::RIGHT_PAREN) {
                OnClose(t);
            }
        }
        // Tested after the push, so EOF is the last significant token.
        if (t->type == tok::EOF_) break;
    }
}

// For "((a))" the significant indexes run 1 to 5 and the list indexes 0 to 3. The first ")" (4)
// pairs with "(" 2, the second (5) with "(" 1, which brings the depth to 0 and checks list entries
// 0 to 3. A ")" with nothing open is listed but gets no partner and leaves the depth alone.
void ZLexerWithAllocator::OnClose(Token* close) {
    std::size_t closeList = mParens.size();
    mParens.push_back(close);
    if (mDepth < 1) return;  // no "(" for it
    std::size_t openList = mOpenStack.back();
    mOpenStack.pop_back();
    Token* open = mParens[openList];
    open->partnerOfOpen = close->significantIndex;
    open->listIndexOfClose = static_cast<std::uint32_t>(closeList + 1);
    close->partnerOfClose = open->significantIndex;
    close->listIndexOfOpen = static_cast<std::uint32_t>(openList + 1);
    // Waits for the outermost ")", so each pair inside already has its partners. Inside a "(" that
    // is never closed the depth stays above zero and no pair is hidden.
    if (--mDepth == 0) HideRedundantPairs(openList, closeList);
}

// A pair whose "(" is followed at once by the "(" of another pair whose ")"
// comes just before its own ")" only wraps that pair: it is hidden. Each
// pair of the closed group is looked at once, by indexes.
void ZLexerWithAllocator::HideRedundantPairs(std::size_t fromList, std::size_t toList) noexcept {
    for (std::size_t i = fromList; i <= toList; ++i) {
        Token* open = mParens[i];
        if (open->type != tok::LEFT_PAREN || open->partnerOfOpen == 0) continue;
        // significantIndex counts from 1, so used as an index from 0 it lands on the next token.
        // One exists, since the partner checked above comes later.
        Token* inner = mSignificant[open->significantIndex];  // the token after "("
        if (inner->type != tok::LEFT_PAREN || inner->partnerOfOpen == 0) continue;
        // In "((a))" the inner ")" is 4 and the outer 5, so the outer pair is hidden. In
        // "((a)+(b))" they are 4 and 9, and the outer pair stays.
        if (inner->partnerOfOpen + 1 != open->partnerOfOpen) continue;
        open->skip = 1;
        mSignificant[open->partnerOfOpen - 1]->skip = 1;
    }
}

char const* ZLexerWithAllocator::GetUnescapedLiteral(Token& token, std::size_t& length) {
    char const* value = token.start + 1;
    std::size_t n = token.length >= 2 ? token.length - 2 : 0;
    // Without escapes the value is a slice of the text with no terminating zero, so callers must
    // go by length.
    if (token.escapes == 0) {
        length = n;
        return value;
    }
    if (!token.unescaped) {
        // An escape turns two bytes into one, so the value never outgrows n; the extra byte is for
        // the zero.
        char* copy = static_cast<char*>(mPool.allocate(n + 1));
        char* out = copy;
        char const* end = value + n;
        for (char const* p = value; p < end; ++p) {
            // A backslash or quote that is the last byte of the value has nothing to pair with and
            // is copied as it is. The seven bytes a\'b''c become the five a'b'c, and \n gives the
            // letter n, not a line break.
            bool pair = p + 1 < end;
            if (*p == '\\' && pair) {
                *out++ = *++p;  // "\\", "\'" and a backslash before any other character
            } else if (*p == '\'' && pair && p[1] == '\'') {
                *out++ = '\'';
                ++p;
            } else {
                *out++ = *p;
            }
        }
        *out = 0;
        token.unescaped = copy;
        token.unescapedLength = static_cast<std::uint32_t>(out - copy);
    }
    length = token.unescapedLength;
    return token.unescaped;
}

char const* ZLexerWithAllocator::GetNormalTokenStr(Token& token, std::size_t& length) {
    // Tested before the delimiters, since the branch below returns the inside as written, with no
    // escapes resolved.
    if (token.type == tok::STRING_LITERAL) return GetUnescapedLiteral(token, length);
    if (token.delimited && token.length >= 2) {
        length = token.length - 2;
        return token.start + 1;
    }
    length = token.length;
    return token.start;
}

void ZLexerWithAllocator::PrintAllTokens(std::ostream& out) {
    std::string const rule(54, '=');
    out << rule << "\n";
    out.write(mBegin, mEnd - mBegin);
    out << "\n" << rule << "\n";
    auto print = [&](Token const* t) {
        out << " isKeyWord = " << (t->keyword ? 1 : 0) << " tokType = " << t->type << " tokLen = " << t->length
            << " tokPos = " << t->position << " tokLine = " << t->line << " tokCol = " << t->column << " tok = ";
        if (t->type == tok::INVALID_TYPE)
            out << "ERROR !!!";
        else
            out.write(t->start, t->length);
        if (t->type == tok::STRING_LITERAL) out << " EscapeCount = " << t->escapes;
        out << "\n";
    };
    out << "All Tokens:\n";
    for (Token const* t : mAll) print(t);
    out << "Keyword Tokens:\n";
    for (Token const* t : mSignificant)
        if (t->keyword) print(t);
}

}  // namespace orx::zsql
