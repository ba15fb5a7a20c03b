// ENode_DataProvider_Field_ForUpsert: the update source VALUE name of an
// upsert: the value that the row being inserted carries for a field of the
// target table. The statement binds it to the field while it is prepared
// (PreprocessLite), loads the field's value from the table's record buffer
// once the row's values are there (LoadFieldData, for each row), and then
// evaluates the update expressions, which read the loaded value.
//
// States: unbound, bound, loaded; only a loaded node answers values (an
// earlier read is refused with xDBError 0x51500 naming the field). A copy
// starts unbound. The node does not own its field.
#pragma once

#include "expressions/enode.h"

namespace orx {

class ENode_DataProvider_Field_ForUpsert : public ENode {
public:
    explicit ENode_DataProvider_Field_ForUpsert(String name);
    ENode_DataProvider_Field_ForUpsert(ENode_DataProvider_Field_ForUpsert const& other);

    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_DataProvider_Field_ForUpsert(*this)); }
    void Dump(I_OStream& stream) override;

    std::uint32_t get_Type() const override { return kNodeDataProvider; }
    std::uint32_t get_ResultType() const override;
    // The loaded value's null flag (the value reads forward it too).
    bool is_null() const override;
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;
    double double_val(RecID id) override;
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    smart_ptr<I_ENode> array_val(RecID id) override;
    smart_ptr<I_ValueVariant> variant_val(RecID id) override;
    smart_ptr<I_Value> toValue() override;

    // Binds the node to the table's field of its name: none is refused with
    // xDBError 0x51500, a BLOB-like field (23, 25, 26, 27) with
    // xFeatureError 0xA000 "BLOB-like field for upsert".
    void PreprocessLite(I_TableEx* table);
    // Loads the bound field's current value (0x51500 when not bound).
    void LoadFieldData();

    String const& get_FieldName() const { return mName; }

private:
    I_ENode& Data() const;

    String mName;
    I_FieldEx* mField = nullptr;
    smart_ptr<I_ENode> mData;
};

}  // namespace orx
