// Stored procedures and SQL functions by SQL: CREATE [OR REPLACE]
// PROCEDURE and FUNCTION, DROP PROCEDURE and FUNCTION [IF EXISTS], and
// CALL. A routine is kept as its statement text in a stored-procedure
// object of the database, with an unprepared copy of its body; each call
// runs a private, freshly prepared copy (PrepareSP, sql/prepare_sp.h). A
// database read from its file parses the stored text again.
#pragma once

#include "database/schema_undo.h"
#include "expressions/enode_type_def.h"
#include "expressions/i_func_map.h"
#include "sql/procedural/node_block.h"

namespace orx {
class I_DatabaseEx;
}

namespace orx::zsql {

class Node_Procedure_Def : public SqlNode {
public:
    // The parameters go to the body (two of one name: 0x93501).
    Node_Procedure_Def(String name, bool orReplace, smart_ptr<ParameterDefList> parameters, BlockRef body);
    Node_Procedure_Def(Node_Procedure_Def const& other);
    ~Node_Procedure_Def() override;

    smart_ptr<I_Node> Clone() override;
    // "ProcedureCreate", then the name, the flag and the body.
    void Dump(I_OStream& stream) override;

    String const& get_Name() const { return mName; }
    // The unprepared copy of the body, made on first demand.
    BlockRef get_SPBody();
    // Nothing for a procedure; a function enters its name in the
    // database's function map.
    virtual void Register(I_DatabaseEx* db);

    // The copy of the body is taken; unless lazy compilation is on, the
    // body is prepared, so every name it uses is checked now.
    void PreprocessSql(SqlEnvironment& env) override;
    // An existing routine of the name: xStoredProcedureError 0x92502, or
    // dropped first with OR REPLACE.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

protected:
    void CreateProcedure_(SqlEnvironment& env, bool isFunction, ENode_TypeDef const* returnType);
    void DumpParts(I_OStream& stream, char const* title);

    String mName;
    bool mOrReplace = false;
    BlockRef mBody;
    BlockRef mPristine;
};

class Node_Function_Def : public Node_Procedure_Def {
public:
    Node_Function_Def(String name, bool orReplace, smart_ptr<ParameterDefList> parameters, BlockRef body,
                      smart_ptr<ENode_TypeDef> returnType);
    Node_Function_Def(Node_Function_Def const& other);
    smart_ptr<I_Node> Clone() override;
    // "FunctionCreate", then the name, the flag, the return type and the body.
    void Dump(I_OStream& stream) override;

    // By the return type's result type; none for it (or the name taken):
    // xUDFError 0x94503; a type without a constant: 0x94501.
    void Register(I_DatabaseEx* db) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    smart_ptr<ENode_TypeDef> mReturnType;
};

// While a CREATE FUNCTION's body is read, its own name is known, so that
// the body may call the function (a recursive function): lent by the
// result type when the database does not know the name, and taken back at
// the end of the reading. The CREATE enters it for good when it runs.
class StFunctionNameLent {
public:
    StFunctionNameLent(I_DatabaseEx* db, String const& name, smart_ptr<ENode_TypeDef> const& returnType);
    ~StFunctionNameLent();
    StFunctionNameLent(StFunctionNameLent const&) = delete;
    StFunctionNameLent& operator=(StFunctionNameLent const&) = delete;

private:
    I_DatabaseEx* mDatabase = nullptr;
    String mName;
};

// Removes the name from the database's function map (an unknown name is
// passed over).
void UnRegister(I_DatabaseEx* db, String const& name);

// A routine made, replaced or dropped by a statement, for a ROLLBACK in
// place: the database lets go of the routine made and puts back the one
// dropped (their items come back with the record undo); this gives the
// database's function map back as the statement found it. Made before the
// statement's first change; Made() once the last is made.
class StRoutineUndo {
public:
    explicit StRoutineUndo(I_DatabaseEx* db);
    StRoutineUndo(StRoutineUndo const&) = delete;
    StRoutineUndo& operator=(StRoutineUndo const&) = delete;
    void Made();

private:
    I_DatabaseEx* mDatabase;
    FuncFactoryMap mFound;
    StSchemaUndo mUndo;
};

class Node_ProcedureDropDef : public SqlNode {
public:
    Node_ProcedureDropDef(String name, bool ifExists) : mName(std::move(name)), mIfExists(ifExists) {}
    Node_ProcedureDropDef(Node_ProcedureDropDef const& other) = default;
    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    // No routine of the name without IF EXISTS: xStoredProcedureError 0x92501.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

protected:
    void DumpParts(I_OStream& stream, char const* title);

    String mName;
    bool mIfExists = false;
};

// Unregisters the function first, so a failing DROP still removes it from expressions.
class Node_FunctionDropDef : public Node_ProcedureDropDef {
public:
    using Node_ProcedureDropDef::Node_ProcedureDropDef;
    Node_FunctionDropDef(Node_FunctionDropDef const& other) = default;
    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
};

// CALL name(arguments): the body's result is the statement's (its last
// cursor, the summed affected count). A RETURN with a value is refused:
// xZSQL_Semantic 0x55502 "RETURN value". Calls nest at most
// kMaxCallDepth deep (0x55502 past it), so a procedure calling itself
// without end stops with an error.
class Node_CallProcedureDef : public SqlNode {
public:
    static constexpr int kMaxCallDepth = 64;

    Node_CallProcedureDef(String name, smart_ptr<ArgumentArray> arguments);
    Node_CallProcedureDef(Node_CallProcedureDef const& other);
    ~Node_CallProcedureDef() override;
    smart_ptr<I_Node> Clone() override;
    // "CallProcedure", then the name and each argument.
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mName;
    smart_ptr<ArgumentArray> mArguments;
    smart_ptr<I_SqlNode> mBody;
};

// Moves each time a routine is created or dropped: bodies kept prepared
// for later calls are prepared again when it moved.
std::uint64_t RoutinesEpoch();
void MoveRoutinesEpoch();

// How deep routine calls nest on this thread now; StCallDepth counts one
// more while it lives and refuses the level past the limit.
class StCallDepth {
public:
    // The routine calls running on the thread.
    static int Current() noexcept;
    explicit StCallDepth(String const& name);
    ~StCallDepth();
    StCallDepth(StCallDepth const&) = delete;
    StCallDepth& operator=(StCallDepth const&) = delete;
};

}  // namespace orx::zsql
