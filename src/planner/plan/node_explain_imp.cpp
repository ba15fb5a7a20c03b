/*
 * Builds, copies and prints the tree of timed EXPLAIN entries. A step gets its entry from
 * MakeNewChild, which appends it through AddChild, and the finished tree is printed by Dump and
 * DumpChilds calling each other, one indentation deeper per generation. Copying recurses in the
 * same way: Clone runs the copy constructor, which copies the children array and every entry in it
 * through the node registry.
 */
#include "planner/plan/node_explain_imp.h"

#include "zshared/containers/node_registry.h"

namespace orx {

namespace {

constexpr std::uint32_t kFirstChildrenRoom = 10;

}  // namespace

Node_Explain_Imp::Node_Explain_Imp(Node_Explain_Imp const& source)
    : I_Unknown(),
      Node(source),
      Node_Explain(),
      target(source.target),
      detail(source.detail),
      action(source.action),
      start_time(source.start_time),
      end_time(source.end_time),
      uses_index(source.uses_index),
      rows_to_scan(source.rows_to_scan),
      rows(source.rows),
      rows_known(source.rows_known),
      uses_index_known(source.uses_index_known),
      rows_to_scan_known(source.rows_to_scan_known) {
    children = CopyThroughRegistry<Children>(source.children.get(), [&source] {
        Children const& from = *source.children;
        smart_ptr<Children> copy(new Children(from.get_Count(), kOwnItems));
        // Positions in the array run from 1 to get_Count() inclusive, here and in DumpChilds.
        for (std::uint32_t i = 1; i <= from.get_Count(); ++i) {
            Node_Explain_Imp* child = from.get_ItemAt(i).get();
            copy->AddItem(CopyThroughRegistry<Node_Explain_Imp>(
                child, [child] { return smart_ptr<Node_Explain_Imp>(new Node_Explain_Imp(*child)); }));
        }
        return copy;
    });
}

smart_ptr<I_Node> Node_Explain_Imp::Clone() {
    // Declared before the copy so that one registry scope spans the whole recursion of the copy
    // constructor.
    StNodeRegistry scope;
    return smart_ptr<I_Node>(new Node_Explain_Imp(*this));
}

void Node_Explain_Imp::AddChild(smart_ptr<Node_Explain_Imp> child) {
    if (!children) children = smart_ptr<Children>(new Children(kFirstChildrenRoom, kOwnItems));
    children->AddItem(std::move(child));
}

Node_Explain_Imp* Node_Explain_Imp::MakeNewChild() {
    smart_ptr<Node_Explain_Imp> child(new Node_Explain_Imp);
    // Taken before the move, which leaves child empty; from then on the reference in the children
    // array keeps the entry alive.
    Node_Explain_Imp* entry = child.get();
    AddChild(std::move(child));
    return entry;
}

String Node_Explain_Imp::DumpLine() const {
    // The pieces are joined as they stand: two blanks fall between a detail's
    // bracket and " DO ", and between the action's " : " and " USES INDEX".
    String line;
    // For example, target "Field", detail "Name", action "FindNulls", 2 ticks and 3 rows give "FOR
    // Field [Name]  DO FindNulls : TIME = 2 : ROWS = 3".
    if (!target.isEmpty()) line << "FOR " << target << " ";
    if (!detail.isEmpty()) line << "[" << detail << "] ";
    if (!action.isEmpty()) line << " DO " << action << " : ";
    if (uses_index_known) line << " USES INDEX = " << (uses_index ? "TRUE" : "FALSE") << " : ";
    if (rows_to_scan_known) line << "ROWS TO SCAN = " << rows_to_scan << " : ";
    // Unsigned arithmetic keeps the difference right across a wrap.
    std::uint32_t const elapsed = end_time - start_time;
    // Printed without a flag, unlike the counts. A start of 0xFFFFFFFE and an end of 3 give 5.
    line << "TIME = " << elapsed << " : ";
    if (rows_known) line << "ROWS = " << rows;
    return line;
}

void Node_Explain_Imp::Dump(I_OStream& stream) {
    stream.WriteIndent();
    String line = DumpLine();
    line << char16_t(10);
    stream.put(line.c_str(), static_cast<int>(line.length()));
    DumpChilds(stream);
}

void Node_Explain_Imp::DumpChilds(I_OStream& stream) {
    if (!children) return;
    // Paired with IndentLeft below, so that the next sibling of this entry is written at its own
    // depth again.
    stream.IndentRight();
    for (std::uint32_t i = 1; i <= children->get_Count(); ++i) children->get_ItemAt(i)->Dump(stream);
    stream.IndentLeft();
}

}  // namespace orx
