// The tests' expression parser and its operator and predicate classes.
#include "support/test_expression_parser.h"

#include <cmath>
#include <string>
#include <vector>

#include "expressions/constants/enode_const.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/functions/enode_func.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/functions/func_factory.h"
#include "kernel/objects/compile_expression.h"
#include "zshared/errors/exception.h"

namespace orx::test {
namespace {

using Args = ArgumentList;

// Asks for one place more than there are nodes, so a call without arguments, such as F(), still
// asks for 1 and not 0.
smart_ptr<Args> ArgsOf(std::vector<smart_ptr<I_ENode>> const& nodes) {
    smart_ptr<Args> list(new Args(static_cast<std::uint32_t>(nodes.size()) + 1, kOwnItems));
    for (auto const& n : nodes) list->AddItem(n);
    return list;
}

// Evaluates a node for its null flag and number, whatever its type.
struct Read {
    bool null;
    // Only one of i and d is filled, as asDouble says; the other stays zero from the r{} in
    // ReadNumber.
    long long i;
    double d;
};

Read ReadNumber(I_ENode& n, RecID id, bool asDouble) {
    Read r{};
    if (asDouble)
        r.d = n.double_val(id);
    else
        r.i = n.llong_val(id);
    // The flag is asked for after the value, because evaluating a node is what sets it; read
    // earlier, it would tell of the row before.
    r.null = n.is_null();
    return r;
}

// Works in 64-bit integers or in doubles as the node's result type says, and the other value
// methods convert from there. Each evaluation leaves mIsNull set for the caller, who must look at
// it to tell a NULL from a plain 0.
class TestArith : public ENode_Func {
public:
    TestArith(char kind, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) : ENode_Func(a, b), mKind(kind) {
        static char const* const names[] = {"+", "-", "*", "/"};
        // Any kind other than '+', '-' and '*' counts as division, here as in the default branches
        // of both switches.
        put_Name(names[kind == '+' ? 0 : kind == '-' ? 1 : kind == '*' ? 2 : 3]);
        put_Family(kFamilyOperators);
    }
    TestArith(TestArith const&) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new TestArith(*this)); }

    bool Real() const { return get_ResultType() == kDouble || get_ResultType() == kMoney; }
    double double_val(RecID id) override {
        // double_val and llong_val hand over to each other, but on opposite answers of Real(), so
        // a call changes sides once at most. The method that does the sum also sets mIsNull.
        if (!Real()) return static_cast<double>(llong_val(id));
        Read a = ReadNumber(*Arg(1), id, true), b = ReadNumber(*Arg(2), id, true);
        // Division by zero gives NULL and not an error or infinity: 7.5 / 0 comes back as 0.0 with
        // mIsNull set.
        mIsNull = a.null || b.null || (mKind == '/' && b.d == 0.0);
        if (mIsNull) return 0.0;
        switch (mKind) {
            case '+': return a.d + b.d;
            case '-': return a.d - b.d;
            case '*': return a.d * b.d;
            default: return a.d / b.d;
        }
    }
    long long llong_val(RecID id) override {
        if (Real()) {
            double d = double_val(id);
            // The cast drops the fraction, towards zero: 2.5 * 1.5 is 3.75 and reads as 3.
            return mIsNull ? 0 : static_cast<long long>(d);
        }
        Read a = ReadNumber(*Arg(1), id, false), b = ReadNumber(*Arg(2), id, false);
        mIsNull = a.null || b.null || (mKind == '/' && b.i == 0);
        if (mIsNull) return 0;
        // Sums are done unsigned, where overflow wraps; in signed arithmetic it would be
        // undefined. So 9223372036854775807 + 1 gives -9223372036854775808.
        auto x = static_cast<unsigned long long>(a.i), y = static_cast<unsigned long long>(b.i);
        switch (mKind) {
            case '+': return static_cast<long long>(x + y);
            case '-': return static_cast<long long>(x - y);
            case '*': return static_cast<long long>(x * y);
            // The lowest 64-bit value divided by -1 has no signed result and can trap, so a
            // divisor of -1 is done as an unsigned negation: 7 / -1 is 0 - 7 = -7. Other divisions
            // truncate towards zero, so -7 / 2 is -3.
            default: return b.i == -1 ? static_cast<long long>(0 - x) : a.i / b.i;
        }
    }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    // Formats the value from the same path that computes it; NULL comes back as a null pointer. A
    // negative limit means no limit, and limit 3 cuts 12345 to "123".
    std::unique_ptr<String> str_val(RecID id, int limit) override {
        String text;
        if (Real()) {
            double d = double_val(id);
            if (mIsNull) return nullptr;
            text << d;
        } else {
            long long v = llong_val(id);
            if (mIsNull) return nullptr;
            text << v;
        }
        if (limit >= 0 && text.length() > limit) text.truncate(limit);
        return std::make_unique<String>(text);
    }
    char16_t* str_val(RecID id, char16_t* buffer, int length) override {
        // Takes the whole text, without a limit, and leaves the buffer's length to
        // CopyTextToBuffer. A NULL result is passed on as a null pointer of length 0, with mIsNull
        // already set by the inner call.
        std::unique_ptr<String> t = str_val(id, -1);
        return CopyTextToBuffer(t ? t->c_str() : nullptr, t ? static_cast<std::uint32_t>(t->length()) : 0, buffer,
                                length);
    }
    std::uint32_t setup_length_type() override { return mLengthType = 1; }
    // The same for every row; a 64-bit integer needs at most 20 characters, sign included.
    std::uint32_t define_length(RecID) override { return 32; }

private:
    char mKind;
};

// Joins two texts, and a NULL on either side makes the result NULL, not the other side's text. The
// numeric methods build the text first and read a number from it, so '1' || '2' reads as 12.
class TestConcat : public ENode_Func {
public:
    TestConcat(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) : ENode_Func(a, b) { put_Name("||"); }
    TestConcat(TestConcat const&) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new TestConcat(*this)); }
    std::uint32_t SetFuncResultType() override { return mResultType = kString; }
    std::unique_ptr<String> str_val(RecID id, int limit) override {
        std::unique_ptr<String> a = Arg(1)->str_val(id, -1);
        // Kept before the second argument is evaluated, so that it still tells of the first even
        // if both arguments reach the same node.
        bool null = Arg(1)->is_null();
        std::unique_ptr<String> b = Arg(2)->str_val(id, -1);
        mIsNull = null || Arg(2)->is_null();
        if (mIsNull) return nullptr;
        // An argument that gives no text but does not report NULL counts as empty.
        String text = a ? *a : String();
        if (b) text << *b;
        if (limit >= 0 && text.length() > limit) text.truncate(limit);
        return std::make_unique<String>(text);
    }
    char16_t* str_val(RecID id, char16_t* buffer, int length) override {
        std::unique_ptr<String> t = str_val(id, -1);
        return CopyTextToBuffer(t ? t->c_str() : nullptr, t ? static_cast<std::uint32_t>(t->length()) : 0, buffer,
                                length);
    }
    long long llong_val(RecID id) override {
        std::unique_ptr<String> t = str_val(id, -1);
        // atoll reads the leading number only: "12ab" gives 12 and "ab" gives 0. A NULL also gives
        // 0, told apart by mIsNull.
        return t ? std::atoll(t->toUtf8().c_str()) : 0;
    }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    double double_val(RecID id) override {
        std::unique_ptr<String> t = str_val(id, -1);
        return t ? std::atof(t->toUtf8().c_str()) : 0.0;
    }
    std::uint32_t setup_length_type() override { return mLengthType = 2; }
    // The joined text can be no longer than both arguments at their longest.
    std::uint32_t define_length(RecID id) override { return Arg(1)->max_length(id) + Arg(2)->max_length(id); }

};

// Reduces both arguments to an order c of -1, 0 or 1, by a comparison that suits their types, and
// then asks the operator about c. With 2 and 5, c is -1, so "<", "<=" and "<>" give 1 and the
// others 0.
class TestCompare : public ENode_Func {
public:
    TestCompare(std::string op, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) : ENode_Func(a, b), mOp(std::move(op)) {
        put_Name(mOp.c_str());
        put_Family(kFamilyPredicates);
    }
    TestCompare(TestCompare const&) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new TestCompare(*this)); }
    std::uint32_t SetFuncResultType() override { return mResultType = kInt; }
    long long llong_val(RecID id) override {
        int c = 0;
        switch (CmpType(Arg(1), Arg(2))) {
            case kString: {
                std::unique_ptr<String> a = Arg(1)->str_val(id, -1);
                bool null = Arg(1)->is_null();
                std::unique_ptr<String> b = Arg(2)->str_val(id, -1);
                mIsNull = null || Arg(2)->is_null();
                // A comparison with NULL is neither true nor false: it returns 0 with mIsNull set,
                // so NULL = NULL is NULL too.
                if (mIsNull) return 0;
                // Texts compare by UTF-16 code unit, with case and without a collation, so 'B'
                // sorts before 'a'. The u"" stands in because a string cannot be built from a null
                // pointer.
                std::u16string x(a ? a->c_str() : u"", a ? a->length() : 0), y(b ? b->c_str() : u"", b ? b->length() : 0);
                c = x < y ? -1 : x > y ? 1 : 0;
                break;
            }
            case kDouble:
            case kMoney: {
                Read a = ReadNumber(*Arg(1), id, true), b = ReadNumber(*Arg(2), id, true);
                mIsNull = a.null || b.null;
                if (mIsNull) return 0;
                c = a.d < b.d ? -1 : a.d > b.d ? 1 : 0;
                break;
            }
            default: {
                // Integers are compared as such and not as doubles, which cannot tell neighbouring
                // values above 2^53 apart.
                Read a = ReadNumber(*Arg(1), id, false), b = ReadNumber(*Arg(2), id, false);
                mIsNull = a.null || b.null;
                if (mIsNull) return 0;
                c = a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
            }
        }
        if (mOp == "=") return c == 0;
        if (mOp == "<>") return c != 0;
        if (mOp == "<") return c < 0;
        if (mOp == "<=") return c <= 0;
        if (mOp == ">") return c > 0;
        // What is left is ">="; an operator unknown to the tests above would end here too, which
        // is why the parser turns "!=" into "<>" first.
        return c >= 0;
    }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    double double_val(RecID id) override { return static_cast<double>(llong_val(id)); }

private:
    std::string mOp;
};

// AND, OR (three-valued), NOT, IS [NOT] NULL.
class TestLogic : public ENode_Func {
public:
    // Takes a list rather than two nodes, so one class serves one operand (NOT, IS NULL) and
    // several (AND, OR). The text of op selects the behaviour in llong_val and must match one of
    // the spellings there exactly.
    TestLogic(std::string op, smart_ptr<Args> args) : mOp(std::move(op)) {
        put_Name(mOp.c_str());
        put_Family(kFamilyPredicates);
        AssignArgs(std::move(args));
    }
    TestLogic(TestLogic const&) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new TestLogic(*this)); }
    std::uint32_t SetFuncResultType() override { return mResultType = kInt; }
    long long llong_val(RecID id) override {
        if (mOp == "IS NULL" || mOp == "IS NOT NULL") {
            I_ENode* a = Arg(1);
            // The argument is evaluated only to set its null flag, and the value is dropped. Text
            // is read as text, so that it need not pass through a number.
            if (a->get_ResultType() == kString)
                a->str_val(id, -1);
            else
                a->double_val(id);
            mIsNull = false;
            // For a NULL argument "IS NULL" compares true with true and gives 1, while "IS NOT
            // NULL" compares false with true and gives 0. The answer itself is never NULL.
            return (mOp == "IS NULL") == a->is_null();
        }
        if (mOp == "NOT") {
            long long v = Arg(1)->llong_val(id);
            mIsNull = Arg(1)->is_null();
            // NOT of NULL stays NULL; otherwise any nonzero value gives 0, and 0 gives 1.
            return mIsNull ? 0 : v == 0;
        }
        bool isAnd = mOp == "AND", anyNull = false;
        for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
            bool v = Arg(i)->llong_val(id) != 0;
            if (Arg(i)->is_null()) {
                // A NULL does not end the loop, since a later argument may still decide: NULL AND
                // 0 is 0, and NULL OR 1 is 1.
                anyNull = true;
                continue;
            }
            // The first deciding argument ends the evaluation, and later ones are not evaluated
            // for this row. The comma clears mIsNull before the value is returned.
            if (isAnd && !v) return mIsNull = false, 0;
            if (!isAnd && v) return mIsNull = false, 1;
        }
        mIsNull = anyNull;
        // Nothing decided the result: with a NULL among the arguments it is NULL (1 AND NULL),
        // otherwise 1 for AND and 0 for OR.
        return mIsNull ? 0 : isAnd;
    }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    double double_val(RecID id) override { return static_cast<double>(llong_val(id)); }

private:
    std::string mOp;
};

// Returning ENode* rather than TestArith* gives the lambdas that call this the same return type
// that the one for concatenation spells out.
ENode* MakeArith(char kind, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) { return new TestArith(kind, a, b); }

// ---- the parser ----------------------------------------------------------------------------

class Parser {
public:
    // A recursive-descent parser with one token of lookahead. Each method starts on the first
    // token of its part and leaves the first token after it current; a null pointer means a syntax
    // error and is passed up at once. From loosest to tightest the calls run Or, And, Not,
    // Compare, Add, Mul, Unary, Primary.
    Parser(I_DatabaseEx* db, std::u16string text) : mDb(db), mText(std::move(text)) {}

    smart_ptr<I_ENode> Parse() {
        Next();
        smart_ptr<I_ENode> e = Or();
        // Text left over after a whole expression is an error: in "1 2" the current token is still
        // a number, so the result is null.
        if (!e || mKind != kEnd) return nullptr;
        return e;
    }

private:
    // Inside Parser these names hide the outer ones, so kString here is a kind of token and not
    // the result type used by the classes above. No rule accepts kBad, so it ends the parse with
    // null.
    enum Kind { kEnd, kNumber, kString, kName, kSymbol, kBad };

    static bool IsNameStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'@'; }
    static bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

    // Moves to the next token, overwriting mKind and mToken; whoever needs the current text must
    // copy it first. At the end of the text it gives kEnd however often it is called.
    void Next() {
        while (mPos < mText.size() && (mText[mPos] == u' ' || mText[mPos] == u'\t' || mText[mPos] == u'\n')) ++mPos;
        mToken.clear();
        if (mPos >= mText.size()) {
            mKind = kEnd;
            return;
        }
        char16_t c = mText[mPos];
        // A number has no sign and no exponent: "-5" is a symbol and a number, and "1e5" splits
        // into 1 and the name e5, which Parse then refuses.
        if (IsDigit(c)) {
            while (mPos < mText.size() && (IsDigit(mText[mPos]) || mText[mPos] == u'.')) mToken += mText[mPos++];
            mKind = kNumber;
        } else if (IsNameStart(c)) {
            while (mPos < mText.size() && (IsNameStart(mText[mPos]) || IsDigit(mText[mPos]))) mToken += mText[mPos++];
            mKind = kName;
        } else if (c == u'\'') {
            ++mPos;
            // The token stays bad until a closing quote is found, so an unterminated text is
            // refused.
            mKind = kBad;
            while (mPos < mText.size()) {
                if (mText[mPos] == u'\'') {
                    // A doubled quote stands for one quote within the text: 'it''s' becomes it's.
                    if (mPos + 1 < mText.size() && mText[mPos + 1] == u'\'') {
                        mToken += u'\'';
                        mPos += 2;
                        continue;
                    }
                    ++mPos;
                    mKind = kString;
                    break;
                }
                mToken += mText[mPos++];
            }
        } else {
            // Pairs are tried before single characters; otherwise "<=" would come out as "<" and
            // "=".
            static char16_t const* const two[] = {u"<>", u"<=", u">=", u"||", u"->", u"!="};
            for (char16_t const* s : two)
                if (mText.compare(mPos, 2, s) == 0) {
                    mToken = s;
                    mPos += 2;
                    mKind = kSymbol;
                    return;
                }
            mToken = c;
            ++mPos;
            // Characters that are valid only in a pair, such as a lone "!" or "|", are bad here.
            mKind = std::u16string(u"+-*/=<>(),.").find(c) != std::u16string::npos ? kSymbol : kBad;
        }
    }
    bool Is(char16_t const* symbol) const { return mKind == kSymbol && mToken == symbol; }
    // The word must be given in capitals, as only the token is raised: "and" and "And" both match
    // "AND". Names hold only ASCII characters, which keeps the argument of toupper in its range. A
    // quoted 'AND' is of another kind and never matches.
    bool IsWord(char const* word) const {
        if (mKind != kName || mToken.size() != std::char_traits<char>::length(word)) return false;
        for (std::size_t i = 0; i < mToken.size(); ++i)
            if (std::toupper(static_cast<int>(mToken[i])) != word[i]) return false;
        return true;
    }
    String Text() const { return String(mToken.c_str(), static_cast<int>(mToken.size())); }

    smart_ptr<I_ENode> Or() {
        smart_ptr<I_ENode> left = And();
        while (left && IsWord("OR")) {
            Next();
            smart_ptr<I_ENode> right = And();
            if (!right) return nullptr;
            // Groups to the left with two arguments each: a OR b OR c becomes (a OR b) OR c.
            left = new TestLogic("OR", ArgsOf({left, right}));
        }
        return left;
    }
    smart_ptr<I_ENode> And() {
        smart_ptr<I_ENode> left = Not();
        while (left && IsWord("AND")) {
            Next();
            smart_ptr<I_ENode> right = Not();
            if (!right) return nullptr;
            left = new TestLogic("AND", ArgsOf({left, right}));
        }
        return left;
    }
    smart_ptr<I_ENode> Not() {
        if (IsWord("NOT")) {
            Next();
            // Calls itself, so NOT NOT a is accepted. As the operand comes from Compare, NOT a = 1
            // means NOT (a = 1).
            smart_ptr<I_ENode> e = Not();
            return e ? smart_ptr<I_ENode>(new TestLogic("NOT", ArgsOf({e}))) : nullptr;
        }
        return Compare();
    }
    // Takes one comparison or IS test at most: a < b < c stops at the second "<", which Parse then
    // refuses as left over.
    smart_ptr<I_ENode> Compare() {
        smart_ptr<I_ENode> left = Add();
        if (!left) return nullptr;
        if (IsWord("IS")) {
            Next();
            bool negated = IsWord("NOT");
            if (negated) Next();
            if (!IsWord("NULL")) return nullptr;
            Next();
            return new TestLogic(negated ? "IS NOT NULL" : "IS NULL", ArgsOf({left}));
        }
        for (char16_t const* op : {u"=", u"<>", u"!=", u"<", u"<=", u">", u">="})
            if (Is(op)) {
                std::string name = String(op).toUtf8();
                if (name == "!=") name = "<>";
                Next();
                smart_ptr<I_ENode> right = Add();
                return right ? smart_ptr<I_ENode>(new TestCompare(name, left, right)) : nullptr;
            }
        return left;
    }
    smart_ptr<I_ENode> Add() {
        smart_ptr<I_ENode> left = Mul();
        while (left && (Is(u"+") || Is(u"-") || Is(u"||"))) {
            // The request must be chosen before Next, which replaces the operator token. "||"
            // ranks with "+" and "-", and all three group to the left: 10 - 4 - 3 is 3.
            std::uint32_t request = Is(u"+") ? kENode_Plus : Is(u"-") ? kENode_Minus : kENode_Concat;
            Next();
            smart_ptr<I_ENode> right = Mul();
            if (!right) return nullptr;
            // Arithmetic and concatenation are asked of make_enode by request code, whereas
            // comparisons and logic are built here directly.
            left = make_enode(request, left, right);
        }
        return left;
    }
    smart_ptr<I_ENode> Mul() {
        smart_ptr<I_ENode> left = Unary();
        while (left && (Is(u"*") || Is(u"/"))) {
            std::uint32_t request = Is(u"*") ? kENode_Mult : kENode_Div;
            Next();
            smart_ptr<I_ENode> right = Unary();
            if (!right) return nullptr;
            // Groups to the left as well, which shows in integers: 7 / 2 * 2 is (7 / 2) * 2 = 6.
            left = make_enode(request, left, right);
        }
        return left;
    }
    smart_ptr<I_ENode> Unary() {
        if (Is(u"-")) {
            Next();
            smart_ptr<I_ENode> e = Unary();
            // There is no negation node: -x is built as 0 - x. It binds tighter than "*", so -2 *
            // 3 is (0 - 2) * 3 = -6.
            return e ? make_enode(kENode_Minus, smart_ptr<I_ENode>(new ENode_Int(0)), e) : nullptr;
        }
        return Primary();
    }
    smart_ptr<I_ENode> Primary() {
        if (mKind == kNumber) {
            std::string n = Text().toUtf8();
            Next();
            // The point alone decides the type: 2 is an integer and 2.0 a double, which in turn
            // decides how a division is done.
            if (n.find('.') != std::string::npos) return smart_ptr<I_ENode>(new ENode_Double(std::atof(n.c_str())));
            return smart_ptr<I_ENode>(new ENode_Int(std::atoll(n.c_str())));
        }
        if (mKind == kString) {
            String s = Text();
            Next();
            return smart_ptr<I_ENode>(new ENode_Str(s));
        }
        if (Is(u"(")) {
            Next();
            // Parentheses start again at the loosest level, so a whole condition may stand inside
            // them.
            smart_ptr<I_ENode> e = Or();
            if (!e || !Is(u")")) return nullptr;
            Next();
            return e;
        }
        if (mKind != kName) return nullptr;
        // Tested before names are read as fields, so a bare NULL in any case is the constant.
        if (IsWord("NULL")) {
            Next();
            return smart_ptr<I_ENode>(new ENode_Null);
        }
        // The token after the name decides what it is: "(" makes a call, "." a qualified field,
        // "->" a pointed one, and anything else a plain field.
        String name = Text();
        Next();
        if (Is(u"(")) return Call(name);
        if (Is(u".")) {
            Next();
            if (mKind != kName) return nullptr;
            String field = Text();
            // One qualifier is taken: in a.b.c the second "." stays behind and Parse refuses the
            // text.
            Next();
            return smart_ptr<I_ENode>(make_field(name, field).get());
        }
        if (Is(u"->")) {
            // Gathers the names after the first one: for a->b->c the name is a and the chain holds
            // b and c. The list is made with kOwnItems, as it is filled with newly allocated
            // strings.
            smart_ptr<ArrayOfPtrs<String*>> chain(new ArrayOfPtrs<String*>(4, kOwnItems));
            while (Is(u"->")) {
                Next();
                if (mKind != kName) return nullptr;
                chain->AddItem(new String(Text()));
                Next();
            }
            return smart_ptr<I_ENode>(make_field_pointed(name, chain, 0).get());
        }
        return smart_ptr<I_ENode>(make_field(name).get());
    }
    smart_ptr<I_ENode> Call(String const& name) {
        Next();
        std::vector<smart_ptr<I_ENode>> args;
        // The empty list is settled first, since Or would fail on ")". After a comma an argument
        // must follow, so F(1,) is refused.
        if (!Is(u")")) {
            for (;;) {
                smart_ptr<I_ENode> a = Or();
                if (!a) return nullptr;
                args.push_back(a);
                if (Is(u")")) break;
                if (!Is(u",")) return nullptr;
                Next();
            }
        }
        // Both ways here leave ")" as the current token, and this passes it.
        Next();
        return smart_ptr<I_ENode>(make_func(name.toUtf8().c_str(), ArgsOf(args), mDb).get());
    }

    I_DatabaseEx* mDb;
    std::u16string mText;
    // The first character not yet read; after Next it lies just behind the current token.
    std::size_t mPos = 0;
    Kind mKind = kEnd;
    // The current token's text; for a quoted text it is the content, without the outer quotes and
    // with doubled ones made single.
    std::u16string mToken;
};

}  // namespace

// Gives a null pointer for a null text, for a syntax error and for an xException thrown while
// nodes are built, so the caller cannot tell these apart. Other exceptions pass through.
smart_ptr<I_ENode> ParseTestExpression(I_DatabaseEx* db, char16_t const* text) {
    if (!text) return nullptr;
    try {
        return Parser(db, std::u16string(text)).Parse();
    } catch (xException const&) {
        return nullptr;
    }
}

// Puts the test parser and operators in place for as long as the object lives. The parser is
// replaced outright, while an operator maker is added only where none is registered.
StTestExpressionParser::StTestExpressionParser() {
    mSavedParser = reinterpret_cast<void*>(get_ParseCommand_Alg());
    put_ParseCommand_Alg(&ParseTestExpression);
    // Saved before anything is installed, so that a request without a maker is remembered as null.
    // Request 0 is not looked up. The limit of 20 must agree with the loop in the destructor and
    // cover the requests installed below.
    for (std::uint32_t r = 0; r < 20; ++r) mSavedMakers[r] = r ? GetOperatorMaker(r) : nullptr;
    auto install = [](std::uint32_t request, OperatorMaker maker) {
        if (!GetOperatorMaker(request)) RegisterOperatorMaker(request, maker);
    };
    install(kENode_Plus, [](smart_ptr<I_ENode> a, smart_ptr<I_ENode> b, smart_ptr<I_ENode>) { return MakeArith('+', a, b); });
    install(kENode_Minus, [](smart_ptr<I_ENode> a, smart_ptr<I_ENode> b, smart_ptr<I_ENode>) { return MakeArith('-', a, b); });
    install(kENode_Mult, [](smart_ptr<I_ENode> a, smart_ptr<I_ENode> b, smart_ptr<I_ENode>) { return MakeArith('*', a, b); });
    install(kENode_Div, [](smart_ptr<I_ENode> a, smart_ptr<I_ENode> b, smart_ptr<I_ENode>) { return MakeArith('/', a, b); });
    install(kENode_Concat, [](smart_ptr<I_ENode> a, smart_ptr<I_ENode> b, smart_ptr<I_ENode>) -> ENode* {
        return new TestConcat(a, b);
    });
}

// Puts back what the constructor found; requests that had no maker get null again. Objects that
// overlap must go in reverse order of their making, or an earlier one's saved state would replace
// that of one still alive.
StTestExpressionParser::~StTestExpressionParser() {
    put_ParseCommand_Alg(reinterpret_cast<ParseCommandAlg>(mSavedParser));
    for (std::uint32_t r = 1; r < 20; ++r) RegisterOperatorMaker(r, mSavedMakers[r]);
}

}  // namespace orx::test
