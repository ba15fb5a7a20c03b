// IF, IFNULL, NULLIF, COALESCE, simple and searched CASE and CAST over
// random constant expressions with NULLs, against SQLite's SELECT of the
// same expression. The random part keeps to the expressions whose meaning
// both engines share; every difference the engine's own rules make is a
// named case below, with both answers.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <variant>

#include "expressions/iso_database_test.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/functions/enode_func_case.h"
#include "expressions/functions/enode_func_cast.h"
#include "expressions/functions/enode_func_conditional.h"
#include "expressions/environment.h"
#include "expressions/expression_fixture.h"
#include "kernel/errors/exceptions.h"

namespace orx {
namespace {

using test::ArgList;
using test::Node;

// An answer of either engine: NULL, a number or a text.
struct Answer {
    // The kind says which of the fields counts. A default Answer is NULL, and kRefused stands for
    // an error instead of a value.
    enum Kind { kNull, kInt, kReal, kText, kRefused } kind = kNull;
    long long i = 0;
    double d = 0;
    std::string text;

    // The kinds must agree first, so integer 1 and real 1.0 are different answers and a wrong
    // result type shows up as a mismatch. Unlike in SQL, NULL equals NULL here, and so does NaN
    // equal NaN.
    bool operator==(Answer const& o) const {
        if (kind != o.kind) return false;
        switch (kind) {
            case kInt: return i == o.i;
            case kReal: return d == o.d || (std::isnan(d) && std::isnan(o.d));
            case kText: return text == o.text;
            default: return true;
        }
    }
};

std::string Show(Answer const& a) {
    switch (a.kind) {
        case Answer::kNull: return "NULL";
        case Answer::kInt: return "int " + std::to_string(a.i);
        // Six decimals are printed, so two reals that differ further down look alike in a failure
        // message.
        case Answer::kReal: return "real " + std::to_string(a.d);
        case Answer::kText: return "text '" + a.text + "'";
        default: return "refused";
    }
}

// Owns a connection to an empty in-memory database, which is enough because the expressions name
// no tables.
class Sqlite {
public:
    Sqlite() { sqlite3_open(":memory:", &mDb); }
    ~Sqlite() { sqlite3_close(mDb); }
    // Takes the first column of the first row. The Answer keeps its default kind, NULL, unless the
    // column holds an integer, a real or a text.
    Answer Select(std::string const& expression) {
        std::string sql = "SELECT " + expression;
        sqlite3_stmt* st = nullptr;
        Answer a;
        if (sqlite3_prepare_v2(mDb, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            // The failure is recorded here because the returned kRefused could otherwise equal a
            // refusal of our own and pass unnoticed.
            ADD_FAILURE() << "SQLite refused " << sql << ": " << sqlite3_errmsg(mDb);
            a.kind = Answer::kRefused;
            return a;
        }
        if (sqlite3_step(st) == SQLITE_ROW) {
            switch (sqlite3_column_type(st, 0)) {
                case SQLITE_INTEGER: a.kind = Answer::kInt, a.i = sqlite3_column_int64(st, 0); break;
                case SQLITE_FLOAT: a.kind = Answer::kReal, a.d = sqlite3_column_double(st, 0); break;
                case SQLITE_TEXT:
                    a.kind = Answer::kText;
                    // The text belongs to the statement and goes away with sqlite3_finalize, so it
                    // is copied into the string before that.
                    a.text = reinterpret_cast<char const*>(sqlite3_column_text(st, 0));
                    break;
                default: break;
            }
        }
        sqlite3_finalize(st);
        return a;
    }

private:
    sqlite3* mDb = nullptr;
};

// The database the expressions are prepared against: its date format is
// SQLite's (year, month, day joined by "-").
I_DatabaseEx* gDatabase = nullptr;

// Our answer: the node prepared, then read by its result type.
Answer Evaluate(smart_ptr<I_ENode> node) {
    Answer a;
    try {
        // Both preparation and reading lie inside the try, so an error from either one becomes
        // kRefused. The environment lives for this one evaluation.
        Environment env(gDatabase);
        // Preparation may hand back another node to use in place of this one. A null result means
        // the node itself stays, and the result type is asked of whichever remains.
        if (smart_ptr<I_ENode> r = node->Preprocess(&env)) node = r;
        switch (node->get_ResultType()) {
            case I_ENode::kInt: {
                // The value is read first and is_null asked after it, here and in the branches
                // below. A NULL leaves the kind at its default.
                long long v = node->llong_val(0);
                if (!node->is_null()) a.kind = Answer::kInt, a.i = v;
                break;
            }
            case I_ENode::kDouble:
            case I_ENode::kMoney: {
                double v = node->double_val(0);
                if (!node->is_null()) a.kind = Answer::kReal, a.d = v;
                break;
            }
            // Dates and times come this way too and are compared as text.
            default: {
                std::unique_ptr<String> t = node->str_val(0, -1);
                if (!node->is_null() && t) a.kind = Answer::kText, a.text = t->toUtf8();
                break;
            }
        }
    } catch (xException const&) {
        // The error code is not kept, so two refusals compare equal whatever their reasons. Other
        // exception types pass through to the test.
        a.kind = Answer::kRefused;
    }
    return a;
}

// ---- the random expressions -----------------------------------------------------------

enum EType { kInt, kReal, kText, kDate };

// One expression in two forms: the node for our engine and the text for SQLite. Each function that
// makes one must build both from the same draws, or the comparison means nothing.
struct Expr {
    smart_ptr<I_ENode> node;
    std::string sql;
    bool nullable = false;  // may evaluate to NULL
};

// Builds a random expression from the top down, with Make choosing a form and calling itself for
// the arguments. All choices come from rng, so a seed gives the same expression again and the seed
// in a failure message is enough to repeat it.
struct Generator {
    std::mt19937_64 rng;
    // Set while making a text that is read as a number: NULLIF compares in
    // the type it is read in (a named difference).
    bool numericRead = false;

    // Gives 0 to n - 1, and n must be above zero. The plain remainder keeps the draws alike on
    // every platform, which the standard library's distributions do not promise.
    int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    Expr IntLeaf() {
        static long long const kValues[] = {0, 1, -1, 2, 7, -42, 1000, 2147483647LL, -2147483648LL,
                                            9223372036854775807LL, -9223372036854775807LL - 1};
        // The 11 is the number of values above, so a value added there needs this raised as well.
        long long v = kValues[Pick(11)];
        // The SQL text of the smallest value is an expression: no literal holds it.
        std::string sql = v == -9223372036854775807LL - 1 ? "(-9223372036854775807-1)" : std::to_string(v);
        return {Node(new ENode_Int(v)), sql, false};
    }
    Expr RealLeaf() {
        // Quarters from -5.00 to 5.00. Two decimals write them exactly: a draw of 13 gives -7 / 4,
        // written as -1.75, and both engines start from the same double.
        double v = static_cast<double>(static_cast<int>(rng() % 41) - 20) / 4.0;
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", v);
        return {Node(new ENode_Double(v)), text, false};
    }
    Expr TextLeaf() {
        // Besides plain words there are whole numbers, a number after a space and one followed by
        // letters, because the casts read these texts as numbers. The count of 12 is repeated in
        // the next line.
        static char const* const kTexts[] = {"", "a", "A", "abc", " 12", "12abc", "-7", "3.5", "x y", "it's", "0", "10"};
        std::string t = kTexts[Pick(12)];
        std::string sql = "'";
        // A quote inside an SQL literal is doubled: it's becomes 'it''s'.
        for (char c : t) sql += c == '\'' ? std::string("''") : std::string(1, c);
        sql += "'";
        return {Node(new ENode_Str(t.c_str())), sql, false};
    }
    Expr DateLeaf() {
        // Days stop at 28 so that the date exists in every month. Our engine refuses a day past
        // the month's end and SQLite does not, which is a named difference below.
        int y = 1900 + Pick(200), m = 1 + Pick(12), d = 1 + Pick(28);
        // Room for any three ints, so the compiler sees no truncation.
        char text[40];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
        smart_ptr<ENode_TypeDef> to(new ENode_TypeDef);
        to->mDataType = 16;
        // SQLite has no date type and its CAST to DATE would give a number, so the SQL side calls
        // date(), which answers with text.
        return {Node(new ENode_Func_Cast(Node(new ENode_Str(text)), to)), std::string("date('") + text + "')", false};
    }
    // An expression of the type that evaluates to NULL.
    Expr TypedNull(EType t) {
        // A leaf compared with its own copy is equal in whatever type it is read, so this is NULL
        // and still has the type asked for, which a literal NULL does not. For 7 the SQL is
        // nullif(7,7).
        Expr e = Leaf(t);
        return {Node(new ENode_Func_NullIf(e.node, e.node->CloneORX())), "nullif(" + e.sql + "," + e.sql + ")", true};
    }
    Expr Leaf(EType t) {
        switch (t) {
            case kInt: return IntLeaf();
            case kReal: return RealLeaf();
            case kText: return TextLeaf();
            default: return DateLeaf();
        }
    }
    // An argument where a literal NULL is allowed (not a first position).
    Expr MaybeNull(EType t, int depth) {
        // One draw in five is the literal. Otherwise the depth goes on unchanged, because the
        // caller has already taken one off.
        if (Pick(5) == 0) return {Node(new ENode_Null), "NULL", true};
        return Make(t, depth);
    }

    // The depth falls by one at each level and ends the recursion at 0, where one draw in six is a
    // typed NULL and the rest are leaves.
    Expr Make(EType t, int depth) {
        if (depth <= 0) return Pick(6) == 0 ? TypedNull(t) : Leaf(t);
        // Dates get one choice fewer, which leaves out the cast in the default branch.
        switch (Pick(t == kDate ? 6 : 7)) {
            case 0: {
                // Declarators are evaluated from left to right, so the draws have a fixed order.
                // As arguments of a single call their order would be up to the compiler, and a
                // seed would no longer name one expression.
                Expr c = Make(kInt, depth - 1), a = Make(t, depth - 1), b = MaybeNull(t, depth - 1);
                return {Node(new ENode_Func_If(c.node, a.node, b.node)),
                        "(CASE WHEN " + c.sql + " THEN " + a.sql + " ELSE " + b.sql + " END)", a.nullable || b.nullable};
            }
            case 1: {
                Expr a = Make(t, depth - 1), b = MaybeNull(t, depth - 1);
                smart_ptr<ENode_Func_IfNull> f(new ENode_Func_IfNull);
                f->AssignArgs(ArgList(a.node.get(), b.node.get()));
                return {f, "ifnull(" + a.sql + "," + b.sql + ")", a.nullable && b.nullable};
            }
            case 2: {
                // Read as numbers, two different texts may be equal, and then NULLIF answers
                // differently in the two engines. A leaf takes its place.
                if (numericRead && t == kText) return Leaf(t);
                // Both arguments never NULL: a NULL one makes the engine's NULLIF NULL.
                Expr a = Leaf(t), b = Pick(2) ? Leaf(t) : Expr{a.node->CloneORX(), a.sql, false};
                // Half of the time b repeats a, so the equal case comes up often and not just when
                // two leaves happen to match.
                return {Node(new ENode_Func_NullIf(a.node, b.node)), "nullif(" + a.sql + "," + b.sql + ")", true};
            }
            case 3: {
                smart_ptr<ArgumentList> args(new ArgumentList(10, kOwnItems));
                Expr first = Make(t, depth - 1);
                std::string sql = "coalesce(" + first.sql;
                bool nullable = first.nullable;
                args->AddItem(first.node);
                // Two to four arguments in all, as SQLite's coalesce takes no fewer than two. The
                // first comes from Make and so is never a bare NULL.
                int n = 1 + Pick(3);
                for (int i = 0; i < n; ++i) {
                    Expr e = MaybeNull(t, depth - 1);
                    args->AddItem(e.node);
                    sql += "," + e.sql;
                    nullable = nullable && e.nullable;
                }
                return {Node(new ENode_Func_Coalesce(args)), sql + ")", nullable};
            }
            case 4: {
                // Simple CASE over a case value that is never NULL (a NULL one
                // would read as 0 here), WHEN values of its type.
                EType key = static_cast<EType>(Pick(3));
                // The type compared is drawn apart from the result type t. Pick(3) stops before
                // kDate, the last of the enumerators.
                Expr value = Leaf(key);
                smart_ptr<ENode_Func_SimpleCase> c(new ENode_Func_SimpleCase);
                c->put_CaseValue(value.node);
                std::string sql = "(CASE " + value.sql;
                FillCase(*c, sql, t, depth, [&] {
                    // One WHEN in three repeats the case value, so that a match is common and the
                    // THEN branches are really reached.
                    return Pick(3) == 0 ? Expr{value.node->CloneORX(), value.sql, false} : Leaf(key);
                });
                return {c, sql + " END)", true};
            }
            case 5: {
                smart_ptr<ENode_Func_SearchedCase> c(new ENode_Func_SearchedCase);
                std::string sql = "(CASE";
                FillCase(*c, sql, t, depth, [&] { return Make(kInt, depth - 1); });
                return {c, sql + " END)", true};
            }
            default: return MakeCast(t, depth - 1);
        }
    }

    // One to three WHEN / THEN pairs (the first THEN never a literal NULL)
    // and an ELSE half of the time.
    template <class MakeWhen>
    void FillCase(ENode_Func_CaseBase& c, std::string& sql, EType t, int depth, MakeWhen when) {
        // The node and the SQL text grow pair by pair in the same order, and the caller has
        // written the opening of the CASE and adds the END. The callback supplies the WHEN: a
        // value to compare for the simple form, a condition for the searched one.
        int n = 1 + Pick(3);
        for (int i = 0; i < n; ++i) {
            Expr w = when();
            Expr r = i == 0 ? Make(t, depth - 1) : MaybeNull(t, depth - 1);
            c.AddWhen(w.node);
            c.AddThen(r.node);
            sql += " WHEN " + w.sql + " THEN " + r.sql;
        }
        // Without an ELSE a CASE in which nothing matches is NULL, so both forms are reported as
        // nullable.
        if (Pick(2)) {
            Expr e = MaybeNull(t, depth - 1);
            c.put_Else(e.node);
            sql += " ELSE " + e.sql;
        }
    }

    Expr MakeCast(EType t, int depth) {
        // The mark is put back afterwards because casts nest. A cast to text inside a cast to a
        // number clears it for its own operand, which is read as text again, and the outer
        // operand's remaining parts must still find it set.
        bool was = numericRead;
        numericRead = t == kInt || t == kReal;
        Expr e = MakeCastOf(t, depth);
        numericRead = was;
        return e;
    }

    Expr MakeCastOf(EType t, int depth) {
        smart_ptr<ENode_TypeDef> to(new ENode_TypeDef);
        Expr from;
        std::string name;
        switch (t) {
            case kInt: {
                // 0 casts from a real, 1 from a text, 2 and 3 from an integer.
                int which = Pick(4);
                from = which == 0 ? Make(kReal, depth) : which == 1 ? Make(kText, depth) : Make(kInt, depth);
                // BOOLEAN is tried on integers alone. From a real the engines part: 2.5 becomes 2
                // here and stays 2.5 in SQLite.
                bool boolean = which >= 2 && Pick(2);
                to->mDataType = boolean ? 2 : 10;
                name = boolean ? "BOOLEAN" : "INTEGER";
                break;
            }
            case kReal:
                from = Pick(2) ? Make(kInt, depth) : Make(kText, depth);
                to->mDataType = 13;
                name = "REAL";
                break;
            case kText:
                // No reals as a source: 100.0 becomes "100" here and "100.0" in SQLite, another
                // named difference.
                from = Pick(2) ? Make(kInt, depth) : Make(kText, depth);
                to->mDataType = 24;
                name = "TEXT";
                break;
            default: return DateLeaf();
        }
        return {Node(new ENode_Func_Cast(from.node, to)), "CAST(" + from.sql + " AS " + name + ")", from.nullable};
    }
};

// Lends the open database to Evaluate through gDatabase and clears the pointer before the base
// teardown, so it is not left pointing at a database that is gone.
class SqliteDifferential : public test::IsoDatabaseTest {
protected:
    void SetUp() override {
        IsoDatabaseTest::SetUp();
        gDatabase = Ex();
    }
    void TearDown() override {
        gDatabase = nullptr;
        IsoDatabaseTest::TearDown();
    }
};

TEST_F(SqliteDifferential, ConditionalFormsAndCastsAnswerAsSqlite) {
    Sqlite sqlite;
    int compared = 0, nulls = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        Generator g{std::mt19937_64(seed)};
        // Type and depth both follow from the seed modulo 4, so they are tied: integers have depth
        // 1, reals 2, texts 3 and dates 4, with 750 seeds for each.
        EType t = static_cast<EType>(seed % 4);
        Expr e = g.Make(t, 1 + static_cast<int>(seed % 4));
        Answer ours = Evaluate(e.node);
        Answer theirs = sqlite.Select(e.sql);
        // A date is text on both sides; our texts of numbers are compared as numbers.
        ASSERT_TRUE(ours == theirs) << "seed " << seed << ": " << e.sql << "\n  ours:   " << Show(ours)
                                    << "\n  SQLite: " << Show(theirs) << "\n" << test::DumpOf(e.node);
        ++compared;
        if (ours.kind == Answer::kNull) ++nulls;
    }
    EXPECT_EQ(compared, 3000);
    // Guards the generator: if a change made NULLs rare, the answers could still agree while the
    // NULL rules went untested.
    EXPECT_GT(nulls, 200);
}

// NULL equals no value in a simple CASE, on either side, as in SQLite.
TEST_F(SqliteDifferential, ASimpleCaseWithANullMatchesNoWhen) {
    Sqlite sqlite;
    // The THEN gives 'n' and the ELSE gives 'e', so the letter answered tells which branch was
    // taken.
    auto simple = [](smart_ptr<I_ENode> operand, smart_ptr<I_ENode> when) {
        smart_ptr<ENode_Func_SimpleCase> c(new ENode_Func_SimpleCase);
        c->put_CaseValue(operand);
        c->AddWhen(when);
        c->AddThen(Node(new ENode_Str("n")));
        c->put_Else(Node(new ENode_Str("e")));
        return smart_ptr<I_ENode>(c);
    };
    // The values beside the NULLs are 0 and the empty text, the ones a NULL could be mistaken for
    // if it were compared by its value. NULLIF(1, 1) supplies a NULL that still has the integer
    // type.
    struct Case {
        smart_ptr<I_ENode> node;
        char const* sql;
    } const cases[] = {
        {simple(Node(new ENode_Int(0)), Node(new ENode_Null)), "CASE 0 WHEN NULL THEN 'n' ELSE 'e' END"},
        {simple(Node(new ENode_Func_NullIf(Node(new ENode_Int(1)), Node(new ENode_Int(1)))), Node(new ENode_Int(0))),
         "CASE NULLIF(1, 1) WHEN 0 THEN 'n' ELSE 'e' END"},
        {simple(Node(new ENode_Str("")), Node(new ENode_Null)), "CASE '' WHEN NULL THEN 'n' ELSE 'e' END"},
    };
    for (Case const& c : cases) {
        Answer ours = Evaluate(c.node);
        EXPECT_TRUE(ours == sqlite.Select(c.sql)) << c.sql << ": " << Show(ours);
    }
}

// NULL as an argument of COALESCE and NULLIF: a NULL first takes the type
// of the others, a NULL second of NULLIF equals nothing.
TEST_F(SqliteDifferential, NullArgumentsOfCoalesceAndNullIfAnswerAsSqlite) {
    Sqlite sqlite;
    // The last four pairs put the NULL on either side of NULLIF. The first argument comes back
    // unchanged when the second is NULL, for an integer, a real and an empty text alike.
    struct Case {
        smart_ptr<I_ENode> node;
        char const* sql;
    } const cases[] = {
        {Node(new ENode_Func_Coalesce(ArgList(new ENode_Null, new ENode_Int(1)))), "coalesce(NULL,1)"},
        {Node(new ENode_Func_Coalesce(ArgList(new ENode_Null, new ENode_Null, new ENode_Str("x")))),
         "coalesce(NULL,NULL,'x')"},
        {Node(new ENode_Func_NullIf(Node(new ENode_Null), Node(new ENode_Int(1)))), "nullif(NULL,1)"},
        {Node(new ENode_Func_NullIf(Node(new ENode_Int(5)), Node(new ENode_Null))), "nullif(5,NULL)"},
        {Node(new ENode_Func_NullIf(Node(new ENode_Double(2.5)), Node(new ENode_Null))), "nullif(2.5,NULL)"},
        {Node(new ENode_Func_NullIf(Node(new ENode_Str("")), Node(new ENode_Null))), "nullif('',NULL)"},
    };
    for (Case const& c : cases) {
        Answer ours = Evaluate(c.node);
        EXPECT_TRUE(ours == sqlite.Select(c.sql)) << c.sql << ": " << Show(ours);
    }
}

// ---- the differences the engine's rules make, one case each ----------------------------

struct Difference {
    char const* name;
    // A function rather than a node, so the expression is built when its case runs.
    std::function<smart_ptr<I_ENode>()> ours;
    char const* sql;
    // Both answers are written down, so a change in either engine is noticed and the message says
    // which one moved.
    Answer expectedOurs;
    Answer expectedSqlite;
};

// These fill the fields in the order kind, i, d, text, so a field added to Answer or moved there
// has to be followed here.
Answer Int(long long v) { return {Answer::kInt, v, 0, {}}; }
Answer Real(double v) { return {Answer::kReal, 0, v, {}}; }
Answer Text(char const* t) { return {Answer::kText, 0, 0, t}; }
Answer Null() { return {}; }
Answer Refused() { return {Answer::kRefused, 0, 0, {}}; }

smart_ptr<ENode_TypeDef> To(std::uint32_t dataType) {
    smart_ptr<ENode_TypeDef> t(new ENode_TypeDef);
    t->mDataType = dataType;
    return t;
}

TEST_F(SqliteDifferential, NamedDifferences) {
    Sqlite sqlite;
    // In the first case the real 1.5 makes the whole IF real although 'abc' is the branch taken,
    // and 'abc' read as a number is 0.0. In the second, COALESCE is refused although its first
    // argument, 5, would already decide the answer.
    Difference const cases[] = {
        {"IfTakesItsTypeFromEveryArgument",
         [] { return Node(new ENode_Func_If(Node(new ENode_Int(1)), Node(new ENode_Str("abc")), Node(new ENode_Double(1.5)))); },
         "iif(1,'abc',1.5)", Real(0.0), Text("abc")},
        {"CoalesceRefusesArgumentsOfAnotherType",
         [] { return Node(new ENode_Func_Coalesce(ArgList(new ENode_Int(5), new ENode_Str("x")))); }, "coalesce(5,'x')",
         Refused(), Int(5)},
        {"CaseRefusesThenResultsOfAnotherType",
         [] {
             // The first condition is 0, so SQLite goes on to the second pair and answers 'b'. Our
             // engine refuses the mix of an integer and a text result whichever pair would be
             // taken.
             smart_ptr<ENode_Func_SearchedCase> c(new ENode_Func_SearchedCase);
             c->AddWhen(Node(new ENode_Int(0)));
             c->AddThen(Node(new ENode_Int(1)));
             c->AddWhen(Node(new ENode_Int(1)));
             c->AddThen(Node(new ENode_Str("b")));
             return smart_ptr<I_ENode>(c);
         },
         "CASE WHEN 0 THEN 1 WHEN 1 THEN 'b' END", Refused(), Text("b")},
        {"SimpleCaseRefusesWhenValuesOfAnotherType",
         [] {
             // SQLite finds 5 equal to 5.0 and answers 'x'. Here the integer and the real are
             // refused as a pair, equal or not.
             smart_ptr<ENode_Func_SimpleCase> c(new ENode_Func_SimpleCase);
             c->put_CaseValue(Node(new ENode_Int(5)));
             c->AddWhen(Node(new ENode_Double(5.0)));
             c->AddThen(Node(new ENode_Str("x")));
             return smart_ptr<I_ENode>(c);
         },
         "CASE 5 WHEN 5.0 THEN 'x' END", Refused(), Text("x")},
        {"NullIfComparesInTheTypeItIsReadIn",
         [] {
             // The cast reads NULLIF as a real, and as reals both texts are 0, so they are equal
             // and the result is NULL. SQLite compares them as texts, keeps 'A' and casts that to
             // 0.0.
             return Node(new ENode_Func_Cast(Node(new ENode_Func_NullIf(Node(new ENode_Str("A")), Node(new ENode_Str("x y")))),
                                             To(13)));
         },
         "CAST(nullif('A','x y') AS REAL)", Null(), Real(0.0)},
        {"TextsBeginningWithTrueReadAsOne",
         [] { return Node(new ENode_Func_Cast(Node(new ENode_Str("true")), To(10))); }, "CAST('true' AS INTEGER)",
         Int(1), Int(0)},
        {"InfinityTextsReadAsInfinity",
         [] { return Node(new ENode_Func_Cast(Node(new ENode_Str("inf")), To(13))); }, "CAST('inf' AS REAL)",
         Real(INFINITY), Real(0.0)},
        {"DoubleTextsAreTheShortestForm",
         [] { return Node(new ENode_Func_Cast(Node(new ENode_Double(100.0)), To(24))); }, "CAST(100.0 AS TEXT)",
         Text("100"), Text("100.0")},
        {"BooleanCastsReadAnInteger",
         [] { return Node(new ENode_Func_Cast(Node(new ENode_Double(2.5)), To(2))); }, "CAST(2.5 AS BOOLEAN)", Int(2),
         Real(2.5)},
        {"DatesPastTheMonthsEndAreRefused",
         [] { return Node(new ENode_Func_Cast(Node(new ENode_Str("2023-02-29")), To(16))); }, "date('2023-02-29')",
         Refused(), Text("2023-02-29")},
        {"TimesKeepTheirMilliseconds",
         [] { return Node(new ENode_Func_Cast(Node(new ENode_Str("13:45:30.250")), To(17))); }, "time('13:45:30.250')",
         Text("13:45:30.250"), Text("13:45:30")},
    };
    for (Difference const& c : cases) {
        Answer ours = Evaluate(c.ours());
        Answer theirs = sqlite.Select(c.sql);
        EXPECT_TRUE(ours == c.expectedOurs) << c.name << ": ours " << Show(ours);
        EXPECT_TRUE(theirs == c.expectedSqlite) << c.name << ": SQLite " << Show(theirs);
        // If the engines come to agree, this fails together with one of the checks above, a sign
        // that the case no longer belongs in this table.
        EXPECT_FALSE(ours == theirs) << c.name << " is no longer a difference";
    }
}

}  // namespace
}  // namespace orx
