#include "sql/procedural/node_procedure.h"

#include <atomic>
#include <string>

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "expressions/functions/enode_func_udf.h"
#include "expressions/functions/func_factory.h"
#include "expressions/make_enode_const.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/process/process_settings.h"
#include "planner/plan/i_node_explain.h"
#include "schema/i_consumer.h"
#include "schema/i_stored_procedure.h"
#include "sql/prepare_sp.h"
#include "sql/procedural/copy_enode.h"
#include "sql/procedural/statement_text.h"
#include "sql/query/copy_node.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

namespace {

thread_local int tlsCallDepth = 0;
std::atomic<std::uint64_t> gRoutinesEpoch{0};

MakeFuncDesc::Maker MakerOf(std::uint32_t resultType) {
    switch (resultType) {
        case 0: return &make_user_defined_func_null;
        case 1: return &make_user_defined_func_int;
        case 2: return &make_user_defined_func_double;
        case 3: return &make_user_defined_func_str;
        case 4: return &make_user_defined_func_datetime;
        case 5: return &make_user_defined_func_date;
        case 6: return &make_user_defined_func_time;
        case 9: return &make_user_defined_func_money;
        case 10: return &make_user_defined_func_array;
        case 11: return &make_user_defined_func_variant;
        default: return nullptr;
    }
}

String LowerName(String const& name) {
    std::string text = name.toUtf8();
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return String::fromUtf8(text);
}

void PrintFlag(I_OStream& stream, bool flag, char const* label) {
    if (flag) print(stream, label);
}

}  // namespace

std::uint64_t RoutinesEpoch() { return gRoutinesEpoch.load(std::memory_order_acquire); }
void MoveRoutinesEpoch() { gRoutinesEpoch.fetch_add(1, std::memory_order_acq_rel); }

StCallDepth::StCallDepth(String const& name) {
    if (tlsCallDepth >= Node_CallProcedureDef::kMaxCallDepth) {
        String text("routine calls nested deeper than 64 at ");
        text << name;
        throw xZSQL_Semantic(0x55502, text);
    }
    ++tlsCallDepth;
}

StCallDepth::~StCallDepth() { --tlsCallDepth; }

int StCallDepth::Current() noexcept { return tlsCallDepth; }

void UnRegister(I_DatabaseEx* db, String const& name) {
    MoveRoutinesEpoch();
    FuncFactoryMap* map = db ? db->get_FuncFactory() : nullptr;
    if (map) UnRegisterFunc(name, *map);
}

StRoutineUndo::StRoutineUndo(I_DatabaseEx* db) : mDatabase(db), mUndo(db) {
    if (FuncFactoryMap* map = db ? db->get_FuncFactory() : nullptr) mFound = *map;
}

void StRoutineUndo::Made() {
    mUndo.Made([db = mDatabase, found = mFound] {
        if (FuncFactoryMap* map = db->get_FuncFactory()) *map = found;
        MoveRoutinesEpoch();
    });
}

// ---- CREATE PROCEDURE

Node_Procedure_Def::Node_Procedure_Def(String name, bool orReplace, smart_ptr<ParameterDefList> parameters,
                                       BlockRef body)
    : mName(std::move(name)), mOrReplace(orReplace), mBody(std::move(body)) {
    if (mBody) mBody->put_ArgumentDeclarations(std::move(parameters));
}

Node_Procedure_Def::Node_Procedure_Def(Node_Procedure_Def const& other)
    : SqlNode(other), mName(other.mName), mOrReplace(other.mOrReplace), mBody(CopyNode(other.mBody.get())) {}

Node_Procedure_Def::~Node_Procedure_Def() = default;

smart_ptr<I_Node> Node_Procedure_Def::Clone() { return smart_ptr<I_Node>(new Node_Procedure_Def(*this)); }

void Node_Procedure_Def::DumpParts(I_OStream& stream, char const* title) {
    print(stream, title);
    stream.IndentRight();
    print(stream, mName);
    PrintFlag(stream, mOrReplace, "OrReplace");
}

void Node_Procedure_Def::Dump(I_OStream& stream) {
    DumpParts(stream, "ProcedureCreate");
    print(stream, smart_ptr<I_Node>(mBody.get()));
    stream.IndentLeft();
}

BlockRef Node_Procedure_Def::get_SPBody() {
    if (!mPristine && mBody) {
        smart_ptr<I_SqlNode> copy = CloneTree(smart_ptr<I_SqlNode>(mBody.get()));
        mPristine = BlockRef(dynamic_cast<Node_Block*>(copy.get()));
    }
    return mPristine;
}

void Node_Procedure_Def::Register(I_DatabaseEx*) {}

void Node_Procedure_Def::PreprocessSql(SqlEnvironment& env) {
    get_SPBody();
    if (!mBody || GetLazySQLCompilationSetting()) return;
    // The body sees its own parameters and variables only.
    SqlEnvironment own(env);
    own.put_Params(nullptr);
    own.put_Parent(nullptr);
    own.mCursorDefs = nullptr;
    own.mConditionDefs = nullptr;
    mBody->PreprocessSql(own);
    env.TakeReadsOf(own);
}

void Node_Procedure_Def::CreateProcedure_(SqlEnvironment& env, bool isFunction, ENode_TypeDef const* returnType) {
    // Looking a name up that is free is no news to the statement's caller.
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    I_DatabaseEx* db = env.get_Database();
    if (!db) throw xStoredProcedureError(0x92501, mName);
    smart_ptr<I_StoredProcedure> existing;
    {
        // A new name is no miss worth a warning.
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        existing = db->get_StoredProcedure(mName);
    }
    if (existing) {
        if (!mOrReplace) throw xStoredProcedureError(0x92502, mName);
        db->DropStoredProcedure(existing);
    }
    MoveRoutinesEpoch();
    smart_ptr<I_StoredProcedure> created =
        db->CreateStoredProcedure(mName, TrimmedText(env.mText), smart_ptr<I_Node>(get_SPBody().get()));
    if (!created) throw xStoredProcedureError(0x92503, mName);
    created->put_IsUDF(isFunction);
    if (returnType) created->put_ReturnLength(returnType->mLength);
    if (mBody) {
        created->put_ExpectedArgsCount(mBody->get_RequiredParamCount(), mBody->get_TotalParamCount());
        created->put_ArgumentsDesc(mBody->get_ParamListText());
    }
    if (auto* consumer = static_cast<I_Consumer*>(created->QueryInterface(I_Consumer::kIID))) SetDependency(env, *consumer);
}

void Node_Procedure_Def::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    StRoutineUndo undo(env.get_Database());
    CreateProcedure_(env, false, nullptr);
    undo.Made();
    env.MarkSchemaChanged();
}

// ---- CREATE FUNCTION

Node_Function_Def::Node_Function_Def(String name, bool orReplace, smart_ptr<ParameterDefList> parameters,
                                     BlockRef body, smart_ptr<ENode_TypeDef> returnType)
    : Node_Procedure_Def(std::move(name), orReplace, std::move(parameters), std::move(body)),
      mReturnType(std::move(returnType)) {}

Node_Function_Def::Node_Function_Def(Node_Function_Def const& other)
    : Node_Procedure_Def(other), mReturnType(CopyNode(other.mReturnType.get())) {}

smart_ptr<I_Node> Node_Function_Def::Clone() { return smart_ptr<I_Node>(new Node_Function_Def(*this)); }

void Node_Function_Def::Dump(I_OStream& stream) {
    DumpParts(stream, "FunctionCreate");
    print(stream, smart_ptr<I_Node>(mReturnType.get()));
    print(stream, smart_ptr<I_Node>(mBody.get()));
    stream.IndentLeft();
}

namespace {

// Enters the name in the database's function map by the result type.
void RegisterFunction(I_DatabaseEx* db, String const& name, smart_ptr<ENode_TypeDef> const& returnType) {
    smart_ptr<I_ENode> empty = returnType ? make_enode_const(returnType) : nullptr;
    if (!empty) throw xUDFError(0x94501, name);
    std::uint32_t const resultType = empty->get_ResultType();
    bool const array = resultType == 10;
    MakeFuncDesc::Maker maker = MakerOf(resultType);
    FuncFactoryMap* map = db ? db->get_FuncFactory() : nullptr;
    // Calls find a built-in function first: one of its name could never run.
    if (!maker || !map || gFuncFactory.count(LowerName(name)) != 0 ||
        !RegisterFunc(name, maker, *map, array ? empty->get_ArrayResultType() : 0,
                      array ? empty->get_ArrayItemsCount() : 0))
        throw xUDFError(0x94503, name);
}

}  // namespace

void Node_Function_Def::Register(I_DatabaseEx* db) { RegisterFunction(db, mName, mReturnType); }

StFunctionNameLent::StFunctionNameLent(I_DatabaseEx* db, String const& name, smart_ptr<ENode_TypeDef> const& returnType) {
    FuncFactoryMap* map = db ? db->get_FuncFactory() : nullptr;
    String const lower = LowerName(name);
    if (!map || map->count(lower) != 0 || gFuncFactory.count(lower) != 0) return;
    try {
        RegisterFunction(db, name, returnType);
    } catch (xException const&) {
        // Refused again, and reported, by the CREATE itself.
        return;
    }
    mDatabase = db;
    mName = name;
}

StFunctionNameLent::~StFunctionNameLent() {
    if (mDatabase) UnRegister(mDatabase, mName);
}

void Node_Function_Def::PreprocessSql(SqlEnvironment& env) {
    if (mReturnType) mReturnType->Preprocess(&env);
    Node_Procedure_Def::PreprocessSql(env);
}

void Node_Function_Def::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    I_DatabaseEx* db = env.get_Database();
    StRoutineUndo undo(db);
    if (mOrReplace) UnRegister(db, mName);
    Register(db);
    try {
        CreateProcedure_(env, true, mReturnType.get());
    } catch (...) {
        UnRegister(db, mName);
        throw;
    }
    undo.Made();
    env.MarkSchemaChanged();
}

// ---- DROP PROCEDURE and FUNCTION

smart_ptr<I_Node> Node_ProcedureDropDef::Clone() { return smart_ptr<I_Node>(new Node_ProcedureDropDef(*this)); }

void Node_ProcedureDropDef::DumpParts(I_OStream& stream, char const* title) {
    print(stream, title);
    stream.IndentRight();
    print(stream, mName);
    PrintFlag(stream, mIfExists, "IfExists");
    stream.IndentLeft();
}

void Node_ProcedureDropDef::Dump(I_OStream& stream) { DumpParts(stream, "ProcedureDrop"); }

void Node_ProcedureDropDef::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    I_DatabaseEx* db = env.get_Database();
    smart_ptr<I_StoredProcedure> procedure = db ? db->get_StoredProcedure(mName) : nullptr;
    if (!procedure) {
        if (!mIfExists) throw xStoredProcedureError(0x92501, mName);
        return;
    }
    db->DropStoredProcedure(procedure);
    MoveRoutinesEpoch();
    env.MarkSchemaChanged();
}

smart_ptr<I_Node> Node_FunctionDropDef::Clone() { return smart_ptr<I_Node>(new Node_FunctionDropDef(*this)); }

void Node_FunctionDropDef::Dump(I_OStream& stream) { DumpParts(stream, "FunctionDrop"); }

void Node_FunctionDropDef::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    StRoutineUndo undo(env.get_Database());
    UnRegister(env.get_Database(), mName);
    Node_ProcedureDropDef::ExecuteSql(env, explain);
    undo.Made();
}

// ---- CALL

Node_CallProcedureDef::Node_CallProcedureDef(String name, smart_ptr<ArgumentArray> arguments)
    : mName(std::move(name)), mArguments(arguments ? std::move(arguments) : smart_ptr<ArgumentArray>(new ArgumentArray(10, kOwnItems))) {}

Node_CallProcedureDef::Node_CallProcedureDef(Node_CallProcedureDef const& other)
    : SqlNode(other), mName(other.mName), mArguments(CopyENodeList(other.mArguments.get())) {}

Node_CallProcedureDef::~Node_CallProcedureDef() = default;

smart_ptr<I_Node> Node_CallProcedureDef::Clone() { return smart_ptr<I_Node>(new Node_CallProcedureDef(*this)); }

void Node_CallProcedureDef::Dump(I_OStream& stream) {
    print(stream, "CallProcedure");
    stream.IndentRight();
    print(stream, mName);
    for (std::uint32_t i = 1; i <= mArguments->get_Count(); ++i)
        PrintENode(stream, mArguments->get_ItemAt(i));
    stream.IndentLeft();
}

void Node_CallProcedureDef::PreprocessSql(SqlEnvironment& env) {
    env.NoteRoutineCall();
    for (std::uint32_t i = 1; i <= mArguments->get_Count(); ++i) {
        smart_ptr<I_ENode>& argument = mArguments->get_ItemAt(i);
        if (!argument) continue;
        if (smart_ptr<I_ENode> prepared = argument->Preprocess(&env)) argument = prepared;
    }
}

void Node_CallProcedureDef::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    StCallDepth depth(mName);
    Node_Explain* entry = explain ? explain->MakeNewChild() : nullptr;
    if (entry) {
        entry->put_Target(String("SP"));
        entry->put_Detail(mName);
        entry->put_StartTime(GetMiliseconds());
    }
    String name = mName;
    mBody = nullptr;
    mBody = PrepareSP(env, name, mArguments);
    try {
        mBody->ExecuteSql(env, explain);
    } catch (xReturnIssued const&) {
    } catch (smart_ptr<ENode> const&) {
        throw xZSQL_Semantic(0x55502, String("RETURN value"));
    }
    if (entry) {
        entry->put_EndTime(GetMiliseconds());
        entry->put_Action(String("CALL PROCEDURE"));
    }
}

}  // namespace orx::zsql
