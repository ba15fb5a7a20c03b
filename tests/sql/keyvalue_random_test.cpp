// Key-value stores by SQL against a model: random scripts of KEYVALUE
// INSERT, UPDATE, UPSERT and DELETE (listed keys, masks, regular
// expressions, ALL) and GET (ALL, listed keys, masks, RLIKE, LIMIT and
// OFFSET) over the stores of the database (a text key and a key of two
// parts), of a table and of a link, each statement checked against the
// model and the store read through the host API, with reopens between
// rounds (a statement refused at any pair leaves the store as it was); and the text store against an SQLite WITHOUT ROWID table (put,
// get, delete, range by prefix).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_key_value_iterator.h"
#include "sql/i_sql_statement.h"
#include "sql_differential.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_variant.h"

namespace orx::zsql::test {
namespace {

// A store's key in the model: its number parts, then its text.
struct Key {
    std::vector<long long> numbers;
    std::string text;
    bool operator<(Key const& o) const { return numbers != o.numbers ? numbers < o.numbers : text < o.text; }
    bool operator==(Key const& o) const { return numbers == o.numbers && text == o.text; }
    std::string Text() const {
        std::string s;
        for (long long n : numbers) s += std::to_string(n) + ".";
        return s + text;
    }
};

struct StoreModel {
    char const* name;
    char const* of;        // " OF TABLE t", " OF LINK l" or ""
    int numbers;           // the key's number parts
    char const* table;     // for the host API
    char const* link;
    std::map<Key, Cell> pairs;
};

std::string Literal(Cell const& c) {
    switch (c.kind) {
        case Cell::kNull: return "NULL";
        case Cell::kInt: return std::to_string(c.i);
        case Cell::kText: return "'" + c.text + "'";
        default: return "NULL";
    }
}

class KeyValueRandom : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        Load({"t", {{"id", kTypeLong, 0, true, "INTEGER"}}, {{Cell::Int(1)}, {Cell::Int(2)}, {Cell::Int(3)}}});
        Load({"u", {{"id", kTypeLong, 0, true, "INTEGER"}}, {{Cell::Int(1)}, {Cell::Int(2)}}});
        LoadLink({LinkSpec::kBinary, "l", "t", "", "u", "", {{1, 1}, {2, 2}, {3, 1}}});
        for (char const* text : {"CREATE KEYVALUE kv", "CREATE KEYVALUE ks WITH KEY (ULONG, VARCHAR)",
                                 "CREATE KEYVALUE kt FOR TABLE t", "CREATE KEYVALUE kl FOR LINK l"})
            db->SqlExecute(String(text));
        stores = {{"kv", "", 0, nullptr, nullptr, {}},
                  {"ks", "", 1, nullptr, nullptr, {}},
                  {"kt", " OF TABLE t", 1, "t", nullptr, {}},
                  {"kl", " OF LINK l", 2, nullptr, "l", {}}};
    }

    I_KeyValueEx* HostStore(StoreModel const& s) {
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        I_KeyValue* kv = nullptr;
        if (s.table)
            kv = base->get_Table(String(s.table))->get_KeyValue(String(s.name));
        else if (s.link)
            kv = base->get_Link(String(s.link))->get_KeyValue(String(s.name));
        else
            kv = base->get_KeyValue(String(s.name)).get();
        return kv ? static_cast<I_KeyValueEx*>(kv->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
    }

    // The model's pairs as rows of key text and value.
    static Rows ModelRows(StoreModel const& s) {
        Rows rows;
        for (auto const& [key, value] : s.pairs) rows.push_back({Cell::Text(key.Text()), value});
        return rows;
    }

    // The store through SQL and through the host API against the model.
    void ExpectStoreIsModel(StoreModel& s, std::string const& after) {
        Rows const model = ModelRows(s);
        EXPECT_EQ(DiffRows(RunOursText(std::string("KEYVALUE ") + s.name + s.of + " GET (ALL)"), model,
                           Compare::kOrdered),
                  "")
            << s.name << " after " << after;
        I_KeyValueEx* kv = HostStore(s);
        ASSERT_TRUE(kv);
        Rows host;
        smart_ptr<I_KeyValueIterator> it = kv->MakeNewIterator();
        for (bool on = it && it->First(); on; on = it->Next()) {
            I_Value* key = nullptr;
            Value_Variant* value = nullptr;
            it->GetCurrentValues(key, value);
            smart_ptr<I_Value> held = value ? value->get_HeldValue() : nullptr;
            host.push_back({Cell::Text(kv->KeyToString(smart_ptr<I_Value const>(key)).toUtf8()),
                            held ? ValueCell(*held) : Cell::Null()});
        }
        EXPECT_EQ(DiffRows(host, model, Compare::kOrdered), "") << s.name << " through the host API after " << after;
        EXPECT_EQ(kv->get_PairCount(), s.pairs.size());
    }

    std::vector<StoreModel> stores;
};

// Small pools, so that keys meet: texts of the letters a, b and digits.
struct Script {
    std::mt19937 rng;
    explicit Script(unsigned seed) : rng(seed) {}
    int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    std::string Text() {
        static char const* const kTexts[] = {"a", "b", "ab", "ba", "a1", "b2", "aa", "x"};
        return kTexts[Pick(8)];
    }
    // Numbers that own records: a table's ids (1 to 3), a link's pairs.
    Key MakeKey(StoreModel const& s) {
        Key k;
        k.text = Text();
        if (s.numbers == 1) k.numbers = {1 + Pick(3)};
        if (s.numbers == 2) {
            static long long const kPairs[3][2] = {{1, 1}, {2, 2}, {3, 1}};
            int const p = Pick(3);
            k.numbers = {kPairs[p][0], kPairs[p][1]};
        }
        return k;
    }
    // A key text that no pair can have: for a text key an empty one (the
    // store refuses it); for a store of parts one with a part too many, or,
    // with all its parts, one whose record or linked pair does not exist
    // (the store refuses it).
    std::string BadKey(StoreModel const& s, bool forClause) {
        if (s.numbers == 0) return "";
        if (forClause || Pick(2) == 0) return MakeKey(s).Text() + ".x";
        if (s.table) return "9." + Text();
        if (s.link) return "1.2." + Text();
        return MakeKey(s).Text() + ".x";
    }
    Cell Value() {
        switch (Pick(4)) {
            case 0: return Cell::Null();
            case 1: return Cell::Text(std::string(static_cast<std::size_t>(Pick(3)), 'v') + std::to_string(Pick(50)));
            default: return Cell::Int(Pick(2001) - 1000);
        }
    }
};

TEST_F(KeyValueRandom, ScriptsAnswerAsTheModelAcrossReopens) {
    int const kSeeds = DifferentialSeeds(24);
    unsigned const first = DifferentialFirstSeed();
    int const kStatements = 60;
    for (unsigned seed = first; seed < first + static_cast<unsigned>(kSeeds); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Script r(seed);
        for (int n = 0; n < kStatements; ++n) {
            StoreModel& s = stores[static_cast<std::size_t>(r.Pick(4))];
            std::string text = std::string("KEYVALUE ") + s.name + s.of;
            int const kind = r.Pick(10);
            if (kind < 5) {
                // A write of one to three pairs; a FOR clause for part of the table's and the link's.
                static char const* const kWrites[] = {" INSERT", " UPDATE", " UPSERT"};
                int const write = r.Pick(3);
                text += kWrites[write];
                int const count = 1 + r.Pick(3);
                std::vector<std::pair<Key, Cell>> pairs;
                bool const useFor = s.numbers > 0 && s.table != nullptr ? r.Pick(2) == 0 : (s.link && r.Pick(2) == 0);
                Key first = r.MakeKey(s);
                // Now and then a key the statement's check refuses (a part
                // too many) or the store refuses (empty, or owned by no
                // record or linked pair), at any position.
                std::vector<std::string> written;
                bool bad = false;
                for (int i = 0; i < count; ++i) {
                    Key k = r.MakeKey(s);
                    if (useFor) k.numbers = first.numbers;
                    pairs.push_back({k, r.Value()});
                    written.push_back(useFor ? k.text : k.Text());
                    if (r.Pick(12) == 0) {
                        written.back() = r.BadKey(s, useFor);
                        bad = true;
                    }
                }
                text += " (";
                for (std::size_t i = 0; i < pairs.size(); ++i)
                    text += (i ? ", '" : "'") + written[i] + "' : " + Literal(pairs[i].second);
                text += ")";
                if (useFor && s.table) text += " FOR RECORD " + std::to_string(first.numbers[0]);
                if (useFor && s.link)
                    text += " FOR (" + std::to_string(first.numbers[0]) + ", " + std::to_string(first.numbers[1]) + ")";
                // The model: pair by pair on a copy; a statement refused at
                // any pair leaves the store as it was (all or nothing).
                std::map<Key, Cell> after = s.pairs;
                bool fails = bad;
                for (auto const& [k, v] : pairs) {
                    bool const held = after.count(k) != 0;
                    if ((write == 0 && held) || (write == 1 && !held)) fails = true;
                    after[k] = v;
                }
                if (!fails) s.pairs = std::move(after);
                EXPECT_EQ(ExecOurs(text) != 0, fails) << text;
            } else if (kind < 7) {
                // DELETE: listed keys, a mask, a pattern or ALL.
                int const form = r.Pick(s.numbers == 1 ? 4 : 3);
                std::uint32_t expected = 0;
                bool refused = false;
                if (form == 0) {
                    // A key of the wrong shape refuses the whole list.
                    int const count = 1 + r.Pick(3);
                    std::map<Key, Cell> after = s.pairs;
                    bool bad = false;
                    text += " DELETE (";
                    for (int i = 0; i < count; ++i) {
                        Key k = r.MakeKey(s);
                        std::string spelled = k.Text();
                        if (s.numbers > 0 && r.Pick(10) == 0) {
                            spelled += ".x";
                            bad = true;
                        }
                        text += (i ? ", '" : "'") + spelled + "'";
                        expected += static_cast<std::uint32_t>(after.erase(k));
                    }
                    text += ")";
                    if (bad)
                        refused = true;
                    else
                        s.pairs = std::move(after);
                } else if (form == 1) {
                    std::string const pattern = r.Pick(2) ? "^" + r.MakeKey(s).Text().substr(0, 2) : r.Text() + "$";
                    text += " DELETE RLIKE ('" + pattern + "')";
                    std::regex re(pattern);
                    for (auto it = s.pairs.begin(); it != s.pairs.end();)
                        if (std::regex_search(it->first.Text(), re)) {
                            it = s.pairs.erase(it);
                            ++expected;
                        } else {
                            ++it;
                        }
                } else if (form == 2 && r.Pick(3) == 0) {
                    text += " DELETE (ALL)";
                    expected = static_cast<std::uint32_t>(s.pairs.size());
                    s.pairs.clear();
                } else if (form == 3) {
                    Key const k = r.MakeKey(s);
                    long long const first = k.numbers[0];
                    text += " DELETE LIKE ('" + std::to_string(first) + "')";
                    for (auto it = s.pairs.begin(); it != s.pairs.end();)
                        if (it->first.numbers[0] == first) {
                            it = s.pairs.erase(it);
                            ++expected;
                        } else {
                            ++it;
                        }
                } else {
                    continue;
                }
                if (refused) {
                    EXPECT_NE(ExecOurs(text), 0u) << text;
                } else {
                    smart_ptr<I_SqlStatement> st = db->CreateStatement(String::fromUtf8(text));
                    EXPECT_EQ(st->SqlExecute(), expected) << text;
                    db->RemoveStatement(*st);
                }
            } else {
                // GET: all with a limit, listed keys, a pattern or a mask.
                Rows const all = ModelRows(s);
                Rows expected;
                // A link's store takes no mask (the kernel refuses one).
                int const form = r.Pick(s.numbers == 1 ? 4 : 3);
                if (form == 0) {
                    std::uint32_t const limit = static_cast<std::uint32_t>(r.Pick(5));
                    std::uint32_t const offset = static_cast<std::uint32_t>(r.Pick(4));
                    text += " GET (ALL) LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(offset);
                    for (std::size_t i = offset; i < all.size() && i < offset + limit; ++i) expected.push_back(all[i]);
                } else if (form == 1) {
                    int const count = 1 + r.Pick(3);
                    text += " GET (";
                    for (int i = 0; i < count; ++i) {
                        Key k = r.MakeKey(s);
                        text += (i ? ", '" : "'") + k.Text() + "'";
                        if (auto it = s.pairs.find(k); it != s.pairs.end()) expected.push_back({Cell::Text(k.Text()), it->second});
                    }
                    text += ")";
                } else if (form == 2) {
                    std::string const pattern = r.Text();
                    text += " GET RLIKE ('" + pattern + "')";
                    std::regex re(pattern);
                    for (Row const& row : all)
                        if (std::regex_search(row[0].text, re)) expected.push_back(row);
                } else {
                    long long const first = r.MakeKey(s).numbers[0];
                    text += " GET LIKE ('" + std::to_string(first) + "')";
                    for (auto const& [k, v] : s.pairs)
                        if (k.numbers[0] == first) expected.push_back({Cell::Text(k.Text()), v});
                }
                EXPECT_EQ(DiffRows(RunOursText(text), expected, Compare::kOrdered), "") << text;
            }
            ExpectStoreIsModel(s, text);
            if (n % 20 == 19) {
                Reopen();
                for (StoreModel& each : stores) ExpectStoreIsModel(each, "a reopen");
            }
        }
        for (StoreModel& each : stores) {
            ExecOurs(std::string("KEYVALUE ") + each.name + each.of + " DELETE (ALL)");
            each.pairs.clear();
        }
    }
}

// The text store against a WITHOUT ROWID table of SQLite.
TEST_F(KeyValueRandom, TheTextStoreAnswersAsAWithoutRowidTable) {
    db->SqlExecute(String("CREATE KEYVALUE kw"));
    ASSERT_EQ(ExecSqlite("CREATE TABLE kw(k TEXT PRIMARY KEY, v) WITHOUT ROWID"), 0);
    int const seeds = DifferentialSeeds(20);
    unsigned const first = DifferentialFirstSeed();
    for (unsigned seed = first; seed < first + static_cast<unsigned>(seeds); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Script r(seed * 7919);
        auto key = [&] {
            std::string k;
            for (int i = 0, n = 1 + r.Pick(4); i < n; ++i) k += "abc012"[r.Pick(6)];
            return k;
        };
        for (int n = 0; n < 50; ++n) {
            std::string const k = key();
            switch (r.Pick(6)) {
                case 0:
                case 1: {
                    std::string const v = Literal(r.Value());
                    EXPECT_EQ(ExecOurs("KEYVALUE kw UPSERT ('" + k + "' : " + v + ")"), 0u);
                    EXPECT_EQ(ExecSqlite("INSERT INTO kw VALUES ('" + k + "', " + v +
                                         ") ON CONFLICT (k) DO UPDATE SET v = excluded.v"),
                              0);
                    break;
                }
                case 2:
                    EXPECT_EQ(ExecOurs("KEYVALUE kw DELETE ('" + k + "')"), 0u);
                    EXPECT_EQ(ExecSqlite("DELETE FROM kw WHERE k = '" + k + "'"), 0);
                    break;
                case 3: {
                    std::string const ours = "KEYVALUE kw GET ('" + k + "')";
                    std::string const theirs = "SELECT k, v FROM kw WHERE k = '" + k + "'";
                    EXPECT_EQ(DiffersAsText(ours, theirs.c_str(), Compare::kOrdered), "") << ours;
                    break;
                }
                case 4: {
                    std::string const prefix = k.substr(0, 1 + r.Pick(2));
                    std::string const ours = "KEYVALUE kw GET RLIKE ('^" + prefix + "')";
                    std::string const theirs = "SELECT k, v FROM kw WHERE substr(k, 1, " + std::to_string(prefix.size()) +
                                               ") = '" + prefix + "' ORDER BY k";
                    EXPECT_EQ(DiffersAsText(ours, theirs.c_str(), Compare::kOrdered), "") << ours;
                    break;
                }
                default: {
                    std::uint32_t const limit = static_cast<std::uint32_t>(r.Pick(6));
                    std::uint32_t const offset = static_cast<std::uint32_t>(r.Pick(3));
                    std::string const tail = " LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(offset);
                    std::string const ours = "KEYVALUE kw GET (ALL)" + tail;
                    std::string const theirs = "SELECT k, v FROM kw ORDER BY k" + tail;
                    EXPECT_EQ(DiffersAsText(ours, theirs.c_str(), Compare::kOrdered), "") << ours;
                    break;
                }
            }
        }
        EXPECT_EQ(DiffersAsText("KEYVALUE kw GET (ALL)", "SELECT k, v FROM kw ORDER BY k", Compare::kOrdered), "");
        Reopen();
        EXPECT_EQ(DiffersAsText("KEYVALUE kw GET (ALL)", "SELECT k, v FROM kw ORDER BY k", Compare::kOrdered), "");
    }
}

}  // namespace
}  // namespace orx::zsql::test
