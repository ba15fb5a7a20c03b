// What the link tree rules pass: the record lists and ALTER LINK actions,
// and the number a link type is written as.
#pragma once

#include <cstdint>
#include <string>

#include "sql/nodes/link_factories.h"

namespace orx::zsql {

using LinkListRef = smart_ptr<Node_Link_ListOfRecords>;
using AlterLinkActionRef = smart_ptr<Node_AlterLinkAction>;
using AlterLinkActionsRef = smart_ptr<AlterLinkActionArray>;

// The digits as a link type; past 16 bits 0xFFFF (a type no link has).
std::uint16_t LinkTypeNumber(std::string const& digits);

}  // namespace orx::zsql
