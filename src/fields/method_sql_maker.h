// The hook through which a field makes the SQL method of a calculated field
// from an expression tree handed to it at creation ("METHOD_TREE") or from
// its text ("METHOD_TEXT", compiled against the table). Fields sit below the
// schema objects and cannot name the method class, so the class registers
// its maker here when the library is loaded.
#pragma once

#include "expressions/i_enode.h"
#include "schema/routines/i_method.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_TableEx;

// With a tree the method runs it; without one it compiles the text against the table.
using MethodSqlMakerFn = smart_ptr<I_Method> (*)(smart_ptr<I_ENode> tree, String const& text, I_TableEx* table);

// Setting null unregisters the maker.
void put_MethodSqlMaker(MethodSqlMakerFn maker);
MethodSqlMakerFn get_MethodSqlMaker();

// A new SQL method over the tree, or over the text when the tree is null;
// null without a maker.
smart_ptr<I_Method> MakeMethodSqlThroughHook(smart_ptr<I_ENode> tree, String const& text, I_TableEx* table = nullptr);

}  // namespace orx
