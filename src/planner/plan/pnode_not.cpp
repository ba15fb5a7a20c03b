/*
 * Runs the child, inverts the records it found, then narrows the complement to the input. The
 * child's explain steps nest under this node's own entry, which stays null when no explain is
 * wanted.
 */
#include "planner/plan/pnode_not.h"

#include "expressions/dump_helpers.h"
#include "fields/explain_steps.h"
#include "fields/i_field_ex.h"
#include "planner/plan/pnode_field.h"
#include "tables/i_table_ex.h"

namespace orx {

void PNode_Not::DumpSelf(I_OStream& stream) { print(stream, "PNode_Not"); }

smart_ptr<BitSet> PNode_Not::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    Node_Explain* entry = explain ? explain->MakeNewChild() : nullptr;
    if (entry) entry->put_StartTime(GetMiliseconds());

    smart_ptr<BitSet> found = mChild ? mChild->Execute(input, entry) : nullptr;

    // The complement is taken against all existing records, never against
    // the input set: the child may have answered from its index over more.
    smart_ptr<BitSet> result;
    auto* field = dynamic_cast<PNode_Field*>(mChild.get());
    // With records 1 to 4 and a NULL in record 3, a search that finds 1 gives 2 and 4 here; the
    // table's complement would add 3. A PNode_Field_Point passes the PNode_Field cast too, so it
    // must be ruled out by type to reach the table branch.
    if (field && field->get_Field() && !dynamic_cast<PNode_Field_Point*>(field)) {
        I_FieldEx* f = field->get_Field();
        result = f->InvertSelection_WithExplain(found, entry);
        if (entry) {
            entry->put_Target(String("Field"));
            entry->put_Detail(f->get_Name());
        }
    } else if (I_TableEx* table = get_Table()) {
        result = table->InvertSelection_WithExplain(found, entry);
        if (entry) {
            entry->put_Target(String("Table"));
            entry->put_Detail(table->get_Name());
        }
    }
    if (input && result) result->Intersection(*input);

    FinishExplainStep(entry, "Not", result);
    return result;
}

}  // namespace orx
