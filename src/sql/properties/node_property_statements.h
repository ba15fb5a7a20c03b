// The three property statements, each over the scope named after OF:
//
//   SET PROPERTY name [, name ...] [OF scope] TO value [, value ...]
//   GET PROPERTY name [, name ...] [OF scope]   (a query: one row, a column per name)
//   SHOW PROPERTIES [OF scope]                   (a query: a row per property)
//
// SET checks every name when it is prepared: a read-only name, an
// encryption flag or a name the object cannot take fails the statement
// before anything changes. When it runs it reads every value first and
// refuses a NULL for a built-in property or a value the property cannot
// take; then it applies the values in order, and a failure puts back what
// the statement had changed, so a list of properties is applied whole or
// not at all.
//
// SHOW's columns: "fld_name", "fld_prop_value" (texts), "fld_isSystem",
// "fld_isReadOnly", "fld_isTemporary", "fld_isInherited" (Booleans); the
// scope's rows, then the localizable, encryption and custom rows.
#pragma once

#include <memory>
#include <vector>

#include "expressions/name_lists.h"
#include "sql/properties/property_scope.h"
#include "sql/query/node_query_expr.h"
#include "sql/sql_node.h"

namespace orx {
class I_ENode;
}

namespace orx::zsql {

using PropertyValueList = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

class Node_SetProperty : public SqlNode {
public:
    explicit Node_SetProperty(std::unique_ptr<PropertyScope> scope);
    Node_SetProperty(Node_SetProperty const& other);
    ~Node_SetProperty() override;

    void SetPropNames(smart_ptr<PropertyName_List> names) { mNames = std::move(names); }
    void SetPropValues(smart_ptr<PropertyValueList> values) { mValues = std::move(values); }
    PropertyScope& get_Scope() const { return *mScope; }

    smart_ptr<I_Node> Clone() override;
    // "Set_Property", then one level deeper the scope, the names, "=" and
    // the values.
    void Dump(I_OStream& stream) override;
    // More names than values: xCardinalitySQLError 0x21501; fewer: 0x21502.
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    // Prepares and runs a copy of the statement on another database than
    // the environment's (the WITH SET PROPERTY clause of CREATE DATABASE).
    void RunOn(I_DatabaseEx& db, SqlEnvironment& env, Node_Explain* explain);

private:
    // What each name turned into at preparation.
    struct Item {
        int code = kCustomProperty;
        bool builtIn = false;
        EValueForm form = EValueForm::kText;
    };

    PropertyValue Evaluate(std::uint32_t position, Item const& item);
    PropertyValue Current(std::uint32_t position, Item const& item, SqlEnvironment& env);
    void Apply(std::uint32_t position, Item const& item, PropertyValue const& value, SqlEnvironment& env);

    std::unique_ptr<PropertyScope> mScope;
    smart_ptr<PropertyName_List> mNames;
    smart_ptr<PropertyValueList> mValues;
    std::vector<Item> mItems;
};

class Node_GetProperty : public Node_QueryExpr {
public:
    explicit Node_GetProperty(std::unique_ptr<PropertyScope> scope);
    Node_GetProperty(Node_GetProperty const& other);
    ~Node_GetProperty() override;

    void SetPropNames(smart_ptr<PropertyName_List> names) { mNames = std::move(names); }
    PropertyScope& get_Scope() const { return *mScope; }

    smart_ptr<I_Node> Clone() override;
    std::uint32_t get_ColumnCount() const override { return mNames ? mNames->get_Count() : 0; }

protected:
    // "Get_Property", then one level deeper the scope and the names.
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment& env) override;
    void DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    std::unique_ptr<PropertyScope> mScope;
    smart_ptr<PropertyName_List> mNames;
    std::vector<int> mCodes;
};

class Node_ShowProperty : public Node_QueryExpr {
public:
    explicit Node_ShowProperty(std::unique_ptr<PropertyScope> scope);
    Node_ShowProperty(Node_ShowProperty const& other);
    ~Node_ShowProperty() override;

    PropertyScope& get_Scope() const { return *mScope; }

    smart_ptr<I_Node> Clone() override;
    std::uint32_t get_ColumnCount() const override { return 6; }
    // Every row, as the statement would list them now.
    PropertyRows MakeRows(SqlEnvironment& env);

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment& env) override;
    void DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    std::unique_ptr<PropertyScope> mScope;
};

// The column names of GET PROPERTY: each name as written, or none (the
// column is then "No_name" and its number) for a name that is no well-formed
// identifier or repeats an earlier name.
smart_ptr<ArrayOfPtrs<String*>> GetColumnNames(PropertyName_List const* names);

}  // namespace orx::zsql
