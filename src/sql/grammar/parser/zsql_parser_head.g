// The head of the SQL parser's grammar: the tool's options, the imported
// vocabulary and the parser's members. The build appends the rules of
// zsql_rules_*.g and of zsql_rule_stubs.g to it (tools/sql_grammar_build.cmake);
// nothing but this file holds options or C++ members.

header "pre_include_hpp" {
#include <cctype>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>
}

header "post_include_hpp" {
#include <antlr/NoViableAltException.hpp>

#include "sql/grammar/lexer/condition_token_sets.h"
#include "sql/grammar/lexer/expression_token_sets.h"
#include "sql/grammar/parser/parser_error_stream.h"
#include "sql/grammar/lexer/token_sets.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"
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
        mTrials.clear();
        mText = text;
    }

    // Lets go of the tokens the lookahead still holds once a parse ends:
    // thousands of the last text's, until the next text was parsed.
    void LetGoOfTokens() {
        inputState->reset();
        mLastConsumed = nullptr;
    }

    // Lets go of the last text's tree: its walk holds it from then on, so
    // that it is freed once the statements are built, not when the next
    // text is parsed. The trials' table goes with it: a long text grew it,
    // and clearing it for each later text would empty all its buckets.
    void ReleaseTree() {
        returnAST = antlr::nullAST;
        std::unordered_map<std::uint64_t, bool>().swap(mTrials);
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
    // What a guard throws: a trial parse passes it on instead of taking it
    // for a failed alternative, so that the text fails at once.
    class NestingTooDeep : public antlr::RecognitionException {
    public:
        NestingTooDeep(std::string const& file, int line, int column)
            : antlr::RecognitionException("statement nested too deeply", file, line, column) {}
    };
    class NestingGuard {
    public:
        explicit NestingGuard(ZSQL_Parser& parser) : mParser(parser) {
            if (++mParser.mNesting > kMaxNesting) {
                --mParser.mNesting;
                antlr::RefToken t = mParser.LT(1);
                throw NestingTooDeep(mParser.getFilename(), t->getLine(), t->getColumn());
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

    // Whether OVERRIDING USER VALUE or OVERRIDING SYSTEM VALUE begins here.
    bool IsOverrideClause() {
        if (LA(1) != IDENTIFIER || (LA(2) != LITERAL_user && LA(2) != LITERAL_system) || LA(3) != LITERAL_value)
            return false;
        std::string word = LT(1)->getText();
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return word == "overriding";
    }

    // A rule of one alternative that may begin only with certain tokens:
    // any other is the no-viable-alternative error at it, as in a choice.
    void RequireNext(bool allowed) {
        if (!allowed) throw antlr::NoViableAltException(LT(1), getFilename());
    }

    // A clause the statement cannot do without is missing: the error names
    // the clause at the token found in its place.
    void RequireClause(bool present, char const* clause) {
        if (present) return;
        antlr::RefToken t = LT(1);
        throw antlr::RecognitionException(std::string(clause) + " expected, found '" + t->getText() + "'",
                                          getFilename(), t->getLine(), t->getColumn());
    }

    // The trial parses the expression rules make, each a tag of its own.
    enum Trial_Tag : std::uint32_t {
        kTrialPredicate = 1,
        kTrialNumericValue,
        kTrialParenElement,
        kTrialInValueList,
        kTrialInRowList,
        kTrialRowValueElement,
        kTrialParenValueSpecification,
        kTrialEmptyValueSpecification,
        kTrialRowNotContinued,
        kTrialCommonValue,
        kTrialConditionValue,
        kTrialValueGoesOnAsCondition,
    };
    // A trial parse (used as a semantic predicate): whether `body` parses
    // from the next token on, with no tree built and no action run (and,
    // for a body that answers a bool, whether it answers true: a parse
    // that succeeds but is not what was asked needs no exception, whose
    // throw costs more than the parse); the input is rewound either way. The answer is kept per tag and token for
    // the rest of the text: nested parentheses try the same text at every
    // level again, which without it grows exponentially with the depth.
    template <typename Body>
    bool Trial(Trial_Tag tag, Body&& body) {
        ZToken const* z = AsZToken(LT(1));
        std::uint64_t key = z && z->getBytePosition() ? (std::uint64_t{z->getBytePosition()} << 8) | tag : 0;
        if (key) {
            auto known = mTrials.find(key);
            if (known != mTrials.end()) return known->second;
        }
        unsigned int start = mark();
        ++inputState->guessing;
        bool ok = true;
        try {
            if constexpr (std::is_same_v<decltype(body()), bool>)
                ok = body();
            else
                body();
        } catch (NestingTooDeep const&) {
            rewind(start);
            --inputState->guessing;
            throw;
        } catch (antlr::RecognitionException const&) {
            ok = false;
        }
        rewind(start);
        --inputState->guessing;
        if (key) mTrials.emplace(key, ok);
        return ok;
    }

    // Where a value, a condition or a row may stand: 1 for a value, 2 for
    // a condition, 3 for a row, 0 for none (tried in that order).
    int ValueExpressionChoice() {
        int const first = LA(1);
        int const second = LA(2);
        if (IsExpressionStart(first) && IsOperandContinuation(second)) {
            // A value of one token that the element ends right after (SELECT
            // 0 UNION ALL, VALUES (1), (2)) is a value: told without the
            // trial, which parsed every such value twice.
            if (IsOneTokenOperand(first) && IsElementEnd(second)) return 1;
            if (Trial(kTrialCommonValue, [this] { common_value_expression(); })) return 1;
        }
        bool const conditionStart = IsExpressionStart(first) || first == LITERAL_row || first == LITERAL_null ||
                                    first == LITERAL_exists || first == LITERAL_unique;
        if (conditionStart && IsBooleanSecond(second) &&
            Trial(kTrialConditionValue, [this] { boolean_value_expression(); }))
            return 2;
        if ((IsPrimaryStart(first) || first == LITERAL_row) && IsRowSecond(second)) return 3;
        return 0;
    }

    // Whether the element that begins here (of a parenthesised row, or of
    // a select list) is a condition although it begins as a value: the
    // value value_expression would take (i + 1, a.k, -3) goes on as a
    // condition (> 2, = 1, NOT BETWEEN 1 AND 2) that reads through. A row's
    // element ends at "," or ")", so (i + 1 > 2) is a row of one condition
    // as (i > 1) is; SELECT a.k = 1 is a column of one condition as
    // SELECT k IS NULL is.
    bool ValueGoesOnAsCondition() {
        if (!IsExpressionStart(LA(1)) || !IsOperandContinuation(LA(2))) return false;
        // A value of one token that the element ends right after (SELECT 1;
        // SELECT a, b FROM t; SELECT 0 UNION ALL) is no condition: told
        // without a trial parse, whose failure throws, once an element.
        if (IsOneTokenOperand(LA(1)) && IsElementEnd(LA(2))) return false;
        if (!Trial(kTrialValueGoesOnAsCondition, [this] {
                common_value_expression();
                return IsPredicateOperator(LA(1)) || LA(1) == LITERAL_not;
            }))
            return false;
        return Trial(kTrialConditionValue, [this] { boolean_value_expression(); });
    }

    static bool IsOneTokenOperand(int type) {
        return type == UINT || type == NUM_FLOAT || type == NUM_HEX || type == STRING_LITERAL ||
               type == STRING_LITERAL_HEX || type == IDENTIFIER || type == DELIMITED;
    }
    static bool IsElementEnd(int type) {
        switch (type) {
            case antlr::Token::EOF_TYPE: case SEMICOLON: case RIGHT_PAREN: case COMMA: case LITERAL_from:
            case LITERAL_as: case LITERAL_into: case LITERAL_where: case LITERAL_group: case LITERAL_having:
            case LITERAL_order: case LITERAL_limit: case LITERAL_union: case LITERAL_except:
            case LITERAL_intersect:
                return true;
            default:
                return false;
        }
    }

    // An aggregate's place in the text begins just after the token before
    // it (at its own first token when it begins the text) ...
    std::uint32_t RangeStart() {
        if (mLastConsumed) return Z(mLastConsumed).getAfterLastChar();
        return Z(LT(1)).getPosition();
    }
    // ... and ends at its last token: "start:end".
    std::string GetExprRangeStr(std::uint32_t start) {
        std::uint32_t const end = mLastConsumed ? Z(mLastConsumed).getPosition() : start;
        return std::to_string(start) + ":" + std::to_string(end);
    }

    // The token's line and column as two UINT nodes after the rule's nodes
    // so far: the place a refusal of the clause names.
    void AddPlaceOf(antlr::RefToken const& token, antlr::ASTPair& currentAST) {
        astFactory->addASTChild(currentAST, astFactory->create(UINT, std::to_string(token->getLine())));
        astFactory->addASTChild(currentAST, astFactory->create(UINT, std::to_string(token->getColumn())));
    }

    // The first node of the run becomes the root over the next `children`
    // nodes (all when negative) and then `last`; nodes beyond stay its
    // siblings.
    static antlr::RefAST RootOver(antlr::RefAST run, int children, antlr::RefAST last) {
        if (!run) return run;
        antlr::RefAST first = run->getNextSibling();
        antlr::RefAST tail;
        antlr::RefAST rest = first;
        for (int n = 0; rest && (children < 0 || n < children); ++n) {
            tail = rest;
            rest = rest->getNextSibling();
        }
        if (tail) tail->setNextSibling(last);
        run->setFirstChild(tail ? first : last);
        run->setNextSibling(rest);
        return run;
    }

    // BIT_AND, BIT_OR, BIT_XOR over one argument: the aggregates.
    static void MakeBitAggregate(antlr::RefAST const& node) {
        if (!node) return;
        switch (node->getType()) {
            case LITERAL_bit_and: node->setType(BIT_AND_AGGR); break;
            case LITERAL_bit_or: node->setType(BIT_OR_AGGR); break;
            case LITERAL_bit_xor: node->setType(BIT_XOR_AGGR); break;
            default: break;
        }
    }

    // What the data-type stand-in takes after a type word: how many numbers
    // in parentheses, and whether UNSIGNED.
    // The type tree of a predefined type: PREDEFINED_TYPE over the
    // type-value node (the field type code as its node type) and, when
    // given, one parameter node.
    antlr::RefAST TypeTree(int code, int parameter = 0, std::string const& text = std::string()) {
        antlr::RefAST tree = astFactory->create(PREDEFINED_TYPE, "PREDEFINED_TYPE");
        tree->addChild(astFactory->create(code, "TypeValue"));
        if (parameter) tree->addChild(astFactory->create(parameter, text));
        return tree;
    }
    // The same with PRECISION and SCALE where written.
    antlr::RefAST NumericTree(int code, antlr::RefToken const& precision, antlr::RefToken const& scale) {
        antlr::RefAST tree = TypeTree(code);
        if (precision) tree->addChild(astFactory->create(PRECISION, precision->getText()));
        if (precision && scale) tree->addChild(astFactory->create(SCALE, scale->getText()));
        return tree;
    }
    // SMALLINT, MEDIUMINT, INTEGER and BIGINT UNSIGNED; TINYINT is unsigned.
    static int UnsignedCode(int code) { return code == 4 || code == 6 || code == 8 || code == 10 ? code + 1 : code; }
    // A collection type's second token.
    static bool IsCollectionSecond(int type) {
        return type == LITERAL_array || type == LEFT_BRACKET || type == LITERAL_multiset;
    }

    // Byte positions of the text (from 1, after the text base): where the
    // token begins and just after it ends.
    static std::uint32_t ByteAt(antlr::RefToken const& t) {
        ZToken const* z = AsZToken(t);
        return z ? z->getBytePosition() : 0;
    }
    static std::uint32_t ByteAfter(antlr::RefToken const& t) {
        ZToken const* z = AsZToken(t);
        return z ? z->getAfterLastByte() : 0;
    }
    // The text of a run of tokens from its first one: the "(" the lexer hid
    // right before that token (pairs that only wrap the token's own pair)
    // belong to it, as their ")" follow its pair.
    static std::uint32_t ByteAtWithHidden(antlr::RefToken const& t) {
        ZToken const* z = AsZToken(t);
        if (!z) return 0;
        return z->getHiddenOpenersStartByte() ? z->getHiddenOpenersStartByte() : z->getBytePosition();
    }
    // ... and up to just after the last token consumed with the ")" the
    // lexer hid right after it (those before the next token).
    std::uint32_t ByteAfterConsumed() {
        ZToken const* next = AsZToken(LT(1));
        if (next && next->getHiddenClosersEndByte()) return next->getHiddenClosersEndByte();
        return ByteAfter(mLastConsumed);
    }
    std::uint32_t UnitAfterConsumed() {
        ZToken const* next = AsZToken(LT(1));
        if (next && next->getHiddenClosersEnd()) return next->getHiddenClosersEnd();
        return Z(mLastConsumed).getAfterLastChar();
    }
    // The statement's text from byte position `from` up to before `to`, as
    // written; empty when the positions do not lie in the text.
    std::string TextBetween(std::uint32_t from, std::uint32_t to) const {
        if (!mText || from <= TextBase || to < from) return std::string();
        std::size_t const begin = from - 1 - TextBase;
        std::size_t const end = to - 1 - TextBase;
        for (std::size_t i = 0; i < end; ++i)
            if (mText[i] == '\0') return std::string();
        return std::string(mText + begin, end - begin);
    }

    static bool IsWordName(std::string const& text) {
        static char const word[] = "name";
        if (text.size() != 4) return false;
        for (std::size_t i = 0; i < 4; ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != word[i]) return false;
        }
        return true;
    }

    // A name in any letter case (ASCII letters only).
    static bool IsWord(std::string const& text, char const* word) {
        std::size_t i = 0;
        for (; i < text.size() && word[i]; ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != word[i]) return false;
        }
        return i == text.size() && !word[i];
    }

    // The kinds of object whose counters SHOW STATUS reports.
    static bool IsStatusTargetWord(int type) {
        return type == LITERAL_table || type == LITERAL_link || type == LITERAL_column || type == LITERAL_index ||
               type == LITERAL_database || type == LITERAL_field || type == LITERAL_server;
    }

    // What an alias may be: a name, or a quoted string in a select list.
    static bool IsAliasStart(int type) {
        return type == IDENTIFIER || type == DELIMITED || type == STRING_LITERAL || type == LITERAL_as;
    }
    // An alias follows a select-list element: AS and the alias, or the
    // alias before what may follow the element.
    bool IsSelectAliasNext() {
        int const first = LA(1);
        int const second = LA(2);
        if (first == LITERAL_as) return second == IDENTIFIER || second == DELIMITED || second == STRING_LITERAL;
        return (first == IDENTIFIER || first == DELIMITED || first == STRING_LITERAL) &&
               IsSelectElementFollow(second);
    }
    // The same after a table name or a subquery of FROM.
    bool IsTableAliasNext() {
        int const first = LA(1);
        int const second = LA(2);
        if (first == LITERAL_as) return second == IDENTIFIER || second == DELIMITED;
        return (first == IDENTIFIER || first == DELIMITED) && IsTableReferenceFollow(second);
    }
    // ON before a condition or a link's name, USING before its columns.
    bool IsJoinSpecificationNext() {
        if (LA(1) == LITERAL_on) return IsBooleanStart(LA(2));
        return LA(1) == LITERAL_using && LA(2) == LEFT_PAREN;
    }

    // A trial parse rewinds what it consumed: the last token consumed is
    // the real parse's.
    void consume() override {
        if (inputState->guessing == 0) mLastConsumed = LT(1);
        antlr::LLkParser::consume();
    }

private:
    static ZToken const& Z(antlr::RefToken const& t) {
        ZToken const* z = AsZToken(t);
        if (!z) throw antlr::RecognitionException("token without a position");
        return *z;
    }
    // A statement starts at its first token, or at the "(" the lexer hid
    // before it (the pairs that wrap that token's pair, whose ")" the
    // statement holds).
    void RecordStart(antlr::RefToken const& first) {
        ZToken const& z = Z(first);
        Bounds b;
        b.start = z.getHiddenOpenersStart() ? z.getHiddenOpenersStart() : z.getPosition();
        b.startByte = z.getHiddenOpenersStart() ? z.getHiddenOpenersStartByte() : z.getBytePosition();
        AppendStart(b.start);
        mStatements.push_back(b);
    }
    // Just after the last token consumed, and after the ")" the lexer hid
    // right after it: they close pairs the statement opened.
    void RecordEnd() {
        std::uint32_t const end = UnitAfterConsumed();
        AppendStart(end);
        if (!mStatements.empty()) {
            mStatements.back().end = end;
            mStatements.back().endByte = ByteAfterConsumed();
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
    std::unordered_map<std::uint64_t, bool> mTrials;
}
