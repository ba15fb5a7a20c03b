// Node_Explain_Imp: the EXPLAIN entry itself. Its fields are public because
// every step writes them directly; the setters of Node_Explain serve the
// lower layers, which see only that face. An entry owns its children (each
// held by one reference in the children array) and dumps as one line, then
// its children one level deeper.
//
// Not thread-safe: a tree belongs to the one statement run that made its
// root. Only the reference counts are atomic.
#pragma once

#include <cstdint>

#include "expressions/node.h"
#include "planner/plan/i_node_explain.h"
#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class Node_Explain_Imp : public Node, public Node_Explain {
public:
    using Children = ArrayOfSmartPtrs<smart_ptr<Node_Explain_Imp>>;

    Node_Explain_Imp() = default;
    // Copies the texts, numbers and flags, and the children as a tree through
    // the node registry, so that a shared entry stays shared in the copy.
    Node_Explain_Imp(Node_Explain_Imp const& source);

    std::uint32_t AddRef() const override { return Node::AddRef(); }
    std::uint32_t Release() const override { return Node::Release(); }
    void* QueryInterface(unsigned int iid) const override { return Node::QueryInterface(iid); }

    // A copy of the whole tree under this entry (a Node_Explain_Imp).
    smart_ptr<I_Node> Clone() override;

    // Appends the entry to the children; the first call makes the array.
    void AddChild(smart_ptr<Node_Explain_Imp> child);

    // Node_Explain
    Node_Explain_Imp* MakeNewChild() override;
    void put_Target(String const& text) override { target = text; }
    void put_Detail(String const& text) override { detail = text; }
    void put_Action(String const& text) override { action = text; }
    void put_StartTime(std::uint32_t ticks) override { start_time = ticks; }
    void put_EndTime(std::uint32_t ticks) override { end_time = ticks; }
    void put_UsesIndex(bool uses) override {
        uses_index = uses;
        uses_index_known = true;
    }
    void put_Rows(std::uint32_t n, bool print) override {
        rows = n;
        rows_known = print;
    }
    void put_RowsToScan(std::uint32_t n, bool print) override {
        rows_to_scan = n;
        rows_to_scan_known = print;
    }
    void Dump(I_OStream& stream) override;
    void DumpChilds(I_OStream& stream) override;

    // The line this entry dumps, without indentation and line feed.
    String DumpLine() const;

    String target;             // the kind of object: "Table", "Field", "SQL QUERY", ...
    String detail;             // which one: a name, "AND", "OR"
    String action;             // what the step did
    std::uint32_t start_time = 0;
    std::uint32_t end_time = 0;
    bool uses_index = false;
    std::uint32_t rows_to_scan = 0;
    std::uint32_t rows = 0;
    smart_ptr<Children> children;  // made by the first AddChild
    bool rows_known = false;
    bool uses_index_known = false;
    bool rows_to_scan_known = false;
};

}  // namespace orx
