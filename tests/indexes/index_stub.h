// IndexStub: an index that stores nothing and answers every storage question
// as an open, empty file. Test indexes derive from it and override only the
// searches or pair operations a test watches.
#pragma once

#include "indexes/i_index.h"
#include "support/open_storage.h"

namespace orx::test {

class IndexStub : public OpenStorage<I_Index> {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    std::uint32_t get_ID() const override { return 1; }
    String get_Name() const override { return String("idx"); }
    bool get_IsUnique() const override { return false; }
    void OpenIndex2(I_FieldEx*) override {}
    void ThrowOutIndex2(I_FieldEx*) override {}
};

}  // namespace orx::test
