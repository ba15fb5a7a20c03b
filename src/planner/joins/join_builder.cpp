/*
 * Turns a list of join steps into rows of record ids, one column to a table, and then into a
 * temporary table whose fields are clones of the source fields. Build picks the path: a single
 * step without a group goes straight to Build_2, anything else is ordered by the planner and run
 * by BuildUsingPlan. Both leave the rows in mStorage, which waiting conditions then cut down and
 * RestoreOriginalTableOrder may rearrange. CreateTableFromJoinResult has to come after Build,
 * because it numbers the fields' columns by the position of their table in mTables.
 */
#include "planner/joins/join_builder.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "database/i_database_ex.h"
#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "planner/joins/join_builder_2.h"
#include "planner/joins/join_builder_3.h"
#include "planner/joins/join_rows.h"
#include "tables/i_record.h"
#include "tables/derived/table_join.h"

namespace orx {

Join_Builder::Join_Builder(smart_ptr<JoinPairArray> pairs, smart_ptr<TableOrAliasArray> tables)
    : mPairs(std::move(pairs)), mTables(std::move(tables)) {}

void Join_Builder::Build(Node_Explain* explain) {
    if (!mPairs || mPairs->get_Count() == 0) return;
    // Every step needs its two sides with their tables.
    for (std::uint32_t i = 1; i <= mPairs->get_Count(); ++i) {
        JoinPair const* pair = mPairs->get_ItemAt(i).get();
        for (JoinOperand const* side : {pair ? pair->mLeft.get() : nullptr, pair ? pair->mRight.get() : nullptr})
            if (!side || !side->mTableRef || !side->mTable) throw xMethodError(0x9050B, "Join", "pairs");
    }
    bool given = mTables && mTables->get_Count() != 0;
    // Taken before any step runs, because the two-table join may exchange a pair's sides.
    if (!given) StoreOriginalTableOrder();
    if (mPairs->get_Count() == 1 && mPairs->get_ItemAt(1)->mGroupPairs.empty())
        Build_2(mPairs->get_ItemAt(1), explain);
    else
        Build_N(explain);
    if (!mStorage) return;
    // These conditions waited for tables that joined later; they are judged before the columns are
    // rearranged.
    for (auto const& condition : mJudgedAtEnd) KeepPassing(condition);
    if (given) {
        RestoreOriginalTableOrder();
    } else {
        // Without a caller's order the columns stay in build order, which
        // the join order may have changed: the fields follow the columns.
        mTables = smart_ptr<TableOrAliasArray>(new TableOrAliasArray(mStorage->get_ColumnCount(), kOwnItems));
        for (auto const& ref : *mStorage->get_OriginalTablesOrder()) mTables->AddItem(ref);
    }
    if (mPlaner) mStorage->put_IsInnerJoinOnly(mPlaner->OnlyInnerJoinsPresent());
}

void Join_Builder::StoreOriginalTableOrder() {
    mTables = smart_ptr<TableOrAliasArray>(new TableOrAliasArray(10, kOwnItems));
    mTables->AddItem(mPairs->get_ItemAt(1)->mLeft->mTableRef);
    for (std::uint32_t i = 1; i <= mPairs->get_Count(); ++i) mTables->AddItem(mPairs->get_ItemAt(i)->mRight->mTableRef);
}

// An empty mConditionReads means the tables read are not known, so such a condition is left to be
// judged over finished rows.
bool Join_Builder::JudgesPairsAsMade(JoinPair const& pair) {
    return pair.mCondition && pair.mJoinType != kJoin_Filter && pair.mGroupPairs.empty() &&
           !pair.mConditionReads.empty();
}

void Join_Builder::Build_2(smart_ptr<JoinPair> const& pair, Node_Explain* explain) {
    // Two tables: no key reads a third.
    if (!pair->mAlternates.empty()) throw xMethodError(0x9050B, "Join", "pairs");
    bool const judged =
        JudgesPairsAsMade(*pair) && ReadsOnly(*pair, TableOrAliasList{pair->mLeft->mTableRef, pair->mRight->mTableRef});
    if (judged && pair->mJoinType == kJoin_Cross) {
        Build_JudgedFirst(pair, explain);
        return;
    }
    // Copied before the build, since Join_Builder_2 may exchange the pair's sides and
    // KeepRowsOfCondition needs them as the caller gave them.
    StepSides const sides = SidesOf(*pair);
    smart_ptr<Join_Builder_2> builder(new Join_Builder_2(pair));
    builder->Build(explain);
    mStorage = builder->get_Storage();
    if (!pair->mCondition && pair->mKeeps == kJoin_Inner) return;
    // An inner condition that reads a table outside these two may wait until the join is whole; an
    // outer step, or a condition that may not wait, is settled now.
    if (!judged && pair->mCondition && pair->mKeeps == kJoin_Inner && pair->mConditionMayWait)
        mJudgedAtEnd.push_back(pair->mCondition);
    else
        KeepRowsOfCondition(*pair, sides, nullptr);
}

// Treats the left table's records as rows of one column and adds the right table as a later step
// would, so that the condition can judge each pair as it is made.
void Join_Builder::Build_JudgedFirst(smart_ptr<JoinPair> const& pair, Node_Explain* explain) {
    mStorage = RowsOf(*pair->mLeft);
    smart_ptr<TableStorage_Join_Array> rows(dynamic_cast<TableStorage_Join_Array*>(mStorage.get()));
    if (!rows) throw xMethodError(0x9050B, "Join", "input");
    JoinRows run(rows);
    std::unique_ptr<JoinRowJudge> judge =
        MakeJudge(pair->mCondition, TableOrAliasList{pair->mLeft->mTableRef, pair->mRight->mTableRef});
    smart_ptr<Join_Builder_3> step(new Join_Builder_3(run, pair));
    // The step gets a bare pointer, so the judge has to outlive Build.
    step->put_Judge(judge.get());
    step->Build(explain);
    mStorage = smart_ptr<TableStorage_Join>(run.Flatten().get());
}

void Join_Builder::Build_N(Node_Explain* explain) {
    mPlaner = smart_ptr<Join_Planer>(new Join_Planer(*mPairs));
    mPlaner->BuildPlan();
    if (mPlaner->get_Plan().empty())
        mStorage = nullptr;
    else
        BuildUsingPlan(explain);
}

// Works in two passes: the first decides how each step's condition is judged and where flat rows
// are needed, the second runs the steps. mStorage is up to date only while run is null; while a
// run is open, the newest rows live in it.
void Join_Builder::BuildUsingPlan(Node_Explain* explain) {
    JoinPairs const& plan = mPlaner->get_Plan();
    if (plan.front()->mGroupPairs.empty()) {
        Build_2(plan.front(), explain);
    } else {
        // A group joined to the first table alone: its rows start from that
        // table's records.
        mStorage = RowsOf(*plan.front()->mLeft);
        JoinGroup(*plan.front(), explain);
    }
    // Plain steps run on the rows as each extends them (JoinRows); the rows
    // become one flat storage before a step that reads them so (a group,
    // a step's condition) and where a group that keeps them starts.
    // An inner step's condition over tables all in by then judges each
    // pair as the step makes it; one over a later table waits for the
    // join's rows where it may, else judges the step's rows after it.
    std::vector<bool> asMade(plan.size(), false), atEnd(plan.size(), false);
    {
        // Grows with the steps, so a condition is checked against the tables present once its own
        // step is done. If C joins before D, a condition of C's step that reads D fails ReadsOnly
        // and, if inner and allowed to wait, goes to atEnd.
        TableOrAliasList joined{plan.front()->mLeft->mTableRef, plan.front()->mRight->mTableRef};
        joined.insert(joined.end(), plan.front()->mGroupTables.begin(), plan.front()->mGroupTables.end());
        for (std::size_t i = 1; i < plan.size(); ++i) {
            joined.push_back(plan[i]->mRight->mTableRef);
            joined.insert(joined.end(), plan[i]->mGroupTables.begin(), plan[i]->mGroupTables.end());
            asMade[i] = JudgesPairsAsMade(*plan[i]) && ReadsOnly(*plan[i], joined);
            atEnd[i] = !asMade[i] && plan[i]->mCondition && plan[i]->mKeeps == kJoin_Inner &&
                       plan[i]->mGroupPairs.empty() && plan[i]->mConditionMayWait;
        }
    }
    auto const byCondition = [&](std::size_t i) {
        return !asMade[i] && ((plan[i]->mCondition && !atEnd[i]) || plan[i]->mKeeps != kJoin_Inner);
    };
    std::vector<bool> flatBefore(plan.size() + 1, false);
    // The entry past the last step stands for the finished join, which has to end up flat in
    // mStorage.
    flatBefore[plan.size()] = true;
    for (std::size_t i = 1; i < plan.size(); ++i) {
        if (!plan[i]->mGroupPairs.empty() || byCondition(i)) flatBefore[i] = flatBefore[i + 1] = true;
        // A group of end.steps steps that closes at step i began at step i + 1 - end.steps: with i
        // = 4 and 2 steps it began at step 3, so the rows are flat before steps 3 and 5. Counts
        // out of range are passed over here and raise the error in the loop below.
        for (JoinPair::GroupEnd const& end : plan[i]->mGroupEnds)
            if (end.steps != 0 && end.steps <= i) flatBefore[i + 1 - end.steps] = flatBefore[i + 1] = true;
    }
    // The flat rows before each step, for the groups and conditions that keep them.
    std::vector<smart_ptr<TableStorage_Join>> before(plan.size());
    std::unique_ptr<JoinRows> run;
    for (std::size_t i = 1; i < plan.size(); ++i) {
        StepSides const sides = SidesOf(*plan[i]);
        // While a run is open mStorage is out of date, so nothing is kept; the entries read later
        // are ones flatBefore marked, where no run is open.
        if (!run) before[i] = mStorage;
        if (!plan[i]->mGroupPairs.empty()) {
            JoinGroup(*plan[i], explain);
        } else {
            if (!run) {
                smart_ptr<TableStorage_Join_Array> rows(dynamic_cast<TableStorage_Join_Array*>(mStorage.get()));
                if (!rows) throw xMethodError(0x9050B, "Join", "input");
                run = std::make_unique<JoinRows>(rows);
            }
            smart_ptr<Join_Builder_3> step(new Join_Builder_3(*run, plan[i]));
            std::unique_ptr<JoinRowJudge> judge;
            if (asMade[i]) {
                TableOrAliasList built = run->get_Tables();
                built.push_back(plan[i]->mRight->mTableRef);
                judge = MakeJudge(plan[i]->mCondition, built);
                step->put_Judge(judge.get());
            } else if (atEnd[i]) {
                mJudgedAtEnd.push_back(plan[i]->mCondition);
            }
            step->Build(explain);
            if (flatBefore[i + 1]) {
                mStorage = smart_ptr<TableStorage_Join>(run->Flatten().get());
                run = nullptr;
            }
            if (byCondition(i))
                KeepRowsOfCondition(*plan[i], sides, dynamic_cast<TableStorage_Join_Array*>(before[i].get()));
        }
        for (JoinPair::GroupEnd const& end : plan[i]->mGroupEnds) {
            if (end.steps == 0 || end.steps > i) throw xMethodError(0x9050B, "Join", "group");
            // A group built on its own inside adds its tables in one step.
            auto* input = dynamic_cast<TableStorage_Join_Array*>(before[i + 1 - end.steps].get());
            if (!input || !mStorage) throw xMethodError(0x9050B, "Join", "group");
            // The right side is counted in columns: with 2 before the group and 5 now, the last 3
            // are the group's. The selections are null because input stands for the left rows.
            KeepRows(end.condition, end.keeps, mStorage->get_ColumnCount() - input->get_ColumnCount(), nullptr,
                     nullptr, input);
        }
    }
}

// Rewrites each row's ids in the caller's table order. Tables are matched by the identity of their
// TableOrAlias object, not by name, so the caller's list has to hold the same objects as the
// steps. With no rows there is nothing to rewrite and the table check is not reached.
void Join_Builder::RestoreOriginalTableOrder() {
    std::uint32_t c = mStorage->get_ColumnCount();
    RecID rows = mStorage->get_RecordCount();
    if (rows == 0) return;
    auto* storage = dynamic_cast<TableStorage_Join_Array*>(mStorage.get());
    if (!storage) return;
    TableOrAliasList const& built = *storage->get_OriginalTablesOrder();
    // map[j]: the built column that becomes column j. The caller's tables
    // come first; columns a filter step added for a table already joined
    // follow in build order.
    std::vector<std::uint32_t> map;
    std::vector<bool> used(c + 1, false);
    auto list = std::make_shared<TableOrAliasList>();
    // Each table's first column, found once for all the tables.
    std::unordered_map<TableOrAlias const*, std::uint32_t> columnOf;
    // Runs backwards so that the lowest column wins for a table present twice: for A, B, A the
    // entry for A is first 3 and ends as 1.
    for (std::size_t i = built.size(); i > 0; --i) columnOf[built[i - 1].get()] = static_cast<std::uint32_t>(i);
    for (std::uint32_t j = 1; j <= mTables->get_Count() && map.size() < c; ++j) {
        auto const found = columnOf.find(mTables->get_ItemAt(j).get());
        std::uint32_t from = found == columnOf.end() ? 0 : found->second;
        if (from == 0 || used[from]) throw xMethodError(0x9050B, "Join", "tables");
        used[from] = true;
        map.push_back(from);
        list->push_back(mTables->get_ItemAt(j));
    }
    for (std::uint32_t from = 1; from <= c; ++from)
        if (!used[from]) {
            map.push_back(from);
            list->push_back(built[from - 1]);
        }
    bool same = true;
    // With the built order A, C, B and the caller's A, B, C, map is 1, 3, 2, so the rows need
    // rewriting; 1, 2, 3 would need none.
    for (std::uint32_t j = 1; j <= c; ++j) same = same && map[j - 1] == j;
    if (same) return;
    // Two buffers, because filling a row in place would overwrite ids still to be moved.
    std::vector<RecID> oldRow(c), newRow(c);
    if (storage->First() != 0) {
        for (RecID n = 1; n <= rows; ++n) {
            storage->Read(oldRow.data());
            for (std::uint32_t j = 0; j < c; ++j) newRow[j] = oldRow[map[j] - 1];
            storage->Update(n, newRow.data());
            storage->Next();
        }
    }
    storage->put_OriginalTablesOrder(list);
    // Columns left over after the caller's tables need entries in mTables too, since CloneFields
    // numbers columns by its positions.
    if (list->size() != mTables->get_Count()) {
        mTables = smart_ptr<TableOrAliasArray>(new TableOrAliasArray(c, kOwnItems));
        for (auto const& ref : *list) mTables->AddItem(ref);
    }
}

smart_ptr<Table_Join> Join_Builder::NewJoinTable() const {
    I_TableEx* first = mPairs->get_ItemAt(1)->mLeft->mTable.get();
    I_DatabaseEx* db = first ? first->get_DatabaseEx() : nullptr;
    if (!db) return nullptr;
    std::int32_t id = db->GetNextTableID(true);
    return smart_ptr<Table_Join>(new Table_Join(db, ChooseUniqueTmpTableName(db, -id), id));
}

void Join_Builder::CreateJoinTable() {
    if (!mStorage) return;
    mJoinTable = NewJoinTable();
}

smart_ptr<I_TableEx> Join_Builder::CreateTableFromJoinResult(smart_ptr<JoinFieldArray> fields) {
    if (!mJoinTable) CreateJoinTable();
    CloneFields(fields.get());
    return mJoinTable ? smart_ptr<I_TableEx>(static_cast<I_TableEx*>(mJoinTable.get())) : nullptr;
}

void Join_Builder::CloneFields(JoinFieldArray const* fields) {
    if (!mJoinTable) return;
    mJoinTable->put_Storage(smart_ptr<I_TableStorage>(mStorage.get()));
    if (!mTables) return;
    // A planner exists only when Build_N ran, so after the direct two-table path this is false and
    // the cloned fields are made nullable.
    bool const keepNullability = mPlaner && mPlaner->OnlyInnerJoinsPresent();
    for (std::uint32_t i = 1; i <= mTables->get_Count() && i <= 0xFFFF; ++i)
        CloneFieldsFromTable(mJoinTable.get(), mTables->get_ItemAt(i)->get_Table(), static_cast<std::uint16_t>(i),
                             fields, keepNullability);
}

void Join_Builder::CloneFieldsFromTable(Table_Join* into, I_TableEx* source, std::uint16_t column,
                                        JoinFieldArray const* fields, bool keepNullability) const {
    I_Record* record = source ? source->get_Record() : nullptr;
    if (!record) return;
    std::uint16_t count = record->get_FieldCount();
    for (std::uint16_t f = 1; f <= count; ++f) {
        I_FieldEx* field = record->get_FieldEx(f);
        if (!field || (fields && !fields->Include(smart_ptr<I_FieldEx>(field)))) continue;
        smart_ptr<I_FieldEx> clone = CloneField(field, into);
        auto* imp = dynamic_cast<Field_Imp*>(clone.get());
        if (!imp) continue;
        // The index says which record id of a joined row the clone reads, so it has to agree with
        // the storage's column order.
        imp->put_JoinColumnIndex(column);
        // A row without a partner has no record here, so even a source field that is not nullable
        // can read as NULL.
        if (!keepNullability && !imp->get_Nullable()) imp->MakeNullableForOuterJoin();
    }
}

}  // namespace orx
