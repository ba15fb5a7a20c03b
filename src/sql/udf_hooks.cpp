#include "sql/udf_hooks.h"

#include <memory>
#include <vector>

#include "database/i_database.h"
#include "database/database_imp.h"
#include "database/i_database_ex.h"
#include "expressions/enode.h"
#include "expressions/field_nodes/enode_indirect.h"
#include "kernel/process/client_context.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_stored_procedure.h"
#include "sql/i_sql_database.h"
#include "sql/prepare_sp.h"
#include "sql/procedural/node_flow.h"
#include "sql/procedural/node_procedure.h"
#include "sql/sql_environment.h"
#include "sql/statement_scope.h"

namespace orx {
namespace {

zsql::I_SqlDatabaseEx* MakeCurrent(I_DatabaseEx* db) {
    if (!db) return nullptr;
    SetCurrentDb(static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)));
    return static_cast<zsql::I_SqlDatabaseEx*>(db->QueryInterface(zsql::I_SqlDatabaseEx::kIID));
}

// A function's body prepared once for a call node. Each call binds the
// arguments' values of that call to the parameters and runs the body
// again. The body is prepared afresh when a routine or the schema changed
// since (CREATE OR REPLACE, a table the body reads dropped). A call that
// comes back to the same node while it runs (through the arguments) gets
// a private copy, as every call did before.
class KeptFunction final : public UDF_PreparedCall {
public:
    KeptFunction(I_DatabaseEx* db, String name)
        : mDatabase(db),
          mBase(dynamic_cast<Database_imp*>(db)),
          mPublic(db ? static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)) : nullptr),
          mName(std::move(name)) {}

    void Run(smart_ptr<UDFArguments> const& args, UDF_Reader const& read) override {
        if (mRunning) {
            String name = mName;
            smart_ptr<I_ENode> answer = UDF_Execute(mDatabase, name, args);
            return read(answer.get());
        }
        // The database's faces are looked up once; each call makes it current.
        if (!mSql) mSql = MakeCurrent(mDatabase);
        else SetCurrentDb(mPublic);
        zsql::I_SqlDatabaseEx* sql = mSql;
        if (!sql) throw xStoredProcedureError(0x92501, mName);
        // What the body writes is its statement's: undone with it.
        if (!mOnlyReturn) zsql::StStatementScope::NoteCall(mDatabase);
        zsql::StCallDepth depth(mName);
        StCall call(*this);
        if (!mBody || Stamp() != mStamp) Prepare(sql);
        Bind(args);
        mEnvironment->mAffectedCount = 0;
        mEnvironment->mCursor = nullptr;
        ENode* answer = nullptr;
        smart_ptr<ENode> thrown;
        try {
            if (mOnlyReturn && !mLast->get_WaitsForRun()) {
                // A body of one RETURN: nothing runs before its value.
                answer = mLast->ValueOfThisCall(*mBlock->get_StatementEnvironment(1));
            } else {
                mBody->ExecuteSql(*mEnvironment, nullptr);
                if (mLast && mLast->TakeAnswered()) answer = mLast->get_Value().get();
            }
        } catch (smart_ptr<ENode> const& value) {
            thrown = value;
            answer = thrown.get();
        } catch (zsql::xReturnIssued const&) {
            throw zsql::xZSQL_Semantic(0x55502, String("RETURN no-value"));
        }
        // Read now, while the body and its parameters stand: read later, the
        // value would run the body's own calls outside the call's depth
        // count (a function calling itself would never stop).
        read(answer);
    }

private:
    // The call runs while it lives; then the cursors left open and the
    // statements' results go.
    class StCall {
    public:
        explicit StCall(KeptFunction& kept) : mKept(kept) { mKept.mRunning = true; }
        ~StCall() {
            mKept.mRunning = false;
            try {
                // A body of one RETURN opens nothing.
                if (mKept.mBody && !mKept.mOnlyReturn) mKept.mBody->CleanUpSql();
                if (mKept.mEnvironment) mKept.mEnvironment->mCursor = nullptr;
            } catch (...) {
                // A result that fails to go is dropped with the next
                // preparation; the call's own outcome stands.
                mKept.mBody = nullptr;
            }
        }
        StCall(StCall const&) = delete;
        StCall& operator=(StCall const&) = delete;

    private:
        KeptFunction& mKept;
    };

    std::uint64_t Stamp() const {
        return zsql::RoutinesEpoch() * 0x9E3779B97F4A7C15ull + (mBase ? mBase->get_SchemaChangesCounter(true) : 0);
    }

    void Prepare(zsql::I_SqlDatabaseEx* sql) {
        mBody = nullptr;
        mBlock = nullptr;
        mLast = nullptr;
        mOnlyReturn = false;
        mBound = false;
        mDirect.clear();
        smart_ptr<I_StoredProcedure> procedure = mDatabase->get_StoredProcedure(mName);
        if (!procedure) throw xStoredProcedureError(0x92501, mName);
        mEnvironment = std::make_unique<zsql::SqlEnvironment>(sql, String(), nullptr);
        smart_ptr<zsql::I_SqlNode> body = zsql::PrepareSP(*mEnvironment, procedure, false, nullptr);
        mBlock = dynamic_cast<zsql::Node_Block*>(body.get());
        if (mBlock && mBlock->get_StatementCount() > 0) {
            mLast = dynamic_cast<zsql::Node_Return*>(mBlock->get_Statement(mBlock->get_StatementCount()));
            if (mLast) mLast->put_AnswersInPlace(true);
            mOnlyReturn = mLast && mBlock->get_StatementCount() == 1 && mLast->get_Value();
        }
        mBody = body;
        // The preparation may move the stamp itself (a body read from its
        // stored text registers the function again).
        mStamp = Stamp();
    }

    // By value: a parameter assigned in the body changes nothing of the
    // caller's, and a constant argument stays as written for the next call.
    // Each argument's value goes into a constant of the call's own, made at
    // the first call and written again by the later ones while the type
    // stays (no allocation per call).
    void Bind(smart_ptr<UDFArguments> const& args) {
        if (BindDirectly(args)) return;
        std::uint32_t const k = args ? args->get_Count() : 0;
        std::uint32_t const parameters = mBlock ? mBlock->get_ParamCount() : 0;
        // The parameters after the last argument take their defaults, by
        // value as well (a SET of one must not change the default); one
        // without a default is refused first (0x21501).
        if (mBlock && k < parameters) mBlock->GetDefaultParamCountStartingFrom(k + 1);
        std::uint32_t const n = k < parameters ? parameters : k;
        if (!mValues || mValues->get_Count() != n) {
            mValues = new UDFArguments(n + 1, kOwnItems);
            for (std::uint32_t i = 1; i <= n; ++i) mValues->AddItem(nullptr);
            mBound = false;
        }
        for (std::uint32_t i = 1; i <= n; ++i) {
            I_ENode* argument =
                i <= k ? args->get_ItemAt(i).get() : mBlock->get_Declarations()->get_ItemAt(i)->get_Default().get();
            smart_ptr<I_ENode>& value = mValues->get_ItemAt(i);
            if (!argument)
                value = nullptr;
            else if (value && Rewritable(value->get_ResultType()) && value->get_ResultType() == argument->get_ResultType())
                value->Assign(smart_ptr<I_ENode>(argument));
            else
                value = EvaluateToConstant(*argument);
        }
        if (!mBlock) return;
        // The first binding checks the count (too many); the later ones
        // bind as many again.
        if (mBound) return mBlock->RebindArgumentConstants(*mValues);
        mBlock->put_ArgumentDefinitions(mValues);
        mBound = true;
        FindDirectParameters(args);
    }

    // Each argument's value is written straight into the node its
    // parameter's reads take, when every parameter has such a node of the
    // argument's type (f(x) over a typed parameter): no constant between,
    // no look-up per call. Any other call binds as the first one did.
    bool BindDirectly(smart_ptr<UDFArguments> const& args) {
        std::size_t const n = mDirect.size();
        if (n == 0 || !args || args->get_Count() != n) return false;
        for (std::uint32_t i = 1; i <= n; ++i) {
            smart_ptr<I_ENode> const& argument = args->get_ItemAt(i);
            if (!argument || argument->get_ResultType() != mDirect[i - 1].typed->get_ResultType()) return false;
        }
        for (std::uint32_t i = 1; i <= n; ++i) {
            DirectParameter const& p = mDirect[i - 1];
            if (p.holder) p.holder->TakeValueOf(args->get_ItemAt(i));
            else p.value->Assign(args->get_ItemAt(i));
        }
        return true;
    }

    void FindDirectParameters(smart_ptr<UDFArguments> const& args) {
        mDirect.clear();
        std::uint32_t const k = args ? args->get_Count() : 0;
        if (!mBlock || k == 0 || k != mBlock->get_ParamCount()) return;
        std::vector<DirectParameter> direct;
        for (std::uint32_t i = 1; i <= k; ++i) {
            I_ENode* argument = args->get_ItemAt(i).get();
            DirectParameter p;
            p.value = mBlock->get_Declarations()->get_ItemAt(i)->get_SharedValue();
            if (!argument || !p.value || TreeHolds(argument, p.value.get())) return;
            // A holder over a declared type, or a constant of it.
            p.holder = p.value->is_indirect() ? dynamic_cast<ENode_Indirect*>(p.value.get()) : nullptr;
            if (p.holder && (!p.holder->get_TypeNode() || p.holder->get_SubQueryMode())) return;
            if (!p.holder && (p.value->is_indirect() || !p.value->is_const())) return;
            p.typed = p.holder ? p.holder->get_TypeNode().get() : p.value.get();
            if (!Rewritable(p.typed->get_ResultType()) || p.typed->get_ResultType() != argument->get_ResultType())
                return;
            direct.push_back(std::move(p));
        }
        mDirect = std::move(direct);
    }

    // The constants whose Assign copies the value in (NULL as well).
    static bool Rewritable(std::uint32_t type) {
        switch (type) {
            case I_ENode::kInt:
            case I_ENode::kDouble:
            case I_ENode::kString:
            case I_ENode::kDate:
            case I_ENode::kTime:
            case I_ENode::kDateTime: return true;
            default: return false;
        }
    }

    I_DatabaseEx* mDatabase;  // not held: the call node runs inside it
    Database_imp* mBase;
    zsql::I_SqlDatabaseEx* mSql = nullptr;
    I_Database* mPublic = nullptr;
    // The parameters' nodes each call writes its arguments into, when
    // BindDirectly serves (else empty).
    struct DirectParameter {
        smart_ptr<I_ENode> value;          // the parameter's shared value node
        ENode_Indirect* holder = nullptr;  // it, when it is a holder
        I_ENode* typed = nullptr;          // the node of the declared type
    };
    std::vector<DirectParameter> mDirect;
    String mName;
    std::unique_ptr<zsql::SqlEnvironment> mEnvironment;
    smart_ptr<zsql::I_SqlNode> mBody;
    zsql::Node_Block* mBlock = nullptr;
    zsql::Node_Return* mLast = nullptr;
    smart_ptr<UDFArguments> mValues;
    std::uint64_t mStamp = 0;
    bool mRunning = false;
    bool mBound = false;
    bool mOnlyReturn = false;
};

}  // namespace

std::unique_ptr<UDF_PreparedCall> UDF_PrepareCall(I_DatabaseEx* db, String const& name) {
    if (!db) return nullptr;
    return std::make_unique<KeptFunction>(db, name);
}

void UDF_Prepare(I_DatabaseEx* db, I_StoredProcedure* procedure) {
    zsql::I_SqlDatabaseEx* sql = MakeCurrent(db);
    if (!sql || !procedure) return;
    zsql::SqlEnvironment env(sql, String(), nullptr);
    zsql::PrepareSP(env, smart_ptr<I_StoredProcedure>(procedure), false, nullptr);
}

smart_ptr<I_ENode> UDF_Execute(I_DatabaseEx* db, String& name, smart_ptr<UDFArguments> args) {
    zsql::I_SqlDatabaseEx* sql = MakeCurrent(db);
    // Without the SQL face there is no procedure to find.
    if (!sql) throw xStoredProcedureError(0x92501, name);
    zsql::StCallDepth depth(name);
    zsql::SqlEnvironment env(sql, String(), nullptr);
    smart_ptr<zsql::I_SqlNode> body = zsql::PrepareSP(env, name, std::move(args));
    try {
        body->ExecuteSql(env, nullptr);
    } catch (smart_ptr<ENode> const& value) {
        // RETURN with a value ends the body; its value is taken now, while
        // the body and its parameters stand: an expression handed out would
        // run the body's calls later, outside the call's depth count (a
        // function calling itself would then never stop).
        return value ? EvaluateToConstant(*value) : nullptr;
    } catch (zsql::xReturnIssued const&) {
        throw zsql::xZSQL_Semantic(0x55502, String("RETURN no-value"));
    }
    return nullptr;
}

void InstallUDFHooks() {
    pUDF_Execute = &UDF_Execute;
    pUDF_Prepare = &UDF_Prepare;
    pUDF_PrepareCall = &UDF_PrepareCall;
}

}  // namespace orx
