// Several rows into a table that refers to itself: a row may name a key a
// later row of the statement writes, so a pointer that names none yet is
// judged where the statement ends, against the rows it leaves (as SQL's
// immediate foreign keys are), also under triggers, whose bodies see the
// rows added so far, and in an upsert, whose update of a row there before
// stands for one of the rows: the pointer it writes waits as well. A
// change between the rows (a trigger's body) judges what it writes
// itself, and a pointer it writes must name a key at once; a row whose key
// either moves meets the rules of the rows that name it at once. An
// INSERT's rows and a MERGE's inserted rows are such rows.
#pragma once

#include "tables/i_table_ex.h"

namespace orx::zsql {

class StAdditionsJudgedAtEnd {
public:
    explicit StAdditionsJudgedAtEnd(I_TableEx& table) {
        if (table.get_LinkCount() == 0) return;
        if (table.LeaveAdditionsForEnd(true)) mTable = &table;
    }
    ~StAdditionsJudgedAtEnd() {
        if (mTable) mTable->LeaveAdditionsForEnd(false);
    }
    StAdditionsJudgedAtEnd(StAdditionsJudgedAtEnd const&) = delete;
    StAdditionsJudgedAtEnd& operator=(StAdditionsJudgedAtEnd const&) = delete;
    // After the last row: a pointer still naming no key refuses the statement.
    void Judge() {
        if (mTable) mTable->JudgeLeftAdditions();
    }

private:
    I_TableEx* mTable = nullptr;
};

}  // namespace orx::zsql
