// Method_SQL: the method of a calculated field that an SQL expression
// defines. It holds the expression's tree and evaluates it per record into
// the field's value. Texts are compiled by the expression compiler; until
// it exists a text compiles to no tree: the method then logs "Method
// compilation failed - " and answers NULL.
#pragma once

#include "expressions/i_enode.h"
#include "fields/i_field_ex.h"
#include "schema/i_method_sql.h"
#include "tables/i_table_ex.h"

namespace orx {

class Method_SQL : public I_Method_SQL {
    ORX_IMPLEMENT_REFCOUNT
public:
    // A method over a tree compiled already (null: none), with its text.
    Method_SQL(smart_ptr<I_ENode> tree, String text);

    void* QueryInterface(unsigned int iid) const override;

    String get_Text() const override { return mText; }
    // The new text replaces the tree, which is compiled from it again.
    void put_Text(String const& text) override;
    std::uint32_t get_Language() const override { return 1; }
    bool get_IsDirty() const override { return mTree && mTree->get_IsDirty(); }
    void UsePrevValues(bool use) override;
    // The tree's result for the record, converted to the value's type;
    // NULL while there is no tree.
    void Evaluate(RecID id, I_Value* value) override;
    void FinishCreate(I_FieldEx* field) override { mField = field; }
    bool DependOn(I_FieldEx const* field) const override { return mTree && mTree->DependOn(field); }
    I_JoinMixedFieldsNode* get_ExpressionNode() const override { return mTree.get(); }

    // The table the text is compiled against (not held).
    void put_Table(I_TableEx* table) { mTable = table; }
    bool get_IsCorrect();
    void ForgetCompiledCode() override { mTree = nullptr; }
    smart_ptr<I_ENode> get_Tree() const override { return mTree; }

private:
    // Compiles the text into the tree; logs the failure.
    void Compile();

    String mText;
    smart_ptr<I_ENode> mTree;
    I_TableEx* mTable = nullptr;
    I_FieldEx* mField = nullptr;
};

}  // namespace orx
