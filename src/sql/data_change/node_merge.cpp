#include "sql/data_change/node_merge.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "planner/joins/join_expression_keys.h"
#include "planner/joins/join_key_probe.h"
#include "sql/data_change/additions_judged_at_end.h"
#include "sql/data_change/data_change_frame.h"
#include "sql/data_change/node_update.h"
#include "sql/data_change/update_by_formula.h"
#include "sql/query/copy_node.h"
#include "sql/query/node_join_spec.h"
#include "sql/query/node_table_ref.h"
#include "sql/query/subquery.h"
#include "storage/tables/i_table_storage.h"
#include "storage/tables/table_or_alias.h"
#include "tables/changes/cascaded_statement_triggers.h"
#include "tables/changes/change_log.h"
#include "tables/changes/changes_held_off.h"
#include "tables/changes/statement_change.h"
#include "tables/changes/statement_pointers.h"
#include "tables/table.h"
#include "zshared/containers/array_set.h"

namespace orx::zsql {

namespace {

char const* KindName(EMergeActionType kind) {
    switch (kind) {
        case kMergeMatched: return "Matched";
        case kMergeNotMatchedByTarget: return "Not matched by target";
        case kMergeNotMatchedBySource: return "Not matched by source";
    }
    return "Unknown";
}

// The right of an action that has records to change, asked at every run:
// a right taken between two runs of a prepared MERGE refuses the second.
void CheckActionRight(I_DatabaseEx* db, Node_Merge_Action const* action, bool hasRecords) {
    if (!action || !hasRecords) return;
    switch (action->get_Event()) {
        case kTriggerInsert: CheckRight(db, kPrivilegeInsert, "INSERT"); break;
        case kTriggerUpdate: CheckRight(db, kPrivilegeUpdate, "UPDATE"); break;
        case kTriggerDelete: CheckRight(db, kPrivilegeDelete, "DELETE"); break;
        default: break;
    }
}

// The fields of the source and of the target the conditions read, so that
// a pair is judged with those alone read; nothing where a side must be
// read whole (a table over another's records, a value read other than
// through its fields, a field of neither table).
std::optional<std::pair<FieldArray, FieldArray>> FieldsEachSideReads(I_TableEx& source, I_TableEx& target,
                                                                     std::vector<smart_ptr<I_ENode>> const& conditions) {
    if (typeid(source) != typeid(Table) || typeid(target) != typeid(Table)) return std::nullopt;
    std::pair<FieldArray, FieldArray> reads;
    for (auto const& c : conditions) {
        std::optional<std::vector<I_FieldEx*>> const fields = FieldsValueReads(c.get());
        if (!fields) return std::nullopt;
        for (I_FieldEx* f : *fields) {
            FieldArray* const side = f->get_TableEx() == &source   ? &reads.first
                                     : f->get_TableEx() == &target ? &reads.second
                                                                   : nullptr;
            if (!side) return std::nullopt;
            if (std::none_of(side->begin(), side->end(), [f](smart_ptr<I_FieldEx> const& g) { return g.get() == f; }))
                side->emplace_back(f);
        }
    }
    return reads;
}

}  // namespace

// ---- the actions

void Node_Merge_Action::DumpKind(I_OStream& stream, char const* header) {
    print(stream, header);
    stream.IndentRight();
    print(stream, KindName(mKind));
    stream.IndentLeft();
}

void Node_Merge_Action_Delete::DoAction(RecID, RecID target) { mTarget->DeleteRecord_(target); }

Node_Merge_Action_Update::Node_Merge_Action_Update(EMergeActionType kind, smart_ptr<FieldList> fields,
                                                   smart_ptr<ExprList> values)
    : Node_Merge_Action(kind), mFields(std::move(fields)), mValues(std::move(values)) {}

Node_Merge_Action_Update::Node_Merge_Action_Update(Node_Merge_Action_Update const& other)
    : Node_Merge_Action(other), mFields(CopyNodeList(other.mFields.get())), mValues(CopyExprs(other.mValues.get())) {}

void Node_Merge_Action_Update::Dump(I_OStream& stream) {
    DumpKind(stream, "Merge_Action_Update");
    stream.IndentRight();
    for (std::uint32_t k = 1; mFields && k <= mFields->get_Count(); ++k) {
        print(stream, "=");
        stream.IndentRight();
        print(stream, smart_ptr<I_Node>(mFields->get_ItemAt(k).get()));
        print(stream, Shown(mValues && k <= mValues->get_Count() ? mValues->get_ItemAt(k).get() : nullptr));
        stream.IndentLeft();
    }
    stream.IndentLeft();
}

void Node_Merge_Action_Update::PreprocessSql(SqlEnvironment& env) {
    if (!mFields || !mValues || mValues->get_Count() < mFields->get_Count()) throw xCardinalitySQLError(0x55000);
    RefuseArrayElementTargets(mFields.get(), "MERGE UPDATE");
    smart_ptr<FieldPlainList> bound = Preprocess_ArrayOfFieldDesc(&env, mFields, mTarget);
    for (std::uint32_t k = 1; bound && k <= bound->get_Count(); ++k)
        if (I_FieldEx* f = bound->get_ItemAt(k).get(); f && f->get_IsMethod()) throw xFieldError(0x80504, f->get_Name());
    for (std::uint32_t k = 1; k <= mFields->get_Count(); ++k)
        mValues->get_ItemAt(k) = PreparedNode(mValues->get_ItemAt(k), env);
    mValuesRunAnew.Note(mValues.get());
}

void Node_Merge_Action_Update::StartRecords(std::vector<RecID> const&) {
    mValuesRunAnew.Forget(mValues.get());
    mSet.clear();
    for (std::uint32_t k = 1; mFields && k <= mFields->get_Count(); ++k)
        mSet.push_back(mFields->get_ItemAt(k) ? mFields->get_ItemAt(k)->get_Field() : nullptr);
}

void Node_Merge_Action_Update::DoAction(RecID, RecID target) {
    mTarget->put_RecID(target);
    // An UPDATE of the target as its row triggers and foreign keys see it:
    // UPDATE OF columns against the SET list, a pointer left for the end.
    StStatementChange change(mTarget, &mSet);
    UpdateCurrentRecordAlgorithm(*mTarget, *mFields, *mValues);
}

Node_Merge_Action_Insert::Node_Merge_Action_Insert(EMergeActionType kind, smart_ptr<Node_Insert_Action> insert)
    : Node_Merge_Action(kind), mInsert(std::move(insert)) {}

Node_Merge_Action_Insert::Node_Merge_Action_Insert(Node_Merge_Action_Insert const& other)
    : Node_Merge_Action(other), mInsert(CopyNode(other.mInsert.get())) {}

void Node_Merge_Action_Insert::Dump(I_OStream& stream) {
    DumpKind(stream, "Merge_Action_Insert");
    stream.IndentRight();
    if (mInsert) print(stream, smart_ptr<I_Node>(mInsert.get()));
    stream.IndentLeft();
}

void Node_Merge_Action_Insert::PreprocessSql(SqlEnvironment& env) {
    if (!mInsert) return;
    mInsert->put_Table(mTarget);
    mInsert->PreprocessSql(env);
    mInsert->get_IsAnyBLOB();
}

void Node_Merge_Action_Insert::DoAction(RecID, RecID) {
    StStatementChange change(mTarget, nullptr);
    if (mInsert) mInsert->AddSingleRow();
}

void Node_Merge_Action_Insert::StartRecords(std::vector<RecID> const& sources) {
    if (mInsert) mInsert->StartSingleRows(*mSource, sources);
}

// ---- the statement

Node_Merge::Node_Merge(String target, String targetAlias, String source, String sourceAlias,
                       smart_ptr<Node_JoinSpec> spec, smart_ptr<MergeActionList> actions)
    : mTargetName(std::move(target)),
      mTargetAlias(std::move(targetAlias)),
      mSourceItem(new Node_Table_NonJoin(std::move(source), std::move(sourceAlias))),
      mSpec(spec ? std::move(spec) : smart_ptr<Node_JoinSpec>(new Node_JoinSpec(kJoin_Inner, Node_JoinSpec::kNothingWritten))),
      mActions(std::move(actions)) {}

Node_Merge::Node_Merge(Node_Merge const& other)
    : SqlNode(other),
      mTargetName(other.mTargetName),
      mTargetAlias(other.mTargetAlias),
      mSourceItem(CopyNode(other.mSourceItem.get())),
      mSpec(CopyNode(other.mSpec.get())),
      mActions(CopyNodeList(other.mActions.get())) {}

Node_Merge::~Node_Merge() = default;

void Node_Merge::CleanUpSql() { mSourceItem->CleanUpSql(); }

smart_ptr<I_Node> Node_Merge::Clone() { return smart_ptr<I_Node>(new Node_Merge(*this)); }

void Node_Merge::Dump(I_OStream& stream) {
    print(stream, "Merge_Table");
    stream.IndentRight();
    print(stream, mTargetName);
    print(stream, mSourceItem->get_Name());
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i) {
        print(stream, "=");
        stream.IndentRight();
        print(stream, smart_ptr<I_Node>(mActions->get_ItemAt(i).get()));
        stream.IndentLeft();
    }
    stream.IndentLeft();
}

void Node_Merge::PreprocessSql(SqlEnvironment& env) {
    I_TableEx* table = nullptr;
    I_View* view = nullptr;
    // A view is no target, whatever INSTEAD OF triggers it has: its
    // material table would be changed and thrown away.
    GetTableOrView(env, mTargetName, &table, &view);
    if (view) throw xFeatureError(0xA000, "Merge into view");
    mTarget = ResolveTargetTable(env, mTargetName);
    // The source first, then the target: the names of the condition and of
    // the values find their fields in both. A view's rows are copied now,
    // before the target is known: they are read as they were before the
    // statement changes anything.
    mSourceItem->PreprocessSql(env);
    std::uint32_t const sourceAt = env.get_Tables()->get_Count();
    mSource = mSourceItem->get_Table().get();
    if (!mSource) throw xTableError(0x70503, mSourceItem->get_Name());
    if (mSource == mTarget) throw xFeatureError(0xA000, "MERGE of a table into itself");
    for (Node_Merge_Action*& slot : mSlots) slot = nullptr;
    // The inserted row has no target record to read: its values see the
    // source alone, so a name both tables hold (USING's) is the source's.
    PreprocessActions(env, true);
    env.get_Tables()->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(mTarget), mTargetAlias)));
    PreprocessMatch(env, sourceAt, env.get_Tables()->get_Count());
    PreprocessActions(env, false);
}

void Node_Merge::PreprocessActions(SqlEnvironment& env, bool inserts) {
    for (std::uint32_t i = 1; mActions && i <= mActions->get_Count(); ++i) {
        Node_Merge_Action* action = mActions->get_ItemAt(i).get();
        if (!action) continue;
        EMergeActionType const kind = action->get_Kind();
        if (kind < kMergeMatched || kind > kMergeNotMatchedBySource) throw xFeatureError(0xA000, "Unknown merge action");
        if ((kind == kMergeNotMatchedByTarget) != inserts) continue;
        // Without conditions of their own, a second clause of one kind
        // could never run: refused rather than dropped.
        if (mSlots[kind]) throw xFeatureError(0xA000, String("Two WHEN ") << KindName(kind) << " clauses");
        action->put_Tables(mSource, mTarget);
        action->PreprocessSql(env);
        mSlots[kind] = action;
    }
}

void Node_Merge::PreprocessMatch(SqlEnvironment& env, std::uint32_t sourceAt, std::uint32_t targetAt) {
    mOn = nullptr;
    mLink = nullptr;
    switch (mSpec->get_Form()) {
        case Node_JoinSpec::kOnCondition: {
            // A copy: what preparing changes stays out of the statement as written.
            StNodeRegistry scope;
            mOn = CopyChild(mSpec->get_Condition().get());
            break;
        }
        case Node_JoinSpec::kUsing: {
            Conditions equalities;
            for (String const& column : mSpec->get_Columns()) {
                if (!mSource->get_Field(column) || !mTarget->get_Field(column)) throw xFieldError(0x8050B, column);
                equalities.push_back(ColumnEquality(env, sourceAt, targetAt, column));
            }
            mOn = AndOf(equalities);
            break;
        }
        default:
            // ON a link, or the one link between the two tables.
            mSpec->Resolve(env, targetAt, EarlierTables(sourceAt), true);
            mLink = smart_ptr<I_Link>(mSpec->get_Link());
            mDirection = mSpec->get_Recursion();
            if (!mLink) throw xZSQL_Semantic(0x55000);
            return;
    }
    if (!mOn) throw xZSQL_Semantic(0x55000);
    if (mOn->get_IsAggregative()) throw xSyntaxOrAccessSQLError(0x42510);
    mOn = PreparedNode(mOn, env);
    // Any condition matches the pairs it holds for; one without an
    // equality of the two tables' values is judged for every pair.
    MatchThroughEqualities(env, sourceAt, targetAt);
    MatchThroughValues(sourceAt, targetAt);
}

void Node_Merge::MatchThroughEqualities(SqlEnvironment& env, std::uint32_t sourceAt, std::uint32_t targetAt) {
    mMatchSpec = nullptr;
    Conditions conjuncts, equalities;
    SplitConjuncts(mOn, conjuncts);
    for (auto const& c : conjuncts) {
        ENode_Field* a = nullptr;
        ENode_Field* b = nullptr;
        if (!IsFieldEquality(c.get(), &a, &b)) continue;
        std::uint32_t const x = a->get_JoinColumnIndex(), y = b->get_JoinColumnIndex();
        if ((x == sourceAt && y == targetAt) || (x == targetAt && y == sourceAt)) equalities.push_back(c);
    }
    if (equalities.empty()) return;
    mMatchSpec = smart_ptr<Node_JoinSpec>(new Node_JoinSpec(kJoin_Inner, Node_JoinSpec::kDerived));
    mMatchSpec->ResolveDerived(env, sourceAt, targetAt, equalities);
    if (!mMatchSpec->get_Link()) mMatchSpec = nullptr;
}

void Node_Merge::MatchThroughValues(std::uint32_t sourceAt, std::uint32_t targetAt) {
    mKeyEqualities.clear();
    mBesideKeys.clear();
    Conditions conjuncts;
    SplitConjuncts(mOn, conjuncts);
    mOnIsKeys = !conjuncts.empty();
    for (auto const& c : conjuncts) {
        ENode_Pred* const equality = Node_JoinSpec::KeyableEquality(c.get());
        smart_ptr<I_ENode> sides[2];
        if (equality) {
            sides[0] = equality->get_Child(1);
            sides[1] = equality->get_Child(2);
            if (!Node_JoinSpec::ValuesKeyAStep(sides[0].get(), sourceAt, sides[1].get(), targetAt, false))
                std::swap(sides[0], sides[1]);
        }
        if (!equality || !Node_JoinSpec::ValuesKeyAStep(sides[0].get(), sourceAt, sides[1].get(), targetAt, false)) {
            mOnIsKeys = false;
            mBesideKeys.push_back(c);
            continue;
        }
        mKeyEqualities.push_back(
            {sides[0], sides[1], JoinExpressionKeys::ReadingOf(*sides[0], *sides[1]), equality->get_Collator()});
    }
}

std::uint32_t Node_Merge::Run() {
    I_TableEx& source = *mSource;
    I_TableEx& target = *mTarget;
    smart_ptr<BitSet> sources = SelectRecords(source, nullptr, nullptr);
    smart_ptr<BitSet> targets = SelectRecords(target, nullptr, nullptr);
    // Every match before the first change: the source of each target
    // record met (0: none).
    std::vector<RecID> sourceOf(static_cast<std::size_t>(targets->FindLast()) + 1, 0);
    std::vector<RecID> lonelySources;
    auto const* keyField =
        mKeyEqualities.empty() ? nullptr : dynamic_cast<ENode_Field const*>(mKeyEqualities.front().filed.get());
    bool const indexed = keyField && keyField->get_Field() && keyField->get_Field()->get_Indexed();
    JoinCompoundKeys keys(mLink ? std::vector<JoinCompoundKeys::Equality>{} : mKeyEqualities);
    // A condition of equalities alone whose keys are their values: the
    // target records filed by them meet each source record's partners
    // with no test, before the link's probe, which judges each candidate.
    bool const exactKeys = !mLink && mOnIsKeys && !mKeyEqualities.empty() && keys.Exact() && !indexed &&
                           sources->get_Count() > 1;
    // Such keys beside other conditions (m.k = s.k AND s.v >= m.v): the
    // filed records meet the candidates by the keys, and the other
    // conditions alone judge each, where the link's probe would find the
    // same candidates and judge the whole condition over each.
    bool const exactBeside = !mLink && !mOnIsKeys && !mBesideKeys.empty() && !mKeyEqualities.empty() &&
                             keys.Exact() && !indexed && sources->get_Count() > 1;
    // An unindexed number key of the target is read once, not for each source record.
    std::unique_ptr<JoinKeyProbe> probe;
    if (mMatchSpec && sources->get_Count() > 1 && !exactKeys && !exactBeside)
        probe = JoinKeyProbe::Make(mMatchSpec->get_Link(), &source, &target, *targets);
    // Else the target records by the values of the equalities' target
    // sides: also where the link would scan an unindexed target for each
    // source record (a link over two equalities, over texts).
    bool const byValues = !mLink && !mKeyEqualities.empty() &&
                          (exactKeys || exactBeside || !mMatchSpec || (!probe && sources->get_Count() > 1 && !indexed));
    bool const keyed = byValues && keys.Build(*targets);
    // Candidates equal on every equality of a condition made of them alone.
    bool const exact = keyed && mOnIsKeys && keys.Exact();
    // Candidates equal on every equality, the other conditions to judge,
    // each side's record read for the fields they read alone.
    bool const beside = keyed && !mOnIsKeys && keys.Exact();
    std::optional<std::pair<FieldArray, FieldArray>> const besideReads =
        beside ? FieldsEachSideReads(source, target, mBesideKeys) : std::nullopt;
    auto readSource = [&](RecID s) {
        if (besideReads)
            static_cast<Table&>(source).put_RecID_ex(s, &besideReads->first);
        else
            source.put_RecID(s);
    };
    sources->ForEach([&](RecID s) {
        bool any = false;
        auto meet = [&](RecID t) {
            any = true;
            if (t >= sourceOf.size()) sourceOf.resize(static_cast<std::size_t>(t) + 1, 0);
            if (sourceOf[t] == 0)
                sourceOf[t] = s;
            else if (mSlots[kMergeMatched])
                throw xCardinalitySQLError(0x21502);
        };
        // A candidate met where the whole condition holds for the pair.
        auto test = [&](RecID t) {
            target.put_RecID(t);
            if (mOn->long_val(0) != 0 && !mOn->is_null()) meet(t);
        };
        // The pair holds where each of the other conjuncts holds.
        auto testBeside = [&](RecID t) {
            if (besideReads)
                static_cast<Table&>(target).put_RecID_ex(t, &besideReads->second);
            else
                target.put_RecID(t);
            if (std::all_of(mBesideKeys.begin(), mBesideKeys.end(), [](smart_ptr<I_ENode> const& c) {
                    return c->long_val(0) != 0 && !c->is_null();
                }))
                meet(t);
        };
        if (keyed) {
            // The keys read their fields by record; only the condition
            // judged over a candidate reads the record the source stands
            // on, once it has one.
            bool read = exact;
            for (RecID t : keys.Find(s)) {
                if (!read) readSource(s);
                read = true;
                if (exact)
                    meet(t);
                else if (beside)
                    testBeside(t);
                else
                    test(t);
            }
        } else if (mLink) {
            if (smart_ptr<ArraySet> linked = mLink->FindLinked(s, &source, &target, mDirection))
                for (RecID t : *linked)
                    if (targets->Contains(t)) meet(t);
        } else if (mMatchSpec) {
            // The candidates through the equalities, the condition over each.
            source.put_RecID(s);
            RecID const* first = nullptr;
            RecID const* last = nullptr;
            if (probe) {
                if (probe->Find(s, first, last))
                    for (; first != last; ++first) test(*first);
            } else if (smart_ptr<ArraySet> linked = mMatchSpec->get_Link()->FindLinked(
                           s, &source, &target, mMatchSpec->get_Recursion())) {
                for (RecID t : *linked)
                    if (targets->Contains(t)) test(t);
            }
        } else {
            source.put_RecID(s);
            targets->ForEach(test);
        }
        if (!any) lonelySources.push_back(s);
    });
    std::vector<std::pair<RecID, RecID>> matched;  // target, source, in the targets' order
    std::vector<RecID> lonelyTargets;
    targets->ForEach([&](RecID t) {
        if (t < sourceOf.size() && sourceOf[t] != 0)
            matched.emplace_back(t, sourceOf[t]);
        else
            lonelyTargets.push_back(t);
    });
    // Asked once the records of each action are known, before any change.
    CheckActionRight(target.get_DatabaseEx(), mSlots[kMergeMatched], !matched.empty());
    CheckActionRight(target.get_DatabaseEx(), mSlots[kMergeNotMatchedBySource], !lonelyTargets.empty());
    CheckActionRight(target.get_DatabaseEx(), mSlots[kMergeNotMatchedByTarget], !lonelySources.empty());
    if (smart_ptr<I_TableStorage> storage = target.get_Storage(); storage && storage->get_IsReadOnly())
        throw xDBError(0x51503);
    // Once per event, not per clause: two clauses that both update make
    // one UPDATE statement.
    std::vector<ETriggerEvent> events;
    for (Node_Merge_Action* action : mSlots)
        if (action && std::find(events.begin(), events.end(), action->get_Event()) == events.end())
            events.push_back(action->get_Event());
    std::uint16_t mask = 0;
    for (ETriggerEvent event : events) mask = static_cast<std::uint16_t>(mask | event);
    // The statement triggers of the tables the actions' rules reach fire
    // once, before the target's AFTER statement triggers.
    StCascadedStatementTriggers rules(target, mask);
    for (ETriggerEvent event : events) FireStatementTrigger(target, event, kTriggerBefore);
    // The foreign keys are judged where the whole MERGE ends: its update may
    // name a key its insert adds.
    StStatementRowsWait rowsWait;
    std::uint32_t count = 0;
    if (Node_Merge_Action* action = mSlots[kMergeMatched]) {
        action->StartRecords({});
        for (auto const& [t, s] : matched) {
            source.put_RecID(s);
            action->DoAction(s, t);
            ++count;
        }
    }
    if (Node_Merge_Action* action = mSlots[kMergeNotMatchedBySource]) {
        action->StartRecords({});
        for (RecID t : lonelyTargets) {
            // The source stands on no record: its fields read as a blank one.
            source.put_RecID(0);
            source.SetBlank(kValueAccessNew);
            action->DoAction(0, t);
            ++count;
        }
    }
    if (Node_Merge_Action* action = mSlots[kMergeNotMatchedByTarget]) {
        action->StartRecords(lonelySources);
        // An inserted row may name a key a later one adds, as an INSERT's.
        StAdditionsJudgedAtEnd pointers(target);
        for (RecID s : lonelySources) {
            source.put_RecID(s);
            action->DoAction(s, 0);
            ++count;
        }
        pointers.Judge();
    }
    for (ETriggerEvent event : events) FireStatementTrigger(target, event, kTriggerAfter);
    rules.FireAfter();
    return count;
}

void Node_Merge::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    if (!mTarget || !mSource || (!mOn && !mLink)) throw xTableError(0x70503, mTargetName);
    StExplainStep step(explain);
    // A view's rows as they are now (those of the preparation serve its first run).
    mSourceItem->ExecuteSql(env, explain);
    StChangesHeldOff::Refuse(mTarget);
    std::uint32_t count = 0;
    {
        StChangeScope scope(mTarget->get_DatabaseEx());
        count = Run();
        scope.Keep();
    }
    env.mAffectedCount = count;
    step.End("Merge", env.mAffectedCount);
}

}  // namespace orx::zsql
