// VariableKinds: the kinds of the variables a prepared tree read when it
// was prepared. A tree types its expressions for the kinds it met (an
// integer sum, a real comparison), so a variable that takes another kind
// later (SET @v = 1, then SET @v = 0.5) needs the tree prepared again;
// the owner of the tree asks Hold before each run.
//
// Only variables without a declared type are noted (user and system
// variables): a declared variable converts what it is given to its type,
// so its kind never changes. NULL keeps the kind noted: a tree reads NULL
// alike whatever kind it was typed for.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "expressions/i_enode.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

// Whether the variable's kind is its value's (no declared type).
bool KindFollowsValue(I_ENode const& variable);

// Adds the variable to the list of variables read unless it is there.
void NoteOnce(std::vector<smart_ptr<I_ENode>>& read, I_ENode* variable);

// Collects, while it lives, the variables the calling thread's
// preparations note (Environment::NoteVariableRead), whichever environment
// they are noted on: what one expression read.
class StVariableReads {
public:
    StVariableReads();
    ~StVariableReads();
    StVariableReads(StVariableReads const&) = delete;
    StVariableReads& operator=(StVariableReads const&) = delete;

    std::vector<smart_ptr<I_ENode>> const& get_Variables() const { return mVariables; }
    // Adds the variable to every collector open on this thread.
    static void Note(I_ENode* variable);

private:
    std::vector<smart_ptr<I_ENode>> mVariables;
    StVariableReads* mOuter;
};

class VariableKinds {
public:
    VariableKinds() = default;
    // The variables' kinds now.
    explicit VariableKinds(std::vector<smart_ptr<I_ENode>> const& variables);

    bool empty() const { return mKinds.empty(); }
    // Whether every variable is NULL or of its noted kind. A variable
    // noted while NULL holds only while it stays NULL.
    bool Hold() const;

private:
    std::vector<std::pair<smart_ptr<I_ENode>, std::uint32_t>> mKinds;
};

}  // namespace orx
