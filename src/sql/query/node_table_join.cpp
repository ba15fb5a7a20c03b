#include "sql/query/node_table_join.h"

#include <algorithm>
#include <numeric>

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "expressions/field_nodes/enode_field.h"
#include "kernel/errors/exceptions.h"
#include "planner/joins/join.h"
#include "sql/query/copy_node.h"
#include "sql/query/records_needed.h"
#include "sql/query/subquery.h"
#include "sql/sql_environment.h"
#include "storage/tables/table_or_alias.h"
#include "tables/derived/scan_query.h"
#include "zshared/containers/bit_set.h"

namespace orx::zsql {

namespace {

// The positions of a FROM list split into the groups its steps connect.
class Groups {
public:
    explicit Groups(std::size_t n) : mParent(n) { std::iota(mParent.begin(), mParent.end(), std::size_t{0}); }
    std::size_t Find(std::size_t i) {
        while (mParent[i] != i) i = mParent[i] = mParent[mParent[i]];
        return i;
    }
    // False when the two were connected already.
    bool Connect(std::size_t a, std::size_t b) {
        a = Find(a);
        b = Find(b);
        if (a == b) return false;
        mParent[b] = a;
        return true;
    }

private:
    std::vector<std::size_t> mParent;
};

smart_ptr<Set> AsSet(smart_ptr<BitSet> bits, I_TableEx& table) {
    // No record found is an empty set, never "all".
    if (!bits) bits = table.SelectNoneRecords();
    if (!bits) bits = smart_ptr<BitSet>(new BitSet(0));
    return smart_ptr<Set>(bits.get());
}

}  // namespace

Node_Table_Join::Node_Table_Join(Node_Table_Join const& other)
    : Node_TableRef(other), mImplicit(other.mImplicit), mWrittenOrder(other.mWrittenOrder) {
    for (auto const& operand : other.mOperands) mOperands.push_back(CopyNode(operand.get()));
    // A list's steps are found again by the copy's preparation.
    if (!other.mImplicit)
        for (auto const& spec : other.mSpecs) mSpecs.push_back(CopyNode(spec.get()));
}

Node_Table_Join::~Node_Table_Join() = default;

smart_ptr<I_Node> Node_Table_Join::Clone() { return smart_ptr<I_Node>(new Node_Table_Join(*this)); }

void Node_Table_Join::Dump(I_OStream& stream) {
    print(stream, "Table_Join");
    stream.IndentRight();
    for (std::size_t i = 0; i < mOperands.size(); ++i) {
        if (i > 0 && i - 1 < mSpecs.size() && !mImplicit) print(stream, smart_ptr<I_Node>(mSpecs[i - 1].get()));
        print(stream, smart_ptr<I_Node>(mOperands[i].get()));
    }
    stream.IndentLeft();
}

void Node_Table_Join::Append(smart_ptr<Node_Table_NonJoin> operand, smart_ptr<Node_JoinSpec> spec) {
    if (!mOperands.empty()) mSpecs.push_back(std::move(spec));
    // A later step comes last in the written order as well.
    if (!mWrittenOrder.empty()) mWrittenOrder.push_back(static_cast<std::uint32_t>(mOperands.size()));
    mOperands.push_back(std::move(operand));
}

Node_Table_NonJoin* Node_Table_Join::OperandAt(std::uint32_t position) const {
    for (std::size_t i = 0; i < mPositions.size(); ++i)
        if (mPositions[i] == position) return mOperands[i].get();
    return nullptr;
}

void Node_Table_Join::PreprocessOperands(SqlEnvironment& env) {
    mPositions.clear();
    for (auto const& operand : mOperands) {
        operand->PreprocessSql(env);
        auto const& tables = env.get_Tables();
        std::uint32_t const position = tables ? tables->get_Count() : 0;
        if (position != mPositions.size() + 1) throw xFeatureError(0xA000, "Join with subquery or mixed join-conditions");
        mPositions.push_back(position);
    }
}

void Node_Table_Join::PreprocessSql(SqlEnvironment& env) {
    if (mSpecs.size() + 1 < mOperands.size()) throw xCardinalitySQLError(0x21504);
    if (mSpecs.size() + 1 > mOperands.size()) throw xZSQL_Semantic(0x55000);
    RestoreWrittenTypes();
    PreprocessOperands(env);
    env.mStarOrder.clear();
    for (std::uint32_t i : mWrittenOrder)
        if (i < mPositions.size()) env.mStarOrder.push_back(mPositions[i]);
    // A step inside a group joins its table to the group's tables alone:
    // the nested join's ON, USING or NATURAL sees none of the others.
    std::vector<std::size_t> from(mSpecs.size(), 0);
    for (std::size_t h = 0; h < mSpecs.size(); ++h)
        if (mSpecs[h])
            for (std::size_t k = h + 1; k < h + mSpecs[h]->get_GroupSize() && k < mSpecs.size(); ++k) from[k] = h + 1;
    // A group built on its own and joined by USING or NATURAL reads a name
    // as its own steps share it (a RIGHT or FULL step inside makes it read
    // another of its tables): its steps are resolved before its head.
    // So is a group with a USING or NATURAL step inside: its ON may read
    // the name that step shares, unqualified.
    auto sharesByColumns = [&](std::size_t k) {
        Node_JoinSpec::EForm const form = mSpecs[k]->get_Form();
        return form == Node_JoinSpec::kUsing || form == Node_JoinSpec::kNatural;
    };
    auto stepsFirst = [&](std::size_t h) {
        std::size_t const size = mSpecs[h]->get_GroupSize();
        if (size == 0) return false;
        if (mSpecs[h]->get_GroupApart() && sharesByColumns(h)) return true;
        for (std::size_t k = h + 1; k < h + size && k < mSpecs.size(); ++k)
            if (sharesByColumns(k)) return true;
        return false;
    };
    for (auto const& spec : mSpecs)
        if (!spec) throw xZSQL_Semantic(0x55000);
    JoinInnerWhereLaterStepsNeedTheRecord(env, from);
    // Each operand's place in the written order (its size: none), found
    // once, where each step's search through both cost the square of them.
    std::vector<std::ptrdiff_t> writtenRank(mPositions.size(), static_cast<std::ptrdiff_t>(mWrittenOrder.size()));
    for (std::size_t w = mWrittenOrder.size(); w > 0; --w)
        if (mWrittenOrder[w - 1] < writtenRank.size()) writtenRank[mWrittenOrder[w - 1]] = static_cast<std::ptrdiff_t>(w - 1);
    std::vector<std::size_t> slotOf;
    for (std::size_t i = mPositions.size(); i > 0; --i) {
        if (mPositions[i - 1] >= slotOf.size()) slotOf.resize(mPositions[i - 1] + 1, mPositions.size());
        slotOf[mPositions[i - 1]] = i - 1;
    }
    // The steps' earlier tables in the written order, where that order
    // differs from the FROM list's: those of the steps from[k] to k, kept
    // from the step before, which had one table fewer.
    std::vector<std::uint32_t> sorted;
    std::size_t sortedFrom = 0, sortedUpTo = 0;
    bool sortedKept = false;
    // The walks of the names USING and NATURAL share, carried from step
    // to step.
    SharedReadings readings(env.get_Database() && env.get_Database()->get_IdentsCaseSensitive());
    auto resolve = [&](std::size_t k) {
        // The operands' positions follow one another from 1 (see
        // PreprocessOperands): the earlier tables are those from from[k] to
        // k, read in place.
        std::span<std::uint32_t const> order(mPositions.data() + from[k], k + 1 - from[k]);
        // USING and NATURAL take a column from the first table written that
        // has it: a nested join joined from the other side comes first here.
        Node_JoinSpec::EForm const form = mSpecs[k]->get_Form();
        auto rank = [&](std::uint32_t position) {
            if (position < slotOf.size() && slotOf[position] < mPositions.size()) return writtenRank[slotOf[position]];
            return static_cast<std::ptrdiff_t>(mWrittenOrder.size());
        };
        auto byRank = [&](std::uint32_t x, std::uint32_t y) { return rank(x) < rank(y); };
        bool const byColumns = form == Node_JoinSpec::kUsing || form == Node_JoinSpec::kNatural;
        if (!mWrittenOrder.empty() && byColumns) {
            if (sortedKept && sortedFrom == from[k] && sortedUpTo < k) {
                // Each table more goes after those of its rank or less, as
                // a stable sort puts it.
                for (std::size_t i = sortedUpTo + 1; i <= k; ++i)
                    sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), mPositions[i], byRank), mPositions[i]);
            } else {
                sorted.assign(order.begin(), order.end());
                std::stable_sort(sorted.begin(), sorted.end(), byRank);
            }
            sortedKept = true;
            sortedFrom = from[k];
            sortedUpTo = k;
            order = sorted;
        }
        EarlierTables const earlier(order, mPositions[from[k]], mPositions[k], order.data() == mPositions.data() + from[k]);
        if (std::uint32_t const size = mSpecs[k]->get_GroupSize()) {
            if (size < 2 || k + size > mSpecs.size()) throw xZSQL_Semantic(0x55000);
            mSpecs[k]->put_GroupTables(std::vector<std::uint32_t>(
                mPositions.begin() + static_cast<std::ptrdiff_t>(k + 2),
                mPositions.begin() + static_cast<std::ptrdiff_t>(k + 1 + size)));
            std::vector<std::uint32_t> written(mPositions.begin() + static_cast<std::ptrdiff_t>(k + 1),
                                               mPositions.begin() + static_cast<std::ptrdiff_t>(k + 1 + size));
            if (!mWrittenOrder.empty() && byColumns) std::stable_sort(written.begin(), written.end(), byRank);
            mSpecs[k]->put_GroupWrittenOrder(std::move(written));
        }
        // A group built on its own starts as a join of its own.
        bool const first =
            k == 0 || (from[k] == k && (mSpecs[k - 1]->get_BuiltApart() || mSpecs[k - 1]->get_GroupApart()));
        // A table written before the earlier ones: a join in parentheses
        // after it came first, the step's kind mirrored.
        std::ptrdiff_t const rankOfRight = rank(mPositions[k + 1]);
        mSpecs[k]->put_JoinsFromTheOtherSide(
            byColumns && !mWrittenOrder.empty() && mSpecs[k]->get_GroupSize() == 0 &&
            std::all_of(earlier.begin(), earlier.end(), [&](std::uint32_t p) { return rank(p) > rankOfRight; }));
        mSpecs[k]->put_Scope(mPositions[from[k]]);
        mSpecs[k]->Resolve(env, mPositions[k + 1], earlier, first, &readings);
    };
    // The specs from `begin` up to `end`, each group so ordered within.
    auto resolveRange = [&](auto& self, std::size_t begin, std::size_t end) -> void {
        for (std::size_t k = begin; k < end;) {
            if (stepsFirst(k)) {
                std::size_t const last = std::min<std::size_t>(k + mSpecs[k]->get_GroupSize(), mSpecs.size());
                self(self, k + 1, last);
                resolve(k);
                k = last;
            } else {
                resolve(k++);
            }
        }
    };
    resolveRange(resolveRange, 0, mSpecs.size());
    // Inside a group every step judges its own rows: the group keeps the
    // rows before it that lose all of theirs.
    for (std::size_t k = 0; k < mSpecs.size(); ++k)
        for (std::size_t j = k + 1; j < k + mSpecs[k]->get_GroupSize() && j < mSpecs.size(); ++j)
            mSpecs[j]->MoveAfterJoinIntoStep();
    // A row an inner step filters out could come back, without partner,
    // through a later step that keeps the rows of its right table (or of
    // the join in parentheses it heads): the inner step filters its own
    // rows, before that step runs.
    auto keepsRight = [](EJoinType type) { return type == kJoin_RightOuter || type == kJoin_FullOuter; };
    auto keepsItsRight = [&](Node_JoinSpec const& s) {
        return keepsRight(s.get_Type()) || (s.get_GroupSize() != 0 && keepsRight(s.get_GroupType()));
    };
    for (std::size_t k = 0; k < mSpecs.size(); ++k) {
        if (mSpecs[k]->get_AfterJoin().empty() && !mSpecs[k]->get_StepConditionMayWait()) continue;
        for (std::size_t j = k + 1; j < mSpecs.size(); ++j)
            if (keepsItsRight(*mSpecs[j])) {
                mSpecs[k]->MoveAfterJoinIntoStep();
                break;
            }
    }
    // A step turned to a later table of a nested join leaves the first to
    // come by its own step after it: where the steps cannot run so, it is
    // resolved again as written.
    bool turned = false;
    for (auto const& spec : mSpecs) turned = turned || spec->get_TurnedFrom() != 0;
    if (turned && !StepsRunInOrderOfTheirTables(0, mSpecs.size(), mPositions))
        for (std::size_t k = 0; k < mSpecs.size(); ++k) {
            if (!mSpecs[k]->get_TurnedFrom()) continue;
            mSpecs[k]->put_StayOnFirst(true);
            resolve(k);
            mSpecs[k]->put_StayOnFirst(false);
        }
}

void Node_Table_Join::RestoreWrittenTypes() {
    for (auto const& spec : mSpecs)
        if (spec) spec->RestoreWrittenType();
}

void Node_Table_Join::JoinInnerWhereLaterStepsNeedTheRecord(SqlEnvironment& env, std::vector<std::size_t> const& from) {
    if (mImplicit) return;
    std::size_t const n = mSpecs.size();
    std::vector<std::vector<std::uint32_t>> needed(n);
    bool anyLeft = false;
    for (auto const& spec : mSpecs) anyLeft = anyLeft || (spec->get_Type() == kJoin_LeftOuter && spec->get_GroupSize() == 0);
    if (!anyLeft) return;
    for (std::size_t k = 0; k < n; ++k)
        if (mSpecs[k]->get_Form() == Node_JoinSpec::kOnCondition && mSpecs[k]->get_Condition())
            needed[k] = TablesNeedingARecord(env, mSpecs[k]->get_Condition().get());
    // The plain LEFT step that joins the table at a position (n: none).
    // One by USING or NATURAL stays: the names it shares read by its type.
    auto stepOf = [&](std::uint32_t position) {
        for (std::size_t j = 0; j < n; ++j) {
            if (mPositions[j + 1] != position) continue;
            Node_JoinSpec const& step = *mSpecs[j];
            bool const byColumns = step.get_Form() == Node_JoinSpec::kUsing || step.get_Form() == Node_JoinSpec::kNatural;
            return step.get_Type() == kJoin_LeftOuter && step.get_GroupSize() == 0 && !byColumns ? j : n;
        }
        return n;
    };
    // The WHERE turns away every row of the join without such a record,
    // wherever the step that brings the table stands.
    if (mWhere)
        for (std::uint32_t position : TablesNeedingARecord(env, mWhere.get())) {
            std::size_t const j = stepOf(position);
            if (j != n) mSpecs[j]->JoinAsInner();
        }
    // A step made inner needs the records its own ON names: a chain of
    // LEFT steps so turns inner from its end.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t k = 0; k < n; ++k) {
            Node_JoinSpec const& later = *mSpecs[k];
            std::size_t const size = later.get_GroupSize();
            EJoinType const type = size != 0 ? later.get_GroupType() : later.get_Type();
            for (std::uint32_t position : needed[k]) {
                std::size_t const j = stepOf(position);
                if (j == n) continue;
                // Before it, the rows so far that lack the record meet
                // nothing: an inner step drops them, a RIGHT one too.
                bool const before = j >= from[k] && j < k && (type == kJoin_Inner || type == kJoin_RightOuter);
                // Inside the group it heads, the group's rows that lack it
                // meet none of the rows before (the group kept only by
                // INNER or LEFT, never brought back on their own).
                bool const inside = size != 0 && j > k && j < k + size && (type == kJoin_Inner || type == kJoin_LeftOuter);
                if (!before && !inside) continue;
                mSpecs[j]->JoinAsInner();
                changed = true;
            }
        }
    }
}

bool Node_Table_Join::StepsRunInOrderOfTheirTables(std::size_t from, std::size_t to,
                                                   std::vector<std::uint32_t> const& tables) const {
    // As the join's planner takes the steps: the first, then over and over
    // each step not taken with a table among the rows so far. A group built
    // on its own is one step that brings all its tables, its own steps
    // planned apart by the same rule.
    std::vector<std::uint32_t> joined;
    auto has = [&](std::uint32_t p) { return std::find(joined.begin(), joined.end(), p) != joined.end(); };
    auto inJoin = [&](std::uint32_t p) { return std::find(tables.begin(), tables.end(), p) != tables.end(); };
    // The first spec of each step, and the spec after it.
    std::vector<std::pair<std::size_t, std::size_t>> steps;
    for (std::size_t k = from; k < to;) {
        Node_JoinSpec const& s = *mSpecs[k];
        if (!s.get_Alternates().empty() || !s.get_RightSides().empty() || !inJoin(s.get_Left()) ||
            !inJoin(s.get_Right()))
            return false;
        std::size_t next = k + 1;
        if (s.get_GroupSize() != 0) {
            next = k + s.get_GroupSize();
            std::vector<std::uint32_t> const group = s.get_GroupPositions();
            if (!s.get_BuiltApart() || next > to || group.size() != s.get_GroupSize() ||
                !std::all_of(group.begin(), group.end(), inJoin) || !StepsRunInOrderOfTheirTables(k + 1, next, group))
                return false;
        }
        steps.emplace_back(k, next);
        k = next;
    }
    std::vector<bool> taken(steps.size(), false);
    for (std::size_t done = 0; done < steps.size();) {
        bool took = false;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            Node_JoinSpec const& s = *mSpecs[steps[i].first];
            if (taken[i]) continue;
            bool const reached = done == 0 || has(s.get_Left()) || has(s.get_Right());
            bool const apart = s.get_GroupSize() != 0;
            // An outer step waits for every step before it, and the steps
            // after it for it (the planner's rule): it keeps its meaning so.
            if ((IsOuterJoin(s.get_Type()) || IsOuterJoin(s.get_StepType()) ||
                 (apart && IsOuterJoin(s.get_GroupType()))) &&
                (!reached || std::find(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(i), false) !=
                                 taken.begin() + static_cast<std::ptrdiff_t>(i)))
                break;
            if (!reached) continue;
            // A group's step starts from the rows so far.
            if (apart && !has(s.get_Left())) return false;
            for (std::uint32_t p : {s.get_Left(), s.get_Right()})
                if (!has(p)) joined.push_back(p);
            if (apart)
                for (std::uint32_t p : s.get_GroupPositions())
                    if (!has(p)) joined.push_back(p);
            for (auto const* conditions : {&s.get_StepCondition(), &s.get_GroupCondition()})
                for (auto const& part : *conditions)
                    for (std::uint32_t p : TablesRead(part.get()))
                        if (inJoin(p) && !has(p)) return false;
            taken[i] = took = true;
            ++done;
        }
        if (!took) return false;
    }
    return std::all_of(tables.begin(), tables.end(), has);
}

void Node_Table_Join::PreprocessImplicit(SqlEnvironment& env, Conditions& where) {
    mImplicit = true;
    mSpecs.clear();
    std::size_t const n = mPositions.size();
    auto slot = [&](std::uint32_t position) -> std::size_t {
        for (std::size_t i = 0; i < n; ++i)
            if (mPositions[i] == position) return i;
        return n;
    };
    // The equalities of each pair of tables, in the order first met.
    struct PairOf {
        std::size_t a, b;
        Conditions equalities;
        std::vector<std::size_t> parts;
    };
    std::vector<PairOf> pairs;
    for (std::size_t i = 0; i < where.size(); ++i) {
        ENode_Field* fa = nullptr;
        ENode_Field* fb = nullptr;
        if (!IsEqualityOfFields(where[i].get(), &fa, &fb)) continue;
        std::size_t a = slot(fa->get_JoinColumnIndex());
        std::size_t b = slot(fb->get_JoinColumnIndex());
        if (a == n || b == n) continue;
        if (a > b) std::swap(a, b);
        auto it = std::find_if(pairs.begin(), pairs.end(), [&](PairOf const& p) { return p.a == a && p.b == b; });
        if (it == pairs.end()) it = pairs.insert(pairs.end(), PairOf{a, b, {}, {}});
        it->equalities.push_back(where[i]);
        it->parts.push_back(i);
    }
    Groups groups(n);
    std::vector<bool> used(where.size(), false);
    std::vector<bool> marked(n, false);
    for (auto const& p : pairs) {
        // An equality of two tables joined already filters the join's rows.
        if (!groups.Connect(p.a, p.b)) continue;
        smart_ptr<Node_JoinSpec> spec(new Node_JoinSpec(kJoin_Inner, Node_JoinSpec::kDerived));
        Conditions const judged = spec->ResolveDerived(env, mPositions[p.a], mPositions[p.b], p.equalities);
        mSpecs.push_back(spec);
        for (std::size_t i : p.parts)
            used[i] = std::find(judged.begin(), judged.end(), where[i]) == judged.end();
        marked[p.a] = marked[p.b] = true;
    }
    // Tables no equality reaches: the link of the schema between them.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            if (groups.Find(i) == groups.Find(j)) continue;
            I_TableEx* ti = env.get_Tables()->get_ItemAt(mPositions[i])->get_Table();
            I_TableEx* tj = env.get_Tables()->get_ItemAt(mPositions[j])->get_Table();
            bool linked = false;
            for (std::uint16_t k = 1, m = ti ? ti->get_LinkCount() : 0; k <= m && !linked; ++k) {
                smart_ptr<I_Link> link = ti->get_Link(k);
                linked = link && link->get_IsBetween(ti, tj);
            }
            if (!linked) continue;
            smart_ptr<Node_JoinSpec> spec(new Node_JoinSpec(kJoin_Inner, Node_JoinSpec::kDerived));
            spec->ResolveDerived(env, mPositions[i], mPositions[j], {});
            groups.Connect(i, j);
            mSpecs.push_back(spec);
            marked[i] = marked[j] = true;
        }
    bool connected = true;
    for (std::size_t i = 1; i < n; ++i) connected = connected && groups.Find(i) == groups.Find(0);
    if (!connected) {
        String apart, joined;
        for (std::size_t i = 0; i < n; ++i) {
            String& names = marked[i] ? joined : apart;
            if (!names.isEmpty()) names << ", ";
            names << env.get_Tables()->get_ItemAt(mPositions[i])->get_VisibleName();
        }
        if (apart.isEmpty()) throw xLinkError(0x81515);
        if (!joined.isEmpty()) apart << " and " << joined;
        throw xLinkError(0x81514, apart);
    }
    Conditions rest;
    for (std::size_t i = 0; i < where.size(); ++i)
        if (!used[i]) rest.push_back(where[i]);
    where = std::move(rest);
}

void Node_Table_Join::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    for (auto const& operand : mOperands) operand->ExecuteSql(env, explain);
}

void Node_Table_Join::CleanUpSql() {
    for (auto const& operand : mOperands) operand->CleanUpSql();
}

void Node_Table_Join::ForgetSubqueryResults() {
    for (auto const& s : mSpecs) {
        zsql::ForgetSubqueryResults(s->get_LeftFilter());
        zsql::ForgetSubqueryResults(s->get_RightFilter());
        for (auto const& c : s->get_AfterJoin()) zsql::ForgetSubqueryResults(c.get());
        for (auto const& c : s->get_StepCondition()) zsql::ForgetSubqueryResults(c.get());
        for (auto const& c : s->get_GroupCondition()) zsql::ForgetSubqueryResults(c.get());
    }
}

bool Node_Table_Join::get_HasOuterJoin() const {
    return std::any_of(mSpecs.begin(), mSpecs.end(), [](auto const& s) {
        return s->get_IsOuter() || (s->get_GroupSize() != 0 && s->get_GroupType() != kJoin_Inner);
    });
}

bool Node_Table_Join::get_EveryRowHoldsTable(std::uint32_t position) const {
    std::size_t const at =
        static_cast<std::size_t>(std::find(mPositions.begin(), mPositions.end(), position) - mPositions.begin());
    if (at >= mPositions.size() || mSpecs.size() + 1 != mPositions.size()) return false;
    for (std::size_t k = 0; k < mSpecs.size(); ++k) {
        Node_JoinSpec const& step = *mSpecs[k];
        // A group joins its tables by rules of its own: not followed here.
        if (step.get_GroupSize() != 0) return false;
        // The records an ON's filter of the table took out come back without
        // partner, found as all the table's records but those it kept: a
        // narrowing before it would bring back those it took out too.
        if ((step.get_Left() == position && step.get_RestoresLeft()) ||
            (step.get_Right() == position && step.get_RestoresRight()))
            return false;
        EJoinType const type = step.get_Type();
        // Step k brings operand k + 1 to the rows of those before it: up to
        // the table's own step each must keep only paired rows, and after it
        // none may bring back a later table's record without the table.
        bool const upTo = k + 1 <= at;
        if (upTo ? type != kJoin_Inner && type != kJoin_Cross
                 : type != kJoin_Inner && type != kJoin_Cross && type != kJoin_LeftOuter)
            return false;
    }
    return true;
}

std::vector<I_ENode*> Node_Table_Join::get_AfterJoinMet() const {
    std::vector<I_ENode*> met;
    for (auto const& s : mSpecs)
        if (I_ENode* part = s->get_PartMetByKeys()) met.push_back(part);
    return met;
}

Conditions Node_Table_Join::get_AfterJoin() const {
    Conditions all;
    for (auto const& s : mSpecs) all.insert(all.end(), s->get_AfterJoin().begin(), s->get_AfterJoin().end());
    return all;
}

std::vector<smart_ptr<JoinPair>> Node_Table_Join::MakePairs(std::size_t from, std::size_t to,
                                                             smart_ptr<TableOrAliasArray> const& refs,
                                                             std::vector<smart_ptr<Set>> const& sets) const {
    std::vector<smart_ptr<JoinPair>> pairs;
    // The index in pairs of each head of a group joined step by step, by
    // its position from `from`.
    std::vector<std::size_t> headAt(to - from, 0);
    // The heads of groups joined step by step, by the step (from `from`)
    // that ends them, the last written last: a step reaches the heads that
    // end at it alone, not every step before it.
    std::vector<std::vector<std::size_t>> endingAt(to - from);
    for (std::size_t h = from; h < to; ++h) {
        Node_JoinSpec const* head = mSpecs[h].get();
        if (head->get_GroupSize() == 0 || head->get_BuiltApart()) continue;
        std::size_t const last = h + head->get_GroupSize() - 1;
        if (last < to) endingAt[last - from].push_back(h);
    }
    for (std::size_t k = from; k < to; ++k) {
        Node_JoinSpec const* s = mSpecs[k].get();
        std::uint32_t const l = s->get_Left(), r = s->get_Right();
        smart_ptr<JoinPair> pair(new JoinPair(new JoinOperand(refs->get_ItemAt(l), sets[l]),
                                              new JoinOperand(refs->get_ItemAt(r), sets[r]),
                                              smart_ptr<I_Link>(s->get_Link()), s->get_StepType(), s->get_Recursion()));
        pair->mLeftKey = s->get_LeftKey();
        for (Node_JoinSpec::Alternate const& alternate : s->get_Alternates())
            pair->mAlternates.push_back(
                {refs->get_ItemAt(alternate.position), alternate.link, alternate.recursion, alternate.key});
        for (int i = 0; i < 2; ++i)
            if (s->get_KeyValues()[i]) {
                pair->mKeyValues[i] = s->get_KeyValues()[i];
                pair->mKeyTables[i] = refs->get_ItemAt(s->get_KeyPositions()[i]);
            }
        auto rowTables = [&](std::vector<std::uint32_t> const& positions) {
            std::vector<smart_ptr<TableOrAlias>> tables;
            for (std::uint32_t p : positions) {
                if (tables.size() < p) tables.resize(p);
                tables[p - 1] = refs->get_ItemAt(p);
            }
            return tables;
        };
        pair->mKeyRowTables = rowTables(s->get_KeyRowPositions());
        pair->mKeyEarlierTables = rowTables(s->get_KeyEarlierPositions());
        for (Node_JoinSpec::ValueKey const& key : s->get_KeyAlternatives())
            pair->mKeyAlternatives.push_back({{key.values[0], key.values[1]},
                                              {refs->get_ItemAt(key.positions[0]), refs->get_ItemAt(key.positions[1])},
                                              rowTables(key.rowPositions),
                                              rowTables(key.earlierPositions),
                                              Node_JoinSpec::ReadingOfThisRun(key),
                                              key.collator});
        pair->mKeyReading = s->KeyReadingOfThisRun();
        pair->mMetByExactKeys = s->MetByKeysFlag();
        pair->mKeptKeys = s->KeptKeys();
        pair->mKeyCollator = s->get_KeyCollator();
        pair->mRightKey = s->get_RightKey();
        for (Node_JoinSpec::RightSide const& right : s->get_RightSides()) {
            JoinPair::RightSide side{refs->get_ItemAt(right.position), right.key, right.link, right.recursion, {}};
            for (Node_JoinSpec::Alternate const& alternate : right.alternates)
                side.mAlternates.push_back(
                    {refs->get_ItemAt(alternate.position), alternate.link, alternate.recursion, alternate.key});
            pair->mRightSides.push_back(std::move(side));
        }
        headAt[k - from] = pairs.size();
        std::size_t last = k;
        if (s->get_BuiltApart()) {
            // A group built on its own is one step here, its own steps inside.
            std::size_t const end = k + s->get_GroupSize();
            if (s->get_GroupSize() < 2 || end > to) throw xZSQL_Semantic(0x55000);
            pair->mGroupPairs = MakePairs(k + 1, end, refs, sets);
            for (std::uint32_t p : s->get_GroupPositions()) {
                pair->mGroupTables.push_back(refs->get_ItemAt(p));
                pair->mGroupColumns.push_back(p);
            }
            pair->mGroupOn = AndOf(s->get_GroupCondition());
            pair->mGroupJoin = s->get_GroupType();
            last = end - 1;
        } else if (!s->get_StepCondition().empty() || (s->get_IsOuter() && s->get_StepType() == kJoin_Cross)) {
            // An outer step with no equality runs as a cross join, which
            // keeps no record without partner by itself.
            pair->mCondition = AndOf(s->get_StepCondition());
            pair->mKeeps = s->get_Type();
            // The tables it reads, by its fields and its subqueries' outer
            // references.
            for (std::uint32_t p : TablesReadThroughSubqueries(pair->mCondition.get()))
                if (p >= 1 && p <= refs->get_Count()) pair->mConditionReads.push_back(refs->get_ItemAt(p));
            pair->mConditionMayWait = s->get_StepConditionMayWait();
        }
        // The last step of a group judges the group's ON over its rows; of
        // several groups ending there (one nested in another), each, the
        // innermost, written last, first.
        if (last < to)
            for (auto h = endingAt[last - from].rbegin(); h != endingAt[last - from].rend(); ++h) {
                if (*h > k) continue;
                Node_JoinSpec const* head = mSpecs[*h].get();
                pair->mGroupEnds.push_back({static_cast<std::uint32_t>(pairs.size() - headAt[*h - from] + 1),
                                            AndOf(head->get_GroupCondition()), head->get_GroupType()});
            }
        pairs.push_back(pair);
        k = last;
    }
    return pairs;
}

smart_ptr<I_TableEx> Node_Table_Join::Build(SqlEnvironment& env, Conditions const& beforeJoin, Node_Explain* explain) {
    auto const& tables = env.get_Tables();
    std::uint32_t const n = tables ? tables->get_Count() : 0;
    if (n != mPositions.size() || mSpecs.size() + 1 != n)
        throw xFeatureError(0xA000, "Join with subquery or mixed join-conditions");
    std::vector<smart_ptr<I_ENode>> filters(n + 1);
    std::vector<bool> restore(n + 1, false);
    for (std::uint32_t p = 1; p < beforeJoin.size() && p <= n; ++p) filters[p] = beforeJoin[p];
    for (auto const& s : mSpecs) {
        filters[s->get_Right()] = MergeConditions(filters[s->get_Right()], smart_ptr<I_ENode>(s->get_RightFilter()));
        filters[s->get_Left()] = MergeConditions(filters[s->get_Left()], smart_ptr<I_ENode>(s->get_LeftFilter()));
        restore[s->get_Right()] = restore[s->get_Right()] || s->get_RestoresRight();
        restore[s->get_Left()] = restore[s->get_Left()] || s->get_RestoresLeft();
    }
    // Fresh references for every run: the join marks them as it goes.
    smart_ptr<TableOrAliasArray> refs(new TableOrAliasArray(n, kOwnItems));
    std::vector<smart_ptr<Set>> sets(n + 1);
    for (std::uint32_t p = 1; p <= n; ++p) {
        TableOrAlias* entry = tables->get_ItemAt(p).get();
        smart_ptr<I_TableEx> table(entry ? entry->get_Table() : nullptr);
        if (!table) {
            Node_Table_NonJoin* operand = OperandAt(p);
            throw xTableError(0x70503, operand ? operand->get_Name() : String());
        }
        smart_ptr<TableOrAlias> ref(new TableOrAlias(table, entry->get_Alias()));
        if (filters[p]) {
            smart_ptr<I_Query> query = MakeQuery(table, filters[p]);
            sets[p] = AsSet(query->Execute(explain), *table);
            if (restore[p]) ref->put_NarrowingCondition(filters[p]);
        } else {
            sets[p] = AsSet(table->SelectAllRecords(), *table);
        }
        refs->AddItem(ref);
    }
    std::vector<smart_ptr<JoinPair>> const steps = MakePairs(0, mSpecs.size(), refs, sets);
    smart_ptr<JoinPairArray> pairs(new JoinPairArray(static_cast<std::uint32_t>(steps.size()), kOwnItems));
    for (auto const& pair : steps) pairs->AddItem(pair);
    smart_ptr<I_TableEx> join = Join(pairs, false, nullptr, refs, explain);
    if (!join) throw xFeatureError(0xA000, "Join with subquery or mixed join-conditions");
    return join;
}

}  // namespace orx::zsql
