// The search of one table against SQLite's SELECT rowid ... WHERE on the
// same rows: seeded random conditions (comparisons with constants of each
// field's type, LEFT/RIGHT(f, n) = c, LOCATE(c, f) <> 0, a bare field,
// [NOT] BETWEEN, IS [NOT] NULL, [NOT] IN lists of 1 to 500 items with
// NULLs and duplicates, [NOT] LIKE and ILIKE with "%", "_" and escapes,
// [NOT] REGEX, several ranges of one field under AND, NOT, AND, OR, IS
// tests, nested a few levels; ORs of one field and of a few, with
// operands no field search answers) over indexed and unindexed twins of
// each field, with NULLs, duplicates and texts with accents and case
// variants, canonical equivalents and ignorable characters; in a second
// set of seeds the database has a locale and the text fields its
// collation. The database is closed and opened again
// between the writes and the searches that check them, and records are
// changed and deleted between rounds.
//
// Texts compare under the field's collation in the kernel; the peer gets a
// collation and a LOCATE of the same collator, so both engines ask the
// same question. Fields without a collation compare by code units, in the
// field, its index and every comparison over it: the peer compares them
// with SQLite's BINARY collation (the texts hold no unit past U+D7FF, so
// UTF-8 bytes order as UTF-16 units do). LIKE matches code units (SQLite
// is told so), and so does ILIKE on fields without a collation; REGEX is
// answered on the peer's side by ICU's own regular expressions.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "expressions/constants/enode_const.h"
#include "expressions/constants/enode_date_time.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/functions/func_factory.h"
#include "expressions/node_builders.h"
#include "expressions/table_fixture.h"
#include "planner/predicates/enode_pred_and.h"
#include "planner/predicates/enode_pred_between.h"
#include "planner/predicates/enode_pred_in.h"
#include "planner/predicates/enode_pred_is_null.h"
#include "planner/predicates/enode_pred_like.h"
#include "planner/predicates/enode_pred_regex.h"
#include "planner/predicates/enode_pred_not.h"
#include "planner/predicates/enode_pred_or.h"
#include "planner/predicates/enode_pred_test.h"
#include "planner/predicates/enode_truth_value.h"
#include "planner/predicates/icu_regexp_peer.h"
#include "planner/planning/query.h"
#include "functions/string_search/string_search.h"
#include "kernel/text/string_routines_icu.h"
#include "zshared/strings/i_collator.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/strings/language_factories.h"
#include "zshared/values/value_string.h"

namespace orx {
namespace {

constexpr int kMaxLen = 12;
char const* const kTexts[] = {"abc", "ABC", "Abc", "àbc", "abcd", "ab", "b", "", "école", "Ecole", "ecole",
                              "zz", "straße", "STRASSE", "bab", "abab", "aaaaaaaaaaa", "aaaaaaaaaaaa",
                              "a%b", "a_b", "a\\b", "a!b"};
// Canonical equivalents of "école" and "àbc", written as a letter and its
// mark, and texts with characters a collation ignores (a soft hyphen, a
// zero-width space, a control character): a collation takes them as equal
// to the plain texts, units do not.
char const* const kEquivalents[] = {"e\xcc\x81" "cole", "a\xcc\x80" "bc", "ab\xc2\xad" "c", "\xe2\x80\x8b" "abc",
                                    "a\x01" "bc"};
// LIKE patterns beside those cut from the texts: wildcards, escapes of
// each escape form, accents written whole and as a letter and its mark.
char const* const kLikePatterns[] = {"%", "", "%%", "_", "ab%", "%c", "_b_", "a%b", "A%", "a!%b", "a\\%b",
                                     "a\\_b", "a!_b", "a!!b", "a\\\\b", "é%", "e\xcc\x81%", "%\xcc\x81%",
                                     "straße", "%ß%", "aaaaaaaaaaa_", "aaaaaaaaaaaa%", "___"};
char const* const kRegexPatterns[] = {"^a", "c$", "b", "^$", "[àé]", "(ab)+", "^.{3}$", "ß", "(", "e\xcc\x81",
                                      "A", "(?i)abc", "a.b", "\\d", "^[a-z]+$"};
long long const kInts[] = {-3, -2, -1, 0, 1, 2, 3, 7, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
double const kDoubles[] = {-1.5, 0.0, 0.1, 2.5, 3.0, 1e300, -2.0, 7.0};

long long const kLLongs[] = {-1, 0, 1, 1LL << 40, -(1LL << 40), 9007199254740993LL,
                             std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min() + 1};
char const* const kDates[] = {"2020-01-05", "2020-01-06", "1999-12-31", "2020-02-29", "2001-10-10", "1970-01-01"};

// Values at and past the ends of the narrow types; reals a float holds
// exactly, so that the peer's double compares as the field's float does.
long long const kBools[] = {0, 1};
long long const kBytes[] = {0, 1, 2, 7, 127, 128, 255};
long long const kShorts[] = {-32768, -1, 0, 1, 2, 7, 32767};
double const kFloats[] = {-1.5, 0.0, 0.25, 2.5, 3.0, -2.0, 7.0, 1.2676506002282294e30};
double const kMoneys[] = {-1.5, 0.0, 2.5, 3.25, 100.75, -7.0};
char const* const kTimes[] = {"00:00:00", "10:05:00", "10:05:01", "23:59:59", "12:00:00"};
char const* const kDateTimes[] = {"2020-01-05 10:05:00", "2020-01-05 10:05:01", "1999-12-31 23:59:59",
                                  "2020-02-29 00:00:00", "1970-01-01 00:00:00"};

// Every scalar kind of field: integers of 1, 8, 16, 32 and 64 bits, reals
// of 32 and 64 bits and money, texts of variable and of fixed length,
// dates, times and date-times.
enum EKind { kInt, kLLong, kDouble, kText, kFixed, kDate, kBool, kByte, kShort, kFloat, kMoney, kTime, kDateTime };
struct FieldDef {
    char const* name;
    EKind kind;
    std::uint32_t type;
    char const* sqlType;
    bool indexed;
};
FieldDef const kFields[] = {
    {"i", kInt, kTypeLong, "INTEGER", false},           {"ix", kInt, kTypeLong, "INTEGER", true},
    {"l", kLLong, kTypeLLong, "INTEGER", false},        {"lx", kLLong, kTypeLLong, "INTEGER", true},
    {"d", kDouble, kTypeDouble, "REAL", false},         {"dx", kDouble, kTypeDouble, "REAL", true},
    {"s", kText, kTypeVarChar, "TEXT", false}, {"sx", kText, kTypeVarChar, "TEXT", true},
    {"f", kFixed, kTypeString, "TEXT", false}, {"fx", kFixed, kTypeString, "TEXT", true},
    {"t", kDate, kTypeDate, "TEXT", false},             {"tx", kDate, kTypeDate, "TEXT", true},
    {"o", kBool, kTypeBoolean, "INTEGER", false},       {"ox", kBool, kTypeBoolean, "INTEGER", true},
    {"y", kByte, kTypeByte, "INTEGER", false},          {"yx", kByte, kTypeByte, "INTEGER", true},
    {"h", kShort, kTypeShort, "INTEGER", false},        {"hx", kShort, kTypeShort, "INTEGER", true},
    {"r", kFloat, kTypeFloat, "REAL", false},           {"rx", kFloat, kTypeFloat, "REAL", true},
    {"m", kMoney, kTypeMoney, "REAL", false},           {"mx", kMoney, kTypeMoney, "REAL", true},
    {"c", kTime, kTypeTime, "TEXT", false},             {"cx", kTime, kTypeTime, "TEXT", true},
    {"e", kDateTime, kTypeDateTime, "TEXT", false},     {"ex", kDateTime, kTypeDateTime, "TEXT", true},
};

bool IsText(EKind k) { return k == kText || k == kFixed; }
bool IsInteger(EKind k) { return k == kInt || k == kLLong || k == kBool || k == kByte || k == kShort; }
bool IsReal(EKind k) { return k == kDouble || k == kFloat || k == kMoney; }
bool IsMoment(EKind k) { return k == kDate || k == kTime || k == kDateTime; }

std::string ColumnList() {
    std::string list;
    for (FieldDef const& f : kFields) list += std::string(list.empty() ? "" : ", ") + f.name;
    return list;
}

std::string Quote(std::string const& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}
std::string Real(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    std::string s = buf;
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

I_Collator* gCollator = nullptr;

std::u16string Utf16(unsigned char const* text, int bytes) {
    String s = String::fromUtf8(std::string(reinterpret_cast<char const*>(text), bytes));
    return std::u16string(s.c_str(), static_cast<std::size_t>(s.length()));
}

int CollateWithKernel(void*, int an, void const* a, int bn, void const* b) {
    std::u16string x = Utf16(static_cast<unsigned char const*>(a), an);
    std::u16string y = Utf16(static_cast<unsigned char const*>(b), bn);
    return zu_strcoll_uu_icu(x.data(), static_cast<int>(x.size()), y.data(), static_cast<int>(y.size()), gCollator);
}

// LOCATE(sub, str) as the kernel's LOCATE answers it over two texts.
void LocateWithKernel(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    auto text = [](sqlite3_value* v) {
        return smart_ptr<I_ENode>(new ENode_Str(reinterpret_cast<char const*>(sqlite3_value_text(v))));
    };
    // Under the field's collator, as LOCATE over the field searches.
    auto* node = new ENode_Func_Locate(text(argv[0]), text(argv[1]));
    smart_ptr<I_ENode> locate(node);
    if (gCollator) node->put_Collator(gCollator);
    if (smart_ptr<I_ENode> r = locate->Preprocess(nullptr)) locate = r;
    sqlite3_result_int64(ctx, locate->llong_val(0));
}

class Peer {
public:
    // Text columns take the collation named.
    explicit Peer(std::string const& collation) {
        sqlite3_open(":memory:", &mDb);
        sqlite3_create_collation(mDb, "zk", SQLITE_UTF8, nullptr, CollateWithKernel);
        sqlite3_create_function(mDb, "zlocate", 2, SQLITE_UTF8, nullptr, LocateWithKernel, nullptr, nullptr);
        test::AddRegexpOfIcu(mDb);
        Exec("PRAGMA case_sensitive_like = ON");
        std::string create;
        for (FieldDef const& f : kFields)
            create += std::string(create.empty() ? "" : ", ") + f.name + " " + f.sqlType +
                      (IsText(f.kind) ? " COLLATE " + collation : "");
        Exec("CREATE TABLE t(" + create + ")");
        for (FieldDef const& f : kFields)
            if (f.indexed) Exec(std::string("CREATE INDEX t_") + f.name + " ON t(" + f.name + ")");
    }
    ~Peer() { sqlite3_close(mDb); }
    void Exec(std::string const& sql) {
        char* err = nullptr;
        if (sqlite3_exec(mDb, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (err ? err : "?");
            sqlite3_free(err);
        }
    }
    std::set<RecID> Select(std::string const& where) {
        std::set<RecID> ids;
        sqlite3_stmt* st = nullptr;
        std::string sql = "SELECT rowid FROM t WHERE " + where;
        if (sqlite3_prepare_v2(mDb, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(mDb);
            return ids;
        }
        while (sqlite3_step(st) == SQLITE_ROW) ids.insert(static_cast<RecID>(sqlite3_column_int64(st, 0)));
        sqlite3_finalize(st);
        return ids;
    }

private:
    sqlite3* mDb = nullptr;
};

struct Cond {
    smart_ptr<I_ENode> node;
    std::string sql;
};

class TableSearchAgainstSqlite : public test::ExpressionTableTest, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override {
        ExpressionTableTest::SetUp();
        // Seeds past 100 run in a database with a locale, whose text fields
        // take its collation; the others compare texts by units.
        collated = GetParam() > 100;
        if (collated) static_cast<I_Localizable*>(db->QueryInterface(IID_I_Localizable))->put_LocaleName("en_US");
        I_TableEx* t = NewTable("t");
        for (FieldDef const& f : kFields) {
            std::uint16_t flags = kFieldNullable | (f.indexed ? kFieldIndexed : 0);
            t->CreateField(String(f.name), f.type, flags, IsText(f.kind) ? Props({{"MAX_LEN", kMaxLen}}) : nullptr);
        }
        UseIsoDates();
        rng.seed(GetParam());
        UseCollatorOf(t);
    }
    void TearDown() override {
        collatorNode = nullptr;
        gCollator = nullptr;
        ExpressionTableTest::TearDown();
    }
    // Dates are written and read as the peer keeps them: year, month, day
    // joined by "-".
    void UseIsoDates() {
        Imp(db).put_DateFormat(kYMD);
        Imp(db).put_DateSep(u'-');
    }
    void ReopenIso() {
        collatorNode = nullptr;
        Reopen();
        UseIsoDates();
    }

    // The collator of the text fields, kept alive by a node over one.
    void UseCollatorOf(I_TableEx* t) {
        collatorNode = NodeOf(t, "s");
        auto* value = dynamic_cast<Value_string*>(t->get_Field(String("s"))->get_Value().get());
        I_Localizable* localizable = value ? value->get_Localizable() : nullptr;
        // A field without a collation of its own compares by units.
        gCollator = localizable ? localizable->get_Collator() : nullptr;
    }

    char const* AnyText() {
        if (rng() % 6 == 0) return kEquivalents[rng() % std::size(kEquivalents)];
        return kTexts[rng() % std::size(kTexts)];
    }

    // A random value of the kind as the kernel's setter and as SQL text
    // ("NULL" for none).
    std::string RandomValue(EKind kind, bool allowNull) {
        if (allowNull && rng() % 7 == 0) return "NULL";
        switch (kind) {
        case kInt: return std::to_string(kInts[rng() % std::size(kInts)]);
        case kLLong: return std::to_string(kLLongs[rng() % std::size(kLLongs)]);
        case kDouble: return Real(kDoubles[rng() % std::size(kDoubles)]);
        case kText:
        case kFixed: return Quote(AnyText());
        case kDate: return Quote(kDates[rng() % std::size(kDates)]);
        case kBool: return std::to_string(kBools[rng() % std::size(kBools)]);
        case kByte: return std::to_string(kBytes[rng() % std::size(kBytes)]);
        case kShort: return std::to_string(kShorts[rng() % std::size(kShorts)]);
        case kFloat: return Real(kFloats[rng() % std::size(kFloats)]);
        case kMoney: return Real(kMoneys[rng() % std::size(kMoneys)]);
        case kTime: return Quote(kTimes[rng() % std::size(kTimes)]);
        case kDateTime: return Quote(kDateTimes[rng() % std::size(kDateTimes)]);
        }
        return "NULL";
    }
    static std::string Unquote(std::string const& q) {
        std::string s;
        for (std::size_t i = 1; i + 1 < q.size(); ++i) {
            s += q[i];
            if (q[i] == '\'') ++i;
        }
        return s;
    }

    // Writes a random row into the record buffer of t, and the same as a
    // column list for SQLite.
    std::string FillRow(I_TableEx* t, std::string& values) {
        std::string sets;
        values.clear();
        // Twins hold the same value, so that indexed and unindexed searches
        // of one condition must agree too.
        for (std::size_t k = 0; k < std::size(kFields); k += 2) {
            std::string v = RandomValue(kFields[k].kind, true);
            for (std::size_t twin = k; twin < k + 2; ++twin) {
                char const* name = kFields[twin].name;
                if (v == "NULL") {
                    SetNullOn(t, name);
                } else if (IsText(kFields[twin].kind) || IsMoment(kFields[twin].kind)) {
                    SetTextOn(t, name, Unquote(v));
                } else if (IsInteger(kFields[twin].kind)) {
                    SetNumberOn(t, name, std::stoll(v));
                } else {
                    double d = std::stod(v);
                    PutOn(t, name, [&](I_Value& value) { value.put_Double(d); });
                }
                values += (values.empty() ? "" : ", ") + v;
                sets += std::string(sets.empty() ? "" : ", ") + name + " = " + v;
            }
        }
        return sets;
    }
    void PutOn(I_TableEx* t, char const* field, std::function<void(I_Value&)> const& put) {
        I_FieldEx* f = t->get_Field(String(field));
        put(*f->get_Value(access));
        f->put_IsNull(false, access);
        f->put_IsDirty(true);
    }
    void SetTextOn(I_TableEx* t, char const* f, std::string const& s) {
        PutOn(t, f, [&](I_Value& v) { v.put_String(String::fromUtf8(s)); });
    }
    void SetNumberOn(I_TableEx* t, char const* f, long long n) {
        PutOn(t, f, [&](I_Value& v) { v.put_LLong(n); });
    }
    void SetNullOn(I_TableEx* t, char const* field) {
        I_FieldEx* f = t->get_Field(String(field));
        f->put_IsNull(true, access);
        f->put_IsDirty(true);
    }

    smart_ptr<I_ENode> Constant(EKind kind, std::string const& sql) {
        if (sql == "NULL") return smart_ptr<I_ENode>(new ENode_Null());
        if (IsInteger(kind)) return smart_ptr<I_ENode>(new ENode_Int(std::stoll(sql)));
        if (kind == kDate) return smart_ptr<I_ENode>(new ENode_Date(Unquote(sql).c_str(), Ex()));
        if (kind == kTime) return smart_ptr<I_ENode>(new ENode_Time(Unquote(sql).c_str(), Ex()));
        if (kind == kDateTime) return smart_ptr<I_ENode>(new ENode_DateTime(Unquote(sql).c_str(), Ex()));
        if (IsReal(kind)) return smart_ptr<I_ENode>(new ENode_Double(std::stod(sql)));
        return smart_ptr<I_ENode>(new ENode_Str(Unquote(sql).c_str()));
    }
    // The peer's collation of the text fields.
    std::string Collation() const { return collated ? "zk" : "BINARY"; }
    std::string ConstantSql(EKind kind, std::string const& sql) const {
        return IsText(kind) && sql != "NULL" ? sql + " COLLATE " + Collation() : sql;
    }

    smart_ptr<ArgumentList> Args(std::vector<smart_ptr<I_ENode>> const& nodes) {
        smart_ptr<ArgumentList> list(new ArgumentList(4, kOwnItems));
        for (auto const& n : nodes) list->AddItem(n);
        return list;
    }
    smart_ptr<I_ENode> Func(char const* name, std::vector<smart_ptr<I_ENode>> const& args) {
        return smart_ptr<I_ENode>(make_func(name, Args(args), Ex()).get());
    }

    // A constant of the field's kind, mostly of its own type, sometimes a
    // real against an integer field (2.5 never equals one).
    std::pair<smart_ptr<I_ENode>, std::string> Item(EKind kind, bool allowNull) {
        EKind ck = (kind == kInt || kind == kLLong) && rng() % 5 == 0 ? kDouble : kind;
        std::string v = RandomValue(ck, allowNull);
        return {Constant(ck, v), ConstantSql(ck, v)};
    }

    // A LIKE pattern: one of the list, or a text with some units turned
    // into wildcards or escaped.
    std::string LikePattern(std::string const& escape) {
        if (rng() % 2) return kLikePatterns[rng() % std::size(kLikePatterns)];
        String text = String::fromUtf8(AnyText());
        std::u16string out;
        for (int k = 0; k < text.length(); ++k) {
            char16_t c = text.c_str()[k];
            switch (rng() % 8) {
            case 0: out += u'_'; break;
            case 1: out += u'%'; break;
            case 2:
                out += c;
                out += u'%';
                break;
            case 3:
                if (!escape.empty()) out += static_cast<char16_t>(escape[0]);
                out += c;
                break;
            default: out += c;
            }
        }
        // An escape at the very end matches nothing on either side; keep
        // the patterns where both engines are defined.
        if (!out.empty() && !escape.empty() && out.back() == static_cast<char16_t>(escape[0])) out += u'x';
        return String(out.c_str(), static_cast<int>(out.size())).toUtf8();
    }

    // [NOT] BETWEEN, IS [NOT] NULL, [NOT] IN, [NOT] LIKE, ILIKE, REGEX, and
    // ranges of one field under AND.
    Cond ValueLeaf(FieldDef const& f, smart_ptr<I_ENode> const& field) {
        bool isNot = rng() % 2;
        std::string no = isNot ? "NOT " : "";
        std::string name = f.name;
        std::uint32_t shape = rng() % 8;
        if (!IsText(f.kind) && shape >= 5 && shape <= 7) shape = rng() % 5;
        switch (shape) {
        case 1: {
            auto low = Item(f.kind, false);
            auto high = Item(f.kind, false);
            return {smart_ptr<I_ENode>(new ENode_Pred_Between(field, low.first, high.first, isNot)),
                    name + " " + no + "BETWEEN " + low.second + " AND " + high.second};
        }
        case 2:
        case 3: {
            std::size_t n = rng() % 4 == 0 ? 1 + rng() % 500 : 1 + rng() % 5;
            smart_ptr<ArgumentList> items(new ArgumentList(10, kOwnItems));
            std::string list;
            for (std::size_t k = 0; k < n; ++k) {
                auto item = Item(f.kind, rng() % 6 == 0);
                items->AddItem(item.first);
                list += (k ? ", " : "") + item.second;
            }
            return {smart_ptr<I_ENode>(new ENode_Pred_In(field, items, isNot)), name + " " + no + "IN (" + list + ")"};
        }
        case 4: {
            // Two or three ranges (or BETWEENs) of one field, folded into one.
            int n = 2 + static_cast<int>(rng() % 2);
            std::vector<smart_ptr<I_ENode>> ops;
            std::string sql;
            static char const* const kOps[] = {"<", "<=", ">=", ">"};
            static std::uint32_t const kKinds[] = {kPredLess, kPredLessEqual, kPredGreaterEqual, kPredGreater};
            for (int k = 0; k < n; ++k) {
                std::uint32_t op = rng() % 5;
                auto bound = Item(f.kind, false);
                if (op == 4) {
                    auto high = Item(f.kind, false);
                    ops.push_back(smart_ptr<I_ENode>(new ENode_Pred_Between(field, bound.first, high.first, false)));
                    sql += (k ? " AND " : "") + name + " BETWEEN " + bound.second + " AND " + high.second;
                } else {
                    ops.push_back(make_enode_pred_cmp(field, kKinds[op], bound.first));
                    sql += (k ? " AND " : "") + name + " " + kOps[op] + " " + bound.second;
                }
            }
            return {smart_ptr<I_ENode>(new ENode_Pred_And(Args(ops))), sql};
        }
        case 5:
        case 6: {
            // No ESCAPE is the backslash, and so is ESCAPE ''; the peer is
            // always told which unit escapes.
            static char const* const kEscapes[] = {nullptr, "", "!", "\\"};
            char const* escape = kEscapes[rng() % std::size(kEscapes)];
            std::string unit = escape && *escape ? escape : "\\";
            std::string pattern = LikePattern(unit);
            smart_ptr<I_ENode> escapeNode = escape ? Constant(kText, Quote(escape)) : nullptr;
            // ILIKE matches exactly only without a collation; over one it is
            // the collation's, which the peer has no matcher for.
            bool insensitive = shape == 6 && !collated;
            smart_ptr<I_ENode> patternNode = Constant(kText, Quote(pattern));
            smart_ptr<I_ENode> node =
                insensitive ? zsql::make_enode_pred_ilike(field, patternNode, escapeNode, isNot)
                            : zsql::make_enode_pred_like(field, patternNode, escapeNode, isNot);
            return {node, name + " " + no + "LIKE " + Quote(pattern) + " ESCAPE " + Quote(unit)};
        }
        case 7: {
            std::string pattern = kRegexPatterns[rng() % std::size(kRegexPatterns)];
            smart_ptr<I_ENode> node(new ENode_Pred_RegEx(field, Constant(kText, Quote(pattern)), isNot));
            if (isNot) return {node, "notregexp(" + Quote(pattern) + ", " + name + ")"};
            return {node, "(" + name + " REGEXP " + Quote(pattern) + ")"};
        }
        default:
            return {smart_ptr<I_ENode>(new ENode_Pred_IsNull(field, isNot)), name + " IS " + no + "NULL"};
        }
    }

    Cond Leaf() {
        I_TableEx* t = Table("t");
        FieldDef const& f = kFields[rng() % std::size(kFields)];
        if (rng() % 5 < 2) return ValueLeaf(f, smart_ptr<I_ENode>(NodeOf(t, f.name).get()));
        smart_ptr<I_ENode> field(NodeOf(t, f.name).get());
        static char const* const kOps[] = {"<", "<=", "<>", ">=", ">", "="};
        std::uint32_t shape = rng() % 10;
        if (IsText(f.kind) && shape >= 6) {
            if (shape == 9) {
                // LOCATE(c, f) <> 0, also with a constant that is not 0.
                std::string sub = Quote(std::string(AnyText()).substr(0, 1 + rng() % 3));
                int against = rng() % 4 == 0 ? 1 : 0;
                smart_ptr<I_ENode> locate = Func("locate", {Constant(kText, sub), field});
                return {make_enode_pred_cmp(locate, kPredNotEqual, smart_ptr<I_ENode>(new ENode_Int(against))),
                        "zlocate(" + sub + ", " + f.name + ") <> " + std::to_string(against)};
            }
            bool left = shape != 8;
            int n = 1 + static_cast<int>(rng() % 4);
            std::string c = AnyText();
            // Mostly a text of n characters, sometimes one shorter or longer.
            String text = String::fromUtf8(c);
            int want = n + static_cast<int>(rng() % 5 == 0 ? (rng() % 2 ? 1 : -1) : 0);
            while (text.length() < want) text << u'b';
            if (text.length() > want && want >= 0) text = String(text.c_str(), want);
            std::string cq = Quote(text.toUtf8());
            smart_ptr<I_ENode> cut = Func(left ? "left" : "right", {field, smart_ptr<I_ENode>(new ENode_Int(n))});
            std::string sqlCut = left ? "substr(" + std::string(f.name) + ", 1, " + std::to_string(n) + ")"
                                      : "substr(" + std::string(f.name) + ", -" + std::to_string(n) + ")";
            return {make_enode_pred_cmp(cut, kPredEqual, Constant(kText, cq)), sqlCut + " = " + cq + " COLLATE " + Collation()};
        }
        if (shape == 7 && IsInteger(f.kind)) return {field, f.name};  // a bare field as a condition
        std::uint32_t op = rng() % 6;
        EKind ck = (f.kind == kInt || f.kind == kLLong) && rng() % 5 == 0 ? kDouble : f.kind;  // 2.5 against an integer field
        // A comparison with the NULL constant is refused when prepared; NULLs
        // come from the rows.
        std::string v = RandomValue(ck, false);
        static std::uint32_t const kKinds[] = {kPredLess, kPredLessEqual, kPredNotEqual, kPredGreaterEqual,
                                               kPredGreater, kPredEqual};
        // Equality and inequality are what the planner searches; they come
        // more often.
        if (rng() % 2) op = rng() % 2 ? 2 : 5;
        return {make_enode_pred_cmp(field, kKinds[op], Constant(ck, v)),
                std::string(f.name) + " " + kOps[op] + " " + ConstantSql(ck, v)};
    }

    Cond Random(int depth) {
        std::uint32_t r = depth <= 0 ? 0 : rng() % 7;
        switch (r) {
        case 1: {
            Cond a = Random(depth - 1);
            return {smart_ptr<I_ENode>(new ENode_Pred_Not(a.node)), "NOT (" + a.sql + ")"};
        }
        case 2:
        case 3: {
            bool isAnd = r == 2;
            int n = 2 + static_cast<int>(rng() % 2);
            std::vector<smart_ptr<I_ENode>> ops;
            std::string sql;
            for (int k = 0; k < n; ++k) {
                Cond c = Random(depth - 1);
                ops.push_back(c.node);
                sql += (k ? (isAnd ? " AND " : " OR ") : "") + ("(" + c.sql + ")");
            }
            smart_ptr<I_ENode> node = isAnd ? smart_ptr<I_ENode>(new ENode_Pred_And(Args(ops)))
                                            : smart_ptr<I_ENode>(new ENode_Pred_Or(Args(ops)));
            return {node, sql};
        }
        case 4: {
            Cond a = Random(depth - 1);
            ETruthValue v = static_cast<ETruthValue>(rng() % 3);
            bool negated = rng() % 2;
            smart_ptr<I_ENode> truth(new ENode_Truth_Value(v));
            if (negated) truth = new ENode_Pred_Not(truth);
            static char const* const kNames[] = {"FALSE", "TRUE", "NULL"};
            std::string sql = "(" + a.sql + ") IS " + (negated ? "NOT " : "") + kNames[v];
            return {smart_ptr<I_ENode>(new ENode_Pred_Test(a.node, truth)), sql};
        }
        default: return Leaf();
        }
    }

    // Our answer: the condition prepared against the table, then searched.
    std::set<RecID> Search(Cond const& c, Query* reuse = nullptr) {
        auto env = EnvOver({{"t", nullptr}});
        smart_ptr<I_ENode> node = c.node;
        if (smart_ptr<I_ENode> r = node->Preprocess(env.get())) node = r;
        smart_ptr<Query> q = reuse ? smart_ptr<Query>(reuse) : smart_ptr<Query>(new Query(smart_ptr<I_TableEx>(Table("t")), node, false));
        if (reuse) q->Assign(node);
        std::set<RecID> ids;
        if (smart_ptr<BitSet> found = q->Execute(nullptr)) found->ForEach([&](RecID id) { ids.insert(id); });
        // Planned once and kept: a second run gives the same records.
        std::set<RecID> again;
        if (smart_ptr<BitSet> found = q->Execute(nullptr)) found->ForEach([&](RecID id) { again.insert(id); });
        EXPECT_EQ(ids, again) << c.sql;
        return ids;
    }

    // ORs of comparisons of one field with constants, or of a few fields
    // with their operands interleaved, beside operands no field search can
    // answer, nested ORs and ANDs, and NOT of each.
    Cond RandomOr(int depth) {
        std::size_t fieldCount = rng() % 3 == 0 ? 2 + rng() % 2 : 1;
        std::vector<FieldDef const*> fields;
        for (std::size_t k = 0; k < fieldCount; ++k) fields.push_back(&kFields[rng() % std::size(kFields)]);
        // Mostly a handful of operands, sometimes many more.
        int n = rng() % 8 == 0 ? 20 + static_cast<int>(rng() % 30) : 2 + static_cast<int>(rng() % 5);
        std::vector<smart_ptr<I_ENode>> ops;
        std::string sql;
        for (int k = 0; k < n; ++k) {
            Cond c = OrOperand(*fields[rng() % fields.size()], depth);
            ops.push_back(c.node);
            sql += (k ? " OR " : "") + ("(" + c.sql + ")");
        }
        Cond r{smart_ptr<I_ENode>(new ENode_Pred_Or(Args(ops))), sql};
        if (rng() % 3 == 0) r = {smart_ptr<I_ENode>(new ENode_Pred_Not(r.node)), "NOT (" + r.sql + ")"};
        return r;
    }
    Cond OrOperand(FieldDef const& f, int depth) {
        I_TableEx* t = Table("t");
        smart_ptr<I_ENode> field(NodeOf(t, f.name).get());
        std::uint32_t shape = rng() % 16;
        if (shape == 0) return Leaf();
        if (shape == 1 && depth > 0) return RandomOr(depth - 1);
        if (shape == 2 && depth > 0) {
            Cond a = OrOperand(f, depth - 1);
            Cond b = Random(1);
            return {smart_ptr<I_ENode>(new ENode_Pred_And(Args({a.node, b.node}))),
                    "(" + a.sql + ") AND (" + b.sql + ")"};
        }
        if (shape == 3) {
            Cond a = OrOperand(f, 0);
            return {smart_ptr<I_ENode>(new ENode_Pred_Not(a.node)), "NOT (" + a.sql + ")"};
        }
        static char const* const kOps[] = {"<", "<=", "<>", ">=", ">", "="};
        static std::uint32_t const kKinds[] = {kPredLess, kPredLessEqual, kPredNotEqual, kPredGreaterEqual,
                                               kPredGreater, kPredEqual};
        // Equalities most often, as in the lists ORs are written for.
        std::uint32_t op = rng() % 2 ? 5 : rng() % 6;
        EKind ck = (f.kind == kInt || f.kind == kLLong) && rng() % 6 == 0 ? kDouble : f.kind;
        std::string v = RandomValue(ck, false);
        if (shape == 4) {
            // The constant on the left.
            return {make_enode_pred_cmp(Constant(ck, v), kKinds[op], field),
                    ConstantSql(ck, v) + " " + kOps[op] + " " + f.name};
        }
        return {make_enode_pred_cmp(field, kKinds[op], Constant(ck, v)),
                std::string(f.name) + " " + kOps[op] + " " + ConstantSql(ck, v)};
    }

    void CheckRound(Peer& peer, int conditions, std::function<Cond()> const& make) {
        I_TableEx* t = Table("t");
        UseCollatorOf(t);
        for (int k = 0; k < conditions; ++k) {
            Cond c = make ? make() : Random(1 + static_cast<int>(rng() % 3));
            // The same condition under IS TRUE, which no search step looks
            // into: scanned whole, it must answer as planned.
            smart_ptr<I_Node> copy = dynamic_cast<I_Node*>(c.node.get())->Clone();
            Cond scanned{smart_ptr<I_ENode>(new ENode_Pred_Test(smart_ptr<I_ENode>(dynamic_cast<I_ENode*>(copy.get())),
                                                                smart_ptr<I_ENode>(new ENode_Truth_Value(kTruthTrue)))),
                         "(" + c.sql + ") IS TRUE"};
            std::set<RecID> expected = peer.Select(c.sql);
            std::set<RecID> ours, whole;
            try {
                ours = Search(c);
                whole = Search(scanned);
            } catch (xException const& e) {
                ADD_FAILURE() << c.sql << ": refused with " << std::hex << e.get_ErrorCode();
                continue;
            }
            EXPECT_EQ(ours, expected) << "seed " << GetParam() << ": WHERE " << c.sql;
            EXPECT_EQ(whole, ours) << "seed " << GetParam() << ": scanned WHERE " << c.sql;
        }
    }

    // Rows written, the database reopened and the conditions checked; then
    // changes and deletions, another reopen and another round.
    void Rounds(std::function<Cond()> const& make);

    std::mt19937 rng;
    bool collated = false;
    smart_ptr<ENode_Field> collatorNode;
    EValueAccess access = kValueAccessNew;
};

void TableSearchAgainstSqlite::Rounds(std::function<Cond()> const& make) {
    Peer peer(Collation());
    I_TableEx* t = Table("t");
    int const rows = 60 + static_cast<int>(rng() % 60);
    for (int k = 0; k < rows; ++k) {
        std::string values;
        access = kValueAccessNew;
        t->SetBlank(kValueAccessNew);
        FillRow(t, values);
        RecID id = t->AddRecord();
        peer.Exec("INSERT INTO t(rowid, " + ColumnList() + ") VALUES (" + std::to_string(id) + ", " + values + ")");
    }
    ReopenIso();
    CheckRound(peer, 40, make);

    // Changes and deletions, then a reopen before the next round.
    t = Table("t");
    for (int k = 0; k < rows / 4; ++k) {
        RecID id = 1 + static_cast<RecID>(rng() % rows);
        if (!t->put_RecID(id)) continue;
        if (rng() % 2) {
            t->DeleteRecord(id);
            peer.Exec("DELETE FROM t WHERE rowid = " + std::to_string(id));
        } else {
            std::string values;
            access = kValueAccessUpdate;
            std::string sets = FillRow(t, values);
            t->UpdateRecord(id);
            peer.Exec("UPDATE t SET " + sets + " WHERE rowid = " + std::to_string(id));
        }
    }
    ReopenIso();
    CheckRound(peer, 40, make);
}

TEST_P(TableSearchAgainstSqlite, AgreesOnEveryConditionAcrossReopensChangesAndDeletions) { Rounds(nullptr); }

TEST_P(TableSearchAgainstSqlite, AgreesOnOrsOverOneAndSeveralFields) {
    Rounds([this] { return RandomOr(1); });
}

INSTANTIATE_TEST_SUITE_P(Seeds, TableSearchAgainstSqlite, ::testing::Range(1u, 31u), ::testing::PrintToStringParamName());
INSTANTIATE_TEST_SUITE_P(CollatedSeeds, TableSearchAgainstSqlite, ::testing::Range(101u, 116u),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace orx
