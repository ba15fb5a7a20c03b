// The node factories of procedural SQL, through which the tree builder
// makes the blocks, declarations, assignments, control statements and the
// routine statements.
#pragma once

#include "expressions/name_lists.h"
#include "sql/procedural/node_block.h"
#include "sql/procedural/node_cursors.h"
#include "sql/procedural/node_execute.h"
#include "sql/procedural/node_flow.h"
#include "sql/procedural/node_handlers.h"
#include "sql/procedural/node_procedure.h"
#include "sql/procedural/node_variables.h"

namespace orx::zsql {

using ENodeRefArg = smart_ptr<ENode> const&;

// The returned BlockRef holds the new block. The upper block comes as a plain pointer, and the
// factory itself takes no hold on it.
BlockRef make_node_block(Node_Block* upper, bool beginEnd);
// Starts empty; the caller adds the parameter definitions and passes the list to make_proc_def or
// make_func_def.
smart_ptr<ParameterDefList> make_parameter_list();
// The direction must be a number of EProcedureParamInOut, since it is not checked.
smart_ptr<ENode_ParameterDef> make_enode_parameterdef(String name, smart_ptr<ENode_TypeDef> type,
                                                      std::uint32_t direction, smart_ptr<ENode> defaultValue);
smart_ptr<SqlNode> make_variable_declaration(String name, smart_ptr<ENode_TypeDef> type, smart_ptr<ENode> value);
smart_ptr<SqlNode> make_assign_statement(smart_ptr<I_ENode> target, smart_ptr<I_ENode> value);
smart_ptr<SqlNode> make_assign_cursor(smart_ptr<VariableName_List> names, smart_ptr<SqlNode> query);
// Comes back empty; the caller adds the branches, an ELSE among them by way of
// make_else_condition.
smart_ptr<Node_If> make_node_if();
// The condition of an ELSE: always holds.
smart_ptr<I_ENode> make_else_condition();
// The condition must be an ENode_Pred; a general expression node, such as make_else_condition
// returns, does not fit without a conversion.
smart_ptr<SqlNode> make_node_while(smart_ptr<ENode_Pred> predicate, smart_ptr<SqlNode> body);
smart_ptr<SqlNode> make_node_repeat(smart_ptr<SqlNode> body, smart_ptr<ENode_Pred> predicate);
smart_ptr<SqlNode> make_node_loop(smart_ptr<SqlNode> body);
smart_ptr<SqlNode> make_node_iterate(String label);
smart_ptr<SqlNode> make_node_leave(String label);
smart_ptr<SqlNode> make_return_statement(smart_ptr<ENode> value);
smart_ptr<SqlNode> make_proc_def(String name, bool orReplace, smart_ptr<ParameterDefList> parameters, BlockRef body);
// Takes what make_proc_def takes, plus the return type at the end.
smart_ptr<SqlNode> make_func_def(String name, bool orReplace, smart_ptr<ParameterDefList> parameters, BlockRef body,
                                 smart_ptr<ENode_TypeDef> returnType);
smart_ptr<SqlNode> make_procedure_drop(String name, bool ifExists);
smart_ptr<SqlNode> make_func_drop(String name, bool ifExists);
smart_ptr<SqlNode> make_call_statement(String name, smart_ptr<ArgumentArray> arguments);
// The condition of a simple CASE's WHEN: operand = value.
smart_ptr<I_ENode> make_case_condition(ENodeRefArg operand, ENodeRefArg value);
// Both this node and the error code list below start empty and are filled by the caller.
smart_ptr<Node_EcxeptionWhen> make_exception_when();
smart_ptr<ErrorCodeName_List> make_error_code_list();
smart_ptr<SqlNode> make_raise_error(String designation, smart_ptr<I_ENode> message);
smart_ptr<SqlNode> make_print_expr(smart_ptr<I_ENode> value);
// Pairs a condition's name with its designation. Both are strings, so the compiler will not notice
// if they are swapped.
smart_ptr<SqlNode> make_condition_def(String name, String designation);
// A cursor over a query given as a node; the overload below names a variable instead.
smart_ptr<SqlNode> make_cursor_def(String name, smart_ptr<SqlNode> query);
smart_ptr<SqlNode> make_cursor_def(String name, String variable);
smart_ptr<SqlNode> make_cursor_open(String name);
smart_ptr<SqlNode> make_cursor_close(String name);
// Takes the direction as an unsigned number and the offset as a signed one; neither is checked for
// range.
smart_ptr<SqlNode> make_cursor_fetch(String name, std::uint32_t direction, std::int32_t offset,
                                     smart_ptr<VariableName_List> names);
// The bind list holds names of variables, not their values.
smart_ptr<SqlNode> make_node_exec(String name, smart_ptr<VariableName_List> bindNames);

}  // namespace orx::zsql
