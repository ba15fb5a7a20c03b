// The lexer as the parser's token stream: ZLexerToAntlr tokenises a text
// once and hands its significant tokens, redundant parentheses left out, to
// the ANTLR 2 parser as ZTokens. A ZToken is the runtime's CommonToken with
// the positions the statement bounds are taken from: where the token starts
// and just after it ends, in UTF-16 units (the statement run cuts its UTF-16
// script there) and in bytes (the dump loader cuts its UTF-8 chunks there).
//
// An invalid token makes nextToken throw the runtime's TokenStreamIOException
// with an empty message; the parse then fails with 0x71000.
#pragma once

#include <antlr/CommonToken.hpp>
#include <antlr/TokenStream.hpp>

#include "sql/grammar/lexer/zlexer_with_allocator.h"

namespace orx::zsql {

class ZToken : public antlr::CommonToken {
public:
    ZToken(int type, std::string const& text) : antlr::CommonToken(type, text) {}

    // UTF-16 units from 1; 0 until set.
    std::uint32_t getPosition() const noexcept { return mPosition; }
    void setPosition(std::uint32_t p) noexcept { mPosition = p; }
    // Just after the last character; position plus the text's length when
    // not set.
    std::uint32_t getAfterLastChar() const noexcept {
        return mAfterLast ? mAfterLast : mPosition + static_cast<std::uint32_t>(text.size());
    }
    void setAfterLastChar(std::uint32_t p) noexcept { mAfterLast = p; }
    // The same in bytes of the UTF-8 text, from 1.
    std::uint32_t getBytePosition() const noexcept { return mBytePosition; }
    std::uint32_t getAfterLastByte() const noexcept { return mAfterLastByte; }
    void setBytes(std::uint32_t first, std::uint32_t afterLast) noexcept {
        mBytePosition = first;
        mAfterLastByte = afterLast;
    }
    // A quoted identifier, string or hex literal: the text is the value
    // inside the delimiters.
    bool isDelimited() const noexcept { return mDelimited; }
    void setDelimited(bool d) noexcept { mDelimited = d; }

    // The parentheses the lexer hid right before this token (pairs that
    // only wrap another reach the parser as that one): the ")" that close
    // pairs of the tokens before, then the "(" that open pairs around this
    // one. Just after the last such ")" and at the first such "(", in units
    // and in bytes from 1; 0 when there is none.
    std::uint32_t getHiddenClosersEnd() const noexcept { return mClosersEnd; }
    std::uint32_t getHiddenClosersEndByte() const noexcept { return mClosersEndByte; }
    std::uint32_t getHiddenOpenersStart() const noexcept { return mOpenersStart; }
    std::uint32_t getHiddenOpenersStartByte() const noexcept { return mOpenersStartByte; }
    void setHiddenClosersEnd(std::uint32_t units, std::uint32_t bytes) noexcept {
        mClosersEnd = units;
        mClosersEndByte = bytes;
    }
    void setHiddenOpenersStart(std::uint32_t units, std::uint32_t bytes) noexcept {
        mOpenersStart = units;
        mOpenersStartByte = bytes;
    }

private:
    std::uint32_t mPosition = 0;
    std::uint32_t mAfterLast = 0;
    std::uint32_t mBytePosition = 0;
    std::uint32_t mAfterLastByte = 0;
    bool mDelimited = false;
    std::uint32_t mClosersEnd = 0;
    std::uint32_t mClosersEndByte = 0;
    std::uint32_t mOpenersStart = 0;
    std::uint32_t mOpenersStartByte = 0;
};

// The positions of a token the parser holds (any runtime token: one that is
// no ZToken answers 0).
inline ZToken const* AsZToken(antlr::RefToken const& t) { return dynamic_cast<ZToken const*>(t.get()); }

class ZLexerToAntlr : public antlr::TokenStream, private ZLexerWithAllocator {
public:
    // Tokenises [begin, end) at once when begin is not null.
    ZLexerToAntlr(char const* begin = nullptr, char const* end = nullptr);

    // Forgets the last text and tokenises [begin, end).
    void reset(char const* begin, char const* end);

    antlr::RefToken nextToken() override;

    // Resumes at a byte offset (from 0) of the text: the next token handed
    // out is the one after the last handed-out token (EOF aside) that starts
    // before the offset. The dump loader resumes so after each statement of
    // a chunk without tokenising the chunk again.
    void rollBack(unsigned long offset);

    // Lets go of the last text's tokens and the room they took, once the
    // parser has read them; the stream answers EOF until the next reset.
    void LetGo() noexcept {
        ZLexerWithAllocator::LetGo();
        mNext = 1;
    }

    // What was scanned, for the callers that look at the tokens themselves.
    using ZLexerWithAllocator::get_AllTokens;
    using ZLexerWithAllocator::put_KeepsSpace;
    using ZLexerWithAllocator::get_SignificantTokens;
    using ZLexerWithAllocator::get_Parentheses;
    using ZLexerWithAllocator::GetNormalTokenStr;
    using ZLexerWithAllocator::get_TextBegin;
    using ZLexerWithAllocator::get_TextEnd;
    using ZLexerWithAllocator::PrintAllTokens;
    using Token = ZLexer::Token;
    // 1-based index among the significant tokens of the next one to hand out.
    std::uint32_t get_NextIndex() const noexcept { return mNext; }

private:
    // The token at mNext (EOF past the last), taken.
    antlr::RefToken NextSignificant();

    std::uint32_t mNext = 1;
};

}  // namespace orx::zsql
