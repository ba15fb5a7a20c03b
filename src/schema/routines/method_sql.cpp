/*
 * Compiles a calculated field's text against its table, evaluates the tree per record and writes
 * changed texts to the schema. A maker registered at load time creates the methods, usually before
 * their field is known. Goods found by such an early compile wait in mPendingGoods until
 * FinishCreate brings the field that becomes their consumer. Forgetting the code only drops the
 * tree; the next use that needs it compiles the text again.
 */
#include "schema/routines/method_sql.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "fields/method_sql_maker.h"
#include "kernel/objects/assign_to_value.h"
#include "kernel/process/client_context.h"
#include "kernel/objects/compile_expression.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "kernel/objects/set_dependency.h"
#include "schema/i_consumer.h"

namespace orx {
namespace {

smart_ptr<I_Method> MakeMethodSql(smart_ptr<I_ENode> tree, String const& text, I_TableEx* table) {
    if (tree) return smart_ptr<I_Method>(new Method_SQL(std::move(tree), text));
    // The returned temporary keeps its reference until the I_Method pointer has taken its own, so
    // the method is not released between the two.
    return smart_ptr<I_Method>(CreateMethod_SQL(table, text).get());
}

struct MethodSqlMakerRegistration {
    MethodSqlMakerRegistration() { put_MethodSqlMaker(&MakeMethodSql); }
} sRegistration;

I_Consumer* ConsumerOf(I_FieldEx* field) {
    return field ? static_cast<I_Consumer*>(field->QueryInterface(I_Consumer::kIID)) : nullptr;
}

}  // namespace

smart_ptr<Method_SQL> CreateMethod_SQL(I_TableEx* table, String const& text) {
    smart_ptr<Method_SQL> method(new Method_SQL(nullptr, text));
    // The table must be set before Compile, which makes no tree without one.
    method->put_Table(table);
    method->Compile();
    return method;
}

Method_SQL::Method_SQL(smart_ptr<I_ENode> tree, String text) : mText(std::move(text)), mTree(std::move(tree)) {}

void* Method_SQL::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<Method_SQL*>(this);
    return iid == I_Method_SQL::kIID ? static_cast<I_Method_SQL*>(self) : nullptr;
}

bool Method_SQL::Compile() {
    smart_ptr<ArrayOfPtrs<I_Goods*>> goods;
    mCompileError = String();
    try {
        // An empty text gives no tree and no error reason, unlike a text that fails to parse.
        mTree = mTable && !mText.isEmpty() ? CompileExpression(mTable, mText, goods) : nullptr;
        if (!mTree && !mText.isEmpty()) mCompileError = String("the text does not parse");
    } catch (xException const& e) {
        // Preparation refused the text (an unknown name, a type a function
        // does not take): no tree, and the reason is kept.
        mTree = nullptr;
        mCompileError = e.get_ErrorString();
        goods = nullptr;
    }
    // Dependencies are recorded only for a tree that was made, at once if the field is known and
    // is a consumer.
    if (mTree && goods) {
        if (I_Consumer* consumer = ConsumerOf(mField))
            SetDependency(consumer, goods.get());
        else
            mPendingGoods = goods;
    }
    LogWarningOnCompile();
    return true;
}

void Method_SQL::LogWarningOnCompile() const {
    if (mTree) return;
    String detail;
    if (mField && mField->get_TableEx())
        detail << mField->get_TableEx()->get_Name() << "." << mField->get_Name();
    else
        detail << mText;
    if (!mCompileError.isEmpty()) detail << ": " << mCompileError;
    LogWarning("Method compilation failed - ", detail, false);
}

void Method_SQL::FinishCreate(I_FieldEx* field) {
    mField = field;
    // A table given earlier by put_Table stays; the field's table only fills the gap.
    if (!mTable && field) mTable = field->get_TableEx();
    if (mPendingGoods) {
        SetDependency(ConsumerOf(field), mPendingGoods.get());
        mPendingGoods = nullptr;
    }
}

// Null means the change stays in memory, and then objectID and temporary are left untouched.
I_Schema* Method_SQL::PersistentStore(std::uint32_t& objectID, bool& temporary) const {
    auto* storable = mField ? static_cast<I_SchemaStorable*>(mField->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
    I_Schema* schema = storable ? storable->get_Schema() : nullptr;
    if (!schema || !schema->get_IsOpen() || storable->get_DbOpening()) return nullptr;
    objectID = storable->get_SchemaObjectID();
    temporary = mField->get_IsTemporary();
    return schema;
}

void Method_SQL::put_Text(String const& text) {
    std::uint32_t id = 0;
    bool temporary = false;
    I_Schema* schema = PersistentStore(id, temporary);
    // Tested before anything is assigned, so a refused call leaves text and tree as they were.
    // Temporary fields are exempt, as nothing of them is written.
    if (schema && !temporary && schema->get_IsReadOnly()) throw xDBError(0x51503);
    mText = text;
    ForgetCompiledCode();
    Compile();
    // The result of the compile is not asked for: a text that gives no tree is stored as well.
    if (!schema) return;
    // A temporary field only moves the change counter. Otherwise the length picks the call: 503
    // units go through SetProperty, 504 through SetPropertyText.
    if (temporary) {
        schema->IncreaseObjectsChangesCounter();
    } else if (text.length() < 504) {
        schema->SetProperty(id, kProp_MethodText, text, true);
    } else {
        schema->SetPropertyText(id, kProp_MethodText, text, true);
    }
}

bool Method_SQL::get_IsCorrect() {
    // The method may be released by what the compile tells: hold it.
    smart_ptr<Method_SQL> self(this);
    if (!mTree) Compile();
    return mTree != nullptr;
}

// Compiles nothing: without a tree there is no mode to reset.
void Method_SQL::PrepareForAddRecord() {
    if (mTree) mTree->SetOwnValueMode(false);
}

void Method_SQL::UsePrevValues(bool use) {
    if (!mTree) Compile();
    if (mTree) mTree->UsePrevValues(use);
}

void Method_SQL::Evaluate(RecID id, I_Value* value) {
    if (!value) return;
    if (!mTree) Compile();
    // The current database is set before the tree runs, so code that looks it up during evaluation
    // finds the one that owns the table.
    if (mTable)
        if (I_DatabaseEx* db = mTable->get_DatabaseEx())
            SetCurrentDb(static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)));
    AssignToValue(value, mTree.get(), id, false);
}

}  // namespace orx
