// What the user type tree rules pass: the statement node, an action, and
// identifier lists.
#pragma once

#include <antlr/AST.hpp>

#include "sql/nodes/type_factories.h"

namespace orx::zsql {

using TypeCreateRef = smart_ptr<Node_Type_Create>;
using AlterTypeActionRef = smart_ptr<Node_Alter_Type_Action>;
using IdentListRef = smart_ptr<ENode_TypeDef::StringPtrArray>;

// Whether the node begins a method specification of CREATE TYPE.
bool IsMethodSpecificationStart(antlr::RefAST const& node);

// An empty list that owns its strings, room for 10.
inline IdentListRef NewIdentList() { return new ENode_TypeDef::StringPtrArray(10, kOwnItems); }

}  // namespace orx::zsql
