// The elements of a query's select list: an expression with an optional
// alias, *, **, t.* and t.**. The expression rules of the tree builder
// also hand the values inside an XMLELEMENT or XMLFOREST call on as
// expression elements.
//
// Prepared against the environment's FROM tables, each element appends its
// result columns to the result table (AppendFieldsTo) and answers whether
// a name or alias is one of them (FindInternalColumnIndex). * gives each
// FROM table's fields (calculated fields only over a derived source); **
// gives the record id and the object id first, then every field.
#pragma once

#include <cstdint>
#include <vector>

#include "expressions/i_enode.h"
#include "sql/sql_node.h"
#include "values/array_forms.h"
#include "zshared/strings/string.h"

namespace orx {
class I_FieldEx;
class I_TableEx;
class Table_Indirect;
}

namespace orx::zsql {

class SqlEnvironment;

class SelectList_Elem : public SqlNode {
public:
    SelectList_Elem() = default;
    SelectList_Elem(SelectList_Elem const& other) : SqlNode(other), mDerivedSource(other.mDerivedSource) {}

    void put_DerivedSource(bool on) { mDerivedSource = on; }
    virtual bool get_HasUserDefineAlias() const { return false; }
    virtual bool get_IsAggregative() const { return false; }
    // 1 or 2 for a chain of links or pointer fields ending in * or **, else 0.
    virtual std::uint32_t get_PointedAsterisks() const { return 0; }
    // Appends the element's columns to the result.
    virtual void AppendFieldsTo(Table_Indirect& result, SqlEnvironment& env);
    // The 1-based column among the element's own columns that the name
    // (qualified by table when not empty) names, or 0; `offset` counts the
    // element's columns either way.
    virtual std::uint32_t FindInternalColumnIndex(String const& table, String const& name, bool caseSensitive,
                                                  std::uint32_t& offset, bool* viaAlias) const;
    // The same for a name prepared to `value`: a column that reads the same
    // field of the same table of the join, or, for what an unqualified
    // `name` of a full join's shared column becomes, a value written as
    // that name.
    virtual std::uint32_t FindInternalColumnOfValue(I_ENode* value, String const& name, bool caseSensitive,
                                                    std::uint32_t& offset) const;

protected:
    bool mDerivedSource = false;
};

// One value of the select list and the column name it is given (empty:
// none written).
class SelectList_Elem_Expr : public SelectList_Elem {
public:
    SelectList_Elem_Expr(smart_ptr<I_ENode> value, String alias);
    SelectList_Elem_Expr(SelectList_Elem_Expr const& other);

    smart_ptr<I_ENode> const& get_Value() const { return mValue; }
    String const& get_Alias() const { return mAlias; }
    void put_Alias(String const& alias) { mAlias = alias; }

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    // The value resolved in the environment (its fields bound to the FROM tables).
    void PreprocessSql(SqlEnvironment& env) override;
    bool get_HasUserDefineAlias() const override { return mUserAlias; }
    bool get_IsAggregative() const override;
    std::uint32_t get_PointedAsterisks() const override { return mSource ? mSource->get_PointedAsterisks() : 0; }
    void AppendFieldsTo(Table_Indirect& result, SqlEnvironment& env) override;
    std::uint32_t FindInternalColumnIndex(String const& table, String const& name, bool caseSensitive,
                                          std::uint32_t& offset, bool* viaAlias) const override;
    std::uint32_t FindInternalColumnOfValue(I_ENode* value, String const& name, bool caseSensitive,
                                            std::uint32_t& offset) const override;

    // The value as written: each preparation starts from a fresh copy of it.
    smart_ptr<I_ENode> const& get_WrittenValue() const { return mSource; }
    // The column name: the alias, a plain field's own name, else No_name<position>.
    String ColumnName(std::uint32_t position) const;

private:

    smart_ptr<I_ENode> mSource;
    smart_ptr<I_ENode> mValue;
    String mAlias;
    bool mUserAlias = false;
};

// * (and, as its derived class, **): the fields of every FROM table.
class SelectList_Elem_Star : public SelectList_Elem {
public:
    SelectList_Elem_Star() = default;
    SelectList_Elem_Star(SelectList_Elem_Star const& other) : SelectList_Elem(other) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void AppendFieldsTo(Table_Indirect& result, SqlEnvironment& env) override;
    std::uint32_t FindInternalColumnIndex(String const& table, String const& name, bool caseSensitive,
                                          std::uint32_t& offset, bool* viaAlias) const override;
    std::uint32_t FindInternalColumnOfValue(I_ENode* value, String const& name, bool caseSensitive,
                                            std::uint32_t& offset) const override;

protected:
    virtual bool get_WithRecordIds() const { return false; }
    // The tables the star stands for, in FROM order, each with its position
    // in the table list (one table twice in a self-join is two); refilled at
    // every preparation.
    std::vector<std::pair<I_TableEx*, std::uint32_t>> mTables;
};

class SelectList_Elem_DoubleStar : public SelectList_Elem_Star {
public:
    SelectList_Elem_DoubleStar() = default;
    SelectList_Elem_DoubleStar(SelectList_Elem_DoubleStar const& other) : SelectList_Elem_Star(other) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;

protected:
    bool get_WithRecordIds() const override { return true; }
};

// t.* (and, as its derived class, t.**): the fields of one FROM item,
// known by its alias or, without one, by its table's name.
class SelectList_Elem_TableStar : public SelectList_Elem_Star {
public:
    explicit SelectList_Elem_TableStar(String table) : mTableName(std::move(table)) {}
    SelectList_Elem_TableStar(SelectList_Elem_TableStar const& other)
        : SelectList_Elem_Star(other), mTableName(other.mTableName) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    // No FROM item of the name: xTableError 0x70503.
    void PreprocessSql(SqlEnvironment& env) override;
    String const& get_TableName() const { return mTableName; }

protected:
    String mTableName;
};

class SelectList_Elem_TableDoubleStar : public SelectList_Elem_TableStar {
public:
    explicit SelectList_Elem_TableDoubleStar(String table) : SelectList_Elem_TableStar(std::move(table)) {}
    SelectList_Elem_TableDoubleStar(SelectList_Elem_TableDoubleStar const& other)
        : SelectList_Elem_TableStar(other) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;

protected:
    bool get_WithRecordIds() const override { return true; }
};

using SelectList = ArrayOfSmartPtrs<smart_ptr<SelectList_Elem>>;

// The fields a star shows of the table, in order: with record ids (**)
// RecID and OID where the table has them, then every field; without (*)
// the fields, calculated ones only when `calculated` is set.
std::vector<I_FieldEx*> StarColumns(I_TableEx& table, bool withRecordIds, bool calculated);

smart_ptr<SelectList_Elem_Expr> make_selectlist_elem_expr(smart_ptr<I_ENode> value, String const& alias);

}  // namespace orx::zsql
