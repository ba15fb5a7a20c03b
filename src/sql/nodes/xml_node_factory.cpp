/*
 * Both factories ignore their arguments and answer null, so callers must expect no node.
 */
#include "sql/nodes/xml_node_factory.h"

namespace orx::zsql {

smart_ptr<I_XNode> create_xml_element(smart_ptr<I_XNode>, String const&, smart_ptr<I_ENode>) { return nullptr; }

smart_ptr<I_XNode> create_xml_attribute(smart_ptr<I_XNode>, String const&, smart_ptr<I_ENode>) { return nullptr; }

}  // namespace orx::zsql
