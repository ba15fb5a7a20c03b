// The node of a call of a database's own SQL function.
#include "expressions/functions/enode_func_udf.h"

#include "database/i_database_ex.h"
#include "expressions/environment.h"
#include "expressions/functions/func_factory.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_stored_procedure.h"
#include "zshared/values/i_value_variant.h"

namespace orx {

// Evaluates calls of SQL functions by handing them to hooks that another layer installs.
// Preprocess binds the node to a database and gathers its arguments. Each value accessor then goes
// through Answer to Call, which positions the arguments, runs the body and passes the RETURN value
// to a reader. The reader takes both value and NULL flag while the answered node still exists.
// Preprocess must come before evaluation, since the database and argument list are empty until
// then.
std::atomic<UDF_ExecuteFn> pUDF_Execute{nullptr};
std::atomic<UDF_PrepareFn> pUDF_Prepare{nullptr};
std::atomic<UDF_PrepareCallFn> pUDF_PrepareCall{nullptr};

namespace {

// Enters the name with the maker of the NULL type. A name already in the map keeps its entry, and
// without a database or a map nothing happens.
void DeclareUDF(I_DatabaseEx* db, String const& name) {
    if (FuncFactoryMap* map = db ? db->get_FuncFactory() : nullptr)
        RegisterFunc(name, &make_user_defined_func_null, *map, 0, 0);
}

}  // namespace

// Starts with a working default, unlike the three hooks above, which stay null until set and are
// tested before use.
std::atomic<UDF_DeclareFn> pUDF_Declare{&DeclareUDF};

ENode_Func_UDF::ENode_Func_UDF(std::uint32_t resultType) : mDeclaredType(resultType) {
    mResultType = resultType;
    put_Volatility(kVolatile);
}

// The database, the arguments and the prepared body are left at their empty defaults: the
// original's list refers to the original's children.
ENode_Func_UDF::ENode_Func_UDF(ENode_Func_UDF const& other)
    : ENode_Func(other), mDeclaredType(other.mDeclaredType), mReturnLength(other.mReturnLength) {}

smart_ptr<I_ENode> ENode_Func_UDF::Preprocess(Environment* env) {
    // The base runs before the arguments are gathered, because a prepared child may answer a
    // replacement that its parent puts in its place. A list gathered earlier could still hold the
    // old child.
    ENode_Func::Preprocess(env);
    if (env) env->NoteRoutineCall();
    mDatabase = env ? env->get_Database() : nullptr;
    // A kept body was prepared for the earlier database, so it is dropped and the next call
    // prepares a new one.
    mPrepared = nullptr;
    std::uint32_t n = get_ChildCount();
    // A call without arguments still gets a list, of capacity 1, since a null list marks a node
    // that is not prepared.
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
    // A copy that took over a nonzero length answers it here without needing a database.
    if (!mDatabase || mReturnLength != 0) return mReturnLength;
    String name(get_NodeName());
    smart_ptr<I_StoredProcedure> procedure = mDatabase->get_StoredProcedure(name);
    if (!procedure) throw xStoredProcedureError(0x92501, name);
    mReturnLength = procedure->get_ReturnLength();
    return mReturnLength;
}

void ENode_Func_UDF::Call(RecID id, UDF_Reader const& read) {
    // Record 0 is the one the table stands on: the arguments read it as it
    // is at each call (positioned on it, a field would keep its first value).
    if (id != 0) SetCurrentRecID(id);
    // The hook is loaded once into a local, so the pointer tested is the pointer called. If it
    // answers no body, the call goes on to pUDF_Execute below.
    if (!mPrepared && mArguments)
        if (UDF_PrepareCallFn prepare = pUDF_PrepareCall) mPrepared = prepare(mDatabase, String(get_NodeName()));
    if (mPrepared) return mPrepared->Run(mArguments, read);
    smart_ptr<I_ENode> result;
    if (UDF_ExecuteFn execute = pUDF_Execute) {
        String name(get_NodeName());
        result = execute(mDatabase, name, mArguments);
    }
    // result holds the answered node until the reader is done. Without a hook it is empty, and the
    // reader gets null.
    read(result.get());
}

// Each call sets the NULL flag afresh: none answered is NULL, else the
// value's own flag after it was read.
template <class T, class Read>
T ENode_Func_UDF::Answer(RecID id, Read reading) {
    T v{};
    auto reader = [&](I_ENode* r) {
        v = reading(r);
        mIsNull = !r || r->is_null();
    };
    // UDF_Reader keeps only the address of the lambda, so reader has to be a named local that
    // outlives the call.
    Call(id, UDF_Reader(reader));
    return v;
}

// The id positions the arguments; the answered value itself is read at record 0.
int ENode_Func_UDF::long_val(RecID id) {
    return Answer<int>(id, [](I_ENode* r) { return r ? r->long_val(0) : 0; });
}

long long ENode_Func_UDF::llong_val(RecID id) {
    return Answer<long long>(id, [](I_ENode* r) { return r ? r->llong_val(0) : 0; });
}

double ENode_Func_UDF::double_val(RecID id) {
    return Answer<double>(id, [](I_ENode* r) { return r ? r->double_val(0) : 0.0; });
}

char16_t* ENode_Func_UDF::str_val(RecID id, char16_t* buffer, int length) {
    return Answer<char16_t*>(id, [&](I_ENode* r) {
        return r ? r->str_val(0, buffer, length) : CopyTextToBuffer(nullptr, 0, buffer, length);
    });
}

std::unique_ptr<String> ENode_Func_UDF::str_val(RecID id, int limit) {
    auto text = Answer<std::unique_ptr<String>>(
        id, [&](I_ENode* r) { return r ? r->str_val(0, limit) : std::unique_ptr<String>(); });
    // Text that came with a set NULL flag is dropped, so callers see NULL as a null pointer only.
    if (mIsNull) return nullptr;
    return text;
}

smart_ptr<I_ENode> ENode_Func_UDF::array_val(RecID id) {
    auto items = Answer<smart_ptr<I_ENode>>(id, [&](I_ENode* r) { return r ? r->array_val(id) : nullptr; });
    return mIsNull ? nullptr : items;
}

smart_ptr<I_ValueVariant> ENode_Func_UDF::variant_val(RecID id) {
    auto v = Answer<smart_ptr<I_ValueVariant>>(id, [&](I_ENode* r) { return r ? r->variant_val(id) : nullptr; });
    return mIsNull ? nullptr : v;
}

// The makers differ only in the declared type. The new node has no name yet; CreateFunc gives it
// one, and Call finds the body by that name.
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
