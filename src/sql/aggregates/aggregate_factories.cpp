/*
 * Turns an aggregate's kind number and its argument nodes into the matching node object and hands
 * it back as an I_ENode. The overload for two arguments builds the two-argument statistics itself
 * and passes the kinds that need only one on to the overload for one argument. A kind that neither
 * switch lists ends in an exception, so a caller does not have to test for a null node. The
 * factories that take an ORDER BY list put the new node into its smart_ptr first and attach the
 * list afterwards.
 */
#include "sql/aggregates/aggregate_factories.h"

#include "kernel/errors/exceptions.h"
#include "sql/aggregates/enode_func_bit.h"
#include "sql/aggregates/enode_func_count.h"
#include "sql/aggregates/enode_func_first_last.h"
#include "sql/aggregates/enode_func_group_concat.h"
#include "sql/aggregates/enode_func_min_max.h"
#include "sql/aggregates/enode_func_stats.h"
#include "sql/aggregates/enode_func_sum_avg.h"

namespace orx::zsql {

namespace {

// Takes a node straight from new; the smart_ptr it returns is what holds the node from then on.
smart_ptr<I_ENode> Node(ENode_Func_Agr* made) { return smart_ptr<I_ENode>(static_cast<I_ENode*>(made)); }

// Being noreturn, it lets the switches below end in their default case without a return value
// after it.
[[noreturn]] void NoSuchAggregate(std::uint32_t kind) {
    throw xFeatureError(0xA000, String("aggregate ") << AggregateName(kind));
}

}  // namespace

smart_ptr<I_ENode> make_enodeAgr(std::uint32_t kind, smart_ptr<I_ENode> arg, bool distinct, String argText) {
    switch (kind) {
        // COUNT(*) reads no argument, so arg and distinct are dropped here whatever the caller
        // passed.
        case kAgrCountStar: return Node(new ENode_Func_CountStar(std::move(argText)));
        case kAgrCount: return Node(new ENode_Func_Count(std::move(arg), distinct, kind, std::move(argText)));
        case kAgrAvg: return Node(new ENode_Func_Avg(std::move(arg), distinct, kind, std::move(argText)));
        case kAgrMax: return Node(new ENode_Func_Max(std::move(arg), distinct, kind, std::move(argText)));
        case kAgrMin: return Node(new ENode_Func_Min(std::move(arg), distinct, kind, std::move(argText)));
        case kAgrSum: return Node(new ENode_Func_Sum(std::move(arg), distinct, kind, std::move(argText)));
        case kAgrStdDev: return Node(new ENode_Func_StdDev(std::move(arg), distinct, kind, std::move(argText)));
        case kAgrBitAnd: return Node(new ENode_Func_Bit_And(std::move(arg), kind, std::move(argText)));
        case kAgrBitOr: return Node(new ENode_Func_Bit_Or(std::move(arg), kind, std::move(argText)));
        case kAgrBitXor: return Node(new ENode_Func_Bit_Xor(std::move(arg), kind, std::move(argText)));
        default: NoSuchAggregate(kind);
    }
}

smart_ptr<I_ENode> make_enodeAgr(std::uint32_t kind, smart_ptr<I_ENode> arg1, smart_ptr<I_ENode> arg2,
                                 bool distinct, String argText) {
    switch (kind) {
        case kAgrAvg:
        case kAgrMax:
        case kAgrMin:
        // Both overloads give the same node class for these kinds, and arg2 is not used. COUNT and
        // STDDEV are not listed here, so with two arguments they throw.
        case kAgrSum: return make_enodeAgr(kind, std::move(arg1), distinct, std::move(argText));
        case kAgrCorr: return Node(new ENode_Func_Corr(std::move(arg1), std::move(arg2), std::move(argText)));
        case kAgrCovar: return Node(new ENode_Func_Covar(std::move(arg1), std::move(arg2), std::move(argText)));
        default: NoSuchAggregate(kind);
    }
}

smart_ptr<I_ENode> make_enodeAgr_FirstLast(std::uint32_t kind, smart_ptr<I_ENode> arg, smart_ptr<OrderByList> orderBy,
                                           String argText) {
    // Both branches of the conditional need one common type; casting the first to the base class
    // lets the second convert to it.
    ENode_Func_Agr* made = kind == kAgrFirst
                               ? static_cast<ENode_Func_Agr*>(new ENode_Func_Group_First(std::move(arg), std::move(argText)))
                               : new ENode_Func_Group_Last(std::move(arg), std::move(argText));
    // The node gets its holder before put_OrderBy runs, so it is released if that call throws. The
    // raw pointer stays usable below because node still holds the object.
    smart_ptr<I_ENode> node = Node(made);
    made->put_OrderBy(std::move(orderBy));
    return node;
}

smart_ptr<I_ENode> make_enodeAgr_GroupConcat(smart_ptr<I_ENode> arg, bool distinct, String separator,
                                             smart_ptr<OrderByList> orderBy, String argText) {
    auto* made = new ENode_Func_Group_Concat(std::move(arg), distinct, std::move(separator), std::move(argText));
    smart_ptr<I_ENode> node = Node(made);
    made->put_OrderBy(std::move(orderBy));
    return node;
}

smart_ptr<I_ENode> make_enodeAgr_StdDevPop(smart_ptr<I_ENode> arg, bool distinct, String argText) {
    // No kind is passed: the constructor takes just the argument, the flag and the text, and
    // neither kind switch above leads to this class.
    return Node(new ENode_Func_StdDev_Pop(std::move(arg), distinct, std::move(argText)));
}

}  // namespace orx::zsql
