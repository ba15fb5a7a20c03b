// Prepared statements: typed binds into their slots, plans reused until the
// schema or the bound value objects change, runs over rows of values, and
// what is left of a statement once its database closed.
#include <gtest/gtest.h>

#include <thread>

#include "database/i_database.h"
#include "kernel/process/client_context.h"
#include "sql/i_sql_statement.h"
#include "sql/query_result.h"
#include "sql/sql_plan_pool.h"
#include "sql/sql_statement.h"
#include "sql/sql_test_support.h"
#include "support/error_of.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx::zsql::test {
namespace {

using orx::test::ErrorOf;
using Prepared = SqlTest;

I_SqlDatabaseEx* Ex(smart_ptr<I_SqlDatabase> const& d) {
    return static_cast<I_SqlDatabaseEx*>(d->QueryInterface(I_SqlDatabaseEx::kIID));
}

SqlStatement& Imp(smart_ptr<I_SqlStatement> const& s) { return *dynamic_cast<SqlStatement*>(s.get()); }

std::string TextOf(smart_ptr<I_Value> const& v) {
    if (!v) return "<missing>";
    if (v->get_IsNull()) return "NULL";
    return v->get_String().toUtf8();
}

TEST_F(Prepared, TypedBindsMakeValuesOfTheirTypeAndConvertIntoExistingOnes) {
    struct Case {
        char const* what;
        std::function<void(I_SqlStatement&)> bind;
        std::uint32_t type;
        std::string text;
    } const cases[] = {
        {"bool", [](I_SqlStatement& s) { s.Bind_bool(0, true); }, kTypeBoolean, "1"},
        {"uint8", [](I_SqlStatement& s) { s.Bind_uint8(0, 200); }, kTypeByte, "200"},
        {"uint16", [](I_SqlStatement& s) { s.Bind_uint16(0, 65535); }, kTypeUShort, "65535"},
        {"int16", [](I_SqlStatement& s) { s.Bind_int16(0, -32768); }, kTypeShort, "-32768"},
        {"uint32", [](I_SqlStatement& s) { s.Bind_uint32(0, 4294967295u); }, kTypeULong, "4294967295"},
        {"int32", [](I_SqlStatement& s) { s.Bind_int32(0, -5); }, kTypeLong, "-5"},
        {"uint64", [](I_SqlStatement& s) { s.Bind_uint64(0, 18446744073709551615ull); }, kTypeULLong,
         "18446744073709551615"},
        {"int64", [](I_SqlStatement& s) { s.Bind_int64(0, -9000000000ll); }, kTypeLLong, "-9000000000"},
        {"double", [](I_SqlStatement& s) { s.Bind_double(0, 2.5); }, kTypeDouble, "2.5"},
        {"float", [](I_SqlStatement& s) { s.Bind_float(0, 0.5f); }, kTypeFloat, "0.5"},
        {"string", [](I_SqlStatement& s) { s.Bind_string(0, String("d\u00e9j\u00e0 \U0001F600")); }, kTypeString,
         "d\u00e9j\u00e0 \U0001F600"},
        {"binary", [](I_SqlStatement& s) { s.Bind_binary(0, "ab\0c", 4); }, kTypeFixedBinary, ""},
        {"null", [](I_SqlStatement& s) { s.Bind_null(0); }, kTypeString, "NULL"},
        {"value", [](I_SqlStatement& s) {
             smart_ptr<I_Value> v = internal::CreateValue(kTypeLong, internal::kValueNullable);
             v->put_IsNull(false);
             v->put_Long(77);
             s.Bind_value(0, v);
         }, kTypeLong, "77"},
        {"null value", [](I_SqlStatement& s) { s.Bind_value(0, nullptr); }, kTypeString, "NULL"},
    };
    for (Case const& c : cases) {
        smart_ptr<I_SqlStatement> s = db->CreateStatement(String("BIND 1"));
        c.bind(*s);
        smart_ptr<I_Value> v = Imp(s).GetBindValue(0);
        ASSERT_TRUE(v) << c.what;
        EXPECT_EQ(v->get_Type(), c.type) << c.what;
        if (c.type == kTypeFixedBinary)
            EXPECT_EQ(v->get_Length(), 4u) << c.what;
        else
            EXPECT_EQ(TextOf(v), c.text) << c.what;
    }
    // A slot keeps its value object for values of its type; a value of
    // another type takes a value object of its own type (a number bound
    // after a text is a number, not the text of it); NULL keeps the slot.
    smart_ptr<I_SqlStatement> s = db->CreateStatement(String("BIND 1"));
    s->Bind_string(0, String("some text"));
    I_Value* slot = Imp(s).GetBindValue(0).get();
    s->Bind_string(0, String("other"));
    EXPECT_EQ(Imp(s).GetBindValue(0).get(), slot);
    s->Bind_int32(0, 5);
    EXPECT_EQ(Imp(s).GetBindValue(0)->get_Type(), kTypeLong);
    EXPECT_EQ(TextOf(Imp(s).GetBindValue(0)), "5");
    slot = Imp(s).GetBindValue(0).get();
    s->Bind_null(0);
    EXPECT_EQ(Imp(s).GetBindValue(0).get(), slot);
    EXPECT_EQ(TextOf(Imp(s).GetBindValue(0)), "NULL");
    s->Bind_int64(0, -9000000000ll);
    EXPECT_EQ(Imp(s).GetBindValue(0)->get_Type(), kTypeLLong);
    EXPECT_EQ(TextOf(Imp(s).GetBindValue(0)), "-9000000000");
    EXPECT_EQ(ErrorOf([&] { s->Bind(smart_ptr<BindValues>()); }), 0xA000u);
    EXPECT_EQ(ErrorOf([&] { s->Bind(smart_ptr<BindRows>()); }), 0xA000u);
}

TEST_F(Prepared, BindsLandAtTheirIndexWhateverTheOrder) {
    smart_ptr<I_SqlStatement> s = db->CreateStatement(String("BIND 3 1"));
    s->Bind_int32(2, 9);
    EXPECT_EQ(TextOf(Imp(s).GetBindValue(2)), "9");
    EXPECT_EQ(TextOf(Imp(s).GetBindValue(0)), "<missing>");
    EXPECT_EQ(TextOf(Imp(s).GetBindValue(7)), "<missing>");
    // A slot the statement reads but nobody filled is refused at the run.
    EXPECT_EQ(ErrorOf([&] { s->SqlExecute(); }), 0x7001u);
    s->Bind_string(0, String("first"));
    EXPECT_EQ(s->SqlExecute(), 9u);
    EXPECT_EQ(Log(), (std::vector<std::string>{"1:9", "3:first"}));
}

// An index no placeholder of the text can name ("?" counts up, ":n" names
// n) is refused before a slot is made: the largest ones wrapped the slot
// count to 0 or asked for a row of gigabytes. A row bound whole keeps all
// its values.
TEST_F(Prepared, BindsPastEveryPlaceholderAreRefusedAndMakeNoSlot) {
    struct Case {
        char const* text;
        std::uint32_t index;
        bool taken;
    } const cases[] = {
        {"BIND 3 1", 2, true},
        {"BIND 3 1", 3, false},
        {"BIND 1", 0xFFFFFFFFu, false},
        {"BIND 1", 0x7FFFFFFFu, false},
        {"BIND 1", 0x80000000u, false},
        {"SELECT ?, ?", 1, true},
        {"SELECT ?, ?", 2, false},
        {"SELECT :12", 11, true},
        {"SELECT :12", 12, false},
        {"SELECT 'no placeholder'", 0, false},
    };
    using Bind = std::function<void(I_SqlStatement&, std::uint32_t)>;
    Bind const binds[] = {
        [](I_SqlStatement& s, std::uint32_t i) { s.Bind_null(i); },
        [](I_SqlStatement& s, std::uint32_t i) { s.Bind_bool(i, true); },
        [](I_SqlStatement& s, std::uint32_t i) { s.Bind_uint8(i, 1); },
        [](I_SqlStatement& s, std::uint32_t i) { s.Bind_uint16(i, 1); },
        [](I_SqlStatement& s, std::uint32_t i) { s.Bind_int16(i, 1); },
        [](I_SqlStatement& s, std::uint32_t i) { s.Bind_uint32(i, 1); },
        [](I_SqlStatement& s, std::uint32_t i) { s.Bind_int32(i, 1); },
        [](I_SqlStatement& s, std::uint32_t i) { s.Bind_uint64(i, 1); },
        [](I_SqlStatement& s, std::uint32_t i) { s.Bind_int64(i, 1); },
        [](I_SqlStatement& s, std::uint32_t i) { s.Bind_float(i, 1); },
        [](I_SqlStatement& s, std::uint32_t i) { s.Bind_double(i, 1); },
        [](I_SqlStatement& s, std::uint32_t i) { s.Bind_string(i, String("x")); },
        [](I_SqlStatement& s, std::uint32_t i) { s.Bind_binary(i, "x", 1); },
        [](I_SqlStatement& s, std::uint32_t i) {
            smart_ptr<I_Value> v = internal::CreateValue(kTypeLong, internal::kValueNullable);
            s.Bind_value(i, v);
        },
    };
    for (Case const& c : cases) {
        for (std::size_t b = 0; b < std::size(binds); ++b) {
            smart_ptr<I_SqlStatement> s = db->CreateStatement(String(c.text));
            std::uint32_t error = ErrorOf([&] { binds[b](*s, c.index); });
            EXPECT_EQ(error, c.taken ? 0u : 0x7001u) << c.text << " index " << c.index << " bind " << b;
            if (!c.taken) {
                // Nothing was made for it: the row, when there is one, is empty.
                smart_ptr<I_Value> none = Imp(s).GetBindValue(0);
                EXPECT_FALSE(none) << c.text << " bind " << b;
            }
        }
    }
    // A row of values bound whole keeps every value, whatever the text reads.
    smart_ptr<I_SqlStatement> s = db->CreateStatement(String("BIND 1"));
    s->Bind_int32(0, 1);
    smart_ptr<BindValues> row(new BindValues(10, kOwnItems));
    for (int n : {5, 6, 7}) {
        smart_ptr<I_Value> v = internal::CreateValue(kTypeLong, internal::kValueNullable);
        v->put_IsNull(false);
        v->put_Long(n);
        row->AddItem(v);
    }
    s->Bind(row);
    EXPECT_EQ(TextOf(Imp(s).GetBindValue(0)), "5");
    EXPECT_EQ(TextOf(Imp(s).GetBindValue(2)), "7");
    EXPECT_EQ(s->SqlExecute(), 5u);
}

TEST_F(Prepared, RunsReuseThePlanUntilTheSchemaChanges) {
    smart_ptr<I_SqlStatement> s = db->CreateStatement(String("BIND 1"));
    s->Bind_int32(0, 1);
    EXPECT_EQ(s->SqlExecute(), 1u);
    s->Bind_int32(0, 2);
    EXPECT_EQ(s->SqlExecute(), 2u);
    // A text after a number is a text: the placeholder is prepared again
    // for its type.
    s->Bind_string(0, String("3"));
    s->SqlExecute();
    EXPECT_EQ(Imp(s).get_PrepareCount(), 2u);
    s->Bind_int32(0, 4);
    EXPECT_EQ(s->SqlExecute(), 4u);
    // A longer text bound in place of a text is read whole: the plan is made
    // again (from the stored trees, no parse) for its length, as a column
    // made of it (COALESCE(s, ?), s || ?) takes its room from the text the
    // plan was made with.
    smart_ptr<I_SqlStatement> t = db->CreateStatement(String("BIND 1"));
    t->Bind_string(0, String("ab"));
    t->SqlExecute();
    t->Bind_string(0, String("ab and a much longer text"));
    t->SqlExecute();
    // The second statement of the same text copies the trees the first
    // one's parse stored in the plan pool.
    EXPECT_EQ(ParseCount(), 1);
    EXPECT_EQ(Imp(s).get_PrepareCount(), 3u);
    EXPECT_EQ(Imp(t).get_PrepareCount(), 2u);
    db->get_BaseDatabase()->CreateTable(String("U"));
    s->Bind_int32(0, 5);
    EXPECT_EQ(s->SqlExecute(), 5u);
    EXPECT_EQ(Imp(s).get_PrepareCount(), 4u);
    EXPECT_EQ(ParseCount(), 1);
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"1:1", "1:2", "3:3", "1:4", "3:ab", "3:ab and a much longer text", "1:5"}));
    // Init drops the rows and the plan.
    s->Init();
    EXPECT_EQ(ErrorOf([&] { s->SqlExecute(); }), 0x7004u);
    EXPECT_EQ(Imp(s).get_PrepareCount(), 5u);
    // With the pool switched off every preparation parses.
    Ex(db)->put_PlansPoolEnabled(false);
    s->Bind_int32(0, 6);
    EXPECT_EQ(s->SqlExecute(), 6u);
    EXPECT_EQ(ParseCount(), 2);
    Ex(db)->put_PlansPoolEnabled(true);
}

TEST_F(Prepared, StatementsStoreTheirParsedTextInThePlanPool) {
    SqlPlanPool& pool = Ex(db)->get_PlansPool();
    // Stored at the first preparation, with or without bound values; a
    // direct run of the text with values then finds it.
    smart_ptr<I_SqlStatement> s = db->CreateStatement(String("COUNT 2"));
    EXPECT_EQ(s->SqlExecute(), 2u);
    EXPECT_EQ(pool.get_PlanCount(), 1u);
    EXPECT_TRUE(pool.get_SqlPlan(String("COUNT 2")));
    smart_ptr<I_SqlStatement> again = db->CreateStatement(String("COUNT 2"));
    EXPECT_EQ(again->SqlExecute(), 2u);
    smart_ptr<BindValues> one(new BindValues(10, kOwnItems));
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLong, internal::kValueNullable);
    v->put_IsNull(false);
    v->put_Long(1);
    one->AddItem(v);
    EXPECT_EQ(db->SqlExecute(String("COUNT 2"), one), 2u);
    EXPECT_EQ(ParseCount(), 1);
    // A text whose preparation fails is not stored, and fails again.
    smart_ptr<I_SqlStatement> f = db->CreateStatement(String("LOG a; FAILPREP 0x51508"));
    EXPECT_EQ(ErrorOf([&] { f->SqlExecute(); }), 0x51508u);
    EXPECT_FALSE(pool.get_SqlPlan(String("LOG a; FAILPREP 0x51508")));
    smart_ptr<I_SqlStatement> g = db->CreateStatement(String("LOG a; FAILPREP 0x51508"));
    EXPECT_EQ(ErrorOf([&] { g->SqlExecute(); }), 0x51508u);
    EXPECT_EQ(ParseCount(), 3);
    // A text that does not parse stores nothing either.
    smart_ptr<I_SqlStatement> bad = db->CreateStatement(String("COUNT 1 BAD"));
    EXPECT_NE(ErrorOf([&] { bad->SqlExecute(); }), 0u);
    EXPECT_FALSE(pool.get_SqlPlan(String("COUNT 1 BAD")));
    EXPECT_EQ(pool.get_PlanCount(), 1u);
}

TEST_F(Prepared, OtherValueObjectsOrAFailedPreparationMakeTheNextRunPrepareAgain) {
    smart_ptr<I_SqlStatement> s = db->CreateStatement(String("BIND 1"));
    // Prepared without rows, then a row given whole.
    EXPECT_EQ(ErrorOf([&] { s->SqlExecute(); }), 0x7004u);
    smart_ptr<BindValues> row(new BindValues(10, kOwnItems));
    smart_ptr<I_Value> v = internal::CreateValue(kTypeLong, internal::kValueNullable);
    v->put_IsNull(false);
    v->put_Long(4);
    row->AddItem(v);
    s->Bind(row);
    EXPECT_EQ(s->SqlExecute(), 4u);
    // Several rows (the plan reads the work row), then one row again.
    s->AddBindRow();
    s->Bind_int32(0, 6);
    EXPECT_EQ(s->SqlExecute(), 10u);
    smart_ptr<BindRows> one(new BindRows(10, kOwnItems));
    one->AddItem(row);
    s->Bind(one);
    v->put_Long(7);
    EXPECT_EQ(s->SqlExecute(), 7u);
    EXPECT_EQ(Log(), (std::vector<std::string>{"1:4", "1:4", "1:6", "1:7"}));
    // A preparation that failed is never run.
    smart_ptr<I_SqlStatement> f = db->CreateStatement(String("LOG a; FAILPREP 0x51508"));
    EXPECT_EQ(ErrorOf([&] { f->SqlExecute(); }), 0x51508u);
    EXPECT_EQ(ErrorOf([&] { f->SqlExecute(); }), 0x51508u);
    EXPECT_EQ(Imp(f).get_PrepareCount(), 2u);
}

TEST_F(Prepared, RowsRunOnceEachUntilOneHasAnotherCount) {
    auto rows = [](std::vector<std::vector<int>> const& counts) {
        smart_ptr<BindRows> r(new BindRows(10, kOwnItems));
        for (auto const& values : counts) {
            smart_ptr<BindValues> row(new BindValues(10, kOwnItems));
            for (int n : values) {
                smart_ptr<I_Value> v = internal::CreateValue(kTypeLong, internal::kValueNullable);
                v->put_IsNull(false);
                v->put_Long(n);
                row->AddItem(v);
            }
            r->AddItem(row);
        }
        return r;
    };
    smart_ptr<I_SqlStatement> s = db->CreateStatement(String("ADD T; BIND 1 2"));
    s->Bind(rows({{1, 2}, {3, 4}, {5, 6, 7}}));
    EXPECT_EQ(ErrorOf([&] { s->SqlExecute(); }), 0x21502u);
    EXPECT_EQ(RecordCount(db.get()), 2u);  // the rows before it ran
    EXPECT_EQ(Log(), (std::vector<std::string>{"1:1", "1:2", "1:3", "1:4"}));
    s->Bind(rows({{1, 2}, {3}}));
    EXPECT_EQ(ErrorOf([&] { s->SqlExecute(); }), 0x21501u);
    s->Bind(rows({{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(s->SqlExecute(), (1u + 1) + (3 + 1) + (5 + 1));  // a record and the first value, each row
    s->Bind(rows({}));
    EXPECT_EQ(s->SqlExecute(), 0u);
    EXPECT_EQ(RecordCount(db.get()), 6u);
    // Several rows are for SqlExecute only.
    smart_ptr<I_SqlStatement> m = db->CreateStatement(String("BIND 1"));
    m->Bind_int32(0, 1);
    m->AddBindRow();
    m->AddBindRow();
    struct Run {
        char const* what;
        std::function<void()> run;
    } const runs[] = {
        {"SqlSelect", [&] { m->SqlSelect(); }},
        {"SqlQuery", [&] { m->SqlQuery(); }},
        {"SqlQueryEx", [&] { m->SqlQueryEx(1); }},
    };
    for (Run const& r : runs) {
        try {
            r.run();
            ADD_FAILURE() << r.what;
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
            EXPECT_NE(e.get_ErrorString().toUtf8().find(std::string("Using multi-row binding in ") + r.what),
                      std::string::npos)
                << e.get_ErrorString().toUtf8();
        }
    }
}

TEST_F(Prepared, AfterTheCloseRunsAreRefusedAndBindsStillWork) {
    smart_ptr<I_SqlStatement> s = db->CreateStatement(String("COUNT 3"));
    EXPECT_EQ(s->SqlExecute(), 3u);
    smart_ptr<QueryResult> r = s->SqlQuery();
    EXPECT_EQ(r->get_AsULong(), 3u);
    EXPECT_EQ(db->get_StatementCount(), 1u);
    db->get_BaseDatabase()->Close();
    EXPECT_FALSE(s->get_SqlDatabase());
    EXPECT_EQ(db->get_StatementCount(), 0u);
    s->Bind_bool(0, true);
    EXPECT_EQ(TextOf(Imp(s).GetBindValue(0)), "1");
    for (auto const& run : std::vector<std::function<void()>>{
             [&] { s->SqlExecute(); }, [&] { s->SqlSelect(); }, [&] { s->SqlQuery(); }, [&] { s->SqlQueryEx(0); }}) {
        try {
            run();
            ADD_FAILURE() << "ran after the close";
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
            EXPECT_NE(e.get_ErrorString().toUtf8().find("Using invalid SqlStatement"), std::string::npos);
        }
    }
    s = nullptr;  // a statement outliving its database's close goes quietly
}

// Two threads, each with prepared statements of its own, on one database.
TEST_F(Prepared, ThreadsRunTheirOwnStatementsOnOneDatabase) {
    constexpr int kRuns = 150;
    auto work = [&](int seed) {
        smart_ptr<I_SqlStatement> add = db->CreateStatement(String("ADD T; BIND 1"));
        smart_ptr<I_SqlStatement> count = db->CreateStatement(String("COUNT 1"));
        for (int i = 0; i < kRuns; ++i) {
            add->Bind_int32(0, seed);
            EXPECT_EQ(add->SqlExecute(), static_cast<std::uint32_t>(seed + 1));
            EXPECT_EQ(count->SqlQuery()->get_AsULong(), 1u);
        }
        FreeCurrentClientContext();  // the thread ends
    };
    std::thread a(work, 1);
    std::thread b(work, 2);
    a.join();
    b.join();
    EXPECT_EQ(RecordCount(db.get()), 2u * kRuns);
    EXPECT_EQ(Log().size(), 2u * kRuns);
    EXPECT_EQ(db->get_StatementCount(), 0u);
}

}  // namespace
}  // namespace orx::zsql::test
