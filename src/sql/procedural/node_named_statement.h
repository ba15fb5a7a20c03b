// Node_NamedStatement: a statement of procedural SQL that carries one name
// and nothing else: the cursor of OPEN and CLOSE, the label of ITERATE and
// LEAVE. Each kind gives its dump title (kDumpTitle) and its run; the copy,
// the name and the dump (the title, then one level deeper the name) are
// shared here.
#pragma once

#include <utility>

#include "expressions/dump_helpers.h"
#include "sql/sql_node.h"

namespace orx::zsql {

template <class Kind>
class Node_NamedStatement : public SqlNode {
public:
    explicit Node_NamedStatement(String name) : mName(std::move(name)) {}

    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Kind(static_cast<Kind const&>(*this))); }
    void Dump(I_OStream& stream) override {
        print(stream, Kind::kDumpTitle);
        stream.IndentRight();
        print(stream, mName);
        stream.IndentLeft();
    }
    String const& get_Name() const { return mName; }

protected:
    String mName;
};

}  // namespace orx::zsql
