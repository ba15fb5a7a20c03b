// substr, trim, ltrim, rtrim and || against SQLite over seeded random texts
// of the Basic Plane (where a UTF-16 unit is a character in both). The
// random part keeps to the arguments both engines give one meaning; each
// place the two differ by design is a named case with both answers.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>

#include "functions/function_fixture.h"

namespace orx {
namespace {

using namespace test;

class Peer {
public:
    Peer() { sqlite3_open(":memory:", &mDb); }
    ~Peer() { sqlite3_close(mDb); }
    // The first column of the SELECT with the texts bound as ?1, ?2, ...
    Answer Select(char const* sql, std::vector<std::optional<std::string>> const& args,
                  std::vector<long long> const& numbers = {}) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(mDb, sql, -1, &st, nullptr);
        int i = 1;
        for (auto const& a : args) {
            if (a)
                sqlite3_bind_text(st, i, a->c_str(), static_cast<int>(a->size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(st, i);
            ++i;
        }
        for (long long n : numbers) sqlite3_bind_int64(st, i++, n);
        Answer answer = kNull;
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            answer = Text(reinterpret_cast<char const*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return answer;
    }

private:
    sqlite3* mDb = nullptr;
};

// A text of up to `most` characters from a small alphabet with spaces, an
// accented letter and a character above Latin-1.
std::string RandomText(std::mt19937& rng, int most) {
    static char const* const kUnits[] = {"a", "b", " ", "x", "\xC3\xA9", "\xE2\x82\xAC"};
    std::string s;
    int n = std::uniform_int_distribution<int>(0, most)(rng);
    for (int i = 0; i < n; ++i) s += kUnits[std::uniform_int_distribution<int>(0, 5)(rng)];
    return s;
}

int Units(std::string const& utf8) { return String::fromUtf8(utf8).length(); }

TEST(StringDifferential, SubstrAgreesForPositionsAndCountsFromOne) {
    Peer peer;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        for (int round = 0; round < 100; ++round) {
            std::string s = RandomText(rng, 12);
            long long pos = std::uniform_int_distribution<int>(1, Units(s) + 3)(rng);
            long long len = std::uniform_int_distribution<int>(1, 15)(rng);
            SCOPED_TRACE("seed " + std::to_string(seed) + ": substr('" + s + "', " + std::to_string(pos) + ", " +
                         std::to_string(len) + ")");
            Answer expected = peer.Select("SELECT substr(?1, ?2, ?3)", {s}, {pos, len});
            smart_ptr<I_ENode> three = Call("substr", Str(s.c_str()), Int(pos), Int(len));
            EXPECT_EQ(StringForm(*three), expected);
            EXPECT_EQ(BufferForm(*three, 64), expected);
            EXPECT_EQ(StringForm(*Call("substr", Str(s.c_str()), Int(pos))),
                      peer.Select("SELECT substr(?1, ?2)", {s}, {pos}));
        }
    }
}

TEST(StringDifferential, SubstrDiffersByDesignBelowOne) {
    Peer peer;
    struct Named {
        long long pos, len;
        char const* ours;
        char const* sqlite;
    };
    // Here a position below 1 or a negative count gives the empty text, a
    // count of 0 means "to the end"; SQLite counts from the end, takes the
    // characters before a negative count, and gives nothing for a count of 0.
    for (Named const& c : {Named{0, 3, "", "ab"}, Named{-2, 2, "", "ef"}, Named{3, -2, "", "ab"},
                           Named{2, 0, "bcdef", ""}}) {
        SCOPED_TRACE(std::to_string(c.pos) + ", " + std::to_string(c.len));
        EXPECT_EQ(StringForm(*Call("substr", Str("abcdef"), Int(c.pos), Int(c.len))), Text(c.ours));
        EXPECT_EQ(peer.Select("SELECT substr(?1, ?2, ?3)", {std::string("abcdef")}, {c.pos, c.len}), Text(c.sqlite));
    }
}

TEST(StringDifferential, TrimsAgreeWhenTheSetHoldsTheSpace) {
    Peer peer;
    struct Trim {
        char const* ours;
        char const* sql;
    };
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        for (int round = 0; round < 60; ++round) {
            std::string s = RandomText(rng, 12);
            // The engine always trims the space too; with it in the set both agree.
            std::string set = RandomText(rng, 3) + " ";
            for (Trim t : {Trim{"btrim", "SELECT trim(?1, ?2)"}, Trim{"ltrim", "SELECT ltrim(?1, ?2)"},
                           Trim{"rtrim", "SELECT rtrim(?1, ?2)"}}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + ": " + t.ours + "('" + s + "', '" + set + "')");
                smart_ptr<I_ENode> node = Call(t.ours, Str(s.c_str()), Str(set.c_str()));
                Answer expected = peer.Select(t.sql, {s, set});
                EXPECT_EQ(StringForm(*node), expected);
                EXPECT_EQ(BufferForm(*node, 64), expected);
            }
            EXPECT_EQ(StringForm(*Call("btrim", Str(s.c_str()))), peer.Select("SELECT trim(?1)", {s}));
        }
    }
    // The named difference: a set without the space.
    EXPECT_EQ(StringForm(*Call("btrim", Str(" axa "), Str("a"))), Text("x"));
    EXPECT_EQ(peer.Select("SELECT trim(?1, ?2)", {std::string(" axa "), std::string("a")}), Text(" axa "));
}

TEST(StringDifferential, ConcatenationAgreesWithNulls) {
    Peer peer;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        for (int round = 0; round < 100; ++round) {
            std::optional<std::string> a = RandomText(rng, 8), b = RandomText(rng, 8);
            if (rng() % 6 == 0) a.reset();
            if (rng() % 6 == 0) b.reset();
            SCOPED_TRACE("seed " + std::to_string(seed));
            smart_ptr<I_ENode> node = Call("concat", a ? Str(a->c_str()) : Null(), b ? Str(b->c_str()) : Null());
            Answer expected = peer.Select("SELECT ?1 || ?2", {a, b});
            EXPECT_EQ(StringForm(*node), expected);
            EXPECT_EQ(BufferForm(*node, 64), expected);
        }
    }
}

}  // namespace
}  // namespace orx
