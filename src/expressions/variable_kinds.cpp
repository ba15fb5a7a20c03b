// The kinds a prepared tree's variables had.
#include "expressions/variable_kinds.h"

#include <algorithm>

#include "expressions/field_nodes/enode_indirect.h"
#include "expressions/parameter_def.h"

namespace orx {

namespace {

// The value's kind; NULL (also a variable never assigned) is kNull.
std::uint32_t KindOf(I_ENode const& variable) {
    return variable.is_null() ? I_ENode::kNull : variable.get_ResultType();
}

thread_local StVariableReads* tInnermostReads = nullptr;

}  // namespace

StVariableReads::StVariableReads() : mOuter(tInnermostReads) { tInnermostReads = this; }

// Restoring the enclosing collector works only if collectors on a thread end in the reverse order
// of their start, as local variables do.
StVariableReads::~StVariableReads() { tInnermostReads = mOuter; }

void StVariableReads::Note(I_ENode* variable) {
    // An outer expression also depends on what its nested parts read, so the walk goes from the
    // innermost collector out to the last.
    for (StVariableReads* r = tInnermostReads; r; r = r->mOuter) NoteOnce(r->mVariables, variable);
}

void NoteOnce(std::vector<smart_ptr<I_ENode>>& read, I_ENode* variable) {
    // Variables are compared by address, so two nodes standing for one variable would both be
    // kept.
    if (std::none_of(read.begin(), read.end(), [variable](smart_ptr<I_ENode> const& v) { return v.get() == variable; }))
        read.emplace_back(variable);
}

bool KindFollowsValue(I_ENode const& variable) {
    // A node of neither class counts as having a fixed kind.
    if (auto const* definition = dynamic_cast<ENode_ParameterDef const*>(&variable)) return !definition->get_TypeDef();
    if (auto const* holder = dynamic_cast<ENode_Indirect const*>(&variable)) return !holder->get_TypeNode();
    return false;
}

VariableKinds::VariableKinds(std::vector<smart_ptr<I_ENode>> const& variables) {
    mKinds.reserve(variables.size());
    // Null entries are dropped here, which lets Hold dereference each pointer unchecked.
    for (smart_ptr<I_ENode> const& v : variables)
        if (v) mKinds.emplace_back(v, KindOf(*v));
}

bool VariableKinds::Hold() const {
    for (auto const& [variable, kind] : mKinds) {
        std::uint32_t const now = KindOf(*variable);
        if (now != kind && now != I_ENode::kNull) return false;
    }
    return true;
}

}  // namespace orx
