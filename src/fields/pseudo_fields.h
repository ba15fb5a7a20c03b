// The RecID and OID pseudo-fields: calculated fields whose value in a record
// is the record's RecID, or the RecID with the table's ID in the high word.
// Nothing is stored; ZRecID answers a value search from the record set.
#pragma once

#include "fields/field_imp.h"

namespace orx {

class ZRecID : public Field_Imp {
    ORX_FIELD_UNKNOWN
public:
    using Field_Imp::Field_Imp;
    std::uint32_t get_Type() const override { return 28; }
    std::uint16_t get_FlagsAlwaysON() const override { return 0x0020; }
    std::uint16_t get_FlagsAlwaysOFF() const override { return 0x0343; }
    void put_StorageIndexed(bool) override {}
    std::uint32_t ReadValue(RecID id) override;
    std::uint32_t ReadValue(RecID id, I_Value* value) const override;
    smart_ptr<I_Value> LoadOldValue(RecID id) override;
    smart_ptr<BitSet> FindValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                ESearch kind = kSearchUseIndex) const override;

protected:
    void MakeValue(std::uint32_t type, std::uint16_t flags, I_PropertyContainer const* props) override;
};

class ZOID : public Field_Imp {
    ORX_FIELD_UNKNOWN
public:
    using Field_Imp::Field_Imp;
    void FinishCreate(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                      smart_ptr<I_PropertyContainer> props) override;
    void InitCloned(I_FieldEx* source, I_TableEx* table) override;
    std::uint32_t get_Type() const override { return 29; }
    std::uint16_t get_FlagsAlwaysON() const override { return 0x0020; }
    std::uint16_t get_FlagsAlwaysOFF() const override { return 0x0343; }
    void put_StorageIndexed(bool) override {}
    std::uint32_t ReadValue(RecID id) override;
    std::uint32_t ReadValue(RecID id, I_Value* value) const override;
    smart_ptr<I_Value> LoadOldValue(RecID id) override;
    std::uint32_t get_TableID() const { return mTableID; }

protected:
    void MakeValue(std::uint32_t type, std::uint16_t flags, I_PropertyContainer const* props) override;

private:
    std::uint64_t OID_(RecID id) const { return (std::uint64_t(mTableID) << 32) | id; }
    std::uint32_t mTableID = 0;
};

}  // namespace orx
