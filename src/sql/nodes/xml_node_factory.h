// The XML node factory of the FOR XML-style element calls: a query's
// XMLELEMENT describes an element, its attributes and contents. No XML
// structure is built by this system yet: both factories answer null, and
// the values of the calls reach the query only as select-list columns.
#pragma once

#include "expressions/i_enode.h"
#include "sql/nodes/i_xnode.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

// An element named name under parent over value (may be null).
smart_ptr<I_XNode> create_xml_element(smart_ptr<I_XNode> parent, String const& name, smart_ptr<I_ENode> value);
// An attribute named name of parent with value.
smart_ptr<I_XNode> create_xml_attribute(smart_ptr<I_XNode> parent, String const& name, smart_ptr<I_ENode> value);

}  // namespace orx::zsql
