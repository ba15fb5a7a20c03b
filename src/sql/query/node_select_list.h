// Node_SelectList: the select list of a query specification, its elements
// in written order (sql/nodes/select_list_elem.h). Prepared against the
// environment's FROM tables, it appends the result's columns to the result
// table of FROM and WHERE (AppendFieldsTo) and finds a result column by
// its name or alias for ORDER BY and GROUP BY. A column without a name of
// its own is named "No_name" and its 1-based position in the result.
//
// A chain of links or pointer fields ending in * or ** (f->g->*) stands
// for the fields of the table the chain reaches: preparation replaces it
// by one element per field, each read through the chain. The list keeps
// the elements as written apart from those in effect, so that every
// preparation expands afresh against the tables as they are then.
#pragma once

#include <cstdint>
#include <vector>

#include "expressions/field_nodes/enode_pointed_field.h"
#include "sql/nodes/select_list_elem.h"
#include "sql/sql_node.h"

namespace orx {
class ENode_Field_Desc;
class Table_Indirect;
}

namespace orx::zsql {

class Node_SelectList : public SqlNode {
public:
    explicit Node_SelectList(smart_ptr<SelectList> elements);
    Node_SelectList(Node_SelectList const& other);
    ~Node_SelectList() override;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    // Resolves the elements against the environment's tables.
    void PreprocessSql(SqlEnvironment& env) override;

    // The elements in effect: after a preparation, with the chain stars expanded.
    SelectList* get_Elements() const { return mElements.get(); }
    std::uint32_t get_Count() const { return mElements ? mElements->get_Count() : 0; }
    // Set over a derived source: * keeps calculated fields.
    void put_DerivedSource(bool on) { mDerivedSource = on; }
    bool get_HasAggregate() const { return mHasAggregate; }
    // Whether a value reads a placeholder: its column's type and room are
    // those of the values bound for the run that made it.
    bool get_ReadsPlaceholder() const { return mReadsPlaceholder; }
    // Whether the 1-based element's value holds a subquery.
    bool get_HoldsSubquery(std::uint32_t element) const {
        return element >= 1 && element <= mHoldsSubquery.size() && mHoldsSubquery[element - 1];
    }
    bool get_AnyHoldsSubquery() const { return mAnyHoldsSubquery; }
    // Whether a value takes a sequence's next value (or sets it): each row
    // of the result must be evaluated once.
    bool get_DrawsFromSequence() const { return mDrawsFromSequence; }
    // Whether a value calls a stored routine, which may write: each row of
    // the result is evaluated once too, not again at each read of it.
    bool get_CallsRoutine() const { return mCallsRoutine; }

    // Appends the result columns, named, to the result table.
    void AppendFieldsTo(Table_Indirect& result, SqlEnvironment& env);
    // The 1-based result column of the name (qualified by table, which may
    // be empty), or 0: an alias first, then a column's own name.
    // With `aliasesOnly`, only an alias.
    std::uint32_t FindColumnByNameOrAlias(String const& table, String const& name, bool caseSensitive,
                                          bool aliasesOnly = false) const;
    // The 1-based result column whose value is the name prepared to `value`
    // (SelectList_Elem::FindInternalColumnOfValue), or 0.
    std::uint32_t FindColumnOfValue(I_ENode* value, String const& name, bool caseSensitive) const;

    // Replaces the chain star at the 1-based position by an element per
    // field of the table the chain reaches (RecID and OID first for **);
    // answers how many stand there now.
    std::uint32_t PreprocessPointedAsterisk(SqlEnvironment& env, smart_ptr<SelectList_Elem> element,
                                            std::uint32_t position);

private:
    // Puts an element reading the field through the steps at the 1-based position.
    void AddPointedFieldElement(smart_ptr<ENode_Field_Desc> chain, smart_ptr<PointedSteps> steps, I_FieldEx* field,
                                std::uint32_t position);

    smart_ptr<SelectList> mWritten;
    smart_ptr<SelectList> mElements;
    bool mDerivedSource = false;
    bool mHasAggregate = false;
    bool mReadsPlaceholder = false;
    std::vector<bool> mHoldsSubquery;
    bool mAnyHoldsSubquery = false;
    bool mDrawsFromSequence = false;
    bool mCallsRoutine = false;
};

}  // namespace orx::zsql
