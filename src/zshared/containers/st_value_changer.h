// StValueChanger2: sets a variable for the length of a scope and puts the
// old value back when the scope ends, also when an exception leaves it.
//
// The variable is anything with get_value and set_value, typically a
// GTLS_Var: lookups that expect to find nothing run with gWarningsMode at 0
// this way, so a miss on the way is never logged. On a kernel thread only
// the thread's copy changes.
#pragma once

#include <utility>

#include "zshared/containers/noncopyable.h"

namespace orx {

template <class Var>
class StValueChanger2 : noncopyable {
public:
    using Value = decltype(std::declval<Var&>().get_value());

    StValueChanger2(Var& var, Value value) : mVar(var), mSaved(var.get_value()) { mVar.set_value(value); }
    ~StValueChanger2() { mVar.set_value(mSaved); }

private:
    Var& mVar;
    Value mSaved;
};

}  // namespace orx
