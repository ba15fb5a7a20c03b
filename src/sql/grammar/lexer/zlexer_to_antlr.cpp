// The token stream over the lexer.
#include "sql/grammar/lexer/zlexer_to_antlr.h"

#include <antlr/TokenStreamIOException.hpp>

#include "sql/grammar/token_types.h"

namespace orx::zsql {

// Serves the parser from a list scanned in advance: reset empties the old lists, scans the whole
// text at once and sets mNext to 1, and nextToken then walks mSignificant by that 1-based index.
// Redundant parentheses are passed over, but their bounds travel on the token after them. The
// scanned tokens point into the caller's buffer, so it must stay alive until the parser has taken
// its last token.
ZLexerToAntlr::ZLexerToAntlr(char const* begin, char const* end) {
    if (begin) reset(begin, end);
}

void ZLexerToAntlr::reset(char const* begin, char const* end) {
    Reset();
    put_SqlString(begin, end);
    ZLexerWithAllocator::GetAllTokens();
    mNext = 1;
}

antlr::RefToken ZLexerToAntlr::nextToken() {
    // Only parentheses are hidden: a ")" hidden follows a ")", a "(" hidden
    // precedes a "(", so a run of them is closers, then openers.
    std::uint32_t closersEnd = 0, closersEndByte = 0, openersStart = 0, openersStartByte = 0;
    for (; mNext <= mSignificant.size() && mSignificant[mNext - 1]->skip; ++mNext) {
        Token const& hidden = *mSignificant[mNext - 1];
        // The last closer and the first opener win. In "((a))+((b))" the outer ")" at 5 is hidden,
        // so "+" carries a closers' end of 6; the "(" hidden at 7 gives the next "(" an openers'
        // start of 7.
        if (hidden.type == tok::RIGHT_PAREN && openersStart == 0) {
            closersEnd = hidden.afterLast;
            closersEndByte = hidden.get_AfterLastByte();
        } else if (hidden.type == tok::LEFT_PAREN && openersStart == 0) {
            openersStart = hidden.position;
            openersStartByte = hidden.bytePosition;
        }
    }
    antlr::RefToken next = NextSignificant();
    if (auto* z = dynamic_cast<ZToken*>(next.get())) {
        z->setHiddenClosersEnd(closersEnd, closersEndByte);
        z->setHiddenOpenersStart(openersStart, openersStartByte);
    }
    return next;
}

antlr::RefToken ZLexerToAntlr::NextSignificant() {
    // The scanned list ends with an EOF token of its own, so this branch answers reads past that
    // one, and a stream that holds no text.
    if (mNext > mSignificant.size()) {
        ZToken* eof = new ZToken(tok::EOF_, "EOF");
        std::uint32_t unitEnd = get_CurrentPosition();
        std::uint32_t byteEnd = static_cast<std::uint32_t>(mCurrent - mBegin) + 1;
        eof->setPosition(unitEnd);
        eof->setAfterLastChar(unitEnd);
        eof->setBytes(byteEnd, byteEnd);
        eof->setLine(static_cast<int>(mLine));
        eof->setColumn(static_cast<int>(unitEnd - mLineStartUnits));
        return antlr::RefToken(eof);
    }
    Token& t = *mSignificant[mNext - 1];
    // Thrown before mNext moves, so asking again meets the same invalid token and throws again.
    if (t.type == tok::INVALID_TYPE) throw antlr::TokenStreamIOException();
    std::size_t length = 0;
    char const* text = GetNormalTokenStr(t, length);
    ZToken* z = new ZToken(static_cast<int>(t.type), std::string(text, length));
    z->setPosition(t.position);
    z->setAfterLastChar(t.afterLast);
    z->setBytes(t.bytePosition, t.get_AfterLastByte());
    z->setDelimited(t.delimited != 0);
    z->setLine(static_cast<int>(t.line));
    z->setColumn(static_cast<int>(t.column));
    ++mNext;
    return antlr::RefToken(z);
}

void ZLexerToAntlr::rollBack(unsigned long offset) {
    std::uint32_t i = mNext > mSignificant.size() ? static_cast<std::uint32_t>(mSignificant.size()) : mNext - 1;
    for (; i >= 1; --i) {
        Token const& t = *mSignificant[i - 1];
        // The offset counts from 0 and bytePosition from 1, so "<=" means the token starts before
        // the offset. In "a; b" with offset 2, "b" (byte 4) is passed and ";" (byte 2) stops the
        // walk, so "b" comes next. The walk only goes back; with no match i reaches 0 and the text
        // starts over.
        if (t.type != tok::EOF_ && t.bytePosition <= offset) break;
    }
    mNext = i + 1;
}

}  // namespace orx::zsql
