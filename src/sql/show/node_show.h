// Node_Show: the base of the statements that report the schema and the
// state of the engine as a result (SHOW TABLES, SHOW COLUMNS, ...). A SHOW
// statement is a query: each run makes a fresh internal temporary table in
// memory in the statement's database, the kind adds its columns and one
// row per reported object, and the table becomes the result cursor, which
// owns it and drops it from the database when the cursor goes.
//
// The kind adds its columns through the Add*Column helpers (in the order
// the result shows them) and writes each row between BeginRow and EndRow
// through the value objects the helpers returned. A cell a row does not
// write stays blank: NULL in a nullable column.
#pragma once

#include <cstdint>
#include <vector>

#include "sql/query/node_query_expr.h"
#include "tables/i_table_ex.h"
#include "zshared/values/i_value.h"

namespace orx::zsql {

class Node_Show : public Node_QueryExpr {
public:
    Node_Show() = default;
    Node_Show(Node_Show const& other);
    ~Node_Show() override;

    // A SHOW result has no select list: xZSQL_Semantic 0x55000.
    Node_SelectList* get_SelectList() const override;

protected:
    void DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    // The kind's columns and rows on get_Result().
    virtual void CreateResult(SqlEnvironment& env, Node_Explain* explain) = 0;
    // Hands the result table to a new cursor of the environment, which owns it.
    virtual void CreateCursor(SqlEnvironment& env);

    I_TableEx& get_Result() const { return *mResult; }

    // Column makers: a field of a type code (without properties: a String
    // holds 20 characters), a VarChar or a String of a maximum length, a
    // Text of a segment size. Each answers the column's writable value.
    I_Value* AddColumn(char const* name, std::uint32_t type, bool nullable = false);
    I_Value* AddVarCharColumn(char const* name, bool nullable = false, std::uint32_t maxLength = 2044);
    I_Value* AddStringColumn(char const* name, std::uint32_t maxLength, bool nullable = false);
    I_Value* AddTextColumn(char const* name, std::uint32_t segmentSize, bool nullable = false);

    void BeginRow();
    void EndRow();

private:
    I_Value* Keep(smart_ptr<I_FieldEx> field);

    smart_ptr<I_TableEx> mResult;  // the table of the run under way
    std::vector<smart_ptr<I_Value>> mValues;
};

// Writers of the cells several kinds share.
// "fld_encrypted", "fld_structure_encrypted", "fld_requires_encryption_key"
// of an object that can be encrypted; nothing for another.
void PutEncryption(I_Unknown const* object, I_Value* encrypted, I_Value* structure, I_Value* requiresKey);
// The number of the object's custom properties, when it keeps them.
void PutCustomPropertyCount(I_Unknown const* object, I_Value* count);
// The texts of a table kind and of a storage type; null for another value.
char const* TableKindText(std::uint32_t kind);
char const* StorageTypeText(std::uint32_t type);

}  // namespace orx::zsql
