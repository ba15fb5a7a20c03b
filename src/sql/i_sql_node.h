// I_SqlNode (interface id 1954): a statement or clause node of the SQL
// layer. A statement node is prepared once in its environment (names
// resolved, types settled, plans made) and then executed; a deep copy of a
// tree goes through CloneTree (sql/clone_tree.h).
#pragma once

#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {
class Node_Explain;
}

namespace orx::zsql {

class SqlEnvironment;

class I_SqlNode : public virtual I_Unknown {
public:
    static constexpr unsigned int kIID = 1954;

    // A copy of the node (and its subtree), or null when the node cannot be copied.
    virtual smart_ptr<I_SqlNode> CloneSQL() = 0;
    // Runs the prepared statement; explain is null unless tuning notes are on.
    virtual void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) = 0;
    virtual void PreprocessSql(SqlEnvironment& env) = 0;
    virtual void CleanUpSql() = 0;
};

}  // namespace orx::zsql
