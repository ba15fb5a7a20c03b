// ZBoolean: a field of one bit per record. The values live in a headerless
// bit file (record R is bit R - 1); searches for a value read the bits
// straight into a set, so the field counts as indexed without an index file.
#pragma once

#include "fields/field_imp.h"

namespace orx {

class FileOfBits;

class ZBoolean : public Field_Imp {
    ORX_FIELD_UNKNOWN
public:
    using Field_Imp::Field_Imp;

    void InitCloned(I_FieldEx* source, I_TableEx* table) override;
    std::uint16_t get_FlagsAlwaysON() const override { return kFieldIndexed; }

    bool ValueExists(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection, std::uint32_t* count,
                     ESearch kind = kSearchUseIndex) const override;
    smart_ptr<BitSet> FindValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                ESearch kind = kSearchUseIndex) const override;
    smart_ptr<BitSet> FindNotValue(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                   ESearch kind = kSearchUseIndex) const override;
    smart_ptr<ArraySet> FindValueAsArraySet(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                            std::uint32_t limit, ESearch kind = kSearchUseIndex) const override;
    // Its values are found in its bits, never in an index's page.
    RecID FindFirst(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                    ESearch kind = kSearchUseIndex) const override {
        return I_FieldEx::FindFirst(std::move(value), std::move(selection), kind);
    }

    void MakeNewFiles(bool flag) override;
    std::uint32_t ReadValue(RecID id) override;
    std::uint32_t ReadValue(RecID id, I_Value* value) const override;
    std::uint32_t WriteValue(RecID id) override;
    std::uint32_t WriteValue(RecID id, I_Value const* value) override;

    // Upgrade of a value file of one byte per record into the bit file.
    void Convert_23_24();

protected:
    void MakeNewStorage(std::uint16_t flags) override;

private:
    // The storage's value file, looked up on each use: closing the storage
    // drops the file, so a kept pointer would dangle until the next open.
    FileOfBits* BitFile_() const;
    bool ReadValue_aux(RecID id, I_Value* value) const;
};

}  // namespace orx
