#include "sql/show/node_show_columns.h"

#include "database/i_database_ex.h"
#include "database/i_view.h"
#include "expressions/dump_helpers.h"
#include "fields/field_imp.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_approximate.h"
#include "fields/i_fld_array.h"
#include "fields/i_fld_blob.h"
#include "fields/i_fld_string.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "schema/routines/i_method.h"
#include "sql/cursor.h"
#include "sql/name_resolution.h"
#include "sql/query/view_query.h"
#include "sql/sql_environment.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/strings/sql_type_names.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

enum Cell {
    kName, kType, kId, kNullable, kIndexed, kIndexByWords, kIsMethod, kUnique, kIndexHashed, kIdentity,
    kMethodText, kMaxLength, kSegmentSize, kDefaultValue, kNumericType, kEncrypted, kStructureEncrypted,
    kRequiresKey, kCustomCount, kMethodValid, kCompressed, kScale, kPrecision, kDefaultExpression, kArrayType,
    kArrayNumericType, kArrayItemCount, kCellCount
};

// The field's default expression text, where the field keeps one.
String DefaultExpressionOf(I_FieldEx const& field) {
    auto const* own = dynamic_cast<Field_Imp const*>(&field);
    return own ? own->get_DefaultExpression() : String();
}

}  // namespace

Node_Show_Columns::Node_Show_Columns(String tableName, String databaseName)
    : mTableName(std::move(tableName)), mDatabaseName(std::move(databaseName)) {}

Node_Show_Columns::Node_Show_Columns(Node_Show_Columns const& other)
    : Node_Show(other), mTableName(other.mTableName), mDatabaseName(other.mDatabaseName) {}

smart_ptr<I_Node> Node_Show_Columns::Clone() { return smart_ptr<I_Node>(new Node_Show_Columns(*this)); }

void Node_Show_Columns::DoDump(I_OStream& stream) {
    print(stream, "Show columns");
    stream.IndentRight();
    if (!mTableName.isEmpty()) print(stream, mTableName);
    stream.IndentLeft();
}

void Node_Show_Columns::CreateResult(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_TableEx> described;
    smart_ptr<I_View> view;
    {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        smart_ptr<I_DatabaseEx> db = ResolveDatabaseName(env, mDatabaseName);
        String name = ResolveParamName(env, mTableName);
        described = db->get_Table(name);
        view = db->get_View(name);
        if (described && view) throw xDBError(0x51508, name);
        if (!described && !view) throw xTableError(0x70503, mTableName);
    }
    // A view is described by the columns of its result.
    std::unique_ptr<SqlEnvironment> viewEnv;
    std::vector<String> viewColumns;
    if (view) {
        PreparedView prepared = PrepareView(env, *view);
        viewEnv = std::move(prepared.env);
        prepared.query->ExecuteSql(*viewEnv, nullptr);
        described = viewEnv->mCursor ? viewEnv->mCursor->get_Table() : nullptr;
        if (!described) throw xTableError(0x70503, mTableName);
        viewColumns = std::move(prepared.columns);
    }

    mCells[kName] = AddVarCharColumn("fld_name");
    mCells[kType] = AddColumn("fld_type", kTypeString);
    mCells[kId] = AddColumn("fld_id", kTypeULong);
    mCells[kNullable] = AddColumn("fld_nullable", kTypeBoolean);
    mCells[kIndexed] = AddColumn("fld_indexed", kTypeBoolean);
    mCells[kIndexByWords] = AddColumn("fld_index_by_words", kTypeBoolean);
    mCells[kIsMethod] = AddColumn("fld_is_method", kTypeBoolean);
    mCells[kUnique] = AddColumn("fld_unique", kTypeBoolean);
    mCells[kIndexHashed] = AddColumn("fld_indexhashed", kTypeBoolean);
    mCells[kIdentity] = AddColumn("fld_identity", kTypeBoolean);
    mCells[kMethodText] = AddVarCharColumn("fld_method_text");
    mCells[kMaxLength] = AddColumn("fld_max_length", kTypeULong);
    mCells[kSegmentSize] = AddColumn("fld_segment_size", kTypeULong);
    mCells[kDefaultValue] = AddVarCharColumn("fld_default_value", true);
    mCells[kNumericType] = AddColumn("fld_numeric_type", kTypeULong);
    mCells[kEncrypted] = AddColumn("fld_encrypted", kTypeBoolean, true);
    mCells[kStructureEncrypted] = AddColumn("fld_structure_encrypted", kTypeBoolean, true);
    mCells[kRequiresKey] = AddColumn("fld_requires_encryption_key", kTypeBoolean, true);
    mCells[kCustomCount] = AddColumn("fld_custom_property_count", kTypeULong, true);
    mCells[kMethodValid] = AddColumn("fld_method_valid", kTypeBoolean, true);
    mCells[kCompressed] = AddColumn("fld_compressed", kTypeBoolean);
    mCells[kScale] = AddColumn("fld_scale", kTypeUShort, true);
    mCells[kPrecision] = AddColumn("fld_precision", kTypeUShort, true);
    mCells[kDefaultExpression] = AddVarCharColumn("fld_default_expression", true);
    mCells[kArrayType] = AddColumn("fld_array_type", kTypeString, true);
    mCells[kArrayNumericType] = AddColumn("fld_array_numeric_type", kTypeULong, true);
    mCells[kArrayItemCount] = AddColumn("fld_array_item_count", kTypeULong, true);

    std::uint16_t const count = described->get_FieldCount();
    for (std::uint16_t i = 1; i <= count; ++i) {
        I_FieldEx* field = described->get_FieldEx(i);
        if (!field) continue;
        // A view's own column names stand for its result's.
        MakeRow(field, i <= viewColumns.size() ? &viewColumns[i - 1u] : nullptr);
    }
    if (viewEnv) viewEnv->mCursor = nullptr;
    for (I_Value*& cell : mCells) cell = nullptr;
}

void Node_Show_Columns::MakeRow(I_FieldEx* field, String const* name) {
    if (!field) return;
    BeginRow();
    I_Value** c = mCells;
    std::uint32_t const type = field->get_Type();
    c[kName]->put_String(name ? *name : field->get_Name());
    if (type == kTypeEnum8 || type == kTypeEnum16)
        c[kType]->put_String(field->get_TypeString("en_US"));
    else
        c[kType]->put_String(GetInternalTypeCodeString(type));
    c[kId]->put_ULong(field->get_ID());
    c[kNullable]->put_Boolean(field->get_Nullable());
    c[kIndexed]->put_Boolean(field->get_Indexed());
    c[kIsMethod]->put_Boolean(field->get_IsMethod());
    c[kUnique]->put_Boolean(field->get_Unique());
    c[kIndexHashed]->put_Boolean(field->get_IndexHashed());
    c[kIdentity]->put_Boolean(field->get_Identity());
    c[kMethodText]->put_String(field->get_MethodText());
    auto* text = static_cast<I_FldString*>(field->QueryInterface(I_FldString::kIID));
    c[kIndexByWords]->put_Boolean(text && text->get_IndexByWords());
    if (auto* blob = static_cast<I_FldBlob*>(field->QueryInterface(I_FldBlob::kIID))) {
        c[kSegmentSize]->put_ULong(blob->get_SegmentSize());
        c[kMaxLength]->put_ULong(0);
        c[kCompressed]->put_Boolean(blob->get_Compressed());
    } else {
        c[kMaxLength]->put_ULong(field->get_MaxLength());
        c[kSegmentSize]->put_ULong(0);
        c[kCompressed]->put_Boolean(false);
    }
    if (auto* real = static_cast<I_FldApproximate*>(field->QueryInterface(I_FldApproximate::kIID))) {
        c[kScale]->put_UShort(real->get_Scale());
        c[kPrecision]->put_UShort(real->get_Precision());
    } else {
        c[kScale]->put_IsNull(true);
        c[kPrecision]->put_IsNull(true);
    }
    if (smart_ptr<I_Value> value = field->get_DefaultValue())
        c[kDefaultValue]->put_String(value->get_String());
    else
        c[kDefaultValue]->put_IsNull(true);
    String expression = DefaultExpressionOf(*field);
    if (expression.isEmpty())
        c[kDefaultExpression]->put_IsNull(true);
    else
        c[kDefaultExpression]->put_String(expression);
    c[kNumericType]->put_ULong(type);
    PutEncryption(field, c[kEncrypted], c[kStructureEncrypted], c[kRequiresKey]);
    PutCustomPropertyCount(field, c[kCustomCount]);
    if (field->get_IsMethod()) {
        smart_ptr<I_Method> method = field->get_Method();
        c[kMethodValid]->put_Boolean(method && method->get_IsCorrect());
    }
    if (type == kTypeArray) {
        if (auto* array = static_cast<I_FldArray*>(field->QueryInterface(I_FldArray::kIID))) {
            c[kArrayType]->put_String(GetInternalTypeCodeString(array->get_ItemsType()));
            c[kArrayNumericType]->put_ULong(array->get_ItemsType());
            c[kArrayItemCount]->put_ULong(array->get_DimSize());
        }
    }
    EndRow();
}

}  // namespace orx::zsql
