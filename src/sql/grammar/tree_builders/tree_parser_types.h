// The types the tree builder's rules take and answer, named once so that
// the tree grammar's rule headers stay free of template commas (the tool
// splits a rule's arguments at each comma).
#pragma once

#include <antlr/AST.hpp>
#include <string>

#include "expressions/enode.h"
#include "expressions/functions/enode_func_case.h"
#include "expressions/enode_type_def.h"
#include "planner/predicates/enode_pred.h"
#include "planner/predicates/enode_truth_value.h"
#include "sql/nodes/i_xnode.h"
#include "sql/nodes/select_list_elem.h"
#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {
class I_DatabaseEx;
}

namespace orx::zsql {

using ENodeRef = smart_ptr<ENode>;
using PredRef = smart_ptr<ENode_Pred>;
using TypeDefRef = smart_ptr<ENode_TypeDef>;
using TruthRef = smart_ptr<ENode_Truth_Value>;
using SimpleCaseRef = smart_ptr<ENode_Func_SimpleCase>;
using SearchedCaseRef = smart_ptr<ENode_Func_SearchedCase>;
using ENodeListRef = smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>>;
using ExprListRef = ENodeListRef;
// The select-list elements an XML call adds to; null where no select list is built.
using SelectListRef = smart_ptr<SelectList>;
// The XML node new elements go under; null where there is none.
using XNodeRef = smart_ptr<I_XNode>;

// The node a builder answered, as the expression node every node class is;
// null stays null.
ENodeRef AsENode(smart_ptr<I_ENode> const& node);
// The same for a condition; a node that is no predicate is refused with
// xFeatureError 0xA000 naming what stands for it.
PredRef AsPred(smart_ptr<I_ENode> const& node, char const* what);

// A tree form the builder walks but has no node for yet: xFeatureError
// 0xA000 naming the form.
[[noreturn]] void RefuseTreeForm(antlr::RefAST const& node);
[[noreturn]] void RefuseTreeForm(std::string const& what);

}  // namespace orx::zsql
