// CONVERT RDBLINK key_table.key = pointer_table.pointer INTO column: fills
// an ObjectPtr field of the pointer table from the link on values that the
// key and the pointer fields make, so that each record points at the record
// its pointer value named. The INTO column is of the pointer table unless
// it names its table.
#pragma once

#include <utility>

#include "sql/sql_node.h"

namespace orx {
class I_FieldEx;
class I_FldObjectPtr;
}  // namespace orx

namespace orx::zsql {

// A column as the statement names it: its table (empty: the pointer
// table) and its name.
using NamedColumn = std::pair<String, String>;

class Node_Convert_RDBLink : public SqlNode {
public:
    Node_Convert_RDBLink(NamedColumn key, NamedColumn pointer, NamedColumn into)
        : mKey(std::move(key)), mPointer(std::move(pointer)), mInto(std::move(into)) {}
    Node_Convert_RDBLink(Node_Convert_RDBLink const& other)
        : SqlNode(other), mKey(other.mKey), mPointer(other.mPointer), mInto(other.mInto) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    // Table 0x70503 or field 0x8050B not found; an INTO field that is no
    // ObjectPtr field 0x8050A (its name and type); tables that do not fit
    // the ObjectPtr field's link 0x81505.
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    NamedColumn mKey;
    NamedColumn mPointer;
    NamedColumn mInto;
    I_FieldEx* mKeyField = nullptr;
    I_FieldEx* mPointerField = nullptr;
    I_FldObjectPtr* mIntoField = nullptr;
};

}  // namespace orx::zsql
