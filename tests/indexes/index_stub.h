// IndexStub: an index that stores nothing and answers every storage question
// as an open, empty file. Test indexes derive from it and override only the
// searches or pair operations a test watches.
#pragma once

#include "indexes/i_index.h"

namespace orx::test {

class IndexStub : public I_Index {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    void put_IsReadOnly(bool) override {}
    std::uint64_t get_Size() const override { return 0; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}
    std::uint32_t get_ID() const override { return 1; }
    String get_Name() const override { return String("idx"); }
    bool get_IsUnique() const override { return false; }
    void OpenIndex2(I_FieldEx*) override {}
    void ThrowOutIndex2(I_FieldEx*) override {}
};

}  // namespace orx::test
