/*
 * Makes and drops user types; the only kind CREATE TYPE makes is an enumeration. Preparation looks
 * the type up and raises the refusals it can before the schema changes. CREATE TYPE keeps the type
 * it found in mType for its execution, while DROP TYPE looks the name up again when it runs. Both
 * find types through FindType, with warnings off, and mark the schema as changed once they have
 * changed it.
 */
#include "sql/definition/node_type_def.h"

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "kernel/objects/name_checks.h"
#include "kernel/objects/type_checks.h"
#include "sql/definition/node_create_link.h"
#include "sql/query/copy_node.h"
#include "sql/sql_environment.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

namespace {

I_DatabaseEx& DatabaseOf(SqlEnvironment& env) {
    I_DatabaseEx* db = env.get_Database();
    if (!db) throw xDBError(0x51505);
    return *db;
}

}  // namespace

// Null means no such type or no database; callers that need the database call DatabaseOf, which
// throws 0x51505. Warnings are off because a missing name is often the expected answer.
smart_ptr<I_Type> FindType(SqlEnvironment& env, String const& name) {
    I_DatabaseEx* db = env.get_Database();
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    return db ? db->get_Type(name) : nullptr;
}

// ---- CREATE TYPE

Node_Type_Create::Node_Type_Create(Node_Type_Create const& other)
    : SqlNode(other),
      mName(other.mName),
      mOrReplace(other.mOrReplace),
      mIfNotExists(other.mIfNotExists),
      mNewDef(other.mNewDef ? CopyNode(other.mNewDef.get()) : nullptr),
      mSuperDef(other.mSuperDef ? CopyNode(other.mSuperDef.get()) : nullptr),
      mInstantiable(other.mInstantiable),
      mFinal(other.mFinal),
      mHasMethods(other.mHasMethods) {}

// The copy leaves out mType, so a clone has to be prepared itself before it can replace or skip an
// existing type.
smart_ptr<I_Node> Node_Type_Create::Clone() { return smart_ptr<I_Node>(new Node_Type_Create(*this)); }

// The definition takes the name the node has at this moment, so mName must be set before.
void Node_Type_Create::SetNewTypeDef(smart_ptr<ENode_TypeDef> def) {
    mNewDef = std::move(def);
    if (mNewDef) mNewDef->mName = mName;
}

void Node_Type_Create::Dump(I_OStream& stream) {
    print(stream, "CreateType");
    stream.IndentRight();
    print(stream, mName);
    print(stream, mOrReplace ? 1 : 0, "OrReplace");
    print(stream, mIfNotExists ? 1 : 0, "IfExists");
    print(stream, mInstantiable ? 1 : 0, "mInstantiable");
    print(stream, mFinal ? 1 : 0, "mFinal");
    stream.IndentRight();
    if (mNewDef) mNewDef->Dump(stream);
    if (mSuperDef) mSuperDef->Dump(stream);
    stream.IndentLeft();
    stream.IndentLeft();
}

void Node_Type_Create::PreprocessSql(SqlEnvironment& env) {
    I_DatabaseEx& db = DatabaseOf(env);
    // Without either clause the lookup is left out, so a type that already has the name is left
    // for CheckTypeNameIsUnique to refuse.
    mType = (mOrReplace || mIfNotExists) ? FindType(env, mName) : nullptr;
    if (!mType) CheckTypeNameIsUnique(&db, mName);
    // IF NOT EXISTS wins over OR REPLACE here, the other way round from CREATE TABLE AS. The
    // return also comes before the read-only check, so an existing type is accepted in a read-only
    // database.
    if (mType && mIfNotExists) return;
    // A representation other than an enumeration has no type to make.
    if (!mNewDef || mNewDef->mEnumSize == 0)
        throw xFeatureError(0xA000, String("CREATE TYPE other than an enumeration: ") << mName);
    mNewDef->PreprocessSql_Enum();
    if (mType) {
        // What the drop of the old type would refuse, refused before it.
        if (CheckTypeIsInternal(mType->get_Category())) throw xTypeError(0x96508, mType->get_TypeName());
        if (mType->get_DerivedTypeCount() != 0) throw xTypeError(0x96506, mType->get_TypeName());
        CheckTypeIsInUse(mType);
    }
    if (db.get_IsReadOnly()) throw xDBError(0x51503);
}

void Node_Type_Create::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    I_DatabaseEx& db = DatabaseOf(env);
    // Taken out of the node so that it holds no reference to a type about to be dropped, and a
    // second run doesn't drop it again.
    smart_ptr<I_Type> old = mType;
    mType = nullptr;
    if (old && mIfNotExists) return;
    // The old type goes first because the new one takes the same name.
    if (old) db.DropType(old);
    smart_ptr<I_Type> made = db.CreateType(mName, tcEnumeratedType);
    auto* enumerated =
        made ? static_cast<I_Type_Enumerated*>(made->QueryInterface(IID_I_Type_Enumerated)) : nullptr;
    if (!enumerated) throw xTypeError(0x96511, mName);
    try {
        mNewDef->ExecuteSql_Enum(smart_ptr<I_Type_Enumerated>(enumerated));
        if (!mInstantiable) made->put_IsInstantiable(false);
        if (mFinal) made->put_IsFinal(true);
    } catch (...) {
        // A type half made goes again.
        db.DropType(made);
        throw;
    }
    // The statement is taken whole, but the user learns what it left out.
    if (gWarningsMode.get_value() != 0) {
        if (mSuperDef) LogWarning("Create Type", String("UNDER of type ") << mName << " is read and not applied.");
        if (mHasMethods)
            LogWarning("Create Type", String("Method specifications of type ") << mName << " are read and not kept.");
    }
    env.MarkSchemaChanged();
}

// ---- DROP TYPE

smart_ptr<I_Node> Node_Type_Drop::Clone() { return smart_ptr<I_Node>(new Node_Type_Drop(*this)); }

void Node_Type_Drop::Dump(I_OStream& stream) {
    print(stream, "DropType");
    stream.IndentRight();
    print(stream, mName);
    printIf(stream, mIfExists ? 1 : 0, String("IfExists"));
    print(stream, static_cast<int>(mBehavior), "DropBehavior");
    stream.IndentLeft();
}

void Node_Type_Drop::PreprocessSql(SqlEnvironment& env) {
    // Called only for its throw when there is no database.
    DatabaseOf(env);
    smart_ptr<I_Type> type = FindType(env, mName);
    if (!type) {
        if (mIfExists) return;
        throw xTypeError(0x96501, mName);
    }
    if (CheckTypeIsInternal(type->get_Category())) throw xTypeError(0x96508, type->get_TypeName());
}

void Node_Type_Drop::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    I_DatabaseEx& db = DatabaseOf(env);
    // Looked up anew, since preparation kept nothing and the type may have gone in between; the
    // same IF EXISTS rule applies.
    smart_ptr<I_Type> type = FindType(env, mName);
    if (!type) {
        if (mIfExists) return;
        throw xTypeError(0x96501, mName);
    }
    // The type itself may not be in use either: a field of it would be
    // left with a type that is gone.
    CheckTypeIsInUse(type);
    if (mBehavior == kDropRestrict) {
        if (type->get_DerivedTypeCount() != 0) throw xTypeError(0x96506, type->get_TypeName());
    } else {
        // The cascade is tested before the first drop, so a blocker it reports refuses the
        // statement while the derived types are still there.
        String blocker;
        if (!CheckDropDerivedTypesCascade(smart_ptr<I_DatabaseEx>(&db), type, blocker))
            throw xTypeError(0x96509, type->get_TypeName(), blocker);
        // The derived types go before their base, which DropType below removes last.
        DropDerivedTypesCascade(smart_ptr<I_DatabaseEx>(&db), type);
    }
    db.DropType(type);
    env.MarkSchemaChanged();
}

}  // namespace orx::zsql
