// Node_Explain: one node of an EXPLAIN tree, as the searches that record
// their work see it.
#pragma once

#include <cstdint>

#include "zshared/string.h"

namespace orx {

class Node_Explain {
public:
    virtual ~Node_Explain() = default;
    // A new node added as the last child of this one; owned by this node.
    virtual Node_Explain* MakeNewChild() = 0;
    virtual void put_Target(String const& text) = 0;
    virtual void put_Detail(String const& text) = 0;
    virtual void put_Action(String const& text) = 0;
    virtual void put_StartTime(std::uint32_t ms) = 0;
    virtual void put_EndTime(std::uint32_t ms) = 0;
    virtual void put_Rows(std::uint32_t rows, bool print) = 0;
    virtual void put_RowsToScan(std::uint32_t rows, bool print) = 0;
};

// Milliseconds of a steady clock, for the times of EXPLAIN nodes.
std::uint32_t GetMiliseconds();

}  // namespace orx
