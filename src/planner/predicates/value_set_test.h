// I_ValueSetTest: a condition that looks one value up among values that
// stay for a walk (x IN (subquery), x NOT IN (subquery) over an
// uncorrelated subquery, x [NOT] IN a list of items that stay for the run,
// a correlated EXISTS whose rows the enclosing record's value finds by an
// equality, once the keys of its table's passing records are read). A walk over many records asks it for the values
// once and looks each record's value up itself, a run of records at a
// time, answering as the condition's own read answers.
#pragma once

#include "zshared/values/types.h"

namespace orx {

class I_Collator;
class I_ENode;
class ValueLookupSet;

class I_ValueSetTest {
public:
    virtual ~I_ValueSetTest() = default;

    // Whether the condition is such a lookup at all (false: its records
    // are judged one by one, the values not kept as a set); a list's items
    // are sorted into their sets when first asked.
    virtual bool get_LooksUpValues() = 0;
    // The expression whose value is looked up.
    virtual I_ENode* get_TestedValue() = 0;
    // The values, read first where they are not yet (record `id` the first
    // the walk asks for); null where the condition's own read is to judge
    // the records. Kept until the condition runs again.
    virtual ValueLookupSet* TakeValues(RecID id) = 0;
    // Whether a value found among them makes the condition true (x IN,
    // = ANY) or false (x NOT IN, <> ALL); a value found in none is then
    // the other, unless a NULL among them leaves it unknown.
    virtual bool get_FoundHolds() const = 0;
    // The collation texts compare by.
    virtual I_Collator* get_ValuesCollator() const = 0;
    // Whether a NULL (or unordered) tested value is one found in none
    // rather than unknown: EXISTS over an equality with the enclosing
    // record's value, which a NULL leaves without a row (false, not
    // unknown, so NOT EXISTS holds for it).
    virtual bool get_NullTestedMisses() const { return false; }
};

}  // namespace orx
