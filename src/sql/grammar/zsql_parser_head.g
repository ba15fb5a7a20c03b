// The head of the SQL parser's grammar: the tool's options, the imported
// vocabulary and the parser's members. The build appends the rules of
// zsql_rules_*.g and of zsql_rule_stubs.g to it (tools/sql_grammar_build.cmake);
// nothing but this file holds options or C++ members.

header "pre_include_hpp" {
#include <cstdint>
#include <string>
#include <vector>
}

header "post_include_hpp" {
#include "sql/grammar/parser_error_stream.h"
#include "sql/grammar/token_sets.h"
#include "sql/grammar/zlexer_to_antlr.h"
}

options {
    language = "Cpp";
    namespace = "orx::zsql";
    namespaceStd = "std";
    namespaceAntlr = "antlr";
    genHashLines = false;
}

class ZSQL_Parser extends Parser;
options {
    importVocab = ZSQL;
    k = 2;
    buildAST = true;
    // A recognition error ends the parse: no rule recovers and goes on.
    defaultErrorHandler = false;
}

{
public:
    // One statement's place in the text: where its first token starts and
    // just after its ";" (after its last token when it has none), in UTF-16
    // units and in bytes, from 1. An end not recorded is 0: a statement
    // followed directly by the next one.
    struct Bounds {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        std::uint32_t startByte = 0;
        std::uint32_t endByte = 0;
    };

    // On: the whole text; off: stop after the first statement ended by ";".
    bool DoAllCommands = false;
    // A statement's start is recorded and its end not yet.
    bool StatementOpen = false;
    // The current statement ended with ";" (or was an empty statement).
    bool TerminatorSeen = false;
    // DoAllCommands is off and a terminated statement has been parsed.
    bool StopParsing = false;
    // Where the text's first character lies within the token positions.
    std::uint32_t TextBase = 0;
    // "?" parameters seen so far in the current statement.
    std::uint32_t ParamCounter = 0;

    // Forgets the last text's state (not DoAllCommands) and reads the
    // token stream afresh.
    void Reset(char const* text) {
        inputState->reset();
        mStarts.clear();
        mStatements.clear();
        mLastConsumed = nullptr;
        StatementOpen = false;
        TerminatorSeen = false;
        StopParsing = false;
        mNesting = 0;
        mText = text;
    }

    // The offsets of the statements in order: each statement's start and,
    // when it has one, its end (UTF-16 units from 1).
    std::vector<std::uint32_t> const& get_StartsArray() const { return mStarts; }
    void AppendStart(std::uint32_t offset) { mStarts.push_back(offset); }
    // The same, paired per statement, in units and in bytes.
    std::vector<Bounds> const& get_Statements() const { return mStatements; }
    char const* get_Text() const { return mText; }

    // Where reportError writes; none (the default) makes it do nothing.
    void put_ErrorStream(ParserErrorStream* stream) { mErrorStream = stream; }
    // The error as the runtime renders it ("line L:C: message") and a line
    // feed. The generated rules never call it: errors end the parse.
    void reportError(antlr::RecognitionException const& e) override {
        if (mErrorStream) WriteParserError(*mErrorStream, e.toString());
    }

    // Nesting deeper than this (parentheses, NOT, blocks in blocks) ends in
    // a recognition error at the token that passes it, not in a stack
    // overflow. Each guarded rule holds a guard while it runs, also during
    // a trial parse.
    static constexpr int kMaxNesting = 200;
    class NestingGuard {
    public:
        explicit NestingGuard(ZSQL_Parser& parser) : mParser(parser) {
            if (++mParser.mNesting > kMaxNesting) {
                --mParser.mNesting;
                antlr::RefToken t = mParser.LT(1);
                throw antlr::RecognitionException("statement nested too deeply", mParser.getFilename(), t->getLine(),
                                                  t->getColumn());
            }
        }
        ~NestingGuard() { --mParser.mNesting; }
        NestingGuard(NestingGuard const&) = delete;
        NestingGuard& operator=(NestingGuard const&) = delete;

    private:
        ZSQL_Parser& mParser;
    };

    // For clauses that may each come once, in a fixed order: whether the
    // clause numbered `next` may come after the one numbered `last`; if so,
    // it becomes the last. Called from predicates, so that it holds during
    // trial parses too.
    static bool Advance(int& last, int next) {
        if (next <= last) return false;
        last = next;
        return true;
    }

    void consume() override {
        mLastConsumed = LT(1);
        antlr::LLkParser::consume();
    }

private:
    static ZToken const& Z(antlr::RefToken const& t) {
        ZToken const* z = AsZToken(t);
        if (!z) throw antlr::RecognitionException("token without a position");
        return *z;
    }
    void RecordStart(antlr::RefToken const& first) {
        ZToken const& z = Z(first);
        AppendStart(z.getPosition());
        Bounds b;
        b.start = z.getPosition();
        b.startByte = z.getBytePosition();
        mStatements.push_back(b);
    }
    // Just after the last token consumed.
    void RecordEnd() {
        ZToken const& z = Z(mLastConsumed);
        AppendStart(z.getAfterLastChar());
        if (!mStatements.empty()) {
            mStatements.back().end = z.getAfterLastChar();
            mStatements.back().endByte = z.getAfterLastByte();
        }
    }
    // A lone ";": its own place and the one after it.
    void RecordEmpty(antlr::RefToken const& semicolon) {
        ZToken const& z = Z(semicolon);
        AppendStart(z.getPosition());
        AppendStart(z.getPosition() + 1);
        mStatements.push_back({z.getPosition(), z.getPosition() + 1, z.getBytePosition(), z.getBytePosition() + 1});
    }

    std::vector<std::uint32_t> mStarts;
    std::vector<Bounds> mStatements;
    antlr::RefToken mLastConsumed;
    char const* mText = nullptr;
    ParserErrorStream* mErrorStream = nullptr;
    int mNesting = 0;
}
