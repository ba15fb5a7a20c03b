// FROM items. Node_TableRef is the base of every item and holds the table
// the item stands for once prepared. Node_Table_NonJoin is a single item: a
// table or view by its name, or a derived table (a query in parentheses),
// each with an optional alias.
//
// A view runs the query its stored text compiles to (compiled again at each
// preparation), as a derived table runs its own. Their rows are a material
// result: the item's query is prepared in an environment of its own, run,
// and copied into an internal temporary table made at preparation, which
// stands in the query's table list as a table would; each run of the
// statement runs the item's query again and copies its rows afresh, so a
// second run sees the data and bindings as they are then. A name of a
// named query of the statement (WITH) reads that query's material result,
// shared by every item of the name.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sql/sql_node.h"
#include "sql/statement_runs.h"
#include "tables/i_table_ex.h"
#include "values/array_forms.h"

namespace orx {
class I_View;
}

namespace orx::zsql {

class I_SqlDatabase;
class Node_QueryExpr;
class Node_QueryWith;
struct WithReaderLink;

class Node_TableRef : public SqlNode {
public:
    Node_TableRef() = default;
    Node_TableRef(Node_TableRef const& other) : SqlNode(other) {}

    smart_ptr<I_Node> Clone() override;
    smart_ptr<I_TableEx> const& get_Table() const { return mTable; }

protected:
    smart_ptr<I_TableEx> mTable;
};

using TableRefList = ArrayOfSmartPtrs<smart_ptr<Node_TableRef>>;

class Node_Table_NonJoin : public Node_TableRef {
public:
    Node_Table_NonJoin(String name, String alias);
    Node_Table_NonJoin(smart_ptr<Node_QueryExpr> query, String alias);
    Node_Table_NonJoin(Node_Table_NonJoin const& other);
    ~Node_Table_NonJoin() override;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    // A table enters the environment's table list; a view or derived table
    // has its query prepared in an environment of its own.
    void PreprocessSql(SqlEnvironment& env) override;
    // A derived table or view runs its query; its result becomes the table.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void CleanUpSql() override;

    String const& get_Name() const { return mName; }
    String const& get_Alias() const { return mAlias; }
    // The name the item is known by in the query: its alias, else its name.
    String const& get_VisibleName() const { return mAlias.isEmpty() ? mName : mAlias; }
    Node_QueryExpr* get_Query() const { return mQuery.get(); }
    // A derived table, a view or a named query: its table is a material result.
    bool get_IsDerived() const { return mQuery != nullptr || mWith != nullptr; }
    std::uint32_t get_JoinColumnIndex() const { return mQuery ? 0 : mJoinColumnIndex; }
    // Whether the field is a column of this derived table or view that its
    // query fills with the NULL constant alone: a column of no type, as the
    // constant is, for a set operation or a VALUES over it.
    bool get_HoldsBareNull(I_FieldEx const& field) const;

private:
    // Whether the query whose rows the table holds (a derived table's, a
    // view's or a named query's) fills the column with NULL alone.
    bool ColumnIsOfNoType(std::uint16_t column) const;
    void PreprocessSql_Table(SqlEnvironment& env);
    void PreprocessSql_Query(SqlEnvironment& env);
    // The query's own environment of an earlier preparation goes.
    void ResetQueryEnvironment();
    // Runs the item's query and copies its rows into the material table.
    void Materialise(Node_Explain* explain);
    // A view's step in the caller's explain tree (none without one, or for a
    // derived table), and its end with the rows the view gave.
    Node_Explain* ViewStep(Node_Explain* explain) const;
    void EndViewStep(Node_Explain* step) const;
    void Register(SqlEnvironment& env);

    String mName;
    String mAlias;
    smart_ptr<Node_QueryExpr> mQuery;
    std::uint32_t mJoinColumnIndex = 0;
    I_View* mView = nullptr;  // the database keeps it alive
    std::shared_ptr<WithReaderLink> mWith;  // the named query read
    std::vector<bool> mOfNoType;  // of the query's columns, from 1 (ColumnsOfNoType)
    SqlEnvironment* mQueryEnv = nullptr;  // owned: the derived query's own environment
    std::vector<String> mViewColumns;
    bool mFreshFromPreparation = false;  // the material rows were copied by the preparation
    ReadAheadStamp mPreparedAt;          // when they were
    // The rows the derived query gave at a preparation, shared with the
    // item's copies: a copy prepared within the same preparation (a FROM
    // list prepared again as a list holding a join, or tried first) takes
    // them while they stand, rather than running the query, and the
    // routines it calls, once more.
    struct PreparedRows {
        smart_ptr<I_TableEx> table;  // the material table of the item that holds them
        ReadAheadStamp at;
    };
    std::shared_ptr<PreparedRows> mPreparedRows;
    // Drops the material table, which then holds no prepared rows.
    void DropMaterial(I_SqlDatabase* readers = nullptr);
};

}  // namespace orx::zsql
