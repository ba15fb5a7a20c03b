// The table expression over a FROM of several tables: the join is prepared
// (its operands enter the table list, its steps are resolved), the WHERE's
// conjuncts that read one table narrow it before the join when no step is
// outer (an outer join's NULL rows must still meet the rest of the WHERE),
// and what remains filters the join's rows, evaluated row by row on the
// join table. The select list's columns read each join row's records
// through their join columns: a plain field as the join table's copy of it,
// an expression as a column the result table computes per row.
#include <algorithm>
#include <unordered_map>

#include "expressions/field_nodes/enode_field.h"
#include "expressions/functions/enode_func_conditional.h"
#include "expressions/join_rebinding.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "planner/joins/join_row_judge.h"
#include "planner/plan/plan.h"
#include "planner/plan/pnode_scan.h"
#include "planner/predicates/enode_pred.h"
#include "planner/predicates/enode_pred_or.h"
#include "sql/nodes/join_factories.h"
#include "sql/query/copy_node.h"
#include "sql/query/node_join_spec.h"
#include "sql/query/node_table_expr.h"
#include "sql/query/node_table_join.h"
#include "sql/query/subquery.h"
#include "sql/sql_environment.h"
#include "tables/derived/table_indirect.h"

namespace orx::zsql {

namespace {

// A side an equality's link can key on: a plain field, or a COALESCE of
// plain fields (the column a FULL JOIN's USING shares); BLOBs join by
// their bytes. Any other side would make the step judge every pair.
bool IsKeySide(I_ENode* node) {
    if (AsKeyField(node)) return true;
    auto* coalesce = dynamic_cast<ENode_Func_Coalesce*>(node);
    if (!coalesce || coalesce->get_ChildCount() == 0) return false;
    for (std::uint32_t i = 1; i <= coalesce->get_ChildCount(); ++i)
        if (!AsKeyField(coalesce->get_Child(i).get())) return false;
    return true;
}

// Whether a condition of the WHERE over tables of a join item, the last
// of them joined by the item's step (from 1), can join by that step as
// well: an inner step by ON or a CROSS JOIN with nothing written, in no
// join in parentheses of the item's own (its steps see its tables alone,
// and an outer one keeps rows the WHERE takes out), with no RIGHT or FULL
// step after it (which would bring back without partner the rows the
// condition took out of the step).
bool StepCanJoinByTheWhere(Node_Table_Join const& item, std::uint32_t step) {
    Node_JoinSpec const& spec = *item.get_Spec(step);
    if (spec.get_GroupSize() != 0) return false;
    bool const byOn = spec.get_Form() == Node_JoinSpec::kOnCondition && spec.get_Type() == kJoin_Inner;
    bool const cross = spec.get_Form() == Node_JoinSpec::kNothingWritten && spec.get_Type() == kJoin_Cross;
    if (!byOn && !cross) return false;
    for (std::uint32_t h = 1; h < item.get_OperandCount(); ++h) {
        Node_JoinSpec const& other = *item.get_Spec(h);
        if (other.get_GroupSize() != 0 && h < step && step < h + other.get_GroupSize()) return false;
        EJoinType const type = other.get_GroupSize() != 0 ? other.get_GroupType() : other.get_Type();
        if (h > step && (type == kJoin_RightOuter || type == kJoin_FullOuter)) return false;
    }
    return true;
}

// A WHERE condition that joins a join item's step as well (the step from
// 1); tables: the item's tables it reads (indexes from 0, as written).
struct StepCondition {
    std::uint32_t step;
    smart_ptr<I_ENode> condition;
    std::vector<std::uint32_t> tables;
};

// Whether each step of the join is a CROSS JOIN with nothing written or
// an INNER JOIN ... ON: its tables give the same rows in any order, each
// ON judged once the tables it reads are in.
bool AllStepsInnerByOnOrCross(Node_Table_Join const& item) {
    for (std::uint32_t s = 1; s < item.get_OperandCount(); ++s) {
        Node_JoinSpec const& spec = *item.get_Spec(s);
        bool const cross = spec.get_Form() == Node_JoinSpec::kNothingWritten && spec.get_Type() == kJoin_Cross;
        bool const byOn = spec.get_Form() == Node_JoinSpec::kOnCondition && spec.get_Type() == kJoin_Inner;
        if (spec.get_GroupSize() != 0 || (!cross && !byOn)) return false;
    }
    return true;
}

// Whether a prepared condition is an equality that can key a step: of two
// key sides, or of values over one table each of a kind the keys read.
bool KeysAStep(I_ENode* prepared) {
    auto* equality = dynamic_cast<ENode_Pred*>(prepared);
    if (!equality || equality->get_PredType() != kPredEqual || equality->get_ChildCount() != 2 ||
        HoldsSubquery(prepared))
        return false;
    I_ENode* const a = equality->get_Child(1).get();
    I_ENode* const b = equality->get_Child(2).get();
    if (IsKeySide(a) && IsKeySide(b)) return true;
    std::vector<std::uint32_t> const readA = TablesRead(a), readB = TablesRead(b);
    return readA.size() == 1 && readB.size() == 1 && Node_JoinSpec::ValuesKeyAStep(a, readA.front(), b, readB.front());
}

// The steps of the order (table indexes from 0) that no condition meets:
// a step is met when a condition reads its table and otherwise tables
// before it alone.
std::uint32_t StepsUnmet(std::vector<std::uint32_t> const& order, std::vector<StepCondition> const& conditions,
                         std::uint32_t count) {
    std::vector<std::uint32_t> at(count, 0);
    for (std::uint32_t p = 0; p < order.size(); ++p) at[order[p]] = p;
    std::vector<bool> met(count, false);
    for (StepCondition const& c : conditions) {
        std::uint32_t last = 0;
        for (std::uint32_t t : c.tables) last = std::max(last, at[t]);
        if (last > 0) met[last] = true;
    }
    return static_cast<std::uint32_t>(std::count(met.begin() + 1, met.end(), false));
}

// An order of a join item's tables (indexes from 0) in which each step is
// met by one of the equalities of its tables (the WHERE's, its ONs') where
// one can be, for an item whose steps are all CROSS JOIN or INNER JOIN ...
// ON and whose order written leaves a step that pairs every row so far
// with every record, where another meets more steps; empty: the order
// written. From each start in turn, the first table met by those placed
// goes next (one met by none, the first left, where no table is).
std::vector<std::uint32_t> KeyedOrderOfInnerSteps(Node_Table_Join const& item,
                                                  std::vector<StepCondition> const& conditions) {
    std::uint32_t const count = item.get_OperandCount();
    if (count < 3 || conditions.empty() || !AllStepsInnerByOnOrCross(item)) return {};
    std::vector<std::uint32_t> written(count);
    for (std::uint32_t t = 0; t < count; ++t) written[t] = t;
    std::uint32_t fewest = StepsUnmet(written, conditions, count);
    std::vector<std::uint32_t> best;
    for (std::uint32_t start = 0; start < count && fewest > 0; ++start) {
        std::vector<bool> placed(count, false);
        std::vector<std::uint32_t> order{start};
        placed[start] = true;
        auto meets = [&](std::uint32_t t) {
            return std::any_of(conditions.begin(), conditions.end(), [&](StepCondition const& c) {
                bool reads = false;
                for (std::uint32_t r : c.tables) {
                    if (r == t)
                        reads = true;
                    else if (!placed[r])
                        return false;
                }
                return reads;
            });
        };
        while (order.size() < count) {
            std::uint32_t next = count;
            for (std::uint32_t t = 0; t < count && next == count; ++t)
                if (!placed[t] && meets(t)) next = t;
            for (std::uint32_t t = 0; t < count && next == count; ++t)
                if (!placed[t]) next = t;
            placed[next] = true;
            order.push_back(next);
        }
        std::uint32_t const unmet = StepsUnmet(order, conditions, count);
        if (unmet < fewest) {
            fewest = unmet;
            best = std::move(order);
        }
    }
    return best;
}

// The tables of an item, in the order given (indexes from 0), each step a
// CROSS JOIN: the item's ONs join again by the steps that bring the last
// table each reads.
smart_ptr<Node_Table_Join> CrossJoinInOrder(Node_Table_Join const& item, std::vector<std::uint32_t> const& order) {
    smart_ptr<Node_Table_Join> rearranged(new Node_Table_Join);
    for (std::uint32_t t : order) {
        smart_ptr<Node_JoinSpec> spec;
        if (rearranged->get_OperandCount() != 0)
            spec = smart_ptr<Node_JoinSpec>(new Node_JoinSpec(kJoin_Cross, Node_JoinSpec::kNothingWritten));
        rearranged->Append(smart_ptr<Node_Table_NonJoin>(item.get_Operand(t + 1)), spec);
    }
    return rearranged;
}

// The items of a FROM list joined in the order given (item numbers from
// 1), copies of them: each after the first by INNER JOIN ON its conditions
// (ons, by item), CROSS JOIN where it has none; the steps inside an item
// join also by its conditions of inside (by item), its tables in the
// order of arranged where that holds one (by item; indexes from 0); an
// item of apart is built on its own, then joined whole (by item).
// operands: each item's tables, the copies' nodes, by item, as written.
smart_ptr<Node_Table_Join> JoinOfItems(TableRefList const& from, std::vector<std::uint32_t> const& order,
                                       std::vector<Conditions> const& ons,
                                       std::vector<std::vector<StepCondition>> const& inside,
                                       std::vector<std::vector<std::uint32_t>> const& arranged,
                                       std::vector<bool> const& apart,
                                       std::vector<std::vector<Node_Table_NonJoin*>>* operands) {
    StNodeRegistry scope;
    smart_ptr<Node_TableRef> built;
    if (operands) operands->assign(from.get_Count(), {});
    for (std::uint32_t const i : order) {
        smart_ptr<Node_TableRef> item = CopyNode(from.get_ItemAt(i).get());
        auto* join = dynamic_cast<Node_Table_Join*>(item.get());
        auto* single = dynamic_cast<Node_Table_NonJoin*>(item.get());
        if (!join && !single) throw xFeatureError(0xA000, "Mixed join-condition");
        if (operands) {
            std::vector<Node_Table_NonJoin*>& tables = (*operands)[i - 1];
            if (single) tables.push_back(single);
            for (std::uint32_t k = 1; join && k <= join->get_OperandCount(); ++k) tables.push_back(join->get_Operand(k));
        }
        if (join && !arranged[i].empty()) {
            item = smart_ptr<Node_TableRef>(CrossJoinInOrder(*join, arranged[i]).get());
            join = dynamic_cast<Node_Table_Join*>(item.get());
        }
        for (StepCondition const& c : inside[i])
            if (join) join->get_Spec(c.step)->JoinAlsoBy(CopyChild(c.condition.get()));
        if (!built) {
            built = item;
            continue;
        }
        smart_ptr<Node_JoinSpec> spec;
        if (!ons[i].empty()) {
            spec = make_join_spec(Node_JoinSpec::kOnCondition);
            Conditions copies;
            for (auto const& on : ons[i]) copies.push_back(CopyChild(on.get()));
            spec->put_Condition(AndOf(copies));
        }
        EJoinType const type = spec ? kJoin_Inner : kJoin_Cross;
        if (single)
            built = make_table_join(built, smart_ptr<Node_Table_NonJoin>(single), spec, type, false);
        else if (apart[i] && spec)
            built = make_table_join_apart(built, item, spec);
        else
            built = make_table_join_nested(built, item, spec, type, false);
    }
    return smart_ptr<Node_Table_Join>(dynamic_cast<Node_Table_Join*>(built.get()));
}

// The item (from 1) each of JoinOfItems' tables came from.
std::unordered_map<Node_Table_NonJoin const*, std::uint32_t> ItemOfTables(
    std::vector<std::vector<Node_Table_NonJoin*>> const& operands) {
    std::unordered_map<Node_Table_NonJoin const*, std::uint32_t> itemOf;
    for (std::size_t i = 0; i < operands.size(); ++i)
        for (Node_Table_NonJoin const* operand : operands[i]) itemOf[operand] = static_cast<std::uint32_t>(i + 1);
    return itemOf;
}

// A FROM list one of whose items is a join (written in parentheses or
// not: a JOIN binds tighter than the comma): the items joined in turn,
// each by INNER JOIN ON the WHERE's equalities of its columns with those
// of the items joined before it (IsKeySide), so that no step makes every
// pair of two items' rows. The items go in the order written where each
// meets one before it; else the first that meets those joined so far goes
// next (the rows are the same; SELECT * keeps the order written). An item
// that meets none is refused as a FROM list's table is (xLinkError
// 0x81514, its tables, then those joined). Such a part keeps in the WHERE
// the rows it keeps in the ON: every step is inner, adding no NULLs to
// the tables it reads. Which part reads which item is found by preparing
// it over a trial join of the items (the names a USING inside shares read
// as they will).
smart_ptr<Node_Table_Join> JoinOfList(SqlEnvironment& env, TableRefList const& from, I_ENode* where) {
    std::uint32_t const n = from.get_Count();
    std::vector<std::uint32_t> order(n);
    for (std::uint32_t i = 0; i < n; ++i) order[i] = i + 1;
    std::vector<Conditions> ons(n + 1);
    std::vector<std::vector<StepCondition>> inside(n + 1);
    std::vector<std::vector<std::uint32_t>> arranged(n + 1);
    // The items joined after several, built on their own (by item).
    std::vector<bool> builtApart(n + 1, false);
    Conditions parts;
    SplitConjuncts(smart_ptr<I_ENode>(where), parts);
    {
        SqlEnvironment trial(env);
        // The items read the statement's named queries as they will.
        trial.mWithQuery = env.mWithQuery;
        std::vector<std::vector<Node_Table_NonJoin*>> operands;
        smart_ptr<Node_Table_Join> tried = JoinOfItems(from, order, ons, inside, arranged, builtApart, &operands);
        tried->PreprocessSql(trial);
        // The item (from 1) of each table position (an operand's place in
        // the join is its table's position).
        std::unordered_map<Node_Table_NonJoin const*, std::uint32_t> const itemOf = ItemOfTables(operands);
        std::vector<std::uint32_t> itemAt(tried->get_OperandCount() + 1, 0);
        // The position of each item's first table.
        std::vector<std::uint32_t> firstAt(n + 1, 0);
        for (std::uint32_t p = 1; p < itemAt.size(); ++p) {
            auto const found = itemOf.find(tried->get_Operand(p));
            if (found == itemOf.end()) continue;
            itemAt[p] = found->second;
            if (operands[found->second - 1].front() == tried->get_Operand(p)) firstAt[found->second] = p;
        }
        // The items an expression reads, ascending; empty when it reads
        // none or a table of no item.
        auto itemsAt = [&](std::vector<std::uint32_t> const& positions) {
            std::vector<std::uint32_t> items;
            for (std::uint32_t p : positions) {
                std::uint32_t const item = p < itemAt.size() ? itemAt[p] : 0;
                if (item == 0) return std::vector<std::uint32_t>{};
                items.push_back(item);
            }
            std::sort(items.begin(), items.end());
            items.erase(std::unique(items.begin(), items.end()), items.end());
            return items;
        };
        auto itemsOf = [&](I_ENode* node) { return itemsAt(TablesRead(node)); };
        std::vector<bool> tableByTable(n + 1, false);
        for (std::uint32_t i = 1; i <= n; ++i) {
            auto const* join = dynamic_cast<Node_Table_Join const*>(from.get_ItemAt(i).get());
            tableByTable[i] = join && JoinsByOnTableByTable(*join);
        }
        // The equalities that can join an item: one side over that item
        // alone, the other over other items.
        // late: values over a later table of a join whose tables cannot
        // join the rows so far one by one (an outer step or shared names
        // inside): it joins one plain table alone, which then comes after
        // it, keyed by those values.
        // apartOnly: a value over several tables of a join (COALESCE(c.k,
        // b.k, 3) = a.k), or a disjunction of equalities that meet it (a.k
        // = b.id OR a.k = c.id): the join comes after the items it meets,
        // built on its own, its rows keyed by the value once a row, or by
        // each term's.
        struct Meeting {
            smart_ptr<I_ENode> part;
            std::uint32_t item;
            std::vector<std::uint32_t> others;
            bool late;
            bool apartOnly = false;
            // everyPair: any other condition over the item and items before
            // it (a.k = b.id OR a.v = 3, a term reading a bound parameter):
            // no key serves it, so the step pairs every row so far with
            // every row of the item and the condition judges each pair, as
            // SQLite does. Taken only where no order meets every item
            // otherwise.
            bool everyPair = false;
        };
        std::vector<Meeting> meetings;
        // The conditions of `inside` that join a CROSS JOIN step of an item
        // by no key: they key no order of its steps.
        std::vector<std::vector<StepCondition>> paired(n + 1);
        for (auto const& part : parts) {
            smart_ptr<I_ENode> prepared;
            {
                StNodeRegistry scope;
                prepared = CopyChild(part.get());
            }
            // A part that does not prepare fails here as it would in the WHERE.
            if (smart_ptr<I_ENode> replacement = prepared->Preprocess(&trial)) prepared = replacement;
            // A subquery's condition meets the items it names too (EXISTS
            // (... WHERE d.x = a.v AND d.y = c.z) reads a and c's item).
            if (std::vector<std::uint32_t> const over = itemsAt(TablesReadThroughSubqueries(prepared.get()));
                over.size() >= 2)
                for (std::uint32_t item : over) {
                    std::vector<std::uint32_t> others;
                    for (std::uint32_t other : over)
                        if (other != item) others.push_back(other);
                    bool const joinItem = dynamic_cast<Node_Table_Join const*>(from.get_ItemAt(item).get()) != nullptr;
                    meetings.push_back({part, item, std::move(others), joinItem, joinItem, true});
                }
            // A condition over two tables or more of one join no key of
            // it serves, the later brought by a CROSS JOIN step, joins that
            // step as its ON would: the step judges it as it pairs its
            // rows, never holding the product (the WHERE keeps it).
            if (!KeysAStep(prepared.get())) {
                std::vector<std::uint32_t> const positions = TablesReadThroughSubqueries(prepared.get());
                std::vector<std::uint32_t> const over = itemsAt(positions);
                auto const* join = over.size() == 1
                                       ? dynamic_cast<Node_Table_Join const*>(from.get_ItemAt(over.front()).get())
                                       : nullptr;
                if (join) {
                    std::vector<Node_Table_NonJoin*> const& tables = operands[over.front() - 1];
                    std::uint32_t last = 0, first = ~std::uint32_t{0};
                    std::vector<std::uint32_t> reads;
                    for (std::uint32_t p : positions) {
                        auto const at = std::find(tables.begin(), tables.end(), tried->get_Operand(p));
                        auto const index = static_cast<std::uint32_t>(at - tables.begin());
                        last = std::max(last, index);
                        first = std::min(first, index);
                        reads.push_back(index);
                    }
                    if (first < last && last < tables.size() && StepCanJoinByTheWhere(*join, last) &&
                        join->get_Spec(last)->get_Form() == Node_JoinSpec::kNothingWritten) {
                        paired[over.front()].push_back({last, part, std::move(reads)});
                        continue;
                    }
                }
            }
            if (dynamic_cast<ENode_Pred_Or*>(prepared.get())) {
                // Each term must hold an equality of a value over one table of
                // another item and one over the item that all of them meet
                // (a join or a plain table): each item so met (either side
                // of a term may be it).
                std::uint32_t const terms = prepared->get_ChildCount();
                // Per term, the (met item, other item) pairs its equalities
                // offer (0: no other item); the items the disjunction reads.
                std::vector<std::uint32_t> const reads = itemsOf(prepared.get());
                std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> offers(terms);
                bool all = terms >= 2 && !HoldsSubquery(prepared.get());
                for (std::uint32_t t = 1; all && t <= terms; ++t) {
                    Conditions conjuncts;
                    SplitConjuncts(prepared->get_Child(t), conjuncts);
                    for (auto const& conjunct : conjuncts) {
                        auto* term = dynamic_cast<ENode_Pred*>(conjunct.get());
                        if (!term || term->get_PredType() != kPredEqual || term->get_ChildCount() != 2) continue;
                        I_ENode* const two[2] = {term->get_Child(1).get(), term->get_Child(2).get()};
                        for (int side = 0; side < 2; ++side) {
                            std::vector<std::uint32_t> const over = itemsOf(two[side]), one = itemsOf(two[1 - side]);
                            std::vector<std::uint32_t> const oneReads = TablesRead(two[1 - side]);
                            // An equality of a value over one table with one no table
                            // gives (x.k = ?) keys its plain table's records under
                            // that value, or keys any other item by it once x is in.
                            std::vector<std::uint32_t> const overReads = TablesRead(two[side]);
                            if (over.size() == 1 && oneReads.empty() && overReads.size() == 1 && reads.size() >= 2 &&
                                Node_JoinSpec::ValuesKeyAStep(two[1 - side], overReads.front(), two[side],
                                                              overReads.front(), true)) {
                                if (dynamic_cast<Node_Table_NonJoin const*>(from.get_ItemAt(over.front()).get()))
                                    offers[t - 1].emplace_back(over.front(), 0);
                                for (std::uint32_t item : reads)
                                    if (item != over.front() &&
                                        dynamic_cast<Node_Table_NonJoin const*>(from.get_ItemAt(item).get()))
                                        offers[t - 1].emplace_back(item, over.front());
                                continue;
                            }
                            if (over.size() != 1 || one.size() != 1 || over == one || oneReads.size() != 1 ||
                                !Node_JoinSpec::ValuesKeyAStep(two[1 - side], oneReads.front(), two[side],
                                                               TablesRead(two[side]), false))
                                continue;
                            offers[t - 1].emplace_back(over.front(), one.front());
                        }
                    }
                    all = !offers[t - 1].empty();
                }
                for (std::uint32_t item = 1; all && item <= n; ++item) {
                    std::vector<std::uint32_t> others;
                    bool each = true;
                    for (auto const& offered : offers) {
                        bool found = false;
                        for (auto const& [met, other] : offered) {
                            if (met != item) continue;
                            found = true;
                            if (other != 0 && std::find(others.begin(), others.end(), other) == others.end())
                                others.push_back(other);
                            break;
                        }
                        each = each && found;
                    }
                    if (!each || others.empty()) continue;
                    std::sort(others.begin(), others.end());
                    // A plain table joins by it as by its ON (keyed by each
                    // term); a join comes after those it meets, built on
                    // its own.
                    bool const joinItem = dynamic_cast<Node_Table_Join const*>(from.get_ItemAt(item).get()) != nullptr;
                    meetings.push_back({part, item, others, joinItem, joinItem});
                }
                continue;
            }
            auto* equality = dynamic_cast<ENode_Pred*>(prepared.get());
            if (!equality || equality->get_PredType() != kPredEqual || equality->get_ChildCount() != 2 ||
                HoldsSubquery(prepared.get()))
                continue;
            I_ENode* const sides[2] = {equality->get_Child(1).get(), equality->get_Child(2).get()};
            bool const keySides = IsKeySide(sides[0]) && IsKeySide(sides[1]);
            // Else values computed on either side, each over one table: the
            // step keys them where it joins an item by its first table, or
            // by a later one where the item joins table by table (its first
            // table then comes after that one); other joins' later tables
            // meet the rows so far only after them.
            std::vector<std::uint32_t> const read[2] = {TablesRead(sides[0]), TablesRead(sides[1])};
            bool const valued = !keySides && read[0].size() == 1 && read[1].size() == 1 &&
                                Node_JoinSpec::ValuesKeyAStep(sides[0], read[0].front(), sides[1], read[1].front(),
                                                              true);
            std::vector<std::uint32_t> const left = itemsOf(sides[0]);
            std::vector<std::uint32_t> const right = itemsOf(sides[1]);
            if (left.empty() || right.empty()) continue;
            if (!keySides && !valued) {
                for (int side = 0; side < 2; ++side) {
                    std::vector<std::uint32_t> const& several = side == 0 ? left : right;
                    std::vector<std::uint32_t> const& one = side == 0 ? right : left;
                    // The other side may read several tables of its one
                    // item too: its value is computed once a row so far.
                    if (read[side].size() < 2 || read[1 - side].empty() || several.size() != 1 ||
                        one.size() != 1 || several == one ||
                        !dynamic_cast<Node_Table_Join const*>(from.get_ItemAt(several.front()).get()) ||
                        !Node_JoinSpec::ValuesKeyAStep(sides[1 - side], read[1 - side], sides[side], read[side],
                                                       true))
                        continue;
                    meetings.push_back({part, several.front(), one, true, true});
                }
                continue;
            }
            if (left.size() == 1 && left == right) {
                // Over two tables of one join: the step inside it that joins
                // the later one pairs their rows by it, as its own ON would
                // (the WHERE keeps it: the rows are the same).
                auto const* join = dynamic_cast<Node_Table_Join const*>(from.get_ItemAt(left.front()).get());
                std::vector<Node_Table_NonJoin*> const& tables = operands[left.front() - 1];
                std::uint32_t last = 0, first = ~std::uint32_t{0};
                std::vector<std::uint32_t> reads;
                for (int side = 0; side < 2; ++side)
                    for (std::uint32_t p : read[side]) {
                        auto const at = std::find(tables.begin(), tables.end(), tried->get_Operand(p));
                        std::uint32_t const index = static_cast<std::uint32_t>(at - tables.begin());
                        last = std::max(last, index);
                        first = std::min(first, index);
                        reads.push_back(index);
                    }
                if (join && first < last && last < tables.size() && StepCanJoinByTheWhere(*join, last))
                    inside[left.front()].push_back({last, part, std::move(reads)});
                continue;
            }
            auto apart = [](std::uint32_t item, std::vector<std::uint32_t> const& others) {
                return std::find(others.begin(), others.end(), item) == others.end();
            };
            auto early = [&](int side, std::uint32_t item) {
                return keySides || firstAt[item] == read[side].front() || tableByTable[item];
            };
            if (left.size() == 1 && apart(left.front(), right))
                meetings.push_back({part, left.front(), right, !early(0, left.front())});
            if (right.size() == 1 && apart(right.front(), left))
                meetings.push_back({part, right.front(), left, !early(1, right.front())});
        }
        // The items an item's own inner ON conditions name besides it: it
        // goes after them, or its steps would read a table not yet joined.
        std::vector<std::vector<std::uint32_t>> needs(n + 1);
        for (std::uint32_t i = 2; i <= n; ++i) {
            auto* join = dynamic_cast<Node_Table_Join*>(from.get_ItemAt(i).get());
            for (std::uint32_t s = 1; join && s < join->get_OperandCount(); ++s) {
                Node_JoinSpec* spec = join->get_Spec(s);
                if (!spec || !spec->get_Condition()) continue;
                smart_ptr<I_ENode> prepared;
                {
                    StNodeRegistry scope;
                    prepared = CopyChild(spec->get_Condition().get());
                }
                try {
                    if (smart_ptr<I_ENode> replacement = prepared->Preprocess(&trial)) prepared = replacement;
                } catch (xException const&) {
                    continue;  // the join's own preparation reports it
                }
                for (std::uint32_t item : itemsOf(prepared.get()))
                    if (item != i) needs[i].push_back(item);
            }
        }
        // An item of CROSS JOINs and INNER JOINs ... ON over its own tables
        // joins them in an order in which the WHERE's equalities of them
        // and its ONs' meet each step where one can; each such condition
        // (each of an ON's conjuncts) then joins the step that brings the
        // last table it reads (the first step, where it reads one or none).
        for (std::uint32_t i = 1; i <= n; ++i) {
            auto* join = dynamic_cast<Node_Table_Join*>(from.get_ItemAt(i).get());
            if (!join || join->get_OperandCount() < 3 || !AllStepsInnerByOnOrCross(*join)) continue;
            std::vector<Node_Table_NonJoin*> const& tables = operands[i - 1];
            std::vector<StepCondition> ownOns, keys = inside[i];
            bool apart = true;
            for (std::uint32_t s = 1; apart && s < join->get_OperandCount(); ++s) {
                Node_JoinSpec* spec = join->get_Spec(s);
                if (!spec->get_Condition()) continue;
                Conditions conjuncts;
                SplitConjuncts(spec->get_Condition(), conjuncts);
                for (auto const& conjunct : conjuncts) {
                    smart_ptr<I_ENode> prepared;
                    {
                        StNodeRegistry scope;
                        prepared = CopyChild(conjunct.get());
                    }
                    try {
                        if (smart_ptr<I_ENode> replacement = prepared->Preprocess(&trial)) prepared = replacement;
                    } catch (xException const&) {
                        apart = false;  // the join's own preparation reports it
                        break;
                    }
                    std::vector<std::uint32_t> reads;
                    for (std::uint32_t p : TablesRead(prepared.get())) {
                        if (p == 0 || p > tried->get_OperandCount()) {
                            apart = false;  // a table outside the join (an outer query's)
                            break;
                        }
                        auto const at = std::find(tables.begin(), tables.end(), tried->get_Operand(p));
                        if (at == tables.end()) apart = false;
                        reads.push_back(static_cast<std::uint32_t>(at - tables.begin()));
                    }
                    if (!apart || HoldsSubquery(prepared.get())) {
                        apart = false;
                        break;
                    }
                    std::vector<std::uint32_t> distinct = reads;
                    std::sort(distinct.begin(), distinct.end());
                    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
                    ownOns.push_back({s, conjunct, reads});
                    if (distinct.size() >= 2 && KeysAStep(prepared.get())) keys.push_back(ownOns.back());
                }
            }
            if (!apart) continue;
            arranged[i] = KeyedOrderOfInnerSteps(*join, keys);
            if (arranged[i].empty()) continue;
            inside[i].insert(inside[i].end(), ownOns.begin(), ownOns.end());
            inside[i].insert(inside[i].end(), paired[i].begin(), paired[i].end());
            paired[i].clear();
            std::vector<std::uint32_t> at(arranged[i].size(), 0);
            for (std::uint32_t p = 0; p < arranged[i].size(); ++p) at[arranged[i][p]] = p;
            for (StepCondition& c : inside[i]) {
                c.step = 1;
                for (std::uint32_t t : c.tables) c.step = std::max(c.step, at[t]);
            }
        }
        for (std::uint32_t i = 1; i <= n; ++i) inside[i].insert(inside[i].end(), paired[i].begin(), paired[i].end());
        std::vector<bool> plain(n + 1, false);
        for (std::uint32_t i = 1; i <= n; ++i)
            plain[i] = dynamic_cast<Node_Table_NonJoin const*>(from.get_ItemAt(i).get()) != nullptr;
        // Places the items from `start`, each after those it meets (late
        // meetings too where `late`: kAfterOnePlainTable, right after a
        // plain table that starts; kAnywhere, a join so met after several
        // items then built on its own, keyed by those values); false where
        // an item meets none, with the text of the refusal in `refused`.
        // kEveryPair: as kAnywhere, and an item no key meets joined by
        // the other conditions over it (everyPair), where no item is.
        // kPairedAhead: as kEveryPair, and where no item is met so, one
        // that a condition over three items or more reads beside an item
        // joined: it comes by every pair, with no condition of its own,
        // the condition judged where its last item joins (a.v + d.u > c.z
        // over a, (b JOIN c ...), d meets none of the three by two).
        enum Late { kNotLate, kAfterOnePlainTable, kAnywhere, kEveryPair, kPairedAhead };
        auto place = [&](std::uint32_t start, Late late, String* refused) {
            std::vector<bool> joined(n + 1, false);
            joined[start] = true;
            std::uint32_t joinedCount = 1;
            for (Conditions& on : ons) on.clear();
            builtApart.assign(n + 1, false);
            order[0] = start;
            bool const alone = plain[start];
            auto meetsJoined = [&](Meeting const& m, bool everyPair) {
                if (m.late && (late == kNotLate || (late == kAfterOnePlainTable && (joinedCount != 1 || !alone))))
                    return false;
                if (m.apartOnly && late < kAnywhere) return false;
                if (m.everyPair && !everyPair) return false;
                return !joined[m.item] &&
                       std::all_of(m.others.begin(), m.others.end(), [&](std::uint32_t o) { return joined[o]; }) &&
                       std::all_of(needs[m.item].begin(), needs[m.item].end(),
                                   [&](std::uint32_t o) { return joined[o]; });
            };
            for (std::uint32_t placed = 1; placed < n; ++placed) {
                std::uint32_t next = 0;
                bool viaPairs = false;
                for (std::uint32_t i = 1; i <= n && next == 0; ++i)
                    for (Meeting const& m : meetings)
                        if (m.item == i && meetsJoined(m, false)) next = i;
                for (std::uint32_t i = 1; i <= n && next == 0 && late >= kEveryPair; ++i)
                    for (Meeting const& m : meetings)
                        if (m.item == i && meetsJoined(m, true)) {
                            next = i;
                            viaPairs = true;
                        }
                bool const ahead = next == 0 && late == kPairedAhead;
                for (std::uint32_t i = 1; ahead && i <= n && next == 0; ++i) {
                    if (joined[i] || !std::all_of(needs[i].begin(), needs[i].end(),
                                                  [&](std::uint32_t o) { return joined[o]; }))
                        continue;
                    for (Meeting const& m : meetings)
                        if (m.item == i && m.everyPair && m.others.size() >= 2 &&
                            std::any_of(m.others.begin(), m.others.end(), [&](std::uint32_t o) { return joined[o]; }))
                            next = i;
                }
                if (next == 0) {
                    if (!refused) return false;
                    std::uint32_t first = 1;
                    while (joined[first]) ++first;
                    String apart, before;
                    for (std::uint32_t p = 1; p < itemAt.size(); ++p) {
                        if (itemAt[p] != first && (itemAt[p] == 0 || !joined[itemAt[p]])) continue;
                        String& names = itemAt[p] == first ? apart : before;
                        if (!names.isEmpty()) names << ", ";
                        names << trial.get_Tables()->get_ItemAt(p)->get_VisibleName();
                    }
                    *refused = apart << " and " << before;
                    return false;
                }
                bool onlyLate = true, apartOnly = false;
                for (Meeting const& m : meetings)
                    if (!ahead && m.item == next && meetsJoined(m, viaPairs)) {
                        ons[next].push_back(m.part);
                        onlyLate = onlyLate && m.late;
                        apartOnly = apartOnly || m.apartOnly;
                    }
                builtApart[next] = onlyLate && (joinedCount != 1 || !alone || apartOnly);
                joined[next] = true;
                ++joinedCount;
                order[placed] = next;
            }
            return true;
        };
        // The order written where it serves; else one in which a join met
        // late comes second, after the one plain table that meets it (that
        // table then joins it), the first such start; else one in which
        // such joins come after several items (two of them, or one met by
        // a table that others must precede), each built on its own; else
        // one met by conditions no key serves, then by those over three
        // items or more, their items coming ahead of the last by every pair.
        String refused;
        bool placed = place(1, kNotLate, &refused);
        for (Late const late : {kAfterOnePlainTable, kAnywhere, kEveryPair, kPairedAhead})
            for (std::uint32_t start = 1; start <= n && !placed; ++start)
                placed = (start == 1 || needs[start].empty()) && place(start, late, nullptr);
        if (!placed) throw xLinkError(0x81514, refused);
    }
    std::vector<std::vector<Node_Table_NonJoin*>> operands;
    smart_ptr<Node_Table_Join> join = JoinOfItems(from, order, ons, inside, arranged, builtApart, &operands);
    bool const rearranged =
        std::any_of(arranged.begin(), arranged.end(), [](std::vector<std::uint32_t> const& a) { return !a.empty(); });
    if (!std::is_sorted(order.begin(), order.end()) || rearranged) {
        // SELECT * shows the items as written: the order the join shows its
        // tables in, each item's moved back to its place, the tables of an
        // item joined in another order to theirs.
        std::unordered_map<Node_Table_NonJoin const*, std::uint32_t> itemOf = ItemOfTables(operands);
        std::unordered_map<Node_Table_NonJoin const*, std::uint32_t> writtenAt;
        for (std::uint32_t i = 1; i <= n; ++i)
            for (std::uint32_t t = 0; !arranged[i].empty() && t < operands[i - 1].size(); ++t)
                writtenAt[operands[i - 1][t]] = t;
        std::uint32_t const count = join->get_OperandCount();
        std::vector<std::uint32_t> shown = join->get_WrittenOrder();
        if (shown.size() != count) {
            shown.resize(count);
            for (std::uint32_t k = 0; k < count; ++k) shown[k] = k;
        }
        std::stable_sort(shown.begin(), shown.end(), [&](std::uint32_t x, std::uint32_t y) {
            Node_Table_NonJoin const* const a = join->get_Operand(x + 1);
            Node_Table_NonJoin const* const b = join->get_Operand(y + 1);
            if (itemOf[a] != itemOf[b]) return itemOf[a] < itemOf[b];
            return writtenAt[a] < writtenAt[b];
        });
        join->put_WrittenOrder(std::move(shown));
    }
    return join;
}

// Whether the WHERE may join a step of the FROM's one join as well: it
// holds an equality of two values that are no constants, and the join a
// step that can join by such a condition (JoinOfList then finds them);
// or the join's steps, all INNER JOIN ... ON or CROSS JOIN over three
// tables or more, may be met in another order than the one written; or a
// CROSS JOIN step may judge the WHERE as it pairs its rows, never holding
// the product the WHERE filters.
bool WhereMayJoinInside(Node_Table_Join const& join, I_ENode* where) {
    if (join.get_OperandCount() >= 3 && AllStepsInnerByOnOrCross(join)) return true;
    if (!where) return false;
    bool step = false, cross = false;
    for (std::uint32_t s = 1; s < join.get_OperandCount(); ++s)
        if (StepCanJoinByTheWhere(join, s)) {
            step = true;
            cross = cross || join.get_Spec(s)->get_Form() == Node_JoinSpec::kNothingWritten;
        }
    if (cross) return true;
    if (!step) return false;
    Conditions parts;
    SplitConjuncts(smart_ptr<I_ENode>(where), parts);
    return std::any_of(parts.begin(), parts.end(), [](smart_ptr<I_ENode> const& part) {
        auto* equality = dynamic_cast<ENode_Pred*>(part.get());
        return equality && equality->get_PredType() == kPredEqual && equality->get_ChildCount() == 2 &&
               !equality->get_Child(1)->is_const() && !equality->get_Child(2)->is_const();
    });
}

}  // namespace

bool Node_TableExpr::IsJoinedFrom() const {
    if (!mFrom || mFrom->get_Count() == 0) return false;
    return mFrom->get_Count() > 1 || dynamic_cast<Node_Table_Join*>(mFrom->get_ItemAt(1).get());
}

void Node_TableExpr::PreprocessSql_FromJoin(SqlEnvironment& env) {
    mBeforeJoin.clear();
    mAfterJoin = nullptr;
    mAfterJoinParts.clear();
    mJoinIsList = mFrom->get_Count() > 1;
    mJoinOfCopies = false;
    // What follows reads each step's type as written: a run of LEFT steps
    // as inner ones is the join's own preparation's to decide.
    for (std::uint32_t i = 1; i <= mFrom->get_Count(); ++i)
        if (auto* join = dynamic_cast<Node_Table_Join*>(mFrom->get_ItemAt(i).get())) join->RestoreWrittenTypes();
    if (!mJoinIsList) {
        mJoin = smart_ptr<Node_Table_Join>(dynamic_cast<Node_Table_Join*>(mFrom->get_ItemAt(1).get()));
        I_ENode* where = (mPristine ? mPristine.get() : this)->mWhere.get();
        if (WhereMayJoinInside(*mJoin, where)) {
            // A copy whose steps join by the WHERE's equalities of their tables.
            mJoin = JoinOfList(env, *mFrom, where);
            mJoinOfCopies = true;
        } else {
            mJoin->put_Where(smart_ptr<I_ENode>(where));
        }
        mJoin->PreprocessSql(env);
        return;
    }
    for (std::uint32_t i = 1; i <= mFrom->get_Count(); ++i)
        if (mListAsJoins || dynamic_cast<Node_Table_Join*>(mFrom->get_ItemAt(i).get())) {
            mJoin = JoinOfList(env, *mFrom, (mPristine ? mPristine.get() : this)->mWhere.get());
            mJoinIsList = false;
            mJoinOfCopies = true;
            mJoin->PreprocessSql(env);
            return;
        }
    mJoin = smart_ptr<Node_Table_Join>(new Node_Table_Join);
    for (std::uint32_t i = 1; i <= mFrom->get_Count(); ++i) {
        auto* item = dynamic_cast<Node_Table_NonJoin*>(mFrom->get_ItemAt(i).get());
        if (!item) throw xFeatureError(0xA000, "Mixed join-condition");
        mJoin->Append(smart_ptr<Node_Table_NonJoin>(item), nullptr);
    }
    mJoin->PreprocessOperands(env);
}

void Node_TableExpr::PlaceWhereOverJoin(SqlEnvironment& env) {
    Conditions parts;
    SplitConjuncts(mRowFilter, parts);
    if (mJoinIsList) mJoin->PreprocessImplicit(env, parts);
    auto const& tables = env.get_Tables();
    std::uint32_t const n = tables ? tables->get_Count() : 0;
    mBeforeJoin.assign(n + 1, nullptr);
    Conditions after = mJoin->get_AfterJoin();
    bool const outer = mJoin->get_HasOuterJoin();
    for (auto const& part : parts) {
        std::vector<std::uint32_t> read = TablesRead(part.get());
        // A subquery may read other tables of the join through its outer
        // references. With an outer step, a table some row may miss waits:
        // there the condition reads NULL (IS NULL, COALESCE hold for it),
        // where over the table's records it never would.
        if (read.size() == 1 && read.front() <= n && (!outer || mJoin->get_EveryRowHoldsTable(read.front())) &&
            !part->get_IsAggregative() && !HoldsSubquery(part.get()))
            mBeforeJoin[read.front()] = MergeConditions(mBeforeJoin[read.front()], part);
        else
            after.push_back(part);
    }
    mAfterJoin = AndOf(after);
    mAfterJoinParts = std::move(after);
}

void Node_TableExpr::RebindAfterJoin(I_TableEx* join) {
    // The grouped columns begin with the select list's values themselves.
    for (auto const& c : mGroupedColumns) PrepareENode_AfterJoin(join, c);
    for (auto const& g : mGroupValues) PrepareENode_AfterJoin(join, g);
}

void Node_TableExpr::ForgetSubqueryResults() {
    if (mJoin) mJoin->ForgetSubqueryResults();
    // Looked for once a preparation: most clauses hold none, and the walk
    // over every node of them at each run is a point query's cost.
    if (mClausesHoldSubquery < 0) {
        bool any = HoldsSubquery(mRowFilter.get()) || HoldsSubquery(mAfterJoin.get()) ||
                   HoldsSubquery(mHavingOnGroups.get());
        for (auto const& c : mBeforeJoin) any = any || HoldsSubquery(c.get());
        for (auto const& c : mGroupedColumns) any = any || HoldsSubquery(c.get());
        mClausesHoldSubquery = any ? 1 : 0;
    }
    if (mClausesHoldSubquery == 0) return;
    zsql::ForgetSubqueryResults(mRowFilter.get());
    zsql::ForgetSubqueryResults(mAfterJoin.get());
    zsql::ForgetSubqueryResults(mHavingOnGroups.get());
    for (auto const& c : mBeforeJoin) zsql::ForgetSubqueryResults(c.get());
    for (auto const& c : mGroupedColumns) zsql::ForgetSubqueryResults(c.get());
}

namespace {

// The join's rows judged by the condition a run of rows at a time where
// the run covers it (the rows it leaves by the scan), its selection set to
// those passing; false where it does not, and the caller's scan judges
// them all.
bool JudgedByRun(smart_ptr<I_TableEx> const& join, smart_ptr<I_ENode> const& condition) {
    auto* table = dynamic_cast<Table_Join*>(join.get());
    auto* rows = table ? dynamic_cast<TableStorage_Join_Array*>(join->get_Storage().get()) : nullptr;
    if (!rows || !rows->get_Rows() || rows->get_ColumnCount() == 0) return false;
    std::vector<std::uint32_t> at(rows->get_ColumnCount());
    for (std::uint32_t j = 0; j < at.size(); ++j) at[j] = j + 1;
    JoinRowJudge judge(smart_ptr<Table_Join>(table), smart_ptr<TableStorage_Join_Array>(rows), std::move(at),
                       condition);
    if (!judge.get_RunsRows()) return false;
    smart_ptr<TableStorage_Join> const storage(rows);
    smart_ptr<BitSet> passing = judge.Passing(storage);
    // Null is no row: nothing passed.
    join->get_Storage()->SetSelection(passing);
    return true;
}

}  // namespace

smart_ptr<Table_Indirect> Node_TableExpr::ExecuteJoinedFrom(SqlEnvironment& env, Node_Explain* explain) {
    mJoin->ExecuteSql(env, explain);
    smart_ptr<I_TableEx> join = mJoin->Build(env, mBeforeJoin, explain);
    smart_ptr<I_ENode> afterJoin = mAfterJoin;
    // An equality whose step made every row by its exact keys holds for
    // each row already: only the rest is judged over the join's rows.
    if (afterJoin)
        if (std::vector<I_ENode*> const met = mJoin->get_AfterJoinMet(); !met.empty()) {
            Conditions rest;
            for (auto const& part : mAfterJoinParts)
                if (std::find(met.begin(), met.end(), part.get()) == met.end()) rest.push_back(part);
            if (rest.size() != mAfterJoinParts.size()) afterJoin = AndOf(rest);
        }
    if (afterJoin) {
        // The predicates that keep state of their own (IN) take the join
        // table; the scan positions every field on its join row's records.
        PrepareENode_AfterJoin(join.get(), afterJoin);
        // An explained run keeps the scan's step.
        if (!explain && JudgedByRun(join, afterJoin))
            return smart_ptr<Table_Indirect>(new Table_Indirect(join, String(), 0, 5));
        smart_ptr<Plan> plan(new Plan(join));
        smart_ptr<PNode_Scan> scan(new PNode_Scan(plan, afterJoin, true));
        // Null is no row: nothing passed.
        join->get_Storage()->SetSelection(scan->Execute(nullptr, explain));
    }
    smart_ptr<Table_Indirect> result(new Table_Indirect(join, String(), 0, 5));
    return result;
}

}  // namespace orx::zsql
