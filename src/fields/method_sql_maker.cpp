/*
 * Keeps one process-wide maker in an atomic pointer and calls it when one is set.
 */
#include "fields/method_sql_maker.h"

#include <atomic>

namespace orx {
namespace {

std::atomic<MethodSqlMakerFn> sMaker{nullptr};

}  // namespace

void put_MethodSqlMaker(MethodSqlMakerFn maker) { sMaker.store(maker); }

MethodSqlMakerFn get_MethodSqlMaker() { return sMaker.load(); }

smart_ptr<I_Method> MakeMethodSqlThroughHook(smart_ptr<I_ENode> tree, String const& text, I_TableEx* table) {
    // Loaded once, so the null test and the call use the same pointer.
    MethodSqlMakerFn maker = sMaker.load();
    return maker ? maker(std::move(tree), text, table) : nullptr;
}

}  // namespace orx
