/*
 * Creates the nodes of blocks, declarations, control statements, cursors and routines. Arguments
 * are taken by value and moved into the constructors, so a caller that moves its pointers in hands
 * them over without a further copy. No function here checks its arguments or looks up a name. Most
 * results come back as plain SqlNode, ready to stand in a statement list; nodes and lists that the
 * caller still has to fill keep their own type. The one composed piece is make_case_condition,
 * which builds its comparison through the predicate factories.
 */
#include "sql/nodes/procedural_factories.h"

#include "expressions/constants/enode_numbers.h"
#include "planner/predicates/enode_pred.h"
#include "sql/nodes/expression_factories.h"
#include "sql/nodes/predicate_factories.h"

namespace orx::zsql {

BlockRef make_node_block(Node_Block* upper, bool beginEnd) { return BlockRef(new Node_Block(upper, beginEnd)); }

smart_ptr<ParameterDefList> make_parameter_list() { return smart_ptr<ParameterDefList>(new ParameterDefList(10, kOwnItems)); }

// The direction arrives as a plain number and is cast unchecked, so it must already be a value of
// EProcedureParamInOut.
smart_ptr<ENode_ParameterDef> make_enode_parameterdef(String name, smart_ptr<ENode_TypeDef> type,
                                                      std::uint32_t direction, smart_ptr<ENode> defaultValue) {
    return smart_ptr<ENode_ParameterDef>(new ENode_ParameterDef(std::move(name), std::move(type),
                                                                static_cast<EProcedureParamInOut>(direction),
                                                                std::move(defaultValue)));
}

smart_ptr<SqlNode> make_variable_declaration(String name, smart_ptr<ENode_TypeDef> type, smart_ptr<ENode> value) {
    return smart_ptr<SqlNode>(new Node_VariableDef(std::move(name), std::move(type), std::move(value)));
}

// The target is a node like the value, not a name, so the two have the same type and a swapped
// call would still compile.
smart_ptr<SqlNode> make_assign_statement(smart_ptr<I_ENode> target, smart_ptr<I_ENode> value) {
    return smart_ptr<SqlNode>(new Node_AssignStatementDef(std::move(target), std::move(value)));
}

smart_ptr<SqlNode> make_assign_cursor(smart_ptr<VariableName_List> names, smart_ptr<SqlNode> query) {
    return smart_ptr<SqlNode>(new Node_AssignCursorDef(std::move(names), std::move(query)));
}

// Starts without branches and is returned as Node_If, which keeps its own members within the
// caller's reach.
smart_ptr<Node_If> make_node_if() { return smart_ptr<Node_If>(new Node_If); }

// The constant 1 serves as a condition that is true, so an ELSE can be stored as one more branch
// with a condition like the others.
smart_ptr<I_ENode> make_else_condition() {
    return smart_ptr<I_ENode>(new ENode_Long(1));
}

smart_ptr<SqlNode> make_node_while(smart_ptr<ENode_Pred> predicate, smart_ptr<SqlNode> body) {
    return smart_ptr<SqlNode>(new Node_While(std::move(predicate), std::move(body)));
}

// The body comes before the predicate, the reverse of make_node_while, following the order in
// which each statement is written.
smart_ptr<SqlNode> make_node_repeat(smart_ptr<SqlNode> body, smart_ptr<ENode_Pred> predicate) {
    return smart_ptr<SqlNode>(new Node_Repeat(std::move(body), std::move(predicate)));
}

smart_ptr<SqlNode> make_node_loop(smart_ptr<SqlNode> body) { return smart_ptr<SqlNode>(new Node_Loop(std::move(body))); }
// ITERATE and LEAVE carry the label as text; no loop is searched for at this point.
smart_ptr<SqlNode> make_node_iterate(String label) { return smart_ptr<SqlNode>(new Node_Iterate(std::move(label))); }
smart_ptr<SqlNode> make_node_leave(String label) { return smart_ptr<SqlNode>(new Node_Leave(std::move(label))); }

smart_ptr<SqlNode> make_return_statement(smart_ptr<ENode> value) {
    return smart_ptr<SqlNode>(new Node_Return(std::move(value)));
}

smart_ptr<SqlNode> make_proc_def(String name, bool orReplace, smart_ptr<ParameterDefList> parameters, BlockRef body) {
    return smart_ptr<SqlNode>(new Node_Procedure_Def(std::move(name), orReplace, std::move(parameters), std::move(body)));
}

// The return type comes last, behind the body, although SQL writes it before the body.
smart_ptr<SqlNode> make_func_def(String name, bool orReplace, smart_ptr<ParameterDefList> parameters, BlockRef body,
                                 smart_ptr<ENode_TypeDef> returnType) {
    return smart_ptr<SqlNode>(new Node_Function_Def(std::move(name), orReplace, std::move(parameters), std::move(body),
                                                    std::move(returnType)));
}

smart_ptr<SqlNode> make_procedure_drop(String name, bool ifExists) {
    return smart_ptr<SqlNode>(new Node_ProcedureDropDef(std::move(name), ifExists));
}

smart_ptr<SqlNode> make_func_drop(String name, bool ifExists) {
    return smart_ptr<SqlNode>(new Node_FunctionDropDef(std::move(name), ifExists));
}

// Holds the procedure's name and its argument nodes; whether such a procedure exists is not asked
// here.
smart_ptr<SqlNode> make_call_statement(String name, smart_ptr<ArgumentArray> arguments) {
    return smart_ptr<SqlNode>(new Node_CallProcedureDef(std::move(name), std::move(arguments)));
}

// CASE x WHEN 1 ... WHEN 2 ... calls this twice and yields x = 1 and x = 2, each with its own
// clone of x. The operand is dereferenced, so it must not be null.
smart_ptr<I_ENode> make_case_condition(ENodeRefArg operand, ENodeRefArg value) {
    smart_ptr<ExprList> left = make_enode_list();
    smart_ptr<ExprList> right = make_enode_list();
    // Each WHEN compares a copy of its own, prepared on its own.
    left->AddItem(operand->CloneORX());
    // The value belongs to this WHEN alone, so it is not cloned: the list refers to the same node
    // the caller holds.
    right->AddItem(smart_ptr<I_ENode>(value.get()));
    // Both lists hold one item, so make_enode_pred_cmp takes its single-value branch and no row
    // comparison is made.
    return make_enode_pred_cmp(left, right, kPredEqual);
}

smart_ptr<Node_EcxeptionWhen> make_exception_when() { return smart_ptr<Node_EcxeptionWhen>(new Node_EcxeptionWhen); }
smart_ptr<ErrorCodeName_List> make_error_code_list() { return smart_ptr<ErrorCodeName_List>(new ErrorCodeName_List); }

// The message is an expression node, not finished text, while the designation is passed as a
// string.
smart_ptr<SqlNode> make_raise_error(String designation, smart_ptr<I_ENode> message) {
    return smart_ptr<SqlNode>(new Node_RaiseError(std::move(designation), std::move(message)));
}

smart_ptr<SqlNode> make_print_expr(smart_ptr<I_ENode> value) { return smart_ptr<SqlNode>(new Node_PrintExpr(std::move(value))); }

smart_ptr<SqlNode> make_condition_def(String name, String designation) {
    return smart_ptr<SqlNode>(new Node_ConditionDef(std::move(name), std::move(designation)));
}

// The second argument's type picks the overload: a query node here, the name of a variable in the
// next one.
smart_ptr<SqlNode> make_cursor_def(String name, smart_ptr<SqlNode> query) {
    return smart_ptr<SqlNode>(new Node_CursorDef(std::move(name), std::move(query)));
}

smart_ptr<SqlNode> make_cursor_def(String name, String variable) {
    return smart_ptr<SqlNode>(new Node_CursorDef(std::move(name), std::move(variable)));
}

smart_ptr<SqlNode> make_cursor_open(String name) { return smart_ptr<SqlNode>(new Node_CursorOpen(std::move(name))); }
smart_ptr<SqlNode> make_cursor_close(String name) { return smart_ptr<SqlNode>(new Node_CursorClose(std::move(name))); }

// The direction is handed on as a bare number, without a cast to an enum, and the offset is
// signed, so negative values pass through.
smart_ptr<SqlNode> make_cursor_fetch(String name, std::uint32_t direction, std::int32_t offset,
                                     smart_ptr<VariableName_List> names) {
    return smart_ptr<SqlNode>(new Node_CursorFetch(std::move(name), direction, offset, std::move(names)));
}

// The second argument lists variable names, not values; nothing is read from them here.
smart_ptr<SqlNode> make_node_exec(String name, smart_ptr<VariableName_List> bindNames) {
    return smart_ptr<SqlNode>(new Node_Execute(std::move(name), std::move(bindNames)));
}

}  // namespace orx::zsql
