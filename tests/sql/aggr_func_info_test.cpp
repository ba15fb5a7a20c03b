// The aggregate catalogue and the SQL engine's start-up hooks.
#include <gtest/gtest.h>

#include <vector>

#include "kernel/errors/exceptions.h"
#include "sql/aggr_func_info.h"
#include "sql/aggregates/enode_func_bit.h"
#include "sql/aggregates/enode_func_count.h"
#include "sql/aggregates/enode_func_first_last.h"
#include "sql/aggregates/enode_func_group_concat.h"
#include "sql/aggregates/enode_func_min_max.h"
#include "sql/aggregates/enode_func_stats.h"
#include "sql/aggregates/enode_func_sum_avg.h"
#include "sql/sql_database_factory.h"
#include "zshared/system/sql_database_hooks.h"

namespace orx::zsql {
namespace {

// Checks two pieces of global state that the SQL engine fills at start-up: the gAggrFuncInfo map
// from function name to descriptor function, and the hook that CreateDatabase calls. Each test
// first sets the state it needs and clears it at the end, so that the tests do not depend on their
// order. The descriptor test calls get_Info directly and needs no registration.
TEST(AggrFuncInfo, RegistryHoldsTheSixteenAggregates) {
    gAggrFuncInfo.clear();
    RegisterAggregativeFunctions();
    std::vector<std::string> names;
    for (auto const& [name, fn] : gAggrFuncInfo) names.push_back(name.toUtf8());
    // Names are compared in the map's own order, which is sorted, so a new aggregate belongs at
    // its sorted place here; "count" comes before "count(*)".
    std::vector<std::string> expected = {"avg",   "bit_and",      "bit_or", "bit_xor", "corr",
                                         "count", "count(*)",     "covar",  "first",   "group_concat",
                                         "last",  "max",          "min",    "stddev",  "stddev_pop",
                                         "sum"};
    EXPECT_EQ(names, expected);
    gAggrFuncInfo.clear();
}

TEST(AggrFuncInfo, RegisteringAgainReplacesAndKeepsSixteen) {
    gAggrFuncInfo.clear();
    // Puts a wrong entry under "sum" beforehand: registration has to overwrite it, not keep what
    // is already there.
    gAggrFuncInfo[String("sum")] = &ENode_Func_Avg::get_Info;
    RegisterAggregativeFunctions();
    RegisterAggregativeFunctions();
    // The size is read before the lookup below, because operator[] would add a missing name and
    // change the count.
    EXPECT_EQ(gAggrFuncInfo.size(), 16u);
    EXPECT_EQ(gAggrFuncInfo[String("sum")], &ENode_Func_Sum::get_Info);
    gAggrFuncInfo.clear();
}

TEST(AggrFuncInfo, DescriptorsCarryCountsAndTypes) {
    // The counts cover values only: GROUP_CONCAT shows optional ORDER BY and SEPARATOR clauses in
    // its argument text but still has a minimum and maximum of 1.
    struct Case {
        AggrFuncInfoFn fn;
        char const* args;
        int min, max;
        char const* result;
    } cases[] = {
        {&ENode_Func_CountStar::get_Info, "", 0, 0, ""},
        {&ENode_Func_Count::get_Info, "arg1", 1, 1, ""},
        {&ENode_Func_Corr::get_Info, "arg1, arg2", 2, 2, "DOUBLE"},
        {&ENode_Func_Covar::get_Info, "arg1, arg2", 2, 2, "DOUBLE"},
        {&ENode_Func_Group_Concat::get_Info, "arg1 [ORDER_BY_CLAUSE] [SEPARATOR ',']", 1, 1, "STRING"},
        {&ENode_Func_Group_Last::get_Info, "arg1 [ORDER_BY_CLAUSE]", 1, 1, ""},
    };
    for (auto const& c : cases) {
        AggrFuncInfo info = c.fn();
        EXPECT_EQ(info.get_Arguments().toUtf8(), c.args);
        EXPECT_EQ(info.get_MinArgsCount(), c.min);
        EXPECT_EQ(info.get_MaxArgsCount(), c.max);
        EXPECT_EQ(info.get_ResultType().toUtf8(), c.result);
        EXPECT_FALSE(info.get_Description().isEmpty());
    }
    EXPECT_EQ(ENode_Func_Max::get_Info().get_Description().toUtf8(),
              "Returns the greatest inside all field values");
}

TEST(SqlDatabaseHooks, TheHookMakesAnSqlDatabaseAndNoHookRefuses) {
    // Clears any hook left by earlier code, so that the refusal really comes from having none.
    SetCreateDatabaseFunction(nullptr);
    try {
        CreateDatabase(kStorage_Disk, false);
        // Reached only if CreateDatabase returns; without this line a missing exception would pass
        // unnoticed.
        FAIL() << "no hook installed";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x0A000u);
    }
    SetCreateDatabaseFunction(&CreateSqlDatabaseObject);
    smart_ptr<I_Unknown> db = CreateDatabase(kStorage_RAM, false);
    // Stops the test on a null result, which the calls below would dereference.
    ASSERT_TRUE(db);
    EXPECT_NE(db->QueryInterface(1905), nullptr);
    EXPECT_NE(db->QueryInterface(451), nullptr);
    // The hook outlives the test, so it is removed again for whatever runs next in the process.
    SetCreateDatabaseFunction(nullptr);
}

}  // namespace
}  // namespace orx::zsql
