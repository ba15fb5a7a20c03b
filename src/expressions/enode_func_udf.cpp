// The node of a call of a database's own SQL function.
#include "expressions/enode_func_udf.h"

#include "database/i_database_ex.h"
#include "expressions/environment.h"
#include "expressions/func_factory.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_stored_procedure.h"
#include "zshared/values/i_value_variant.h"

namespace orx {

std::atomic<UDF_ExecuteFn> pUDF_Execute{nullptr};
std::atomic<UDF_PrepareFn> pUDF_Prepare{nullptr};

namespace {

void DeclareUDF(I_DatabaseEx* db, String const& name) {
    if (FuncFactoryMap* map = db ? db->get_FuncFactory() : nullptr)
        RegisterFunc(name, &make_user_defined_func_null, *map, 0, 0);
}

}  // namespace

std::atomic<UDF_DeclareFn> pUDF_Declare{&DeclareUDF};

ENode_Func_UDF::ENode_Func_UDF(std::uint32_t resultType) : mDeclaredType(resultType) {
    mResultType = resultType;
    put_Volatility(kVolatile);
}

ENode_Func_UDF::ENode_Func_UDF(ENode_Func_UDF const& other)
    : ENode_Func(other), mDeclaredType(other.mDeclaredType), mReturnLength(other.mReturnLength) {}

smart_ptr<I_ENode> ENode_Func_UDF::Preprocess(Environment* env) {
    ENode_Func::Preprocess(env);
    mDatabase = env ? env->get_Database() : nullptr;
    std::uint32_t n = get_ChildCount();
    mArguments = new UDFArguments(n > 0 ? n : 1, kOwnItems);
    for (std::uint32_t i = 1; i <= n; ++i) mArguments->AddItem(get_Child(i));
    return nullptr;
}

void ENode_Func_UDF::SetCurrentRecID(RecID id) {
    if (!mArguments) return;
    for (std::uint32_t i = 1, n = mArguments->get_Count(); i <= n; ++i)
        if (smart_ptr<I_ENode> const& a = mArguments->get_ItemAt(i)) a->put_CurrentRecID(id);
}

std::uint32_t ENode_Func_UDF::define_length(RecID) {
    if (!mDatabase || mReturnLength != 0) return mReturnLength;
    String name(get_NodeName());
    smart_ptr<I_StoredProcedure> procedure = mDatabase->get_StoredProcedure(name);
    if (!procedure) throw xStoredProcedureError(0x92501, name);
    mReturnLength = procedure->get_ReturnLength();
    return mReturnLength;
}

smart_ptr<I_ENode> ENode_Func_UDF::Call(RecID id) {
    SetCurrentRecID(id);
    UDF_ExecuteFn execute = pUDF_Execute;
    String name(get_NodeName());
    smart_ptr<I_ENode> result = execute ? execute(mDatabase, name, mArguments) : nullptr;
    // Each call sets the flag afresh.
    mIsNull = !result;
    return result;
}

int ENode_Func_UDF::long_val(RecID id) {
    smart_ptr<I_ENode> r = Call(id);
    if (!r) return 0;
    int v = r->long_val(0);
    mIsNull = r->is_null();
    return v;
}

long long ENode_Func_UDF::llong_val(RecID id) {
    smart_ptr<I_ENode> r = Call(id);
    if (!r) return 0;
    long long v = r->llong_val(0);
    mIsNull = r->is_null();
    return v;
}

double ENode_Func_UDF::double_val(RecID id) {
    smart_ptr<I_ENode> r = Call(id);
    if (!r) return 0.0;
    double v = r->double_val(0);
    mIsNull = r->is_null();
    return v;
}

char16_t* ENode_Func_UDF::str_val(RecID id, char16_t* buffer, int length) {
    smart_ptr<I_ENode> r = Call(id);
    if (!r) return CopyTextToBuffer(nullptr, 0, buffer, length);
    char16_t* end = r->str_val(0, buffer, length);
    mIsNull = r->is_null();
    return end;
}

std::unique_ptr<String> ENode_Func_UDF::str_val(RecID id, int limit) {
    smart_ptr<I_ENode> r = Call(id);
    if (!r) return nullptr;
    std::unique_ptr<String> text = r->str_val(0, limit);
    mIsNull = r->is_null();
    if (mIsNull) return nullptr;
    return text;
}

smart_ptr<I_ENode> ENode_Func_UDF::array_val(RecID id) {
    smart_ptr<I_ENode> r = Call(id);
    if (!r) return nullptr;
    smart_ptr<I_ENode> items = r->array_val(id);
    mIsNull = r->is_null();
    return mIsNull ? nullptr : items;
}

smart_ptr<I_ValueVariant> ENode_Func_UDF::variant_val(RecID id) {
    smart_ptr<I_ENode> r = Call(id);
    if (!r) return nullptr;
    smart_ptr<I_ValueVariant> v = r->variant_val(id);
    mIsNull = r->is_null();
    return mIsNull ? nullptr : v;
}

ENode_Func* make_user_defined_func_null() { return new ENode_Func_UDF(I_ENode::kNull); }
ENode_Func* make_user_defined_func_int() { return new ENode_Func_UDF(I_ENode::kInt); }
ENode_Func* make_user_defined_func_double() { return new ENode_Func_UDF(I_ENode::kDouble); }
ENode_Func* make_user_defined_func_str() { return new ENode_Func_UDF(I_ENode::kString); }
ENode_Func* make_user_defined_func_datetime() { return new ENode_Func_UDF(I_ENode::kDateTime); }
ENode_Func* make_user_defined_func_date() { return new ENode_Func_UDF(I_ENode::kDate); }
ENode_Func* make_user_defined_func_time() { return new ENode_Func_UDF(I_ENode::kTime); }
ENode_Func* make_user_defined_func_money() { return new ENode_Func_UDF(I_ENode::kMoney); }
ENode_Func* make_user_defined_func_array() { return new ENode_Func_UDF(I_ENode::kArray); }
ENode_Func* make_user_defined_func_variant() { return new ENode_Func_UDF(I_ENode::kVariant); }

}  // namespace orx
