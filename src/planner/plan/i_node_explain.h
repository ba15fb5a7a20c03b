// Node_Explain: one entry of an EXPLAIN tree, as the timed steps that record
// their work see it. A step given a parent entry makes its own with
// MakeNewChild, sets target, detail and start time before its work, and end
// time, action and counts after it; with no parent it records nothing. The
// tree is filled and dumped by the one thread that runs the statement.
#pragma once

#include <cstdint>

#include "zshared/streams/i_stream.h"
#include "zshared/system/i_unknown.h"
#include "zshared/strings/string.h"

namespace orx {

class Node_Explain : public virtual I_Unknown {
public:
    // A new empty entry appended as the last child of this one. The parent
    // holds it, so it lives as long as the tree.
    virtual Node_Explain* MakeNewChild() = 0;
    virtual void put_Target(String const& text) = 0;
    virtual void put_Detail(String const& text) = 0;
    virtual void put_Action(String const& text) = 0;
    virtual void put_StartTime(std::uint32_t ticks) = 0;
    virtual void put_EndTime(std::uint32_t ticks) = 0;
    // Each of these also decides whether the value is dumped: the uses-index
    // value always, the counts when `print` is true.
    virtual void put_UsesIndex(bool uses) = 0;
    virtual void put_Rows(std::uint32_t rows, bool print) = 0;
    virtual void put_RowsToScan(std::uint32_t rows, bool print) = 0;
    // This entry's line, then its children one level deeper.
    virtual void Dump(I_OStream& stream) = 0;
    // Only the children, one level deeper than the stream stands.
    virtual void DumpChilds(I_OStream& stream) = 0;
};

// The clock of EXPLAIN times: a 32-bit count of sixtieths of a second that
// wraps around; only differences of two readings mean anything.
std::uint32_t GetMiliseconds();

}  // namespace orx
