// Node_JoinSpec: how one table of a FROM clause is joined to the tables
// before it, as written (the join type and ON condition, ON link name,
// USING columns or NATURAL) and, once prepared, as the step the join
// builder runs: the two table positions (join column indexes in the
// environment's table list), the link that pairs their records, the way a
// link of a table with itself is followed, and the conditions that narrow
// each side before the step or filter the rows after the join.
//
// Joins here always run over a link: a link of the schema (named with ON
// name, found between the two tables when nothing is written, or the
// ObjectPtr field or link on values an equality of its two fields names),
// or a temporary link on values made for the statement from the equalities
// of two fields of the two tables. The rest of an ON condition is placed
// where the standard's meaning of ON is kept:
//
// - a part on the joined (right) table narrows it before the step; when
//   that table is preserved (RIGHT, FULL) its records the part took out
//   come back without partner;
// - a part on the left table of the first step narrows it the same way
//   (it comes back when preserved: LEFT, FULL);
// - in an INNER step, any other part (reading both sides, or earlier
//   tables) filters the join's rows, or, where a later RIGHT or FULL step
//   could bring rows without partner back through it, the step's own rows;
// - in an outer step, any other part judges the pairs the step makes: a
//   pair it does not keep goes, and a record of a preserved side left with
//   no pair comes back without partner (the step's condition).
//
// Where the ON has no such equality but a COALESCE of fields of earlier
// tables equal to a field of the joined one (the column a full join shares,
// joined again USING or NATURAL), the step links from the first of those
// tables whose record the row has with a key, each over a link of its own.
// A join whose ON has no equality of the two sides is a cross join whose
// pairs the condition judges. A condition reading a table joined later is
// refused (xZSQL_Semantic 0x55000).
#pragma once

#include "sql/query/earlier_tables.h"
#include "sql/query/shared_readings.h"
#include <cstdint>
#include <memory>
#include <vector>

#include "expressions/i_enode.h"
#include "links/i_link.h"
#include "planner/joins/join_description.h"
#include "sql/query/node_table_ref.h"
#include "zshared/strings/string.h"

namespace orx {
class ENode_Field;
class ENode_Pred;
class I_Collator;
class I_FieldEx;
}

namespace orx::zsql {

class SqlEnvironment;

using Conditions = std::vector<smart_ptr<I_ENode>>;

class Node_JoinSpec : public Node_TableRef {
public:
    enum EForm : std::uint8_t {
        kNothingWritten = 0,  // the link between the two tables
        kOnCondition = 1,
        kOnLink = 2,
        kUsing = 3,
        kNatural = 4,
        kDerived = 5,  // made from WHERE equalities of a FROM list
    };

    Node_JoinSpec(EJoinType type, EForm form);
    Node_JoinSpec(Node_JoinSpec const& other);
    ~Node_JoinSpec() override;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;

    void put_Condition(smart_ptr<I_ENode> condition) { mCondition = std::move(condition); }
    // direction: 1 "ParentDirection", -1 "ChildDirection", 0 neither.
    void put_Link(String name, std::int32_t direction) {
        mLinkName = std::move(name);
        mDirection = direction;
    }
    void put_Columns(std::vector<String> columns) { mColumns = std::move(columns); }
    void put_Type(EJoinType type) { mType = mWrittenType = type; }
    // A LEFT step whose rows without partner a later step turns away all
    // runs as an inner one (TablesNeedingARecord); each preparation starts
    // again from the type as written.
    void JoinAsInner() { mType = kJoin_Inner; }
    void RestoreWrittenType() { mType = mWrittenType; }
    // An inner step (by ON, or a CROSS JOIN with nothing written) joins by
    // the condition too, beside its own ON: a CROSS JOIN becomes INNER JOIN
    // ON it, the same rows.
    void JoinAlsoBy(smart_ptr<I_ENode> condition);

    EJoinType get_Type() const { return mType; }
    EForm get_Form() const { return mForm; }
    std::vector<String> const& get_Columns() const { return mColumns; }
    smart_ptr<I_ENode> const& get_Condition() const { return mCondition; }
    bool get_IsOuter() const { return IsOuterJoin(mType); }

    // Prepares the step of a written join: the table at position right is
    // joined to those at earlier (the positions of the operands before it,
    // in FROM order). first: it is the join's first step. readings: the
    // walks of shared names the join's steps carry on (none: walked anew).
    void Resolve(SqlEnvironment& env, std::uint32_t right, EarlierTables const& earlier, bool first,
                 SharedReadings* readings = nullptr);
    // Prepares a step between two tables of a FROM list from the equalities
    // of their fields (each a = b, a of the table at left); none: over the
    // one link of the schema between them. Answers the equalities the step
    // does not decide alone, which the caller judges over its pairs.
    Conditions ResolveDerived(SqlEnvironment& env, std::uint32_t left, std::uint32_t right,
                              Conditions const& equalities);

    // ---- the prepared step
    std::uint32_t get_Left() const { return mLeft; }
    std::uint32_t get_Right() const { return mRight; }
    I_Link* get_Link() const { return mStepLink.get(); }
    // A step whose key is the value of the first of several earlier tables
    // with a key (a COALESCE over their fields, as the name a full join
    // shares reads it): the left table's key field, and each further table
    // (its position) with its own link to the right one and its key field.
    struct Alternate {
        std::uint32_t position;
        smart_ptr<I_Link> link;
        ERecursionDirection recursion;
        I_FieldEx* key;
    };
    I_FieldEx* get_LeftKey() const { return mLeftKey; }
    std::vector<Alternate> const& get_Alternates() const { return mAlternates; }
    // The head of a group built on its own whose key is the value of the
    // first of several of the group's tables with a key (the name a full
    // join inside shares): the right table's key field, and each further
    // table with its links from the left table and from each alternate's.
    struct RightSide {
        std::uint32_t position;
        I_FieldEx* key;
        smart_ptr<I_Link> link;
        ERecursionDirection recursion;
        std::vector<Alternate> alternates;
    };
    I_FieldEx* get_RightKey() const { return mRightKey; }
    std::vector<RightSide> const& get_RightSides() const { return mRightSides; }
    // A step with no link keyed by an equality of a value over one earlier
    // table (at get_KeyPositions()[0]) and one over the joined table: the
    // two values, copies bound to the tables' fields. Null: none.
    smart_ptr<I_ENode> const* get_KeyValues() const { return mKeyValues; }
    std::uint32_t const* get_KeyPositions() const { return mKeyPositions; }
    // Where the group's key value reads several of its tables: their
    // positions (the value is computed once a row of the group). Empty: it
    // reads the table at get_KeyPositions()[1] alone.
    std::vector<std::uint32_t> const& get_KeyRowPositions() const { return mKeyRowPositions; }
    // Where the earlier key value reads several tables of the rows so far
    // (COALESCE(c.k, b.id) after b LEFT JOIN c): their positions (the value
    // is computed once a row so far). Empty: it reads the table at
    // get_KeyPositions()[0] alone.
    std::vector<std::uint32_t> const& get_KeyEarlierPositions() const { return mKeyEarlierPositions; }
    // A key of values (as above): the two copies, their positions (the
    // joined side's first, all of them in rowPositions where it reads
    // several), how the equality reads them, its collator, the run values.
    struct ValueKey {
        smart_ptr<I_ENode> values[2];
        std::uint32_t positions[2] = {0, 0};
        std::vector<std::uint32_t> rowPositions;
        std::vector<std::uint32_t> earlierPositions;
        std::uint32_t reading = 0;
        I_Collator* collator = nullptr;
        std::vector<smart_ptr<I_ENode>> runValues;
    };
    // A group met by a disjunction of such equalities: the keys of the
    // terms after the first (whose key is the one above); a row so far
    // meets the rows any of them pairs it with.
    std::vector<ValueKey> const& get_KeyAlternatives() const { return mKeyAlternatives; }
    // How the equality reads the two values, and the collator of its texts.
    std::uint32_t get_KeyReading() const { return mKeyReading; }
    // Whether a key value also reads a value one run of the join holds
    // still (a bound parameter, a variable, an outer query's column): the
    // copies share those nodes with the statement, and each run reads them
    // as they then are. KeyReadingOfThisRun: the reading, or 0 where the
    // values read as another kind than when planned (a parameter bound to
    // a value of another type): the step then judges every pair.
    bool get_KeyReadsRunValues() const { return !mKeyRunValues.empty(); }
    std::uint32_t KeyReadingOfThisRun() const;
    // The same of a key of the alternatives (each term's own run values).
    static std::uint32_t ReadingOfThisRun(ValueKey const& key);
    I_Collator* get_KeyCollator() const { return mKeyCollator; }
    EJoinType get_StepType() const { return mStepType; }
    ERecursionDirection get_Recursion() const { return mRecursion; }
    // Conditions on one side's table, applied to its records before the join.
    I_ENode* get_LeftFilter() const { return mLeftFilter.get(); }
    I_ENode* get_RightFilter() const { return mRightFilter.get(); }
    // Whether the records a side's filter took out come back without partner.
    bool get_RestoresLeft() const { return mRestoreLeft; }
    bool get_RestoresRight() const { return mRestoreRight; }
    // Conditions over the join's rows (inner steps only).
    Conditions const& get_AfterJoin() const { return mAfterJoin; }
    // The equality among them that keys the step by values that are their
    // keys themselves (integers, date-times), and where the build of the
    // step notes that it made every pair by that key (JoinPair's
    // mMetByExactKeys): the part then holds for each row the step made,
    // and needs no judging over the join's rows. Null: none met so.
    I_ENode* get_PartMetByKeys() const { return mMetByKeys ? mKeyedPart.get() : nullptr; }
    bool* MetByKeysFlag() const {
        mMetByKeys = false;
        return mKeyedPart ? &mMetByKeys : nullptr;
    }
    // Where the step's keys of its joined records by values are kept from
    // one run of the statement to the next (JoinKeysKept).
    JoinKeysKept* KeptKeys() const;
    // Conditions over the rows the step itself makes, the rows an outer
    // step preserves kept: the rest of an outer ON, or an inner step's rest
    // where a later step preserves its right side.
    Conditions const& get_StepCondition() const { return mStepCondition; }
    // Whether the step condition is an inner step's rest that could as
    // well filter the join's rows (no later step keeps rows it turns away):
    // judged there where the step comes before a table it reads.
    bool get_StepConditionMayWait() const { return mStepConditionMayWait; }
    void MoveAfterJoinIntoStep();

    // The head of a group: the step of the first table of a join in
    // parentheses, joined by this ON (type INNER or LEFT) to the tables
    // before it; the size is the nested join's number of tables. Before
    // Resolve, the positions of the group's tables; after it, the group's
    // condition (the parts the link does not take, but one on the first
    // table alone), which the group's last step judges.
    // apart: the group is built on its own, then joined whole (any type,
    // USING, NATURAL or no condition): a RIGHT or FULL step inside it or a
    // group kept by RIGHT or FULL. A group whose ON's equalities meet no
    // table but a later one of it is built so too.
    void put_Group(EJoinType type, std::uint32_t size, bool apart = false) {
        mGroupType = type;
        mGroupSize = size;
        mGroupApart = apart;
    }
    bool get_GroupApart() const { return mGroupApart; }
    // Prepared: the group is built on its own; its tables' positions (the
    // first, then the rest, in FROM order).
    bool get_BuiltApart() const { return mBuiltApart; }
    std::vector<std::uint32_t> get_GroupPositions() const;
    // The positions of the group's tables in the order the statement wrote
    // them: USING and NATURAL take a column from the first that has it.
    void put_GroupWrittenOrder(std::vector<std::uint32_t> positions) { mGroupWritten = std::move(positions); }
    // The step joins a table the statement wrote before the earlier ones,
    // a join in parentheses it was written beside (its kind mirrored).
    void put_JoinsFromTheOtherSide(bool value) { mJoinsFromTheOtherSide = value; }
    // A CROSS step whose rows a later step's ON judges whole (the first
    // table of a join in parentheses, all of whose steps are inner, joined
    // by that ON): the ON, whose equalities of this table with an earlier
    // one (of columns, or of values computed on either side) then pair the
    // rows by their key, where every pair of rows was made.
    void put_LaterOn(smart_ptr<I_ENode> on) { mLaterOn = std::move(on); }
    // Prepared: the ON met only a later table of the nested join, which the
    // step joins in place of the first (the first's position); 0 else.
    // stay: resolve the step as written, its first table by CROSS JOIN.
    std::uint32_t get_TurnedFrom() const { return mTurnedFrom; }
    void put_StayOnFirst(bool stay) { mStayOnFirst = stay; }
    // The position of the first table of the join the step stands in (a
    // join in parentheses, or the whole one): the names it shares are so
    // marked.
    void put_Scope(std::uint32_t position) { mScope = position; }
    EJoinType get_GroupType() const { return mGroupType; }
    std::uint32_t get_GroupSize() const { return mGroupSize; }
    void put_GroupTables(std::vector<std::uint32_t> positions) { mGroupTables = std::move(positions); }
    Conditions const& get_GroupCondition() const { return mGroupCondition; }
    // Whether an equality of a (over the table at aTable alone) and b (over
    // bTable's) keys a step that joins one of the tables to the other: the
    // values are of a kind the keys read, and read nothing but their
    // table's fields and constants (and, with runValues, values one run of
    // the join holds still).
    static bool ValuesKeyAStep(I_ENode* a, std::uint32_t aTable, I_ENode* b, std::uint32_t bTable,
                               bool runValues = false);
    // The part as an equality whose two values may key a step (no
    // subquery in it); null for any other part.
    static ENode_Pred* KeyableEquality(I_ENode* part);
    // The same where b reads the tables at bTables (those of one group).
    static bool ValuesKeyAStep(I_ENode* a, std::uint32_t aTable, I_ENode* b, std::vector<std::uint32_t> const& bTables,
                               bool runValues);
    // The same where a reads the tables at aTables (earlier tables of the
    // rows so far).
    static bool ValuesKeyAStep(I_ENode* a, std::vector<std::uint32_t> const& aTables, I_ENode* b,
                               std::vector<std::uint32_t> const& bTables, bool runValues);

private:
    void Reset();
    void ResolveOnCondition(SqlEnvironment& env, EarlierTables const& earlier, bool first,
                            smart_ptr<I_ENode> written);
    void ResolveColumns(SqlEnvironment& env, EarlierTables const& earlier, std::vector<String> columns,
                        bool first);
    void ResolveLinkName(SqlEnvironment& env, EarlierTables const& earlier);
    // A CROSS step with a later ON: linked or keyed by its equalities.
    void KeyByLaterOn(SqlEnvironment& env, EarlierTables const& earlier);
    // The head of a group built on its own: the link over the equalities of
    // the first pair of an earlier table and a group table the ON (USING,
    // NATURAL) holds, the rest the group's condition over the pairs of rows.
    void ResolveApart(SqlEnvironment& env, EarlierTables const& earlier);
    // Whether a table before the step has a stored column of the name.
    bool HasEarlier(SqlEnvironment& env, EarlierTables const& earlier, String const& name) const;
    // The parts of an ON condition as prepared.
    Conditions PreparedParts(SqlEnvironment& env, smart_ptr<I_ENode> const& written);
    void ResolveSchemaLink(SqlEnvironment& env, EarlierTables const& earlier);
    // Among the parts over both sides, the first equality of a value over
    // one earlier table with one over the joined table keys the step.
    void KeyByValues(Conditions const& parts, EarlierTables const& earlier);
    // The same, the value's table one of `joined` (a group's tables).
    void KeyByValues(Conditions const& parts, EarlierTables const& earlier, std::vector<std::uint32_t> const& joined);
    // The link over the equalities (each a field of the table at mLeft and
    // one of the table at mRight, in that order).
    void LinkFromFields(SqlEnvironment& env, std::vector<std::pair<ENode_Field*, ENode_Field*>> const& pairs);
    // The link from the first side's field to the key, each further side
    // an alternate over a link of its own.
    void LinkFromCoalesce(SqlEnvironment& env, std::vector<ENode_Field*> const& sides, ENode_Field* key);
    // The same to the first of the keys, each further key a right side
    // with links of its own from every side.
    void LinkFromCoalescedKeys(SqlEnvironment& env, std::vector<ENode_Field*> const& sides,
                               std::vector<ENode_Field*> const& keys);

    // As written (mType as this preparation runs it).
    EJoinType mType;
    EJoinType mWrittenType;
    EForm mForm;
    smart_ptr<I_ENode> mCondition;
    String mLinkName;
    std::int32_t mDirection = 0;
    std::vector<String> mColumns;

    // Prepared.
    std::uint32_t mLeft = 0;
    std::uint32_t mRight = 0;
    smart_ptr<I_Link> mStepLink;
    I_FieldEx* mLeftKey = nullptr;
    std::vector<Alternate> mAlternates;
    I_FieldEx* mRightKey = nullptr;
    std::vector<RightSide> mRightSides;
    smart_ptr<I_ENode> mKeyValues[2];
    std::uint32_t mKeyPositions[2] = {0, 0};
    std::vector<std::uint32_t> mKeyRowPositions;
    std::vector<std::uint32_t> mKeyEarlierPositions;
    std::vector<ValueKey> mKeyAlternatives;
    std::uint32_t mKeyReading = 0;
    I_Collator* mKeyCollator = nullptr;
    std::vector<smart_ptr<I_ENode>> mKeyRunValues;
    smart_ptr<I_ENode> mKeyedPart;
    mutable bool mMetByKeys = false;
    mutable std::unique_ptr<JoinKeysKept> mKeptKeys;
    EJoinType mStepType = kJoin_Inner;
    ERecursionDirection mRecursion = kFromParentToChild;
    smart_ptr<I_ENode> mLeftFilter;
    smart_ptr<I_ENode> mRightFilter;
    bool mRestoreLeft = false;
    bool mRestoreRight = false;
    Conditions mAfterJoin;
    Conditions mStepCondition;
    bool mStepConditionMayWait = false;
    EJoinType mGroupType = kJoin_Inner;
    std::uint32_t mGroupSize = 0;
    std::vector<std::uint32_t> mGroupTables;
    Conditions mGroupCondition;
    bool mGroupApart = false;
    bool mBuiltApart = false;
    std::uint32_t mGroupFirst = 0;
    std::vector<std::uint32_t> mGroupWritten;
    bool mJoinsFromTheOtherSide = false;
    smart_ptr<I_ENode> mLaterOn;
    std::uint32_t mTurnedFrom = 0;
    bool mStayOnFirst = false;
    std::uint32_t mScope = 0;
    SharedReadings* mReadings = nullptr;  // while Resolve runs
};

using JoinSpecList = std::vector<smart_ptr<Node_JoinSpec>>;

// ---- condition helpers the joined FROM shares

// The column of that name of the tables at the two positions, equal
// (left.column = right.column, unprepared).
smart_ptr<I_ENode> ColumnEquality(SqlEnvironment& env, std::uint32_t left, std::uint32_t right, String const& column);
// The conjuncts of a condition (the operands of a top-level AND, flattened).
void SplitConjuncts(smart_ptr<I_ENode> const& condition, Conditions& out);
// The AND of the conditions: null for none, the one for one.
smart_ptr<I_ENode> AndOf(Conditions const& conditions);
// a AND b, either may be null.
smart_ptr<I_ENode> MergeConditions(smart_ptr<I_ENode> a, smart_ptr<I_ENode> b);
// The positions of the tables whose fields the condition reads, ascending.
std::vector<std::uint32_t> TablesRead(I_ENode* condition);
// The node as a field a join can key on: a plain field that is no BLOB (a
// BLOB's value is its chain's number: BLOBs join by their bytes); null
// otherwise.
ENode_Field* AsKeyField(I_ENode* node);
// An equality of two plain fields of two different tables: the fields.
bool IsEqualityOfFields(I_ENode* condition, ENode_Field** a, ENode_Field** b);
// Whether a link on values over the two fields meets the records their
// equality takes as equal. The link searches one field's value turned into
// the other's type, where the equality may read both as a third kind: a
// text beside a number is read as a number (5 = '05' holds, and a text that
// is no number reads 0), money beside a number as a real, a text beside a
// date or time as one. An enumeration is read as its number, which the link
// meets only beside an enumeration of the same type; a variant, and an
// array beside a value of another kind, compare equal to nothing.
bool LinkMeetsTheEqualPairs(ENode_Field const& a, ENode_Field const& b);
// An equality of two plain fields of two different tables that a link on
// values over them answers: the fields.
bool IsFieldEquality(I_ENode* condition, ENode_Field** a, ENode_Field** b);

}  // namespace orx::zsql
