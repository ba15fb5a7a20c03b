/*
 * Runs the searches of the plan's leaf nodes on one field. Each Execute wraps its search in a
 * lambda and gives it to Run, which opens an EXPLAIN entry with StartEntry, calls the lambda and
 * closes the entry with FinishEntry. Most nodes pass the input set to the field and return what it
 * answers. The record-id list and the condition through pointers build their result here instead
 * and intersect it with the input themselves.
 */
#include "planner/plan/pnode_field.h"

#include "expressions/dump_helpers.h"
#include "fields/i_fld_string.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"

namespace orx {

// Answers null when nothing is explained, and FinishEntry accepts that null, so Run needs no test
// of its own. The entry belongs to the tree, hence the plain pointer.
Node_Explain* PNode_Field::StartEntry(Node_Explain* explain) const {
    Node_Explain* entry = explain ? explain->MakeNewChild() : nullptr;
    if (entry) {
        entry->put_Target(String("Field"));
        entry->put_Detail(mField ? mField->get_Name() : String());
        // Read last, just before Run starts the search, so that making the entry is not counted in
        // its time.
        entry->put_StartTime(GetMiliseconds());
    }
    return entry;
}

void PNode_Field::FinishEntry(Node_Explain* entry, String const& action, bool showUsesIndex,
                              smart_ptr<BitSet> const& result) const {
    if (!entry) return;
    // The clock is read before the index is asked about and the rows are counted, so neither adds
    // to the search time.
    entry->put_EndTime(GetMiliseconds());
    entry->put_Action(action);
    // Whether the field had an index at the time of the search; the field
    // alone decides whether it used it.
    if (showUsesIndex) entry->put_UsesIndex(mField && mField->get_Indexed());
    entry->put_Rows(CountOf(result), true);
}

// ---- value, not value, range, lists -------------------------------------------------

void PNode_Field_Value::DumpSelf(I_OStream& stream) { print(stream, "PNode_Field_Value"); }

smart_ptr<BitSet> PNode_Field_Value::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    // The value is turned into text only when an entry will show it; a value that reads 5 gives
    // "FindValue(5)".
    String action = explain ? (String("FindValue(") << mValue->get_String() << ")") : String();
    return Run(explain, action, true, [&] { return mField->FindValue(mValue, input, kSearchUseIndex); });
}

void PNode_Field_NotValue::DumpSelf(I_OStream& stream) { print(stream, "PNode_Field_NotValue"); }

smart_ptr<BitSet> PNode_Field_NotValue::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    return Run(explain, String("FindNotValue"), true,
               [&] { return mField->FindNotValue(mValue, input, kSearchUseIndex); });
}

void PNode_Field_Range::DumpSelf(I_OStream& stream) { print(stream, "PNode_Field_Range"); }

smart_ptr<BitSet> PNode_Field_Range::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    String action = explain ? (String("FindRange ") << (mRange ? mRange->get_String() : String())) : String();
    return Run(explain, action, true, [&] {
        // A null range never reaches the field: the null set means no records, and the entry shows
        // ROWS = 0.
        return mRange ? mField->FindRange(mRange, input, kSearchUseIndex) : smart_ptr<BitSet>();
    });
}

void PNode_Field_AV::DumpSelf(I_OStream& stream) { print(stream, "PNode_Field_AV"); }

smart_ptr<BitSet> PNode_Field_AV::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    return Run(explain, String("FindValues"), true,
               [&] { return mField->FindValues(mValues, input, kSearchUseIndex); });
}

void PNode_Field_AR::DumpSelf(I_OStream& stream) { print(stream, "PNode_Field_AR"); }

smart_ptr<BitSet> PNode_Field_AR::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    return Run(explain, String("FindRanges"), true,
               [&] { return mField->FindRanges(mRanges, input, kSearchUseIndex); });
}

void PNode_Field_AVR::DumpSelf(I_OStream& stream) { print(stream, "PNode_Field_AVR"); }

smart_ptr<BitSet> PNode_Field_AVR::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    // Both lists go to the field in one call, so the node has no partial results to merge.
    return Run(explain, String("FindValuesAndRanges"), true,
               [&] { return mField->FindValuesAndRanges(mValues, mRanges, input, kSearchUseIndex); });
}

// ---- NULLs and patterns -------------------------------------------------------------

void PNode_Field_IsNull::DumpSelf(I_OStream& stream) { print(stream, "PNode_Field_IsNull"); }

smart_ptr<BitSet> PNode_Field_IsNull::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    // mNot picks the action text here and the search below; the two choices must stay in step, or
    // EXPLAIN names a search that was not run.
    return Run(explain, String(mNot ? "FindNotNulls" : "FindNulls"), false, [&] {
        return mNot ? mField->FindNotNulls(input, kSearchUseIndex) : mField->FindNulls(input, kSearchUseIndex);
    });
}

void PNode_Field_Like::DumpSelf(I_OStream& stream) { print(stream, "PNode_Field_Like"); }

// The field cuts a prefix pattern down to its prefix in place; a kept plan
// hands it a copy, so that its next run still searches the whole pattern.
smart_ptr<BitSet> PNode_Field_Like::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    return Run(explain, String("FindLike"), false,
               [&] { return mField->FindLike(mPattern->Clone(true), mEscape, input, kSearchUseIndex); });
}

void PNode_Field_ILike::DumpSelf(I_OStream& stream) { print(stream, "PNode_Field_ILike"); }

smart_ptr<BitSet> PNode_Field_ILike::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    // The pattern is cloned for each run for the same reason as in PNode_Field_Like.
    return Run(explain, String("FindILike"), false,
               [&] { return mField->FindILike(mPattern->Clone(true), mEscape, input, kSearchUseIndex); });
}

void PNode_Field_RegEx::DumpSelf(I_OStream& stream) { print(stream, "PNode_Field_RegEx"); }

smart_ptr<BitSet> PNode_Field_RegEx::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    return Run(explain, String("FindRegEx"), false,
               [&] { return mField->FindRegEx(mValue, input, kSearchUseIndex); });
}

// ---- text searches ------------------------------------------------------------------

smart_ptr<BitSet> PNode_Field_Text::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    // Indexed by mKind, so the order must match EKind: kEndsWith is 1 and gives "FindEndsWith". A
    // new kind needs its text here as well as a case in the switch below.
    static char const* const kActions[] = {"FindStartsWith", "FindEndsWith", "FindContains"};
    return Run(explain, String(kActions[mKind]), false, [&] {
        // The entry stays on the tree with what it got before the refusal.
        auto* text = static_cast<I_FldString*>(mField->QueryInterface(I_FldString::kIID));
        // The throw leaves Run before FinishEntry, so the entry has its target, detail and start
        // time but no action, end time or rows.
        if (!text) throw xFieldError(0x8050A, mField->get_Name(), mField->get_TypeString("en_US"));
        switch (mKind) {
        case kStartsWith: return text->FindStartsWith(mValue, input, kSearchUseIndex);
        case kEndsWith: return text->FindEndsWith(mValue, input, kSearchUseIndex);
        // Leaves the switch for the return after it, which gives the lambda an answer on every
        // path.
        case kContains: break;
        }
        return text->FindContains(mValue, input, kSearchUseIndex);
    });
}

void PNode_Field_Left::DumpSelf(I_OStream& stream) { print(stream, "PNode_Field_Left"); }
void PNode_Field_Right::DumpSelf(I_OStream& stream) { print(stream, "PNode_Field_Right"); }
void PNode_Field_Contains::DumpSelf(I_OStream& stream) { print(stream, "PNode_Field_Contains"); }

// ---- record ids in a list -----------------------------------------------------------

void PNode_RecIDField_In::DumpSelf(I_OStream& stream) { print(stream, "PNode_RecIDField_In"); }

smart_ptr<BitSet> PNode_RecIDField_In::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    return Run(explain, String("RecID IN (...)"), false, [&] { return Select(input); });
}

// Starts from all existing records and narrows them. With records 1, 2 and 4 and the list 2, 3, IN
// keeps 2, since 3 does not exist, and NOT IN keeps 1 and 4. An input set of just 4 then leaves IN
// an empty set and NOT IN the record 4. Without a table the answer is null.
smart_ptr<BitSet> PNode_RecIDField_In::Select(smart_ptr<BitSet> const& input) const {
    I_TableEx* table = mField->get_TableEx();
    // The steps below change this set in place, so it must be one that nobody else relies on.
    smart_ptr<BitSet> result = table ? table->SelectAllRecords() : nullptr;
    if (result && !mNot) {
        // Only the listed ids among the existing records.
        smart_ptr<BitSet> listed(new BitSet(result->get_MaxValue()));
        // Null entries are skipped here and in the NOT branch, and a repeated id changes nothing.
        // An empty list leaves listed empty, so IN finds no record, while NOT IN keeps them all.
        for (auto const& v : mValues)
            if (v) listed->Include(v->get_ULong());
        result->Intersection(*listed);
    } else if (result) {
        for (auto const& v : mValues)
            if (v) result->Exclude(v->get_ULong());
    }
    // The input is only read; the answer is a set of its own, not the input object.
    if (result && input) result->Intersection(*input);
    return result;
}

// ---- conditions through pointers ---------------------------------------------------

void PNode_Field_Point::DumpSelf(I_OStream& stream) { print(stream, "PNode_Field_Point"); }

// The input holds record ids of this table and the child searches another one, so the input cannot
// be passed down and is applied after the way back. The child also gets no EXPLAIN entry: its work
// shows only in the time of this node's entry.
smart_ptr<BitSet> PNode_Field_Point::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    return Run(explain, String("Search through pointers"), false, [&]() -> smart_ptr<BitSet> {
        // The far table is searched whole; only the carried-back set meets the input.
        smart_ptr<BitSet> far = mChild ? mChild->Execute(nullptr, nullptr) : nullptr;
        // With no far records there is nothing to carry back, and the input is not looked at.
        if (!far) return nullptr;
        smart_ptr<Set> back = GetOpposite_Set(smart_ptr<Set>(far.get()), mOperations, kFromParentToChild);
        // Nodes answer with a BitSet, so the carried-back set is taken up as one; a null set stays
        // null and means no records.
        smart_ptr<BitSet> result(dynamic_cast<BitSet*>(back.get()));
        if (result && input) result->Intersection(*input);
        return result;
    });
}

}  // namespace orx
