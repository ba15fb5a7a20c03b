// The operators + - * / % on integers and doubles against SQLite's over
// seeded random operands, NULL and zero divisors among them; where the two
// differ by design (64-bit wrap against SQLite's turn to a real, the double
// remainder) a named case holds both answers.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>

#include "expressions/node_builders.h"
#include "functions/function_fixture.h"
#include "support/error_of.h"

namespace orx {
namespace {

using namespace test;

// Each operator runs twice on the same operands, once as a node from Operator and once as a
// statement bound in an in-memory SQLite, and the NULL state and then the value are compared.
// SQLite's column type decides whether NULL is expected, and a value is compared only when it is
// not. Operands come from a generator restarted for each seed, so the seed and operands in a
// failure's trace are enough to replay it. Cases where the answers differ stay out of the random
// ranges and are pinned one by one in the last test.
struct Op {
    char const* sql;
    std::uint32_t request;
};

Op const kOps[] = {{"+", kENode_Plus}, {"-", kENode_Minus}, {"*", kENode_Mult}, {"/", kENode_Div}, {"%", kENode_Mod}};

// Owns the connection. Whoever calls Prepare owns the statement and must finalize it before the
// Peer goes, because sqlite3_close refuses to close a connection that still has statements.
class Peer {
public:
    Peer() { sqlite3_open(":memory:", &mDb); }
    ~Peer() { sqlite3_close(mDb); }
    // SQL that does not compile leaves the pointer null; stepping it then gives no SQLITE_ROW,
    // which is how the random tests notice.
    sqlite3_stmt* Prepare(std::string const& sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(mDb, sql.c_str(), -1, &st, nullptr);
        return st;
    }

private:
    sqlite3* mDb = nullptr;
};

smart_ptr<I_ENode> Operator(std::uint32_t request, smart_ptr<I_ENode> a, smart_ptr<I_ENode> b) {
    smart_ptr<I_ENode> node = make_enode(request, std::move(a), std::move(b));
    Environment env;
    // Preprocess may hand back another node to evaluate in place of the built one; a null result
    // keeps the built one.
    if (smart_ptr<I_ENode> r = node->Preprocess(&env)) node = r;
    return node;
}

TEST(OperatorDifferential, IntegersAgreeWithSqlite) {
    Peer peer;
    for (Op const& op : kOps) {
        sqlite3_stmt* st = peer.Prepare(std::string("SELECT ?1 ") + op.sql + " ?2");
        for (unsigned seed = 1; seed <= 10; ++seed) {
            // Seeding inside the operator loop gives every operator the same pairs.
            std::mt19937_64 rng(seed);
            for (int round = 0; round < 200; ++round) {
                auto pick = [&]() -> std::optional<long long> {
                    // About a tenth of the operands are NULL and an eighth of the rest 0, so NULL
                    // and zero divisors turn up often within 200 rounds.
                    if (rng() % 10 == 0) return std::nullopt;
                    if (rng() % 8 == 0) return 0;
                    // A product stays within 10^12, so no 64-bit overflow can arise here.
                    return std::uniform_int_distribution<long long>(-1000000, 1000000)(rng);
                };
                std::optional<long long> a = pick(), b = pick();
                // A stepped statement refuses new bindings until it is reset.
                sqlite3_reset(st);
                a ? sqlite3_bind_int64(st, 1, *a) : sqlite3_bind_null(st, 1);
                b ? sqlite3_bind_int64(st, 2, *b) : sqlite3_bind_null(st, 2);
                ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
                // Reading NULL as an integer gives 0, so only the type tells it from a true zero.
                bool peerNull = sqlite3_column_type(st, 0) == SQLITE_NULL;
                long long expected = sqlite3_column_int64(st, 0);
                smart_ptr<I_ENode> node = Operator(op.request, a ? Int(*a) : Null(), b ? Int(*b) : Null());
                // SQLite divides integers toward zero, -7 / 2 giving -3, and the node read as an
                // integer must agree.
                long long got = node->llong_val(0);
                SCOPED_TRACE(std::string("seed ") + std::to_string(seed) + ": " + (a ? std::to_string(*a) : "NULL") +
                             " " + op.sql + " " + (b ? std::to_string(*b) : "NULL"));
                EXPECT_EQ(node->is_null(), peerNull);
                if (!peerNull) { EXPECT_EQ(got, expected); }
            }
        }
        sqlite3_finalize(st);
    }
}

TEST(OperatorDifferential, DoublesAgreeWithSqlite) {
    Peer peer;
    for (Op const& op : kOps) {
        if (op.request == kENode_Mod) continue;  // a named difference below
        sqlite3_stmt* st = peer.Prepare(std::string("SELECT ?1 ") + op.sql + " ?2");
        for (unsigned seed = 1; seed <= 10; ++seed) {
            std::mt19937_64 rng(seed);
            for (int round = 0; round < 200; ++round) {
                auto pick = [&]() -> double {
                    if (rng() % 8 == 0) return 0.0;
                    return std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
                };
                double a = pick(), b = pick();
                sqlite3_reset(st);
                sqlite3_bind_double(st, 1, a);
                sqlite3_bind_double(st, 2, b);
                ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
                bool peerNull = sqlite3_column_type(st, 0) == SQLITE_NULL;
                double expected = sqlite3_column_double(st, 0);
                smart_ptr<I_ENode> node = Operator(op.request, Dbl(a), Dbl(b));
                double got = node->double_val(0);
                SCOPED_TRACE(std::string("seed ") + std::to_string(seed) + ": " + std::to_string(a) + " " + op.sql +
                             " " + std::to_string(b));
                EXPECT_EQ(node->is_null(), peerNull);
                // Equality is exact, with no tolerance: both sides apply one operation to the same
                // two doubles.
                if (!peerNull) { EXPECT_EQ(got, expected); }
            }
        }
        sqlite3_finalize(st);
    }
}

TEST(OperatorDifferential, NamedDifferences) {
    Peer peer;
    auto sqliteReal = [&](char const* sql) {
        sqlite3_stmt* st = peer.Prepare(sql);
        sqlite3_step(st);
        double v = sqlite3_column_double(st, 0);
        int type = sqlite3_column_type(st, 0);
        sqlite3_finalize(st);
        return std::make_pair(type, v);
    };
    constexpr long long kMax = std::numeric_limits<long long>::max();
    constexpr long long kMin = std::numeric_limits<long long>::min();
    // An integer result past 64 bits is refused here (numeric value out of
    // range, as standard SQL has it); SQLite answers a real.
    EXPECT_EQ(orx::test::ErrorOf([&] { Operator(kENode_Plus, Int(kMax), Int(1))->llong_val(0); }), 0x22003u);
    EXPECT_EQ(sqliteReal("SELECT 9223372036854775807 + 1").first, SQLITE_FLOAT);
    // The smallest integer divided by -1 read as an integer wraps here ("/"
    // gives a real, whose value is SQLite's); SQLite answers a real.
    smart_ptr<I_ENode> quotient = Operator(kENode_Div, Int(kMin), Int(-1));
    EXPECT_EQ(quotient->llong_val(0), kMin);
    // 2^63 is a power of two and so exact as a double, which lets the two sides be compared for
    // equality.
    EXPECT_EQ(quotient->double_val(0), sqliteReal("SELECT (-9223372036854775807 - 1) / -1").second);
    EXPECT_EQ(sqliteReal("SELECT (-9223372036854775807 - 1) / -1").first, SQLITE_FLOAT);
    // The double remainder is fmod here; SQLite takes the integer parts.
    EXPECT_EQ(Operator(kENode_Mod, Dbl(7.5), Dbl(2))->double_val(0), 1.5);
    // 7.5 is cut to 7 and 7 % 2 is 1, while fmod leaves 7.5 - 3 * 2 = 1.5.
    EXPECT_EQ(sqliteReal("SELECT 7.5 % 2").second, 1.0);
}

}  // namespace
}  // namespace orx
