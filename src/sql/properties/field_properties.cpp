#include "sql/properties/field_properties.h"

#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_approximate.h"
#include "fields/i_fld_blob.h"
#include "fields/i_fld_string.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "links/i_link.h"
#include "sql/properties/property_groups.h"
#include "sql/sql_environment.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

namespace {

enum Code : int {
    kID = kPropID,
    kSize = kPropSize,
    kPropertyCount = kPropPropertyCount,
    kType = 66,
    kIndexByWords = 77,
    kIndexHashed = 78,
    kCompressed = 79,
    kSegmentSize = 80,
    kNullable = 81,
    kIndexed = 82,
    kUnique = 83,
    kIdentity = 84,
    kMethodText = 85,
    kMaxLength = 86,
    kLinkName = 87,
    kScale = 88,
    kPrecision = 89,
};

// Read-only in SET; "IndexHashed" is not among them (SET stores a custom
// property of that name) while GET reads the field's flag.
constexpr PropertyName kReadOnlyNames[] = {
    {"ID", kID},
    {"Type", kType},
    {"IndexByWords", kIndexByWords},
    {"Scale", kScale},
    {"Precision", kPrecision},
    {"MaxLength", kMaxLength},
    {"Compressed", kCompressed},
    {"SegmentSize", kSegmentSize},
    {"Nullable", kNullable},
    {"Indexed", kIndexed},
    {"Unique", kUnique},
    {"Identity", kIdentity},
    {"MethodText", kMethodText},
    {"Size", kSize},
    {"LinkName", kLinkName},
    {"PropertyCount", kPropertyCount},
};

}  // namespace

FieldPropertyScope::FieldPropertyScope(smart_ptr<ENode_Field_Desc> reference) : mReference(std::move(reference)) {}

FieldPropertyScope::~FieldPropertyScope() = default;

std::unique_ptr<PropertyScope> FieldPropertyScope::CopyUnresolved() const {
    smart_ptr<I_Node> copy = mReference ? mReference->Clone() : nullptr;
    return std::make_unique<FieldPropertyScope>(smart_ptr<ENode_Field_Desc>(dynamic_cast<ENode_Field_Desc*>(copy.get())));
}

void FieldPropertyScope::DumpOn(I_OStream& stream) const { print(stream, "Field"); }

void FieldPropertyScope::DumpShow(I_OStream& stream) const {
    print(stream, "Show_Property_Field");
    stream.IndentRight();
    if (mReference) mReference->Dump(stream);
    stream.IndentLeft();
}

void FieldPropertyScope::Resolve(SqlEnvironment& env) {
    I_DatabaseEx* db = &StatementDatabase(env);
    String const table = mReference ? mReference->get_TableName() : String();
    String const field = mReference ? mReference->get_FieldName() : String();
    // Only table.field names a field here: nothing else is in scope.
    if (table.isEmpty() || mReference->get_IsPointedFldName())
        throw xDBError(0x51500, table.isEmpty() ? field : String(table) << u'.' << field);
    smart_ptr<I_TableEx> owner;
    {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        owner = db->get_Table(table);
        mField = owner ? owner->get_Field(field) : nullptr;
    }
    if (!owner) throw xDBError(0x51500, String(table) << u'.' << field);
    if (!mField) throw xFieldError(0x8050B, field);
    mTable = smart_ptr<I_Unknown>(owner.get());
    TakeFaces(mField, true, true);
    mString = static_cast<I_FldString*>(mField->QueryInterface(I_FldString::kIID));
    mBlob = static_cast<I_FldBlob*>(mField->QueryInterface(I_FldBlob::kIID));
    mApproximate = static_cast<I_FldApproximate*>(mField->QueryInterface(I_FldApproximate::kIID));
    mLink = static_cast<I_Link*>(mField->QueryInterface(I_Link::kIID));
}

int FieldPropertyScope::SetCode(String const& name) const {
    if (FindPropertyCode(name, kReadOnlyNames) >= 0) RefuseAssignment();
    return kCustomProperty;
}

int FieldPropertyScope::GetCode(String const& name) const {
    int code = FindPropertyCode(name, kReadOnlyNames);
    if (code < 0) code = name.caseCompare(String("IndexHashed")) == 0 ? kIndexHashed : kCustomProperty;
    auto refuse = [](char const* which) { throw xZSQL_Semantic(0x55502, String(which)); };
    switch (code) {
        case kScale:
            if (!mApproximate) refuse("Scale");
            break;
        case kPrecision:
            if (!mApproximate) refuse("Precision");
            break;
        case kSegmentSize:
            if (!mBlob) refuse("SegmentSize");
            break;
        case kCompressed:
            if (!mBlob) refuse("Compressed");
            break;
        case kMaxLength:
            if (mBlob) refuse("MaxLength");
            break;
        case kIndexByWords:
            if (!mString) refuse("IndexByWords");
            break;
        default: break;
    }
    return code;
}

PropertyValue FieldPropertyScope::Read(int code, SqlEnvironment&) {
    I_FieldEx& field = *mField;
    switch (code) {
        case kID: return PropertyValue::Integer(field.get_ID());
        case kType: return PropertyValue::Text(field.get_TypeString("en_US"));
        case kIndexByWords: return PropertyValue::Flag(mString && mString->get_IndexByWords());
        case kScale: return PropertyValue::Integer(mApproximate ? mApproximate->get_Scale() : 0);
        case kPrecision: return PropertyValue::Integer(mApproximate ? mApproximate->get_Precision() : 0);
        case kMaxLength: return PropertyValue::Integer(field.get_MaxLength());
        case kCompressed: return PropertyValue::Flag(mBlob && mBlob->get_Compressed());
        case kSegmentSize: return PropertyValue::Integer(mBlob ? mBlob->get_SegmentSize() : 0);
        case kNullable: return PropertyValue::Flag(field.get_Nullable());
        case kIndexed: return PropertyValue::Flag(field.get_Indexed());
        case kUnique: return PropertyValue::Flag(field.get_Unique());
        case kIndexHashed: return PropertyValue::Flag(field.get_IndexHashed());
        case kIdentity: return PropertyValue::Flag(field.get_Identity());
        case kMethodText: return PropertyValue::Text(field.get_MethodText());
        case kSize: return PropertyValue::Unsigned(field.get_Size());
        case kLinkName: return PropertyValue::Text(mLink ? mLink->get_LinkName() : String());
        case kPropertyCount: return PropertyValue::Integer(CustomCount(get_Storable()));
        default: return PropertyValue();
    }
}

void FieldPropertyScope::AddRows(PropertyRows& rows, SqlEnvironment& env) {
    auto add = [&](char const* name, int code) { AddBuiltInRow(rows, name, Read(code, env)); };
    add("ID", kID);
    add("Type", kType);
    if (mString) add("IndexByWords", kIndexByWords);
    if (mApproximate) {
        add("Scale", kScale);
        add("Precision", kPrecision);
    }
    if (!mBlob) {
        add("MaxLength", kMaxLength);
    } else {
        add("Compressed", kCompressed);
        add("SegmentSize", kSegmentSize);
    }
    add("Nullable", kNullable);
    add("Indexed", kIndexed);
    add("Unique", kUnique);
    add("Hashed", kIndexHashed);
    add("Identity", kIdentity);
    if (mField->get_IsMethod()) add("MethodText", kMethodText);
    add("Size", kSize);
    if (mLink) add("LinkName", kLinkName);
}

}  // namespace orx::zsql
