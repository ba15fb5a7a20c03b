/*
 * Guards live changes against a read-only schema and moves text properties to and from the store
 * under the object's ID.
 */
#include "kernel/objects/schema_storable_impl.h"

#include "kernel/errors/exceptions.h"

namespace orx {

void I_SchemaStorable_Impl::CheckLiveNotReadOnly() const {
    bool readOnly = false;
    // readOnly is set only for a live object, so changes made while the database opens pass.
    if (IsLiveInSchema(&readOnly) && readOnly) throw xDBError(0x51503);
}

void I_SchemaStorable_Impl::WriteTextProperty(SysItemKind kind, String const& text, bool count) const {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    // 503 units still go to the plain column, 504 to the long-text one.
    if (text.length() > kLongTextThreshold)
        schema->SetPropertyText(mSchemaObjectID, kind, text, count);
    else
        schema->SetProperty(mSchemaObjectID, kind, text, count);
}

String I_SchemaStorable_Impl::ReadTextProperty(SysItemKind kind) const {
    I_Schema* schema = get_Schema();
    if (!schema) return String();
    return schema->GetPropertyEitherText(mSchemaObjectID, kind);
}

}  // namespace orx
