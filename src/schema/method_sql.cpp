/*
 * Registers, while the library loads, a maker that wraps a tree and its text in a method, so other
 * code can create one without naming the class. The methods that need a tree call Compile first
 * when none is held, and evaluation hands the tree to AssignToValue.
 */
#include "schema/method_sql.h"

#include "fields/method_sql_maker.h"
#include "kernel/assign_to_value.h"
#include "kernel/logs.h"

namespace orx {
namespace {

smart_ptr<I_Method> MakeMethodSql(smart_ptr<I_ENode> tree, String const& text) {
    return smart_ptr<I_Method>(new Method_SQL(std::move(tree), text));
}

struct MethodSqlMakerRegistration {
    MethodSqlMakerRegistration() { put_MethodSqlMaker(&MakeMethodSql); }
} sRegistration;

}  // namespace

Method_SQL::Method_SQL(smart_ptr<I_ENode> tree, String text) : mText(std::move(text)), mTree(std::move(tree)) {}

void* Method_SQL::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<Method_SQL*>(this);
    return iid == I_Method_SQL::kIID ? static_cast<I_Method_SQL*>(self) : nullptr;
}

void Method_SQL::put_Text(String const& text) {
    mText = text;
    // The old tree must go first: Compile returns at once while a tree is held, and the old
    // expression would stay in force.
    ForgetCompiledCode();
    Compile();
}

void Method_SQL::Compile() {
    // No expression compiler yet: a text gives no tree.
    if (mTree) return;
    String detail;
    if (mField && mField->get_TableEx())
        detail << mField->get_TableEx()->get_Name() << "." << mField->get_Name();
    else
        detail << mText;
    LogWarning("Method compilation failed - ", detail, false);
}

// Without a tree each call runs Compile again, so each call logs again.
bool Method_SQL::get_IsCorrect() {
    if (!mTree) Compile();
    return mTree != nullptr;
}

void Method_SQL::UsePrevValues(bool use) {
    if (!mTree) Compile();
    if (mTree) mTree->UsePrevValues(use);
}

void Method_SQL::Evaluate(RecID id, I_Value* value) {
    if (!value) return;
    if (!mTree) Compile();
    AssignToValue(value, mTree.get(), id, false);
}

}  // namespace orx
