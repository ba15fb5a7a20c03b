// The reach of a deletion: every record that deleting some records would
// delete through the cascades of the links, checked against every rule
// before the first change, so that a deletion a rule refuses changes nothing
// (no record, index, pair, pointer or key-value pair).
//
// Invariants:
// 1. A deletion that is not part of a running one (the outermost on its
//    thread) checks its whole reach before its first change: for each
//    table reached the head checks of a change (open, key, writable), for
//    each record reached its table's constraint and link checks
//    (Check_OnDeleteRecord) and every deletion rule of its links
//    (I_Link::PlanDeletion, or PlanDeletionOfAll for a table emptied at
//    once), each asked of the records as they are before the deletion.
// 2. The reach is closed: a record that a cascade would delete is in it, and
//    so are the records its own rules would delete, whatever the order in
//    which the cascades later run; a record is visited once.
// 3. A deletion only takes links away, but for set default: cascades
//    delete, set null unlinks, restrict refuses. A rule that passed against
//    the records before the deletion therefore passes at every later step,
//    and the records the cascades delete are a part of the reach. Set
//    default links its records to the default's key, which may be one the
//    same deletion deletes: it is judged against the deletion's end
//    (SetsDefault), so that neither the order of the records nor that of
//    the rules decides the answer. Where a change-log scope can take the
//    deletion back, it is judged once the deletion is done (DefaultsToJudge),
//    so that what the triggers the deletion fires add or delete meanwhile
//    counts, as SQL's immediate foreign keys count it; else once the reach
//    is closed, against what the reach deletes. Writing a default deletes
//    nothing, so it leaves the reach as it is.
// 4. So RESTRICT counts every record linked before the deletion, also one
//    that the same deletion deletes through another rule (a restricting rule
//    is checked before any referential action, not at the end): the answer
//    does not depend on the order the cascades take. Under a statement that
//    judges NO ACTION where it ends (a plain UPDATE or DELETE, an upsert,
//    StStatementKeysWait; a MERGE, StStatementRowsWait) RESTRICT (NO
//    ACTION, one rule) refuses nothing in the plan, for one record as for
//    a table emptied at once: the records it names are kept for that
//    statement's end (StatementPointers), where each still there must name
//    a key, as SQL judges NO ACTION (under an UPDATE or DELETE by a pointer
//    written since, or none); a cascade of the same deletion may
//    take them, a trigger point them elsewhere, the MERGE's insert add the
//    key again. The plan then reaches and checks the rest as above, and a
//    refusal at the end is undone by the statement's change scope. The
//    answer still does not depend on the order the cascades take: the end
//    sees them all. A deletion outside a statement (the host's own), or
//    one a trigger's body runs, refuses at the plan as before.
// 5. The deletions a cascade runs, nested in a checked one on the same
//    thread (StDeletion), are not checked again as a whole; each still makes
//    its own record's checks.
// Triggers are no rules: a trigger that fails inside a cascade stops it
// where it stands.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "tables/changes/cascaded_statement_triggers.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/containers/set.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/types.h"

namespace orx {

class I_TableEx;
class DeletionPlan;

// The set defaults of a deletion judged once it is done (DeletionPlan::Check
// hands them over; empty where they were judged before the first change),
// and what its rules leave for that end while it runs (LeaveForEnd).
class DefaultsToJudge {
public:
    DefaultsToJudge() = default;
    DefaultsToJudge(DefaultsToJudge&& other) noexcept;
    DefaultsToJudge& operator=(DefaultsToJudge&& other) noexcept;
    ~DefaultsToJudge();
    DefaultsToJudge(DefaultsToJudge const&) = delete;
    DefaultsToJudge& operator=(DefaultsToJudge const&) = delete;

    // Throws where a default written into a record that is still there
    // names no record now (the rule's refusal, 0x81521), and the first
    // refusal of what was left for the end.
    void Judge() const;

    // Whether a deletion running on this thread waits for its end to judge
    // (one a change-log scope can take back, whose set defaults wait too).
    static bool get_TakesLeft();
    // Leaves `judge`, which throws its refusal, for the end of the
    // innermost such deletion.
    static void LeaveForEnd(std::function<void()> judge);

private:
    friend class DeletionPlan;
    using Left = std::vector<std::function<void()>>;
    // The deletion's end takes what its rules leave from now on.
    void Open_();
    // It takes no more.
    void Close_() const;
    struct Defaulted {
        void const* rule;
        I_TableEx* table;
        smart_ptr<ArraySet> records;
        // Given the plan: a key it deletes does not stay; given none (the
        // deletion done), a key that is there stays.
        std::function<void(DeletionPlan const*)> judge;
    };
    std::vector<Defaulted> mList;
    // Named by the thread's list of open ends until the judgement or the
    // deletion's failure.
    std::unique_ptr<Left> mLeft;
};

class DeletionPlan {
public:
    // Checks the deletion of the records of the table and of every record
    // it reaches; throws the first refusal. With `whole` the records are all
    // of the table's, deleted at once, and its links apply the rules for a
    // whole table (the others reached are deleted one by one). The set
    // defaults left to the deletion's end come back, to be judged then.
    [[nodiscard]] static DefaultsToJudge Check(I_TableEx& table, BitSet const& records, bool whole);
    [[nodiscard]] static DefaultsToJudge Check(I_TableEx& table, RecID id);

    // A rule would delete these records of the table (ids that name no
    // record are passed over).
    void Reach(I_TableEx* table, Set const& records);
    void Reach(I_TableEx* table, RecID id);
    // A rule would write its default into these records of the table.
    // Should the deletion leave any of them, `judge` (one for each rule,
    // `rule` its identity) is asked at the deletion's end, and throws where
    // the default would name no record that stays.
    void SetsDefault(void const* rule, I_TableEx* table, Set const& records,
                     std::function<void(DeletionPlan const*)> judge);
    // True when the deletion leaves one of these records of the table:
    // with its plan, one the plan does not delete; with none (the deletion
    // done), one that is there.
    static bool LeavesAnyOf(DeletionPlan const* plan, I_TableEx const& table, Set const& records);

private:
    // What is known of one table's records: whether all of them were
    // checked (an emptied table), and those whose rules were asked (each
    // checked first).
    // The records of one table already visited: a short list searched in
    // place while they are few (a plan mostly is), a hash set beyond.
    class Marks {
    public:
        // False when the record was marked already.
        bool Insert(RecID id);
        bool Contains(RecID id) const;

    private:
        static constexpr std::size_t kListed = 16;
        std::array<RecID, kListed> mList{};
        std::size_t mListed = 0;
        std::unordered_set<RecID> mMany;
    };
    struct Visit {
        I_TableEx* table;
        bool allChecked = false;
        Marks ruled;
    };
    struct Pending {
        I_TableEx* table;
        std::vector<RecID> records;
    };

    Visit& VisitOf(I_TableEx* table);
    // The table's visit; null when the deletion reaches none of its records.
    Visit const* VisitFound_(I_TableEx const& table) const;
    // Checks the record and asks its links' rules, once.
    void Visit_(Visit& visit, RecID id);
    void PlanRules(Visit& visit, RecID id);
    void Drain();
    // Asks the rules that write defaults once the reach is closed, or hands
    // them over for the end where a change-log scope of the table is open.
    DefaultsToJudge JudgeDefaults(I_TableEx const& table);

    // Few tables take part: a list is searched faster than a map. A
    // reference to an entry lives until the next VisitOf.
    std::vector<Visit> mVisits;
    std::vector<Pending> mPending;
    std::size_t mNext = 0;
    std::vector<DefaultsToJudge::Defaulted> mDefaulted;
};

// Marks the deletion running on this thread. The outermost one checks its
// reach (DeletionPlan::Check); those nested in it are its cascades.
class StDeletion {
public:
    StDeletion();
    ~StDeletion();
    StDeletion(StDeletion const&) = delete;
    StDeletion& operator=(StDeletion const&) = delete;

    bool get_IsOutermost() const { return mOutermost; }

private:
    bool mOutermost;
};

// A trigger's body runs statements of their own: a deletion there, while a
// deletion that fired it runs, is no cascade of it and checks its own reach
// (the outer plan never saw what the body deletes), its cascades firing
// statement triggers for it alone.
class StDeletionsApart {
public:
    StDeletionsApart();
    ~StDeletionsApart();
    StDeletionsApart(StDeletionsApart const&) = delete;
    StDeletionsApart& operator=(StDeletionsApart const&) = delete;

private:
    unsigned mDepth;
    StCascadesApart mCascades;
};

}  // namespace orx
