/*
 * Answers AND and OR by running the indexed operands first and handing the others a shrinking set
 * of records. Both Execute methods call SortArrayByIndexed, which sets mIndexedCount, the boundary
 * where one helper loop stops and the other starts, so the helpers depend on that call. A null set
 * means the whole table when passed to an operand, but no records when an operand returns it. Sets
 * are changed in place between operands, so it matters whether two pointers share one set.
 */
#include "planner/plan/pnode_pred.h"

#include <utility>

#include "expressions/dump_helpers.h"
#include "planner/predicates/enode_pred_or.h"
#include "planner/plan/pnode_scan.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/set_algebra.h"

namespace orx {

namespace {

// A null parent gives a null entry, and that null is passed on down the plan, so a run without
// explain builds no steps.
Node_Explain* StartStep(Node_Explain* parent) {
    Node_Explain* entry = parent ? parent->MakeNewChild() : nullptr;
    if (entry) entry->put_StartTime(GetMiliseconds());
    return entry;
}

Node_Explain* StartPredicate(Node_Explain* parent, char const* detail) {
    Node_Explain* entry = StartStep(parent);
    if (entry) {
        entry->put_Target(String("Predicate"));
        entry->put_Detail(String(detail));
    }
    return entry;
}

// Makes a second set, where copying the smart_ptr would only share the first one.
smart_ptr<BitSet> Copy(smart_ptr<BitSet> const& set) { return set ? smart_ptr<BitSet>(new BitSet(*set)) : nullptr; }

}  // namespace

// ---- PNode_Pred --------------------------------------------------------------

void PNode_Pred::Dump(I_OStream& stream) {
    DumpSelf(stream);
    stream.IndentRight();
    for (auto const& child : mChildren) child->Dump(stream);
    stream.IndentLeft();
}

void PNode_Pred::AppendPNode(smart_ptr<PNode> node) {
    if (node) mChildren.push_back(std::move(node));
}

void PNode_Pred::SortArrayByIndexed() {
    if (mChildren.empty()) {
        mIndexedCount = 0;
        return;
    }
    // Two cursors close in on each other: all before front are indexed, all from back on are not.
    // For scan, index A, index B the first and last swap, giving B, A, scan and a count of 2.
    std::size_t front = 0;
    std::size_t back = mChildren.size();  // one past the back cursor
    for (;;) {
        while (front < back && mChildren[front]->CanDoIndexedSearch()) ++front;
        while (back > front && !mChildren[back - 1]->CanDoIndexedSearch()) --back;
        if (front + 1 >= back) break;
        std::swap(mChildren[front], mChildren[back - 1]);
    }
    mIndexedCount = static_cast<std::uint32_t>(front);
}

// ---- AND -----------------------------------------------------------------------

void PNode_Pred_And::DumpSelf(I_OStream& stream) { print(stream, "PNode_Pred_And"); }

smart_ptr<BitSet> PNode_Pred_And::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    Node_Explain* entry = StartPredicate(explain, "AND");
    SortArrayByIndexed();
    std::size_t n = mChildren.size();
    std::size_t k = mIndexedCount;

    smart_ptr<BitSet> result;
    smart_ptr<BitSet> work;
    bool done = false;
    if (k > 0) {
        smart_ptr<BitSet> idx = PNode_Pred_And_Execute_Indexed(entry);
        if (!idx) {
            done = true;
        } else {
            // With input 1 to 4 and indexed records 2, 3 and 9, the remaining operands see only 2
            // and 3.
            work = input ? Intersection(*input, *idx) : idx;
            if (k == n) {
                result = work;
                done = true;
            }
        }
    } else {
        // The non-indexed step intersects work in place, so without a copy the caller's input
        // would lose records.
        work = Copy(input);
    }
    if (!done) result = PNode_Pred_And_Execute_NotIndexed(work, entry);

    FinishExplainStep(entry, nullptr, result);
    return result;
}

smart_ptr<BitSet> PNode_Pred_And::PNode_Pred_And_Execute_Indexed(Node_Explain* explain) {
    Node_Explain* step = StartStep(explain);
    smart_ptr<BitSet> result;
    for (std::uint32_t i = 0; i < mIndexedCount; ++i) {
        // Operands run without the input, since Execute applies it once to their intersection.
        smart_ptr<BitSet> r = mChildren[i]->Execute(nullptr, step);
        if (!r) {
            result = nullptr;
            break;
        }
        // A null result here can only mean the first operand, because a later operand that returns
        // null leaves the loop at once.
        if (!result) {
            result = r;
        } else {
            result->Intersection(*r);
        }
    }
    FinishExplainStep(step, "AND Indexed operands", result);
    return result;
}

smart_ptr<BitSet> PNode_Pred_And::PNode_Pred_And_Execute_NotIndexed(smart_ptr<BitSet> work, Node_Explain* explain) {
    Node_Explain* step = StartStep(explain);
    smart_ptr<BitSet> result;
    for (std::size_t i = mIndexedCount; i < mChildren.size(); ++i) {
        result = mChildren[i]->Execute(work, step);
        if (!result) break;
        // The last operand's own answer is returned, not intersected with work again. This relies
        // on each operand answering only with records from the set it was given.
        if (i + 1 < mChildren.size()) {
            // An operand may hand back the very set it was given; nothing is left to narrow then.
            // With no work set yet, the first answer becomes it.
            if (work && work.get() != result.get()) {
                work->Intersection(*result);
            } else {
                work = result;
            }
        }
    }
    FinishExplainStep(step, "AND Non-Indexed operands", result);
    return result;
}

// ---- OR ------------------------------------------------------------------------

void PNode_Pred_Or::DumpSelf(I_OStream& stream) { print(stream, "PNode_Pred_Or"); }

smart_ptr<BitSet> PNode_Pred_Or::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    Node_Explain* entry = StartPredicate(explain, "OR");
    std::size_t n = mChildren.size();
    SortArrayByIndexed();
    std::size_t k = mIndexedCount;

    smart_ptr<BitSet> result;
    smart_ptr<BitSet> pending;
    bool done = false;
    if (k > 0) {
        smart_ptr<BitSet> idx = PNode_Pred_Or_Execute_Indexed(entry);
        if (k == n) {
            result = input && idx ? Intersection(*input, *idx) : idx;
            done = true;
        } else if (input && idx) {
            // Records the indexes already matched need no further test. With input 1 to 6 and
            // indexed matches 2 and 9, pending is 1, 3, 4, 5 and 6, and result starts as 2.
            pending = Difference(*input, *idx);
            result = Intersection(*input, *idx);
        } else if (input) {
            pending = Copy(input);
        } else if (idx) {
            // Without an input, the records still to test are built from the table's existing
            // records less the indexed matches.
            I_TableEx* table = get_Table();
            smart_ptr<BitSet> all = table ? table->SelectAllRecords() : nullptr;
            if (all) {
                pending = Difference(*all, *idx);
                result = idx;
            }
        }
    } else {
        pending = Copy(input);
    }
    if (!done) PNode_Pred_Or_Execute_NotIndexed(pending, result, entry);

    FinishExplainStep(entry, nullptr, result);
    return result;
}

smart_ptr<BitSet> PNode_Pred_Or::PNode_Pred_Or_Execute_Indexed(Node_Explain* explain) {
    Node_Explain* step = StartStep(explain);
    smart_ptr<BitSet> result;
    for (std::uint32_t i = 0; i < mIndexedCount; ++i) {
        smart_ptr<BitSet> r = mChildren[i]->Execute(nullptr, step);
        // An operand that finds nothing adds nothing to a union, so the loop goes on, where AND
        // would stop.
        if (!r) continue;
        if (!result) {
            result = r;
        } else {
            result->Union(*r);
        }
    }
    FinishExplainStep(step, "OR Indexed operands", result);
    return result;
}

void PNode_Pred_Or::PNode_Pred_Or_Execute_NotIndexed(smart_ptr<BitSet> pending, smart_ptr<BitSet>& result,
                                                     Node_Explain* explain) {
    Node_Explain* step = StartStep(explain);
    // Merging erases operands, so it must come before n is read; the indexed ones in front are
    // untouched and mIndexedCount stays valid.
    CollectScanNodesOnSingleField();
    std::size_t n = mChildren.size();
    for (std::size_t i = mIndexedCount; i < n; ++i) {
        smart_ptr<BitSet> r = mChildren[i]->Execute(pending, step);
        if (!r) continue;
        if (!result) {
            // The result and the pending set stay two sets.
            result = r.get() == pending.get() ? Copy(r) : r;
        } else {
            result->Union(*r);
        }
        // A matched record is dropped from pending, so later operands skip it. If pending is 1, 3,
        // 4 and this operand matches 3, the next one sees 1 and 4. After the last operand nobody
        // reads pending.
        if (i + 1 < n) {
            if (pending) {
                pending->Difference(*r);
            } else if (I_TableEx* table = get_Table()) {
                // A null pending stood for the whole table, so the first match turns it into a
                // real set of the other existing records.
                if (smart_ptr<BitSet> all = table->SelectAllRecords()) pending = Difference(*all, *r);
            }
        }
    }
    FinishExplainStep(step, "OR Non-Indexed operands", result);
}

void PNode_Pred_Or::CollectScanNodesOnSingleField() {
    for (std::size_t p = mIndexedCount; p < mChildren.size(); ++p) {
        auto* scan = dynamic_cast<PNode_Scan*>(mChildren[p].get());
        if (!scan) continue;
        I_FieldEx* field = scan->GetSingleField();
        smart_ptr<ArgumentList> list(new ArgumentList(4, kOwnItems));
        list->AddItem(scan->get_Expression());
        // q advances only when nothing is erased, since an erase moves the next operand into
        // position q. Scans on fields a, b, a become one scan for both conditions on a, followed
        // by the scan on b.
        for (std::size_t q = p + 1; q < mChildren.size();) {
            auto* other = dynamic_cast<PNode_Scan*>(mChildren[q].get());
            if (other && other->GetSingleField() == field) {
                list->AddItem(other->get_Expression());
                mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(q));
            } else {
                ++q;
            }
        }
        // A scan that found no partner keeps its own expression rather than an OR of one operand.
        if (list->get_Count() >= 2) scan->put_Expression(smart_ptr<I_ENode>(new ENode_Pred_Or(list)));
    }
}

}  // namespace orx
