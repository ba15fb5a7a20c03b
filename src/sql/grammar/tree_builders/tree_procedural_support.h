// What the procedural tree rules share: the node factories of procedural
// SQL and the test that tells a CALL statement from the query that the
// parser makes of it.
#pragma once

#include <antlr/AST.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "sql/nodes/procedural_factories.h"
#include "sql/procedural/node_procedure.h"

namespace orx::zsql {

// A QUERY_EXPRESSION whose only child is a CALL and after which no result
// form (FOR XML, JSON, REPORT) stands: the statement CALL, not a query over
// a procedure's result.
bool IsCallStatement(antlr::RefAST const& node);

// A "report" node that begins the statement REPORT project.report FROM
// ...: in a block it follows the statement before it as a sibling, as the
// result form FOR REPORT project.report would, and only the FROM after
// the two names tells them apart.
bool IsReportStatement(antlr::RefAST const& node);

// The count of FETCH ABSOLUTE and RELATIVE; past 2147483647 refused with
// xZSQL_Semantic 0x55502 rather than wrapped.
std::int32_t FetchOffset(std::string const& digits);

// Gives the loop or BEGIN ... END block its label. A closing label that
// differs from the opening one is refused (xZSQL_Semantic 0x55501).
void put_StatementLabel(smart_ptr<SqlNode> const& statement, String const& label, String const& closing);

}  // namespace orx::zsql
