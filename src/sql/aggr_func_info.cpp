// Descriptors of the aggregate functions and their registration.
#include "sql/aggr_func_info.h"

#include "sql/aggregates/enode_func_bit.h"
#include "sql/aggregates/enode_func_count.h"
#include "sql/aggregates/enode_func_first_last.h"
#include "sql/aggregates/enode_func_group_concat.h"
#include "sql/aggregates/enode_func_min_max.h"
#include "sql/aggregates/enode_func_stats.h"
#include "sql/aggregates/enode_func_sum_avg.h"

namespace orx::zsql {

// Maps an aggregate's name to the function that builds its descriptor, not to a descriptor, so the
// texts are put together only when an entry is called. Empty until RegisterAggregativeFunctions
// has run.
std::map<String, AggrFuncInfoFn> gAggrFuncInfo;

namespace {

// The shared form for aggregates of exactly one argument, hence 1 and 1. Those with another number
// of arguments, an argument text of their own or a named type build AggrFuncInfo directly.
AggrFuncInfo OneArg(char const* description) {
    return AggrFuncInfo(description, 1, 1, "arg1", String());
}

}  // namespace

AggrFuncInfo ENode_Func_Avg::get_Info() { return OneArg("Returns the average of all field values."); }
// All bits 1 is the neutral value of AND: starting from it, 6 and 3 give 6 and then 2, the same as
// 6 AND 3. Starting from zero would give zero for every group.
AggrFuncInfo ENode_Func_Bit_And::get_Info() {
    return OneArg(
        "Calculates bitwise AND for values of group. Returns value with all bits 1 if there is no "
        "records in the group.");
}
AggrFuncInfo ENode_Func_Bit_Or::get_Info() {
    return OneArg(
        "Calculates bitwise OR for values of group. Returns zero (0) if there is no records in the "
        "group.");
}
// Zero is neutral for XOR as it is for OR, but here a group with records can give zero as well: 5
// XOR 5 is 0.
AggrFuncInfo ENode_Func_Bit_Xor::get_Info() {
    return OneArg(
        "Calculates bitwise XOR for values of group. Returns zero (0) if there is no records in the "
        "group.");
}
// Works on pairs, so both counts are 2 and must agree with the two names in the argument text.
AggrFuncInfo ENode_Func_Corr::get_Info() {
    return AggrFuncInfo("Returns the coefficient of correlation of a set of number pairs.", 2, 2,
                        "arg1, arg2", "DOUBLE");
}
AggrFuncInfo ENode_Func_Count::get_Info() { return OneArg("Counts the value number in the field."); }
// Counts records and not values of a field, so it takes no argument, and both counts are 0 where
// count has 1.
AggrFuncInfo ENode_Func_CountStar::get_Info() {
    return AggrFuncInfo("Counts the number of records in the resulting table.", 0, 0, String(),
                        String());
}
// Population covariance divides by the number of pairs n, not n - 1: for (1,2) and (3,6) the
// products of the deviations add up to 4, which gives 2.
AggrFuncInfo ENode_Func_Covar::get_Info() {
    return AggrFuncInfo("Returns the population covariance of a set of number pairs.", 2, 2,
                        "arg1, arg2", "DOUBLE");
}
AggrFuncInfo ENode_Func_Group_First::get_Info() {
    return AggrFuncInfo(
        "Returns a first value (optionally sorted by ORDER_BY_CLAUSE criteria) in the group.", 1, 1,
        "arg1 [ORDER_BY_CLAUSE]", String());
}
// ORDER BY and SEPARATOR are clauses inside the call and not arguments, so the counts stay 1 and 1
// although the argument text lists three parts.
AggrFuncInfo ENode_Func_Group_Concat::get_Info() {
    return AggrFuncInfo(
        "Returns a string result with the concatenated non-NULL, optionally sorted by "
        "ORDER_BY_CLAUSE criteria, values from a group.",
        1, 1, "arg1 [ORDER_BY_CLAUSE] [SEPARATOR ',']", "STRING");
}
AggrFuncInfo ENode_Func_Group_Last::get_Info() {
    return AggrFuncInfo(
        "Returns a last value (optionally sorted by ORDER_BY_CLAUSE criteria) in the group.", 1, 1,
        "arg1 [ORDER_BY_CLAUSE]", String());
}
AggrFuncInfo ENode_Func_Min::get_Info() { return OneArg("Returns the less inside all field values."); }
AggrFuncInfo ENode_Func_Max::get_Info() { return OneArg("Returns the greatest inside all field values"); }
// The sample form divides by n - 1: for 2 and 4 the squared deviations add up to 2, giving the
// square root of 2, about 1.41. stddev_pop divides by n and gives 1 for the same values.
AggrFuncInfo ENode_Func_StdDev::get_Info() {
    return OneArg("Returns sample standard deviation of arg1, a set of numbers.");
}
AggrFuncInfo ENode_Func_StdDev_Pop::get_Info() {
    return OneArg(
        "Calculates population standard deviation and returns the square root of the population "
        "variance.");
}
AggrFuncInfo ENode_Func_Sum::get_Info() { return OneArg("Returns the sum of all field values."); }

// Fills gAggrFuncInfo from one table. A new aggregate needs its get_Info and a row here, or it is
// not found in the map through this registration.
void RegisterAggregativeFunctions() {
    // Literals and function addresses are constants, so the table can be constexpr; the String
    // keys are made in the loop below. "count" and "count(*)" are separate keys, and the second
    // has to be looked up with its parentheses and star.
    static constexpr struct {
        char const* name;
        AggrFuncInfoFn info;
    } kAggregates[] = {
        {"avg", &ENode_Func_Avg::get_Info},
        {"bit_and", &ENode_Func_Bit_And::get_Info},
        {"bit_or", &ENode_Func_Bit_Or::get_Info},
        {"bit_xor", &ENode_Func_Bit_Xor::get_Info},
        {"corr", &ENode_Func_Corr::get_Info},
        {"count", &ENode_Func_Count::get_Info},
        {"count(*)", &ENode_Func_CountStar::get_Info},
        {"covar", &ENode_Func_Covar::get_Info},
        {"first", &ENode_Func_Group_First::get_Info},
        {"group_concat", &ENode_Func_Group_Concat::get_Info},
        {"last", &ENode_Func_Group_Last::get_Info},
        {"min", &ENode_Func_Min::get_Info},
        {"max", &ENode_Func_Max::get_Info},
        {"stddev", &ENode_Func_StdDev::get_Info},
        {"stddev_pop", &ENode_Func_StdDev_Pop::get_Info},
        {"sum", &ENode_Func_Sum::get_Info},
    };
    // Assigning through operator[] makes a second run harmless to the map: the same 16 names get
    // the same functions again. It also replaces an entry that was already there under one of
    // these names.
    for (auto const& a : kAggregates) gAggrFuncInfo[String(a.name)] = a.info;
}

}  // namespace orx::zsql
