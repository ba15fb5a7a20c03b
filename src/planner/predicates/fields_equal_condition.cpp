// The condition that fields equal given values, which the layers beneath
// the planner (a link on several value pairs) ask for through their hook.
#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/make_enode_const.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "planner/predicates/enode_pred_and.h"
#include "planner/predicates/enode_pred_cmp_op.h"
#include "tables/table_hooks.h"

namespace orx {

namespace {

// One equality a field, joined under AND when there are several; each value
// is already in its field's type.
smart_ptr<I_ENode> MakeFieldsEqual(std::vector<I_FieldEx*> const& fields, std::vector<smart_ptr<I_Value>> const& values) {
    smart_ptr<ArgumentList> operands(new ArgumentList(10, kOwnItems));
    for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i) {
        smart_ptr<I_ENode> constant = make_enode_const(smart_ptr<I_Value const>(values[i].get()));
        if (!constant) throw xFieldError(0x8050a, fields[i]->get_Name(), fields[i]->get_TypeString("en_US"));
        smart_ptr<I_ENode> field(ENode_Field::Factory(nullptr, fields[i], kTriggerRefNone).get());
        operands->AddItem(ENode_Pred_CmpOp::New_Pred_CmpOp(field, constant, kPredEqual, false));
    }
    return operands->get_Count() == 1 ? operands->get_ItemAt(1) : smart_ptr<I_ENode>(new ENode_Pred_And(operands));
}

struct FieldsEqualHookInstaller {
    FieldsEqualHookInstaller() { pMakeFieldsEqual = MakeFieldsEqual; }
} const sFieldsEqualHookInstaller;

}  // namespace

}  // namespace orx
