// Seeded random scripts of date, time and date-time texts against SQLite:
// each seed gives the database one of the date format settings, and the
// statements write texts in that setting's forms and in ISO 8601 through
// VALUES, UPDATE SET, INSERT ... SELECT and UPDATE from a text column,
// compare columns with such texts in WHERE, and move dates by whole days
// (beside SQLite's date modifiers). SQLite, which has no date
// type, is given each value's own text ("YYYY-MM-DD", "hh:mm:ss.fff"),
// which orders as the values do. A text that is no date of its kind
// (a day past its month, month 13, a word) SQLite would keep; the
// standard refuses it, and so does this engine: such a statement must
// fail with 0x22007 and leave every row as it was, and SQLite is not
// given it. Both databases are closed and opened again between rounds.
#include <map>
#include <string>
#include <vector>

#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

constexpr std::uint32_t kInvalidDateTime = 0x22007;

class DateTextRandomDifferential : public SqlDifferentialWithoutSyncs {};

struct DateColumn {
    char const* name;
    DateKind kind;
};
constexpr DateColumn kColumns[] = {{"day", DateKind::kDate}, {"t", DateKind::kTime}, {"dt", DateKind::kDateTime}};

TableSpec DateTable() {
    TableSpec t;
    t.name = "dd";
    t.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"day", kTypeDate, 0, true, "TEXT"},
                 {"t", kTypeTime, 0, false, "TEXT"},
                 {"dt", kTypeDateTime, 0, false, "TEXT"},
                 {"s", kTypeVarChar, 40, false, "TEXT"},
                 {"n", kTypeLong, 0, false, "INTEGER"}};
    return t;
}

struct Statement {
    std::string ours, sqlite;  // sqlite empty: ours must refuse it (a text that is no date)
    std::string s;             // the text written into column s, when the statement writes one
    // A refused UPDATE's WHERE: a value is read as it is handed to a row,
    // so an UPDATE that meets no row refuses nothing (empty: refused
    // whatever it meets, as a comparison's text read at preparation).
    std::string where{};
};

class Script {
public:
    Script(unsigned seed, DateFormatSetting setting) : mPicks(seed), mSetting(setting) {}

    Statement Next() {
        DateColumn const& c = kColumns[mPicks.Pick(3)];
        DateText const v = mPicks.Pick(4) == 0 ? PickDateText(mPicks, mSetting, c.kind, 4) : Valid(c.kind);
        std::string const id = std::to_string(++mNextId);
        std::string const col = c.name;
        switch (mPicks.Pick(7)) {
            case 6: {
                // A date or date-time plus or minus whole days, as SQLite's
                // date functions count them.
                if (c.kind == DateKind::kTime) return Next();
                int const days = mPicks.Pick(2001) - 1000;
                std::string const n = std::to_string(days < 0 ? -days : days);
                char const* const op = days < 0 ? " - " : " + ";
                std::string const modifier = std::string("'") + (days < 0 ? "-" : "+") + n + " days'";
                std::string const where = " WHERE id = " + Existing();
                Statement st;
                st.ours = "UPDATE dd SET " + col + " = " + col + op + n + where;
                st.sqlite = c.kind == DateKind::kDate
                                ? "UPDATE dd SET day = date(day, " + modifier + ")" + where
                                : "UPDATE dd SET dt = strftime('%Y-%m-%d %H:%M:%f', dt, " + modifier + ")" + where;
                return st;
            }
            case 0:
                return Change("INSERT INTO dd (id, " + col + ") VALUES (" + id + ", ", v, ")");
            case 1: {
                std::string const where = " WHERE id = " + Existing();
                Statement st = Change("UPDATE dd SET " + col + " = ", v, where);
                st.where = where;
                return st;
            }
            case 2: {
                // A text column written now, read into the date column below.
                Statement st{"INSERT INTO dd (id, s) VALUES (" + id + ", '" + v.ours + "')", "", v.ours};
                st.sqlite = st.ours;
                mTexts[mNextId] = v;
                return st;
            }
            case 3:
            case 4: {
                // From the text column: UPDATE or INSERT ... SELECT; SQLite
                // is given the value's own text in its place.
                if (mTexts.empty()) return Next();
                auto it = mTexts.begin();
                std::advance(it, mPicks.Pick(static_cast<int>(mTexts.size())));
                DateText const& from = it->second;
                std::string const source = std::to_string(it->first);
                if (from.valid() && !Fits(from, c.kind)) return Next();
                Statement st;
                if (mPicks.Pick(2)) {
                    st.ours = "UPDATE dd SET " + col + " = s WHERE id = " + source;
                    if (from.valid()) st.sqlite = "UPDATE dd SET " + col + " = '" + Shown(from, c.kind) + "' WHERE id = " + source;
                } else {
                    st.ours = "INSERT INTO dd (id, " + col + ") SELECT " + id + ", s FROM dd WHERE id = " + source;
                    if (from.valid())
                        st.sqlite = "INSERT INTO dd (id, " + col + ") VALUES (" + id + ", '" + Shown(from, c.kind) + "')";
                }
                return st;
            }
            default: {
                // A comparison changes the rows it finds.
                char const* const ops[] = {"=", "<", "<=", ">", ">=", "<>"};
                std::string const op = ops[mPicks.Pick(6)];
                Statement st;
                std::string const head = "UPDATE dd SET n = COALESCE(n, 0) + 1 WHERE " + col + " " + op + " '";
                st.ours = head + v.ours + "'";
                if (v.valid()) st.sqlite = head + v.sqlite + "'";
                return st;
            }
        }
    }

private:
    DateText Valid(DateKind kind) { return PickDateText(mPicks, mSetting, kind); }

    Statement Change(std::string const& head, DateText const& v, std::string const& tail) {
        Statement st;
        st.ours = head + "'" + v.ours + "'" + tail;
        if (v.valid()) st.sqlite = head + "'" + v.sqlite + "'" + tail;
        return st;
    }

    std::string Existing() { return std::to_string(1 + mPicks.Pick(mNextId + 2)); }

    // A text written for one kind read as another: a date-time text into a
    // date column keeps its date, a date's into a date-time column is its
    // midnight; a time's is no date, nor a date's a time.
    static bool Fits(DateText const& t, DateKind kind) {
        bool const hasTime = t.sqlite.find(':') != std::string::npos;
        bool const hasDate = t.sqlite.find('-') != std::string::npos;
        switch (kind) {
            case DateKind::kDate: return hasDate;
            case DateKind::kTime: return hasTime && !hasDate;
            default: return hasDate;
        }
    }
    static std::string Shown(DateText const& t, DateKind kind) {
        bool const hasDate = t.sqlite.find('-') != std::string::npos;
        bool const hasTime = t.sqlite.find(':') != std::string::npos;
        switch (kind) {
            case DateKind::kDate: return t.sqlite.substr(0, 10);
            case DateKind::kDateTime: return hasDate && !hasTime ? t.sqlite + " 00:00:00.000" : t.sqlite;
            default: return t.sqlite;
        }
    }

    SeededPicks mPicks;
    DateFormatSetting mSetting;
    int mNextId = 0;
    std::map<int, DateText> mTexts;
};

TEST_F(DateTextRandomDifferential, TextsOfEverySettingAndIsoAnswerAsSqlite) {
    int const kSeeds = DifferentialSeeds(60);
    unsigned const first = DifferentialFirstSeed();
    int constexpr kRounds = 3;
    int constexpr kStatements = 15;
    int taken = 0, refused = 0;
    for (unsigned seed = first; seed < first + static_cast<unsigned>(kSeeds) && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        DropLoaded();
        std::vector<DateFormatSetting> const& settings = DateFormatSettings();
        UseDateFormat(settings[seed % settings.size()]);
        SCOPED_TRACE(std::string(dateFormat.name) + " '" + dateFormat.separator + "'");
        Load(DateTable());
        Script script(seed, dateFormat);
        for (int round = 0; round < kRounds && !HasFailure(); ++round) {
            for (int i = 0; i < kStatements && !HasFailure(); ++i) {
                Statement const st = script.Next();
                SCOPED_TRACE(st.ours);
                if (st.sqlite.empty()) {
                    bool const meets = st.where.empty() || Show(RunOursText("SELECT COUNT(*) FROM dd" + st.where).at(0)) != "(0)";
                    EXPECT_EQ(ExecOurs(st.ours), meets ? kInvalidDateTime : 0u);
                    refused += meets;
                } else {
                    EXPECT_EQ(DiffersAsChange(st.ours, st.sqlite.c_str()), "") << st.sqlite;
                    ++taken;
                }
                EXPECT_EQ(TablesDiffer(), "");
            }
            Reopen();
            EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
        }
    }
    EXPECT_GT(taken, kSeeds * kRounds * kStatements / 2);
    EXPECT_GT(refused, kSeeds);
}

}  // namespace
}  // namespace orx::zsql::test
