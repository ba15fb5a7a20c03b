/*
 * Holds one process-wide function pointer, which MakeConstraintThroughHook reads and calls with
 * its own arguments unchanged.
 */
#include "fields/constraint_maker.h"

#include <atomic>

namespace orx {
namespace {

std::atomic<ConstraintMakerFn> sMaker{nullptr};

}  // namespace

void put_ConstraintMaker(ConstraintMakerFn maker) { sMaker.store(maker); }

ConstraintMakerFn get_ConstraintMaker() { return sMaker.load(); }

smart_ptr<I_Constraint> MakeConstraintThroughHook(I_TableEx* table, String const& name, EConstraintKind kind,
                                                  EConstraintLevel level, bool temporary,
                                                  smart_ptr<I_PropertyContainer const> properties) {
    // One load serves both the test and the call, so a maker cleared in between cannot turn this
    // into a call through null.
    ConstraintMakerFn maker = sMaker.load();
    return maker ? maker(table, name, kind, level, temporary, std::move(properties)) : nullptr;
}

}  // namespace orx
