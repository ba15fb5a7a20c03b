// Method_SQL: the method of a calculated field that an SQL expression
// defines. It holds the expression's text and its tree compiled against the
// field's table, evaluates the tree per record into the field's value, and
// makes the field a consumer of the schema objects the expression uses
// (sequences, types), so the field is told when one changes or goes.
//
// A text is compiled when the method is made from it, at every put_Text, and
// lazily (get_IsCorrect, Evaluate, UsePrevValues) while no tree is held. A
// text that does not compile is no exception here: the method holds no tree,
// answers false to get_IsCorrect, keeps the reason (get_CompileError) and
// logs "Method compilation failed - " with the field (table.field) or the
// text. A method made from a tree keeps it until its text changes or its
// code is forgotten.
//
// Ownership: the tree is shared; the table and the field are not held (the
// field owns the method through its storage). Threading: used under the
// serialisation of the table's database.
#pragma once

#include "expressions/i_enode.h"
#include "fields/i_field_ex.h"
#include "schema/i_goods.h"
#include "schema/routines/i_method_sql.h"
#include "tables/i_table_ex.h"
#include "values/array_forms.h"

namespace orx {

class I_Schema;

class Method_SQL : public I_Method_SQL {
    ORX_IMPLEMENT_REFCOUNT
public:
    // A method over a tree compiled already (null: none), with its text.
    Method_SQL(smart_ptr<I_ENode> tree, String text);

    void* QueryInterface(unsigned int iid) const override;

    String get_Text() const override { return mText; }
    // The new text replaces the tree and is compiled at once; on a field of
    // an open database it is written to the schema (a read-only one refuses
    // with xDBError 0x51503, changing nothing).
    void put_Text(String const& text) override;
    std::uint32_t get_Language() const override { return 1; }
    bool get_IsDirty() const override { return mTree && mTree->get_IsDirty(); }
    void UsePrevValues(bool use) override;
    // The tree's result for the record, converted to the value's type; the
    // value is left NULL while the text does not compile.
    void Evaluate(RecID id, I_Value* value) override;
    void FinishCreate(I_FieldEx* field) override;
    bool DependOn(I_FieldEx const* field) const override { return mTree && mTree->DependOn(field); }
    I_JoinMixedFieldsNode* get_ExpressionNode() const override { return mTree.get(); }
    void ForgetCompiledCode() override { mTree = nullptr; }
    smart_ptr<I_ENode> get_Tree() const override { return mTree; }
    bool get_IsCorrect() override;
    String get_CompileError() const override { return mCompileError; }

    // The table the text is compiled against (not held).
    void put_Table(I_TableEx* table) { mTable = table; }
    // Lets the tree read the record buffer again (a new record is added).
    void PrepareForAddRecord();
    // Compiles the text into the tree; always true (a failure leaves no tree).
    bool Compile();

private:
    void LogWarningOnCompile() const;
    // The change is written to the schema: the field's store is open and the
    // database is not reading its schema.
    I_Schema* PersistentStore(std::uint32_t& objectID, bool& temporary) const;

    String mText;
    smart_ptr<I_ENode> mTree;
    I_TableEx* mTable = nullptr;
    I_FieldEx* mField = nullptr;
    smart_ptr<ArrayOfPtrs<I_Goods*>> mPendingGoods;
    String mCompileError;
};

// A new method of the table over the text, compiled.
smart_ptr<Method_SQL> CreateMethod_SQL(I_TableEx* table, String const& text);

}  // namespace orx
