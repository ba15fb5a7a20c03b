/*
 * Feeds equal tables, queries and changes to the database engine under test and to SQLite, and
 * returns any difference as a text that is empty when the two agree. The fixture opens one
 * database of each kind in a temporary folder, and its loaders write the same rows to both. Values
 * from either side become Cells, which DiffRows compares by count, as a multiset, in order or bit
 * for bit. A query arrives as text or as a QuerySpec, which is rendered to text for SQLite and
 * also built as a node tree for the other engine. SetUp has to run first, and a table must be
 * loaded after the tables it refers to.
 */
#include "sql/sql_differential.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>
#include <sstream>

#include "database/database_imp.h"
#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "expressions/functions/enode_func.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_blob.h"
#include "kernel/objects/compile_expression.h"
#include "kernel/errors/exceptions.h"
#include "kernel/locale/setting_words.h"
#include "kernel/process/startup.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_database.h"
#include "sql/sql_environment.h"
#include "schema/i_constraint.h"
#include "sql/sql_parser.h"
#include "support/file_system_faults.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/i_value_variant.h"
#include "zshared/strings/hex_string.h"
#include "zshared/values/storage_type.h"
#include "links/i_link.h"
#include "planner/plan/node_explain_imp.h"
#include "sql/sql_parser_pool.h"
#include "zshared/streams/string_stream.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx::zsql::test {

// ---- cells and rows

bool SameCell(Cell const& a, Cell const& b) {
    // NULL matches NULL here, unlike SQL's own = operator, because two result rows with a NULL in
    // the same place agree. With a NULL on one side only, the kinds differ and the answer is
    // false.
    if (a.kind == Cell::kNull || b.kind == Cell::kNull) return a.kind == b.kind;
    if (a.kind == Cell::kText || b.kind == Cell::kText) return a.kind == b.kind && a.text == b.text;
    // Two integers compare exactly and skip the tolerance below. 1000000000000 and 1000000000001
    // lie far closer than one part in 1e9, yet they are different answers.
    if (a.kind == Cell::kInt && b.kind == Cell::kInt) return a.i == b.i;
    // At least one side is a real from here on, so both are compared as doubles: the integer 3
    // matches the real 3.0.
    double const x = a.kind == Cell::kInt ? static_cast<double>(a.i) : a.d;
    double const y = b.kind == Cell::kInt ? static_cast<double>(b.i) : b.d;
    // This exact test has to come before the checks for NaN and infinity: it is what accepts two
    // infinities of the same sign, and also 0.0 against -0.0.
    if (x == y) return true;
    // A NaN is one value whatever its sign and payload, as the engine
    // groups and orders it; it matches no number.
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    // An infinity is near no other value: the tolerance below would take
    // it as every finite number.
    if (std::isinf(x) || std::isinf(y)) return false;
    // The slack is relative to the larger magnitude. Around 1000000 it allows a difference of
    // 0.001, so 1000000.0005 matches 1000000, while 1.00001 does not match 1. There is no absolute
    // slack near zero: 0 and 1e-300 count as different.
    return std::fabs(x - y) <= 1e-9 * std::max(std::fabs(x), std::fabs(y));
}

std::string Show(Cell const& c) {
    switch (c.kind) {
        case Cell::kNull: return "NULL";
        case Cell::kInt: return std::to_string(c.i);
        case Cell::kReal: {
            std::ostringstream s;
            // Twelve digits hide rounding noise in messages, so 0.30000000000000004 prints as 0.3.
            // Two reals that an exact comparison tells apart by their last bits can therefore
            // print alike.
            s.precision(12);
            if (std::isnan(c.d))
                s << "NaN";
            else
                s << c.d;
            // A real of an integer's value shows as the integer, so that the
            // multiset order of the two engines' rows agrees.
            return s.str();
        }
        case Cell::kText: return "'" + c.text + "'";
    }
    return "?";
}

std::string Show(Row const& row) {
    std::string s = "(";
    for (std::size_t i = 0; i < row.size(); ++i) s += (i ? ", " : "") + Show(row[i]);
    return s + ")";
}

namespace {

// Rows of different width do not match. Otherwise the cells are compared by position, with the
// tolerance SameCell grants to reals.
bool SameRow(Row const& a, Row const& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameCell(a[i], b[i])) return false;
    return true;
}

// The order a multiset comparison sorts by: numbers by value (an integer
// and a real of one value side by side), NULL first, texts last.
bool CellLess(Cell const& a, Cell const& b) {
    // NULL ranks 0, both number kinds share 1 and text ranks 2. Past the rank check the two cells
    // are both NULL, both numbers or both texts, which the lines below rely on.
    auto rank = [](Cell const& c) { return c.kind == Cell::kNull ? 0 : c.kind == Cell::kText ? 2 : 1; };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    if (a.kind == Cell::kText) return a.text < b.text;
    if (a.kind == Cell::kNull) return false;
    // Two integers by their own value: past 2^53 a double holds several as one.
    if (a.kind == Cell::kInt && b.kind == Cell::kInt) return a.i < b.i;
    double const x = a.kind == Cell::kInt ? static_cast<double>(a.i) : a.d;
    double const y = b.kind == Cell::kInt ? static_cast<double>(b.i) : b.d;
    // A NaN after every number, as the engine orders it.
    if (std::isnan(x) || std::isnan(y)) return !std::isnan(x);
    // Reals that SameCell takes as equal must not decide the order, so that the next column can.
    // With 0.3 and 0.30000000000000004 in the first column, both engines' rows are then sorted by
    // the second column and line up.
    return x < y && !SameCell(a, b);
}

// Lexicographic order. Each column is tested in both directions, since two cells of which neither
// is less count as equal and pass the decision on to the next column. If one row is a prefix of
// the other, the shorter comes first.
bool RowLess(Row const& a, Row const& b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (CellLess(a[i], b[i])) return true;
        if (CellLess(b[i], a[i])) return false;
    }
    return a.size() < b.size();
}

}  // namespace

// Returns an empty text when the rows agree, otherwise a message about the first difference. The
// row count is checked in every mode, and kCount stops there. kMultiset sorts both sides before
// pairing them, kExact demands the same kind and bits, and the other modes use SameRow.
std::string DiffRows(Rows const& ours, Rows const& theirs, Compare mode) {
    if (ours.size() != theirs.size())
        return "rows: ours " + std::to_string(ours.size()) + ", SQLite " + std::to_string(theirs.size()) +
               (ours.empty() ? "" : "; our first " + Show(ours[0])) +
               (theirs.empty() ? "" : "; SQLite's first " + Show(theirs[0]));
    if (mode == Compare::kCount) return {};
    // The sort works on copies, so the caller's rows keep the order in which the engine returned
    // them.
    Rows a = ours, b = theirs;
    if (mode == Compare::kMultiset) {
        std::stable_sort(a.begin(), a.end(), RowLess);
        std::stable_sort(b.begin(), b.end(), RowLess);
    }
    // The same kind and, for a real, the same bits.
    auto identical = [](Row const& x, Row const& y) {
        if (x.size() != y.size()) return false;
        for (std::size_t c = 0; c < x.size(); ++c) {
            // Stricter than SameCell, which lets the integer 1 match the real 1.0. Here they
            // differ.
            if (x[c].kind != y[c].kind) return false;
            // Comparing bits tells 0.0 from -0.0 and one NaN payload from another, both of which
            // SameCell treats as equal.
            if (x[c].kind == Cell::kReal ? std::bit_cast<std::uint64_t>(x[c].d) != std::bit_cast<std::uint64_t>(y[c].d)
                                         : !SameCell(x[c], y[c]))
                return false;
        }
        return true;
    };
    // Both sides have the same length by now, so one index serves both. In multiset mode the
    // reported row number is a position in the sorted copies, not in what an engine returned.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (mode == Compare::kExact ? !identical(a[i], b[i]) : !SameRow(a[i], b[i]))
            return "row " + std::to_string(i + 1) + ": ours " + Show(a[i]) + ", SQLite " + Show(b[i]);
    return {};
}

// ---- the fixture table

TableSpec ScalarTable(unsigned seed, int rows) {
    // A seed gives the same rows on every platform: the sequence of mt19937 is fixed by the C++
    // standard, and pick takes a plain remainder instead of a library distribution, whose results
    // may vary. Adding, removing or reordering a draw below changes all the values after it, and
    // with them what a known seed stands for.
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // About one cell in seven becomes NULL. The value is drawn before this is called, so a cell
    // that ends up NULL has used up its draw as well.
    auto maybeNull = [&](Cell c) { return pick(7) == 0 ? Cell::Null() : c; };
    TableSpec t;
    t.name = "s";
    // lx, dx and vx receive the same cells as ln, db and vc but are indexed, so a condition can be
    // asked of an indexed column and of its plain twin and must select the same rows. The rows
    // below are built by position, so a new column needs its push_back at the matching place.
    t.columns = {
        {"id", kTypeLong, 0, true, "INTEGER"},    {"bo", kTypeBoolean, 0, false, "INTEGER"},
        {"bt", kTypeByte, 0, false, "INTEGER"},   {"sh", kTypeShort, 0, false, "INTEGER"},
        {"us", kTypeUShort, 0, false, "INTEGER"}, {"md", kTypeMedium, 0, false, "INTEGER"},
        {"ln", kTypeLong, 0, false, "INTEGER"},   {"lx", kTypeLong, 0, true, "INTEGER"},
        {"ul", kTypeULong, 0, false, "INTEGER"},  {"ll", kTypeLLong, 0, false, "INTEGER"},
        {"fl", kTypeFloat, 0, false, "REAL"},     {"db", kTypeDouble, 0, false, "REAL"},
        {"dx", kTypeDouble, 0, true, "REAL"},     {"st", kTypeString, 12, false, "TEXT"},
        {"vc", kTypeVarChar, 600, false, "TEXT"}, {"vx", kTypeVarChar, 600, true, "TEXT"},
        {"tx", kTypeText, 0, false, "TEXT"},      {"dt", kTypeDate, 0, false, "TEXT"},
    };
    // Twelve words, several of them prefixes of others, and one empty text, which must stay
    // distinct from NULL. The three pick(12) calls that index this array have to change with its
    // length.
    char const* words[] = {"", "a", "ab", "abc", "b", "ba", "k", "kilo", "m", "mike", "z", "zz"};
    for (int r = 1; r <= rows; ++r) {
        Row row;
        row.push_back(Cell::Int(r));
        row.push_back(maybeNull(Cell::Int(pick(2))));
        // Steps of 50 from 0 to 250 fill most of an unsigned byte's range without passing 255.
        row.push_back(maybeNull(Cell::Int(pick(6) * 50)));
        row.push_back(maybeNull(Cell::Int(pick(21) - 10)));
        row.push_back(maybeNull(Cell::Int(pick(5) * 1000)));
        row.push_back(maybeNull(Cell::Int(pick(2001) - 1000)));
        // One cell goes into both ln and lx. Drawing twice would give the pair different values
        // and make them useless as twins.
        Cell ln = maybeNull(Cell::Int(pick(41) - 20));
        row.push_back(ln);
        row.push_back(ln);
        row.push_back(maybeNull(Cell::Int(pick(9) * 100000)));
        // The LL suffix makes the product 64 bits wide. The outermost values are 3000000021 and
        // -3000000021, which a 32-bit integer could not hold.
        row.push_back(maybeNull(Cell::Int((pick(7) - 3) * 1000000007LL)));
        // Quarters from -2 to 2 are exact in single precision, so the float column gives back the
        // very number that SQLite keeps as a double.
        row.push_back(maybeNull(Cell::Real((pick(17) - 8) / 4.0)));
        Cell db = maybeNull(Cell::Real((pick(201) - 100) / 8.0));
        row.push_back(db);
        row.push_back(db);
        row.push_back(maybeNull(Cell::Text(words[pick(12)])));
        // VarChar texts: short words, and runs of one letter around the
        // length where a text's index key changes its form.
        Cell vc;
        int const form = pick(4);
        if (form == 0) {
            // The longest of these equals the column's declared length of 600. Runs of just three
            // letters make equal long texts and long texts with a shared prefix likely.
            int const lengths[] = {510, 511, 512, 513, 514, 600};
            vc = Cell::Text(std::string(static_cast<std::size_t>(lengths[pick(6)]), static_cast<char>('a' + pick(3))));
        } else {
            vc = Cell::Text(words[pick(12)]);
        }
        vc = maybeNull(vc);
        row.push_back(vc);
        row.push_back(vc);
        // Zero, 700 or 1400 letters followed by a short word. Two long texts of one length class
        // are equal up to their last few characters, so a comparison that stops early would show.
        row.push_back(maybeNull(Cell::Text(std::string(static_cast<std::size_t>(pick(3) * 700), 'q') + words[pick(12)])));
        char date[16];
        // Years run from 2010 to 2024, and the day stops at 28 so that it exists in every month.
        // The zero-padded form makes the order of the texts the order of the dates, which SQLite
        // needs as it holds them as text.
        std::snprintf(date, sizeof date, "20%02d-%02d-%02d", 10 + pick(15), 1 + pick(12), 1 + pick(28));
        row.push_back(maybeNull(Cell::Text(date)));
        t.rows.push_back(row);
    }
    return t;
}

// ---- date texts

std::vector<DateFormatSetting> const& DateFormatSettings() {
    // SettingDate looks at the first letter of the name alone, while PutDateFormat hands the whole
    // name to String2DateFormat. A new entry has to suit both.
    static std::vector<DateFormatSetting> const kSettings = {
        {"MDY", '/'}, {"DMY", '.'}, {"YMD", '-'}, {"MDY", '-'}, {"DMY", '/'}, {"YMD", '/'},
    };
    return kSettings;
}

char const* DateKindName(DateKind kind) {
    switch (kind) {
        case DateKind::kDate: return "DATE";
        case DateKind::kTime: return "TIME";
        default: return "DATETIME";
    }
}

namespace {

// Pads with zeros on the left and does not cut: 7 at width 2 gives "07", 123 at width 2 stays
// "123".
std::string Digits(int v, int width) {
    std::string s = std::to_string(v);
    return s.size() < static_cast<std::size_t>(width) ? std::string(width - s.size(), '0') + s : s;
}

// The date in the setting's order; padded: two-digit day and month;
// shortYear: the year's last two digits.
std::string SettingDate(DateFormatSetting const& setting, int y, int m, int d, bool padded, bool shortYear) {
    // The remainder drops the century: 2005 becomes "05". DateTextForms therefore asks for it only
    // where the century can be told again.
    std::string const year = shortYear ? Digits(y % 100, 2) : Digits(y, 4);
    std::string const month = padded ? Digits(m, 2) : std::to_string(m);
    std::string const day = padded ? Digits(d, 2) : std::to_string(d);
    std::string const sep(1, setting.separator);
    switch (setting.name[0]) {
        case 'M': return month + sep + day + sep + year;
        case 'D': return day + sep + month + sep + year;
        default: return year + sep + month + sep + day;
    }
}

std::string IsoDate(int y, int m, int d) { return Digits(y, 4) + "-" + Digits(m, 2) + "-" + Digits(d, 2); }

std::string ShownTime(int h, int mi, int s, int ms) {
    return Digits(h, 2) + ":" + Digits(mi, 2) + ":" + Digits(s, 2) + "." + Digits(ms, 3);
}

// hh:mm, hh:mm:ss or hh:mm:ss.fff, by what the value needs and `full`.
std::string TimeText(int h, int mi, int s, int ms, int form) {
    // Form 0 is the shortest text that loses nothing, form 1 keeps the seconds and form 2 the
    // milliseconds too. For 10:30 sharp they give "10:30", "10:30:00" and "10:30:00.000". For
    // 10:30:05.250 all three give "10:30:05.250", because a part that is not zero is written
    // whatever the form.
    std::string t = Digits(h, 2) + ":" + Digits(mi, 2);
    if (form == 0 && s == 0 && ms == 0) return t;
    t += ":" + Digits(s, 2);
    if (ms != 0 || form == 2) t += "." + Digits(ms, 3);
    return t;
}

}  // namespace

// Pairs each way of writing one moment with the text it should be shown as. Equal texts are not
// removed: 2015-12-25 under year-month-day with a dash comes out the same padded, unpadded and as
// the ISO form, so PickDateText draws such a spelling more often.
std::vector<DateText> DateTextForms(DateFormatSetting const& setting, DateKind kind, int y, int m, int d, int h,
                                    int mi, int s, int ms) {
    std::string const date = IsoDate(y, m, d), time = ShownTime(h, mi, s, ms);
    std::vector<DateText> forms;
    // The ISO form is expected to be read under every setting, so it joins the setting's own
    // spellings. A two-digit year is offered only from 1921 to 2020, where 21 to 99 mean 19xx and
    // 00 to 20 mean 20xx. Shortened, 2021 would be "21" and come back as 1921.
    auto dates = [&] {
        std::vector<std::string> texts = {SettingDate(setting, y, m, d, true, false),
                                          SettingDate(setting, y, m, d, false, false), date};
        // Two-digit years: those the century rule places where y is.
        if ((y >= 1921 && y <= 1999) || (y >= 2000 && y <= 2020))
            texts.push_back(SettingDate(setting, y, m, d, true, true));
        return texts;
    };
    switch (kind) {
        case DateKind::kDate:
            for (std::string const& t : dates()) forms.push_back({t, date});
            break;
        case DateKind::kTime:
            for (int form = 0; form < 3; ++form) forms.push_back({TimeText(h, mi, s, ms, form), time});
            break;
        default:
            for (std::string const& t : dates()) {
                for (int form = 0; form < 3; ++form)
                    forms.push_back({t + " " + TimeText(h, mi, s, ms, form), date + " " + time});
                // A date without a time means midnight, so this spelling is right only when every
                // time part is zero. It is still expected to be shown with 00:00:00.000.
                if (h == 0 && mi == 0 && s == 0 && ms == 0) forms.push_back({t, date + " " + time});
            }
            // The T separator is tried just with the ISO date and at least whole seconds, not with
            // the setting's own order.
            forms.push_back({date + "T" + TimeText(h, mi, s, ms, 1), date + " " + time});
            break;
    }
    return forms;
}

// Draws a random date text and what it should show as. When invalidIn is above zero, about one
// call in that many returns a text that is no value of the kind, marked by an empty second part.
// With zero, no draw is spent on the question, so the same seed then leads to other dates.
DateText PickDateText(SeededPicks& picks, DateFormatSetting const& setting, DateKind kind, int invalidIn) {
    if (invalidIn > 0 && picks.Pick(invalidIn) == 0) {
        int const y = 1990 + picks.Pick(40);
        // The years here are 1990 to 2029, where divisibility by four alone decides a leap year
        // (2000 is one). February gets day 30 in a leap year and day 29 in others, one past its
        // end each time. The list also has a month 0, a month 13, a day 32 and times with a part
        // out of range.
        std::vector<std::string> texts = {
            "soon", "", "tomorrow 10:00", "2026-13-01", IsoDate(y, 2, y % 4 == 0 ? 30 : 29), IsoDate(y, 4, 31),
            SettingDate(setting, y, 0, 10, true, false), SettingDate(setting, y, 6, 32, true, false),
            SettingDate(setting, y, 2, 30, true, false), "25:00", "10:60", "12:30:61"};
        // These count as invalid for a time alone. The other kinds do not draw them.
        if (kind == DateKind::kTime) texts.insert(texts.end(), {"24:00", "7 pm", "1230"});
        return {texts[static_cast<std::size_t>(picks.Pick(static_cast<int>(texts.size())))], ""};
    }
    // Dates from 1921 on, so that two-digit years come back in their century.
    int const y = 1921 + picks.Pick(110), m = 1 + picks.Pick(12);
    // A share of the dates takes the last day of its month, where day arithmetic tends to break.
    // The rest stay within 1 to 28, valid in any month. Years run from 1921 to 2030, so the test
    // by four is again enough for leap years.
    int const d = picks.Chance(20) ? static_cast<int>(y % 4 == 0 && m == 2 ? 29 : m == 2 ? 28 : m == 4 || m == 6 || m == 9 || m == 11 ? 30 : 31)
                                   : 1 + picks.Pick(28);
    bool const midnight = picks.Chance(25);
    // Each declarator is evaluated fully before the next, so hour, minute and second are drawn in
    // written order and a seed repeats. Passing the picks straight as arguments of one call would
    // leave their order to the compiler.
    int const h = midnight ? 0 : picks.Pick(24), mi = midnight ? 0 : picks.Pick(60), s = midnight ? 0 : picks.Pick(60);
    int const ms = midnight || picks.Chance(60) ? 0 : picks.Pick(1000);
    std::vector<DateText> forms = DateTextForms(setting, kind, y, m, d, h, mi, s, ms);
    return forms[static_cast<std::size_t>(picks.Pick(static_cast<int>(forms.size())))];
}

// ---- query texts

namespace {

std::string Items(std::vector<SelectItem> const& items) {
    std::string s;
    for (std::size_t i = 0; i < items.size(); ++i) {
        s += (i ? ", " : "") + items[i].expr;
        if (!items[i].alias.empty()) s += " AS " + items[i].alias;
    }
    return s;
}

}  // namespace

// Renders the spec as SQL. Build makes the node tree of the same spec, and RunOurs expects both to
// answer alike, so a clause added here has to be added there as well.
std::string QuerySpec::Text() const {
    std::string s = "SELECT ";
    if (distinct) s += "DISTINCT ";
    s += Items(items);
    // Without a table the text ends after the select list and an optional limit: the remaining
    // clauses are not written.
    if (table.empty()) return s + (limit ? " LIMIT " + std::to_string(*limit) : std::string());
    s += " FROM ";
    // For a derived table, derivedTable names the source inside the parentheses and table becomes
    // the alias of the whole subquery. tableAlias is not used in that case.
    if (derived) {
        s += "(SELECT " + Items(derivedItems) + " FROM " + derivedTable;
        if (!derivedWhere.empty()) s += " WHERE " + derivedWhere;
        s += ") AS " + table;
    } else {
        s += table;
        if (!tableAlias.empty()) s += " AS " + tableAlias;
    }
    if (!where.empty()) s += " WHERE " + where;
    if (!groupBy.empty()) {
        s += " GROUP BY ";
        for (std::size_t i = 0; i < groupBy.size(); ++i) s += (i ? ", " : "") + groupBy[i];
    }
    if (!having.empty()) s += " HAVING " + having;
    if (!orderBy.empty()) {
        s += " ORDER BY ";
        for (std::size_t i = 0; i < orderBy.size(); ++i) {
            OrderItem const& o = orderBy[i];
            // An empty column name means ordering by position in the select list, so number is
            // written in its place.
            s += (i ? ", " : "") + (o.column.empty() ? std::to_string(o.number) : o.column);
            if (o.descending) s += " DESC";
        }
    }
    if (limit) s += " LIMIT " + std::to_string(*limit);
    // SQLite takes OFFSET only after a LIMIT, and there a negative limit means none. An offset of
    // 2 alone gives " LIMIT -1 OFFSET 2", with a limit of 5 it gives " LIMIT 5 OFFSET 2", and an
    // offset of zero is left out.
    if (offset) s += (limit ? "" : " LIMIT -1") + std::string(" OFFSET ") + std::to_string(offset);
    return s;
}

// ---- the engines

void SqlDifferential::SetUp() {
    ZephrineInit(32u << 20);
    // The previous maker is kept because the setting is global to the process. TearDown puts it
    // back, so that tests outside this fixture find what they had.
    oldGrammar = GetSqlGrammarMaker();
    SetSqlGrammarMaker(&MakeSqlGrammar);
    folder = std::make_unique<orx::test::TempFolder>();
    db = CreateSqlDatabase(storage, false);
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    base->put_Location(smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(folder->str() + "/ours.zdb")).get()));
    base->Create();
    // The date format is set on the opened database, so it comes after Create. Reopen and
    // ConvertPeerIntoOurs repeat it after their Open.
    PutDateFormat();
    peerPath = folder->str() + "/peer.sqlite";
    sqlite3_open(peerPath.c_str(), &peer);
    sqlite3_exec(peer, "PRAGMA foreign_keys = ON; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
}

void SqlDifferentialWithoutSyncs::SetUp() {
    // The plan goes in before the base SetUp, so that creating the database already runs under it.
    // TearDown removes it last, after the base class has closed the files.
    FaultPlan plan;
    plan.fakeSync = true;
    InstallFaultInjection(plan);
    SqlDifferential::SetUp();
}

void SqlDifferentialWithoutSyncs::TearDown() {
    SqlDifferential::TearDown();
    RemoveFaultInjection();
}

void SqlDifferential::TearDown() {
    // Both databases are closed before the folder that holds their files is released, and the
    // engine is shut down after the last of its objects is gone. sqlite3_close accepts null, and
    // db is tested, so this also copes with a SetUp that stopped halfway.
    sqlite3_close(peer);
    peer = nullptr;
    if (db) {
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        if (base && base->get_IsOpen()) base->Close();
    }
    db = nullptr;
    folder = nullptr;
    ZephrineShutDown();
    SetSqlGrammarMaker(oldGrammar);
}

I_SqlDatabaseEx* SqlDifferential::Ours() const {
    return static_cast<I_SqlDatabaseEx*>(db->QueryInterface(I_SqlDatabaseEx::kIID));
}

namespace {

// Stores a cell in one of our values. The type is that of the column, not of the cell, and matters
// where one kind of cell needs different setters: an integer for a boolean column is stored as
// false or true, and a large real for an unsigned 64-bit column as an integer.
void PutCell(I_Value& value, Cell const& c, std::uint32_t type) {
    if (c.kind == Cell::kNull) {
        value.put_IsNull(true);
        return;
    }
    value.put_IsNull(false);
    switch (c.kind) {
        case Cell::kInt:
            if (type == kTypeBoolean)
                value.put_Boolean(c.i != 0);
            else
                value.put_LLong(c.i);
            break;
        // In C++, converting a double of 2^64 or more to a 64-bit integer is undefined, so that
        // case must be caught before the cast.
        case Cell::kReal:
            // The unsigned 64-bit takes the real SQLite holds for its integers
            // past the signed range as that integer; 2^64 (the nearest real to
            // the top value) as the top value.
            if (type == kTypeULLong && c.d >= 9223372036854775808.0)
                value.put_ULLong(c.d >= 18446744073709551616.0 ? std::numeric_limits<unsigned long long>::max()
                                                               : static_cast<unsigned long long>(c.d));
            else
                value.put_Double(c.d);
            break;
        case Cell::kText: value.put_String(String::fromUtf8(c.text)); break;
        default: break;
    }
}

// SQLite counts parameters from 1, so callers pass their index plus one. SQLITE_TRANSIENT makes it
// copy the text at once, so the cell may go away before the statement is stepped. The length of -1
// binds the text up to its first NUL.
void BindSqlite(sqlite3_stmt* st, int index, Cell const& c) {
    switch (c.kind) {
        case Cell::kNull: sqlite3_bind_null(st, index); break;
        case Cell::kInt: sqlite3_bind_int64(st, index, c.i); break;
        case Cell::kReal: sqlite3_bind_double(st, index, c.d); break;
        case Cell::kText: sqlite3_bind_text(st, index, c.text.c_str(), -1, SQLITE_TRANSIENT); break;
    }
}

// Bytes from either engine pass through here and become a text such as x'...', so a blob compares
// as text and prints readably. The prefix keeps it apart from a plain text holding the same hex
// digits.
Cell BlobCell(std::uint8_t const* bytes, std::size_t n) {
    return Cell::Text("x'" + DataToHexString(bytes, n) + "'");
}

}  // namespace

// Maps a value by its type onto the kinds SQLite has: the integer types and booleans to an
// integer, floating types and money to a real, binary types to a hex text, and the rest to their
// string form.
Cell ValueCell(I_Value const& v) {
    if (v.get_IsNull()) return Cell::Null();
    switch (v.get_Type()) {
        case kTypeBoolean:
        case kTypeByte:
        case kTypeShort:
        case kTypeUShort:
        case kTypeMedium:
        case kTypeUMedium:
        case kTypeLong:
        case kTypeULong:
        case kTypeLLong: return Cell::Int(v.get_LLong());
        // SQLite's integers are signed, so a value past 9223372036854775807 exists on its side
        // only as a real. Ours is turned into the same real here, while 9223372036854775807 itself
        // stays an integer. PutCell does the opposite step.
        case kTypeULLong:
            if (v.get_ULLong() > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
                return Cell::Real(static_cast<double>(v.get_ULLong()));
            return Cell::Int(v.get_LLong());
        case kTypeFloat:
        case kTypeDouble:
        case kTypeDouble2:
        case kTypeMoney: return Cell::Real(v.get_Double());
        case kTypeFixedBinary:
        case kTypeVarBinary:
        case kTypeBLOB:
        case kTypePicture:
            // Bytes show as SQLite's blobs do, not as the value's hex text.
            if (auto* b = static_cast<I_ValueBinary*>(v.QueryInterface(IID_I_ValueBinary))) {
                // The buffer gets the value's full length first and is then cut to the count that
                // get_Data reports, so no trailing zeros reach the hex text.
                std::vector<std::uint8_t> bytes(v.get_Length());
                bytes.resize(b->get_Data(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
                return BlobCell(bytes.data(), bytes.size());
            }
            return Cell::Text(v.get_String().toUtf8());
        default: return Cell::Text(v.get_String().toUtf8());
    }
}

namespace {

Cell OurCell(I_FieldEx& field) {
    smart_ptr<I_Value> v = field.get_Value();
    if (!v || v->get_IsNull()) return Cell::Null();
    // A variant field is judged by the value it holds, so an integer in a variant compares as an
    // integer. One that holds nothing counts as NULL.
    if (field.get_Type() == kTypeVariant) {
        auto* variant = static_cast<I_ValueVariant*>(v->QueryInterface(IID_I_ValueVariant));
        smart_ptr<I_Value> held = variant ? variant->get_HeldValue() : nullptr;
        return held ? ValueCell(*held) : Cell::Null();
    }
    // The bytes are read through the field's blob interface, not from the value. NULL has been
    // ruled out above, so an empty blob becomes the text of no bytes and stays distinct from NULL.
    if (field.get_Type() == kTypeBLOB || field.get_Type() == kTypePicture) {
        auto* blob = static_cast<I_FldBlob*>(field.QueryInterface(I_FldBlob::kIID));
        std::vector<char> bytes(blob ? blob->get_DataSize() : 0);
        if (!bytes.empty()) bytes.resize(blob->ReadData(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        return BlobCell(reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size());
    }
    return ValueCell(*v);
}

}  // namespace

// Makes the value for one query parameter. A real becomes a double and a text a string, while
// integers and NULL both use the nullable 64-bit type.
smart_ptr<I_Value> OurBinding(Cell const& c) {
    smart_ptr<I_Value> v;
    switch (c.kind) {
        case Cell::kReal: v = internal::CreateValue(kTypeDouble, internal::kValueNullable); break;
        case Cell::kText:
            v = internal::CreateValue_String(internal::kValueNullable, 1, nullptr, false);
            // The room is set before PutCell stores the text. It is reckoned from the UTF-8 byte
            // count: "abc" asks for 8 and an empty text for 2.
            v->put_Allocated(2 * static_cast<std::uint32_t>(c.text.size()) + 2);
            break;
        default: v = internal::CreateValue(kTypeLLong, internal::kValueNullable); break;
    }
    PutCell(*v, c, kTypeLLong);
    return v;
}

// Runs a query with a plan recorder attached and returns the row counts that its join steps
// report, so a test can check how much work a join did and not just its answer. The counts are
// taken from the printed plan, so a change in the wording of that print has to be followed here.
std::vector<unsigned long> JoinStepRows(I_SqlDatabaseEx* db, std::string const& sql,
                                        std::vector<Cell> const& bound) {
    String const text(sql.c_str());
    SqlParserPool::Lease parser = SqlParserPool::GetSqlParserPool().Acquire();
    smart_ptr<BindValues> values;
    if (!bound.empty()) {
        values = new BindValues(static_cast<std::uint32_t>(bound.size()), kOwnItems);
        for (Cell const& c : bound) values->AddItem(OurBinding(c));
    }
    SqlEnvironment env(db, text, values);
    env.mNode = parser->ParseSingleCommand(db, text);
    if (!env.mNode) return {};
    // The tree is prepared before it is executed, as RunOurs does too. ExecuteSql fills the
    // explain node while it runs, so the dump has to come after it.
    PreprocessCommand(env);
    smart_ptr<Node_Explain_Imp> explain(new Node_Explain_Imp);
    env.mNode->ExecuteSql(env, explain.get());
    String_Stream out;
    explain->DumpChilds(out);
    std::string const dump = out.get_String().toUtf8();
    std::vector<unsigned long> rows;
    for (std::size_t at = 0; (at = dump.find(" JOIN [", at)) != std::string::npos; ++at) {
        std::size_t const line = dump.find('\n', at);
        // The count is sought backwards from the end of the line, and count > at rejects one found
        // on an earlier line. A line ending in "ROWS = 12" adds 12, the 7 being the length of
        // "ROWS = ". If the last line has no newline, the search starts from the end of the dump.
        std::size_t const count = dump.rfind("ROWS = ", line);
        if (count != std::string::npos && count > at) rows.push_back(std::stoul(dump.substr(count + 7)));
    }
    // A second pass for the other kind of join line. The result therefore lists the " JOIN ["
    // counts first and these after them, not in the order of the plan.
    for (std::size_t at = 0; (at = dump.find(" DO Joins ", at)) != std::string::npos; ++at) {
        std::size_t const line = dump.find('\n', at);
        std::size_t const count = dump.rfind("ROWS = ", line);
        if (count != std::string::npos && count > at) rows.push_back(std::stoul(dump.substr(count + 7)));
    }
    return rows;
}


Rows ReadCursor(I_TableEx& cursor) {
    Rows rows;
    for (bool on = cursor.FirstRecord(); on; on = cursor.NextRecord()) rows.push_back(CursorRow(cursor));
    return rows;
}

Rows ReadCursorInRuns(I_Cursor& cursor, std::uint32_t most) {
    Rows rows;
    ReadCursorInRuns(cursor, most, rows);
    return rows;
}

// Reads the cursor in blocks instead of row by row, so its result can be held against
// ReadCursor's. Rows are appended to the caller's list as they are read, so the caller still has
// the earlier ones if a later read throws.
void ReadCursorInRuns(I_Cursor& cursor, std::uint32_t most, Rows& rows) {
    std::vector<ColumnRun> runs;
    std::uint16_t const n = cursor.get_FieldCount();
    std::vector<smart_ptr<I_Value>> values(n);
    for (bool on = cursor.FirstRecord(); on; on = cursor.NextRecord()) {
        std::uint32_t const count = cursor.ReadRun(most, runs);
        // A count of zero means no block was given at this place. The row the cursor stands on is
        // then read singly, so that it is not lost.
        if (count == 0) {
            rows.push_back(CursorRow(cursor));
            continue;
        }
        EXPECT_LE(count, most);
        EXPECT_EQ(runs.size(), n);
        // EXPECT_EQ records a failure and goes on, so the loop tests the column count itself and
        // does not index past the end of runs.
        for (std::uint32_t k = 0; k < count && runs.size() == n; ++k) {
            Row row;
            for (std::uint16_t i = 0; i < n; ++i) {
                // A value of the column's type takes the cell's bytes.
                if (!values[i]) values[i] = cursor.get_FieldEx(static_cast<std::uint16_t>(i + 1))->get_Value()->Clone(false);
                runs[i].Put(k, *values[i]);
                row.push_back(values[i]->get_IsNull() ? Cell::Null() : ValueCell(*values[i]));
            }
            rows.push_back(std::move(row));
        }
        // ReadRun is expected to leave the cursor on the last row of the block, so that NextRecord
        // moves to the first row after it. Were it to stop elsewhere, rows would be repeated or
        // skipped, and this comparison shows the place where it began.
        EXPECT_EQ(DiffRows({CursorRow(cursor)}, {rows.back()}, Compare::kOrdered), "") << "the row a run ends on";
    }
}

Row CursorRow(I_TableEx& cursor) {
    Row row;
    // Our fields are numbered from 1, in contrast to the cells of a row.
    for (std::uint16_t i = 1, n = cursor.get_FieldCount(); i <= n; ++i) row.push_back(OurCell(*cursor.get_FieldEx(i)));
    return row;
}

namespace {

void AddOurRow(I_TableEx& table, TableSpec const& spec, Row const& row) {
    // Fills the buffer for a new record field by field and then adds it. Cells are matched to
    // columns by position, so the row needs one for every column of the spec, in the spec's order.
    table.SetBlank(kValueAccessNew);
    for (std::size_t i = 0; i < spec.columns.size(); ++i)
        PutCell(*table.get_Field(String::fromUtf8(spec.columns[i].name))->get_Value(kValueAccessNew), row[i],
                spec.columns[i].type);
    table.AddRecord();
}

// For a table of three columns this gives "INSERT INTO t VALUES (?, ?, ?)". No column names are
// written, so the cells must follow the order in which Load created the columns.
std::string InsertText(TableSpec const& spec) {
    std::string insert = "INSERT INTO " + spec.name + " VALUES (";
    for (std::size_t i = 0; i < spec.columns.size(); ++i) insert += i ? ", ?" : "?";
    return insert + ")";
}

// Runs the statement over each row of bound cells.
void RunSqliteRows(sqlite3* peer, std::string const& sql, std::vector<Row> const& rows) {
    // One prepared statement serves all the rows. It has to be reset after each step, even a
    // refused one, because SQLite does not accept new bindings on a statement that is still
    // running. The ASSERT leaves this helper alone, so the calling test goes on with a recorded
    // failure.
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(peer, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    for (Row const& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) BindSqlite(st, static_cast<int>(i + 1), row[i]);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sql << ": " << sqlite3_errmsg(peer);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// Our records whose integer column holds the key.
std::vector<RecID> OurRecordsWith(I_TableEx& table, std::string const& column, long long key) {
    // The matching IDs are collected in a full scan before anything is done with them, so the
    // callers' updates and deletes do not disturb the walk that finds the records.
    std::vector<RecID> found;
    I_FieldEx* field = table.get_Field(String::fromUtf8(column));
    for (bool on = table.FirstRecord(); on; on = table.NextRecord())
        if (!field->get_IsNull() && field->get_Value()->get_LLong() == key) found.push_back(table.get_RecID());
    return found;
}

// The SQLite text of a column's constraints.
std::string SqliteConstraints(Column const& c) {
    // A primary key is written as NOT NULL UNIQUE. In SQLite, INTEGER PRIMARY KEY would turn the
    // column into the rowid, where inserting NULL yields a fresh number instead of a refusal.
    std::string s;
    if (c.primary || c.notNull) s += " NOT NULL";
    if (c.primary || c.unique) s += " UNIQUE";
    if (!c.check.empty()) s += " CHECK (" + c.check + ")";
    return s;
}

// Load passes the same number to our engine as OnDeletion and OnUpdate, so this mapping must match
// the meaning the number has there. Anything but 1 and 2 is written as RESTRICT.
char const* SqliteRule(long long rule) { return rule == 1 ? "SET NULL" : rule == 2 ? "CASCADE" : "RESTRICT"; }

}  // namespace

// Creates one table in both engines and fills it. Tables named as a pointer target or as the
// parent of a foreign key are looked up by name, so they have to be loaded earlier.
void SqlDifferential::Load(TableSpec const& spec) {
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    smart_ptr<I_TableEx> table = base->CreateTable(String::fromUtf8(spec.name));
    std::vector<I_FieldEx*> fields;
    for (Column const& c : spec.columns) {
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        if (c.type == kTypeString || c.type == kTypeVarChar) props->Add(new Prop_MaxLen(c.length));
        // The cases build on one another: primary and notNull take away the nullable flag, and
        // unique brings an index with it even when the spec does not ask for one.
        std::uint16_t flags = c.notNull || c.primary ? 0 : kFieldNullable;
        if (c.indexed) flags |= kFieldIndexed;
        if (c.unique) flags |= kFieldIndexed | kFieldUnique;
        // A pointer column names its target table and gets a link called after table and column,
        // such as b_op. SQLite receives just a plain column for it, as its foreign keys are
        // written from spec.keys alone.
        if (!c.target.empty()) {
            props->Add(new Prop_Simple(String("Target"),
                                       smart_ptr<I_Unknown>(base->get_Table(String::fromUtf8(c.target)).get())));
            props->Add(new Prop_Simple(String("OnDeletion"), 1LL));
            props->Add(new Prop_Simple(String("LINK_NAME"), String::fromUtf8(spec.name + "_" + c.name)));
        }
        fields.push_back(table->CreateField(String::fromUtf8(c.name), c.type, flags,
                                            smart_ptr<I_PropertyContainer>(props.get()))
                             .get());
    }
    // Constraints wait until all fields exist. fields was filled in the order of spec.columns, so
    // one index finds both the field and its description.
    for (std::size_t i = 0; i < spec.columns.size(); ++i) {
        Column const& c = spec.columns[i];
        if (c.primary) {
            smart_ptr<PropertyContainer> pk(new PropertyContainer);
            pk->Add(new Prop_Simple(String("PrimaryKey"), smart_ptr<I_Unknown>(fields[i])));
            table->CreateConstraint(String::fromUtf8("pk_" + spec.name), kConstraint_PrimaryKey, false,
                                    smart_ptr<I_PropertyContainer const>(pk.get()));
        }
        if (!c.check.empty()) {
            smart_ptr<PropertyContainer> check(new PropertyContainer);
            check->Add(new Prop_Simple(String("METHOD_TEXT"), String::fromUtf8(c.check)));
            table->CreateConstraint(String::fromUtf8("ck_" + spec.name + "_" + c.name), kConstraint_Check, false,
                                    smart_ptr<I_PropertyContainer const>(check.get()));
        }
    }
    for (ForeignKey const& k : spec.keys) {
        smart_ptr<I_TableEx> parent = base->get_Table(String::fromUtf8(k.parent));
        ASSERT_TRUE(parent) << k.parent;
        smart_ptr<PropertyContainer> p(new PropertyContainer);
        p->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(parent->get_Field(String::fromUtf8(k.parentColumn)))));
        p->Add(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(table->get_Field(String::fromUtf8(k.column)))));
        // One rule serves deletion and update alike, as it does in the SQLite text built further
        // down.
        p->Add(new Prop_Simple(String("OnDeletion"), k.rule));
        p->Add(new Prop_Simple(String("OnUpdate"), k.rule));
        table->CreateConstraint(String::fromUtf8("fk_" + spec.name + "_" + k.column), kConstraint_ForeignKey, false,
                                smart_ptr<I_PropertyContainer const>(p.get()));
    }
    // The rows go in after the constraints, so they have to satisfy them in both engines.
    for (Row const& row : spec.rows) AddOurRow(*table, spec, row);

    std::string create = "CREATE TABLE " + spec.name + " (";
    for (std::size_t i = 0; i < spec.columns.size(); ++i)
        create += (i ? ", " : "") + spec.columns[i].name + " " + spec.columns[i].sqliteType +
                  SqliteConstraints(spec.columns[i]);
    for (ForeignKey const& k : spec.keys)
        create += ", FOREIGN KEY (" + k.column + ") REFERENCES " + k.parent + "(" + k.parentColumn + ") ON DELETE " +
                  SqliteRule(k.rule) + " ON UPDATE " + SqliteRule(k.rule);
    create += ")";
    ASSERT_EQ(sqlite3_exec(peer, create.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << create;
    for (Column const& c : spec.columns)
        if (c.indexed) {
            std::string index = "CREATE INDEX " + spec.name + "_" + c.name + " ON " + spec.name + "(" + c.name + ")";
            sqlite3_exec(peer, index.c_str(), nullptr, nullptr, nullptr);
        }
    // Inside a transaction of the test the rows belong to it.
    bool const own = sqlite3_get_autocommit(peer) != 0;
    // sqlite3_get_autocommit gives zero inside an open transaction, where a second BEGIN would be
    // an error. Outside one, a single transaction around all the inserts spares a commit for each
    // row.
    if (own) sqlite3_exec(peer, "BEGIN", nullptr, nullptr, nullptr);
    RunSqliteRows(peer, InsertText(spec), spec.rows);
    if (own) sqlite3_exec(peer, "COMMIT", nullptr, nullptr, nullptr);
    // Reached only when both engines have the table. The order of this list matters, since
    // DropLoaded goes through it backwards.
    loaded.push_back(spec);
}

// Adds one row to a table that both engines already have. Neither the spec nor the loaded list
// takes note of it, which does no harm to later comparisons because they query the tables
// themselves.
void SqlDifferential::InsertBoth(TableSpec const& spec, Row const& row) {
    smart_ptr<I_TableEx> table = db->get_BaseDatabase()->get_Table(String::fromUtf8(spec.name));
    ASSERT_TRUE(table) << spec.name;
    AddOurRow(*table, spec, row);
    RunSqliteRows(peer, InsertText(spec), {row});
}

void SqlDifferential::UpdateBoth(TableSpec const& spec, std::string const& keyColumn, long long key,
                                 std::string const& column, Cell const& value) {
    smart_ptr<I_TableEx> table = db->get_BaseDatabase()->get_Table(String::fromUtf8(spec.name));
    ASSERT_TRUE(table) << spec.name;
    // PutCell needs the column's type to choose between setters, for instance for a boolean.
    std::uint32_t type = 0;
    for (Column const& c : spec.columns)
        if (c.name == column) type = c.type;
    I_FieldEx* field = table->get_Field(String::fromUtf8(column));
    for (RecID id : OurRecordsWith(*table, keyColumn, key)) {
        table->put_RecID(id);
        PutCell(*field->get_Value(kValueAccessUpdate), value, type);
        // PutCell wrote into the field's value object, so the field's own NULL state and its dirty
        // mark are set by hand before the record is updated.
        field->put_IsNull(value.kind == Cell::kNull, kValueAccessUpdate);
        field->put_IsDirty(true);
        table->UpdateRecord(id);
    }
    // The cells are bound in the order of the question marks: the new value first, then the key.
    RunSqliteRows(peer, "UPDATE " + spec.name + " SET " + column + " = ? WHERE " + keyColumn + " = ?",
                  {{value, Cell::Int(key)}});
}

void SqlDifferential::DeleteBoth(std::string const& name, std::string const& keyColumn, long long key) {
    smart_ptr<I_TableEx> table = db->get_BaseDatabase()->get_Table(String::fromUtf8(name));
    ASSERT_TRUE(table) << name;
    for (RecID id : OurRecordsWith(*table, keyColumn, key)) table->DeleteRecord(id);
    RunSqliteRows(peer, "DELETE FROM " + name + " WHERE " + keyColumn + " = ?", {{Cell::Int(key)}});
}

void SqlDifferential::DropBoth(std::string const& name) {
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    base->DropTable(base->get_Table(String::fromUtf8(name)));
    ASSERT_EQ(ExecSqlite("DROP TABLE " + name), SQLITE_OK) << name;
}

void RunSeededScripts(int fallback, std::function<std::string(unsigned)> const& run,
                      std::function<std::string()> const& script, std::function<void()> const& drop) {
    int const seeds = DifferentialSeeds(fallback);
    unsigned const first = DifferentialFirstSeed();
    int failures = 0;
    // Counts the test parts recorded so far. A growing count shows that something inside run
    // failed an expectation although it returned no difference.
    auto const failuresSoFar = [] { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); };
    // Tries consecutive seeds and gives up after five failing ones, so that one defect does not
    // fill the log with the same report.
    for (int i = 0; i < seeds && failures < 5; ++i) {
        unsigned const seed = first + static_cast<unsigned>(i);
        int const before = failuresSoFar();
        std::string diff;
        {
            // A failure inside the harness (two runs of one statement that
            // differ) tells its seed, and the script that led to it.
            SCOPED_TRACE("seed " + std::to_string(seed));
            diff = run(seed);
            if (diff.empty() && failuresSoFar() != before) diff = "a failure above";
        }
        if (!diff.empty()) ++failures;
        EXPECT_EQ(diff, "") << "seed " << seed << ", the script:" << script();
        // Runs after a failing seed as well, so that the next one starts from empty databases. The
        // script is asked for above, while the tables of this seed still exist.
        drop();
    }
}

// Returns 0 when the statement ran, otherwise the engine's error code, so that a refusal is a
// result for the caller and not an exception.
std::uint32_t SqlDifferential::ExecOurs(std::string const& text) {
    try {
        db->SqlExecute(String::fromUtf8(text), smart_ptr<BindValues>());
    } catch (xException const& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

int SqlDifferential::ExecSqlite(std::string const& text) {
    return sqlite3_exec(peer, text.c_str(), nullptr, nullptr, nullptr);
}

std::string SqlDifferential::DiffEveryTable() {
    // The table lists come from the engines' own catalogs and not from the loaded list, so tables
    // that a script created or dropped are covered too. Temporary ones are left out because
    // sqlite_master does not list SQLite's either.
    std::multiset<std::string> ours, theirs;
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    for (std::uint32_t i = 1; i <= base->get_TableCount(); ++i)
        if (smart_ptr<I_TableEx> t = base->get_TableEx(i); t && !t->get_IsTemporary())
            ours.insert(t->get_Name().toUtf8());
    for (Row const& r : RunSqlite("SELECT name FROM sqlite_master WHERE type = 'table'")) theirs.insert(r[0].text);
    if (ours != theirs) {
        std::string out = "tables differ: ours";
        for (auto const& n : ours) out += " " + n;
        out += "; SQLite's";
        for (auto const& n : theirs) out += " " + n;
        return out;
    }
    for (std::string const& name : ours) {
        std::string text = "SELECT * FROM " + name;
        // Without an ORDER BY neither engine promises an order, so contents are compared as
        // multisets. SELECT * still makes the column order count.
        std::string diff = DiffersAsText(text, nullptr, Compare::kMultiset);
        if (!diff.empty()) return name + ": " + diff;
    }
    return std::string();
}

std::string SqlDifferential::DiffEveryTableColumns() {
    auto lower = [](std::string s) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which bytes past 127 can be where char is signed.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    // Starts from SQLite's tables, so a table that exists only on our side is not noticed here.
    // DiffEveryTable compares the lists themselves. Column names are compared in order but without
    // regard to case.
    for (Row const& r : RunSqlite("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        smart_ptr<I_TableEx> t = base->get_Table(String::fromUtf8(r[0].text));
        if (!t) return r[0].text + ": no such table of ours";
        std::string ours, theirs;
        for (std::uint16_t i = 1; i <= t->get_FieldCount(); ++i) ours += lower(t->get_FieldEx(i)->get_Name().toUtf8()) + " ";
        for (Row const& c : RunSqlite("SELECT name FROM pragma_table_info('" + r[0].text + "') ORDER BY cid"))
            theirs += lower(c[0].text) + " ";
        if (ours != theirs) return r[0].text + ": columns ours " + ours + "; SQLite's " + theirs;
    }
    return std::string();
}

void SqlDifferential::LoadLink(LinkSpec const& link) {
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    smart_ptr<I_TableEx> first = base->get_Table(String::fromUtf8(link.keyTable));
    smart_ptr<I_TableEx> second = base->get_Table(String::fromUtf8(link.ptrTable));
    ASSERT_TRUE(first && second) << link.name;
    smart_ptr<PropertyContainer> c(new PropertyContainer);
    c->Add(new Prop_Simple(String("OnDeletion"), 1LL));
    // A link on values follows from the two columns' contents, so SQLite needs nothing more: a
    // query there states the join itself. A binary link stores its own pairs, which SQLite
    // receives as a junction table of l and r.
    if (link.kind == LinkSpec::kOnValues) {
        c->Add(new Prop_Simple(String("Key"),
                               smart_ptr<I_Unknown>(first->get_Field(String::fromUtf8(link.keyColumn)))));
        c->Add(new Prop_Simple(String("Ptr"),
                               smart_ptr<I_Unknown>(second->get_Field(String::fromUtf8(link.ptrColumn)))));
        c->Add(new Prop_Simple(String("OnUpdate"), 1LL));
        base->CreateLink(String::fromUtf8(link.name), kLink_OnValues, smart_ptr<I_PropertyContainer const>(c.get()),
                         false, true);
        return;
    }
    c->Add(new Prop_Simple(String("LeftTable"), smart_ptr<I_Unknown>(first.get())));
    c->Add(new Prop_Simple(String("RightTable"), smart_ptr<I_Unknown>(second.get())));
    c->Add(new Prop_Simple(String("LeftType"), 0LL));
    c->Add(new Prop_Simple(String("RightType"), 0LL));
    c->Add(new Prop_Simple(String("StorageType"), static_cast<long long>(kStorage_Disk)));
    base->CreateLink(String::fromUtf8(link.name), kLink_Binary, smart_ptr<I_PropertyContainer const>(c.get()), false,
                     true);
    smart_ptr<I_Link> made = base->get_Link(String::fromUtf8(link.name));
    ASSERT_TRUE(made) << link.name;
    std::string const junction = "CREATE TABLE " + link.name + " (l INTEGER, r INTEGER)";
    ASSERT_EQ(sqlite3_exec(peer, junction.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << junction;
    for (auto const& [l, r] : link.pairs) {
        // The two numbers are record IDs on our side, left table first, and not values of a
        // column. SQLite keeps the same two numbers as plain integers.
        RecID pair[2] = {static_cast<RecID>(l), static_cast<RecID>(r)};
        made->LinkRecords(pair);
        std::string const insert =
            "INSERT INTO " + link.name + " VALUES (" + std::to_string(l) + ", " + std::to_string(r) + ")";
        sqlite3_exec(peer, insert.c_str(), nullptr, nullptr, nullptr);
    }
}

// The from table supplies the first number of each pair. It has to be the link's left table for
// the pairs to line up with l and r. Reading the link from the other end gives the numbers
// swapped.
std::string SqlDifferential::DiffLinkPairs(std::string const& link, std::string const& from) {
    std::string problem;
    Rows const pairs = OurLinkPairs(link, from, &problem);
    if (!problem.empty()) return problem;
    return DiffRows(pairs, RunSqlite("SELECT l, r FROM " + link), Compare::kMultiset);
}

Rows SqlDifferential::OurLinkPairs(std::string const& link, std::string const& from, std::string* problem) {
    smart_ptr<I_Link> ours = db->get_BaseDatabase()->get_Link(String::fromUtf8(link));
    if (!ours) {
        *problem = "no link " + link;
        return {};
    }
    I_TableEx* first = ours->get_Table(1);
    I_TableEx* second = ours->get_Table(2);
    if (!first || !second) {
        *problem = "the link " + link + " has lost a table";
        return {};
    }
    // The link can be walked from either end. Starting from its second table swaps the tables and
    // reverses the direction, and the pairs then begin with that table's records.
    bool const fromFirst = first->get_Name().toUtf8() == from;
    I_TableEx* a = fromFirst ? first : second;
    I_TableEx* b = fromFirst ? second : first;
    ERecursionDirection const direction = fromFirst ? kFromParentToChild : kFromChildToParent;
    Rows pairs;
    // Every record, also past the count where deletions left gaps.
    for (RecID r = 1; r <= a->get_PhysicalRecordCount(); ++r) {
        if (!a->get_RecordExists(r)) continue;
        smart_ptr<ArraySet> linked = ours->FindLinked(r, a, b, direction);
        // Without linked records there may be no set at all, hence the test in the loop condition.
        // Its items are counted from 1.
        for (RecID k = 1; linked && k <= linked->get_Count(); ++k)
            pairs.push_back({Cell::Int(r), Cell::Int(linked->get_ItemAt(k))});
    }
    return pairs;
}

void SqlDifferential::ExpectTextsAnswerAsSqlite(std::vector<TextCase> const& cases) {
    // The second round asks the same questions after both databases were closed and opened again,
    // so the answers must then come from what was stored in the files.
    for (int round = 0; round < 2; ++round) {
        if (round == 1) Reopen();
        for (auto const& c : cases) {
            SCOPED_TRACE(c.ours);
            EXPECT_EQ(DiffersAsText(c.ours, c.sqlite, c.mode), "") << (round ? "after the reopen" : "");
        }
    }
}

// Checks that a prepared statement does not hold on to the data of its first run. It needs the
// table e with the columns id and x, which LoadJoinTables creates without rows. SQLite takes no
// part: the expected counts come with the cases.
void SqlDifferential::ExpectASecondRunSeesARowOfE(std::vector<RerunCase> const& cases) {
    smart_ptr<I_TableEx> e = db->get_BaseDatabase()->get_Table(String("e"));
    ASSERT_TRUE(e);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        smart_ptr<I_SqlStatement> statement = db->CreateStatement(String::fromUtf8(c.text));
        smart_ptr<I_Cursor> cursor = statement->SqlSelect();
        // 99 stands for a missing cursor, so that this shows up as a wrong count instead of a null
        // access. A case must therefore not expect 99 rows.
        EXPECT_EQ(cursor ? cursor->get_RecordCount() : 99u, c.before);
        cursor = nullptr;
        e->SetBlank(kValueAccessNew);
        e->get_Field(String("id"))->get_Value(kValueAccessNew)->put_LLong(7);
        e->get_Field(String("x"))->get_Value(kValueAccessNew)->put_LLong(1);
        e->AddRecord();
        cursor = statement->SqlSelect();
        EXPECT_EQ(cursor ? cursor->get_RecordCount() : 99u, c.after);
        cursor = nullptr;
        db->RemoveStatement(*statement);
        // The row with id 7 is removed again, so that the next case starts from an empty table as
        // its before count assumes.
        e->DeleteAllRecords(nullptr);
    }
}

void SqlDifferential::LoadUnsignedTable() {
    auto I = [](long long v) { return Cell::Int(v); };
    auto R = [](double v) { return Cell::Real(v); };
    auto N = Cell::Null();
    TableSpec u;
    u.name = "u";
    u.columns = {{"id", kTypeLong, 0, true, "INTEGER"},   {"b", kTypeByte, 0, false, "INTEGER"},
                 {"us", kTypeUShort, 0, false, "INTEGER"}, {"um", kTypeUMedium, 0, false, "INTEGER"},
                 {"ul", kTypeULong, 0, false, "INTEGER"},  {"ull", kTypeULLong, 0, false, "INTEGER"},
                 {"s", kTypeVarChar, 8, false, "TEXT"}};
    u.columns[0].unique = true;
    // The first two rows hold each unsigned type's top value and the first value past its signed
    // half. 2^64 is the double nearest to 18446744073709551615: PutCell stores it as that top
    // value, and ValueCell turns it back into the same double, so both engines agree. In row 4 the
    // largest signed value stays an integer.
    u.rows = {{I(1), I(255), I(65535), I(16777215), I(4294967295LL), R(18446744073709551616.0), Cell::Text("top")},
              {I(2), I(128), I(32768), I(8388608), I(2147483648LL), R(9223372036854775808.0), Cell::Text("half")},
              {I(3), I(0), I(0), I(0), I(0), I(0), Cell::Text("zero")},
              {I(4), I(1), I(1), I(1), I(1), I(9223372036854775807LL), Cell::Text("one")},
              {I(5), N, N, N, N, N, N}};
    Load(u);
}

void SqlDifferential::LoadJoinTables() {
    auto I = [](long long v) { return Cell::Int(v); };
    auto N = Cell::Null();
    TableSpec a;
    a.name = "a";
    a.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"k", kTypeLong, 0, true, "INTEGER"},
                 {"v", kTypeLong, 0, false, "INTEGER"},
                 {"s", kTypeVarChar, 8, false, "TEXT"}};
    a.columns[0].unique = true;
    // The rows hold the cases joins tend to get wrong: k has 20 twice and a NULL, and no row of b
    // names the ids 3 and 5 in its ak column.
    a.rows = {{I(1), I(10), I(5), Cell::Text("x")}, {I(2), I(20), N, Cell::Text("y")},
              {I(3), N, I(7), N},                   {I(4), I(20), I(1), Cell::Text("x")},
              {I(5), I(40), I(9), Cell::Text("z")}};
    TableSpec b;
    b.name = "b";
    b.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"ak", kTypeLong, 0, true, "INTEGER"},
                 {"w", kTypeLong, 0, false, "INTEGER"},
                 {"op", kTypeObjectPtr, 0, false, "INTEGER"}};
    b.columns[0].unique = true;
    b.columns[3].target = "a";
    // ak holds repeated keys and a NULL, so some rows of a find two partners and one row of b
    // finds none. op points at records of a, which is why a has to be loaded before b.
    b.rows = {{I(1), I(1), I(10), I(2)}, {I(2), I(1), I(20), I(2)}, {I(3), I(2), N, N},
              {I(4), N, I(30), I(5)},    {I(5), I(4), I(10), I(1)}, {I(6), I(4), I(99), N}};
    TableSpec c;
    c.name = "c";
    c.columns = {{"id", kTypeLong, 0, false, "INTEGER"},
                 {"bk", kTypeLong, 0, false, "INTEGER"},
                 {"z", kTypeLong, 0, false, "INTEGER"}};
    // bk has a value without a partner, 8, as b's ids end at 6, and a NULL.
    c.rows = {{I(1), I(1), I(3)}, {I(2), I(1), I(4)}, {I(3), I(6), N}, {I(4), I(8), I(5)}, {I(5), N, I(3)}};
    // e keeps no rows, which gives joins an empty side and ExpectASecondRunSeesARowOfE a table to
    // add to.
    TableSpec e;
    e.name = "e";
    e.columns = {{"id", kTypeLong, 0, true, "INTEGER"}, {"x", kTypeLong, 0, false, "INTEGER"}};
    Load(a);
    Load(b);
    Load(c);
    Load(e);
    LoadLink({LinkSpec::kOnValues, "ab", "a", "id", "b", "ak", {}});
    // The pairs form a many-to-many link: record 1 of a has two partners, and record 2 of c is
    // shared by records 1 and 2 of a. Records 3 and 5 of a have none.
    LoadLink({LinkSpec::kBinary, "ac", "a", "", "c", "", {{1, 1}, {1, 2}, {2, 2}, {4, 5}}});
}

void SqlDifferential::Reopen() {
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    base->Close();
    base->Open();
    PutDateFormat();
    sqlite3_close(peer);
    sqlite3_open(peerPath.c_str(), &peer);
    sqlite3_exec(peer, "PRAGMA foreign_keys = ON; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
}

void SqlDifferential::UseDateFormat(DateFormatSetting const& setting) {
    dateFormat = setting;
    PutDateFormat();
}

void SqlDifferential::PutDateFormat() {
    // The setters are reached through the implementation class. The name must be one that
    // String2DateFormat knows, since its result is dereferenced at once.
    auto& imp = *dynamic_cast<Database_imp*>(db->get_BaseDatabase().get());
    imp.put_DateFormat(*String2DateFormat(String(dateFormat.name)));
    imp.put_DateSep(static_cast<char16_t>(dateFormat.separator));
}

void SqlDifferential::ConvertPeerIntoOurs(ConvertProgress const& progress) {
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    // The conversion reads the peer's file and writes to our database's location, so both are
    // closed before it starts.
    base->Close();
    sqlite3_close(peer);
    peer = nullptr;
    auto reopen = [&] {
        base->Open();
        PutDateFormat();
        sqlite3_open(peerPath.c_str(), &peer);
        // As every opening: the peer keeps its foreign keys' actions.
        sqlite3_exec(peer, "PRAGMA foreign_keys = ON; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    };
    try {
        smart_ptr<I_SqliteDatabase> source = CreateSqliteDatabase(CreateDiskLocation(String::fromUtf8(peerPath)));
        ConvertSQLiteToZDB(source, base->get_Location(), progress);
    } catch (...) {
        // The databases are opened again on failure too, before the exception goes on, so that the
        // test can still look at them and TearDown finds the state it expects.
        reopen();
        throw;
    }
    reopen();
}

smart_ptr<I_ENode> SqlDifferential::Expression(std::string const& text) {
    String t = String::fromUtf8(text);
    smart_ptr<I_ENode> node = ParseCommand(Ours()->get_BaseDatabaseEx().get(), t.c_str());
    // A text that gives no tree is reported as an exception with the text in it, so callers need
    // not test for null.
    if (!node) throw xFeatureError(0xA000, String("expression text: ") << t);
    // A value expression comes wrapped as a condition.
    auto* f = dynamic_cast<ENode_Func*>(node.get());
    // Only a Pred_Expr node with exactly one child is unwrapped, and the child is number 1 since
    // children count from 1. A real condition, such as a comparison, is returned whole.
    if (f && f->get_ChildCount() == 1 && std::string(f->get_NodeName()) == "Pred_Expr") return node->get_Child(1);
    return node;
}

namespace {

smart_ptr<Node_SelectList> BuildList(SqlDifferential& self, std::vector<SelectItem> const& items,
                                     smart_ptr<I_ENode> (SqlDifferential::*expression)(std::string const&)) {
    // The special spellings are told apart by the text of the item: "*", "**", "NULL", "a.**" and
    // "a.*" have elements of their own, and anything else is parsed as an expression. The star
    // forms ignore an alias. The size test keeps the unsigned subtraction of 3 or 2 from wrapping
    // on short texts.
    smart_ptr<SelectList> elements = make_selectlist_elemlist();
    for (SelectItem const& item : items) {
        std::string const& e = item.expr;
        smart_ptr<SelectList_Elem> element;
        if (e == "*")
            element = make_selectlist_elem_star();
        else if (e == "**")
            element = make_selectlist_elem_doublestar();
        else if (e == "NULL")
            element = smart_ptr<SelectList_Elem>(make_selectlist_elem_null(String::fromUtf8(item.alias)).get());
        else if (e.size() > 2 && e.compare(e.size() - 3, 3, ".**") == 0)
            element = make_selectlist_elem_tabledoublestar(String::fromUtf8(e.substr(0, e.size() - 3)));
        else if (e.size() > 2 && e.compare(e.size() - 2, 2, ".*") == 0)
            element = make_selectlist_elem_tablestar(String::fromUtf8(e.substr(0, e.size() - 2)));
        else
            element = smart_ptr<SelectList_Elem>(
                make_selectlist_elem_expr((self.*expression)(e), String::fromUtf8(item.alias)).get());
        elements->AddItem(element);
    }
    return make_selectlist(elements);
}

smart_ptr<ENode_Field_Desc> OrderTarget(OrderItem const& o) {
    if (o.column.empty()) return smart_ptr<ENode_Field_Desc>(new ENode_Field_Desc(o.number));
    // "a.id" is split at its first dot into table a and column id. A name without a dot is a
    // column alone.
    std::size_t dot = o.column.find('.');
    if (dot == std::string::npos) return smart_ptr<ENode_Field_Desc>(new ENode_Field_Desc(String::fromUtf8(o.column)));
    return smart_ptr<ENode_Field_Desc>(new ENode_Field_Desc(String::fromUtf8(o.column.substr(0, dot)),
                                                            String::fromUtf8(o.column.substr(dot + 1))));
}

}  // namespace

// Builds the tree of the spec directly, clause by clause as Text writes it, so that the executor
// can be tested apart from the grammar. Only the expressions inside the clauses are parsed from
// text.
smart_ptr<Node_Select> SqlDifferential::Build(QuerySpec const& q) {
    smart_ptr<TableRefList> from = make_node_tablereflist();
    if (q.derived) {
        smart_ptr<TableRefList> innerFrom = make_node_tablereflist();
        innerFrom->AddItem(smart_ptr<Node_TableRef>(make_table_nonjoin(String::fromUtf8(q.derivedTable), String()).get()));
        smart_ptr<Node_TableExpr> innerExpr = make_table_expr(
            innerFrom, false, q.derivedWhere.empty() ? nullptr : Expression(q.derivedWhere), nullptr, nullptr);
        // The true stands for a query without DISTINCT: the outer query passes !q.distinct in the
        // same place.
        smart_ptr<Node_QuerySelect> inner = make_query_select(BuildList(*this, q.derivedItems, &SqlDifferential::Expression),
                                                              innerExpr, true, nullptr, nullptr);
        from->AddItem(smart_ptr<Node_TableRef>(
            make_table_nonjoin(smart_ptr<Node_QueryExpr>(inner.get()), String::fromUtf8(q.table)).get()));
    } else {
        from->AddItem(smart_ptr<Node_TableRef>(
            make_table_nonjoin(String::fromUtf8(q.table), String::fromUtf8(q.tableAlias)).get()));
    }
    smart_ptr<ExprList> groupBy;
    if (!q.groupBy.empty()) {
        groupBy = make_enode_list();
        for (std::string const& g : q.groupBy) {
            // An entry that starts with a digit is a position in the select list, so "2" means the
            // second item and "v" the column v.
            bool const number = !g.empty() && g[0] >= '0' && g[0] <= '9';
            OrderItem item = number ? OrderItem(static_cast<unsigned>(std::stoul(g))) : OrderItem(g);
            groupBy->AddItem(smart_ptr<I_ENode>(OrderTarget(item).get()));
        }
    }
    smart_ptr<Node_TableExpr> expr =
        q.table.empty() ? nullptr
                        : make_table_expr(from, false, q.where.empty() ? nullptr : Expression(q.where), groupBy,
                                          q.having.empty() ? nullptr : Expression(q.having));
    smart_ptr<Node_QuerySelect> query =
        make_query_select(BuildList(*this, q.items, &SqlDifferential::Expression), expr, !q.distinct, nullptr, nullptr);
    if (!q.orderBy.empty()) {
        smart_ptr<OrderByList> order = make_node_select_orderby_list();
        for (OrderItem const& o : q.orderBy)
            order->AddItem(make_order_elem(OrderTarget(o), o.descending ? kOrderDescending : kOrderAscending,
                                           kNullsUnwritten));
        query->SetOrderBy(order);
    }
    // With an offset alone the limit is kNoLimit, the counterpart of the LIMIT -1 that Text
    // writes.
    if (q.limit || q.offset) query->SetLimit(q.limit ? *q.limit : Node_QueryExpr::kNoLimit, q.offset);
    return make_select(smart_ptr<Node_QueryExpr>(query.get()));
}

// Answers the query four times and returns the first result: the built tree runs twice, then the
// same query as text runs twice through a prepared statement. Differences among the four are
// recorded as test failures here, while errors leave as exceptions for Differs and OursFails to
// catch.
Rows SqlDifferential::RunOurs(QuerySpec const& query, std::vector<Binding> const& bindings) {
    smart_ptr<BindValues> values;
    if (!bindings.empty()) {
        values = new BindValues(10, kOwnItems);
        for (Binding const& b : bindings) values->AddItem(OurBinding(b));
    }
    SqlEnvironment env(Ours(), String::fromUtf8(query.Text()), values);
    env.mNode = smart_ptr<I_SqlNode>(Build(query).get());
    PreprocessCommand(env);
    Rows runs[2];
    for (Rows& rows : runs) {
        // The tree is prepared once and run twice, which shows whether a run leaves something
        // behind that alters the next. The cursor is released at the end of each round, before the
        // tree runs again.
        ProceedCommand(env);
        if (env.mCursor) rows = ReadCursor(*env.mCursor);
        columns.clear();
        if (env.mCursor)
            for (std::uint16_t i = 1; i <= env.mCursor->get_FieldCount(); ++i)
                columns.push_back(env.mCursor->get_FieldEx(i)->get_Name().toUtf8());
        env.mCursor = nullptr;
    }
    // Without an ORDER BY the runs may return their rows in different orders, so only their
    // multisets have to agree.
    Compare const same = query.orderBy.empty() ? Compare::kMultiset : Compare::kOrdered;
    EXPECT_EQ(DiffRows(runs[0], runs[1], same), "") << "a second run of " << query.Text();
    // The same query as text, through a prepared statement run twice.
    smart_ptr<I_SqlStatement> statement = db->CreateStatement(String::fromUtf8(query.Text()));
    // Our parameters are numbered from 0, SQLite's from 1.
    for (std::size_t i = 0; i < bindings.size(); ++i) statement->Bind_value(static_cast<std::uint32_t>(i), OurBinding(bindings[i]));
    for (int run = 0; run < 2; ++run) {
        smart_ptr<I_Cursor> cursor = statement->SqlSelect();
        Rows const text = cursor ? ReadCursor(*cursor) : Rows();
        EXPECT_EQ(DiffRows(text, runs[0], same), "") << "run " << run + 1 << " of the text " << query.Text();
    }
    db->RemoveStatement(*statement);
    return runs[0];
}

// A statement SQLite refuses is recorded as a test failure and yields no rows, so a mistake in a
// test's SQL is not mistaken for an empty answer.
Rows SqlDifferential::RunSqlite(std::string const& sql, std::vector<Binding> const& bindings) {
    Rows rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(peer, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "SQLite refused " << sql << ": " << sqlite3_errmsg(peer);
        return rows;
    }
    for (std::size_t i = 0; i < bindings.size(); ++i) BindSqlite(st, static_cast<int>(i + 1), bindings[i]);
    while (sqlite3_step(st) == SQLITE_ROW) {
        Row row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            // SQLite gives a type to each value, not to the column, so the type is asked for again
            // in every row.
            switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: row.push_back(Cell::Int(sqlite3_column_int64(st, c))); break;
                case SQLITE_FLOAT: row.push_back(Cell::Real(sqlite3_column_double(st, c))); break;
                case SQLITE_NULL: row.push_back(Cell::Null()); break;
                case SQLITE_BLOB:
                    row.push_back(BlobCell(static_cast<std::uint8_t const*>(sqlite3_column_blob(st, c)),
                                           static_cast<std::size_t>(sqlite3_column_bytes(st, c))));
                    break;
                default: {
                    // A text's bytes to its end, past any NUL in it.
                    auto const* text = reinterpret_cast<char const*>(sqlite3_column_text(st, c));
                    row.push_back(Cell::Text(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(st, c)))));
                    break;
                }
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
}

namespace {

std::string FailureText(xException const& e) {
    std::ostringstream s;
    s << "ours failed with 0x" << std::hex << e.get_ErrorCode() << " " << e.get_ErrorString().toUtf8();
    return s.str();
}

}  // namespace

std::string SqlDifferential::Differs(QuerySpec const& query, Compare mode, std::vector<Binding> const& bindings) {
    Rows ours;
    try {
        ours = RunOurs(query, bindings);
    } catch (xException const& e) {
        return FailureText(e);
    }
    // sqliteText is used where SQLite has to be asked in other words. Otherwise both engines get
    // the same text.
    std::string const theirs = query.sqliteText.empty() ? query.Text() : query.sqliteText;
    return DiffRows(ours, RunSqlite(theirs, bindings), mode);
}

Rows SqlDifferential::RunOursText(std::string const& text, std::vector<Binding> const& bindings) {
    smart_ptr<I_SqlStatement> statement = db->CreateStatement(String::fromUtf8(text));
    for (std::size_t i = 0; i < bindings.size(); ++i)
        statement->Bind_value(static_cast<std::uint32_t>(i), OurBinding(bindings[i]));
    Rows runs[2];
    try {
        for (Rows& rows : runs) {
            smart_ptr<I_Cursor> cursor = statement->SqlSelect();
            // A statement without a cursor leaves this run's rows empty.
            if (!cursor) continue;
            rows = ReadCursor(*cursor);
            std::vector<std::string> names;
            for (std::uint16_t i = 1; i <= cursor->get_FieldCount(); ++i)
                names.push_back(cursor->get_FieldEx(i)->get_Name().toUtf8());
            // The names are gathered first and the lock held only for the move, so runs in several
            // threads do not tear the shared list. The last one to finish decides what it holds.
            std::lock_guard<std::mutex> hold(columnsMutex);
            columns = std::move(names);
        }
    } catch (...) {
        db->RemoveStatement(*statement);
        throw;
    }
    db->RemoveStatement(*statement);
    // Order counts here even without an ORDER BY: the same statement over unchanged data is
    // expected to repeat itself exactly.
    EXPECT_EQ(DiffRows(runs[0], runs[1], Compare::kOrdered), "") << "a second run of " << text;
    // Once more without a statement to keep: the cursor outlives the nodes
    // that made it, and must still read every table its rows come from.
    smart_ptr<BindValues> values(new BindValues(static_cast<std::uint32_t>(bindings.size() + 1), kOwnItems));
    for (Binding const& b : bindings) values->AddItem(OurBinding(b));
    smart_ptr<I_Cursor> cursor = db->SqlSelect(String::fromUtf8(text), kServerSide, kNoLocks, kForwardOnly, values);
    Rows const unkept = cursor ? ReadCursor(*cursor) : Rows{};
    EXPECT_EQ(DiffRows(runs[0], unkept, Compare::kOrdered), "") << "a run through SqlSelect of " << text;
    // Read again in runs of rows: a run of one, of a few (their ends fall
    // anywhere) and of many.
    if (cursor) {
        for (std::uint32_t most : {1u, 7u, 1000u}) {
            EXPECT_EQ(DiffRows(runs[0], ReadCursorInRuns(*cursor, most), Compare::kOrdered), "")
                << "read in runs of " << most << " rows: " << text;
        }
    }
    return runs[0];
}

namespace {

// What a walk of the cursor shows besides its cells: its columns' names and
// types, its record count and the positions it stands on.
std::string CursorShape(I_Cursor& cursor) {
    std::ostringstream s;
    for (std::uint16_t i = 1; i <= cursor.get_FieldCount(); ++i)
        s << cursor.get_FieldEx(i)->get_Name().toUtf8() << ":" << cursor.get_FieldEx(i)->get_Type() << " ";
    s << "count " << cursor.get_RecordCount() << " positions";
    for (bool on = cursor.FirstRecord_ODBC(); on; on = cursor.NextRecord_ODBC()) s << " " << cursor.get_Position();
    return s.str();
}

}  // namespace

// Keeps one prepared statement through all steps while the data and the bindings change between
// them. In each step its rows are compared with SQLite's and with those of a statement made just
// then, so a plan or result kept for too long shows as a difference between the two.
std::string SqlDifferential::DiffersAsPreparedRuns(std::string const& text, std::vector<PreparedStep> const& steps,
                                                   Compare mode, char const* sqlite) {
    smart_ptr<I_SqlStatement> kept = db->CreateStatement(String::fromUtf8(text));
    std::string differs;
    for (std::size_t k = 0; k < steps.size() && differs.empty(); ++k) {
        std::string const step = "step " + std::to_string(k) + " of " + text + ": ";
        for (auto const& [ours, theirs] : steps[k].changes) {
            // A change is a pair of texts, the second for SQLite. When that is empty, both engines
            // run the first.
            if (std::uint32_t code = ExecOurs(ours)) differs = step + ours + " failed " + std::to_string(code);
            else if (ExecSqlite(theirs.empty() ? ours : theirs) != SQLITE_OK)
                differs = step + "SQLite refused " + (theirs.empty() ? ours : theirs) + ": " + sqlite3_errmsg(peer);
        }
        if (!differs.empty()) break;
        smart_ptr<I_SqlStatement> fresh = db->CreateStatement(String::fromUtf8(text));
        for (std::size_t i = 0; i < steps[k].bindings.size(); ++i) {
            kept->Bind_value(static_cast<std::uint32_t>(i), OurBinding(steps[k].bindings[i]));
            fresh->Bind_value(static_cast<std::uint32_t>(i), OurBinding(steps[k].bindings[i]));
        }
        try {
            smart_ptr<I_Cursor> cursor = kept->SqlSelect();
            smart_ptr<I_Cursor> alone = fresh->SqlSelect();
            if (!cursor || !alone) {
                differs = step + "no cursor";
                break;
            }
            Rows const rows = ReadCursor(*cursor), alones = ReadCursor(*alone);
            differs = DiffRows(rows, RunSqlite(sqlite ? sqlite : text, steps[k].bindings), mode);
            // Both statements belong to the same engine, so their rows must agree in order too,
            // even if the comparison with SQLite asks for less.
            std::string const apart = DiffRows(rows, alones, Compare::kOrdered);
            if (!apart.empty()) differs += (differs.empty() ? "" : "; ") + std::string("a new statement: ") + apart;
            // CursorShape walks the cursor again, so it comes after the rows were read, and only
            // when they agreed.
            if (differs.empty() && CursorShape(*cursor) != CursorShape(*alone))
                differs = "the cursor shows " + CursorShape(*cursor) + " where a new statement's shows " +
                          CursorShape(*alone);
        } catch (xException const& e) {
            differs = FailureText(e);
        }
        db->RemoveStatement(*fresh);
        if (!differs.empty()) differs = step + differs;
    }
    db->RemoveStatement(*kept);
    return differs;
}

Rows SqlDifferential::RunOursListing(std::string const& text) {
    smart_ptr<I_SqlStatement> statement = db->CreateStatement(String::fromUtf8(text));
    Rows rows;
    // The three lists are cleared before the run, so that after an error they do not describe an
    // earlier query. On success they hold one entry per column, in the same order.
    columns.clear();
    columnTypes.clear();
    columnNullable.clear();
    try {
        smart_ptr<I_Cursor> cursor = statement->SqlSelect();
        if (cursor) {
            rows = ReadCursor(*cursor);
            for (std::uint16_t i = 1; i <= cursor->get_FieldCount(); ++i) {
                I_FieldEx* field = cursor->get_FieldEx(i);
                columns.push_back(field->get_Name().toUtf8());
                columnTypes.push_back(field->get_Type());
                columnNullable.push_back(field->get_Nullable());
            }
        }
    } catch (...) {
        db->RemoveStatement(*statement);
        throw;
    }
    db->RemoveStatement(*statement);
    return rows;
}

std::string SqlDifferential::DiffersAsText(std::string const& ours, char const* sqlite, Compare mode,
                                           std::vector<Binding> const& bindings) {
    Rows rows;
    try {
        rows = RunOursText(ours, bindings);
    } catch (xException const& e) {
        return FailureText(e);
    }
    return DiffRows(rows, RunSqlite(sqlite ? sqlite : ours, bindings), mode);
}

// Compares one page of a sorted result whose sort keys may repeat. With the keys 1, 2, 2 and a
// page of two rows, either row of key 2 is a right answer, so plain comparison would fail. The
// first keys columns of the select list have to be the sort keys: they must match row by row, and
// the full rows need only occur in the unpaged result.
std::string SqlDifferential::DiffersAsTiedPage(std::string const& text, std::string const& page, std::size_t keys) {
    Rows ours;
    try {
        ours = RunOursText(text + page);
    } catch (xException const& e) {
        return FailureText(e);
    }
    Rows const theirs = RunSqlite(text + page);
    if (ours.size() != theirs.size()) return DiffRows(ours, theirs, Compare::kOrdered);
    for (std::size_t i = 0; i < ours.size(); ++i) {
        Row const ourKeys(ours[i].begin(), ours[i].begin() + static_cast<std::ptrdiff_t>(std::min(keys, ours[i].size())));
        Row const theirKeys(theirs[i].begin(),
                            theirs[i].begin() + static_cast<std::ptrdiff_t>(std::min(keys, theirs[i].size())));
        if (!SameRow(ourKeys, theirKeys))
            return "row " + std::to_string(i + 1) + ": our keys " + Show(ourKeys) + ", SQLite's " + Show(theirKeys);
    }
    // Each row of ours is one of the whole sort's, none taken twice.
    Rows whole = RunSqlite(text);
    // Each row of the whole result can be used once, so a row returned twice passes only if the
    // table holds it twice.
    std::vector<bool> taken(whole.size(), false);
    for (std::size_t i = 0; i < ours.size(); ++i) {
        bool found = false;
        for (std::size_t w = 0; w < whole.size() && !found; ++w)
            if (!taken[w] && SameRow(ours[i], whole[w])) taken[w] = found = true;
        if (!found) return "row " + std::to_string(i + 1) + ": ours " + Show(ours[i]) + " is none of SQLite's rows";
    }
    return {};
}

std::uint32_t SqlDifferential::OursFails(QuerySpec const& query) {
    std::uint32_t code = 0;
    try {
        RunOurs(query);
    } catch (xException const& e) {
        code = e.get_ErrorCode();
    }
    // The text fails alike.
    EXPECT_EQ(TextFails(query.Text()), code) << query.Text();
    return code;
}

std::uint32_t SqlDifferential::TextFails(std::string const& text) {
    try {
        db->SqlSelect(String::fromUtf8(text));
    } catch (xException const& e) {
        return e.get_ErrorCode();
    }
    return 0;
}

std::string SqlDifferential::MessageOf(std::string const& text) {
    try {
        db->SqlExecute(String::fromUtf8(text), smart_ptr<BindValues>());
    } catch (xException const& e) {
        return e.get_ErrorString().toUtf8();
    }
    return {};
}

// ---- data changes

std::string SqlDifferential::DiffersAsChange(std::string const& ours, char const* sqlite, char const* countQuery) {
    // The count is taken before the change runs, while the rows it is going to touch are still as
    // the query describes them.
    std::optional<std::uint32_t> expected;
    if (countQuery) {
        Rows const counted = RunSqlite(countQuery);
        if (counted.size() != 1 || counted[0].size() != 1 || counted[0][0].kind != Cell::kInt)
            return std::string(countQuery) + ": no count";
        expected = static_cast<std::uint32_t>(counted[0][0].i);
    }
    std::uint32_t ourCount = 0;
    std::string ourError;
    lastChangeCode = 0;
    try {
        ourCount = db->SqlExecute(String::fromUtf8(ours));
    } catch (xException const& e) {
        ourError = FailureText(e);
        lastChangeCode = e.get_ErrorCode();
    }
    std::string const theirs = sqlite ? sqlite : ours;
    // Several statements (one change written as its equivalents) run as
    // one: all of them or none, their counts added.
    std::vector<std::string> statements;
    // Splits at every semicolon, also inside a quoted text, so SQLite's texts here must not
    // contain one as data. Blank pieces are dropped: "a; b;" gives two statements.
    for (std::size_t from = 0; from <= theirs.size();) {
        std::size_t const end = std::min(theirs.find(';', from), theirs.size());
        if (theirs.find_first_not_of(' ', from) < end) statements.push_back(theirs.substr(from, end - from));
        from = end + 1;
    }
    bool const several = statements.size() > 1;
    // A savepoint works inside a transaction that the test has open, where BEGIN would be refused.
    if (several) sqlite3_exec(peer, "SAVEPOINT change", nullptr, nullptr, nullptr);
    bool taken = true;
    std::string theirError;
    std::uint32_t theirCount = 0;
    for (std::string const& statement : statements) {
        char* message = nullptr;
        taken = sqlite3_exec(peer, statement.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
        theirError = message ? message : "";
        sqlite3_free(message);
        if (!taken) break;
        // sqlite3_changes reports the latest statement alone, so the counts are added up as the
        // statements run.
        theirCount += static_cast<std::uint32_t>(sqlite3_changes(peer));
    }
    if (several) {
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so the RELEASE below is
        // needed in both cases.
        if (!taken) sqlite3_exec(peer, "ROLLBACK TO change", nullptr, nullptr, nullptr);
        sqlite3_exec(peer, "RELEASE change", nullptr, nullptr, nullptr);
    }
    lastChangeRefused = !taken;
    // An empty ourError means our engine took the change, so the two sides being unequal means
    // that exactly one engine refused it.
    if (taken != ourError.empty())
        return taken ? ours + ": " + ourError + ", SQLite took it" : ours + ": ours took it, SQLite refused: " + theirError;
    // Both refused, which counts as agreement. The reasons are not compared, but lastChangeCode
    // keeps ours for a test that wants it.
    if (!taken) return {};
    // The count query replaces SQLite's own count, which may differ when one change is written as
    // several statements that touch a row more than once.
    if (expected) {
        if (ourCount != *expected)
            return ours + ": affected " + std::to_string(ourCount) + ", expected " + std::to_string(*expected);
        return {};
    }
    if (ourCount != theirCount)
        return ours + ": affected " + std::to_string(ourCount) + ", SQLite " + std::to_string(theirCount);
    return {};
}

std::string SqlDifferential::TablesDiffer() {
    // Covers the tables that Load recorded, while DiffEveryTable asks the catalogs. The first
    // difference ends the search.
    for (TableSpec const& spec : loaded) {
        std::string const select = "SELECT * FROM " + spec.name;
        Rows ours;
        try {
            // One run: what a table holds, not how a query runs again.
            ours = RunOursListing(select);
        } catch (xException const& e) {
            return spec.name + ": " + FailureText(e);
        }
        std::string const diff = DiffRows(ours, RunSqlite(select), Compare::kMultiset);
        if (!diff.empty()) return spec.name + ": " + diff;
    }
    return {};
}

void SqlDifferential::DropLoaded() {
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    // Children first: a table others refer to goes last.
    for (auto t = loaded.rbegin(); t != loaded.rend(); ++t) {
        // A table that the test has dropped already is skipped on our side, and the result of
        // SQLite's DROP is not looked at for the same case.
        if (smart_ptr<I_TableEx> table = base->get_Table(String::fromUtf8(t->name))) base->DropTable(table);
        std::string const drop = "DROP TABLE " + t->name;
        sqlite3_exec(peer, drop.c_str(), nullptr, nullptr, nullptr);
    }
    loaded.clear();
}

}  // namespace orx::zsql::test
