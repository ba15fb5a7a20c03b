// The SQL lexer over arbitrary bytes, as the statement run and the dump
// loader hand it text: the whole input tokenised as a range with no NUL
// after it, then read as the parser reads it, with steps back as the dump
// loader makes them. Beyond staying in bounds and ending, the tokens must
// keep their invariants: positions that grow and stay inside the text (in
// UTF-16 units no further than in bytes), partners of matched parentheses
// that point at each other, and only matched pairs hidden. A broken
// invariant aborts.
//
// Input: the text itself; its last byte also picks where to step back.
#include <antlr/TokenStreamIOException.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/support/fuzz_target.h"
#include "sql/grammar/token_types.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"

namespace orx::fuzz {
namespace {

using zsql::ZLexer;

void Check(bool ok, char const* what) {
    if (ok) return;
    std::fprintf(stderr, "lexer_fuzz: invariant broken: %s\n", what);
    std::abort();
}

void CheckTokens(zsql::ZLexerToAntlr const& lexer, std::size_t size) {
    auto const& all = lexer.get_AllTokens();
    Check(!all.empty() && all.back()->type == zsql::tok::EOF_, "the last token is EOF");
    std::uint32_t byteAt = 1, unitAt = 1;
    for (ZLexer::Token const* t : all) {
        // A hex string's letter lies between two tokens.
        Check(t->bytePosition >= byteAt && t->bytePosition <= byteAt + 1, "tokens follow one another");
        Check(t->position >= unitAt && t->position <= unitAt + 1, "UTF-16 positions follow one another");
        Check(t->bytePosition - 1 + t->length <= size, "a token ends inside the text");
        Check(t->start == lexer.get_TextBegin() + (t->bytePosition - 1), "the start matches the byte position");
        Check(t->afterLast >= t->position && t->afterLast - t->position <= t->length, "UTF-16 length");
        Check(t->position <= t->bytePosition, "units no further than bytes");
        Check(t->line >= 1 && t->column >= 1, "lines and columns count from 1");
        byteAt = t->get_AfterLastByte();
        unitAt = t->afterLast;
    }
    auto const& sig = lexer.get_SignificantTokens();
    for (std::size_t i = 0; i < sig.size(); ++i) {
        ZLexer::Token const* t = sig[i];
        Check(t->significantIndex == i + 1, "significant indexes run from 1");
        if (t->type == zsql::tok::LEFT_PAREN && t->partnerOfOpen) {
            Check(t->partnerOfOpen > t->significantIndex && t->partnerOfOpen <= sig.size(), "partner in range");
            ZLexer::Token const* close = sig[t->partnerOfOpen - 1];
            Check(close->type == zsql::tok::RIGHT_PAREN && close->partnerOfClose == t->significantIndex,
                  "partners point at each other");
            Check(t->skip == close->skip, "a pair is hidden whole");
        } else if (t->type == zsql::tok::RIGHT_PAREN && t->partnerOfClose) {
            Check(sig[t->partnerOfClose - 1]->partnerOfOpen == t->significantIndex, "partners point at each other");
        } else {
            Check(!t->skip, "only matched parentheses are hidden");
        }
    }
}

void Read(zsql::ZLexerToAntlr& lexer, std::size_t limit) {
    try {
        for (std::size_t i = 0; i < limit; ++i)
            if (lexer.nextToken()->getType() == zsql::tok::EOF_) return;
    } catch (antlr::TokenStreamIOException const&) {
        // An invalid token: the parse would fail with a coded error.
    }
}

ZK_FUZZ_TARGET(lexer_fuzz) {
    // An exact copy, so that a read past the end is a sanitizer report.
    std::unique_ptr<char[]> text(new char[size ? size : 1]);
    if (size) std::memcpy(text.get(), data, size);
    zsql::ZLexerToAntlr lexer(text.get(), text.get() + size);
    CheckTokens(lexer, size);
    std::size_t tokens = lexer.get_SignificantTokens().size();
    Read(lexer, tokens / 2 + 1);
    if (size) lexer.rollBack(data[size - 1] % (size + 1));
    Read(lexer, tokens + 2);
    lexer.rollBack(0);
    Read(lexer, tokens + 2);
    // The same lexer over the text again: a reset leaves nothing behind.
    lexer.reset(text.get(), text.get() + size);
    CheckTokens(lexer, size);
    return 0;
}

}  // namespace
}  // namespace orx::fuzz
