// The upsert's VALUE source.
#include "expressions/field_nodes/enode_data_provider.h"

#include "expressions/dump_helpers.h"
#include "expressions/make_enode_const.h"
#include "zshared/values/i_value_variant.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"

namespace orx {

ENode_DataProvider_Field_ForUpsert::ENode_DataProvider_Field_ForUpsert(String name)
    : ENode(kNodeDataProvider), mName(std::move(name)) {}

ENode_DataProvider_Field_ForUpsert::ENode_DataProvider_Field_ForUpsert(ENode_DataProvider_Field_ForUpsert const& other)
    : ENode(other), mName(other.mName) {}

void ENode_DataProvider_Field_ForUpsert::Dump(I_OStream& stream) { print(stream, mName); }

void ENode_DataProvider_Field_ForUpsert::PreprocessLite(I_TableEx* table) {
    I_FieldEx* field = table ? table->get_Field(mName) : nullptr;
    if (!field) throw xDBError(0x51500, mName);
    switch (field->get_Type()) {
        case 23: case 25: case 26: case 27:
            throw xFeatureError(kErrFeatureNotSupported, "BLOB-like field for upsert");
        default: break;
    }
    mField = field;
}

void ENode_DataProvider_Field_ForUpsert::LoadFieldData() {
    if (!mField) throw xDBError(0x51500, mName);
    smart_ptr<I_Value> value = mField->get_Value();
    mData = value ? make_enode_const(smart_ptr<I_Value const>(value.get())) : nullptr;
    if (!mData) throw xDBError(0x51500, mName);
}

I_ENode& ENode_DataProvider_Field_ForUpsert::Data() const {
    if (!mData) throw xDBError(0x51500, mName);
    return *mData;
}

std::uint32_t ENode_DataProvider_Field_ForUpsert::get_ResultType() const {
    return mData ? mData->get_ResultType() : 0;
}

bool ENode_DataProvider_Field_ForUpsert::is_null() const { return mData ? mData->is_null() : true; }

int ENode_DataProvider_Field_ForUpsert::long_val(RecID id) { return Data().long_val(id); }
long long ENode_DataProvider_Field_ForUpsert::llong_val(RecID id) { return Data().llong_val(id); }
double ENode_DataProvider_Field_ForUpsert::double_val(RecID id) { return Data().double_val(id); }
char16_t* ENode_DataProvider_Field_ForUpsert::str_val(RecID id, char16_t* buffer, int length) {
    return Data().str_val(id, buffer, length);
}
std::unique_ptr<String> ENode_DataProvider_Field_ForUpsert::str_val(RecID id, int limit) {
    return Data().str_val(id, limit);
}
smart_ptr<I_ENode> ENode_DataProvider_Field_ForUpsert::array_val(RecID id) { return Data().array_val(id); }
smart_ptr<I_ValueVariant> ENode_DataProvider_Field_ForUpsert::variant_val(RecID id) { return Data().variant_val(id); }
smart_ptr<I_Value> ENode_DataProvider_Field_ForUpsert::toValue() { return Data().toValue(); }

}  // namespace orx
