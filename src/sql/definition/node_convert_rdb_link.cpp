/*
 * Resolves a key, a pointer and a target column, then has the target field convert the links held
 * by the other two. PreprocessSql stores the fields that ExecuteSql uses, so it must run first.
 */
#include "sql/definition/node_convert_rdb_link.h"

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_object_ptr.h"
#include "kernel/errors/exceptions.h"
#include "sql/definition/node_create_link.h"
#include "sql/name_resolution.h"
#include "sql/sql_environment.h"
#include "tables/i_table_ex.h"

namespace orx::zsql {

namespace {

// Throws instead of returning null, so callers use the result untested.
I_FieldEx* FieldNamed(SqlEnvironment& env, NamedColumn const& name) {
    I_DatabaseEx* db = env.get_Database();
    if (!db) throw xDBError(0x51505);
    smart_ptr<I_TableEx> table = ResolveTableName(env, *db, name.first);
    I_FieldEx* field = table->get_Field(name.second);
    if (!field) throw xFieldError(0x8050B, name.second);
    return field;
}

void DumpColumn(I_OStream& stream, NamedColumn const& name) {
    // Prints "T.c", or just "c" without a table. The table name is copied because << appends to
    // its left operand.
    print(stream, name.first.isEmpty() ? name.second : String(name.first) << "." << name.second);
}

}  // namespace

smart_ptr<I_Node> Node_Convert_RDBLink::Clone() { return smart_ptr<I_Node>(new Node_Convert_RDBLink(*this)); }

void Node_Convert_RDBLink::Dump(I_OStream& stream) {
    print(stream, "Convert_RDBLink");
    stream.IndentRight();
    stream.IndentRight();
    DumpColumn(stream, mKey);
    DumpColumn(stream, mPointer);
    DumpColumn(stream, mInto);
    stream.IndentLeft();
    stream.IndentLeft();
}

void Node_Convert_RDBLink::PreprocessSql(SqlEnvironment& env) {
    mKeyField = FieldNamed(env, mKey);
    mPointerField = FieldNamed(env, mPointer);
    // A target without a table is taken from the pointer's table: pointer T.p and target c give
    // T.c.
    I_FieldEx* into = FieldNamed(env, mInto.first.isEmpty() ? NamedColumn(mPointer.first, mInto.second) : mInto);
    mIntoField = static_cast<I_FldObjectPtr*>(into->QueryInterface(I_FldObjectPtr::kIID));
    // The target field must offer the object pointer interface; otherwise the error names its
    // actual type.
    if (!mIntoField) throw xFieldError(0x8050A, into->get_Name(), into->get_TypeString("en_US"));
    mIntoField->CheckConvertFromRDB(mKeyField, mPointerField);
    // Checked last, so naming and type errors are reported first.
    if (env.get_Database()->get_IsReadOnly()) throw xDBError(0x51503);
}

void Node_Convert_RDBLink::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    // Null here means that preparation has not supplied a target.
    if (!mIntoField) throw xInternalError(0x99513, "Convert_RDBLink");
    mIntoField->ConvertFromRDB(mKeyField, mPointerField);
    env.MarkSchemaChanged();
}

}  // namespace orx::zsql
