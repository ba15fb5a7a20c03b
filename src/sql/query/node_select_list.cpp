#include "sql/query/node_select_list.h"

#include "expressions/dump_helpers.h"
#include "kernel/exceptions.h"
#include "sql/query/copy_node.h"

namespace orx::zsql {

Node_SelectList::Node_SelectList(smart_ptr<SelectList> elements) : mElements(std::move(elements)) {}

Node_SelectList::Node_SelectList(Node_SelectList const& other)
    : SqlNode(other), mElements(CopyNodeList(other.mElements.get())) {}

Node_SelectList::~Node_SelectList() = default;

smart_ptr<I_Node> Node_SelectList::Clone() { return smart_ptr<I_Node>(new Node_SelectList(*this)); }

void Node_SelectList::Dump(I_OStream& stream) {
    print(stream, "SelectList");
    stream.IndentRight();
    for (std::uint32_t i = 1; i <= get_Count(); ++i) print(stream, smart_ptr<I_Node>(mElements->get_ItemAt(i).get()));
    stream.IndentLeft();
}

void Node_SelectList::PreprocessSql(SqlEnvironment&) { throw xFeatureError(0xA000, "SELECT"); }
void Node_SelectList::AppendFieldsTo(Table_Indirect&, SqlEnvironment&) { throw xFeatureError(0xA000, "SELECT"); }
std::uint32_t Node_SelectList::FindColumnByNameOrAlias(String const&, String const&, bool) const { return 0; }

}  // namespace orx::zsql
