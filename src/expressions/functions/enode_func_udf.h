// ENode_Func_UDF: the node of a call of an SQL function defined in a
// database (CREATE FUNCTION). It is made with its declared result type by
// one of the make_user_defined_func_* makers, which the database's own
// function map holds; the procedural SQL layer runs the body. Unlike every
// built-in function it answers false to get_IsStandard, so DROP FUNCTION
// may remove it.
//
// The expression engine does not know the SQL layer: a call goes through
// the process-wide hook pUDF_Execute, which the SQL layer sets when it
// starts (pUDF_Prepare is its hook for preparing a database's procedures).
// Each accessor is one call: the arguments are positioned on the record,
// the function of the node's name runs over them and answers its RETURN
// value (none for a body that ends without one); the accessor reads that
// value and takes its NULL flag. Where the SQL layer offers it
// (pUDF_PrepareCall), the node keeps a body prepared for it on its first
// call and runs that again for each later call: preparing a body costs
// far more than running a small one. Without the hooks every call answers
// NULL.
//
// A node is prepared (Preprocess) against the database it runs in; copies
// start unprepared and keep the result length already looked up.
#pragma once

#include <atomic>
#include <memory>

#include "database/stored_function_hooks.h"
#include "expressions/functions/enode_func.h"
#include "values/array_forms.h"

namespace orx {

class I_DatabaseEx;
class I_StoredProcedure;

using UDFArguments = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;
// Runs the database's function `name` over the argument nodes and answers
// its RETURN expression, or none.
using UDF_ExecuteFn = smart_ptr<I_ENode> (*)(I_DatabaseEx* db, String& name, smart_ptr<UDFArguments> args);

// Atomic: any thread may make an SQL database (which sets it) while
// another evaluates a function.
extern std::atomic<UDF_ExecuteFn> pUDF_Execute;

// Reads the RETURN value of one call (null: none) while the body that
// answered it still stands. A reference to a callable, never a copy: no
// allocation per call.
class UDF_Reader {
public:
    template <class F>
    explicit UDF_Reader(F& reader)
        : mReader(&reader), mCall([](void* r, I_ENode* value) { (*static_cast<F*>(r))(value); }) {}
    void operator()(I_ENode* value) const { mCall(mReader, value); }

private:
    void* mReader;
    void (*mCall)(void*, I_ENode*);
};

// A function's body prepared for one call node, run again for each call.
class UDF_PreparedCall {
public:
    virtual ~UDF_PreparedCall() = default;
    // One call over the arguments (positioned on the record already); the
    // RETURN value, or none, goes to the reader before the call ends.
    virtual void Run(smart_ptr<UDFArguments> const& args, UDF_Reader const& read) = 0;
};
using UDF_PrepareCallFn = std::unique_ptr<UDF_PreparedCall> (*)(I_DatabaseEx* db, String const& name);
extern std::atomic<UDF_PrepareCallFn> pUDF_PrepareCall;

class ENode_Func_UDF : public ENode_Func {
public:
    explicit ENode_Func_UDF(std::uint32_t resultType);
    // A copy is prepared again: no database, no arguments, no kept body.
    ENode_Func_UDF(ENode_Func_UDF const& other);
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_UDF(*this)); }

    bool get_IsStandard() const override { return false; }
    std::uint32_t get_ResultType() const override { return mDeclaredType; }
    std::uint32_t SetFuncResultType() override { return mResultType = mDeclaredType; }
    // Functions run their body; the call may differ from one read to the next.
    bool is_const() const override { return false; }

    // Prepares the arguments and takes the environment's database.
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    // The arguments answer for the record.
    void put_CurrentRecID(RecID id) override { SetCurrentRecID(id); }
    void SetCurrentRecID(RecID id);
    // The function's declared result length, looked up once; 0 before the
    // node is prepared. A name the database does not know is refused with
    // xStoredProcedureError 0x92501.
    std::uint32_t define_length(RecID id) override;

    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    using ENode_Func::str_val;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    smart_ptr<I_ENode> array_val(RecID id) override;
    smart_ptr<I_ValueVariant> variant_val(RecID id) override;

private:
    // The call for record id: its RETURN value, or none (NULL), to the reader.
    void Call(RecID id, UDF_Reader const& read);
    // What reading makes of the call's answer (null: none), the NULL flag set.
    template <class T, class Read>
    T Answer(RecID id, Read reading);

    std::uint32_t mDeclaredType;
    I_DatabaseEx* mDatabase = nullptr;  // not held: the node runs inside it
    smart_ptr<UDFArguments> mArguments;
    std::uint32_t mReturnLength = 0;
    std::unique_ptr<UDF_PreparedCall> mPrepared;
};

ENode_Func* make_user_defined_func_null();
ENode_Func* make_user_defined_func_int();
ENode_Func* make_user_defined_func_double();
ENode_Func* make_user_defined_func_str();
ENode_Func* make_user_defined_func_datetime();
ENode_Func* make_user_defined_func_date();
ENode_Func* make_user_defined_func_time();
ENode_Func* make_user_defined_func_money();
ENode_Func* make_user_defined_func_array();
ENode_Func* make_user_defined_func_variant();

}  // namespace orx
