// UPDATE t SET f = (SELECT s.x FROM s WHERE s.b = t.a): each record of t
// takes the x of the one record of s whose b equals its a, NULL when none
// does; two such records are refused (xCardinalitySQLError 0x21000), as the
// subquery refuses them. Recognised when the UPDATE is prepared, the value
// reads s once per run into a map of its keys instead of running the
// subquery for every record of t; the records, triggers, checks and counts
// are the UPDATE's own. Only a plain subquery (one table s other than t
// and than the tables t's links reach, no DISTINCT, grouping, order or
// limit, a field of s as its one column) over integer key fields takes
// this way; any other stays a subquery.
#pragma once

#include <memory>
#include <unordered_map>

#include "expressions/i_enode.h"
#include "fields/i_field_ex.h"
#include "tables/i_table_ex.h"

namespace orx::zsql {

class SqlEnvironment;

class UpdateByKey {
public:
    // Null when the value is not of that form.
    static std::unique_ptr<UpdateByKey> Recognise(SqlEnvironment& env, I_TableEx& target, I_ENode* value);

    // Reads s as it is now (each run of the statement).
    void Load();
    // The value for the target's current record: a constant, or NULL.
    smart_ptr<I_ENode> ValueForCurrentRecord() const;

private:
    struct Entry {
        smart_ptr<I_ENode> value;
        bool several = false;
    };

    I_TableEx* mSource = nullptr;     // not owned
    I_FieldEx* mSourceKey = nullptr;  // not owned
    I_FieldEx* mSourceValue = nullptr;
    I_FieldEx* mTargetKey = nullptr;
    smart_ptr<I_ENode> mNull;
    std::unordered_map<long long, Entry> mEntries;
};

}  // namespace orx::zsql
