// The catalogue of aggregate functions: each aggregate describes itself
// (arguments, counts, result type, one-line description) through a static
// get_Info, and gAggrFuncInfo maps the lower-case SQL name to that function.
// The catalogue is for listing only; the parser does not consult it.
#pragma once

#include <cstdint>
#include <map>

#include "zshared/strings/string.h"

namespace orx::zsql {

class AggrFuncInfo {
public:
    AggrFuncInfo(String description, std::uint16_t minArgs, std::uint16_t maxArgs,
                 String arguments, String resultType)
        : mArguments(std::move(arguments)),
          mMinArgs(minArgs),
          mMaxArgs(maxArgs),
          mDescription(std::move(description)),
          mResultType(std::move(resultType)) {}

    String const& get_Arguments() const { return mArguments; }
    std::uint16_t get_MinArgsCount() const { return mMinArgs; }
    std::uint16_t get_MaxArgsCount() const { return mMaxArgs; }
    String const& get_Description() const { return mDescription; }
    String const& get_ResultType() const { return mResultType; }

private:
    String mArguments;
    std::uint16_t mMinArgs;
    std::uint16_t mMaxArgs;
    String mDescription;
    String mResultType;  // fixed SQL result type, else empty
};

using AggrFuncInfoFn = AggrFuncInfo (*)();

extern std::map<String, AggrFuncInfoFn> gAggrFuncInfo;

// The aggregate node classes (sql/aggregates/) each build their descriptor
// anew on every call of their static get_Info.


// Fills gAggrFuncInfo with the sixteen aggregates; a name present already
// gets the new function.
void RegisterAggregativeFunctions();

}  // namespace orx::zsql
