// CREATE [OR REPLACE] TYPE [IF NOT EXISTS] name [UNDER super] AS {ENUM |
// ENUM8 | ENUM16} ('identifier', ...) [, locale : ('identifier', ...)] ...
// (Node_Type_Create) and DROP TYPE [IF EXISTS] name [CASCADE | RESTRICT]
// (Node_Type_Drop).
//
// A user type is an enumeration: a field of the type stores the position
// of its identifier, from 1, in the default list (the locale "en"); each
// locale list names the same values otherwise. The definition is checked
// whole in preparation (limits, identifiers, list lengths), and a type
// that a field or another object uses is neither dropped nor replaced: so
// a refused statement leaves the type as it was.
#pragma once

#include "expressions/enode_type_def.h"
#include "schema/i_type.h"
#include "sql/definition/definition_enums.h"
#include "sql/sql_node.h"

namespace orx::zsql {

class Node_Type_Create : public SqlNode {
public:
    Node_Type_Create(String name, bool orReplace, bool ifNotExists)
        : mName(std::move(name)), mOrReplace(orReplace), mIfNotExists(ifNotExists) {}
    Node_Type_Create(Node_Type_Create const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    // The definition takes the type's name.
    void SetNewTypeDef(smart_ptr<ENode_TypeDef> def);
    void SetSuperTypeDef(smart_ptr<ENode_TypeDef> def) { mSuperDef = std::move(def); }
    void put_Instantiable(bool value) { mInstantiable = value; }
    void put_Final(bool value) { mFinal = value; }
    // The statement wrote method specifications; the type keeps none.
    void put_HasMethods(bool value) { mHasMethods = value; }
    ENode_TypeDef* get_NewTypeDef() const { return mNewDef.get(); }

private:
    String mName;
    bool mOrReplace;
    bool mIfNotExists;
    smart_ptr<ENode_TypeDef> mNewDef;
    smart_ptr<ENode_TypeDef> mSuperDef;  // kept and dumped; the type is made without it
    bool mInstantiable = true;
    bool mFinal = false;
    bool mHasMethods = false;
    smart_ptr<I_Type> mType;  // the existing type found by the preparation
};

class Node_Type_Drop : public SqlNode {
public:
    Node_Type_Drop(String name, bool ifExists, EDropBehavior behavior)
        : mName(std::move(name)), mIfExists(ifExists), mBehavior(behavior) {}
    Node_Type_Drop(Node_Type_Drop const& other)
        : SqlNode(other), mName(other.mName), mIfExists(other.mIfExists), mBehavior(other.mBehavior) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mName;
    bool mIfExists;
    EDropBehavior mBehavior;
};

// The type of the name on the environment's database, looked up without a
// warning; null when there is none.
smart_ptr<I_Type> FindType(SqlEnvironment& env, String const& name);

}  // namespace orx::zsql
