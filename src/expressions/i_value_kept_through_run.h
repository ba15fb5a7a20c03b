// I_ValueKeptThroughRun: an expression node whose value is one value
// through a run of its statement though no constant holds it before the
// run (an uncorrelated scalar subquery, an uncorrelated EXISTS): the node
// reads it where first asked in the run and answers it again after. A walk
// over many rows may ask it once a run of rows in place of every row.
#pragma once

namespace orx {

class I_ValueKeptThroughRun {
public:
    // Whether the node's value is one through the run (false: it may
    // change from row to row, or reading it may do more than read, as a
    // sequence drawn or a routine called).
    virtual bool get_KeepsValueThroughRun() const = 0;

protected:
    ~I_ValueKeptThroughRun() = default;
};

}  // namespace orx
